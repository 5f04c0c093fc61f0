// The work-queue table module, with its shared values, the table members and
// the paging routines; command_wtc, which fills a request from the records it
// names, is in queue/wtc_request.cpp.
//
// Divisions, in order: the module's shared values and its table traits; small
// field helpers; the table members; the error log and the field formatters;
// the paging routines the server uses.
//
// Only the banner thread (or the server's own loop) uses the module: the
// record buffer and the pending values are shared state without a lock, and
// every request overwrites the record. Command and process numbers are named
// by WtcCommand and WtcProcess (wtc_record.h).
#include "database/tables/system/wtc.h"
#include "database/tables/core/table_services.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <initializer_list>
#include <string>

#include "database/link/binary_request.h"
#include "database/link/handshake.h"
#include "database/link/text_record.h"
#include "database/tables/core/field_util.h"
#include "database/tables/core/table_template.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc_fields.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/text.h"

char wtc_node_name[16] = "";
char wtc_node_name_trimmed[16] = "";
char wtc_pending_text[6000] = "";
char wtc_pending_node[16] = "";
int32_t wtc_pending_record = 0;
int32_t wtc_pending_record2 = 0;
uint8_t wtc_pending_expect_return = 0;
uint8_t wtc_pending_operation = 0;
char wtc_pending_dial_token[4] = "";
char wtc_pending_data[31] = "";
int32_t wtc_pending_stream = 0;
int32_t wtc_pending_return_pid = 0;
int32_t wtc_stored_priority = 1;

namespace {

int g_vectored_flag = 0;
int g_option = 0;

void take_node_name() {
    if (string_has_text(talvik_use_node_name, sizeof talvik_use_node_name))
        string_copy_pad(wtc_node_name, talvik_use_node_name, sizeof wtc_node_name);
    else
        system_get_name(wtc_node_name, sizeof wtc_node_name, nullptr, 0, 1);
    string_copy_max(wtc_node_name_trimmed, wtc_node_name, sizeof wtc_node_name_trimmed);
    string_trim_blanks(wtc_node_name_trimmed);
}

struct wtc_table : table_traits {
    static constexpr int database = 12;
    static constexpr int record_size = 6332;
    static constexpr const char* config_key = "WTCISAM";
    static constexpr const char* prefix = "db_wtc_";
    static constexpr int foreign_code_result = -4;
    static constexpr bool verify_restores = false;
    static constexpr bool record_travels = true;
    static void on_init() { take_node_name(); }
    static inline table_state state{};
};
using wtc = table_accessor<wtc_table>;

using namespace wtc_fields;
}  // namespace

_wtc* db_wtc_record() {
    return static_cast<_wtc*>(wtc_table::state.record);
}

namespace {

// The text link carries this record: it reaches the buffer (the one in use,
// see db_wtc_use_record) through this registration.
[[maybe_unused]] const int g_text_table = tio_text_table_register(
    wtc_table::database, {[]() -> void* { return db_wtc_record(); }, nullptr, nullptr});

}  // namespace

_wtc* db_wtc_use_record(_wtc* record) {
    return static_cast<_wtc*>(wtc::use_record(record));
}

int db_wtc_init() {
    return wtc::init();
}
int db_wtc_close() {
    return wtc::close();
}
int db_wtc_setkey(int key) {
    return wtc::setkey(key);
}
int db_wtc_getkey() {
    return wtc::getkey();
}
int db_wtc_getcur() {
    return wtc::getcur();
}
int db_wtc_seterror() {
    return wtc::seterror();
}
int db_wtc_pos() {
    return wtc::pos();
}
int db_wtc_setcur(int n) {
    return wtc::setcur(n);
}
int db_wtc_read() {
    return wtc::read();
}
int db_wtc_find() {
    return wtc::find();
}
int db_wtc_find_numbers(int parts, std::vector<long>* out) {
    out->assign(1024, 0);
    for (;;) {
        const int n = wtc::find_numbers(parts, out->data(), int(out->size()));
        if (n < 0) {
            out->clear();
            return -1;
        }
        if (size_t(n) <= out->size()) {
            out->resize(size_t(n));
            return n;
        }
        // More came than the room: again with room for them all.
        out->assign(size_t(n) + 1024, 0);
    }
}
int db_wtc_find_raw() {
    return wtc::find_raw();
}
int db_wtc_next() {
    return wtc::next();
}
int db_wtc_prev() {
    return wtc::prev();
}
int db_wtc_start() {
    return wtc::start();
}
int db_wtc_start_raw() {
    return wtc::start_raw();
}
int db_wtc_next_raw() {
    return wtc::next_raw();
}
int db_wtc_write() {
    return wtc::write();
}
int db_wtc_lock_local() {
    return db_isam_lock(wtc_table::state.handle);
}
int db_wtc_unlock_local() {
    return db_isam_unlock(wtc_table::state.handle);
}
int db_wtc_try_lock_local() {
    if (!wtc_table::state.handle) return -1;
    return isam_lockmode(wtc_table::state.handle, ISAM_LOCK_TABLE) == 0 ? 0 : -1;
}

