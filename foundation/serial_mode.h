// The line settings a mode definition gives ("baud=9600 parity=E data=7 stop=2",
// the words of the Windows mode command): applied to a termios record, with
// binary mode, no echo, no software or hardware output flow control, and
// reads that return at once. False for a definition the line cannot take.
#pragma once

#include <termios.h>

#include <string>

bool serial_apply_mode(const wchar_t* mode, termios* settings, int* baud);
// What of the settings asked for a line it did not take, read back after they
// were set: a driver that cannot do a speed or a parity leaves it as it was
// and still reports success. "" when it took them all, else the words of the
// definition it lacks ("baud", "data", "parity", "stop"), and "binary" when
// it still edits, echoes or translates bytes; blank-separated.
// With framing false only the speed and the stop bits are compared: a pseudo
// terminal passes bytes as they are and keeps no character size or parity.
std::string serial_mode_not_taken(const termios& asked, const termios& got, bool framing);
