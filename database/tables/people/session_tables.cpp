// The management, personal-variable and session table modules (see
// session_tables.h).
//
// The management and variable tables keep an older discipline on the local
// tables: the simple lock retry, and a delete and write without record or
// table lock whose result passes the verify step (the variable table's
// delete skips the verify). None of the three files a failed-call note for
// an add. Look-ups compare the record reached with what they searched; over
// the server link no record comes back, so they answer not found and the
// rename walk ends without a request (lookup_possible).
#include "database/tables/people/session_tables.h"

#include <cstring>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_members.h"
#include "database/tables/core/table_template.h"
#include "database/tables/system/syspa.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"

namespace {

struct manag_table : table_traits {
    static constexpr int database = MANAG_DATABASE;
    static constexpr int record_size = MANAG_RECORD_SIZE;
    static constexpr const char* config_key = "TGNCISAM";
    static constexpr const char* prefix = "db_manag_";
    static constexpr bool simple_retry = true;
    static constexpr bool add_note = false;
    static inline table_state state{};
};
using manag = table_accessor<manag_table>;

struct pvar_table : table_traits {
    static constexpr int database = PVAR_DATABASE;
    static constexpr int record_size = PVAR_RECORD_SIZE;
    static constexpr const char* config_key = "PVARISAM";
    static constexpr const char* prefix = "db_pvar_";
    static constexpr bool simple_retry = true;
    static constexpr bool add_note = false;
    static inline table_state state{};
};
using pvar = table_accessor<pvar_table>;

struct session_table : table_traits {
    static constexpr int database = SESSION_DATABASE;
    static constexpr int record_size = SESSION_RECORD_SIZE;
    static constexpr const char* config_key = "SESSISAM";
    static constexpr const char* prefix = "db_session_";
    static constexpr bool add_note = false;
    static inline table_state state{};
};
using session = table_accessor<session_table>;

// The unlocked local delete and write of the older tables; over a link the
// template's requests.
template <class A>
int unlocked_delete(bool with_verify) {
    if (A::remote()) return A::del();
    const int r = A::local([] { return isam_delete(A::st().handle); }, with_verify);
    A::st().saved = 0;
    return r;
}
template <class A>
int unlocked_write() {
    if (A::remote()) return A::write();
    return A::local([] { return isam_write(A::st().handle, A::st().record); }, true);
}

_pvar* P() {
    return static_cast<_pvar*>(pvar::st().record);
}
_session* S() {
    return static_cast<_session*>(session::st().record);
}

template <size_t N>
bool own(const char (&res_id)[N]) {
    return std::strncmp(res_id, db_system_code, 4) == 0;
}

int sign_of(int compared) {
    return compared < 0 ? -1 : 1;
}

// ---- desktop-client sessions ----

// A search over the desktop clients: the key, the system code, kind 4, the
// descending key as blanks (so the newest session comes first), then the
// fields the caller fills; found when the session reached is of the running
// system, a desktop client and matches.
template <class Fill, class Match>
int find_client(int key, Fill fill, Match match) {
    if (!S()) return 0;
    session::setkey(key);
    _session& s = *S();
    std::memcpy(s.res_id, db_system_code, sizeof s.res_id);
    s.dse_kind = SESSION_KIND_DESKTOP;
    tables::put(s.dse_descending, "");
    fill(s);
    return session::lookup([&](const char*) {
               return own(s.res_id) && s.dse_kind == SESSION_KIND_DESKTOP && match(s);
           }) > 0
               ? 1
               : 0;
}

// The device's desktop-client session by key 6.
int find_device_session(const char (&deviceid)[16]) {
    return find_client(
        6, [&](_session& s) { std::memcpy(s.dse_deviceid, deviceid, sizeof deviceid); },
        [&](const _session& s) { return tables::same(s.dse_deviceid, deviceid); });
}

}  // namespace

// ---- management table ----

_manag* db_manag_record() {
    return static_cast<_manag*>(manag::st().record);
}

int db_manag_init() {
    return manag::init();
}
int db_manag_close() {
    return manag::close();
}
int db_manag_add() {
    return manag::add();
}
int db_manag_find() {
    return manag::find();
}
int db_manag_next() {
    return manag::next();
}
int db_manag_delete() {
    return unlocked_delete<manag>(true);
}
int db_manag_write() {
    return unlocked_write<manag>();
}
int db_manag_next_raw() {
    return manag::next_raw();
}
int db_manag_start_raw() {
    return manag::start_raw();
}

int db_manag_system_has_record() {
    _manag* m = db_manag_record();
    if (!m || !manag::lookup_possible()) return 0;
    std::memcpy(m->res_id, db_system_code, sizeof m->res_id);
    return manag::lookup([&](const char*) { return own(m->res_id); }, db_manag_find) > 0 ? 1 : 0;
}

// ---- personal-variable table ----

_pvar* db_pvar_record() {
    return P();
}

int db_pvar_init() {
    return pvar::init();
}
int db_pvar_close() {
    return pvar::close();
}
int db_pvar_setkey(int k) {
    return pvar::setkey(k);
}
int db_pvar_getcur() {
    return pvar::getcur();
}
int db_pvar_add() {
    return pvar::add();
}
int db_pvar_find() {
    return pvar::find();
}
int db_pvar_write() {
    return unlocked_write<pvar>();
}
int db_pvar_next_raw_local() {
    return pvar::next_raw_local();
}
int db_pvar_start_raw_local() {
    return pvar::start_raw_local();
}

