// Date and time: dtsec, day numbers and the date and time templates.
//
// dtsec is the number of seconds since 1980-01-01 00:00 local time, carried as
// "%11ld" in a 12-byte field. Values are computed in 64 bits, so the text form
// stays valid past 2038 and 2048. Every time read goes through platform/clock.h.
//
// Date templates: "YYMMDD", "YYYYMMDD", "DD-SSS-YY", "MM/DD/YY".
// Time templates: "HHMMam", "HHMM", "HHMMSS", "HH:MM am".
//
// Threads: any for the conversions, which work on their arguments and the clock
// seam. The stamp switches are atomics; the elapsed-time start and stop marks
// are plain globals meant for the one thread that runs the node or server work.
#pragma once

constexpr int kDtsecSize = 12;

// dtsec texts (outputs of 12 bytes).
char* datetime_now_dtsec(char* output);
char* datetime_today_dtsec(char* output);
char* datetime_midnight_dtsec(char* output);
char* datetime_now_plus_dtsec(char* output, long seconds);
// The dtsec of a date and time; a date or time that cannot be read (an
// unknown template, a non-digit, month 13, 31 February, 13 o'clock "pm",
// minute 60, characters after the template) writes the empty dtsec (eleven
// blanks) and gives null instead of the output. A null or blank time is
// midnight.
char* datetime_to_dtsec(const char* date_template, const char* time_template, const char* date,
                        const char* time, char* output);
char* datetime_from_dtsec(const char* date_template, const char* time_template, char* day_name,
                          char* date, char* time, const char* dtsec_text);
// 0, or -1 with the empty dtsec when the text's date or time cannot be read.
int datetime_text_to_dtsec(char* output, const char* text);
char* datetime_format_dtsec(char* output, int size, long value);
char* datetime_format_dtsec_left(char* output, int size, long value);
long datetime_seconds_now();

// Day numbers (Julian day numbers) and the calendar.
long datetime_day_number(const char* date, const char* date_template);
long datetime_day_number_of_date(const char* date, const char* date_template);
int datetime_date_of_day_number(char* output, long day_number, const char* date_template);
int datetime_day_of_week(const char* date, const char* date_template);
int datetime_day_code(const char* text);
char* datetime_today_day_name(char* output);
char* datetime_today_plus_days(char* output, const char* date_template, int days);
int datetime_is_leap_year(int year);
int datetime_leap_year_any(int year);

// Templates.
int datetime_format_today(char* output, const char* date_template);
int datetime_format_now(char* output, const char* time_template);
int datetime_format_now_plus(char* output, const char* time_template, long seconds);
int datetime_parse_date(const char* text, int* month, int* day, int* year,
                        const char* date_template);
int datetime_build_date(char* output, int month, int day, int year, const char* date_template);
int datetime_parse_date_pivot(const char* text, const char* date_template, int* month, int* day,
                              int* year);
int datetime_convert_date(const char* text, const char* date_template, char* output,
                          const char* output_template);
int datetime_parse_time(const char* text, int* seconds, int* minutes, int* hours,
                        const char* time_template);
int datetime_build_time(char* output, int seconds, int minutes, int hours,
                        const char* time_template);
int datetime_convert_time(const char* text, const char* time_template, char* output,
                          const char* output_template);
long datetime_parse_seconds(const char* text, const char* time_template);
long datetime_seconds_of_time(const char* time_template, const char* text);
int datetime_format_seconds(char* output, long seconds, const char* time_template);
char* datetime_time_plus_seconds(const char* time, char* output, const char* time_template,
                                 long seconds);
char* datetime_time_plus_seconds_as(const char* time, const char* time_template, char* output,
                                    const char* output_template, long seconds);
int datetime_recognise_date(const char* text, char* output, int size);
int datetime_recognise_time(char* text, char* output, int size);

// Months by their mixed-case abbreviations ("Jan" ... "Dec").
int datetime_month_days(const char* abbreviation, int year);
const char* datetime_month_full_name(const char* abbreviation);
int datetime_is_month_name(const char* text);
int datetime_find_month(const char* text, int* length);
// year_text needs 5 bytes and two_digit_year 3; month (the abbreviation) 4.
char* datetime_next_month(char* output, char* month, char* year_text, char* two_digit_year,
                          int write_back);
char* datetime_previous_month(char* output, char* month, char* year_text, char* two_digit_year,
                              int write_back);
void datetime_next_year(char* year_text, char* two_digit_year);
void datetime_previous_year(char* year_text, char* two_digit_year);

// The log time stamp ("DD-SSS-YY HH:MM am ", with seconds or 24-hour form by
// USE_TIMESTAMP_SECONDS and USE_TIMESTAMP_24HOUR). A null output prints it.
void datetime_load_stamp_format();
char* datetime_log_stamp(char* output);

int datetime_self_test(const char* text, int print);
// Stopwatch: 1 start, 2 stop, 3 log "Elapsed time: %d" in milliseconds.
int datetime_elapsed(int kind);
int datetime_speak_text(int position, ...);
