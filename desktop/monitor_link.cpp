// The monitor exchange's datagram sockets (see monitor_link.h): the private
// runtime folder, the strict parse and format of one message line, sending
// to a handle and receiving with the sender's credentials.
//
// Rule: a datagram that does not parse, or comes from another user, is
// dropped whole; nothing half-read reaches the dialog.
#include "desktop/monitor_link.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/paths.h"

namespace desktop {
namespace {

// Creates the folder when missing, then checks that it is ours alone.
bool private_folder(const std::string& path, std::string* error) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = path + " is not a folder";
        return false;
    }
    if (st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        if (error) *error = path + " is not private to this user";
        return false;
    }
    return true;
}

bool parse_number(std::string_view text, int64_t& out) {
    if (text.empty() || text.size() > 20) return false;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

}  // namespace

std::string monitor_runtime_dir(std::string* error) {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/') {
        struct stat st {};
        if (::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
            std::string dir = std::string(xdg) + "/tollgar";
            return private_folder(dir, error) ? dir : std::string();
        }
    }
    std::string tmp = platform::rooted("/tmp/");
    while (tmp.size() > 1 && tmp.back() == '/') tmp.pop_back();
    std::error_code ec;
    std::filesystem::create_directories(tmp, ec);  // exists on a real system; not under a test root
    std::string dir = tmp + "/tollgar-" + std::to_string(::getuid());
    return private_folder(dir, error) ? dir : std::string();
}

std::string monitor_socket_path(int64_t handle) {
    if (handle <= 0) return {};
    std::string dir = monitor_runtime_dir();
    if (dir.empty()) return {};
    std::string path = dir + "/hwnd-" + std::to_string(handle);
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return {};
    return path;
}

bool monitor_format(const MonitorMessage& message, std::string& out) {
    if (message.name.empty()) return false;
    for (char c : message.name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    out =
        message.name + " " + std::to_string(message.wparam) + " " + std::to_string(message.lparam);
    return out.size() <= kMonitorDatagramMax;
}

bool monitor_parse(std::string_view datagram, MonitorMessage& out) {
    if (datagram.empty() || datagram.size() > kMonitorDatagramMax) return false;
    const size_t a = datagram.find(' ');
    if (a == std::string_view::npos || a == 0) return false;
    const size_t b = datagram.find(' ', a + 1);
    if (b == std::string_view::npos) return false;
    std::string_view name = datagram.substr(0, a);
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    MonitorMessage m;
    m.name.assign(name);
    if (!parse_number(datagram.substr(a + 1, b - a - 1), m.wparam)) return false;
    if (!parse_number(datagram.substr(b + 1), m.lparam)) return false;
    out = std::move(m);
    return true;
}

bool monitor_credentials_allowed(const ucred& credentials) {
    return credentials.uid == ::getuid();
}

MonitorEndpoint::~MonitorEndpoint() {
    close();
}

bool MonitorEndpoint::open(int64_t handle) {
    close();
    std::string path = monitor_socket_path(handle);
    if (path.empty()) return false;
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        ::close(fd);
        return false;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // A socket file left behind by an earlier process of the same handle: the
    // folder is private, so it can only be ours.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    handle_ = handle;
    path_ = path;
    return true;
}

void MonitorEndpoint::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    fd_ = -1;
    handle_ = 0;
    path_.clear();
}

MonitorReceive MonitorEndpoint::receive(MonitorMessage& out, ucred* sender) {
    if (fd_ < 0) return MonitorReceive::nothing;
    char data[kMonitorDatagramMax + 1];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    iovec iov{data, sizeof data};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0) return MonitorReceive::nothing;
    const ucred* cred = nullptr;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
            c->cmsg_len >= CMSG_LEN(sizeof(ucred)))
            cred = reinterpret_cast<const ucred*>(CMSG_DATA(c));
        // Descriptors are never expected: close any that came along.
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int f;
                std::memcpy(&f, CMSG_DATA(c) + i * sizeof(int), sizeof f);
                ::close(f);
            }
        }
    }
    if (!cred || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) return MonitorReceive::dropped;
    if (sender) *sender = *cred;
    if (!monitor_credentials_allowed(*cred)) return MonitorReceive::dropped;
    if (!monitor_parse(std::string_view(data, size_t(n)), out)) return MonitorReceive::dropped;
    return MonitorReceive::message;
}

bool MonitorEndpoint::send_to(int64_t handle, const MonitorMessage& message) const {
    std::string path = monitor_socket_path(handle);
    std::string text;
    if (path.empty() || !monitor_format(message, text)) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = fd_;
    int own = -1;
    if (fd < 0) fd = own = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ssize_t n = ::sendto(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                         reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (own >= 0) ::close(own);
    return n == ssize_t(text.size());
}

}  // namespace desktop
