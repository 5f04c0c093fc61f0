// The line settings a mode definition gives ("baud=9600 parity=E data=7 stop=2",
// the words of the Windows mode command): applied to a termios record, with
// binary mode, no echo, no software or hardware output flow control, and
// reads that return at once. False for a definition the line cannot take.
#pragma once

#include <termios.h>

bool serial_apply_mode(const wchar_t* mode, termios* settings, int* baud);
