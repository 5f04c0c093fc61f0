// The main dialog's start, stop and close transitions, one table of rows over
// the four phases and what arrives in them, without a window.
#include "desktop/main_dialog_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Phase = MainDialogPhase;
using After = MainDialogState::AfterStop;

// The flags a row starts from, reached through the transitions themselves.
struct Given {
    const char* name;
    std::function<void(MainDialogState&)> reach;
};

const Given kIdle{"idle", [](MainDialogState&) {}};
const Given kRunning{"running", [](MainDialogState& s) {
                         ASSERT_TRUE(s.start());
                         s.thread_started(true);
                     }};
const Given kStopping{"stopping", [](MainDialogState& s) {
                          kRunning.reach(s);
                          ASSERT_TRUE(s.stop());
                      }};
const Given kStoppingRestart{"stopping, restart asked", [](MainDialogState& s) {
                                 kStopping.reach(s);
                                 ASSERT_FALSE(s.start());
                             }};
const Given kStoppingClose{"stopping, close asked", [](MainDialogState& s) {
                               kStopping.reach(s);
                               ASSERT_FALSE(s.close());
                           }};
const Given kClosing{"closing", [](MainDialogState& s) {
                         kRunning.reach(s);
                         ASSERT_TRUE(s.close());
                     }};

struct Expect {
    Phase phase;
    bool restart_requested;
    bool close_requested;
};

struct Row {
    const Given& given;
    const char* event;
    std::function<int(MainDialogState&)> run;  // the transition; its answer as a number
    int answer;
    Expect after;
};

int yes(bool b) {
    return b ? 1 : 0;
}
int after(After a) {
    return int(a);
}

TEST(MainDialogState, TransitionsFromEachPhase) {
    auto start = [](MainDialogState& s) { return yes(s.start()); };
    auto stop = [](MainDialogState& s) { return yes(s.stop()); };
    auto mismatch = [](MainDialogState& s) { return yes(s.mismatch_stop()); };
    auto close_button = [](MainDialogState& s) { return yes(s.close_button()); };
    auto close = [](MainDialogState& s) { return yes(s.close()); };
    auto ended = [](MainDialogState& s) { return after(s.stop_ended(true)); };
    auto not_ended = [](MainDialogState& s) { return after(s.stop_ended(false)); };
    const Row rows[] = {
        // Idle: Start starts, Stop runs a Stop (nothing to wait for), Close closes.
        {kIdle, "start", start, 1, {Phase::idle, false, false}},
        {kIdle, "stop", stop, 1, {Phase::stopping, false, false}},
        {kIdle, "close button", close_button, 1, {Phase::idle, false, false}},
        {kIdle, "WM_CLOSE", close, 1, {Phase::closing, false, true}},
        // Running.
        {kRunning, "start", start, 1, {Phase::running, false, false}},
        {kRunning, "stop", stop, 1, {Phase::stopping, false, false}},
        {kRunning, "mismatch", mismatch, 1, {Phase::stopping, false, false}},
        {kRunning, "WM_CLOSE", close, 1, {Phase::closing, false, true}},
        // Stopping: Start asks for a restart; a second Stop or mismatch drops it;
        // Close and WM_CLOSE wait for the end of the Stop and drop the restart.
        {kStopping, "start", start, 0, {Phase::stopping, true, false}},
        {kStopping, "stop", stop, 0, {Phase::stopping, false, false}},
        {kStoppingRestart, "start again", start, 0, {Phase::stopping, true, false}},
        {kStoppingRestart, "stop", stop, 0, {Phase::stopping, false, false}},
        {kStoppingRestart, "mismatch", mismatch, 0, {Phase::stopping, false, false}},
        {kStoppingRestart, "close button", close_button, 0, {Phase::stopping, false, true}},
        {kStoppingRestart, "WM_CLOSE", close, 0, {Phase::stopping, false, true}},
        {kStoppingClose, "start", start, 0, {Phase::stopping, false, true}},
        // The end of a Stop.
        {kStopping, "ended", ended, after(After::nothing), {Phase::idle, false, false}},
        {kStoppingRestart, "ended", ended, after(After::restart), {Phase::idle, false, false}},
        {kStoppingRestart,
         "not ended",
         not_ended,
         after(After::nothing),
         {Phase::running, false, false}},
        {kStoppingClose, "ended", ended, after(After::close), {Phase::idle, false, false}},
        {kStoppingClose,
         "not ended",
         not_ended,
         after(After::close),
         {Phase::running, false, false}},
        // Closing: nothing starts, a second WM_CLOSE is ignored.
        {kClosing, "start", start, 0, {Phase::closing, false, true}},
        {kClosing, "WM_CLOSE", close, 0, {Phase::closing, false, true}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.given.name) + " + " + r.event);
        MainDialogState s;
        r.given.reach(s);
        EXPECT_EQ(r.run(s), r.answer);
        EXPECT_EQ(s.phase(), r.after.phase);
        EXPECT_EQ(s.restart_requested(), r.after.restart_requested);
        EXPECT_EQ(s.close_requested(), r.after.close_requested);
    }
}

TEST(MainDialogState, StartDuringAStopRestartsOnlyWhenTheThreadEnded) {
    MainDialogState s;
    kStoppingRestart.reach(s);
    EXPECT_EQ(s.stop_ended(false), After::nothing);
    // The restart that could not happen is dropped: the next Start starts.
    EXPECT_TRUE(s.start());
}

TEST(MainDialogState, CloseDuringAStopClosesAtItsEndAndThenRunsOnce) {
    MainDialogState s;
    kStoppingRestart.reach(s);
    EXPECT_FALSE(s.close_button());
    ASSERT_EQ(s.stop_ended(true), After::close);
    EXPECT_TRUE(s.close());   // the WM_CLOSE the window posted
    EXPECT_FALSE(s.close());  // and no second close path
    EXPECT_EQ(s.phase(), Phase::closing);
}

TEST(MainDialogState, SessionEndAndDestroyHappenOnce) {
    MainDialogState s;
    kRunning.reach(s);
    s.end_session();
    EXPECT_TRUE(s.session_ending());
    EXPECT_TRUE(s.close());
    EXPECT_TRUE(s.destroy());
    EXPECT_FALSE(s.destroy());
    EXPECT_FALSE(s.close());
    EXPECT_EQ(s.phase(), Phase::closing);
}

}  // namespace
