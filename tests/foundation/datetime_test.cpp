// Date and time: day numbers across leap years, dtsec texts and their range,
// the date and time templates, now and today on the fake clock, unreadable
// dates, month and day codes, log stamps and the stopwatch.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/company.h"
#include "foundation/system.h"
#include "foundation/text.h"
#include "platform/clock.h"
#include "tests/support/temp_root.h"

namespace {

// Wall time of a UTC date (the tests run with TZ=UTC).
time_t utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return timegm(&t);
}

class DateTime : public ::testing::Test {
  protected:
    void SetUp() override { config_reset_home(); }
    void TearDown() override {
        platform::clock_use_real();
        config_reset_home();
    }
    testsupport::TempRoot root;
};

TEST_F(DateTime, DayNumbers) {
    EXPECT_EQ(datetime_day_number("19800101", "YYYYMMDD"), 2444240);
    EXPECT_EQ(datetime_day_number("20000101", "YYYYMMDD"), 2451545);
    EXPECT_EQ(datetime_day_of_week("20000101", "YYYYMMDD"), 6);
    EXPECT_EQ(datetime_day_of_week("000101", "YYMMDD"), 6);
    EXPECT_EQ(datetime_day_number("15830101", "YYYYMMDD"), 2299239);
    // Every form of the same day.
    for (const auto& [text, templ] : {std::pair{"240229", "YYMMDD"},
                                      {"20240229", "YYYYMMDD"},
                                      {"29-FEB-24", "DD-SSS-YY"},
                                      {"02/29/24", "MM/DD/YY"}})
        EXPECT_EQ(datetime_day_number(text, templ), 2460370) << templ;
    // The year rule: 94 is 2094 in one reader, 1994 in the other; 95 is 1995.
    EXPECT_EQ(datetime_day_number("01-JAN-94", "DD-SSS-YY"),
              datetime_day_number("20940101", "YYYYMMDD"));
    EXPECT_EQ(datetime_day_number_of_date("01-JAN-94", "DD-SSS-YY"),
              datetime_day_number("19940101", "YYYYMMDD"));
    EXPECT_EQ(datetime_day_number("950101", "YYMMDD"), datetime_day_number("19950101", "YYYYMMDD"));
    EXPECT_EQ(datetime_day_number("20000101", "MM/DD/YYYY"), -1);
    EXPECT_EQ(datetime_day_number_of_date("01-XYZ-94", "DD-SSS-YY"), 0);
    EXPECT_EQ(datetime_day_number_of_date("20000101", "YYYY-MM-DD"), 0);
}

TEST_F(DateTime, DatesOfDayNumbersAcrossLeapYears) {
    // Every day from 1896 to 2405 goes round through its text and back.
    const long from = datetime_day_number("18960101", "YYYYMMDD");
    const long to = datetime_day_number("24051231", "YYYYMMDD");
    char text[12];
    long last = from - 1;
    for (long n = from; n <= to; ++n) {
        ASSERT_EQ(datetime_date_of_day_number(text, n, "YYYYMMDD"), 1);
        ASSERT_EQ(datetime_day_number(text, "YYYYMMDD"), n) << text;
        last = n;
    }
    EXPECT_EQ(last, to);
    const struct {
        const char* date;
        long next;
    } edges[] = {
        {"19000228", 1}, {"19000301", 0}, {"20000229", 1}, {"21000228", 1}, {"24000229", 1}};
    for (const auto& e : edges) {
        const long n = datetime_day_number(e.date, "YYYYMMDD");
        ASSERT_EQ(datetime_date_of_day_number(text, n, "YYYYMMDD"), 1);
        EXPECT_STREQ(text, e.date);
    }
    datetime_date_of_day_number(text, datetime_day_number("20000101", "YYYYMMDD") - 60 + 1,
                                "YYYYMMDD");
    EXPECT_STREQ(text, "19991103");
    datetime_date_of_day_number(text, datetime_day_number("20241231", "YYYYMMDD"), "DD-SSS-YY");
    EXPECT_STREQ(text, "31-DEC-24");
    EXPECT_EQ(datetime_is_leap_year(1900), 0);
    EXPECT_EQ(datetime_is_leap_year(2000), 1);
    EXPECT_EQ(datetime_leap_year_any(0), 0);  // 1900
    EXPECT_EQ(datetime_leap_year_any(96), 1);
    strcpy(text, "keep");
    EXPECT_EQ(datetime_date_of_day_number(text, 2451545, "MM/DD/YYYY"), 0);
    EXPECT_STREQ(text, "keep");
}

