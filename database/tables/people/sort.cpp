// The sort table module (see sort.h).
//
// Mirrors are found by the mirrored record number and kind (key 6), users
// also by PIN (key 7). The look-ups fill the key fields, find and compare the
// record reached; over the server link the record never comes back, so they
// answer not found without a request (lookup_possible). The rights filter
// runs on the local tables only: over the link the server has filtered.
#include "database/tables/people/sort.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_members.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_template.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/bann_text.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/syspa.h"
#include "foundation/company.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"

int db_sort_stop_flag = 0;

namespace {

struct sort_table : table_traits {
    static constexpr int database = SORT_DATABASE;
    static constexpr int record_size = SORT_RECORD_SIZE;
    static constexpr const char* config_key = "SORTISAM";
    static constexpr const char* prefix = "db_sort_";
    static inline table_state state{};
};
using sorts = table_accessor<sort_table>;

// Selectors of the rights test (the list kinds and the sort record).
constexpr int kRightsSignGroup = 1;
constexpr int kRightsDirectory = 2;
constexpr int kRightsSortRecord = 17;
constexpr int kRightsRestricting = 2048;
// The summary of a message mirror.
constexpr size_t kSummaryLength = 70;

_sort* R() {
    return static_cast<_sort*>(sorts::st().record);
}

bool own(const _sort& s) {
    return std::strncmp(s.res_id, db_system_code, sizeof s.res_id) == 0;
}

void put_code(_sort& s) {
    std::memcpy(s.res_id, db_system_code, sizeof s.res_id);
}

// Keeps the selected key for the life of an operation.
struct sort_key_scope {
    int key = sorts::st().key;
    ~sort_key_scope() { sorts::setkey(key); }
};

// Over the server link the server has filtered already: its answer stands.
int filtered(int command, int result) {
    if (sorts::remote()) return result;
    return db_sort_filter_walk(command, result);
}

// Whether the logged-in user may see the mirror in the buffer.
bool accepted(const _sort& s) {
    if (s.dst_kind == SORT_KIND_STAFF)
        return table_list_user_may_use(kRightsSortRecord, "", "") != 0;
    if (s.dst_kind == SORT_KIND_MESSAGE)
        return table_list_user_may_use(kRightsDirectory,
                                       field_text(s.dst_directory, kCutNone).c_str(), "") &&
               table_list_user_may_use(kRightsSignGroup,
                                       field_text(s.dst_sign_group, kCutNone).c_str(), "") &&
               table_list_user_may_use(kRightsRestricting,
                                       field_text(s.dst_restrict_list, kCutNone).c_str(), "");
    return true;
}

// A user field copied into its mirror field (the narrower width counts).
struct mirrored {
    size_t sort;
    size_t staff;
    size_t width;
};
#define TG_MIRROR(s, t) \
    { offsetof(_sort, s), offsetof(_staff, t), std::min(sizeof(_sort::s), sizeof(_staff::t)) }
constexpr mirrored kStaffMirror[] = {
    TG_MIRROR(dst_sign_group, dsf_sign_group),   TG_MIRROR(dst_name1, dsf_first_name),
    TG_MIRROR(dst_name2, dsf_last_name),         TG_MIRROR(dst_name3, dsf_first_name),
    TG_MIRROR(dst_name4, dsf_last_name),         TG_MIRROR(dst_pin, dsf_pin),
    TG_MIRROR(dst_text_290, dsf_text_194),       TG_MIRROR(dst_list1, dsf_membership),
    TG_MIRROR(dst_list2, dsf_text_732),          TG_MIRROR(dst_connection, dsf_connection),
    TG_MIRROR(dst_number, dsf_text_592),         TG_MIRROR(dst_email, dsf_email),
    TG_MIRROR(dst_device1, dsf_device1),         TG_MIRROR(dst_device2, dsf_device2),
    TG_MIRROR(dst_work_phone, dsf_work_phone),   TG_MIRROR(dst_cell_phone, dsf_cell_phone),
    TG_MIRROR(dst_text_515, dsf_text_581),       TG_MIRROR(dst_class_list, dsf_class_list),
    TG_MIRROR(dst_whiteboard, dsf_whiteboard),   TG_MIRROR(dst_home_phone, dsf_home_phone),
    TG_MIRROR(dst_text_652, dsf_text_1000),      TG_MIRROR(dst_text_683, dsf_text_1031),
    TG_MIRROR(dst_call_at, dsf_call_at),         TG_MIRROR(dst_text_716, dsf_text_1068),
    TG_MIRROR(dst_other_phone, dsf_other_phone), TG_MIRROR(dst_work_addition, dsf_work_addition),
    TG_MIRROR(dst_group2, dsf_group2),
};
#undef TG_MIRROR

// A message field copied into its mirror field.
#define TG_MIRROR(s, m) \
    { offsetof(_sort, s), offsetof(_bann, m), std::min(sizeof(_sort::s), sizeof(_bann::m)) }
constexpr mirrored kMessageMirror[] = {
    TG_MIRROR(dst_msg_kind, dbn_kind),
    TG_MIRROR(dst_sign_group, dbn_sign_group),
    TG_MIRROR(dst_restrict_list, dbn_restrict_list),
    TG_MIRROR(dst_name1, dbn_name),
    TG_MIRROR(dst_name2, dbn_name),
    TG_MIRROR(dst_name3, dbn_name),
    TG_MIRROR(dst_name4, dbn_directory),
    TG_MIRROR(dst_directory, dbn_directory),
    TG_MIRROR(dst_text_290, dbn_name_1578),
    TG_MIRROR(dst_list1, dbn_list_2379),
    TG_MIRROR(dst_list2, dbn_list_1605),
    TG_MIRROR(dst_connection, dbn_name_1636),
    TG_MIRROR(dst_number, dbn_number_1652),
    TG_MIRROR(dst_group2, dbn_audio_group),
};
#undef TG_MIRROR

void copy_rows(const mirrored* rows, size_t count, const void* from) {
    char* to = reinterpret_cast<char*>(R());
    const char* source = static_cast<const char*>(from);
    for (size_t i = 0; i < count; ++i) {
        string_copy_max(to + rows[i].sort, source + rows[i].staff, int(rows[i].width));
    }
}

// The fields a mirror kind leaves blank (blank-padded) or empty.
template <size_t N>
void blank(char (&field)[N]) {
    tables::put(field, "");
}
template <size_t N>
void empty(char (&field)[N]) {
    std::memset(field, 0, N);
}

// Finds the user and the user's mirror, after change wrote the staff
// record: the mirror's record number, or 0 when a step failed.
template <class Change>
int change_user_and_mirror(const char* pin, Change change) {
    if (db_staff_find_pin(pin) <= 0) return 0;
    if (change(*db_staff_record()) < 0) return 0;
    return db_sort_find_staff(db_staff_getcur()) > 0 ? 1 : 0;
}

}  // namespace