int db_pvar_rename_pin(const char* old_pin, const char* new_pin) {
    // Both PINs as the field holds them: blank-padded, the whole field
    // compared, so a rename to the same PIN cannot find its own rewrite.
    char o[11], n[11];
    string_copy_pad(o, old_pin ? old_pin : "", sizeof o);
    string_copy_pad(n, new_pin ? new_pin : "", sizeof n);
    if (std::strcmp(o, n) == 0) return 0;
    if (!P() || !pvar::lookup_possible()) return 0;
    pvar::setkey(2);
    for (;;) {
        _pvar& v = *P();
        std::memcpy(v.res_id, db_system_code, sizeof v.res_id);
        std::memcpy(v.dpv_pin, o, sizeof o);
        v.dpv_code2[0] = 0;
        const int r = db_pvar_find();
        if (r <= 0) return r;
        if (!own(v.res_id)) return sign_of(std::strncmp(v.res_id, db_system_code, 4));
        const int compared = std::strncmp(v.dpv_pin, o, sizeof o);
        if (compared != 0) return sign_of(compared);
        std::memcpy(v.dpv_pin, n, sizeof n);
        const int w = db_pvar_write();
        if (w < 0) return w;
    }
}

// ---- session table ----

_session* db_session_record() {
    return S();
}

TG_DEFINE_MEMBERS(db_session_, session)

int db_session_add() {
    return session::add();
}
int db_session_next_raw_local() {
    return session::next_raw_local();
}
int db_session_start_raw_local() {
    return session::start_raw_local();
}

int db_session_add_client(const char* deviceid, const char* user_name, const char* second_id) {
    if (!S()) return 0;
    // The buffer is not cleared: the carried stretches keep what it held.
    _session& s = *S();
    s.dse_kind = SESSION_KIND_DESKTOP;
    s.dse_state = 1;
    datetime_now_dtsec(s.dse_added);
    datetime_now_dtsec(s.dse_descending);
    db_descending_key(s.dse_descending);
    std::memcpy(s.res_id, db_system_code, sizeof s.res_id);
    tables::put(s.dse_text_6, "");
    tables::put(s.dse_text_37, "");
    tables::put(s.dse_text_68, "");
    tables::put(s.dse_text_165, "");
    tables::put(s.dse_text_123, "");
    tables::put(s.dse_text_236, "");
    tables::put(s.dse_text_367, "");
    tables::put(s.dse_text_287, "");
    tables::put(s.dse_deviceid, deviceid);
    tables::put(s.dse_user_name, user_name);
    tables::put(s.dse_second_id, second_id);
    tables::put(s.dse_pin, "");
    db_session_add();
    return 0;
}

int db_session_delete_client(const char* deviceid) {
    char d[16];
    string_copy_pad(d, deviceid ? deviceid : "", sizeof d);
    int deleted = 0;
    // A delete that fails would find the same session again: stop there.
    while (find_device_session(d)) {
        if (db_session_delete() < 0) break;
        deleted = 1;
    }
    return deleted;
}

int db_session_set_client_pin(const char* deviceid, const char* pin, int flag) {
    char d[16];
    string_copy_pad(d, deviceid ? deviceid : "", sizeof d);
    if (!find_device_session(d)) return 0;
    tables::put(S()->dse_pin, flag ? pin : "");
    db_session_write();
    return 1;
}

int db_session_client_exists(const char* deviceid) {
    char d[16];
    string_copy_pad(d, deviceid ? deviceid : "", sizeof d);
    return find_client(
        8,
        [&](_session& s) {
            std::memcpy(s.dse_deviceid, d, sizeof d);
            tables::put(s.dse_pin, "");
        },
        [&](const _session& s) { return tables::same(s.dse_deviceid, d); });
}

int db_session_client_has_pin(const char* deviceid, const char* pin) {
    char d[16], p[11];
    string_copy_pad(d, deviceid ? deviceid : "", sizeof d);
    string_copy_pad(p, pin ? pin : "", sizeof p);
    return find_client(
        8,
        [&](_session& s) {
            std::memcpy(s.dse_deviceid, d, sizeof d);
            std::memcpy(s.dse_pin, p, sizeof p);
        },
        [&](const _session& s) {
            return tables::same(s.dse_deviceid, d) && tables::same(s.dse_pin, p);
        });
}

int db_session_find_client_user(const char*, const char* user_name) {
    char p[11], u[50];
    string_copy_pad(p, user_name ? user_name : "", sizeof p);
    string_copy_pad(u, user_name ? user_name : "", sizeof u);
    if (find_client(
            7, [&](_session& s) { std::memcpy(s.dse_pin, p, sizeof p); },
            [&](const _session& s) { return tables::same(s.dse_pin, p); }))
        return 1;
    return find_client(
        10, [&](_session& s) { std::memcpy(s.dse_user_name, u, sizeof u); },
        [&](const _session& s) { return tables::same(s.dse_user_name, u); });
}

int db_session_match_device_user(const char*, const char*) {
    return 0;
}
