// The main dialog's start, stop and close transitions (see
// main_dialog_state.h). Each function is one transition: it reads and sets
// the flags and says what the window does; it never touches a thread or a
// widget itself, so every rule here is tested without a window.
#include "desktop/main_dialog_state.h"

bool MainDialogState::start() {
    if (restart_requested_) return false;
    if (stop_in_progress_) {
        if (!close_requested_) restart_requested_ = true;
        return false;
    }
    return !close_requested_;
}

void MainDialogState::thread_started(bool created) {
    if (created) running_ = true;
}

bool MainDialogState::stop() {
    if (stop_in_progress_) {
        restart_requested_ = false;
        return false;
    }
    stop_in_progress_ = true;
    return true;
}

bool MainDialogState::mismatch_stop() {
    return stop();
}

MainDialogState::AfterStop MainDialogState::stop_ended(bool thread_ended) {
    stop_in_progress_ = false;
    if (thread_ended) running_ = false;
    const bool restart = restart_requested_;
    // A restart that cannot happen (the old thread did not end) is dropped,
    // not left to block every later Start.
    restart_requested_ = false;
    if (close_requested_) {
        close_requested_ = false;  // the close path sets it again when WM_CLOSE comes
        return AfterStop::close;
    }
    return restart && thread_ended ? AfterStop::restart : AfterStop::nothing;
}

bool MainDialogState::close_button() {
    if (stop_in_progress_) {
        restart_requested_ = false;
        close_requested_ = true;
        return false;
    }
    return true;
}

bool MainDialogState::close() {
    if (stop_in_progress_) {
        restart_requested_ = false;
        close_requested_ = true;
        return false;
    }
    if (close_requested_ || destroyed_) return false;
    close_requested_ = true;
    return true;
}

bool MainDialogState::destroy() {
    if (destroyed_) return false;
    destroyed_ = true;
    return true;
}

MainDialogPhase MainDialogState::phase() const {
    if (destroyed_ || (close_requested_ && !stop_in_progress_)) return MainDialogPhase::closing;
    if (stop_in_progress_) return MainDialogPhase::stopping;
    return running_ ? MainDialogPhase::running : MainDialogPhase::idle;
}