_sort* db_sort_record() {
    return R();
}

int db_sort_init() {
    return sorts::init();
}
int db_sort_close() {
    return sorts::close();
}
int db_sort_setkey(int key) {
    return sorts::setkey(key);
}
int db_sort_getcur() {
    return sorts::getcur();
}
int db_sort_setcur(int record_number) {
    return sorts::setcur(record_number);
}
int db_sort_pos() {
    return sorts::pos();
}
int db_sort_verify(int result) {
    return sorts::verify(result);
}
int db_sort_seterror() {
    return sorts::seterror();
}
int db_sort_add() {
    if (_sort* s = R()) {
        datetime_now_dtsec(s->dst_sort);
        db_descending_key(s->dst_sort);
    }
    return sorts::add();
}
int db_sort_find() {
    return filtered(KCMD_FIND, sorts::find());
}
int db_sort_read() {
    return sorts::read();
}
int db_sort_next() {
    return filtered(KCMD_NEXT, sorts::next());
}
int db_sort_prev() {
    return filtered(KCMD_PREV, sorts::prev());
}
int db_sort_delete() {
    return sorts::del();
}
int db_sort_write() {
    return sorts::write();
}
int db_sort_start() {
    return sorts::start();
}
int db_sort_next_raw() {
    return sorts::next_raw();
}
int db_sort_start_raw() {
    return sorts::start_raw();
}
int db_sort_write_local() {
    return sorts::write_local();
}

