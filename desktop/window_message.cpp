// Window messages on the GUI thread (see window_message.h).
//
// Divisions, in order: the Qt event that carries a message and its delivery;
// the timer hub on the clock seam; WindowRef (post, send, notify, timers from
// any thread); MessageWindow; the pumped wait and the send-stop event.
//
// Rule: a message is handled only on the GUI thread, in the order it was
// posted to its window; a send from another thread waits with the stop event
// and gives up on it.
#include "desktop/window_message.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/wait.h"

namespace desktop {
namespace {

const QEvent::Type kMessageEvent = QEvent::Type(QEvent::User + 77);
std::atomic<platform::Handle> g_send_stop{platform::kNoHandle};
std::atomic<void (*)(unsigned)> g_fire_hook{nullptr};

// The answer of one synchronous send from another thread.
struct SendState {
    platform::Handle done = platform::event_create(true, false);
    std::atomic<intptr_t> result{0};
    ~SendState() { platform::event_close(done); }
};

enum class TextKind : uint8_t { none, narrow, wide };

class MessageEvent : public QEvent {
  public:
    MessageEvent(unsigned m, uintptr_t w, intptr_t l)
        : QEvent(kMessageEvent), message(m), wparam(w), lparam(l) {}
    // A message dropped unhandled (its window went away) still releases its sender.
    ~MessageEvent() override {
        if (reply) platform::event_set(reply->done);
    }
    unsigned message;
    uintptr_t wparam;
    intptr_t lparam;
    TextKind text_kind = TextKind::none;
    std::string text;
    std::u16string wtext;
    std::shared_ptr<SendState> reply;
};

class Courier;

}  // namespace

struct WindowRef::Queue {
    std::mutex lock;
    MessageWindow* owner = nullptr;  // written and read on the GUI thread only
    Courier* courier = nullptr;      // null once the window is gone; guarded by lock
    std::atomic<int> queued{0};
};

namespace {

class Courier : public QObject {
  public:
    explicit Courier(WindowRef::Queue* q) : q_(q) {}
    bool event(QEvent* e) override {
        if (e->type() != kMessageEvent) return QObject::event(e);
        auto* m = static_cast<MessageEvent*>(e);
        --q_->queued;
        uintptr_t w = m->wparam;
        if (m->text_kind == TextKind::narrow) w = reinterpret_cast<uintptr_t>(m->text.c_str());
        if (m->text_kind == TextKind::wide) w = reinterpret_cast<uintptr_t>(m->wtext.c_str());
        intptr_t result = 0;
        if (MessageWindow* owner = q_->owner) result = owner->window_proc(m->message, w, m->lparam);
        if (m->reply) m->reply->result = result;
        return true;
    }

  private:
    WindowRef::Queue* q_;
};

bool post_event(const std::shared_ptr<WindowRef::Queue>& q, MessageEvent* ev) {
    std::lock_guard<std::mutex> g(q->lock);
    if (!q->courier || !QCoreApplication::instance()) {
        delete ev;
        return false;
    }
    ++q->queued;
    QCoreApplication::postEvent(q->courier, ev);
    return true;
}

// Handles the message at once (GUI thread) or queues it and waits for its answer.
intptr_t deliver(const std::shared_ptr<WindowRef::Queue>& q, MessageEvent* ev) {
    if (!q) {
        delete ev;
        return 0;
    }
    if (on_gui_thread()) {
        MessageWindow* owner = q->owner;
        intptr_t result = 0;
        if (owner) {
            uintptr_t w = ev->wparam;
            if (ev->text_kind == TextKind::narrow)
                w = reinterpret_cast<uintptr_t>(ev->text.c_str());
            if (ev->text_kind == TextKind::wide) w = reinterpret_cast<uintptr_t>(ev->wtext.c_str());
            result = owner->window_proc(ev->message, w, ev->lparam);
        }
        delete ev;
        return result;
    }
    auto state = std::make_shared<SendState>();
    ev->reply = state;
    if (!post_event(q, ev)) return 0;
    platform::WaitItem items[2];
    int n = 0;
    const platform::Handle stop = g_send_stop.load();
    if (stop != platform::kNoHandle) items[n++] = {stop, platform::WaitOn::stop};
    const int done_index = n;
    items[n++] = {state->done, platform::WaitOn::event};
    const int r = platform::wait_any(items, n, platform::kWaitForever);
    return r == done_index ? state->result.load() : 0;
}

// Window timers, measured on the clock seam. One Qt timer wakes the GUI
// thread at the next deadline of the real clock; with the fake clock every
// advance wakes it through a watched descriptor instead.
class TimerHub : public QObject {
  public:
    static TimerHub& get();

