// The stand-in monitor program's side of the exchange (see fake_monitor.h).
#include "tests/support/fake_monitor.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace testsupport {
namespace {

sockaddr_un address(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    return a;
}

}  // namespace

FakeMonitor::FakeMonitor(const std::string& folder, int64_t handle)
    : folder_(folder), path_(folder + "/hwnd-" + std::to_string(handle)), handle_(handle) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ::unlink(path_.c_str());
    sockaddr_un a = address(path_);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("fake monitor cannot bind " + path_);
}

FakeMonitor::~FakeMonitor() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
}

bool FakeMonitor::receive(MonitorDatagram& out, int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[512];
    ssize_t n = ::recv(fd_, buf, sizeof buf - 1, MSG_DONTWAIT);
    if (n <= 0) return false;
    buf[n] = '\0';
    char name[300];
    long long w = 0, l = 0;
    if (std::sscanf(buf, "%299s %lld %lld", name, &w, &l) != 3) return false;
    out.name = name;
    out.wparam = w;
    out.lparam = l;
    return true;
}

bool FakeMonitor::send(int64_t handle, const std::string& name, int64_t wparam, int64_t lparam) {
    return send_raw(handle, name + " " + std::to_string(wparam) + " " + std::to_string(lparam));
}

bool FakeMonitor::send_raw(int64_t handle, const std::string& bytes) {
    sockaddr_un a = address(folder_ + "/hwnd-" + std::to_string(handle));
    return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a),
                    sizeof a) == ssize_t(bytes.size());
}

}  // namespace testsupport
