// Public-address (meet-me) numbers 1 to 199, written "PA%04d", handed out to
// the messages that speak over IP speakers. On a time-share system a number
// is held by a marker file naming the company that took it, so that two
// companies never share one.
#pragma once

// A free number starting at `first` (the next after n is n+1, or 1 after 199),
// or with `release` set, frees `first`. Without a company the first number is
// returned unchanged. 0 when every number is taken.
int BannerGetNextPublicAddress(int first, int release);
// The next number of the engine's counter; without `no_answer` it is also
// answered to the voice process that asked (the current "rc" command).
int BannerGetMeetMeNumber(int no_answer);

// Tests: the counter starts at 1 again.
void public_address_reset();
