// The process-wide time-out of blocking device exchanges and five timer slots.
// Both count whole seconds on dtsec text, so an expiry comes up to one second
// after the duration.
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
