// Events as eventfd descriptors (see event.h): create, set, reset, take, close.
//
// The one registry of which descriptors are events, and of which kind, is
// guarded by a mutex because any thread may create, set or wait on an event.
// Taking an auto-reset event reads the counter, so exactly one waiter gets it.
#include "platform/event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

// Which descriptors are events, and of which kind. Guarded because any thread
// may create, set or wait on events.
struct Registry {
    std::mutex lock;
    std::unordered_map<int, EventKind> kinds;
};

// Never destroyed: a thread that has not ended by the program's exit (a stop
// that waited its limit in vain) may still set or take its events while the
// exit runs the destructors of statics.
Registry& registry() {
    static Registry* const r = new Registry;
    return *r;
}

}  // namespace

Handle event_create(bool manual_reset, bool initially_set) {
    int fd = eventfd(initially_set ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) return kNoHandle;
    std::lock_guard<std::mutex> g(registry().lock);
    registry().kinds[fd] = manual_reset ? EventKind::manual_reset : EventKind::auto_reset;
    return fd;
}

EventKind event_kind(Handle handle) {
    if (handle < 0) return EventKind::none;
    std::lock_guard<std::mutex> g(registry().lock);
    auto it = registry().kinds.find(handle);
    return it == registry().kinds.end() ? EventKind::none : it->second;
}

bool event_set(Handle event) {
    if (event_kind(event) == EventKind::none) return false;
    const uint64_t one = 1;
    for (;;) {
        if (write(event, &one, sizeof one) == ssize_t(sizeof one)) return true;
        if (errno == EINTR) continue;
        // EAGAIN: the counter is at its ceiling, so the event is set already.
        return errno == EAGAIN;
    }
}

bool event_reset(Handle event) {
    if (event_kind(event) == EventKind::none) return false;
    uint64_t n = 0;
    for (;;) {
        if (read(event, &n, sizeof n) == ssize_t(sizeof n)) return true;
        if (errno == EINTR) continue;
        return errno == EAGAIN;  // was not set
    }
}

bool event_is_set(Handle event) {
    if (event_kind(event) == EventKind::none) return false;
    pollfd p{event, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

bool event_try_take(Handle event) {
    switch (event_kind(event)) {
        case EventKind::manual_reset:
            return event_is_set(event);
        case EventKind::auto_reset: {
            // Reading empties the counter: of several waiters only one read succeeds.
            uint64_t n = 0;
            for (;;) {
                if (read(event, &n, sizeof n) == ssize_t(sizeof n)) return true;
                if (errno != EINTR) return false;
            }
        }
        case EventKind::none:
            break;
    }
    return false;
}

bool event_close(Handle event) {
    {
        std::lock_guard<std::mutex> g(registry().lock);
        if (registry().kinds.erase(event) == 0) return false;
    }
    return close(event) == 0;
}

}  // namespace platform
