// The server's executors of the commands about a message record: a new
// message or instance ("BN"), a changed or closed one ("BU"), a deleted one
// ("BD"), a cancel ("LT") and a terminate ("TT"), with the answer to a
// waiting requester ("BP", "BE") and the scan of a terminate's close answers;
// and the display of an active message again at the engine's start.
// Each works on the work-queue record current in the table's buffer and
// deletes it itself.
//
// Threads: the thread of tgserver-engine only. The executors' state (the
// waiting requesters, the close answers) is one process-wide plain global
// without a lock, and they work on the table modules' process-wide buffers.
#pragma once

#include <cstdint>
#include <vector>

void execute_bann_new();
void execute_bann_update();
void execute_bann_delete();
void execute_cancel_message();
void execute_terminate();
// The engine's start shows an active message again (the current message
// record) through the display step a launch takes; registered with
// board_init by the server's engine. Asks for no second pass (0).
int board_init_show_message();
// Stores each of the (up to 50) answers of the buffer in the chain variables
// and takes the close-answer letter from a yes/no answer.
void execute_terminate_answers(const char* buffer, int size);

// One "BP" from "BB" to the process (its number): nothing when send is 0;
// else priority 10000, dwc_pid_or_pin = value, dwc_return_node = node. A
// failed add is logged. 0 sent or nothing to send, 1 when the add failed.
int BannerNotifyProcess(int process, int send, const char* node, long pid, long windows_pid,
                        long value);

// Told, once a "BN" display put a new instance on devices, which devices
// hold it (their hardware record numbers; a temporary record, 0, is left
// out), before the instance is marked active; registered by the program
// that runs the engine, none by default. The launching operator learns
// from it where the launch went.
using InstanceReachedHook = void (*)(long instance, const std::vector<long>& devices);
void message_executors_set_reached_hook(InstanceReachedHook hook);

// After the display step handed out a new instance (the record): whether it
// reached a device (a slot or the fifo). The reached hook is told which
// devices hold it, and the record is marked running ("ACTIVE") or, shown
// nowhere, not shown (flag letter "N", "NOTACTIVE"). The record is current
// afterwards when it still reads.
bool message_instance_displayed(long record);

// State the executors share with the loop and the display code.
struct MessageExecutorState {
    int message_deleted = 0;    // set by "BD"; a "BU" of a read record then sends no answer
    int new_message_shown = 0;  // set after a "BN" display; the loop reads and clears it
    int api_launch = 0;         // 1 only while an 'A' launch is handed to the display
    int display_request = 0;    // 1 while a "BN" whose dwc_baudrate is 1 runs
    char close_answer = 0;      // the command-list executor's close-answer letter
    int terminate_marker = 0;   // the node engine's terminate-answer marker
};
MessageExecutorState& message_executor_state();
void message_executors_reset();

// The presentation link of a media record's file: at most 200 bytes, without
// surrounding blanks; false (and nothing started) when it is empty or holds a
// control character.
bool media_link_acceptable(const char* link, int size);
