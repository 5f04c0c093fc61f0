// The message table and its archive.
//
// Archive mode sends most message members to the archive table. The archive
// shares the message module's record buffer and key number and has its own
// engine handle, currency and saved record number. In the client the local
// engine never opens an archive, so the archive members do nothing locally
// unless a table was handed to them (db_bann_archive_use_table).
//
// Divisions:
//   the traits of the message table and its archive, the kind tests, the local
//     delete with the message's voice file and the walk that removes old
//     messages;
//   the message kind table and the stepping filters (old, delayed, visible,
//     rights);
//   the message table: the accessors of the table template, the hidden-record
//     skip, the archive mode, the removal of old messages, the replied test, the
//     record look-up by three numbers, the page margin and the self-test;
//   the message archive: its accessors, the moves that continue past a gap,
//     delete, the removal of old records and the label.
#include "database/tables/messages/bann.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/record_files.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_template.h"
#include "database/tables/messages/archive.h"
#include "database/tables/system/syspa.h"
#include "foundation/datetime.h"
#include "platform/paths.h"

namespace {

void bann_on_init();

struct bann_table : table_traits {
    static constexpr int database = 8;
    static constexpr int record_size = 2688;
    static constexpr const char* config_key = "BANNISAM";
    static constexpr const char* prefix = "db_bann_";
    static void on_init() { bann_on_init(); }
    static inline table_state state{};
};
using bann = table_accessor<bann_table>;

struct barc_table : table_traits {
    static constexpr int database = 1;
    static constexpr int record_size = 2688;
    static constexpr const char* config_key = "";
    static constexpr const char* prefix = "db_bann_archive_";
    static inline table_state state{};
};
using barc = table_accessor<barc_table>;

static_assert(sizeof(_bann) == bann_table::record_size);

int g_archive_mode = 0;
void* g_message_options = nullptr;
int g_filter_off = 0;
int g_skip_old = 0;
int g_skip_delayed = 0;
int g_check_visible = 0;
int g_rights_filter = 1;
const char g_page_margin[] = "";
char g_archive_label[31] = "";

void bann_on_init() {
    table_choose_kiosk_browser();
    g_message_options = table_message_option_block();
}

_bann* B() {
    return static_cast<_bann*>(bann_table::state.record);
}

bool kind_is(const _bann& b, int k) {
    const char* code = message_kind_code(k);
    return code[0] && std::strncmp(b.dbn_kind, code, 2) == 0;
}

// The archive members work only while system archives are enabled; each
// call first takes the shared record buffer and key number.
bool archive_ready() {
    if (!system_archives_enabled()) return false;
    barc_table::state.record = bann_table::state.record;
    barc_table::state.key = bann_table::state.key;
    return true;
}

// Removes the voice file of the current message when the record says it has one.
void remove_voice_file(long record_number) {
    const _bann* b = B();
    if (!b || b->dbn_voice_flag == 0) return;
    char path[260];
    voice_format_message_file(path, "/home", "tollgar/record", "bann.name", record_number, ".zad");
    std::remove(platform::rooted(path).c_str());
}

// The local delete of a message: the record, then its stream records and its
// voice file. A record the table keeps keeps them too; what a failure after
// the record's delete leaves is kept under a record number never given again.
template <class A>
int delete_message_local() {
    long current = A::getcur();
    const int r = A::del();
    if (r < 0) return r;
    table_stream_delete_records(static_cast<int>(current));
    remove_voice_file(current);
    return r;
}

// The walk of remove_old: deletes records of kind k whose launch time is
// older than the age, through the given members. Stops at the first result
// of 0 or less, a record young enough or of another kind, or a failed delete.
struct walk_members {
    int (*setkey)(int);
    int (*find)();
    int (*del)();
    int (*getcur)();
};

int remove_old_walk(const walk_members& m, int k, long age, int mode, bool archive_log) {
    _bann* b = B();
    if (!b) return 0;
    const int saved_key = bann_table::state.key;
    m.setkey(6);
    char now_text[kDtsecSize];
    datetime_now_dtsec(now_text);
    const long now = std::atol(now_text);
    int count = 0;
    for (;;) {
        tables::put_raw(b->res_id, db_system_code);
        tables::put(b->dbn_kind, message_kind_code(k));
        tables::empty(b->dbn_launch_dtsec);
        int r = m.find();
        if (r <= 0) {
            if (r == -1) {
                if (!archive_log) {
                    log_printf(3, 2, nullptr,
                               "Possible error in BANNISAM detected incorrect ID '%s', record %ld",
                               b->res_id, static_cast<long>(m.getcur()));
                } else if (barc_table::state.handle) {
                    log_printf(3, 1, nullptr,
                               "Possible error in BARCISAM detected incorrect ID, record %ld",
                               static_cast<long>(isam_getcur(barc_table::state.handle)));
                } else {
                    log_printf(3, 0, nullptr, "Possible error in BARCISAM detected incorrect ID");
                }
            }
            break;
        }
        if (tables::number(b->dbn_launch_dtsec) >= now - age) break;
        if (!kind_is(*b, k)) break;
        // A record the table kept would be found again, and counted again.
        if (m.del() < 0) break;
        ++count;
        if (mode != 1) break;
    }
    m.setkey(saved_key);
    return count;
}

}  // namespace