TEST_F(DateTime, DtsecTextAndRange) {
    char out[12];
    datetime_to_dtsec("YYYYMMDD", "HHMMSS", "19800101", "000000", out);
    EXPECT_STREQ(out, "          0");
    // Past 2038 and past 2048, where a 32-bit count would have wrapped.
    const struct {
        const char* date;
        const char* time;
        const char* want;
    } cases[] = {
        {"20380119", "031408", " 1831950848"}, {"20480119", "031408", " 2147483648"},
        {"20480201", "000000", " 2148595200"}, {"21991231", "235959", " 6942585599"},
        {"19700101", "000000", " -315532800"},
    };
    for (const auto& c : cases) {
        datetime_to_dtsec("YYYYMMDD", "HHMMSS", c.date, c.time, out);
        EXPECT_STREQ(out, c.want) << c.date;
        char day[4], date[12], time[12];
        datetime_from_dtsec("YYYYMMDD", "HHMMSS", day, date, time, out);
        EXPECT_STREQ(date, c.date);
        EXPECT_STREQ(time, c.time);
    }
    // A date that cannot be read gives the empty dtsec and null, whatever
    // the output held from the call before.
    const struct {
        const char* date_template;
        const char* date;
    } unreadable[] = {
        {"MM/DD/YYYY", "01/01/2000"},  // no such template
        {"DD-SSS-YY", "01-XYZ-00"},    // no such month
        {"MM/DD/YY", "13/45/20x0"},
        {"MM/DD/YY", "02/30/24"},
        {"YYYYMMDD", "2024013"},  // too short
        {"YYYYMMDD", "2024-1-1"},
        {"YYMMDD", "240100"},  // day 0
        {"YYYYMMDD", nullptr},
    };
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.date ? c.date : "null");
        ASSERT_NE(datetime_to_dtsec("YYYYMMDD", "HHMMSS", "20380119", "031408", out), nullptr);
        EXPECT_EQ(datetime_to_dtsec(c.date_template, "HHMM", c.date, "0000", out), nullptr);
        EXPECT_STREQ(out, "           ");
    }
    EXPECT_EQ(datetime_to_dtsec("MM/DD/YY", "HHMM", "02/29/24", "0000", out), out);  // leap day
    char day[4], date[12], time[12];
    datetime_from_dtsec("DD-SSS-YY", "HH:MM am", day, date, time,
                        "  946771200");  // 2010-01-01 (a Friday)
    EXPECT_STREQ(day, "FRI");
    EXPECT_STREQ(date, "01-JAN-10");
    EXPECT_STREQ(time, "12:00 am");

    platform::clock_set_fake(utc(2050, 6, 15, 13, 45, 30));
    datetime_now_dtsec(out);
    EXPECT_EQ(std::string(out),
              std::string(" ") + std::to_string(utc(2050, 6, 15, 13, 45, 30) - utc(1980, 1, 1)));
    datetime_today_dtsec(out);
    EXPECT_EQ(std::string(out),
              std::string(" ") + std::to_string(utc(2050, 6, 15) - utc(1980, 1, 1)));
    char mid[12];
    datetime_midnight_dtsec(mid);
    EXPECT_STREQ(mid, out);
    datetime_now_plus_dtsec(out, 60);
    EXPECT_EQ(std::string(out),
              std::string(" ") + std::to_string(utc(2050, 6, 15, 13, 46, 30) - utc(1980, 1, 1)));
    EXPECT_EQ(datetime_seconds_now(), 13 * 3600 + 45 * 60 + 30);
}

TEST_F(DateTime, FormatDtsecRefusesOtherSizes) {
    std::string seen;
    static std::string* sink_target;
    sink_target = &seen;
    log_set_sign_log_sink([](const char* line) { *sink_target += line; });
    char out[16] = "keep";
    datetime_format_dtsec(out, 11, 5);
    EXPECT_STREQ(out, "keep");
    EXPECT_NE(seen.find("datetime_format_dtsec() invalid str_size 11"), std::string::npos) << seen;
    datetime_format_dtsec(out, 12, 5);
    EXPECT_STREQ(out, "          5");
    datetime_format_dtsec_left(out, 12, 5);
    EXPECT_STREQ(out, "5");
    strcpy(out, "keep");
    datetime_format_dtsec_left(out, 11, 5);
    EXPECT_STREQ(out, "keep");
    EXPECT_NE(seen.find("datetime_format_dtsec_left() invalid str_size 11"), std::string::npos);
    log_set_sign_log_sink(nullptr);
}

