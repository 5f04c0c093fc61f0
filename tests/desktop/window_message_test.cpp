// The GUI-thread message machinery: order, sends from other threads and their
// give-up on the stop event, timers on the clock seam, the absolute limit of
// the pumped wait.
#include <QTimer>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/wait.h"
#include "tests/desktop/desktop_fixture.h"

namespace {

struct Recorder : desktop::MessageWindow {
    intptr_t window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) override {
        if (message == desktop::kWmUser + 2)
            texts.emplace_back(reinterpret_cast<const char*>(wparam));
        if (message == desktop::kWmUser + 1) order.push_back(int(wparam));
        if (message == desktop::kWmTimer) timers.push_back(int(wparam));
        return 42;
    }
    std::vector<std::string> texts;
    std::vector<int> order;
    std::vector<int> timers;
};

using WindowMessageTest = DesktopTest;

TEST_F(WindowMessageTest, PostsFromAnotherThreadAreHandledInOrder) {
    Recorder r;
    desktop::WindowRef ref = r.ref();
    std::thread t([ref] {
        for (int i = 0; i < 200; ++i) ref.post(desktop::kWmUser + 1, uintptr_t(i));
    });
    t.join();
    EXPECT_EQ(r.queued(), 200);
    desktop::pump_messages();
    ASSERT_EQ(r.order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(r.order[size_t(i)], i);
}

TEST_F(WindowMessageTest, SendFromAnotherThreadGetsTheHandlersAnswer) {
    Recorder r;
    desktop::WindowRef ref = r.ref();
    platform::Handle done = platform::event_create(true, false);
    std::atomic<intptr_t> result{-1};
    std::thread t([&] {
        result = ref.send_text(desktop::kWmUser + 2, "copied text");
        platform::event_set(done);
    });
    EXPECT_TRUE(desktop::wait_pumping(done, 60000));
    t.join();
    EXPECT_EQ(result.load(), 42);
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0], "copied text");
    platform::event_close(done);
}

// A stop while a thread waits in a send ends the wait at once, even though the
// GUI thread never handles the message meanwhile; the copy of the text stays
// valid for the handler that runs later.
TEST_F(WindowMessageTest, SendGivesUpAtOnceWhenTheStopEventComes) {
    Recorder r;
    desktop::WindowRef ref = r.ref();
    platform::Handle stop = platform::event_create(true, false);
    desktop::set_send_stop_event(stop);
    std::atomic<intptr_t> result{-1};
    std::thread t([&] { result = ref.send_text(desktop::kWmUser + 2, "late line"); });
    // The GUI thread does not pump here, so the message stays queued.
    while (r.queued() == 0) std::this_thread::yield();
    platform::event_set(stop);
    t.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(r.texts.empty());
    desktop::pump_messages();
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0], "late line");
    desktop::set_send_stop_event(platform::kNoHandle);
    platform::event_close(stop);
}

TEST_F(WindowMessageTest, ASendToAWindowThatGoesAwayIsReleased) {
    auto r = std::make_unique<Recorder>();
    desktop::WindowRef ref = r->ref();
    std::atomic<intptr_t> result{-1};
    std::thread t([&] { result = ref.send(desktop::kWmUser + 3); });
    while (r->queued() == 0) std::this_thread::yield();
    r.reset();
    t.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(ref.valid());
    EXPECT_FALSE(ref.post(desktop::kWmUser + 1));
}

TEST_F(WindowMessageTest, TimersFollowTheClockSeam) {
    Recorder r;
    r.set_timer(7, 1000);
    platform::clock_advance_ms(999);
    desktop::pump_messages();
    EXPECT_TRUE(r.timers.empty());
    platform::clock_advance_ms(1);
    desktop::pump_messages();
    EXPECT_EQ(r.timers, std::vector<int>{7});
    platform::clock_advance_ms(1000);
    desktop::pump_messages();
    EXPECT_EQ(r.timers.size(), 2u);  // periodic until killed
    r.kill_timer(7);
    EXPECT_FALSE(r.timer_active(7));
    platform::clock_advance_ms(5000);
    desktop::pump_messages();
    EXPECT_EQ(r.timers.size(), 2u);
}

// Messages that keep coming (a two-second timer) do not stretch the limit.
TEST_F(WindowMessageTest, PumpedWaitHasAnAbsoluteLimit) {
    Recorder r;
    r.set_timer(83, 2000);
    platform::Handle never = platform::event_create(true, false);
    int steps = 0;
    // Each round of the wait's loop lets this advance the clock by two seconds.
    QTimer clock_step;
    QObject::connect(&clock_step, &QTimer::timeout, [&] {
        ++steps;
        platform::clock_advance_ms(2000);
    });
    clock_step.start(0);
    EXPECT_FALSE(desktop::wait_pumping(never, 10000));
    clock_step.stop();
    EXPECT_EQ(steps, 5);
    EXPECT_GE(r.timers.size(), 4u);
    platform::event_close(never);
}

TEST_F(WindowMessageTest, PumpedWaitEndsWhenTheEventIsSet) {
    platform::Handle ev = platform::event_create(true, false);
    std::thread t([ev] { platform::event_set(ev); });
    EXPECT_TRUE(desktop::wait_pumping(ev, 60000));
    t.join();
    platform::event_close(ev);
}

TEST_F(WindowMessageTest, RegisteredMessagesKeepTheirIds) {
    const unsigned a = desktop::register_window_message("_CORLIX_CLIENT_READY_");
    const unsigned b = desktop::register_window_message("_CORLIX_CLIENT_CLOSED_");
    EXPECT_GE(a, 0xC000u);
    EXPECT_NE(a, b);
    EXPECT_EQ(desktop::register_window_message("_CORLIX_CLIENT_READY_"), a);
}

}  // namespace
