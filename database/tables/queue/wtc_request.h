// The requests of the work queue: command_wtc, through which every part of
// the library sends a command to another process or fetches its own next
// one, and the retries of a failed page. The values a caller puts before a
// request (wtc_pending_text and the others) and the queue's table module are
// in system/wtc.h, which this header brings along.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock; so are the node names and the pending command.
#pragma once

#include "database/tables/system/wtc.h"

// action 1 finds (1 found, 0 not); any other action adds (0 added, 1 failed).
int command_wtc(int action, int command, int source, int destination, long pid, long windows_pid);

// The same with names: what to do, the command and the two processes.
enum class WtcAction : int { add = 0, find = 1 };
inline int command_wtc(WtcAction action, WtcCommand command, WtcProcess source,
                       WtcProcess destination, long pid, long windows_pid) {
    return command_wtc(int(action), int(command), int(source), int(destination), pid, windows_pid);
}

// Failed page of the current paging request: counts the attempt, frees the
// request for another try, hands it to the retry queue or deletes it.
// 1 when the request stays queued, 0 when it was deleted.
int wtc_call_pager_failed(int command, int mode, const char* number, const char* reason, int flag1,
                          int flag2);
// The message logic's attempt count of the current message record
// (BannerMessageAttemptCount); registered by the message module at start-up,
// 1 until then. Null restores the default.
void wtc_register_message_attempt_count(int (*attempt_count)());
