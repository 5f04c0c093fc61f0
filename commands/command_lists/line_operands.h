// Operands of command-list lines that name a person: a column that names a
// message variable is read from the instance's stream, which gives the
// person's PIN; any other column leaves the PIN field beside it as the
// person. Shared by the conference, forwarding and person-change actions.
#pragma once

#include <string>

// Resolves the person of a column into pin (12 bytes, blank-padded to 11):
// 1 from the variable, 0 from the PIN field, -1 when the column names a
// variable whose value could not be read (pin then empty).
int command_line_person(long instance, const char* column, const char* pin_field, char* pin);

// The text with its trailing blanks removed, as a string.
std::string command_line_trimmed(const char* text);