int db_sort_filter_walk(int command, int result) {
    // One unfiltered engine move per hidden mirror, in a loop: a long run of
    // hidden records costs time, never stack.
    while (result > 0 && R() && !accepted(*R()) && !db_sort_stop_flag)
        result = command == KCMD_PREV ? sorts::prev() : sorts::next();
    return result;
}

void db_sort_set_stop() {
    db_sort_stop_flag = 1;
}
void db_sort_clear_stop() {
    db_sort_stop_flag = 0;
}

void sort_fill_from_staff(const _staff* staff) {
    if (!R() || !staff) return;
    _sort& s = *R();
    copy_rows(kStaffMirror, std::size(kStaffMirror), staff);
    blank(s.dst_msg_kind);
    blank(s.dst_text_76);
    blank(s.dst_restrict_list);
    blank(s.dst_directory);
    blank(s.dst_text_477);
    // Both list classes sort as lists.
    string_copy_max(s.dst_class,
                    std::strncmp(staff->dsf_class, "QRV", 3) == 0 ? "LST" : staff->dsf_class,
                    sizeof s.dst_class);
    s.dst_opt_888 = staff->dsf_opt_886[2];
    s.dst_opt_763 = staff->dsf_opt_763;
    s.dst_whiteboard_time = staff->dsf_whiteboard_time;
    s.dst_opt_899 = staff->dsf_opt_896[3];
    s.dst_opt_1099 = staff->dsf_opt_1099;
}

void sort_fill_from_message() {
    const _bann* m = db_bann_record();
    if (!R() || !m) return;
    _sort& s = *R();
    copy_rows(kMessageMirror, std::size(kMessageMirror), m);
    blank(s.dst_text_76);
    blank(s.dst_pin);
    string_copy_max(s.dst_class, "MSG", sizeof s.dst_class);
    empty(s.dst_email);
    blank(s.dst_device1);
    blank(s.dst_device2);
    blank(s.dst_text_477);
    blank(s.dst_work_phone);
    empty(s.dst_cell_phone);
    empty(s.dst_text_515);
    blank(s.dst_whiteboard);
    blank(s.dst_work_addition);
    std::string summary;
    if (string_has_text(m->dbn_text_1356, sizeof m->dbn_text_1356))
        summary.assign(m->dbn_text_1356, strnlen(m->dbn_text_1356, kSummaryLength));
    else
        summary = bann_text_joined(m, BannText::message);
    string_copy_max(s.dst_summary, summary.substr(0, kSummaryLength).c_str(), sizeof s.dst_summary);
}

int db_sort_add_update_delete(int kind, int action) {
    if (kind != SORT_KIND_STAFF && kind != SORT_KIND_MESSAGE) {
        log_printf(3, 1, "", "Case not supported in db_sort_add_update_delete %d.", kind);
        return 0;
    }
    if (!R()) return 0;
    const long n = kind == SORT_KIND_STAFF ? db_staff_getcur() : db_bann_getcur();
    char t[12];
    tables::put_recno(t, n);
    // The old mirror goes first, whatever comes next.
    if (sorts::lookup_possible()) {
        sorts::setkey(6);
        _sort& s = *R();
        put_code(s);
        std::memcpy(s.dst_record, t, sizeof t);
        s.dst_kind = uint8_t(kind);
        s.dst_zero = 0;
        if (sorts::lookup(
                [&](const char*) {
                    return own(s) && s.dst_kind == kind && tables::same(s.dst_record, t);
                },
                db_sort_find) > 0)
            db_sort_delete();
    }
    if (action != 0 && action != 2) return 0;
    if (kind == SORT_KIND_STAFF) {
        const _staff* staff = db_staff_record();
        if (!staff || staff->dsf_opt_896[2] == 0 || staff->dsf_opt_1063 != 0) return 0;
        sort_fill_from_staff(staff);
    } else {
        const _bann* m = db_bann_record();
        if (!m || !flag_is_yes(m->dbn_opt_1511)) return 0;
        sort_fill_from_message();
    }
    _sort& s = *R();
    s.dst_kind = uint8_t(kind);
    s.dst_zero = 0;
    put_code(s);
    std::memcpy(s.dst_record, t, sizeof t);
    db_sort_add();
    return 0;
}

