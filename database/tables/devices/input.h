// The input table module (table 14, "INPT"): one record buffer of `_input`,
// the accessors of the table template and the operations on the inputs of
// the suite's devices: transmitter ids, look-ups by id, device and label,
// input events kept to ten per kind and device (or id), button locators, the
// rebuild of a transmitter's records, renames, and the side files of the
// location alarm records.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock.
#pragma once

#include "database/records/input_record.h"

// The module's record buffer, null while the table is closed.
_input* db_input_record();

int db_input_init();
int db_input_close();
int db_input_setkey(int key);
int db_input_getcur();
int db_input_setcur(int record_number);
int db_input_pos();
int db_input_verify(int result);
int db_input_seterror();
int db_input_add();
int db_input_find();
int db_input_read();
int db_input_next();
int db_input_prev();
int db_input_delete();
int db_input_write();
int db_input_start();
int db_input_next_raw();
int db_input_start_raw();
// The local engine's write under the table lock, whether or not a link is up.
int db_input_write_local();

// ---- transmitter ids (no table access) ----
// The id of input n (0 to 3) of transmitter serial s: s * 4 + n in upper-case
// hexadecimal, "%06X" above serial 16384, else "%04X"; blank-padded into the
// output (size counted with the NUL). The pairs, when given, receive the id's
// first two and its third and fourth characters. Returns 0.
int input_format_transmitter_id(long serial, int input_number, char* output, int output_size,
                                char* first_pair, char* second_pair);
// "%02X%02X" of a and b into output (when given, at most size - 1
// characters); answers the number that hexadecimal text stands for.
int input_format_hex_pair(char* output, int output_size, int a, int b);
// The input number 1 to 4 of an id (its low two bits plus 1).
int input_index_from_id(int ignored, const char* id);
// n when it lies in 0 to 3, else 0.
int input_clamp_index(int n);
// 1 when a serial's ids take six digits (above 16384).
int input_id_is_long(long serial);
// The first two runs of digits of a text; a second of 0 becomes 1. Returns 0.
int parse_two_numbers(const char* text, int* first, int* second);

// ---- look-ups (1 found, 0 not) ----
int db_input_find_id(const char* id);
int db_input_find_kind_device(const char* kind, const char* device_id);
int db_input_find_kind_device_id(const char* kind, const char* device_id, const char* id);
// 1 when the newest record of the id and kind was stamped less than 4
// seconds ago, else 0.
int db_input_recent(const char* id, const char* kind);
// The record number of input 0 of the transmitter (0 when none); with mode
// 2, 1 when that record belongs to another device than the given one, else 0.
int db_input_transmitter_owner(int mode, const char* device_id, long serial);

// ---- changes ----
// Adds an input record for the device and keeps the ten newest of that kind
// and device (an older one loses its side file); the new record number, or
// -1 when the add failed.
int db_input_event_add(const char* device_id, const char* kind, const char* label,
                       const char* location);
// The same for an id (no device, no side files); 0, or -1 when the add failed.
int db_input_id_event_add(const char* id, const char* kind, const char* label,
                          const char* location);
void db_input_button_locator_add(const char* id, const char* label, int value);
// Adds a kind "05" record with a blank id for the device, filled from a
// cleared record; its record number, or 0 when the add gave 0 or less.
int db_input_add_kind05(const char* device_id);
// Mode 0 adds the records of the transmitter's inputs, mode 2 rebuilds them
// from the stored ones, mode 3 removes them; every mode then adds the "04"
// and "05" records. At most four inputs. Returns 0.
int db_input_transmitter_rebuild(int mode, int input_count, const char* device_id, long serial);
int db_input_rename_device(const char* old_device_id, const char* new_device_id);
int db_input_rename_kind20(const char* old_device_id, const char* new_device_id);
int db_input_relabel(const char* old_label, const char* old_location, const char* new_location,
                     const char* new_label);
int db_input_delete_device(const char* device_id);

// Fills the record buffer from another input record (kind given; with
// no_stamp 0 it is stamped with the current time).
void db_input_fill_record(const _input* source, int no_stamp, const char* kind);
// Copies the same fields of the record buffer into another record; answers
// the value at 520.
int db_input_copy_record(_input* destination);
// Ends the long text after its 314th character.
void db_input_cut_long_text();
// Logs a user's acknowledgement of a device's alarm from the map.
void input_log_map_ack(const char* user, const char* device, const char* label);

// The side file of a location alarm record (kind "80"). Actions: 0 append a
// line (time, t1, t2) to the file of the record number; 2 the same for the
// last kind "80" record of the device name, when its file exists; 3 remove
// the file; 6 copy its path into the output. Other actions do nothing.
void sonitor_alarm_file(int action, long record_number, const char* name, const char* first,
                        const char* second, char* path_output, int output_size);
