// Events: the signalling objects that threads wait on.
//
// An event is an eventfd, so one poll() can wait on events, sockets and serial
// ports together (see wait.h). The handle of an event is its descriptor.
//
// - A manual-reset event stays set until event_reset; every waiter sees it.
// - An auto-reset event is taken by exactly one waiter: the wait that reports
//   it has reset it (atomically, by reading the eventfd counter).
//
// Close an event only when no thread waits on it any more.
#pragma once

namespace platform {

using Handle = int;
inline constexpr Handle kNoHandle = -1;

// A new event, or kNoHandle when the system refuses one (errno tells why).
Handle event_create(bool manual_reset, bool initially_set);
// Set and reset; false for a handle that is not an open event.
bool event_set(Handle event);
bool event_reset(Handle event);
// Whether the event is set, without taking it (even an auto-reset one).
bool event_is_set(Handle event);
bool event_close(Handle event);

// What a handle is to the wait: not an event, a manual-reset or an auto-reset event.
enum class EventKind { none, manual_reset, auto_reset };
EventKind event_kind(Handle handle);

// Takes an auto-reset event when it is set (true), or tells whether a manual one is set.
bool event_try_take(Handle event);

}  // namespace platform
