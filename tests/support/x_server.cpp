// A real X server for the tests that read what the desktop draws (see x_server.h).
#include "tests/support/x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/process.h"
#include "tests/support/child_wait.h"
#include "tests/support/eventually.h"

namespace testsupport {

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";

}  // namespace

XServer::~XServer() {
    stop();
}

bool XServer::start(std::string* why) {
    if (::access(kXvfb, X_OK) != 0) {
        if (why)
            *why = std::string(kXvfb) + " is not installed (scripts/install-deps.sh installs xvfb)";
        return false;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        if (why) *why = "no pipe for Xvfb's display number";
        return false;
    }
    platform::SpawnOptions options;
    options.stdout_fd = fds[1];  // -displayfd 1: the display number comes on the pipe
    options.stderr_path = "/dev/null";
    pid_ =
        platform::spawn_process({kXvfb, "-displayfd", "1", "-nolock", "-nolisten", "tcp",
                                 "-nolisten", "unix", "-terminate", "-screen", "0", "1280x800x24"},
                                options);
    ::close(fds[1]);
    // The number and its line end, or nothing when the server ended first.
    const std::string said = read_all(fds[0], std::chrono::seconds(60));
    ::close(fds[0]);
    if (pid_ <= 0 || said.empty() || said.back() != '\n') {
        if (why) *why = "Xvfb did not tell its display (it ended, or not within a minute)";
        stop();
        return false;
    }
    display_ = ":" + said.substr(0, said.size() - 1);
    return true;
}

// The process's reaper collects the server (platform/process.h): here it
// is only asked to end, and killed when it does not.
void XServer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!eventually([&] { return !platform::process_alive(pid_); }, std::chrono::seconds(30)))
        ::kill(pid_, SIGKILL);
    pid_ = 0;
}

XServer* process_x_server(std::string* why) {
    static std::string failure;
    static std::unique_ptr<XServer> server = [] {
        auto s = std::make_unique<XServer>();
        if (!s->start(&failure)) return std::unique_ptr<XServer>();
        setenv("DISPLAY", s->display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return s;
    }();
    if (!server && why) *why = failure;
    return server.get();
}

}  // namespace testsupport
