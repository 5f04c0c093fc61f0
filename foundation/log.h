// The one logging routine of the library, its sinks and the diagnostic labels.
//
// A line is an optional time stamp, the function name and a blank, and the
// message with control characters and bytes above 127 spelled out. It goes to
// the Sign Log (a sink the desktop registers), a kept text, standard error,
// "tgsign.txt" when VERBOSE_LOGGING is on and "local.log" when asked for.
// Standard error takes the lines of kinds other than 1, 3 and 4 (developers'
// lines) only while the diagnostic label "debug_output" is on.
//
// Threads: any. The texts (names, kept line, labels, console name) are guarded
// by one lock and the files by another, so a line written from any thread
// arrives whole; the switches are atomics, and the Sign Log sink is called
// without either lock held.
#pragma once

// kind: 1 function entry, 4 function return, 3 message, anything else a
// message without time stamp. flag: for kind 1 the closing of the argument
// list (non-zero ")", zero "void)"), otherwise a level that is carried only.
int log_printf(int kind, int flag, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The Sign Log of the desktop; null removes the sink. The sink receives each
// line without line end and is called with no lock of this module held.
void log_set_sign_log_sink(void (*sink)(const char* line));

int log_set_name(const char* name);
void log_set_name_raw(const char* name);
const char* log_get_name();
void log_save_name();
int log_restore_name();
void log_set_suppressed(int suppressed);
// Whether lines go to standard error (on by default). A program whose
// standard error is its user's (a command-line tool) turns it off: the
// lines still reach the other sinks and the kept text.
void log_set_standard_error(int on);
int log_get_stamp_suppress();
void log_add_stamp_suppress(int count);
void log_set_verbatim();
void log_clear_verbatim();
void log_clear_last_line();
// The kept text (at most 5,999 characters): a copy owned by the calling thread,
// valid until its next call.
const char* log_get_last_line();
void log_set_local_file(int on);
void log_set_console_name(const char* name);
const char* log_get_console_name();
void log_set_console_echo(int on);
void log_set_console_from_tty();
void log_debug_output(const char* text);
// The same with the log's time stamp before the text. Standard error is the
// log a user reads, so every line it gets carries the time it was written:
// the lines the log composes without a stamp (before the log is named, or of
// kinds that are never stamped) get one there, and so do the notices that
// reach it directly.
void log_stamped_output(const char* text);
// While held, the lines the calling thread writes to standard error are
// gathered and written in one piece when the hold is let go (or when 64 kB
// have gathered): for a run of work that logs a line per item, where one
// write per line costs more than the item. Other threads' lines are not
// held. Whoever holds lets go, on every way out.
void log_hold_output(bool hold);
// Prints the label, then each byte of the text to standard output: " %c "
// for the codes 66 to 121, "%02x " for every other, then a line end. A
// developer's dump: it goes to no sink of log_printf.
void log_dump_bytes(const char* label, const char* text);
// Output needs 8 bytes.
int log_control_char_name(char* output, int character);
int string_printable_char(char* output, unsigned char byte);
int string_printable_bytes(const char* data, int count, char* output, int output_size);
void verbose_log_write(const char* line);

int diagnostic_level_load(const char* program, const char* instance);
int diagnostic_label_enabled(const char* label);

// The line size in use (20,000, or 100,000 with the flag file); decided by the
// first line logged. log_reset_size makes the next line decide it again (tests
// that change the flag file).
int log_get_size();
void log_reset_size();
