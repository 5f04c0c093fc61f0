// Dialling rules: list records of kind 13 that say whether numbers of a
// pattern may be dialled, whether they are dialled unchanged and how many
// digits of a ten-digit number remain. The server checks each number before
// it dials it.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command; they work on the table modules' process-wide record buffers, which
// hold no lock.
#pragma once

// -1 the call is not allowed; 1 allowed, dial unchanged; 0 allowed (the
// number may have been shortened in the buffer); TABLE_DIALING_RULES_UNREAD
// (-2) when a read of the rules failed before they answered (a rule not
// read may have said otherwise). With any_node 0 only the
// rules of the node named count. With any_node 1 the answer is whether some
// node may dial the number: the first rule of any node that matches, and,
// when it refuses, each node's own rules (the number then takes the form
// the first node that may dial it dials).
int ListCheckDialingRule(char* number, int size, const char* node, int any_node);
