// The general schedule table and its time values.
//
// A schedule time value is either a weekly time (day code times 100000 plus
// the seconds since midnight, so at most 1100000) or the dtsec of a date
// and time (always larger).
#include "database/tables/schedules/gsch.h"

#include <cstdlib>
#include <cstring>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_members.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_template.h"
#include "foundation/datetime.h"

namespace {

struct gsch_table : table_traits {
    static constexpr int database = 26;
    static constexpr int record_size = 172;
    static constexpr const char* config_key = "GSCHISAM";
    static constexpr const char* prefix = "db_gsch_";
    static inline table_state state{};
};
using gsch = table_accessor<gsch_table>;
static_assert(sizeof(_gsch) == gsch_table::record_size);

constexpr long kWeeklyLimit = 1100001;

_gsch* G() {
    return static_cast<_gsch*>(gsch_table::state.record);
}

const char* day_name_of_code(int code) {
    static const char* const names[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    if (code >= 0 && code < 7) return names[code];
    if (code == 9) return "EVD";
    if (code == 10) return "M-F";
    return "SUN";
}

}  // namespace

TG_DEFINE_MEMBERS(db_gsch_, gsch)

_gsch* db_gsch_record() {
    return G();
}
int db_gsch_add() {
    return gsch::add();
}
int db_gsch_start_raw() {
    return gsch::start_raw();
}
int db_gsch_next_raw() {
    return gsch::next_raw();
}
int db_gsch_write_local() {
    return gsch::write_local();
}

char* gsch_encode_time(const char* day, const char* date, const char* time, char* output) {
    const char* e = date ? date : "";
    if (string_has_text_no_dash(e, static_cast<int>(std::strlen(e))) &&
        std::strcmp(e, "DD-MMM-YY") != 0) {
        // Null, with the empty time, when the date cannot be read.
        return datetime_to_dtsec("DD-SSS-YY", "HH:MM am", e, time ? time : "", output);
    }
    long seconds = datetime_parse_seconds(time ? time : "", "HH:MM am");
    if (seconds <= 0) seconds = 0;
    datetime_format_dtsec(output, 12, datetime_day_code(day ? day : "") * 100000L + seconds);
    return output;
}

void gsch_decode_time(char* day, char* date, char* time, const char* value) {
    char copy[13] = {};
    if (value) string_copy_max(copy, value, sizeof copy);
    const long v = std::atol(copy);
    if (v < kWeeklyLimit) {
        const int code = datetime_day_code(day ? day : "");
        if (day) std::memcpy(day, day_name_of_code(code), 4);
        if (time) datetime_format_seconds(time, v - code * 100000L, "HH:MM am");
        if (date) date[0] = 0;
        return;
    }
    datetime_from_dtsec("DD-SSS-YY", "HH:MM am", day, date, time, copy);
}

int db_gsch_rename(const char* old_name, const char* new_name) {
    _gsch* g = G();
    if (!g || !old_name || !new_name) return 0;
    char from[sizeof g->dgs_name], to[sizeof g->dgs_name];
    tables::put(from, old_name);
    tables::put(to, new_name);
    if (tables::same(from, to) || !gsch::lookup_possible()) return 0;
    gsch::setkey(0);
    int r = 0;
    for (;;) {
        tables::put_raw(g->res_id, db_system_code);
        std::memcpy(g->dgs_name, from, sizeof from);
        tables::empty(g->dgs_time);
        tables::empty(g->dgs_operation);
        r = gsch::find();
        if (r <= 0 || std::strncmp(g->res_id, db_system_code, 4) != 0 ||
            !tables::same(g->dgs_name, from))
            break;
        std::memcpy(g->dgs_name, to, sizeof to);
        r = gsch::write();
        if (r < 0) break;
    }
    return r;
}

void gsch_fill_record(const char* name, const char* day, int option, const char* operation,
                      const char* date, const char* time, const char* target1, const char* target2,
                      const char* target3) {
    _gsch* g = G();
    if (!g) return;
    tables::put_raw(g->res_id, db_system_code);
    tables::put(g->dgs_name, name);
    tables::put(g->dgs_target2, "");
    tables::put(g->dgs_day, day);
    g->dgs_option = static_cast<uint8_t>(option);
    if (!gsch_encode_time(day, date, time, g->dgs_time))
        log_printf(3, 1, "", "gsch_fill_record() date '%s' cannot be read: the time is left empty",
                   date ? date : "");
    const int kind = table_command_list_operation_kind(operation ? operation : "");
    tables::put(g->dgs_operation, kind < 0 ? "LAUNCHL" : operation);
    switch (kind) {
        case 3:
            tables::put(g->dgs_target, target3);
            break;
        case 4:
        case 5:
        case 7:
        case 11:
        case 12:
        case 13:
            string_copy_pad_upper(g->dgs_target, target2 ? target2 : "", sizeof g->dgs_target);
            break;
        default:
            string_copy_pad_upper(g->dgs_target, target2 ? target2 : "", sizeof g->dgs_target);
            tables::put(g->dgs_target2, target1);
            break;
    }
}