const message_kind message_kind_table[MESSAGE_KIND_COUNT] = {
    {"GM", "General Message", 0},
    {"SP", "Special Promotion", 0},
    {"DR", "", 0},
    {"DS", "", 0},
    {"NC", "", 0},
    {"LF", "Launch Format", 4},
    {"WL", "", 0},
    {"WF", "", 0},
    {"CF", "", 0},
    {"EF", "", 0},
    {"SC", "Sched Message", 4},
    {"MF", "", 0},
    {"AF", "", 0},
    {"UF", "", 0},
    {"VF", "", 0},
    {"PG", "Page Format", 0},
    {"KF", "Clear Message", 0},
    {"SF", "", 0},
    {"OF", "", 0},
    {"FF", "", 0},
    {"GF", "", 0},
    {"PF", "", 0},
    {"BF", "", 0},
    {"NF", "", 0},
    {"RF", "", 0},
    {"1F", "", 0},
    {"2F", "", 0},
    {"ZX", "Old Message", 4},
    {"SL", "Sched Launch", 4},
    {"VL", "Voice Launch", 4},
    {"ZL", "Delayed Launch", 4},
    {"sL", "Template Schedule", 4},
    {"sC", "Template Schedule", 4},
    {"LT", "Template Launch", 4},
    {nullptr, "", 0},
    {"RM", "", 0},
    {"ZY", "", 0},
    {"ZZ", "", 0},
    {"  ", "", 0},
    {nullptr, "", 0},
};

const char* message_kind_code(int k) {
    if (k < 0 || k >= MESSAGE_KIND_COUNT || !message_kind_table[k].code) return "";
    return message_kind_table[k].code;
}

int BannerFilterOff() {
    g_filter_off = 1;
    return 0;
}
int BannerFilterSkipOldMessages(int value) {
    int old = g_skip_old;
    g_skip_old = value;
    return old;
}
int BannerFilterSkipDelayedLaunch(int value) {
    int old = g_skip_delayed;
    g_skip_delayed = value;
    return old;
}
int BannerFilterCheckVisible(int value) {
    int old = g_check_visible;
    g_check_visible = value;
    return old;
}

int BannerFilterRights(int value) {
    int old = g_rights_filter;
    g_rights_filter = value;
    return old;
}

_bann* db_bann_record() {
    return B();
}

_bann* db_bann_use_record(_bann* record) {
    return static_cast<_bann*>(bann::use_record(record));
}

// ---- message table ----

int db_bann_init() {
    return bann::init();
}

int db_bann_close() {
    bann::close();
    bann_table::state.key = 0;
    return 0;
}

