// Dial schedule (see dial_schedule.h).
//
// Three finds on the date table: key 2 tells whether the message has any
// schedule record at all, then key 0 walks its periods and, when none of them
// allowed the call, its weekly windows. Weekly windows are judged on the
// weekday of the time asked about, so a check for a later day reads that
// day's flag; a window over midnight (its end before its start) ends on the
// next day, and its day's flag lets it run on into that day.
#include "messages/dial_schedule.h"

#include <cstdlib>
#include <cstring>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/schedules/date.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"

namespace {

constexpr long kSecondsPerDay = 86400;
constexpr int kKeyByEntry = 0;   // kind, record, entry kind, start, end
constexpr int kKeyByRecord = 2;  // kind, record
constexpr char kDialKind[] = "d";
constexpr char kPeriodKind[] = "B";
constexpr char kPeriodEntry[] = "P";
constexpr char kWeeklyEntry[] = "D";
constexpr char kRangeMarker = 'D';

// The weekday flags (Sunday first) and the range marker that follows them.
const uint8_t* weekday_flags(const _date& d) {
    return d.ddt_weekdays;
}
uint8_t range_marker(const _date& d) {
    return d.ddt_range_marker;
}

// Selects key 0 again however the check ends.
struct key0_at_exit {
    ~key0_at_exit() { db_date_setkey(kKeyByEntry); }
};

bool own_code(const _date& d) {
    return std::strncmp(d.res_id, db_system_code, 4) == 0;
}

// Fills the key fields of key 0: kind, record, entry kind, start and end.
void put_entry_key(_date& d, const char* kind, const char (&record)[12], const char* entry) {
    tables::put_raw(d.res_id, db_system_code);
    tables::put(d.ddt_kind, kind);
    std::memcpy(d.ddt_record, record, sizeof d.ddt_record);
    tables::put(d.ddt_code, entry);
}

bool is_entry(const _date& d, const char* kind, const char (&record)[12], const char* entry) {
    return own_code(d) && tables::same_as(d.ddt_kind, kind) &&
           std::strncmp(d.ddt_record, record, sizeof d.ddt_record) == 0 &&
           tables::same_as(d.ddt_code, entry);
}

bool within(long time, long start, long end) {
    return start <= time && time <= end;
}

// The day a dtsec time falls on: its midnight and its weekday (0 Sunday).
struct day_of_time {
    long midnight = 0;
    int weekday = -1;
};
day_of_time day_of(long time) {
    char text[kDtsecSize];
    char date[12] = "";
    char midnight[kDtsecSize] = "";
    datetime_format_dtsec(text, kDtsecSize, time);
    datetime_from_dtsec("YYYYMMDD", "HH:MM am", nullptr, date, nullptr, text);
    datetime_to_dtsec("YYYYMMDD", nullptr, date, nullptr, midnight);
    return {std::atol(midnight), datetime_day_of_week(date, "YYYYMMDD")};
}

// The number of a dtsec text of at most 11 characters.
long dtsec_number(const char* text) {
    char copy[kDtsecSize];
    string_copy_max(copy, text ? text : "", kDtsecSize);
    return std::atol(copy);
}

// The date range of the schedule: each side as read, blank when not given.
struct date_range {
    bool given = false;
    char start[kDtsecSize] = "";
    char end[kDtsecSize] = "";

