// The accessor template: every table module's members (db_<table>_find,
// db_<table>_delete and their kin) are made from table_accessor<Traits>.
//
// Each member has two paths. While the server link is up (talvik_link_mode
// not 0) it sends one table request and reads one reply. Without a link it
// calls the local engine (isam_*) under the lock-retry discipline.
//
// A module supplies a traits type, deriving from table_traits for the defaults:
// clang-format off
//   struct my_table : table_traits {
//       static constexpr int database = 28;                 // kdatabase
//       static constexpr int record_size = 64;              // bytes of the record
//       static constexpr const char* config_key = "ARCHISAM";
//       static constexpr const char* prefix = "db_archive_";  // for failed-call notes
//       static constexpr bool simple_retry = false;         // BVAR, CONN, TGNC, PVAR: true
//       static constexpr bool add_note = true;              // local add files a failed-call note
//       static constexpr int foreign_code_result = -1;      // verify result, another system code
//       static constexpr bool verify_restores = true;       // verify makes the saved record current
//       static constexpr bool verify_checks_code = true;    // verify compares the system code
//       static constexpr bool record_travels = false;       // the text link carries this record
//       static void on_init() {}                            // module speciality at the end of init
//       static void on_delete() {}                          // local delete, before the unlock
//       static inline table_state state{};
//   };
// and defines its members as one-liners:
//   int db_archive_find() { return table_accessor<my_table>::find(); }
// clang-format on
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/isam/isam.h"
#include "database/link/tio.h"
#include "database/tables/core/table_support.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"

// State of one table module.
struct table_state {
    void* record = nullptr;        // record buffer, null while closed
    int key = 0;                   // selected key number (kkey)
    int currency = 0;              // current record number of the last reply
    int saved = 0;                 // record number the verify step restores
    isam_table* handle = nullptr;  // local engine handle
    bool lookup_failed = false;    // the last look-up's find failed (its 0 is no answer)
};

// Defaults of the traits; a module overrides what differs.
struct table_traits {
    static constexpr bool simple_retry = false;
    static constexpr bool add_note = true;
    static constexpr int foreign_code_result = -1;
    static constexpr bool verify_restores = true;
    static constexpr bool verify_checks_code = true;
    static constexpr bool record_travels = false;
    static void on_init() {}
    static void on_delete() {}
};

template <class T>
struct table_accessor {
    static table_state& st() { return T::state; }
    // Makes another buffer of the record's size the record buffer (null
    // included); returns the one it replaces, which the caller gives back.
    static void* use_record(void* record) {
        void* previous = st().record;
        st().record = record;
        return previous;
    }
    static char* rec() { return static_cast<char*>(st().record); }
    static std::string name(const char* member) { return std::string(T::prefix) + member + "()"; }

    // The remote path is taken while a link is up (or in the second remote mode).
    // A thread other than the link's owner takes it too, and is refused there.
    static bool remote() { return tio_link_remote() != 0 || talvik_second_remote_mode != 0; }

    // A look-up that compares fields of the record reached can trust them only
    // when the record really came back: locally, or over the link for the
    // records the text link carries. Elsewhere a look-up reports not found.
    static bool lookup_possible() {
        if (talvik_second_remote_mode) return false;
        return tio_link_remote() == 0 || T::record_travels;
    }

    // One request and its reply.
    static int request(int command, bool send_record, long record_number, bool want_currency,
                       bool want_record) {
        tio_issue(st().key, T::database, command, send_record ? st().record : nullptr,
                  record_number, send_record ? T::record_size : 0);
        return tio_recv_result(want_currency ? &st().currency : nullptr,
                               want_record ? st().record : nullptr,
                               want_record ? T::record_size : 0);
    }

    // One engine call: clears and then collects the engine error.
    template <class F>
    static int engine(F call) {
        db_engine_error = 0;
        isam_errno = 0;
        int r = call();
        db_engine_error = isam_errno;
        return r;
    }

    // Makes the saved record current again, keeping the engine error of the
    // call being verified (a lock error must still be seen by the retry).
    static void restore() {
        int keep = db_engine_error;
        if (remote())
            request(KCMD_SETC, false, st().saved, true, true);
        else if (st().handle && st().saved > 0 && st().record)
            isam_setcur(st().handle, st().saved, st().record);
        db_engine_error = keep;
    }

    static int verify(int r) {
        if (r == -1) {
            restore();
            seterror();
            return -2;
        }
        if (!pos_raw()) {
            if (T::verify_restores) restore();
            return 0;
        }
        if (T::verify_checks_code && (!rec() || std::strncmp(rec(), db_system_code, 4) != 0)) {
            if (T::verify_restores) restore();
            return T::foreign_code_result;
        }
        st().saved = getcur();
        return r;
    }

