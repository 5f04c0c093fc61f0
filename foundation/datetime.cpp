// Date and time (see datetime.h).
//
// Divisions, in order: template checks and the day and date arithmetic (in
// 64 bits); dtsec (texts, now, today, conversions); day numbers; the date
// and time templates; months; the log stamp, the stopwatch and the rest.
//
// Rule: every time read goes through the clock seam; a date that cannot be
// read gives the empty dtsec and a failure, never a wrong time.
#include "foundation/datetime.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/company.h"
#include "foundation/system.h"
#include "foundation/text.h"
#include "foundation/strings.h"
#include "platform/clock.h"

namespace {

constexpr long kBaseDay = 2444240;       // day number of 1980-01-01
constexpr long kFirstDayBase = 2299238;  // the day before 1583-01-01
constexpr long kSecondsPerDay = 86400;

const char* const kUpperMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char* const kMixedMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kFullMonths[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};
const char* const kDayNames[8] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT", "   "};
const int kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

const char* const kDateTemplates[] = {"YYMMDD", "YYYYMMDD", "DD-SSS-YY", "MM/DD/YY"};
const char* const kTimeTemplates[] = {"HHMMam", "HHMM", "HHMMSS", "HH:MM am"};

std::atomic<int> g_stamp_seconds{0};
std::atomic<int> g_stamp_24hour{0};
timespec g_elapsed_start{};
timespec g_elapsed_stop{};

bool known(const char* templ, const char* const (&list)[4]) {
    if (!templ) return false;
    for (const char* t : list)
        if (std::strcmp(templ, t) == 0) return true;
    return false;
}
bool known_date(const char* t) {
    return known(t, kDateTemplates);
}
bool known_time(const char* t) {
    return known(t, kTimeTemplates);
}
bool twelve_hour(const char* t) {
    return std::strchr(t, 'a') != nullptr;
}
bool two_digit_year(const char* t) {
    return std::strcmp(t, "YYYYMMDD") != 0;
}

int month_days(int month, int year) {
    if (month < 1 || month > 12) return 0;
    return month == 2 && datetime_is_leap_year(year) ? 29 : kMonthLength[month - 1];
}

// Julian day number of a Gregorian date (valid for any year here).
long long julian_day(long long y, long long m, long long d) {
    const long long a = (14 - m) / 12;
    const long long yy = y + 4800 - a;
    const long long mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// Day number counted from 1583 as the calendar walk does it: the days of all
// whole years from 1583, the days of the months before the month, the day.
long day_number(int year, int month, int day) {
    long long n = kFirstDayBase;
    if (year > 1583) n += julian_day(year, 1, 1) - julian_day(1583, 1, 1);
    const int months_before = month < 1 ? 0 : (month > 12 ? 12 : month - 1);
    for (int m = 1; m <= months_before; ++m) n += month_days(m, year);
    return long(n + day);
}

struct Civil {
    int year, month, day;
};

Civil civil_of_day_number(long long number) {
    long long n = number - kFirstDayBase;
    if (n < 1) n = 1;
    int year = 1583;
    // Whole 400-year cycles first so that far dates cost no long walk.
    const long long cycles = (n - 1) / 146097;
    year += int(cycles * 400);
    n -= cycles * 146097;
    for (;;) {
        const int len = datetime_is_leap_year(year) ? 366 : 365;
        if (n <= len) break;
        n -= len;
        ++year;
    }
    int month = 1;
    while (month < 12 && n > month_days(month, year)) n -= month_days(month++, year);
    return {year, month, int(n)};
}

long long floor_mod(long long a, long long b) {
    long long r = a % b;
    return r < 0 ? r + b : r;
}
long long floor_div(long long a, long long b) {
    return (a - floor_mod(a, b)) / b;
}

struct LocalNow {
    int year, month, day, hour, minute, second;
};

bool local_now(LocalNow& out, long long plus_seconds = 0) {
    time_t t = platform::clock_time() + time_t(plus_seconds);
    tm parts{};
    if (!localtime_r(&t, &parts)) return false;
    out = {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
           parts.tm_hour,        parts.tm_min,     parts.tm_sec};
    return true;
}

long long dtsec_of(const LocalNow& n) {
    return (long long)(day_number(n.year, n.month, n.day) - kBaseDay) * kSecondsPerDay +
           n.hour * 3600 + n.minute * 60 + n.second;
}

long long dtsec_value(const char* text) {
    if (!text) return 0;
    return std::strtoll(text, nullptr, 10);
}

// Two decimal digits of v written at p (no NUL).
void put2(char* p, long long v) {
    v = floor_mod(v, 100);
    p[0] = char('0' + v / 10);
    p[1] = char('0' + v % 10);
}

// Decimal value of at most `width` characters at position `pos` of the text,
// never reading past its end; non-digits end the number.
int read_digits(const char* text, size_t pos, int width) {
    const size_t len = std::strlen(text);
    int v = 0;
    for (int i = 0; i < width && pos + i < len; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Month 1..12 of three letters at pos (either case), 0 when unknown.
int read_month_name(const char* text, size_t pos) {
    if (std::strlen(text) < pos + 3) return 0;
    for (int m = 0; m < 12; ++m)
        if (strncasecmp(text + pos, kUpperMonths[m], 3) == 0) return m + 1;
    return 0;
}

size_t first(const char* templ, char letter) {
    return size_t(std::strchr(templ, letter) - templ);
}

void apply_year_rule(int& year) {
    if (year < 1995) year = 2000 + year % 100;
}

int month_index_mixed(const char* abbreviation) {
    if (!abbreviation) return -1;
    for (int m = 0; m < 12; ++m)
        if (std::strncmp(abbreviation, kMixedMonths[m], 3) == 0) return m;
    return -1;
}

int day_of_week_of(long day) {
    return day < 6 ? 7 : int((day - 6) % 7);
}

char* neighbour_month(char* output, char* month, char* year_text, char* two_digit_year,
                      int write_back, int step) {
    int index = month_index_mixed(month);
    if (index < 0) index = 0;  // an unknown name counts as January
    int year = year_text ? std::atoi(year_text) : 0;
    index += step;
    if (index > 11) {
        index = 0;
        ++year;
    } else if (index < 0) {
        index = 11;
        --year;
    }
    if (year < 0) year = 0;
    if (year > 9999) year = 9999;
    if (output) std::snprintf(output, 7, "%s-%02d", kMixedMonths[index], year % 100);
    if (write_back) {
        if (month) std::memcpy(month, kMixedMonths[index], 4);
        if (year_text) std::snprintf(year_text, 5, "%d", year);
        if (two_digit_year) std::snprintf(two_digit_year, 3, "%02d", year % 100);
    }
    return output;
}

void step_year(char* year_text, char* two_digit_year, int step) {
    if (year_text) {
        int y = std::atoi(year_text) + step;
        if (y < 0) y = 0;
        if (y > 9999) y = 9999;
        std::snprintf(year_text, 5, "%d", y);
    }
    if (two_digit_year) {
        const int yy = int(floor_mod(std::atoi(two_digit_year) + step, 100));
        std::snprintf(two_digit_year, 3, "%02d", yy);
    }
}

}  // namespace

// ---- dtsec ---------------------------------------------------------------

char* datetime_format_dtsec(char* output, int size, long value) {
    if (size != kDtsecSize) {
        log_printf(3, 0, "", "datetime_format_dtsec() invalid str_size %d", size);
        return output;
    }
    std::snprintf(output, size_t(size), "%11ld", value);
    return output;
}

char* datetime_format_dtsec_left(char* output, int size, long value) {
    if (size <= 11) {
        log_printf(3, 0, "", "datetime_format_dtsec_left() invalid str_size %d", size);
        return output;
    }
    std::snprintf(output, size_t(size), "%ld", value);
    return output;
}

char* datetime_now_plus_dtsec(char* output, long seconds) {
    LocalNow n{};
    if (!local_now(n)) return output;
    return datetime_format_dtsec(output, kDtsecSize, long(dtsec_of(n) + seconds));
}

char* datetime_now_dtsec(char* output) {
    return datetime_now_plus_dtsec(output, 0);
}

char* datetime_today_dtsec(char* output) {
    LocalNow n{};
    if (!local_now(n)) return output;
    return datetime_format_dtsec(
        output, kDtsecSize, long((day_number(n.year, n.month, n.day) - kBaseDay) * kSecondsPerDay));
}

char* datetime_midnight_dtsec(char* output) {
    return datetime_today_dtsec(output);
}

long datetime_seconds_now() {
    LocalNow n{};
    if (!local_now(n)) return 0;
    return n.hour * 3600L + n.minute * 60L + n.second;
}

namespace {

// Whether nothing but a field's padding (blanks, CR, LF) follows the first
// n characters of a text: a longer date or time ("14-NOV-2023" for
// "DD-SSS-YY") is not the template's, however its head reads.
bool ends_after(const char* text, size_t n) {
    for (const char* p = text + n; *p; ++p)
        if (*p != ' ' && *p != '\r' && *p != '\n') return false;
    return true;
}

// Whether a date text holds a real date in the template: digits wherever the
// template has Y, M or D, a month name where it has SSS, a month from 1 to 12
// and a day that month has, and nothing after the template.
bool date_readable(const char* date, const char* date_template) {
    if (!date || !known_date(date_template) || std::strlen(date) < std::strlen(date_template) ||
        !ends_after(date, std::strlen(date_template)))
        return false;
    for (size_t i = 0; date_template[i]; ++i)
        if (std::strchr("YMD", date_template[i]) && !std::isdigit((unsigned char)date[i]))
            return false;
    int month = 0, day = 0, year = 0;
    if (!datetime_parse_date(date, &month, &day, &year, date_template)) return false;
    if (two_digit_year(date_template)) apply_year_rule(year);
    return month >= 1 && month <= 12 && day >= 1 && day <= month_days(month, year);
}

// Whether a time text holds a real time in the template, as strictly as a
// date: digits wherever the template has H, M or S, "am" or "pm" (either
// case) where it has "am", its separators where it has them, hours the
// template can hold (1 to 12 with "am", else 0 to 23), minutes and seconds
// below 60, and nothing after the template.
bool time_readable(const char* time, const char* time_template) {
    const size_t n = known_time(time_template) ? std::strlen(time_template) : 0;
    if (!time || n == 0 || std::strlen(time) < n || !ends_after(time, n)) return false;
    for (size_t i = 0; i < n; ++i) {
        const char t = time_template[i];
        const bool ok = std::strchr("HMS", t)  ? std::isdigit((unsigned char)time[i]) != 0
                        : t == 'a' || t == 'm' ? true
                                               : time[i] == t;
        if (!ok) return false;
    }
    if (twelve_hour(time_template)) {
        const char* half = time + first(time_template, 'a');
        if (strncasecmp(half, "am", 2) != 0 && strncasecmp(half, "pm", 2) != 0) return false;
    }
    const int hours = read_digits(time, first(time_template, 'H'), 2);
    const int minutes = read_digits(time, first(time_template, 'M'), 2);
    const bool seconds_ok =
        !std::strchr(time_template, 'S') || read_digits(time, first(time_template, 'S'), 2) < 60;
    const bool hours_ok = twelve_hour(time_template) ? hours >= 1 && hours <= 12 : hours <= 23;
    return hours_ok && minutes < 60 && seconds_ok;
}

// The empty dtsec (eleven blanks) for a date that could not be read; the
// null result tells the caller so.
char* empty_dtsec(char* output) {
    if (output) std::snprintf(output, kDtsecSize, "%11s", "");
    return nullptr;
}

}  // namespace

char* datetime_to_dtsec(const char* date_template, const char* time_template, const char* date,
                        const char* time, char* output) {
    char today[12];
    if (!date_template) {
        if (!datetime_format_today(today, "YYYYMMDD")) return empty_dtsec(output);
        date_template = "YYYYMMDD";
        date = today;
    }
    // A date or time that cannot be read gives the empty dtsec, never the
    // output of an earlier call, a time thousands of years away or a day
    // the clock never reaches.
    // A missing or blank time is midnight.
    const bool timed = time_template && time && string_has_text(time, int(std::strlen(time)));
    if (!date_readable(date, date_template)) return empty_dtsec(output);
    if (timed && !time_readable(time, time_template)) return empty_dtsec(output);
    const long day = datetime_day_number(date, date_template);
    long long seconds = (long long)(day - kBaseDay) * kSecondsPerDay;
    if (timed) seconds += datetime_parse_seconds(time, time_template);
    return datetime_format_dtsec(output, kDtsecSize, long(seconds));
}

char* datetime_from_dtsec(const char* date_template, const char* time_template, char* day_name,
                          char* date, char* time, const char* dtsec_text) {
    const long long value = dtsec_value(dtsec_text);
    if (time) datetime_format_seconds(time, long(floor_mod(value, kSecondsPerDay)), time_template);
    const long day = long(floor_div(value, kSecondsPerDay) + kBaseDay);
    if (date) datetime_date_of_day_number(date, day, date_template);
    if (day_name) std::memcpy(day_name, kDayNames[day_of_week_of(day)], 4);
    return day_name;
}

int datetime_text_to_dtsec(char* output, const char* text) {
    char copy[50];
    string_copy_max(copy, text ? text : "", sizeof copy);
    char date[20];
    char time[50];
    const char* p = copy;
    while (*p == ' ') ++p;
    if (std::strchr(copy, '-')) {
        // The date runs to the blank before its time.
        const char* blank = std::strchr(p, ' ');
        const size_t date_length = blank ? size_t(blank - p) : std::strlen(p);
        string_copy_max(date, p, int(std::min(date_length + 1, sizeof date)));
        if (date_length >= sizeof date) date[0] = 0;  // longer than any date
        if (blank) {
            string_copy_max(time, blank + 1, sizeof time);
        } else if (!datetime_format_now(time, "HH:MM am")) {
            empty_dtsec(output);
            return -1;
        }
    } else {
        if (!datetime_format_today(date, "DD-SSS-YY")) {
            empty_dtsec(output);
            return -1;
        }
        string_copy_max(time, p, sizeof time);
    }
    // -1 with the empty dtsec for a date or time that cannot be read.
    return datetime_to_dtsec("DD-SSS-YY", "HH:MM am", date, time, output) ? 0 : -1;
}

// ---- day numbers -----------------------------------------------------------

int datetime_is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
}

int datetime_leap_year_any(int year) {
    return datetime_is_leap_year(year < 100 ? 1900 + year : year);
}

long datetime_day_number(const char* date, const char* date_template) {
    if (!date || !known_date(date_template)) return -1;
    int month = 0, day = 0, year = 0;
    if (!datetime_parse_date(date, &month, &day, &year, date_template)) return -1;
    if (two_digit_year(date_template)) apply_year_rule(year);
    return day_number(year, month, day);
}

long datetime_day_number_of_date(const char* date, const char* date_template) {
    if (!date || !known_date(date_template)) return 0;
    int month = 0, day = 0, year = 0;
    if (!datetime_parse_date(date, &month, &day, &year, date_template)) return 0;
    return day_number(year, month, day);
}

int datetime_date_of_day_number(char* output, long number, const char* date_template) {
    if (!known_date(date_template)) return 0;
    const Civil c = civil_of_day_number(number);
    return datetime_build_date(output, c.month, c.day, c.year, date_template);
}

int datetime_day_of_week(const char* date, const char* date_template) {
    return day_of_week_of(datetime_day_number(date, date_template));
}

int datetime_day_code(const char* text) {
    if (!text) return 0;
    if (std::strncmp(text, "EVD", 3) == 0) return 9;
    if (std::strncmp(text, "M-F", 3) == 0) return 10;
    for (int d = 0; d < 7; ++d)
        if (std::strncmp(text, kDayNames[d], 3) == 0) return d;
    return 0;
}

char* datetime_today_day_name(char* output) {
    LocalNow n{};
    if (!local_now(n)) return output;
    std::memcpy(output, kDayNames[day_of_week_of(day_number(n.year, n.month, n.day))], 4);
    return output;
}

char* datetime_today_plus_days(char* output, const char* date_template, int days) {
    LocalNow n{};
    if (!local_now(n)) return output;
    datetime_date_of_day_number(output, day_number(n.year, n.month, n.day) + days, date_template);
    return output;
}

// ---- templates -------------------------------------------------------------

int datetime_build_date(char* output, int month, int day, int year, const char* date_template) {
    if (!output || !known_date(date_template)) return 0;
    char text[12];
    std::strcpy(text, date_template);
    if (std::strchr(date_template, 'S')) {
        std::memcpy(text + first(date_template, 'S'),
                    month >= 1 && month <= 12 ? kUpperMonths[month - 1] : "???", 3);
    } else {
        put2(text + first(date_template, 'M'), month);
    }
    put2(text + first(date_template, 'D'), day);
    const size_t y = first(date_template, 'Y');
    if (two_digit_year(date_template)) {
        put2(text + y, year);
    } else {
        put2(text + y, floor_mod(year, 10000) / 100);
        put2(text + y + 2, year);
    }
    std::strcpy(output, text);
    return 1;
}

int datetime_parse_date(const char* text, int* month, int* day, int* year,
                        const char* date_template) {
    if (!text || !known_date(date_template)) return 0;
    int m;
    if (std::strchr(date_template, 'S')) {
        m = read_month_name(text, first(date_template, 'S'));
        if (m == 0) return 0;
    } else {
        m = read_digits(text, first(date_template, 'M'), 2);
    }
    const size_t y = first(date_template, 'Y');
    const int yr =
        two_digit_year(date_template) ? 1900 + read_digits(text, y, 2) : read_digits(text, y, 4);
    if (month) *month = m;
    if (day) *day = read_digits(text, first(date_template, 'D'), 2);
    if (year) *year = yr;
    return 1;
}

int datetime_parse_date_pivot(const char* text, const char* date_template, int* month, int* day,
                              int* year) {
    int m = 0, d = 0, y = 0;
    if (!datetime_parse_date(text, &m, &d, &y, date_template)) return 1;
    if (two_digit_year(date_template)) apply_year_rule(y);
    if (month) *month = m;
    if (day) *day = d;
    if (year) *year = y;
    return 0;
}

int datetime_convert_date(const char* text, const char* date_template, char* output,
                          const char* output_template) {
    int m = 0, d = 0, y = 0;
    if (datetime_parse_date_pivot(text, date_template, &m, &d, &y) != 0) return 1;
    return datetime_build_date(output, m, d, y, output_template) ? 0 : 1;
}

int datetime_build_time(char* output, int seconds, int minutes, int hours,
                        const char* time_template) {
    if (!output || !known_time(time_template)) return 0;
    char text[12];
    std::strcpy(text, time_template);
    int h = hours;
    if (twelve_hour(time_template)) {
        const bool pm = hours >= 12;
        h = hours % 12 == 0 ? 12 : hours % 12;
        std::memcpy(text + first(time_template, 'a'), pm ? "pm" : "am", 2);
    }
    put2(text + first(time_template, 'H'), h);
    put2(text + first(time_template, 'M'), minutes);
    if (std::strchr(time_template, 'S')) put2(text + first(time_template, 'S'), seconds);
    std::strcpy(output, text);
    return 1;
}

int datetime_parse_time(const char* text, int* seconds, int* minutes, int* hours,
                        const char* time_template) {
    if (!text || !known_time(time_template)) return 0;
    int h = read_digits(text, first(time_template, 'H'), 2);
    const int m = read_digits(text, first(time_template, 'M'), 2);
    const int s =
        std::strchr(time_template, 'S') ? read_digits(text, first(time_template, 'S'), 2) : 0;
    if (twelve_hour(time_template)) {
        const size_t a = first(time_template, 'a');
        // "pm" in either case is afternoon; a capital "PM" must not be read as morning.
        const bool pm = std::strlen(text) >= a + 2 && strncasecmp(text + a, "pm", 2) == 0;
        if (pm) {
            if (h < 12) h += 12;
        } else if (h == 12) {
            h = 0;
        }
    }
    if (seconds) *seconds = s;
    if (minutes) *minutes = m;
    if (hours) *hours = h;
    return 1;
}

int datetime_convert_time(const char* text, const char* time_template, char* output,
                          const char* output_template) {
    int s = 0, m = 0, h = 0;
    if (!datetime_parse_time(text, &s, &m, &h, time_template)) return 1;
    return datetime_build_time(output, s, m, h, output_template) ? 0 : 1;
}

long datetime_parse_seconds(const char* text, const char* time_template) {
    int s = 0, m = 0, h = 0;
    if (!datetime_parse_time(text, &s, &m, &h, time_template)) return 0;
    return h * 3600L + m * 60L + s;
}

long datetime_seconds_of_time(const char* time_template, const char* text) {
    return datetime_parse_seconds(text, time_template);
}

int datetime_format_seconds(char* output, long seconds, const char* time_template) {
    const long long s = floor_mod(seconds, kSecondsPerDay);
    return datetime_build_time(output, int(s % 60), int(s / 60 % 60), int(s / 3600), time_template);
}

char* datetime_time_plus_seconds(const char* time, char* output, const char* time_template,
                                 long seconds) {
    return datetime_time_plus_seconds_as(time, time_template, output, time_template, seconds);
}

char* datetime_time_plus_seconds_as(const char* time, const char* time_template, char* output,
                                    const char* output_template, long seconds) {
    if (!known_time(time_template)) return output;
    const long long total = (long long)datetime_parse_seconds(time, time_template) + seconds;
    datetime_format_seconds(output, long(floor_mod(total, kSecondsPerDay)), output_template);
    return output;
}

int datetime_format_today(char* output, const char* date_template) {
    if (!known_date(date_template)) return 0;
    LocalNow n{};
    if (!local_now(n)) return 0;
    return datetime_build_date(output, n.month, n.day, n.year, date_template);
}

int datetime_format_now(char* output, const char* time_template) {
    if (!known_time(time_template)) return 0;
    LocalNow n{};
    if (!local_now(n)) return 0;
    return datetime_build_time(output, n.second, n.minute, n.hour, time_template);
}

// The present time comes from the clock directly rather than from a text form.
int datetime_format_now_plus(char* output, const char* time_template, long seconds) {
    if (!known_time(time_template)) return 0;
    LocalNow n{};
    if (!local_now(n)) return 0;
    const long long s = n.hour * 3600LL + n.minute * 60LL + n.second + seconds;
    return datetime_format_seconds(output, long(floor_mod(s, kSecondsPerDay)), time_template);
}

int datetime_recognise_date(const char* text, char* output, int size) {
    static const char* const templates[] = {"YYMMDD",     "DD-SSS-YY", "MM/DD/YY",
                                            "MM/DD/YYYY", "YYYYMMDD",  nullptr};
    return string_match_template(text, templates, output, size);
}

int datetime_recognise_time(char* text, char* output, int size) {
    static const char* const templates[] = {"HHMMam", "HHMM", "HHMMSS", "HH:MM am", nullptr};
    if (!text) return 0;
    for (char* p = text; *p; ++p) *p = char(std::tolower(static_cast<unsigned char>(*p)));
    return string_match_template(text, templates, output, size);
}

// ---- months ----------------------------------------------------------------

int datetime_month_days(const char* abbreviation, int year) {
    const int m = month_index_mixed(abbreviation);
    if (m < 0) return 0;
    return m == 1 && datetime_leap_year_any(year) ? 29 : kMonthLength[m];
}

const char* datetime_month_full_name(const char* abbreviation) {
    const int m = month_index_mixed(abbreviation);
    return m < 0 ? "" : kFullMonths[m];
}

int datetime_is_month_name(const char* text) {
    return month_index_mixed(text) >= 0 ? 1 : 0;
}

int datetime_find_month(const char* text, int* length) {
    if (!text) return -1;
    for (int m = 0; m < 12; ++m) {
        const size_t full = std::strlen(kFullMonths[m]);
        if (strncasecmp(text, kFullMonths[m], full) == 0) {
            if (length) *length = int(full);
            return m + 1;
        }
        if (strncasecmp(text, kMixedMonths[m], 3) == 0) {
            if (length) *length = 3;
            return m + 1;
        }
    }
    return -1;
}

char* datetime_next_month(char* output, char* month, char* year_text, char* two_digit_year,
                          int write_back) {
    return neighbour_month(output, month, year_text, two_digit_year, write_back, 1);
}

char* datetime_previous_month(char* output, char* month, char* year_text, char* two_digit_year,
                              int write_back) {
    return neighbour_month(output, month, year_text, two_digit_year, write_back, -1);
}

void datetime_next_year(char* year_text, char* two_digit_year) {
    step_year(year_text, two_digit_year, 1);
}
void datetime_previous_year(char* year_text, char* two_digit_year) {
    step_year(year_text, two_digit_year, -1);
}

// ---- log stamp and others ----------------------------------------------------

void datetime_load_stamp_format() {
    g_stamp_seconds =
        config_get_int_range(nullptr, "USE_TIMESTAMP_SECONDS", program_type == 8 ? 1 : 0, 0, 1);
    g_stamp_24hour = config_get_int_range(nullptr, "USE_TIMESTAMP_24HOUR", 0, 0, 1);
}

char* datetime_log_stamp(char* output) {
    LocalNow n{};
    char stamp[40] = "";
    if (local_now(n)) {
        char date[12];
        datetime_build_date(date, n.month, n.day, n.year, "DD-SSS-YY");
        char time[16];
        if (g_stamp_24hour)
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", n.hour, n.minute, n.second);
        else if (g_stamp_seconds)
            std::snprintf(time, sizeof time, "%02d:%02d:%02d %s",
                          n.hour % 12 == 0 ? 12 : n.hour % 12, n.minute, n.second,
                          n.hour >= 12 ? "pm" : "am");
        else
            datetime_build_time(time, n.second, n.minute, n.hour, "HH:MM am");
        std::snprintf(stamp, sizeof stamp, "%s %s ", date, time);
    }
    if (!output) {
        std::fputs(stamp, stdout);
        return output;
    }
    std::strcpy(output, stamp);
    return output;
}

int datetime_self_test(const char* text, int print) {
    char today[12];
    if (!datetime_format_today(today, "YYYYMMDD")) return 0;
    const long days =
        datetime_day_number(today, "YYYYMMDD") - datetime_day_number("19660109", "YYYYMMDD");
    char result[32];
    std::snprintf(result, sizeof result, "%-10ld", days * kSecondsPerDay);
    if (print) std::printf("%s\n", result);
    return text && std::strcmp(result, text) == 0 ? 1 : 0;
}

int datetime_elapsed(int kind) {
    if (kind == 1) {
        g_elapsed_start = platform::clock_realtime();
    } else if (kind == 2) {
        g_elapsed_stop = platform::clock_realtime();
    } else if (kind == 3) {
        const long long ms = (long long)(g_elapsed_stop.tv_sec - g_elapsed_start.tv_sec) * 1000 +
                             (g_elapsed_stop.tv_nsec - g_elapsed_start.tv_nsec) / 1000000;
        log_printf(3, 0, "", "Elapsed time: %d", int(ms));
        return int(ms);
    }
    return 0;
}

int datetime_speak_text(int position, ...) {
    return 0;
}