int db_sort_find_staff(int staff_record_number) {
    if (!R() || !sorts::lookup_possible()) return 0;
    sort_key_scope keep;
    sorts::setkey(6);
    char t[12];
    tables::put_recno(t, staff_record_number);
    _sort& s = *R();
    put_code(s);
    std::memcpy(s.dst_record, t, sizeof t);
    s.dst_kind = SORT_KIND_STAFF;
    s.dst_zero = 0;
    const int r = sorts::lookup(
        [&](const char*) {
            return own(s) && s.dst_kind == SORT_KIND_STAFF && tables::same(s.dst_record, t);
        },
        db_sort_find);
    return r > 0 ? db_sort_getcur() : 0;
}

int db_sort_find_pin(const char* pin) {
    if (!R() || !sorts::lookup_possible()) return 0;
    sorts::setkey(7);
    char want[11];
    string_copy_pad(want, pin ? pin : "", sizeof want);
    _sort& s = *R();
    put_code(s);
    std::memcpy(s.dst_pin, want, sizeof want);
    // Only a record the find really reached counts: a failed request leaves
    // the buffer as it was filled for the search.
    return sorts::lookup([&](const char*) { return own(s) && tables::same(s.dst_pin, want); },
                         db_sort_find) > 0
               ? 1
               : 0;
}

int db_sort_delete_system() {
    if (!R() || !sorts::lookup_possible()) return 0;
    sorts::setkey(1);
    int count = 0;
    _sort& s = *R();
    for (;;) {
        put_code(s);
        s.dst_name1[0] = 0;
        s.dst_name2[0] = 0;
        if (db_sort_find() <= 0 || !own(s)) break;
        if (db_sort_delete() < 0) break;
        ++count;
    }
    return count;
}

int StaffSetWhiteboardStatus(const char* pin, const char* status) {
    const long long now = tables::now_seconds();
    const int mirror = change_user_and_mirror(pin, [&](_staff& u) {
        string_copy_pad(u.dsf_whiteboard, status ? status : "", sizeof u.dsf_whiteboard);
        u.dsf_whiteboard_time = int32_t(now);
        return db_staff_write();
    });
    if (!mirror) return 0;
    _sort& s = *R();
    string_copy_pad(s.dst_whiteboard, status ? status : "", sizeof s.dst_whiteboard);
    s.dst_whiteboard_time = int32_t(now);
    if (db_sort_write() < 0) return 0;
    // The banner program shows the new status.
    if (_wtc* w = db_wtc_record()) w->dwc_record_num = db_staff_getcur();
    command_wtc(WtcAction::add, WtcCommand::WC, WtcProcess::BB, WtcProcess::BB,
                SystemGetBannerPid(), 0);
    return 1;
}

int StaffSetCallAt(const char* pin, const char* code) {
    const char letter = code ? code[0] : 0;
    const int mirror = change_user_and_mirror(pin, [&](_staff& u) {
        u.dsf_call_at[0] = letter;
        return db_staff_write();
    });
    if (!mirror) return 0;
    R()->dst_call_at[0] = letter;
    return db_sort_write() < 0 ? 0 : 1;
}
