// A full disk, a read-only file and a stalled copy into a database file for
// SQLite in the test's own process.
//
// A small tmpfs that a test could fill needs rights a test has not, and a
// read-only file is writable for root; so the faults are made one floor
// down: a file layer (an SQLite VFS) over the system's, made the default,
// through which every connection the process opens afterwards reads and
// writes. While the disk is "full" every write to a file fails as it does on
// a full disk (SQLITE_FULL), and so does the growth of a shared-memory file
// (an I/O error, SQLITE_IOERR_SHMSIZE, whose cause the system says is
// ENOSPC, as SQLite reports it); while files are "read-only" a database file
// asked for reading and writing is opened for reading only, as SQLite opens
// a file it may not write; while database writes are "held" a write to a
// database file itself (not to its log: in WAL mode, the copy of the log
// into the file, a checkpoint) waits until they are let go, as on a disk
// that stalls in the middle of a copy. Everything else passes through
// unchanged.
//
// Threads: any; the settings are atomics, and a held write waits on a
// condition of the layer's own.
//
// Install before the connections that are to meet the faults are opened
// (a connection keeps the layer it was opened with).
#pragma once

namespace testsupport {

class DiskFaults {
  public:
    // Puts the layer in place as SQLite's default (once per process).
    static void install();
    static void set_full(bool full);
    static void set_read_only(bool read_only);
    static void set_database_writes_held(bool held);
    // The writes to a database file that wait now (held).
    static int held_database_writes();
    // The writes refused since the start.
    static long refused_writes();
};

}  // namespace testsupport
