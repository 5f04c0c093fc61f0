// Waiting for a device's answer: the reply reader with which the drivers
// collect a reply byte by byte until a known text arrives, and a timed read
// of a fixed number of bytes for binary display protocols.
//
// HardwareWaitFor reads exactly one byte at a time, so that it stops on the
// byte that completes the expected text (or a stop text) and leaves whatever
// follows in the port for the next exchange. Between bytes it sleeps in one
// wait over the port and the banner thread's stop request, so a silent device
// costs no processor time; the stop request ends the banner thread at once.
// The time-out is the library's global one and measures silence: every byte
// received starts it again. Banner thread only (the time-out and the
// every-offset switch are process-wide).
#pragma once

struct _hardware;

// Collects the reply on `handle` (a socket when the device has an IP
// address, else a serial port) into `buffer` (always NUL-terminated, at most
// size - 1 bytes) until `expected` arrives (1), a stop text arrives first
// (0), the buffer is full (0, unless its last byte completed the expected
// text), or the device stays silent for `seconds` (0). -1 when the port
// failed or the line was closed, logged with the device's description.
// Options read once: HARDWARE_WAIT_FOR_VERBOSE_LOGGING logs every byte run;
// the flag file "/etc/tollgar/use_pelmod_wait_for_translate_null" (not
// empty) drops NUL bytes instead of storing them.
int HardwareWaitFor(int handle, _hardware* device, const char* expected, const char* stop1,
                    const char* stop2, char* buffer, int size, int seconds);

// Every-offset mode: while on, the expected text is also searched behind each
// NUL byte of the reply (displays whose replies hold NUL bytes). A caller
// switches it on just before its wait and off just after.
void HardwareWaitForEveryOffset(int on);

// Reads up to `size` bytes of a binary reply into `buffer`, waiting at most
// `seconds` of silence: the count read (0 when nothing came), -1 on a read
// error or a closed line. The buffer is NUL-terminated when fewer than size
// bytes came. A negative handle answers 0. `unused` is kept for the callers.
int HardwareWaitUpTo(int handle, char* buffer, int size, int unused, int seconds);

// Tests: read the once-read options again on the next call.
void hardware_wait_for_reset_options();
