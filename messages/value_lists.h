// Value lists of message variables: each value a variable may take is one
// list record of kind 22 named after the variable, found by key 5 (system
// code, kind, name, value text). Values of the number kinds "#value" and
// "?value" are stored right-aligned in 19 characters so that they sort by
// number; every comparison with a stored value uses that stored form, so a
// number entered twice is recognised as the same entry.
//
// Failing table requests count as not found. The routines run in the
// server, on the list table's shared record buffer.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command; the list table's record buffer holds no lock.
#pragma once

// Writes the value field of the list buffer (79 characters, blank-padded):
// for the number kinds "#value" and "?value" the value read as a decimal
// number and right-aligned ("%19d"), else the text as given.
void ListSetValueText(const char* kind, const char* value);
// Record number of the entry with the name and value (as stored), or 0.
int ListFindValueListEntry(const char* name, const char* value);
// 0 when the entry exists; else the result of the add.
int ListAddValueListEntry(const char* name, const char* kind, int option_byte, const char* value,
                          const char* restricting_list);
// 1 when the variable's value list holds the value (at most 50 characters,
// stored form of the kind); key and current record are restored.
int ListValueListEntryExists(const char* name, const char* value, const char* kind);
// 1 when the variable has any value-list entry; the key is restored.
int ListVariableHasValueList(const char* name);
// 1 when some entry of current_variable sorts at or after
// variable_value_buffer; the entry stays in the buffer. The key is restored.
int ListFindCurrentValueEntry();
// The number of entries of a defined variable (0 for a name without a
// definition).
int ListCountValueListEntries(const char* name);
// Deletes every entry of the variable; how many.
int ListDeleteValueList(const char* name);