int db_bann_setkey(int key) {
    if (g_archive_mode) {
        bann_table::state.key = key;
        return db_bann_archive_setkey(key);
    }
    return bann::setkey(key);
}

int db_bann_getkey() {
    return bann_table::state.key;
}

int db_bann_lookup_possible() {
    return bann::lookup_possible() ? 1 : 0;
}

int db_bann_getcur() {
    return g_archive_mode ? db_bann_archive_getcur() : bann::getcur();
}

int db_bann_seterror() {
    return bann::seterror();
}

int db_bann_setcur(int record_number) {
    return g_archive_mode ? db_bann_archive_setcur(record_number) : bann::setcur(record_number);
}

int db_bann_add() {
    if (_bann* b = B()) {
        datetime_now_dtsec(b->dbn_add_key);
        db_descending_key(b->dbn_add_key);
        datetime_now_plus_dtsec(b->dbn_expiry_dtsec, b->dbn_duration);
    }
    return bann::add();
}

int db_bann_add_raw() {
    return g_archive_mode ? db_bann_archive_add_raw() : bann::add_raw();
}

// The cursor filter runs after the local find, next and previous (and in the
// second remote mode, where the result it is given is 0).
static int filtered(int command, int result) {
    if (bann::remote() && !talvik_second_remote_mode) return result;
    return db_bann_skip_hidden(command, result);
}

int db_bann_find() {
    if (g_archive_mode) return db_bann_archive_find();
    return filtered(KCMD_FIND, bann::find());
}

int db_bann_next() {
    if (g_archive_mode) return db_bann_archive_next();
    return filtered(KCMD_NEXT, bann::next());
}

int db_bann_prev() {
    if (g_archive_mode) return db_bann_archive_prev();
    return filtered(KCMD_PREV, bann::prev());
}

int db_bann_start() {
    return bann::start();
}

int db_bann_start_raw() {
    return bann::start_raw();
}

int db_bann_next_raw() {
    return bann::next_raw();
}

int db_bann_delete() {
    if (g_archive_mode) return db_bann_archive_delete();
    if (bann::remote()) return bann::del();
    if (!bann_table::state.handle) return 0;
    return delete_message_local<bann>();
}

int db_bann_write() {
    return g_archive_mode ? db_bann_archive_write() : bann::write();
}

int db_bann_write_local() {
    return bann::write_local();
}

int db_bann_skip_hidden(int command, int result) {
    if (g_filter_off) return result;
    while (result > 0) {
        const _bann* b = B();
        if (!b) return result;
        bool hidden;
        if (g_skip_delayed && kind_is(*b, 30)) {
            hidden = true;
        } else if (g_skip_old && std::strncmp(b->res_id, db_system_code, 4) == 0 &&
                   kind_is(*b, 27)) {
            hidden = true;
        } else if (!g_check_visible || b->dbn_visible != 0) {
            hidden =
                g_rights_filter == 1 && !(table_list_user_may_use(2048, b->dbn_restrict_list, "") &&
                                          table_list_user_may_use(1, b->dbn_sign_group, ""));
        } else {
            hidden = true;
        }
        if (!hidden) return result;
        result = command == KCMD_PREV ? bann::prev() : bann::next();
    }
    return result;
}

int db_bann_set_archive_mode(int mode) {
    int old = g_archive_mode;
    if (system_archives_enabled() && talvik_link_mode == 0) g_archive_mode = mode;
    return old;
}

int db_bann_remove_old(int kind, long age_seconds, int mode) {
    // Over the text link the records reached never come back, so the walk
    // could not tell an old record from a young one: nothing is deleted.
    if (!bann::lookup_possible()) return 0;
    const bool archives = system_archives_enabled() != 0;
    if (archives) db_bann_set_archive_mode(1);
    walk_members m{db_bann_setkey, db_bann_find, db_bann_delete, db_bann_getcur};
    int count = remove_old_walk(m, kind, age_seconds, mode, false);
    if (archives) db_bann_set_archive_mode(0);
    return count;
}

