// SIGTERM and SIGHUP as the end of the user's session.
//
// A logout, `systemctl stop` or a script's `kill` ends the client with one of
// these signals. The handler only writes the signal's number into a pipe (the
// one thing a handler may safely do); the GUI thread reads it and runs the
// owner's session end: settings saved, engine stopped, link closed, a log
// line. One EndSignals object at a time; the signals' previous handling
// comes back when it goes.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

class EndSignals {
  public:
    EndSignals() = default;
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Routes both signals to on_end (GUI thread, with the signal's number).
    // False when the pipe or a handler could not be set up (then nothing is).
    bool install(std::function<void(int signal)> on_end);
    void remove();

  private:
    std::unique_ptr<QSocketNotifier> note_;
    std::function<void(int)> on_end_;
    bool installed_ = false;
};
