// The work-queue requests of the message support: the new-instance ("BN")
// and update ("BU") requests to the banner process "BB", and the wait for
// its "BP" answer. A wait polls every 200 ms on the clock seam and gives up
// after 15 seconds with a log line naming its caller.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command): the wait for an answer uses the process-wide time-out of
// foundation/timeouts.h, and the last answer value is a plain global without a
// lock.
#pragma once

#include "database/records/wtc_record.h"

// One request about a message record. The fields the launch and response
// paths set: dwc_flag, the flag letter (dwc_operation), the record and
// stream numbers, and whether an answer is expected.
struct message_request {
    WtcCommand command;
    WtcProcess source;
    long pid;           // process id of the request
    long return_pid;    // the process to answer (dwc_return_pid); 0: this process
    int flag;           // dwc_flag
    int operation;      // the record's flag letter
    long record;        // the message record the request is about
    long stream;        // the request's stream number
    int expect_return;  // dwc_expect_return
    bool with_return;   // return pid, return windows pid and node filled in
};

// Queues the request; true when it was added. A failure is logged with the
// caller's source file and line.
bool MessageQueueRequest(const message_request& request, const char* file, long line);
// Waits for the "BP" answer from "BB" to this process at the destination
// process and deletes it: true when it came within 15 seconds. The web
// program (and the voice program when voice_wakes) wakes the banner program first.
bool MessageWaitForAnswer(WtcProcess destination, const char* caller, bool voice_wakes);
// The value the last answer found carried (its dwc_pid_or_pin; for a new
// message, 1 when the display reached a device); 0 when none was found.
long MessageLastAnswerValue();

// The pause between two looks (default: a sleep on the clock seam); tests
// put a step of their own here. Null restores the default. Returns the pause
// it replaces (null: the default), so a caller can leave one another put.
using MessageAnswerPause = void (*)(long milliseconds);
MessageAnswerPause MessageSetAnswerPause(MessageAnswerPause pause);
