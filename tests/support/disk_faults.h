// A full disk and a read-only file for SQLite in the test's own process.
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
// a file it may not write. Everything else passes through unchanged.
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
    // The writes refused since the start.
    static long refused_writes();
};

}  // namespace testsupport
