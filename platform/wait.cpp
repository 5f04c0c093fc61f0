// The one wait over events and descriptors (see wait.h).
//
// Divisions, in order: the wake descriptor that the fake clock writes; the
// readiness test of an item; the poll time-out for the real and the fake
// clock; wait_any (with the tests' wait hook of the fake clock) and its
// small forms.
//
// Rule: stop and exit items are looked at first, so a stop wins a tie; the
// waiting thread sleeps in poll() and never spins.
#include "platform/wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

#include "platform/clock.h"
#include "platform/thread.h"

namespace platform {
namespace {

// One wake descriptor per thread, registered with the fake clock while the
// thread waits with a deadline, so that an advance of the clock wakes it.
struct WakeFd {
    int fd = -1;
    ~WakeFd() {
        if (fd >= 0) close(fd);
    }
    int get() {
        if (fd < 0) fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        return fd;
    }
};

thread_local WakeFd t_wake;

void drain(int fd) {
    uint64_t n = 0;
    while (read(fd, &n, sizeof n) == ssize_t(sizeof n)) {
    }
}

// Registration for the length of one wait; also on the way out of an exit item.
// A wake left over from an earlier wait is not drained here (a read for
// every wait): it only makes the first poll return, the loop drains it and
// looks at the clock again.
class ClockWatch {
  public:
    explicit ClockWatch(int fd) : fd_(fd) {
        if (fd_ >= 0) clock_watch(fd_);
    }
    ~ClockWatch() {
        if (fd_ >= 0) clock_unwatch(fd_);
    }
    ClockWatch(const ClockWatch&) = delete;
    ClockWatch& operator=(const ClockWatch&) = delete;

  private:
    int fd_;
};

bool is_event_item(WaitOn on) {
    return on == WaitOn::event || on == WaitOn::stop || on == WaitOn::exit;
}
bool is_first_item(WaitOn on) {
    return on == WaitOn::stop || on == WaitOn::exit;
}

bool item_ready(const WaitItem& item, short revents) {
    switch (item.on) {
        case WaitOn::event:
        case WaitOn::stop:
        case WaitOn::exit:
            return (revents & POLLIN) && event_try_take(item.handle);
        case WaitOn::readable:
            return revents & (POLLIN | POLLPRI | POLLHUP | POLLERR);
        case WaitOn::writable:
            return revents & (POLLOUT | POLLHUP | POLLERR);
    }
    return false;
}

// Milliseconds to hand to poll for the next round.
int poll_timeout(int64_t timeout_ms, int64_t deadline, bool watched) {
    if (timeout_ms < 0) return -1;
    const int64_t left = clock_remaining_ms(deadline);
    if (left == 0) return 0;
    if (clock_is_fake()) {
        // Only an advance of the clock brings the deadline nearer. Without a
        // wake descriptor (none could be made) look again now and then.
        return watched ? -1 : 50;
    }
    return left > INT_MAX ? INT_MAX : int(left);
}

}  // namespace

int wait_any(const WaitItem* items, int count, int64_t timeout_ms) {
    if (count < 0 || count > kWaitMaxItems || (count > 0 && !items)) {
        errno = EINVAL;
        return kWaitFailed;
    }
    std::array<pollfd, kWaitMaxItems + 1> fds{};
    for (int i = 0; i < count; ++i) {
        const WaitItem& it = items[i];
        if (it.handle < 0 || (is_event_item(it.on) && event_kind(it.handle) == EventKind::none)) {
            errno = EBADF;
            return kWaitFailed;
        }
        fds[i].fd = it.handle;
        fds[i].events = it.on == WaitOn::writable ? POLLOUT : POLLIN;
    }
    const int64_t deadline =
        timeout_ms > 0 ? clock_monotonic_ms() + timeout_ms : clock_monotonic_ms();
    // Only a wait with a deadline needs waking by the clock.
    const int wake = timeout_ms > 0 ? t_wake.get() : -1;
    ClockWatch watch(wake);
    int nfds = count;
    if (wake >= 0) {
        fds[nfds].fd = wake;
        fds[nfds].events = POLLIN;
        ++nfds;
    }

    // A test's wait hook is asked once, when the first look finds nothing
    // ready (see clock_set_wait_hook): a fake clock then moves with this wait.
    // A wait that began while no hook was set asks the one set later (setting
    // a hook wakes the waits on the fake clock): a test that swaps its hook
    // must not leave a wait that began in between asleep for good.
    bool hook_asked = wake < 0;
    for (;;) {
        for (int i = 0; i < nfds; ++i) fds[i].revents = 0;
        if (!hook_asked && clock_wait_hooked()) {
            // The items alone: a wake left over from an earlier wait says nothing.
            // Ready items end the wait without a hook's step.
            hook_asked = true;
            if (poll(fds.data(), nfds_t(count), 0) == 0) {
                std::array<int, kWaitMaxItems> handles{};
                for (int i = 0; i < count; ++i) handles[size_t(i)] = items[i].handle;
                // The fakes have answered: what they sent is ready now or never.
                struct Items {
                    pollfd* fds;
                    int count;
                } looked{fds.data(), count};
                // A hook taken away between the look above and the
                // call was not asked: the wait asks the one set next.
                hook_asked = clock_wait_hook_advance(
                    handles.data(), count, deadline,
                    [](void* a) {
                        auto* i = static_cast<Items*>(a);
                        return poll(i->fds, nfds_t(i->count), 0) == 0;
                    },
                    &looked);
            }
            for (int i = 0; i < nfds; ++i) fds[i].revents = 0;
        }
        const int n = poll(fds.data(), nfds_t(nfds), poll_timeout(timeout_ms, deadline, wake >= 0));
        if (n < 0) {
            if (errno == EINTR) continue;
            return kWaitFailed;
        }
        if (n > 0) {
            for (int i = 0; i < count; ++i) {
                if (fds[i].revents & POLLNVAL) {
                    errno = EBADF;
                    return kWaitFailed;
                }
            }
            for (int pass = 0; pass < 2; ++pass) {
                for (int i = 0; i < count; ++i) {
                    if (is_first_item(items[i].on) != (pass == 0)) continue;
                    if (!item_ready(items[i], fds[i].revents)) continue;
                    if (items[i].on == WaitOn::exit) thread_exit(0);
                    return i;
                }
            }
            if (wake >= 0 && (fds[count].revents & POLLIN)) drain(wake);
        }
        if (timeout_ms >= 0 && clock_remaining_ms(deadline) == 0) return kWaitTimeout;
    }
}

int wait_events(const Handle* events, int count, int64_t timeout_ms) {
    if (count < 0 || count > kWaitMaxItems || (count > 0 && !events)) {
        errno = EINVAL;
        return kWaitFailed;
    }
    std::array<WaitItem, kWaitMaxItems> items{};
    for (int i = 0; i < count; ++i) items[i] = WaitItem{events[i], WaitOn::event};
    return wait_any(items.data(), count, timeout_ms);
}

bool wait_event(Handle event, int64_t timeout_ms) {
    return wait_events(&event, 1, timeout_ms) == 0;
}

void sleep_ms(int64_t ms) {
    if (ms <= 0) return;
    wait_any(nullptr, 0, ms);
}

}  // namespace platform
