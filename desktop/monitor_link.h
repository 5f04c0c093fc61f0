// The exchange of registered messages with the monitor program.
//
// Both sides own a datagram socket (AF_UNIX, SOCK_DGRAM) in a private
// per-user runtime folder: "$XDG_RUNTIME_DIR/tollgar", or, without that
// variable, "/tmp/tollgar-<uid>" (under the path root), created with mode 0700
// and refused when another user owns it or others may enter it. A "window
// handle" is a positive decimal number; its socket is "<folder>/hwnd-<number>".
// The client's own handle is its process id; the monitor passes its handle with
// the "windowhandle" option.
//
// A datagram is one line of ASCII text without line end, at most 255 bytes:
//     <message name> <wParam> <lParam>
// with single blanks, the name made of letters, digits and '_', the two
// parameters signed decimal numbers (64-bit). Receivers ask the kernel for the
// sender's credentials (SO_PASSCRED) and drop any datagram that does not come
// from a process of their own user, as well as any they cannot parse.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

struct ucred;

namespace desktop {

inline constexpr size_t kMonitorDatagramMax = 255;

struct MonitorMessage {
    std::string name;
    int64_t wparam = 0;
    int64_t lparam = 0;
};

// The runtime folder, created when missing; empty with a reason when it cannot
// be made private.
std::string monitor_runtime_dir(std::string* error = nullptr);
// The socket path of a window handle; empty when the handle is not positive,
// the folder is unusable or the path too long for a socket address.
std::string monitor_socket_path(int64_t handle);

bool monitor_format(const MonitorMessage& message, std::string& out);
bool monitor_parse(std::string_view datagram, MonitorMessage& out);

// Whether a datagram with these kernel-checked credentials may be acted upon:
// only a process of the receiving process's own user.
bool monitor_credentials_allowed(const ucred& credentials);

enum class MonitorReceive { message, dropped, nothing };

// One bound endpoint. Not thread-safe; used on the GUI thread.
class MonitorEndpoint {
  public:
    MonitorEndpoint() = default;
    ~MonitorEndpoint();
    MonitorEndpoint(const MonitorEndpoint&) = delete;
    MonitorEndpoint& operator=(const MonitorEndpoint&) = delete;

    // Binds the socket of the handle (replacing a stale socket file of ours).
    bool open(int64_t handle);
    void close();
    int fd() const { return fd_; }
    int64_t handle() const { return handle_; }
    // Reads one waiting datagram without blocking.
    MonitorReceive receive(MonitorMessage& out, ucred* sender = nullptr);
    // Sends to the socket of another handle; false when it is not there.
    bool send_to(int64_t handle, const MonitorMessage& message) const;

  private:
    int fd_ = -1;
    int64_t handle_ = 0;
    std::string path_;
};

}  // namespace desktop
