// The waits of the banner thread and of every other thread the engine owns.
//
// One rule: every wait of such a thread takes the thread's stop with it, so a
// Stop of the desktop ends the thread within moments, whatever it waits for.
// The banner thread's stop is banner event 8 (the wait table's copy); when it
// comes the thread ends inside the wait (ExitBannerThread), at whatever depth.
// Another thread of the engine (the drop-folder monitor) names its own stop
// event; its waits then end with kWaitStopped when that event is set and
// never see the banner thread's stop, so it can never end the banner thread.
// On any other thread (no wait table, no own stop) the waits are plain.
//
// A wait that sees the stop acts on it at once: on the banner thread it does
// not return (the stack unwinds, so what a caller holds must be RAII); it
// returns kWaitStopped only for a thread's own stop, or while the banner
// thread's end is already under way (its clean-up waits then end at once).
// libcurl transfers go through banner_curl_perform, which polls the stop with
// the transfer's sockets; as libcurl's handles are C resources it only
// reports the stop, and its caller acts on it (banner_stop_came) once it has
// let go of them. Programs waited for take the stop through the spawn's stop
// event (foundation/process.h does so for every wait it starts).
#pragma once

#include <cstdint>

#include "platform/wait.h"

// A wait's result when the stop came and the wait returned (see above).
inline constexpr int kWaitStopped = -3;

// The calling thread's own stop event (platform::kNoHandle: none; its waits
// take the banner thread's stop again).
void banner_wait_set_thread_stop(platform::Handle event);
// The stop the calling thread's waits take: its own, else the banner thread's
// (kNoHandle before BuildBannerWaitSets and after ClearBannerWaitSets).
platform::Handle banner_wait_stop_event();
// Whether that stop has been asked for, without waiting.
bool banner_stop_requested();
// Acts on a stop that came: the banner thread's ends the thread (returns only
// when its end is already under way); a thread's own stop is left to its loop.
void banner_stop_came();

// platform::wait_any over the items and the calling thread's stop: the index
// of the item that came, platform::kWaitTimeout, platform::kWaitFailed or
// kWaitStopped. At most platform::kWaitMaxItems - 1 items.
int banner_wait_any(const platform::WaitItem* items, int count, int64_t timeout_ms);
// One descriptor: 1 ready, 0 the time passed, -1 a failure, kWaitStopped.
int banner_wait_ready(int handle, platform::WaitOn on, int64_t timeout_ms);
// A pause on the seam's clock: true when it ran its whole time, false when
// the stop cut it short.
bool banner_sleep_ms(int64_t ms);

// curl_easy_perform of the handle (a CURL*) that also ends, with
// CURLE_ABORTED_BY_CALLBACK, when the calling thread's stop comes. The caller
// frees what it holds and then calls banner_stop_came.
int banner_curl_perform(void* easy);