// The server of a program of type 2 files every request under its own node,
// except the few commands that name a node on purpose.
static void local_add_node_name() {
    if (wtc::remote() || program_type != 2 || !db_wtc_record()) return;
    for (const char* code : {"SY", "RS", "sA", "mC", "us"})
        if (code_is(W().dwc_rec_type, code)) return;
    system_node_padded(W().dwc_node_name, sizeof W().dwc_node_name);
}

// Records whose message buffer carries bytes, not text: "WB" holds the
// 60-byte input block, which begins with zero bytes.
struct BytesRecord {
    const char* code;
    size_t bytes;
};
constexpr BytesRecord kBytesRecords[] = {{"WB", 60}};

int wtc_record_holds_bytes(const _wtc& w) {
    for (const BytesRecord& r : kBytesRecords) {
        if (!code_is(w.dwc_rec_type, r.code)) continue;
        const char* end = w.dwc_msg_buffer + r.bytes;
        const char* nul = static_cast<const char*>(std::memchr(w.dwc_msg_buffer, 0, r.bytes));
        for (const char* p = nul; p && p < end; ++p)
            if (*p) return 1;
        return 0;
    }
    return 0;
}

// An add over a text-mode link would cut such a record at its first NUL:
// it travels whole in the binary mode instead. Every other add is unchanged.
static int add_over_link(int command, int (*add)()) {
    if (wtc::remote() && db_wtc_record() && wtc_record_holds_bytes(W()))
        return tio_request_binary(wtc_table::state.key, wtc_table::database, command,
                                  db_wtc_record(), 0, wtc_table::record_size, nullptr);
    return add();
}

int db_wtc_add() {
    local_add_node_name();
    return add_over_link(KCMD_ADD, wtc::add);
}

int db_wtc_add_raw() {
    local_add_node_name();
    return add_over_link(KCMD_ADDR, wtc::add_raw);
}

int db_wtc_find_vectored() {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "db_wtc_find_vectored", "%s", "");
    int r;
    if (tio_link_remote() != 0)
        r = wtc::request(KCMD_FINDV, true, 0, true, true);
    else
        r = wtc::find();  // no link: the local table answers as a plain find
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "db_wtc_find_vectored", "%d", r);
    return r;
}

int db_wtc_delete() {
    if (wtc::remote()) return wtc::del();
    _wtc* w = db_wtc_record();
    if (!w) return 0;
    bool allowed = program_type == 1 || program_type == 32 || program_type == 1024;
    for (const char* code : {"CM", "CR", "a1", "a2"})
        if (code_is(w->dwc_rec_type, code)) allowed = true;
    if (!allowed) {
        log_printf(3, 1, nullptr, "db_wtc_delete() inappropriate delete command attempted.");
        return -1;
    }
    if (wtc_table::state.handle && isam_pos(wtc_table::state.handle) == -1) {
        log_printf(3, 1, nullptr,
                   "db_wtc_delete() error delete nonexistent record %ld src=%.2s dst=%.2s.",
                   static_cast<long>(wtc_table::state.saved), w->dwc_msg_source, w->dwc_msg_destin);
        return -1;
    }
    return wtc::del();
}

int db_wtc_log(int flag, const char* caller) {
    if (flag == 0) {
        string_copy_max(wtc_pending_text, log_get_last_line(), sizeof wtc_pending_text);
        log_clear_last_line();
        return 0;
    }
    const char* last = log_get_last_line();
    if (talvik_link_mode != 0 && db_wtc_record() && string_has_text(last, 6000)) {
        _wtc& w = W();
        std::memset(w.dwc_msg_buffer, 0, sizeof w.dwc_msg_buffer);
        string_copy_max(w.res_id, db_system_code, sizeof w.res_id);
        string_copy_max(w.dwc_data, caller ? caller : "", sizeof w.dwc_data);
        string_copy_max(w.dwc_msg_buffer, last, sizeof w.dwc_msg_buffer);
        padded(w.dwc_node_name, sizeof w.dwc_node_name, wtc_node_name);
        int r = wtc::request(KCMD_LOG, true, 0, true, false);
        log_clear_last_line();
        return r;
    }
    log_clear_last_line();
    return 0;
}