    void set(const std::shared_ptr<WindowRef::Queue>& q, unsigned id, int64_t interval) {
        {
            std::lock_guard<std::mutex> g(lock_);
            interval = std::max<int64_t>(interval, 1);
            const int64_t due = platform::clock_monotonic_ms() + interval;
            auto it = find_locked(q.get(), id);
            if (it != entries_.end()) {
                it->interval = interval;
                it->due = due;
                it->generation = ++generation_;
            } else {
                entries_.push_back({q, q.get(), id, interval, due, ++generation_});
            }
        }
        request_rearm();
    }

    void kill(const WindowRef::Queue* q, unsigned id) {
        {
            std::lock_guard<std::mutex> g(lock_);
            auto it = find_locked(q, id);
            if (it != entries_.end()) entries_.erase(it);
        }
        request_rearm();
    }

    void kill_all(const WindowRef::Queue* q) {
        std::lock_guard<std::mutex> g(lock_);
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [q](const Entry& e) { return e.key == q; }),
                       entries_.end());
    }

    bool active(const WindowRef::Queue* q, unsigned id) {
        std::lock_guard<std::mutex> g(lock_);
        return find_locked(q, id) != entries_.end();
    }

    // Within the WM_TIMER of (q, id): whether that timer still has the
    // generation it fired with. Elsewhere true.
    bool still_current(const WindowRef::Queue* q, unsigned id) {
        const Firing f = t_firing;
        if (!f.active || f.key != q || f.id != id) return true;
        std::lock_guard<std::mutex> g(lock_);
        auto it = find_locked(q, id);
        return it != entries_.end() && it->generation == f.generation;
    }

    // Ms until the next deadline, -1 when none.
    int64_t next_wait() {
        std::lock_guard<std::mutex> g(lock_);
        int64_t best = -1;
        const int64_t now = platform::clock_monotonic_ms();
        for (const Entry& e : entries_) {
            const int64_t left = std::max<int64_t>(0, e.due - now);
            if (best < 0 || left < best) best = left;
        }
        return best;
    }

    ~TimerHub() override {
        platform::clock_unwatch(watch_fd_);
        platform::event_close(watch_fd_);
        instance_ = nullptr;
    }

  private:
    struct Entry {
        std::weak_ptr<WindowRef::Queue> queue;
        const WindowRef::Queue* key;
        unsigned id;
        int64_t interval;
        int64_t due;
        uint64_t generation;
    };

    TimerHub() : QObject(QCoreApplication::instance()) {
        watch_fd_ = platform::event_create(false, false);
        platform::clock_watch(watch_fd_);
        watch_ = new QSocketNotifier(watch_fd_, QSocketNotifier::Read, this);
        connect(watch_, &QSocketNotifier::activated, this, [this] {
            uint64_t v;
            [[maybe_unused]] ssize_t n = ::read(watch_fd_, &v, sizeof v);
            fire();
        });
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { fire(); });
    }

    std::vector<Entry>::iterator find_locked(const WindowRef::Queue* q, unsigned id) {
        return std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& e) { return e.key == q && e.id == id; });
    }

    void request_rearm() {
        if (on_gui_thread())
            rearm();
        else
            QMetaObject::invokeMethod(
                this, [this] { rearm(); }, Qt::QueuedConnection);
    }

    void rearm() {
        const int64_t wait = next_wait();
        if (wait < 0 || platform::clock_is_fake()) {
            timer_.stop();
            return;
        }
        timer_.start(int(std::min<int64_t>(wait, 1 << 30)));
    }

    void fire() {
        struct Due {
            std::shared_ptr<WindowRef::Queue> q;
            unsigned id;
            uint64_t generation;
        };
        std::vector<Due> due;
        {
            std::lock_guard<std::mutex> g(lock_);
            const int64_t now = platform::clock_monotonic_ms();
            for (Entry& e : entries_) {
                if (e.due > now) continue;
                if (auto q = e.queue.lock()) due.push_back({q, e.id, e.generation});
                e.due = now + e.interval;
            }
        }
        for (const Due& d : due) {
            {
                std::lock_guard<std::mutex> g(lock_);
                auto it = find_locked(d.q.get(), d.id);
                if (it == entries_.end() || it->generation != d.generation) continue;
            }
            if (auto hook = g_fire_hook.load()) hook(d.id);
            // The handler may ask whether this fire is still current: the
            // timer can be killed or set again before it runs.
            const Firing outer = t_firing;
            t_firing = {d.q.get(), d.id, d.generation, true};
            if (MessageWindow* owner = d.q->owner) owner->window_proc(kWmTimer, d.id, 0);
            t_firing = outer;
        }
        rearm();
    }

    // The timer whose WM_TIMER this thread is handling, with the generation
    // it fired with.
    struct Firing {
        const WindowRef::Queue* key = nullptr;
        unsigned id = 0;
        uint64_t generation = 0;
        bool active = false;
    };
    static thread_local Firing t_firing;

    static TimerHub* instance_;
    std::mutex lock_;
    std::vector<Entry> entries_;
    uint64_t generation_ = 0;
    QTimer timer_;
    int watch_fd_ = -1;
    QSocketNotifier* watch_ = nullptr;
};

