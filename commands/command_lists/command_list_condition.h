// Command-list conditions: whether the line in the command-list record buffer
// runs for a message instance. A line runs when it is not a comment (a note
// that begins with "~") and its condition code is blank or its condition
// holds. Operand A must be a variable of the instance's stream, a
// current-time variable or a person; operand B may also be a literal text.
// Values compare as numbers when a value-kind variable takes part, as dates
// ("DD-SSS-YY") when a date-kind one does, else as texts; two persons compare
// by PIN, and a list user against a person asks whether the person is a
// member of the user's distribution list.
#pragma once

// 1 when the current line runs, 0 when it does not.
int CheckLogical(long instance);
// 1 when list_pin is a user of list class and the person is a member of the
// distribution list named in that user's record; else 0.
int check_logical_list_member(const char* list_pin, const char* person_pin);
// When the name has a variable definition: the value of the current-time
// variable of its kind into the buffer (at least 12 bytes) and that result;
// 0 when the name has no definition.
int check_logical_current_time(const char* name, char* value, int size);
