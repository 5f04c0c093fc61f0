// What serve leaves beside a database file it stopped serving because the
// file was copied over (another database, or an earlier copy of itself put
// back) or found damaged.
//
// The log beside the file (FILE-wal) holds what serve and its engine wrote
// since the log was last copied into the file: pages of the database as it
// was before, which the next program to open the file would copy into
// whatever lies there now (SQLite takes any log beside a name for that
// file's), making a restored copy malformed. It is set aside under a name
// of its own, where no program takes it for the file's, and kept (its
// records may be wanted), and serve's log says where.
//
// A file found damaged is noted beside it (FILE.damaged): what was found,
// by which serve and when. Every program that writes refuses the file while
// the note holds, so that nothing is queued into a file no serve takes; the
// note names the file as it was then (its inode, size and modification
// time), and a file put in its place since (a backup copied back) is not
// held by it.
//
// Threads: any.
#pragma once

#include <string>

// The name the log beside the path gets when it is set aside:
// "FILE-wal.set-aside-YYYYMMDD-HHMMSS" (a number after it when that name is
// taken).
// Sets the log beside the path aside under that name and removes its index
// (FILE-shm), which served that log alone; an empty log is removed. The name
// it got; empty when there was no log to keep, or when it could not be moved
// (then *error says why).
std::string database_set_log_aside(const std::string& db, std::string* error);

// The note beside the path: "FILE.damaged".
std::string database_damage_note_path(const std::string& db);

// Writes the note that serve (pid) found the file damaged: `what` as the
// guard words it ("is damaged (SQLite finds it malformed)", "was cut short
// (...)"), and the name its log was set aside as (empty: none). False, with
// the reason, when the note cannot be written.
bool database_note_damage(const std::string& db, const std::string& what, long pid,
                          const std::string& log_aside, std::string* error);

// The refusal of a write to the file while a note of its damage holds it
// ("FILE is damaged ...: its serve (pid N) found so on DATE and stopped;
// nothing is written to it until a backup is put in its place (...)"); empty
// when no note is there, or the note is of another file than the one there
// now (which it no longer holds; remove_stale: it is removed then).
std::string database_noted_damage(const std::string& db, bool remove_stale = false);
