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
// number may have been shortened in the buffer). With any_node 1 a rule of
// any node counts, else only the rules of the node named.
int ListCheckDialingRule(char* number, int size, const char* node, int any_node);
