// Window messages on the GUI thread: per-window queues, synchronous sends from
// other threads, timers on the clock seam and the pumped wait.
//
// Every window of the client (the main dialog, the sign and pager windows, the
// serial-port windows) is a MessageWindow: a numbered message posted to it
// waits in the window's own queue and is handled on the GUI thread in the
// order it was posted. A send from the GUI thread is handled at once; a send
// from another thread is queued and waited for, and gives up (answering 0)
// when the send-stop event is set (the banner thread's stop request) or the
// window goes away, so a stop can never deadlock on a send. Texts that travel
// with a send are copied into the message; the handler sees a pointer to the
// copy in wParam, valid while it runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/event.h"

namespace desktop {

// Message numbers as the window system numbers them.
inline constexpr unsigned kWmClose = 0x0010;
inline constexpr unsigned kWmEndSession = 0x0016;
inline constexpr unsigned kWmCommand = 0x0111;
inline constexpr unsigned kWmTimer = 0x0113;
inline constexpr unsigned kWmSysCommand = 0x0112;  // wParam: kScMinimize, kScMaximize
inline constexpr unsigned kScMinimize = 0xF020;
inline constexpr unsigned kScMaximize = 0xF030;
inline constexpr unsigned kWmUser = 0x0400;
inline constexpr unsigned kWmApp = 0x8000;

// The id of a registered message name: the same name gives the same id
// (from 0xC000 up) for the life of the process.
unsigned register_window_message(std::string_view name);

class MessageWindow;

// A counted reference to a window's queue that stays safe to use from any
// thread after the window is gone (then nothing is delivered).
class WindowRef {
  public:
    WindowRef() = default;
    bool valid() const;  // the window still exists
    bool post(unsigned message, uintptr_t wparam = 0, intptr_t lparam = 0) const;
    intptr_t send(unsigned message, uintptr_t wparam = 0, intptr_t lparam = 0) const;
    intptr_t send_text(unsigned message, std::string_view text, intptr_t lparam = 0) const;
    intptr_t send_wtext(unsigned message, std::u16string_view text, intptr_t lparam = 0) const;
    // Handled at once on the GUI thread, posted from any other thread; never waits.
    void send_notify(unsigned message, uintptr_t wparam = 0, intptr_t lparam = 0) const;
    // The window's timers (see MessageWindow), from any thread.
    void set_timer(unsigned id, int64_t interval_ms) const;
    void kill_timer(unsigned id) const;
    bool timer_active(unsigned id) const;
    struct Queue;

  private:
    friend class MessageWindow;
    explicit WindowRef(std::shared_ptr<Queue> q) : q_(std::move(q)) {}
    std::shared_ptr<Queue> q_;
};

class MessageWindow {
  public:
    // Constructed and destroyed on the GUI thread only.
    MessageWindow();
    virtual ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // The window procedure, on the GUI thread.
    virtual intptr_t window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) = 0;

    WindowRef ref() const;
    bool post(unsigned message, uintptr_t wparam = 0, intptr_t lparam = 0) const {
        return ref().post(message, wparam, lparam);
    }
    intptr_t send(unsigned message, uintptr_t wparam = 0, intptr_t lparam = 0) const {
        return ref().send(message, wparam, lparam);
    }
    void send_notify(unsigned message, uintptr_t wparam = 0, intptr_t lparam = 0) const {
        ref().send_notify(message, wparam, lparam);
    }

    // Timers: WM_TIMER with the id in wParam every interval, measured on the
    // clock seam, until killed. Setting a running id restarts it. Any thread.
    void set_timer(unsigned id, int64_t interval_ms);
    void kill_timer(unsigned id);
    bool timer_active(unsigned id) const;
    // While this window handles the WM_TIMER of `id`: whether that timer is
    // still the one that fired, neither killed nor set again since (another
    // thread may do either between the fire and the handler). Outside such a
    // message: true. A handler that takes what the timer was set for checks
    // it where it takes it, under the lock the setter holds.
    bool timer_still_current(unsigned id) const;

    // Messages posted and not handled yet.
    int queued() const;

  private:
    std::shared_ptr<WindowRef::Queue> q_;
};

bool on_gui_thread();

// Keeps the GUI thread's messages flowing until the event is set (true) or
// limit_ms has passed on the clock seam since the call (false). The limit is
// absolute: messages that keep arriving do not extend it. A handle that is not
// an event returns true at once.
bool wait_pumping(platform::Handle event, int64_t limit_ms);

// The event that makes every waiting send from another thread give up.
void set_send_stop_event(platform::Handle event);

// Handles what is waiting for the GUI thread now, without blocking (tests).
void pump_messages();

// Tests: runs between a timer's due check and its WM_TIMER, where another
// thread may kill or set that timer again (null removes it).
void set_timer_fire_hook_for_tests(void (*hook)(unsigned id));

}  // namespace desktop
