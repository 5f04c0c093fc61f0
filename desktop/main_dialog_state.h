// The main dialog's start, stop and close state, apart from its window.
//
// The dialog is Idle (no banner thread), Running (a banner thread started),
// Stopping (a Stop, or the version-mismatch handling, waits for the banner
// thread and the window threads to end) or Closing (the close path runs; the
// window goes at its end). A Stop and the close path pump messages while they
// wait, so Start, Stop, Close and WM_CLOSE can arrive inside them: the flags
// here make such a request wait for the end of the Stop (a restart, a close)
// or drop it, and never let a second stop or close begin inside the first.
//
// Each transition is one function that changes the flags and tells the
// window what to do; the window does it (threads, buttons, messages). All of
// it runs on the GUI thread.
#pragma once

enum class MainDialogPhase { idle, running, stopping, closing };

class MainDialogState {
  public:
    // What the window does after a Stop has waited for the threads.
    enum class AfterStop {
        nothing,  // no restart asked for, or the banner thread did not end
        close,    // a close came during the Stop: post WM_CLOSE again
        restart,  // Start came during the Stop and the thread ended: start it again
    };

    // Start (the button or the monitor's START): true when the window starts
    // the banner thread now. During a Stop it only asks for a restart (unless
    // a close is waiting); a restart already asked for, or a close, refuse it.
    bool start();
    // The window tried to start the banner thread; created or not.
    void thread_started(bool created);

    // Stop (the button or STOP): true when the window runs the Stop now.
    // During a Stop it drops a restart asked for.
    bool stop();
    // The version-mismatch notice: true when the window runs the Stop now
    // (without touching the buttons); during a Stop it drops a restart.
    bool mismatch_stop();
    // The Stop has waited: what the window does next; the Stop is over.
    AfterStop stop_ended(bool thread_ended);

    // The Close button: true when the window posts WM_CLOSE; during a Stop it
    // only asks for the close (and drops a restart).
    bool close_button();
    // WM_CLOSE: true when the window runs the close path now; during a Stop
    // the close waits for its end, and a close already running ignores it.
    bool close();
    // The session ends (or a SIGTERM or SIGHUP): the close path then neither
    // reports to the monitor nor destroys the window itself.
    void end_session() { session_ending_ = true; }
    // The window is destroyed: true the first time only.
    bool destroy();

    MainDialogPhase phase() const;
    bool restart_requested() const { return restart_requested_; }
    bool stop_in_progress() const { return stop_in_progress_; }
    bool close_requested() const { return close_requested_; }
    bool session_ending() const { return session_ending_; }
    bool destroyed() const { return destroyed_; }

  private:
    bool running_ = false;            // a banner thread was started and not stopped since
    bool restart_requested_ = false;  // Start came during a Stop: start again at its end
    bool stop_in_progress_ = false;   // a Stop or the mismatch handling is waiting
    bool close_requested_ = false;    // during a Stop: close at its end; else the close path runs
    bool session_ending_ = false;     // the close path runs for the session's end
    bool destroyed_ = false;          // the window is gone; nothing more happens
};
