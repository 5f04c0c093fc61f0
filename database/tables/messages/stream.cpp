// The stream table, its archive and the long-value table.
//
// While the message module's archive mode is on, the stream members go to the
// stream archive, which shares the stream module's record buffer and key
// number. The local engine never opens the stream archive in the client.
#include "database/tables/messages/stream.h"

#include <cstring>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_template.h"
#include "database/tables/messages/archive.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/syspa.h"
#include "foundation/datetime.h"

char forw_link_parent[20] = ">link_parent";
char forw_list_record[20] = ">list_record";
char forw_multi_audio_sign[20] = ">multi_audio_sign";
char forw_help_label[20] = ">help_label";
char forw_senders_label[20] = ">senders_label";
char forw_recipients_label[20] = ">recipients_label";

namespace {

void forw_on_init() {
    for (char* name : {forw_link_parent, forw_list_record, forw_multi_audio_sign, forw_help_label,
                       forw_senders_label, forw_recipients_label})
        string_pad_blanks(name, 20);
}

struct forw_table : table_traits {
    static constexpr int database = 25;
    static constexpr int record_size = 436;
    static constexpr const char* config_key = "FORWISAM";
    static constexpr const char* prefix = "db_forw_";
    static inline table_state state{};
};
using forw = table_accessor<forw_table>;
static_assert(sizeof(_forw) == forw_table::record_size);

struct farc_table : table_traits {
    static constexpr int database = 2;
    static constexpr int record_size = 436;
    static constexpr const char* config_key = "";
    static constexpr const char* prefix = "db_forw_archive_";
    static inline table_state state{};
};
using farc = table_accessor<farc_table>;

struct bvar_table : table_traits {
    static constexpr int database = 10;
    static constexpr int record_size = 1152;
    static constexpr const char* config_key = "BVARISAM";
    static constexpr const char* prefix = "db_bvar_";
    static constexpr bool simple_retry = true;
    static constexpr bool add_note = false;
    static inline table_state state{};
};
using bvar = table_accessor<bvar_table>;
static_assert(sizeof(_bvar) == bvar_table::record_size);

_forw* F() {
    return static_cast<_forw*>(forw_table::state.record);
}

bool archive() {
    return db_bann_get_archive_mode() != 0;
}

bool archive_ready() {
    if (!system_archives_enabled()) return false;
    farc_table::state.record = forw_table::state.record;
    farc_table::state.key = forw_table::state.key;
    return true;
}

// True when the NUL-bounded field holds the text.
template <size_t N>
bool contains(const char (&field)[N], const char* text) {
    char copy[N + 1];
    std::memcpy(copy, field, N);
    copy[N] = 0;
    return std::strstr(copy, text) != nullptr;
}

}  // namespace

_forw* db_forw_record() {
    return F();
}

// ---- stream table ----

int db_forw_init() {
    forw_on_init();
    return forw::init();
}
int db_forw_close() {
    return forw::close();
}
int db_forw_setkey(int key) {
    if (archive()) {
        forw_table::state.key = key;
        return db_forw_archive_setkey(key);
    }
    return forw::setkey(key);
}
int db_forw_getcur() {
    return archive() ? db_forw_archive_getcur() : forw::getcur();
}
int db_forw_setcur(int record_number) {
    return archive() ? db_forw_archive_setcur(record_number) : forw::setcur(record_number);
}

int db_forw_add() {
    _forw* f = F();
    if (f) {
        datetime_now_dtsec(f->dfw_add_key);
        db_descending_key(f->dfw_add_key);
    }
    if (archive()) return db_forw_archive_add();
    if (forw::remote() || !f) return forw::add();
    bool take_pin = true;
    if (contains(f->dfw_kind, "#countdown ")) {
        f->dfw_countdown = 'Y';
    } else {
        f->dfw_countdown = 'N';
        if (contains(f->dfw_name, "#ActiveSchedule") || contains(f->dfw_kind, "#pin") ||
            contains(f->dfw_kind, "#device"))
            take_pin = false;
    }
    if (take_pin) {
        if (const _bann* b = db_bann_record()) {
            char pin[11];
            string_copy_max(pin, b->dbn_pin, sizeof pin);
            string_copy_max(f->dfw_pin, pin, sizeof f->dfw_pin);
        }
    }
    return forw::add();
}

int db_forw_find() {
    return archive() ? db_forw_archive_find() : forw::find();
}
int db_forw_next() {
    return archive() ? db_forw_archive_next() : forw::next();
}
int db_forw_start() {
    return archive() ? db_forw_archive_start() : forw::start();
}
int db_forw_start_raw() {
    return forw::start_raw();
}
int db_forw_next_raw() {
    return forw::next_raw();
}
int db_forw_delete() {
    return archive() ? db_forw_archive_delete() : forw::del();
}
int db_forw_write() {
    return archive() ? db_forw_archive_write() : forw::write();
}

// ---- stream archive ----

void db_forw_archive_use_table(isam_table* table) {
    farc_table::state.handle = table;
}

int db_forw_archive_init() {
    if (!system_archives_enabled()) return 0;
    db_failing_table = farc_table::database;
    if (!farc::remote() && !farc_table::state.handle) {
        db_archive_read_number();
        if (!farc_table::state.handle) return db_error_report(DB_FILE_HANDLE, farc::seterror());
    }
    archive_ready();
    db_failing_table = 0;
    return 0;
}

int db_forw_archive_close() {
    if (!system_archives_enabled()) return 0;
    farc_table::state.record = nullptr;
    return 0;
}

// Selects only in the local engine; the key number stays the stream module's.
int db_forw_archive_setkey(int key) {
    if (!archive_ready() || farc::remote() || !farc_table::state.handle) return 0;
    isam_table* h = farc_table::state.handle;
    auto select = [&] { return isam_select(h, key); };
    int r = farc::local(select, false);
    if (r < 0) {
        farc::engine([&] { return isam_start(h, farc::rec()); });
        r = farc::local(select, false);
    }
    return r;
}

int db_forw_archive_getcur() {
    return archive_ready() ? farc::getcur() : 0;
}
int db_forw_archive_setcur(int record_number) {
    return archive_ready() ? farc::setcur(record_number) : 0;
}
int db_forw_archive_add() {
    return archive_ready() ? farc::add() : 0;
}
int db_forw_archive_find() {
    return archive_ready() ? farc::find() : 0;
}
int db_forw_archive_next() {
    return archive_ready() ? farc::next() : 0;
}
int db_forw_archive_start() {
    return archive_ready() ? farc::start() : 0;
}
int db_forw_archive_delete() {
    return archive_ready() ? farc::del() : 0;
}
int db_forw_archive_write() {
    return archive_ready() ? farc::write() : 0;
}
int db_forw_archive_write_local() {
    return archive_ready() ? farc::write_local() : 0;
}

// ---- long-value table ----

_bvar* db_bvar_record() {
    return static_cast<_bvar*>(bvar_table::state.record);
}
int db_bvar_init() {
    return bvar::init();
}
int db_bvar_close() {
    return bvar::close();
}
int db_bvar_setkey(int key) {
    return bvar::setkey(key);
}
int db_bvar_getcur() {
    return bvar::getcur();
}
int db_bvar_setcur(int record_number) {
    return bvar::setcur(record_number);
}
int db_bvar_add() {
    return bvar::add();
}
int db_bvar_find() {
    return bvar::find();
}
int db_bvar_next() {
    return bvar::next();
}
int db_bvar_next_raw_local() {
    return bvar::next_raw_local();
}
int db_bvar_start_raw_local() {
    return bvar::start_raw_local();
}
