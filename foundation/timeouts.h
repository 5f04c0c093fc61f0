// The process-wide time-out of blocking device exchanges and five timer slots.
// Both count on the monotonic clock of the clock seam, so that a change of the
// wall clock moves no time-out; an expiry comes one second after the duration
// (as it did when both counted whole seconds).
//
// Threads: one thread per process may call these, the one that runs its node
// or server work: the banner thread in tgsign, the one thread of
// tgserver-engine, or the main thread of a tgserver command (and of a bench
// or test program). The duration, its start, the check count and the slots
// are plain globals without a lock: a second thread would move the time-out
// of an exchange under way. Any other thread keeps its own deadline on the
// clock seam instead (platform::clock_monotonic_ms and clock_remaining_ms),
// as the multicast listener's drain does.
//
// Callers, each on such a thread:
//   engine/hardware/device_reply.cpp     HardwareWaitFor, HardwareWaitUpTo: a device's reply
//   engine/media/announcements.cpp      the announcement transfer on the protocol link
//   engine/paging/page_texts.cpp        BannerWaitForFile
//   devices/tap_protocol.cpp            TAPProtocolGetAck
//   drivers/paging/transmitter_paging.cpp, tnpp_pocsag.cpp  the paging transmitters' exchanges
//   drivers/media/kiosk_browser.cpp           BannerKillPlayerPrograms
//   messages/message_requests.cpp       MessageWaitForAnswer (the banner thread, tgserver-engine
//                                       or a tgserver command: whichever launches or responds)
//   bench/wait_bench.cpp                the benchmark's own thread
#pragma once

int TimeoutSetTimeout(int seconds);
int TimeoutRestartTimeout();
int TimeoutHasExpired();
// Counts one check; 2 when the time-out has expired, else 0.
int TimeoutCheckTimeout(int descriptor);

// Slots 0..4; a slot number above 4 is ignored by every slot routine.
int TimeoutAllocateTimer();
int TimeoutStartTimer(int slot, int seconds);
int TimeoutRestartTimer(int slot);
int TimeoutTimerExpired(int slot);
int TimeoutFreeTimer(int slot);