TEST_F(DateTime, DateTemplatesBuildAndParse) {
    const struct {
        const char* templ;
        const char* text;
    } cases[] = {{"YYMMDD", "070304"},
                 {"YYYYMMDD", "20070304"},
                 {"DD-SSS-YY", "04-MAR-07"},
                 {"MM/DD/YY", "03/04/07"}};
    for (const auto& c : cases) {
        char out[16] = "";
        ASSERT_EQ(datetime_build_date(out, 3, 4, 2007, c.templ), 1) << c.templ;
        EXPECT_STREQ(out, c.text);
        int m = 0, d = 0, y = 0;
        ASSERT_EQ(datetime_parse_date(c.text, &m, &d, &y, c.templ), 1);
        EXPECT_EQ(m, 3);
        EXPECT_EQ(d, 4);
        EXPECT_EQ(y, std::strcmp(c.templ, "YYYYMMDD") == 0 ? 2007 : 1907);
        ASSERT_EQ(datetime_parse_date_pivot(c.text, c.templ, &m, &d, &y), 0);
        EXPECT_EQ(y, 2007);
    }
    char out[16] = "keep";
    EXPECT_EQ(datetime_build_date(out, 3, 4, 2007, "MM/DD/YYYY"), 0);
    EXPECT_STREQ(out, "keep");
    int m = -1;
    EXPECT_EQ(datetime_parse_date("04-XYZ-07", &m, nullptr, nullptr, "DD-SSS-YY"), 0);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(datetime_parse_date("04-mar-07", &m, nullptr, nullptr, "DD-SSS-YY"), 1);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(datetime_parse_date("0", &m, nullptr, nullptr, "YYYYMMDD"),
              1);  // short text: no read past its end
    EXPECT_EQ(datetime_convert_date("12/31/99", "MM/DD/YY", out, "YYYYMMDD"), 0);
    EXPECT_STREQ(out, "19991231");
    EXPECT_EQ(datetime_convert_date("12/31/49", "MM/DD/YY", out, "DD-SSS-YY"), 0);
    EXPECT_STREQ(out, "31-DEC-49");
    EXPECT_EQ(datetime_convert_date("12/31/49", "MM/DD/YY", out, "YYYY-MM-DD"), 1);
}

TEST_F(DateTime, TimeTemplates) {
    const struct {
        long seconds;
        const char* templ;
        const char* text;
    } cases[] = {
        {0, "HH:MM am", "12:00 am"},     {43200, "HH:MM am", "12:00 pm"},
        {46800, "HH:MM am", "01:00 pm"}, {3600 + 120, "HHMMam", "0102am"},
        {86399, "HHMMam", "1159pm"},     {86399, "HHMM", "2359"},
        {45296, "HHMMSS", "123456"},     {0, "HHMMSS", "000000"},
    };
    for (const auto& c : cases) {
        char out[16] = "";
        ASSERT_EQ(datetime_format_seconds(out, c.seconds, c.templ), 1);
        EXPECT_STREQ(out, c.text) << c.seconds << " " << c.templ;
        const long back = c.seconds - (std::strchr(c.templ, 'S') ? 0 : c.seconds % 60);
        EXPECT_EQ(datetime_parse_seconds(c.text, c.templ), back) << c.text;
        EXPECT_EQ(datetime_seconds_of_time(c.templ, c.text), back);
    }
    const struct {
        const char* text;
        int hours;
    } twelve[] = {{"12:30 am", 0},  {"12:30 AM", 0},  {"12:30 pm", 12}, {"01:30 pm", 13},
                  {"01:30 PM", 13}, {"01:30 Pm", 13}, {"11:30 am", 11}, {"12:30", 0}};
    for (const auto& t : twelve) {
        int s = -1, m = -1, h = -1;
        ASSERT_EQ(datetime_parse_time(t.text, &s, &m, &h, "HH:MM am"), 1);
        EXPECT_EQ(h, t.hours) << t.text;
        EXPECT_EQ(m, 30);
        EXPECT_EQ(s, 0);
    }
    char out[16] = "keep";
    EXPECT_EQ(datetime_format_seconds(out, 0, "HH:MM:SS"), 0);
    EXPECT_STREQ(out, "keep");
    EXPECT_EQ(datetime_parse_seconds("1200", "HH-MM"), 0);
    EXPECT_EQ(datetime_convert_time("0130pm", "HHMMam", out, "HHMMSS"), 0);
    EXPECT_STREQ(out, "133000");
    EXPECT_STREQ(datetime_time_plus_seconds("2350", out, "HHMM", 900), "0005");
    EXPECT_STREQ(datetime_time_plus_seconds_as("11:30 pm", "HH:MM am", out, "HHMM", 3600), "0030");
    EXPECT_STREQ(datetime_time_plus_seconds("0010", out, "HHMM", -1200), "2350");
}