int db_bann_is_replied() {
    _bann* b = B();
    if (!b || !bann::lookup_possible()) return 0;
    _bann copy = *b;
    int replied = 0;
    if (db_bann_setcur(db_bann_getcur()) > 0) replied = tables::number(b->dbn_reply_dtsec) > 0;
    *b = copy;
    return replied;
}

int db_bann_goto_record(long record_a, long record_b, long record_c) {
    long target = record_a > 0 ? record_a : record_b;
    if (target > 0) {
        table_stream_update_list_records(static_cast<int>(target), 0);
        if (db_bann_setcur(static_cast<int>(target)) > 0) return 0;
    }
    if (record_c > 0) db_bann_setcur(static_cast<int>(record_c));
    return 0;
}

const char* db_bann_page_margin() {
    return g_page_margin;
}

int db_bann_selftest(int mode) {
    isam_setup();
    SystemSetFileOwner("/tmp/testisam");
    const std::string path = platform::rooted("/tmp/testisam");
    isam_table* h = isam_open(path.c_str(), ISAM_MODE_OPEN);
    if (!h) return db_error_report(DB_FILE_HANDLE, bann::seterror());
    auto* b = static_cast<_bann*>(isam_getbuff(h, 0));
    if (!b) {
        isam_close(h);
        return db_error_report(DB_ERROR_GETBUFF, bann::seterror());
    }
    std::memset(b, 0, sizeof *b);
    std::memcpy(db_system_code, "000", 4);
    std::memcpy(b->res_id, "000", 4);
    tables::put(b->dbn_status, "");
    tables::put(b->dbn_kind, "");
    for (long n = 1;; ++n) {
        char text[32];
        std::snprintf(text, sizeof text, "%ld", n);
        tables::put(b->dbn_name, text);
        tables::put(b->dbn_directory, text);
        b->dbn_source_record = static_cast<int32_t>(n);
        isam_errno = 0;
        if (isam_add(h, b) < 0) {
            log_printf(3, 3, nullptr, "db_bann_add() %d %d %d", isam_errno, 0, static_cast<int>(n));
            break;
        }
        if (mode == 1) continue;
        if (mode == 10000 || mode == 100000) {
            if (n % 1000 == 0) log_printf(3, 1, nullptr, "Added %ld", n);
            if (n >= mode) {
                std::printf(mode == 10000 ? "10K records\n" : "100K records\n");
                break;
            }
            continue;
        }
        int current = isam_getcur(h);
        isam_start(h, b);
        if (isam_setcur(h, current, b) <= 0) {
            log_printf(3, 3, nullptr, "db_bann_setcur() %d %d %ld", isam_errno, current, n);
            break;
        }
        if (b->dbn_source_record != n) {
            log_printf(3, 3, nullptr, "compare %d %d %ld", b->dbn_source_record, current, n);
            break;
        }
        if (n % 1000 == 0) log_printf(3, 1, nullptr, "Added %ld", n);
    }
    isam_freebuff(b);
    isam_close(h);
    return 0;
}

// ---- message archive ----

void db_bann_archive_use_table(isam_table* table) {
    barc_table::state.handle = table;
}

int db_bann_archive_init() {
    if (!system_archives_enabled()) return 0;
    db_failing_table = barc_table::database;
    if (!barc::remote() && !barc_table::state.handle) {
        db_archive_read_number();
        if (!barc_table::state.handle) return db_error_report(DB_FILE_HANDLE, barc::seterror());
    }
    archive_ready();
    db_failing_table = 0;
    return 0;
}

int db_bann_archive_close() {
    if (!system_archives_enabled()) return 0;
    barc_table::state.record = nullptr;
    bann_table::state.key = 0;
    return 0;
}

int db_bann_archive_setkey(int key) {
    if (!archive_ready() || barc::remote() || !barc_table::state.handle) return 0;
    isam_table* h = barc_table::state.handle;
    auto select = [&] { return isam_select(h, key); };
    int r = barc::local(select, false);
    if (r < 0) {
        barc::engine([&] { return isam_start(h, barc::rec()); });
        r = barc::local(select, false);
    }
    return r;
}

