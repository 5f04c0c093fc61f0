// Configuration switches and small routines kept with the protocol module.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The fork switches and the alarm seconds are process-wide
// plain globals without a lock.
#pragma once

// The sign display settings of the system parameters are kept by
// tables/system/sign_settings.h.

int system_fork_devices();
int system_fork_all_signs();
// The text as keypad digits (a letter as the digit of its key, a digit as
// itself, anything else a blank) into output: at most size - 1 of them and
// the NUL, so a text longer than the field is cut at the field's end.
void phone_letters_to_digits(const char* text, char* output, int size);
int text_has_reserved_chars(const char* text);
// The read-alarm seconds of the port layer: a wireless receiver's check-in
// sets 20 around its wait and 0 after it. Kept for whoever asks; no read of
// this tree times out by it.
void port_set_alarm(int seconds);
int port_alarm_seconds();
// Bytes free on the disk that holds the path (capped at the largest int),
// and the full number as text; 0 and no text when it cannot be looked at.
int system_disk_free(const char* path, char* output, int size);
int system_version_differs(const char* first, const char* second);