TEST_F(DateTime, TodayAndNowFromTheClock) {
    platform::clock_set_fake(utc(2031, 12, 31, 23, 59, 58));
    char out[16] = "keep";
    EXPECT_EQ(datetime_format_today(out, "MM/DD/YYYY"), 0);
    EXPECT_STREQ(out, "keep");
    EXPECT_EQ(datetime_format_today(out, "DD-SSS-YY"), 1);
    EXPECT_STREQ(out, "31-DEC-31");
    EXPECT_EQ(datetime_format_now(out, "HH:MM am"), 1);
    EXPECT_STREQ(out, "11:59 pm");
    EXPECT_EQ(datetime_format_now_plus(out, "HHMMSS", 3), 1);
    EXPECT_STREQ(out, "000001");
    EXPECT_STREQ(datetime_today_day_name(out), "WED");
    EXPECT_STREQ(datetime_today_plus_days(out, "YYYYMMDD", 1), "20320101");
    EXPECT_STREQ(datetime_today_plus_days(out, "YYYYMMDD", 60), "20320229");
    platform::clock_advance_ms(2000);
    EXPECT_EQ(datetime_format_today(out, "YYYYMMDD"), 1);
    EXPECT_STREQ(out, "20320101");

    char dt[12], want[12];
    datetime_text_to_dtsec(dt, "15-MAR-32 02:05 pm");
    datetime_to_dtsec("YYYYMMDD", "HHMMSS", "20320315", "140500", want);
    EXPECT_STREQ(dt, want);
    datetime_text_to_dtsec(dt, "  15-MAR-32");  // the current time of day
    datetime_to_dtsec("YYYYMMDD", "HHMMSS", "20320315", "000000", want);
    EXPECT_STREQ(dt, want);
    datetime_text_to_dtsec(dt, "01:30 PM");  // today
    datetime_to_dtsec("YYYYMMDD", "HHMMSS", "20320101", "133000", want);
    EXPECT_STREQ(dt, want);
    datetime_to_dtsec(nullptr, "HHMM", nullptr, "1330", dt);
    EXPECT_STREQ(dt, want);

    // 1966-01-09 to 2032-01-01.
    const long days =
        datetime_day_number("20320101", "YYYYMMDD") - datetime_day_number("19660109", "YYYYMMDD");
    char expect[32];
    snprintf(expect, sizeof expect, "%-10ld", days * 86400);
    EXPECT_EQ(datetime_self_test(expect, 0), 1);
    EXPECT_EQ(datetime_self_test("1", 0), 0);
}

TEST_F(DateTime, FreeTextWithAnUnreadableDateGivesTheEmptyDtsec) {
    char dt[12];
    ASSERT_EQ(datetime_text_to_dtsec(dt, "15-MAR-32 02:05 pm"), 0);
    ASSERT_STRNE(dt, "           ");
    EXPECT_EQ(datetime_text_to_dtsec(dt, "31-FEB-32 02:05 pm"), -1);
    EXPECT_STREQ(dt, "           ");
    ASSERT_EQ(datetime_text_to_dtsec(dt, "15-MAR-32 02:05 pm"), 0);
    EXPECT_EQ(datetime_text_to_dtsec(dt, "1x-MAR-32"), -1);
    EXPECT_STREQ(dt, "           ");
}

