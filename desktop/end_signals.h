// SIGTERM, SIGHUP and SIGINT as the end of the user's session.
//
// A logout, `systemctl stop`, a script's `kill` or Ctrl-C ends the client with
// one of these signals. The handler only writes the signal's number into a
// pipe (the one thing a handler may safely do); the GUI thread reads it and
// runs the owner's session end: settings saved, engine stopped, link closed, a
// log line. A signal that was ignored when the client started (nohup, a
// background job of a script) stays ignored: whoever started the client asked
// for that. One EndSignals object at a time; the signals' previous handling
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

    // Routes the signals to on_end (GUI thread, with the signal's number).
    // False when the pipe or a handler could not be set up (then nothing is).
    bool install(std::function<void(int signal)> on_end);
    // Back to the handling each signal had before install, unless another
    // was set meanwhile.
    void remove();
    // The process has ended its session and only winds down: every end signal
    // is ignored from now on, so a late one cannot cut the wind-down short.
    static void ignore_from_now();

  private:
    std::unique_ptr<QSocketNotifier> note_;
    std::function<void(int)> on_end_;
    bool installed_ = false;
};
