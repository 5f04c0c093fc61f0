// Window threads: the five windows that run on a user-interface thread of
// their own (list sign, scrolling sign, pager, serial-port error and warning).
//
// Widgets exist only on the GUI thread, so each "thread" is an object on the
// GUI thread that keeps what the threads promise: its window has its own
// message queue (MessageWindow) handled in order, the starter waits for the
// window's ready event, and a stop posts WM_CLOSE and waits, pumping, for the
// window to end, with a ten-second limit after which the window is torn down.
#pragma once

#include <cstddef>
#include <string_view>

#include "desktop/window_message.h"
#include "platform/event.h"

class QWidget;
class CWindowThread;

// A window owned by a window thread.
class ThreadWindow : public desktop::MessageWindow {
  public:
    explicit ThreadWindow(CWindowThread* thread) : thread_(thread) {}
    virtual QWidget* widget() const = 0;
    void set_title(std::u16string_view title);
    bool window_destroyed() const { return destroyed_; }

  protected:
    // WM_CLOSE: the window is destroyed and its thread's loop ends.
    void destroy_window();
    CWindowThread* thread_;

  private:
    bool destroyed_ = false;
};

class CWindowThread {
  public:
    explicit CWindowThread(std::size_t stack_size);
    virtual ~CWindowThread();
    CWindowThread(const CWindowThread&) = delete;
    CWindowThread& operator=(const CWindowThread&) = delete;

    // Creation "suspended": nothing runs until ResumeThread. False when refused.
    bool CreateThread();
    // Runs the thread's start (InitInstance): its window is built and set up.
    int ResumeThread();
    void SetReadyEvent();
    // Waits, pumping, for the window's set-up; false when it did not happen
    // within ten seconds (the window could not be created).
    bool WaitReadyEvent();

    // Set once the thread's window is gone (its loop ended): what a stop waits for.
    platform::Handle thread_handle() const { return ended_; }
    ThreadWindow* window() const { return window_; }
    std::size_t stack_size() const { return stack_size_; }
    // The thread whose start is running now (the window's set-up finds its thread here).
    static CWindowThread* current();
    // Called by the window when it is destroyed.
    void window_ended();

  protected:
    // Builds the window object and creates its window; null when it cannot.
    virtual ThreadWindow* InitInstance() = 0;

  private:
    std::size_t stack_size_;
    platform::Handle ready_;
    platform::Handle ended_;
    ThreadWindow* window_ = nullptr;
    bool created_ = false;  // CreateThread was called; it succeeds only once
    bool resumed_ = false;  // ResumeThread has run InitInstance
};

// Starts a window thread as the main dialog does: create suspended, resume,
// wait for the ready event. Null (the object deleted) when any step fails.
template <typename T>
T* start_window_thread() {
    T* t = new T();
    if (!t->CreateThread()) {
        delete t;
        return nullptr;
    }
    t->ResumeThread();
    if (!t->WaitReadyEvent()) {
        delete t;
        return nullptr;
    }
    return t;
}

// Stops a window thread: WM_CLOSE to its window, a pumped wait for its end
// (ten seconds at most), then the object is deleted. Null-safe.
void stop_window_thread(CWindowThread* thread);

class CVSignThread : public CWindowThread {
  public:
    CVSignThread() : CWindowThread(0) {}

  protected:
    ThreadWindow* InitInstance() override;
};

class CScrollingVSignThread : public CWindowThread {
  public:
    CScrollingVSignThread() : CWindowThread(8192) {}

  protected:
    ThreadWindow* InitInstance() override;
};

class CVPagerThread : public CWindowThread {
  public:
    CVPagerThread() : CWindowThread(0) {}

  protected:
    ThreadWindow* InitInstance() override;
};

class CPortErrThread : public CWindowThread {
  public:
    CPortErrThread() : CWindowThread(0) {}

  protected:
    ThreadWindow* InitInstance() override;
};

class CPortWarnThread : public CWindowThread {
  public:
    CPortWarnThread() : CWindowThread(0) {}

  protected:
    ThreadWindow* InitInstance() override;
};