int db_bann_archive_getcur() {
    return archive_ready() ? barc::getcur() : 0;
}
int db_bann_archive_setcur(int record_number) {
    return archive_ready() ? barc::setcur(record_number) : 0;
}
int db_bann_archive_add() {
    return archive_ready() ? barc::add() : 0;
}
int db_bann_archive_add_raw() {
    return archive_ready() ? barc::add_raw() : 0;
}
int db_bann_archive_start_raw() {
    return archive_ready() ? barc::start_raw() : 0;
}
int db_bann_archive_next_raw() {
    return archive_ready() ? barc::next_raw() : 0;
}
int db_bann_archive_write() {
    return archive_ready() ? barc::write() : 0;
}
int db_bann_archive_write_local() {
    return archive_ready() ? barc::write_local() : 0;
}

// A local archive find, next or previous, continued into the neighbouring
// archives where the key asks for it.
template <class F>
static int archive_moving(int command, F call) {
    if (!archive_ready()) return 0;
    if (barc::remote()) return call();
    if (!B()) return 0;
    _bann saved = *B();
    return db_bann_archive_continue(&saved, command, call());
}

int db_bann_archive_find() {
    return archive_moving(KCMD_FIND, [] { return barc::find(); });
}
int db_bann_archive_next() {
    return archive_moving(KCMD_NEXT, [] { return barc::next(); });
}
int db_bann_archive_prev() {
    return archive_moving(KCMD_PREV, [] { return barc::prev(); });
}

int db_bann_archive_continue(const _bann* saved, int command, int result) {
    _bann* b = B();
    if (!b || !saved) return result;
    _bann s = *saved;
    // Each round steps the archive-number table once, so the walk ends with
    // that table.
    for (;;) {
        switch (bann_table::state.key) {
            case 7:
                if (result != 0 && tables::same(b->dbn_pin, s.dbn_pin)) return result;
                break;
            case 11:
                if (result != 0 && result != -1 &&
                    tables::same(b->dbn_launched_by, s.dbn_launched_by))
                    return result;
                break;
            case 12:
                if (result != 0 && tables::same(b->dbn_directory, s.dbn_directory)) return result;
                tables::empty(s.dbn_dial);
                std::memcpy(s.dbn_name, g_archive_label, sizeof s.dbn_name);
                break;
            default:
                return result;
        }
        tables::empty(s.dbn_add_key);
        long number = db_archive_step_number(command == KCMD_PREV ? 2 : 1);
        if (number <= 0 || db_archive_switch_to(number) != 0) return 0;
        *b = s;
        result = barc::find();
        command = KCMD_FIND;
    }
}

int db_bann_archive_delete() {
    if (!archive_ready()) return 0;
    if (barc::remote()) return barc::del();
    if (!barc_table::state.handle) return 0;
    const int old = g_archive_mode;
    g_archive_mode = 1;
    int r = delete_message_local<barc>();
    g_archive_mode = old;
    return r;
}

// The archive's setkey never stores the shared key number; the walk's own
// setkey does, so that the walk can restore it.
static int archive_walk_setkey(int key) {
    bann_table::state.key = key;
    return db_bann_archive_setkey(key);
}

int db_bann_archive_remove_old(int kind, long age_seconds, int mode) {
    if (!archive_ready() || !barc::lookup_possible()) return 0;
    walk_members m{archive_walk_setkey, db_bann_archive_find, db_bann_archive_delete,
                   db_bann_archive_getcur};
    return remove_old_walk(m, kind, age_seconds, mode, true);
}

int db_bann_archive_set_label(const char* text) {
    string_copy_pad(g_archive_label, text ? text : "", sizeof g_archive_label);
    return 0;
}

int db_bann_get_archive_mode() {
    return g_archive_mode;
}
