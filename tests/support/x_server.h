// A real X server (Xvfb) for the tests that read what the desktop draws.
//
// The other Qt tests draw off screen; a test that claims an alert is on the
// screen grabs it from a real server's frame buffer. Xvfb picks a display
// that is free itself (-displayfd) and listens on the abstract socket only
// (no file in /tmp/.X11-unix, no lock file), so tests on the same machine,
// each with its own server, never meet, and nothing is written outside the
// test's folders. The server also ends when its last client has gone
// (-terminate): a test program killed at its limit leaves no server behind.
//
// Threads: the test's main thread. One server per process, started before
// the process's QApplication (which takes the display and platform from the
// environment once).
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

class XServer {
  public:
    XServer() = default;
    ~XServer();  // stops the server
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb with one 1280x800 screen of 24-bit colour; true once it
    // has told the display it took. *why says what failed otherwise (Xvfb
    // not installed, did not start in time).
    bool start(std::string* why);
    // ":N", the value for DISPLAY.
    const std::string& display() const { return display_; }
    pid_t pid() const { return pid_; }
    void stop();

  private:
    pid_t pid_ = 0;
    std::string display_;
};

// The process's server, started on the first call, with DISPLAY and
// QT_QPA_PLATFORM=xcb set for the QApplication made after it; null (and *why
// filled) when it cannot start. Stopped when the process ends.
XServer* process_x_server(std::string* why);

}  // namespace testsupport
