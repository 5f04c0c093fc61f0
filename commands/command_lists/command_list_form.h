// The command-line form: an editing program shows a command-list line as a
// form (operation, three columns with a person beside each, an optional
// condition and a note). The form goes into the command-list record buffer
// with its operands checked and normalised by operation class, and a line in
// the buffer comes back as a form with persons shown by name. The caller adds
// or rewrites the line with the table's accessors.
//
// Every operand is cut to its field; a note longer than 70 characters is cut.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command that adds message lines. The form is module-wide and works on the
// command-list table's process-wide buffer without a lock.
#pragma once

#include "database/records/command_list_record.h"

// 0 when the line may be stored; 1 when an operand was refused and 2 when
// the base and trigger code name no operation (the buffer is then partly
// filled and must not be stored). The condition record carries a
// condition's base code in its condition code, its operands, and the
// button and key numbers; null keeps the buffer's condition.
int command_list_form_to_line(const char* directory, const char* message, const char* base,
                              const char* trigger, const char* column_a, const char* column_b,
                              const char* column_c, const char* pin_a, const char* pin_b,
                              const char* pin_c, const _stst* condition, const char* note);
// Out buffers: base 7, trigger 4, columns 31, PINs 11, note 71 bytes; the
// condition record may be null.
void command_list_line_to_form(char* base, char* trigger, char* column_a, char* column_b,
                               char* column_c, char* pin_a, char* pin_b, char* pin_c,
                               _stst* condition, char* note);