TimerHub* TimerHub::instance_ = nullptr;
thread_local TimerHub::Firing TimerHub::t_firing;

TimerHub& TimerHub::get() {
    if (!instance_) instance_ = new TimerHub();
    return *instance_;
}

}  // namespace

unsigned register_window_message(std::string_view name) {
    static std::mutex lock;
    static std::map<std::string, unsigned, std::less<>> ids;
    std::lock_guard<std::mutex> g(lock);
    auto it = ids.find(name);
    if (it != ids.end()) return it->second;
    const unsigned id = 0xC000u + unsigned(ids.size());
    ids.emplace(std::string(name), id);
    return id;
}

bool WindowRef::valid() const {
    if (!q_) return false;
    std::lock_guard<std::mutex> g(q_->lock);
    return q_->courier != nullptr;
}

bool WindowRef::post(unsigned message, uintptr_t wparam, intptr_t lparam) const {
    if (!q_) return false;
    return post_event(q_, new MessageEvent(message, wparam, lparam));
}

intptr_t WindowRef::send(unsigned message, uintptr_t wparam, intptr_t lparam) const {
    return deliver(q_, new MessageEvent(message, wparam, lparam));
}

intptr_t WindowRef::send_text(unsigned message, std::string_view text, intptr_t lparam) const {
    auto* ev = new MessageEvent(message, 0, lparam);
    ev->text_kind = TextKind::narrow;
    ev->text.assign(text);
    return deliver(q_, ev);
}

intptr_t WindowRef::send_wtext(unsigned message, std::u16string_view text, intptr_t lparam) const {
    auto* ev = new MessageEvent(message, 0, lparam);
    ev->text_kind = TextKind::wide;
    ev->wtext.assign(text);
    return deliver(q_, ev);
}

void WindowRef::send_notify(unsigned message, uintptr_t wparam, intptr_t lparam) const {
    if (!q_) return;
    if (on_gui_thread())
        deliver(q_, new MessageEvent(message, wparam, lparam));
    else
        post(message, wparam, lparam);
}

MessageWindow::MessageWindow() : q_(std::make_shared<WindowRef::Queue>()) {
    q_->owner = this;
    q_->courier = new Courier(q_.get());
    TimerHub::get();
}

MessageWindow::~MessageWindow() {
    Courier* courier;
    {
        std::lock_guard<std::mutex> g(q_->lock);
        courier = q_->courier;
        q_->courier = nullptr;
    }
    q_->owner = nullptr;
    TimerHub::get().kill_all(q_.get());
    delete courier;  // drops what is still queued; waiting senders are released
}

WindowRef MessageWindow::ref() const {
    return WindowRef(q_);
}

void WindowRef::set_timer(unsigned id, int64_t interval_ms) const {
    if (q_) TimerHub::get().set(q_, id, interval_ms);
}

void WindowRef::kill_timer(unsigned id) const {
    if (q_) TimerHub::get().kill(q_.get(), id);
}

bool WindowRef::timer_active(unsigned id) const {
    return q_ && TimerHub::get().active(q_.get(), id);
}

void MessageWindow::set_timer(unsigned id, int64_t interval_ms) {
    TimerHub::get().set(q_, id, interval_ms);
}

void MessageWindow::kill_timer(unsigned id) {
    TimerHub::get().kill(q_.get(), id);
}

bool MessageWindow::timer_active(unsigned id) const {
    return TimerHub::get().active(q_.get(), id);
}

bool MessageWindow::timer_still_current(unsigned id) const {
    return TimerHub::get().still_current(q_.get(), id);
}

void set_timer_fire_hook_for_tests(void (*hook)(unsigned id)) {
    g_fire_hook = hook;
}

int MessageWindow::queued() const {
    return q_->queued.load();
}

bool on_gui_thread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool wait_pumping(platform::Handle event, int64_t limit_ms) {
    if (platform::event_kind(event) == platform::EventKind::none) return true;
    if (!on_gui_thread()) return platform::wait_event(event, limit_ms);
    TimerHub::get();  // its watch wakes the loop when a fake clock moves
    const int64_t deadline = platform::clock_monotonic_ms() + std::max<int64_t>(limit_ms, 0);
    QSocketNotifier note(event, QSocketNotifier::Read);
    QTimer guard;
    guard.setSingleShot(true);
    guard.setTimerType(Qt::PreciseTimer);
    for (;;) {
        if (platform::event_is_set(event)) return true;
        const int64_t left = platform::clock_remaining_ms(deadline);
        if (left <= 0) return false;
        if (!platform::clock_is_fake()) guard.start(int(std::min<int64_t>(left, 1 << 30)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void set_send_stop_event(platform::Handle event) {
    g_send_stop.store(event);
}

void pump_messages() {
    if (!on_gui_thread()) return;
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace desktop
