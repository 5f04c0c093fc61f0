// The SAVEBH action of command-list lines: the recent presses of a user's
// wireless button device, judged against a threshold and stored, one value
// per button, into a personal variable of the running command list's
// instance. The device is the one column C names (whatever its owner), or
// the first button device that the variable's person owns.
#pragma once

// column_a: the variable; column_b: the threshold (a number, or a chain
// variable holding one); column_c: a device id, a chain variable holding
// one, or empty.
void execute_save_button_history(const char* column_a, const char* column_b, const char* column_c);