    // Runs an engine call under the module's retry discipline, with or
    // without the verify step. A read (`is_read`) that the engine failed is
    // counted (db_read_failures), since its caller may take the answer for a
    // record that is not there; a record of another system that the verify
    // step refuses is no failure.
    template <class F>
    static int local(F call, bool with_verify, bool is_read = false) {
        if (!st().handle || !st().record) return 0;  // closed: the engine has nothing to do
        SystemDatabaseLock();
        int r;
        // The call is retried while the file is locked, with the caller's
        // record as it was: the verify step, which puts the previous current
        // record back into the buffer after a failure, runs only once the
        // retries are over (run between them, an add after a lock would add a
        // copy of the previous record, and a find would search for its key).
        if (T::simple_retry) {
            int tries = 0;
            do {
                r = engine(call);
            } while (db_simple_retry(&tries));
        } else {
            db_stamp_time();
            do {
                r = engine(call);
            } while (db_retry_on_lock(st().handle));
        }
        if (is_read && r < 0) db_count_read_failure();
        if (with_verify) r = verify(r);
        SystemDatabaseUnlock();
        return r;
    }

    // A reading member: the request, or the engine call.
    template <class F>
    static int reading(int command, bool send_record, F call, bool with_verify) {
        if (remote()) {
            int r = request(command, send_record, 0, true, true);
            if (talvik_second_remote_mode && with_verify) r = verify(r);
            return r;
        }
        return local(call, with_verify, true);
    }

    static int seterror() {
        db_failing_table = T::database;
        return 1;
    }

    static int init() {
        db_failing_table = T::database;
        if (!st().record) {
            if (remote()) {
                st().record = std::calloc(1, T::record_size);
                if (!st().record) return db_error_report(DB_ERROR_MALLOC, seterror());
            } else {
                SystemDatabaseLock();
                db_stamp_time();
                char path[200];
                // The report names the system's error of this step (0: none),
                // not one left over from an earlier call.
                errno = 0;
                if (config_get_key(nullptr, T::config_key, path, sizeof path) != 0) {
                    SystemDatabaseUnlock();
                    return db_error_report(DB_ERROR_LOOKUP, seterror());
                }
                isam_table* h;
                errno = 0;
                do {
                    h = nullptr;
                    engine([&] {
                        h = isam_open_table(path, T::config_key, ISAM_MODE_OPEN);
                        return 0;
                    });
                    db_open_trace(db_engine_error, path);
                } while (!h && db_retry_on_lock(nullptr));
                SystemDatabaseUnlock();
                if (!h) {
                    const int open_errno = errno;
                    db_failed_call_note(T::database, -1, db_engine_error, name("init").c_str());
                    errno = open_errno;
                    return db_error_report(DB_FILE_HANDLE, seterror());
                }
                SystemDatabaseLock();
                void* buffer = isam_getbuff(h, 0);
                SystemDatabaseUnlock();
                if (!buffer) {
                    isam_close(h);
                    return db_error_report(DB_ERROR_GETBUFF, seterror());
                }
                std::memset(buffer, 0, T::record_size);
                st().handle = h;
                st().record = buffer;
            }
        }
        T::on_init();
        string_copy_max(rec(), db_system_code, 4);
        st().key = 0;
        db_failing_table = 0;
        return 0;
    }

    static int close() {
        if (st().handle) {
            SystemDatabaseLock();
            isam_freebuff(st().record);
            isam_close(st().handle);
            SystemDatabaseUnlock();
        } else {
            std::free(st().record);
        }
        st().record = nullptr;
        st().handle = nullptr;
        return 0;
    }

    static int setkey(int n) {
        if (remote()) {
            st().key = n;
            return 0;
        }
        if (n == st().key) return 0;
        if (!st().handle) {
            st().key = n;
            return 0;
        }
        auto select = [&] { return isam_select(st().handle, n); };
        int r = local(select, false);
        if (r < 0) {
            // The table is moved to its start before the select is tried
            // again, and then back to the record that was current: the
            // caller may be about to write or delete it. Both moves read
            // into a scratch buffer, since the caller's buffer holds what it
            // is about to search for or a record it has read and changed.
            std::vector<unsigned char> scratch(T::record_size);
            const long current = isam_getcur(st().handle);
            engine([&] { return isam_start(st().handle, scratch.data()); });
            r = local(select, false);
            if (r >= 0 && current > 0)
                engine([&] { return isam_setcur(st().handle, current, scratch.data()); });
            // The finds that follow would search another key.
            if (r < 0) db_count_read_failure();
        }
        st().key = n;
        return r;
    }

    // The key that finds and walks use now.
    static int getkey() { return st().key; }

    static int getcur() {
        if (remote()) return st().currency;
        return st().handle ? isam_getcur(st().handle) : 0;
    }

    // 1 when the table has a current record.
    static bool pos_raw() {
        if (talvik_second_remote_mode) return db_cached_pos(T::database) != 0;
        if (remote()) return true;
        return isam_pos(st().handle) != -1;
    }

    static int pos() {
        if (talvik_second_remote_mode) return db_cached_pos(T::database);
        if (remote()) return request(KCMD_POS, false, 0, false, false);
        if (!st().handle) return 0;
        return isam_pos(st().handle) != -1 ? 1 : 0;
    }

    static int setcur(int n) {
        if (remote()) return request(KCMD_SETC, false, n, true, true);
        if (n == 0) return -1;
        return local([&] { return isam_setcur(st().handle, n, st().record); }, true, true);
    }

