// The path of a file that belongs to a record: the recordings and media files
// of messages, lists and voice records are named after the record's number.
// Several table families name such files, so the one formatter lives here.
//
// Threads: any; it writes only the buffer it is given.
#pragma once

// The path "%s/%s/%s.%ld%s" into output (at least 260 bytes).
char* voice_format_message_file(char* output, const char* directory, const char* folder,
                                const char* name, long number, const char* extension);
