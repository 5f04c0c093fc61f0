// Command-list arithmetic (ADDBTA, SUBBFA, MULBTA, DIVBFA, MODBTA) over
// message variables, with dates, times and date-times handled as such, and
// the new formatting of a message with the variables of its answer.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command; they work on the table modules' process-wide record buffers, which
// hold no lock.
#pragma once

// Computes destination = A op B (1 add, 2 subtract, 3 multiply, 4 divide,
// 5 remainder) for the stream; a text that names a defined variable stands
// for its value. Division or remainder by 0 gives 0, and so does the one
// quotient that does not fit in 32 bits (-2147483648 / -1). Returns 0.
int addbtoa(long stream, const char* a, const char* b, const char* destination, int operation);
// Formats the current message again with its launch and answer variables and
// stores the texts; the work-queue command number decides whether the second
// (flag 1) formatting runs.
void answer_decode_format_message_and_save(int command);
// 1 when the variable is defined with global scope (2) and its definition
// names a second list, else 0.
int VariableIsGlobalWithList(const char* name);

// The 32-bit integer operation of addbtoa on two numbers (3, 4 or 5, and 1,
// 2 for plain sums): never traps, 0 for a division that has no answer.
long command_list_integer_operation(long a, long b, int operation);
