// Look-ups of the message support on the message table: a message
// definition, a running instance, whether the record in the buffer exists,
// and the switches that decide which records the table's stepping hides.
//
// The look-ups work through the table's single record buffer. Except
// BannerMessageExists they leave in it whatever the last read put there (the
// found record when they succeed); each restores the key that was selected
// when it was called. None reports an error: a table failure, a closed table
// or a record that cannot be compared (over the server link the record a find
// reached does not come back) gives "not found", 0.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command); they work on the table modules' process-wide record
// buffers, which hold no lock.
#pragma once

// Record number of the message (kind "LF" when the kind is blank), 0 when
// there is none or the directory or name is blank (then nothing is asked of
// the table). Only the first record the find reaches is compared.
int BannerFindMessage(const char* directory, const char* kind, const char* name);
// 1 when the definition record ('T') of the message is found; it stays current.
int BannerFindDefinitionRecord(const char* directory, const char* name);
// Record number of the n-th (from 0) ACTIVE record of the message in the
// directory, or 0. Records of other directories are passed over uncounted;
// old messages and the rights test are let through for the walk.
int BannerFindActiveInstanceByIndex(const char* directory, const char* kind, const char* name,
                                    int n);
// 1 when the table holds a record with the system code, name, directory and
// kind of the record in the buffer; the buffer and the key are left as they were.
int BannerMessageExists();

// The switches of the message table's step filter. Each stores its argument
// and returns the previous value, so that a caller can restore it.
int BannerSetSkipOldMessages(int on);      // this system's "ZX" records
int BannerSetSkipDelayedLaunches(int on);  // "ZL" records
int BannerSetRightsFilter(int on);         // records failing the rights test; on at start
