// The management (4, "TGNC"), personal-variable (6, "PVAR") and session (13,
// "SESS") table modules: the accessors of the table template for each, the
// system-code test of the management table, the PIN rename of the personal
// variables and the desktop-client sessions that the server's sync command
// registers and routes.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock.
#pragma once

#include "database/records/session_records.h"

#define TG_SESSION_TABLE_MEMBERS(p) \
    int p##init();                  \
    int p##close();                 \
    int p##setkey(int key);         \
    int p##getcur();                \
    int p##setcur(int n);           \
    int p##pos();                   \
    int p##verify(int result);      \
    int p##seterror();              \
    int p##add();                   \
    int p##find();                  \
    int p##read();                  \
    int p##next();                  \
    int p##prev();                  \
    int p##delete ();               \
    int p##write();                 \
    int p##start();
TG_SESSION_TABLE_MEMBERS(db_manag_)
TG_SESSION_TABLE_MEMBERS(db_pvar_)
TG_SESSION_TABLE_MEMBERS(db_session_)
#undef TG_SESSION_TABLE_MEMBERS

// The record buffers, null while a table is closed.
_manag* db_manag_record();
_pvar* db_pvar_record();
_session* db_session_record();

// NEXTR and STARR over a link; engine next and start without the verify
// step on the local tables.
int db_manag_next_raw();
int db_manag_start_raw();
// Engine next and start on the local tables without the verify step; they
// send nothing over a link.
int db_pvar_next_raw_local();
int db_pvar_start_raw_local();
int db_session_next_raw_local();
int db_session_start_raw_local();

// 1 when the management table holds a record of the running system.
int db_manag_system_has_record();

// Gives every personal-variable record of the old PIN the new PIN (both
// blank-padded to 10). 0 at once when they are the same once padded; else
// the last find result or comparison, or a failed write's result.
int db_pvar_rename_pin(const char* old_pin, const char* new_pin);

// Adds the session of a desktop client; 0.
int db_session_add_client(const char* deviceid, const char* user_name, const char* second_id);
// Deletes every desktop-client session of the device: 1 when one was deleted.
int db_session_delete_client(const char* deviceid);
// Sets (flag not 0) or blanks the PIN of the device's desktop-client
// session: 1 when the session was found.
int db_session_set_client_pin(const char* deviceid, const char* pin, int flag);
// 1 when a desktop-client session of the device exists.
int db_session_client_exists(const char* deviceid);
// 1 when the device's desktop-client session carries the PIN.
int db_session_client_has_pin(const char* deviceid, const char* pin);
// 1 when a desktop-client session carries the user name as its PIN, or else
// as its Windows user name. The device id is not used.
int db_session_find_client_user(const char* deviceid, const char* user_name);
// A second way to route a desktop client to a user; none exists: always 0.
int db_session_match_device_user(const char* deviceid, const char* user_name);