// Times are read as strictly as dates: whatever does not fit its template,
// and whatever follows the template, gives the empty dtsec and a failure,
// never midnight or a day later than the text says.
TEST_F(DateTime, BadTimesAndOverlongDatesAreRefused) {
    const struct {
        const char* date_template;
        const char* time_template;
        const char* date;
        const char* time;
    } refused[] = {
        {"DD-SSS-YY", "HH:MM am", "14-NOV-23", "99:99 zz"},
        {"DD-SSS-YY", "HH:MM am", "14-NOV-23", "13:05 pm"},  // no 13 o'clock on a 12-hour clock
        {"DD-SSS-YY", "HH:MM am", "14-NOV-23", "00:05 am"},
        {"DD-SSS-YY", "HH:MM am", "14-NOV-23", "11:60 am"},
        {"DD-SSS-YY", "HH:MM am", "14-NOV-23", "11.05 am"},  // another separator
        {"DD-SSS-YY", "HH:MM am", "14-NOV-23", "11:05 xm"},
        {"DD-SSS-YY", "HH:MM am", "14-NOV-23", "11:05"},  // cut short
        {"DD-SSS-YY", "HH:MM am", "14-NOV-23", "11:05 am and more"},
        {"DD-SSS-YY", "HH:MM am", "14-NOV-23", "garbage"},
        {"YYYYMMDD", "HHMMSS", "20231114", "240000"},
        {"YYYYMMDD", "HHMMSS", "20231114", "235960"},
        {"YYYYMMDD", "HHMMSS", "20231114", "12 000"},
        {"YYYYMMDD", "HHMM", "20231114", "0960x"},
        {"YYYYMMDD", "HHMMam", "20231114", "1200xm"},
        {"DD-SSS-YY", nullptr, "14-NOV-2023", nullptr},  // a four-digit year in a two-digit place
        {"YYMMDD", nullptr, "2311140", nullptr},
        {"MM/DD/YY", "HHMMSS", "11/14/23x", "120000"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.date) + " " + (c.time ? c.time : "(none)"));
        char out[12] = "kept";
        EXPECT_EQ(datetime_to_dtsec(c.date_template, c.time_template, c.date, c.time, out),
                  nullptr);
        EXPECT_STREQ(out, "           ");
    }
    // What fits is read, padding after it included; a missing or blank time
    // is midnight.
    char a[12], b[12];
    ASSERT_NE(datetime_to_dtsec("DD-SSS-YY", "HH:MM am", "14-NOV-23  ", "12:05 AM\r\n", a),
              nullptr);
    ASSERT_NE(datetime_to_dtsec("YYYYMMDD", "HHMMSS", "20231114", "000500", b), nullptr);
    EXPECT_STREQ(a, b);
    ASSERT_NE(datetime_to_dtsec("DD-SSS-YY", "HH:MM am", "14-NOV-23", "   ", a), nullptr);
    ASSERT_NE(datetime_to_dtsec("DD-SSS-YY", nullptr, "14-NOV-23", nullptr, b), nullptr);
    EXPECT_STREQ(a, b);

    // The free text the same way: today's midnight for "garbage" no more.
    const char* free_texts[] = {"garbage", "14-NOV-23 99:99 zz", "14-NOV-2023",
                                "14-NOV-2023 02:05 pm", "14-NOV-23 02:05 pm extra"};
    for (const char* text : free_texts) {
        SCOPED_TRACE(text);
        char dt[12] = "kept";
        EXPECT_EQ(datetime_text_to_dtsec(dt, text), -1);
        EXPECT_STREQ(dt, "           ");
    }
}

TEST_F(DateTime, RecogniseShapes) {
    const struct {
        const char* text;
        const char* want;
    } dates[] = {{"240229", "YYMMDD"},
                 {"29-FEB-24", "DD-SSS-YY"},
                 {"02/29/24", "MM/DD/YY"},
                 {"02/29/2024", "MM/DD/YYYY"},
                 {"20240229", "YYYYMMDD"},
                 {"2024-02-29", ""},
                 {"2402", ""}};
    for (const auto& d : dates) {
        char out[16] = "";
        EXPECT_EQ(datetime_recognise_date(d.text, out, sizeof out), *d.want ? 1 : 0) << d.text;
        EXPECT_STREQ(out, d.want);
    }
    const struct {
        const char* text;
        const char* want;
    } times[] = {{"0130PM", "HHMMam"}, {"1330", "HHMM"}, {"01:30 AM", "HH:MM am"}, {"1:30", ""}};
    for (const auto& t : times) {
        char text[16];
        strcpy(text, t.text);
        char out[16] = "";
        EXPECT_EQ(datetime_recognise_time(text, out, sizeof out), *t.want ? 1 : 0) << t.text;
        EXPECT_STREQ(out, t.want);
    }
    char text[] = "01:30 AM";
    datetime_recognise_time(text, nullptr, 0);
    EXPECT_STREQ(text, "01:30 am");
}

