// Temporary declarations of routines other modules provide (see pending_h10.cpp).
#pragma once

// Staff table: 1 when a user of the current system has the PIN; it is then current.
int db_staff_find_pin(const char* pin);
// Staff table: its record buffer (null while closed).
const char* db_staff_record_buffer();
// Voice-message table: the path "%s/%s/%s.%ld%s" into output (at least 260 bytes).
char* voice_format_message_file(char* output, const char* directory, const char* folder,
                                const char* name, long number, const char* extension);
