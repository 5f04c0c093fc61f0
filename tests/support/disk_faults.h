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
// that stalls in the middle of a copy; a read fails as a read the disk
// cannot do (SQLITE_IOERR_READ, the system's EIO) once at a count of reads,
// or every read made on one thread while that is set. Everything else
// passes through unchanged.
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
    // The disk fills once that many more writes have passed: the next one
    // fails as on a full disk, and every one after it (set_full(false)
    // empties it again). Walked over every count, it meets a command at
    // each of its writes in turn.
    static void set_full_after(long writes);
    static void set_read_only(bool read_only);
    static void set_database_writes_held(bool held);
    // The writes to a database file that wait now (held).
    static int held_database_writes();
    // The writes refused since the start.
    static long refused_writes();
    // The read of a file (a database, its log) after that many more reads
    // fails, once; -1 fails none. Walked over every count, it meets a
    // command at each of its reads in turn.
    static void set_read_fails_after(long reads);
    // Every read made on the thread (its kernel id) fails while it is set;
    // 0 fails none.
    static void set_reads_failing_on(long thread);
    // The reads failed since the start.
    static long failed_reads();
};

}  // namespace testsupport