TEST_F(DateTime, DayCodesAndMonths) {
    EXPECT_EQ(datetime_day_code("M-F"), 10);
    EXPECT_EQ(datetime_day_code("EVD"), 9);
    EXPECT_EQ(datetime_day_code("SAT"), 6);
    EXPECT_EQ(datetime_day_code("XYZ"), 0);
    EXPECT_EQ(datetime_month_days("Feb", 2024), 29);
    EXPECT_EQ(datetime_month_days("Feb", 1900), 28);
    EXPECT_EQ(datetime_month_days("Feb", 0), 28);
    EXPECT_EQ(datetime_month_days("Xyz", 2024), 0);
    EXPECT_STREQ(datetime_month_full_name("Sep"), "September");
    EXPECT_STREQ(datetime_month_full_name("SEP"), "");
    EXPECT_EQ(datetime_is_month_name("Mayday"), 1);
    EXPECT_EQ(datetime_is_month_name("MAY"), 0);
    int len = 0;
    EXPECT_EQ(datetime_find_month("SEPTEMBER 3", &len), 9);
    EXPECT_EQ(len, 9);
    EXPECT_EQ(datetime_find_month("sept", &len), 9);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(datetime_find_month("Smarch", &len), -1);

    char out[8], month[4] = "Dec", year[5] = "2099", yy[3] = "99";
    EXPECT_STREQ(datetime_next_month(out, month, year, yy, 0), "Jan-00");
    EXPECT_STREQ(month, "Dec");
    datetime_next_month(out, month, year, yy, 1);
    EXPECT_STREQ(month, "Jan");
    EXPECT_STREQ(year, "2100");
    EXPECT_STREQ(yy, "00");
    datetime_previous_month(out, month, year, yy, 1);
    EXPECT_STREQ(out, "Dec-99");
    EXPECT_STREQ(year, "2099");
    char unknown[4] = "Foo";
    EXPECT_STREQ(datetime_next_month(out, unknown, year, yy, 0), "Feb-99");
    char y2[5] = "1999", yy2[3] = "99";
    datetime_next_year(y2, yy2);
    EXPECT_STREQ(y2, "2000");
    EXPECT_STREQ(yy2, "00");
    datetime_previous_year(y2, yy2);
    datetime_previous_year(y2, yy2);
    EXPECT_STREQ(y2, "1998");
    EXPECT_STREQ(yy2, "98");
}

TEST_F(DateTime, LogStampForms) {
    platform::clock_set_fake(utc(2026, 12, 14, 15, 4, 5));
    char out[40];
    const struct {
        const char* cfg;
        int program;
        const char* want;
    } cases[] = {
        {"", 4, "14-DEC-26 03:04 pm "},
        {"USE_TIMESTAMP_SECONDS 1\n", 4, "14-DEC-26 03:04:05 pm "},
        {"USE_TIMESTAMP_24HOUR 1\nUSE_TIMESTAMP_SECONDS 1\n", 4, "14-DEC-26 15:04:05 "},
        {"", 8, "14-DEC-26 03:04:05 pm "},
        {"USE_TIMESTAMP_SECONDS 0\n", 8, "14-DEC-26 03:04 pm "},
        {"USE_TIMESTAMP_SECONDS 7\n", 4, "14-DEC-26 03:04:05 pm "},
    };
    for (const auto& c : cases) {
        root.write("home/tollgar/tollgar.cfg", c.cfg);
        program_type = c.program;
        datetime_load_stamp_format();
        EXPECT_STREQ(datetime_log_stamp(out), c.want) << c.cfg << c.program;
    }
    program_type = 4;
    root.write("home/tollgar/tollgar.cfg", "");
    datetime_load_stamp_format();
}

TEST_F(DateTime, StopwatchUsesTheClock) {
    platform::clock_set_fake(utc(2026, 1, 1));
    datetime_elapsed(1);
    platform::clock_advance_ms(61250);
    datetime_elapsed(2);
    EXPECT_EQ(datetime_elapsed(3), 61250);
    EXPECT_EQ(datetime_speak_text(0), 0);
}

}  // namespace
