// The banner thread's events, wait sets and link mutex.
//
// Nine manual-reset events signal the banner thread: 0 to 3 come from the
// server socket (connected, writable, readable, closed), 4 and 5 belong to the
// first serial port, 6 and 7 to the second, and 8 is the stop request. They
// live this low because the serial and socket layers wait on them; the
// engine's thread control (engine/node/banner_thread.h) starts and stops the thread.
//
// Every wait of the banner thread pairs its own event with the stop event, and
// the stop wins: the thread then ends inside the wait (ExitBannerThread), at
// whatever depth it waited, by unwinding its stack (platform::thread_exit).
#pragma once

#include "platform/event.h"

namespace platform {
class Mutex;
}

inline constexpr int kBannerEventCount = 9;
inline constexpr int kBannerStopEvent = 8;

// Creates the nine events once (later calls keep the existing ones).
void CreateBannerEvents();
// The event of index 0 to 8; -1 for any other index or before CreateBannerEvents.
platform::Handle GetBannerEvent(int index);
// The wait table's copy of an event (-1 until BuildBannerWaitSets, and after
// ClearBannerWaitSets); -1 for any other index.
platform::Handle GetBannerWaitEvent(int index);
// The handles of wait kind 0 to 5 (three entries; kinds 0 to 3 end with -1),
// null for any other kind.
platform::Handle* GetBannerWaitSet(unsigned kind);
void BuildBannerWaitSets();
void ClearBannerWaitSets();
void ResetBannerEvents();
// Closes the nine events and clears the wait table, so no wait set keeps a
// closed descriptor (whose number the system may give to another file). Only
// while no banner thread exists; a later CreateBannerEvents makes new ones.
void CloseBannerEvents();

// Waits for the event of kind 0 to 3 or the stop request. 1 when the kind's own
// event came (and is reset), 0 on time-out or failure. The stop ends the thread.
int WaitForBannerEvent(int kind, int timeout_ms);

void CreateBannerMutex();
// The link mutex for index 0; null for any other index or before CreateBannerMutex.
platform::Mutex* GetBannerMutex(int index);

// Ends the banner thread: runs the registered clean-up (the engine's: free the
// device list and disconnect when connected), resets the events, clears the
// wait table and ends the calling thread. Returns only when an end is already
// under way, or on a thread that cannot be ended this way (logged).
void ExitBannerThread();

// The engine's part of ExitBannerThread; null for none.
void BannerSetExitCleanup(void (*cleanup)());
// Cleared by every thread start, set once ExitBannerThread has begun.
void BannerClearTerminating();
int BannerTerminating();