    // A change of the table (add, write, delete) that failed on the local
    // path is logged every time, whatever the note for the repair tool.
    static int changed(int r, const char* member) {
        if (r < 0) db_failed_change_log(T::database, r, db_engine_error, name(member).c_str());
        return r;
    }

    static int add_common(int command, bool with_verify, const char* member) {
        if (remote()) return request(command, true, 0, true, false);
        int r = local([&] { return isam_add(st().handle, st().record); }, with_verify);
        if (T::add_note) db_failed_call_note(T::database, r, db_engine_error, name(member).c_str());
        return changed(r, member);
    }
    static int add() { return add_common(KCMD_ADD, true, "add"); }
    static int add_raw() { return add_common(KCMD_ADDR, false, "add_raw"); }

    static int find() {
        return reading(
            KCMD_FIND, true, [] { return isam_find(st().handle, st().record); }, true);
    }
    // The record numbers of the records whose key begins with the first
    // `parts` fields of the buffer's, in key order (isam_find_numbers): on
    // the local path only, -1 over the link.
    static int find_numbers(int parts, long* out, int max) {
        if (remote()) return -1;
        return local([&] { return isam_find_numbers(st().handle, st().record, parts, out, max); },
                     false);
    }
    static int find_raw() {
        return reading(
            KCMD_FINDR, true, [] { return isam_find(st().handle, st().record); }, false);
    }
    static int read() {
        return reading(
            KCMD_READ, true, [] { return isam_read(st().handle, st().record); }, true);
    }
    static int next() {
        return reading(
            KCMD_NEXT, false, [] { return isam_next(st().handle, st().record); }, true);
    }
    static int prev() {
        return reading(
            KCMD_PREV, false, [] { return isam_prev(st().handle, st().record); }, true);
    }
    static int start() {
        return reading(
            KCMD_STAR, false, [] { return isam_start(st().handle, st().record); }, true);
    }
    static int end() {
        return reading(
            KCMD_END, false, [] { return isam_end(st().handle, st().record); }, false);
    }
    static int next_raw() {
        return reading(
            KCMD_NEXTR, false, [] { return isam_next(st().handle, st().record); }, false);
    }
    // start_raw sends STARR; the class, list and system-parameter modules pass KCMD_STAR.
    static int start_raw(int command = KCMD_STARR) {
        return reading(
            command, false, [] { return isam_start(st().handle, st().record); }, false);
    }
    static int next_raw_local() {
        return local([] { return isam_next(st().handle, st().record); }, false, true);
    }
    static int start_raw_local() {
        return local([] { return isam_start(st().handle, st().record); }, false, true);
    }

    static int del() {
        if (remote()) {
            int r = request(KCMD_DELT, false, 0, true, false);
            st().saved = 0;
            return r;
        }
        if (!st().handle) return 0;
        if (db_record_lock(st().handle) < 0) return changed(-10, "delete");
        int r = local([] { return isam_delete(st().handle); }, false);
        T::on_delete();
        if (db_record_unlock(st().handle) < 0) return changed(-11, "delete");
        st().saved = 0;
        return changed(r, "delete");
    }

    static int write_local() {
        if (!st().handle) return 0;
        if (db_isam_lock(st().handle) < 0) return changed(-10, "write");
        int r = local([] { return isam_write(st().handle, st().record); }, false);
        if (db_isam_unlock(st().handle) < 0) return changed(-11, "write");
        return changed(r, "write");
    }
    static int write() {
        if (remote()) return request(KCMD_WRIT, true, 0, false, false);
        return write_local();
    }
    // The write without the table lock on the local path (a caller that
    // holds the lock already, or a table no other program writes).
    static int write_unlocked() {
        if (remote()) return request(KCMD_WRIT, true, 0, false, false);
        return changed(local([] { return isam_write(st().handle, st().record); }, false), "write");
    }

    static int lock() {
        if (remote()) return request(KCMD_LOCK, false, 0, false, false);
        return db_isam_lock(st().handle);
    }
    static int unlock() {
        if (remote()) return request(KCMD_UNLOCK, false, 0, false, false);
        return db_isam_unlock(st().handle);
    }

    // A look-up: find, then test the record reached. Reports 0 (not found)
    // when the record reached cannot be trusted (see lookup_possible) or when
    // the find reached nothing. A module whose find filters passes its own.
    // A find that failed reports 0 as well, for the callers that take any
    // miss alike; lookup_failed() tells it from an absence for those that act
    // on the absence (add what is missing, leave a person out).
    template <class Match>
    static int lookup(Match match, int (*find_member)() = find) {
        st().lookup_failed = false;
        if (!lookup_possible()) return 0;
        int r = find_member();
        st().lookup_failed = r < 0;
        if (r <= 0 || !rec()) return 0;
        return match(rec()) ? r : 0;
    }
    // True when the last look-up's find failed: its 0 says nothing.
    static bool lookup_failed() { return st().lookup_failed; }
    static void clear_lookup_failed() { st().lookup_failed = false; }
};