    // A blank side leaves the range open on that side.
    bool admits(long time) const {
        const bool after_start =
            !string_has_text(start, kDtsecSize) || tables::number(start) <= time;
        const bool before_end = !string_has_text(end, kDtsecSize) || time <= tables::number(end);
        return after_start && before_end;
    }
};

// Walks the period entries: true when one covers the time. Notes the date range.
bool period_allows(_date& d, const char (&record)[12], long time, date_range& range) {
    put_entry_key(d, kDialKind, record, kPeriodEntry);
    tables::empty(d.ddt_start_dtsec);
    tables::empty(d.ddt_end_dtsec);
    for (int r = db_date_find(); r > 0 && is_entry(d, kDialKind, record, kPeriodEntry);
         r = db_date_next()) {
        if (range_marker(d) == kRangeMarker) {
            range.given = string_has_text(d.ddt_start_dtsec, kDtsecSize) ||
                          string_has_text(d.ddt_end_dtsec, kDtsecSize);
            tables::put_raw(range.start, d.ddt_start_dtsec);
            tables::put_raw(range.end, d.ddt_end_dtsec);
        } else if (within(time, tables::number(d.ddt_start_dtsec),
                          tables::number(d.ddt_end_dtsec))) {
            return true;
        }
    }
    return false;
}

// True when the window of the record on the weekday, the next one from the
// time `from` on, holds the time.
bool window_holds(const _date& d, long from, int weekday, long time) {
    if (weekday_flags(d)[weekday] == ' ') return false;
    char start[kDtsecSize];
    char end[kDtsecSize];
    return BannerScheduleWeekdayWindow(from, start, end, d.ddt_start_dtsec, d.ddt_end_dtsec,
                                       weekday) == 0 &&
           within(time, tables::number(start), tables::number(end));
}

// Walks the weekly windows: true when one applies on the time's weekday and
// its window holds the time, or when a window over midnight of the day
// before runs on into the time.
bool weekly_allows(_date& d, const char (&record)[12], long time) {
    put_entry_key(d, kDialKind, record, kWeeklyEntry);
    tables::put(d.ddt_start_dtsec, "");
    tables::put(d.ddt_end_dtsec, "");
    const day_of_time today = day_of(time);
    const int weekday = today.weekday;
    if (weekday < 0 || weekday > 6) return false;
    const int yesterday = (weekday + 6) % 7;
    for (int r = db_date_find(); r > 0 && is_entry(d, kDialKind, record, kWeeklyEntry);
         r = db_date_next()) {
        if (window_holds(d, time, weekday, time)) return true;
        // The window the day before opened, asked for from its last second.
        if (window_holds(d, today.midnight - 1, yesterday, time)) return true;
    }
    return false;
}

}  // namespace

int BannerMessageDialScheduleAllows(long time, long record_number) {
    key0_at_exit key0;
    if (record_number == 0) return 1;
    _bann* b = db_bann_record();
    if (!b || db_bann_setcur(int(record_number)) <= 0) return 0;
    const long schedule = b->dbn_source_record != 0 ? b->dbn_source_record : record_number;
    char record[12];
    tables::put_recno(record, schedule);

    _date* d = db_date_record();
    // Without a readable date table the message has no schedule to obey.
    if (!d || !db_date_lookup_possible()) return 1;
    db_date_setkey(kKeyByRecord);
    tables::put_raw(d->res_id, db_system_code);
    tables::put(d->ddt_kind, kDialKind);
    std::memcpy(d->ddt_record, record, sizeof d->ddt_record);
    if (db_date_find() <= 0 || !own_code(*d) || !tables::same_as(d->ddt_kind, kDialKind) ||
        std::strncmp(d->ddt_record, record, sizeof record) != 0)
        return 1;

    db_date_setkey(kKeyByEntry);
    date_range range;
    if (period_allows(*d, record, time, range)) return 1;
    if (range.given && !range.admits(time)) return 0;
    return weekly_allows(*d, record, time) ? 1 : 0;
}

int BannerScheduleWeekdayWindow(long time, char* start_out, char* end_out, const char* start,
                                const char* end, int weekday) {
    if (weekday < 0 || weekday > 6) return -1;
    const day_of_time today = day_of(time);
    if (today.weekday < 0) return -1;
    int days = (weekday - today.weekday + 7) % 7;
    const long start_of_day = dtsec_number(start) % kSecondsPerDay;
    const long end_of_day = dtsec_number(end) % kSecondsPerDay;
    // An end before the start (22:00 to 06:00) ends on the next day: the
    // window opened today ends tomorrow, so it has not ended today.
    const bool overnight = end_of_day < start_of_day;
    // Today's window has ended: the next one is a week later.
    if (days == 0 && !overnight && end_of_day <= time % kSecondsPerDay) days = 7;
    const long day = today.midnight + days * kSecondsPerDay;
    datetime_format_dtsec(start_out, kDtsecSize, day + start_of_day);
    datetime_format_dtsec(end_out, kDtsecSize, day + (overnight ? kSecondsPerDay : 0) + end_of_day);
    return 0;
}

long BannerFindDateKindBPeriod(long record_number) {
    _date* d = db_date_record();
    if (!d || !db_date_lookup_possible()) return 0;
    db_date_setkey(kKeyByEntry);
    char record[12];
    tables::put_recno(record, record_number);
    put_entry_key(*d, kPeriodKind, record, kPeriodEntry);
    tables::empty(d->ddt_start_dtsec);
    tables::empty(d->ddt_end_dtsec);
    d->ddt_name[0] = 0;
    if (db_date_find() <= 0 || !is_entry(*d, kPeriodKind, record, kPeriodEntry)) return 0;
    return db_date_getcur();
}
