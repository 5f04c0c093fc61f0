// Message launch: a definition (the current record) becomes a new instance
// record with a stream of its own, and the banner process "BB" is asked to
// deliver it ("BN"), optionally waiting for its "BP" answer. Also the option
// preparation every new instance goes through, the defaults of a new
// instance or definition, the delayed launch, the "MP" command and the
// empty hooks of the launch and response paths.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command); they work on the table modules' process-wide record
// buffers, which hold no lock; the wait for an answer uses the process-wide
// time-out of foundation/timeouts.h.
#pragma once

// 1 when the instance was added and "BN" queued (and answered, when bit 0 of
// return_flags asks for the wait); -1 on any failure, and then no instance
// is left behind. chosen_pin (11 bytes) is blanked when it names no user;
// directory and name serve the log lines only.
int BannerLaunchNewMessage(int automatic, char* chosen_pin, const char* launched_by,
                           const char* directory, const char* name, const char* label,
                           int return_flags, int source);
// Gives the current record its stream: tag and number stored and rewritten
// (the old stream deleted first when asked, an instance recording of that
// number removed). The write's result.
int BannerSetupStream(int delete_old, const char* stream_tag, long stream);

void BannerPrepareLaunchOptions();
// Byte 1158 becomes 'Y' when byte 1162 reads Y; that letter.
int BannerApplyLaunchYesOption();
void BannerResetRecordOptions();
void BannerNewRecordDefaults();
// The current record becomes a delayed launch in the buffer (not written).
void BannerMakeDelayedLaunch();
int BannerIsTemplateKind(const char* kind);
void BannerQueueMPCommand(int flag, const char* table, long parent, const char* data,
                          const char* message, const char* updated);

// Hooks at fixed points of the launch and response paths; empty here.
void launch_hook_begin();
void launch_hook_message(int mode, const char* pin_or_text, int zero, long stream);
void launch_hook_end(int mode, int flag);
// After a page message's launch variables were read from its stream.
void launch_hook_variables_read();
void respond_hook_begin();
void caller_announce_hook(int starting);
