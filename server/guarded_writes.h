// A file layer under SQLite for serve's file guard (file_guard.h): each
// write its connection makes into the database file itself (the copies of
// the log into the file) is made only while the file's identity mark is at
// its place in the file's bytes, read just before that write.
//
// The guard looks at the mark before it copies the log into the file, but a
// copy takes a while (the log is synced first, then page after page is
// written and the file synced): a file copied over the database in place
// meanwhile (`cp`, a backup put back) got the old database's pages over its
// own, and no longer opened as it was copied. Checked before each write, the
// copy stops at its first write into a file that is not serve's; the gap
// left is one page's read.
//
// The layer wraps the system's layer (the default when the connection is
// opened, so a test's fault layer stays under it); the log, its index and
// every read pass through unchanged.
//
// Threads: any; a connection's mark is set on the thread that uses the
// connection.
#pragma once

#include <sqlite3.h>

#include "server/database_file.h"

// The layer's name for sqlite3_open_v2, registered at the first call (never
// as the default).
const char* guarded_writes_layer();

// The mark the writes of the connection's database file are checked
// against, from now on. A mark not yet seen in the file's bytes (it lay in
// the log alone) checks nothing yet: the copy that puts it there must go
// through. False when the connection was not opened through the layer.
bool guarded_writes_set_mark(sqlite3* db, const DatabaseIdentityMark& mark);
