// A stand-in for the monitor program on the client's side of the exchange: it
// owns a datagram socket in the runtime folder and speaks the documented
// format ("<name> <wParam> <lParam>"), written from the README alone.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

struct MonitorDatagram {
    std::string name;
    int64_t wparam = 0;
    int64_t lparam = 0;
};

class FakeMonitor {
  public:
    // Binds "<folder>/hwnd-<handle>".
    FakeMonitor(const std::string& folder, int64_t handle);
    ~FakeMonitor();
    FakeMonitor(const FakeMonitor&) = delete;
    FakeMonitor& operator=(const FakeMonitor&) = delete;

    int64_t handle() const { return handle_; }
    const std::string& path() const { return path_; }
    // The next datagram; false when none came within the time (a bound only:
    // the tests send before they look).
    bool receive(MonitorDatagram& out, int timeout_ms = 0);
    // Sends to the socket of another handle in the same folder.
    bool send(int64_t handle, const std::string& name, int64_t wparam, int64_t lparam);
    // Sends raw bytes to the socket of a handle.
    bool send_raw(int64_t handle, const std::string& bytes);

  private:
    std::string folder_;
    std::string path_;
    int64_t handle_;
    int fd_ = -1;
};

}  // namespace testsupport