void wtc_set_priority(int priority) {
    _wtc* w = db_wtc_record();
    char text[4];
    if (priority == 10000) {
        std::memcpy(text, "+++", 4);
        wtc_stored_priority = 10000;
    } else if (priority == 10001) {
        std::memcpy(text, "   ", 4);
        wtc_stored_priority = 999;
    } else {
        int p = priority < 1 ? 0 : (priority >= 1000 ? 999 : priority);
        std::snprintf(text, sizeof text, "%03d", 999 - p);
        wtc_stored_priority = p;
    }
    if (w) std::memcpy(w->dwc_priority, text, sizeof text);
}

int wtc_write_error_log(const char* source_file, long line) {
    _wtc* w = db_wtc_record();
    log_printf(3, 6, nullptr, "command_wtc(%.2s, %.2s) errno=%d glError=%d %s:%ld",
               w ? w->dwc_msg_source : "", w ? w->dwc_msg_destin : "", errno, db_engine_error,
               source_file ? source_file : "", line);
    return db_failed_call_note(12, -4999, db_engine_error, "wtc_write_error_log");
}

void wtc_format_pid(char* field, int size, long number) {
    if (size != 11) {
        log_printf(3, 1, nullptr, "wtc_format_pid() invalid str_size %d", size);
        return;
    }
    std::snprintf(field, 11, "%10ld", number);
}

void wtc_format_recordnumber(char* field, int size, long number) {
    if (size != 12) {
        log_printf(3, 1, nullptr, "wtc_format_recordnumber() invalid str_size %d", size);
        return;
    }
    std::snprintf(field, 12, "%11ld", number);
}

void wtc_format_recordnumber_left(char* field, int size, long number) {
    if (size < 12) {
        log_printf(3, 1, nullptr, "wtc_format_recordnumber_left() invalid str_size %d", size);
        return;
    }
    std::snprintf(field, size, "%ld", number);
}

void wtc_format_record_and_dtsec(char* field, int size, long number, const char* time_text) {
    if (size != 24) {
        log_printf(3, 1, nullptr, "wtc_format_record_and_dtsec() invalid str_size %d", size);
        return;
    }
    char when[12];
    if (time_text)
        string_copy_pad(when, time_text, sizeof when);
    else
        datetime_now_dtsec(when);
    std::snprintf(field, 24, "%11ld %s", number, when);
}

void wtc_format_sessionname(char* field, int size, long number) {
    if (size != 31) {
        log_printf(3, 1, nullptr, "wtc_format_sessionname() invalid str_size %d", size);
        return;
    }
    char text[12];
    std::snprintf(text, sizeof text, "%11ld", number);
    string_copy_pad(field, text, 31);
}

int wtc_check_call_record(const char* caller) {
    _wtc* w = db_wtc_record();
    if (w && (code_is(w->dwc_rec_type, "df") || code_is(w->dwc_rec_type, "DS"))) return 1;
    log_printf(3, 4, nullptr, "%s - ERROR - no longer a call record src=%.2s dest=%.2s  com='%.2s'",
               caller ? caller : "", w ? w->dwc_msg_source : "", w ? w->dwc_msg_destin : "",
               w ? w->dwc_rec_type : "");
    return 0;
}

void wtc_set_vectored_flag() {
    g_vectored_flag = 1;
}
int wtc_get_vectored_flag() {
    return g_vectored_flag;
}
void wtc_set_option(int value) {
    g_option = value;
}
void wtc_request_done_hook() {}

int wtc_request_is_stale(int seconds) {
    _wtc* w = db_wtc_record();
    if (!w) return 0;
    char updated[13];
    std::memcpy(updated, w->dwc_updated, 12);
    updated[12] = 0;
    char now[12];
    datetime_now_dtsec(now);
    return std::atol(updated) + system_server_clock_offset() < std::atol(now) - seconds ? 1 : 0;
}

int wtc_paging_threshold() {
    return config_get_int(nullptr, "PRIMARY_CLIENT_PAGING_THRESHOLD", 120);
}

int wtc_check_page_lock_available(int, int value, int seconds) {
    _wtc* w = db_wtc_record();
    if (!w) return 0;
    const int own = static_cast<int>(getpid());
    if (w->dwc_flag == own) return value;
    if (w->dwc_flag != -1 && !wtc_request_is_stale(seconds)) return 0;
    w->dwc_flag = own;
    std::memcpy(w->dwc_return_node, wtc_node_name, sizeof w->dwc_return_node);
    db_wtc_write();
    db_retry_pause(1100);  // let a competing claim land first
    int recno = db_wtc_getcur();
    if (db_wtc_setcur(recno) > 0 && w->dwc_flag == own &&
        std::strncmp(w->dwc_return_node, wtc_node_name, sizeof w->dwc_return_node) == 0)
        return value;
    log_printf(3, 1, nullptr, "wtc_check_page_lock_available lost dwc_flag to other process %d",
               w->dwc_flag);
    return 0;
}

