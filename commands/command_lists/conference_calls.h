// Telephone conferences and dispatch calls of command-list lines. A CONFER
// line calls the person of column A into the conference of column B, then
// the person of column C or, when C stands for a distribution list, the
// list's members. Each single call is a dispatch call: a "DC" request to the
// server's banner process that pairs a user's telephone with the called
// PIN, placed only when neither user asks not to be disturbed and the
// dialling rules allow both numbers. Every outcome is reported in the log.
#pragma once

// The conference line: the instance of the command list, and the three
// columns each with the PIN field beside it.
void execute_conference(long instance, const char* column_a, const char* pin_a,
                        const char* column_b, const char* pin_b, const char* column_c,
                        const char* pin_c);

// One "DC" request: the called PIN (for a conference, the conference), the
// calling PIN (whose telephone is dialled), the sequence text, comm_port
// non-zero to ask for the comm-port flag, conference non-zero for a
// conference call.
void execute_dispatch_call(const char* called_pin, const char* calling_pin, const char* sequence,
                           int comm_port, int conference);
