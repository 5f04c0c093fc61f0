// Starting and stopping the banner thread, from the desktop's GUI thread.
//
// Order of use: CreateBannerEvents and CreateBannerMutex once
// (foundation/banner_events.h); for each start CreateBannerThread and, when it
// gave 1, ResumeBannerThread; for each stop RequestBannerThreadExit with the
// stop event (GetBannerEvent(8)); a new start after a stop only when the stop
// gave 1. There is one banner thread per process at most.
#pragma once

#include "platform/event.h"

// The argument table holds this many entries; the last stays null.
inline constexpr int kBannerArgumentTable = 20;
// How long a stop waits for the thread to end.
inline constexpr int kBannerStopWaitMs = 10000;

// 1 when the thread was created (suspended), 0 when one exists already or the
// system refused. At most 19 entries are taken; the entries are copied.
int CreateBannerThread(int count, const char* const* entries);
// The suspend count before the call (1: this call started it); -1 without a thread.
int ResumeBannerThread();
// Sets the stop event and waits up to ten seconds (on the clock seam) for the
// thread to end, handling the GUI thread's messages meanwhile when the desktop
// registered a pump. 1 when the thread ended or there was nothing to stop (or
// a stop is already waiting), 0 when it did not end in time: it then still
// counts as running. The window names the caller's window; unused here.
int RequestBannerThreadExit(platform::Handle stop_event, void* window);
// The thread's entry: the argument table (null-ended). Its exit code: 0, or 1
// when the banner main failed.
int BannerThreadProc(void* argument_table);
// Whether a banner thread is recorded (created and not yet acknowledged ended).
int BannerThreadExists();

// The thread's body after its set-up: tgbanner_main unless replaced.
using BannerThreadMain = int (*)(int argc, const char* const* argv);
// Test seam: runs the given body in place of tgbanner_main on the next banner
// threads (null: tgbanner_main again). Everything else of the thread's start
// and stop stays as it is.
void banner_set_thread_main_for_tests(BannerThreadMain body);
// Test seam: told of every banner thread created, on the creating thread, with
// the thread's argument table (null-ended); null for none.
void banner_set_thread_created_for_tests(void (*created)(const char* const* table));
