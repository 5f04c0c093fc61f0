// The five window threads (see window_thread.h): start with the ready
// handshake, and the pumped stop with its ten-second limit.
#include "desktop/window_thread.h"

#include <QString>
#include <QWidget>

#include "desktop/port_windows.h"
#include "desktop/scrolling_vsign_dlg.h"
#include "desktop/vpager_dlg.h"
#include "desktop/vsign_dlg.h"
#include "foundation/log.h"

namespace {
CWindowThread* g_current = nullptr;
constexpr int64_t kThreadLimitMs = 10000;
}  // namespace

void ThreadWindow::set_title(std::u16string_view title) {
    if (QWidget* w = widget())
        w->setWindowTitle(QString::fromUtf16(title.data(), qsizetype(title.size())));
}

void ThreadWindow::destroy_window() {
    if (destroyed_) return;
    destroyed_ = true;
    if (QWidget* w = widget()) w->hide();
    if (thread_) thread_->window_ended();
}

CWindowThread::CWindowThread(std::size_t stack_size)
    : stack_size_(stack_size),
      ready_(platform::event_create(true, false)),
      ended_(platform::event_create(true, false)) {}

CWindowThread::~CWindowThread() {
    delete window_;
    platform::event_close(ready_);
    platform::event_close(ended_);
}

bool CWindowThread::CreateThread() {
    if (created_ || ready_ == platform::kNoHandle || ended_ == platform::kNoHandle) return false;
    created_ = true;
    return true;
}

int CWindowThread::ResumeThread() {
    if (!created_ || resumed_) return 0;
    resumed_ = true;
    CWindowThread* outer = g_current;
    g_current = this;
    window_ = InitInstance();
    g_current = outer;
    if (!window_) {
        // No window: the thread's loop would end at once.
        log_printf(3, 0, "", "window thread could not create its window");
        platform::event_set(ended_);
    }
    return 1;
}

void CWindowThread::SetReadyEvent() {
    platform::event_set(ready_);
}

bool CWindowThread::WaitReadyEvent() {
    if (platform::event_is_set(ready_)) return true;
    if (!window_) return false;
    return desktop::wait_pumping(ready_, kThreadLimitMs);
}

CWindowThread* CWindowThread::current() {
    return g_current;
}

void CWindowThread::window_ended() {
    platform::event_set(ended_);
}

void stop_window_thread(CWindowThread* thread) {
    if (!thread) return;
    if (ThreadWindow* w = thread->window()) w->post(desktop::kWmClose);
    if (!desktop::wait_pumping(thread->thread_handle(), kThreadLimitMs))
        log_printf(3, 0, "", "window thread did not end within ten seconds - terminated");
    delete thread;
}

ThreadWindow* CVSignThread::InitInstance() {
    return new CVSignDlg(this);
}

ThreadWindow* CScrollingVSignThread::InitInstance() {
    return new CScrollingVSignDlg(this);
}

ThreadWindow* CVPagerThread::InitInstance() {
    return new CVPagerDlg(this);
}

ThreadWindow* CPortErrThread::InitInstance() {
    return new CPortErrDlg(this);
}

ThreadWindow* CPortWarnThread::InitInstance() {
    return new CPortWarnDlg(this);
}