int wtc_next_matches(const char* destination, const char* source, const char* command,
                     const char* node_name) {
    if (!db_wtc_record() || db_wtc_next() <= 0) return 0;
    const _wtc& w = W();
    return std::strncmp(w.res_id, db_system_code, 4) == 0 &&
           code_is(w.dwc_msg_destin, destination) && code_is(w.dwc_msg_source, source) &&
           code_is(w.dwc_rec_type, command) &&
           std::strncmp(w.dwc_node_name, node_name ? node_name : "", sizeof w.dwc_node_name) == 0;
}

namespace {

// What a paging walk does with one request.
enum class page_step { claim, skip, remove };

struct page_walk {
    bool old;  // the walk over requests whose claim has gone stale
};

// Whether this node may dial the request in the buffer, and what to do.
// An allowed number may come back shortened by the rule: the request keeps
// the form to dial.
page_step judge_page(const page_walk& walk) {
    _wtc& w = W();
    char number[sizeof w.dwc_data];
    std::memcpy(number, w.dwc_data, sizeof number);
    number[sizeof number - 1] = 0;
    char own[sizeof number];
    std::memcpy(own, number, sizeof own);
    if (table_check_dialing_rule(own, sizeof own, wtc_node_name, 0) >= 0) {
        std::memcpy(w.dwc_data, own, sizeof own);
        return page_step::claim;
    }
    char any[sizeof number];
    std::memcpy(any, number, sizeof any);
    const int anyone = table_check_dialing_rule(any, sizeof any, wtc_node_name, 1);
    if (anyone == TABLE_DIALING_RULES_UNREAD) {
        // The rules could not be read: the request stays for a later walk.
        log_printf(3, 1, "", "page found, dialing rules for %s could not be read: kept.", number);
        return page_step::skip;
    }
    if (anyone < 0) {
        if (walk.old)
            log_printf(3, 2, "", "Old page found, no node is authorized to page %s so delete.",
                       number);
        else
            log_printf(3, 2, "",
                       "page found, no node is authorized to page %s so deleting request. Add "
                       "number to Phone Dialout Manager.",
                       number);
        return page_step::remove;
    }
    if (walk.old)
        log_printf(3, 2, "", "Old page found, %s not authorized to page %s", wtc_node_name_trimmed,
                   number);
    return page_step::skip;
}

// Walks the "BB" requests of one command by the command key and claims the
// first this node may dial; requests no node may dial are deleted. Each
// delete must succeed for the walk to go on, so a failing table cannot hold
// the node. 1 with the claimed request current, else 0; key 0 afterwards.
int find_page(int command, const page_walk& walk) {
    if (command < 0 || command >= WTC_COMMAND_COUNT || !db_wtc_record()) return 0;
    const char* code = wtc_command_codes[command];
    const int threshold = wtc_paging_threshold();
    const int own_pid = static_cast<int>(getpid());
    int found = 0;
    db_wtc_setkey(1);
    _wtc& w = W();
    std::memset(&w, 0, sizeof w);
    std::memcpy(w.res_id, db_system_code, 4);
    as_is(w.dwc_rec_type, sizeof w.dwc_rec_type, code);
    for (int r = db_wtc_find(); r > 0;) {
        if (std::strncmp(w.res_id, db_system_code, 4) != 0 || !code_is(w.dwc_rec_type, code)) break;
        const bool free_or_own = w.dwc_flag == -1 || w.dwc_flag == own_pid;
        const bool stale =
            w.dwc_flag != -1 && w.dwc_flag != own_pid && wtc_request_is_stale(threshold);
        const bool candidate = code_is(w.dwc_msg_destin, "BB") && (walk.old ? stale : free_or_own);
        if (!candidate) {
            r = db_wtc_next();
            continue;
        }
        const page_step step = judge_page(walk);
        if (step == page_step::remove) {
            if (db_wtc_delete() < 0) break;
            // Find again from the request after the deleted one.
            std::memset(&w, 0, sizeof w);
            std::memcpy(w.res_id, db_system_code, 4);
            as_is(w.dwc_rec_type, sizeof w.dwc_rec_type, code);
            r = db_wtc_find();
            continue;
        }
        if (step == page_step::claim && wtc_check_page_lock_available(0, 1, threshold)) {
            found = 1;
            break;
        }
        r = db_wtc_next();
    }
    const int current = found ? db_wtc_getcur() : 0;
    db_wtc_setkey(0);
    if (current > 0) db_wtc_setcur(current);
    return found;
}

}  // namespace

int wtc_find_page_request(int command) {
    return find_page(command, {false});
}

int wtc_find_old_page_request(int command) {
    return find_page(command, {true});
}

