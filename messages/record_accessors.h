// Small reads and writes of the current message record's option bytes and
// text lines for the launch, display and paging code, the rotating index
// handed to devices, and the empty hooks that launch and command code call
// at fixed points. With the message table closed each read gives its default.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command); they work on the table modules' process-wide record
// buffers, which hold no lock; the rotating index is a plain global.
#pragma once

// 1 when the kind text is "SC", "SL", "VL" or "ZL", else 0.
int BannerIsLaunchKind(const char* kind);
// Attempt count digit '2' to '9' gives 2 to 9; anything else 1.
int BannerMessageAttemptCount();
// Expiry interval letter 'A' to 'P' gives 0 to 15; anything else 0.
int BannerExpireIntervalIndex();
// Code A read as a hexadecimal digit (0 when it is none).
int BannerCodeAIndex();
// Code A as a count: 1 -> 60, 2 -> 50 ... 14 -> 1; anything else 100.
int BannerCodeAValue();
// Code B read as a hexadecimal digit when below 14, else 0.
int BannerCodeBIndex();
// Code B as seconds: 0 -> 60, 1 -> 90 ... 10 -> 600, 12 -> 45; anything else 30.
int BannerCodeBSeconds();
// 1 when the F/G option reads Y or G (BannerFlagLetterFG), else 0.
int BannerOptionIsYesOrG();
// 0, 2 and 3 stay; anything else gives 1.
int BannerNormalizeModeByte(int mode);
// The rotating counter before the call; it then grows by one and restarts at
// 0 when it reaches the cycle size of the system parameters.
int BannerNextRotatingIndex();
// Restarts the rotating counter at 0 (tests).
void BannerRotatingIndexReset();
// Copies the text (69 characters at most) into each of the five lines of the
// second text, fills the five lines of the first attribute text with 'N' and
// those of the second with blanks.
void BannerSetAllTextLines(const char* text);
// Switches the step filter of the message table's finds off for the rest of
// the process (nothing switches it on again); returns 0.
int BannerStepFilterOff();

// Empty hooks.
int BannerSingleUserStopStub();
int BannerMediaKindStub();
void BannerPreLaunchStub();
