// Engine timers, events and schedules: the timer reset, the clock routines,
// the event writer with its restart check, the due-time look-up and the
// conversion of weekday schedules under the fake clock.
#include "engine/timers/engine_timers.h"

#include <cstdlib>
#include <cstring>

#include "engine/state/engine_clock.h"
#include "engine/ports/start_services.h"
#include "engine/state/server_message_fields.h"
#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "foundation/datetime.h"
#include "tests/engine/server_engine_fixture.h"

namespace {

class EngineTimersTest : public servertest::ServerEngineTest {
  protected:
    void SetUp() override {
        ServerEngineTest::SetUp();
        engine_timers_reset();
    }
    // Sets the fake clock to today's local time of day (seconds after midnight).
    static long at_time_of_day(long seconds) {
        platform::clock_set_fake(1797243342);
        char today[kDtsecSize], now[kDtsecSize];
        datetime_today_dtsec(today);
        datetime_now_dtsec(now);
        const long midnight = std::atol(today);
        platform::clock_set_fake(1797243342 + (midnight + seconds - std::atol(now)));
        banner_update_current_time();
        return midnight;
    }
    // Every event of the table: "kind/phase due" texts.
    static std::vector<std::string> events() {
        std::vector<std::string> out;
        _event* e = db_event_record();
        for (int r = db_event_start_raw(); r > 0; r = db_event_next_raw())
            out.push_back(std::to_string(e->dev_kind) + "/" + std::to_string(e->dev_selector) + " " +
                          std::to_string(std::atol(e->dev_due)));
        return out;
    }
    // A date record of the message (class "B", key its record number).
    static void date(long message, const char* type, long start, long stop, char window,
                     const char* weekdays = "") {
        _date* d = db_date_record();
        std::memset(d, 0, sizeof *d);
        std::memcpy(d->res_id, "ABC", 4);
        std::memcpy(d->ddt_kind, "B", 2);
        std::snprintf(d->ddt_record, 12, "%11ld", message);
        std::memcpy(d->ddt_code, type, 2);
        std::snprintf(d->ddt_start_dtsec, 12, "%11ld", start);
        std::snprintf(d->ddt_end_dtsec, 12, "%11ld", stop);
        std::memcpy(d->ddt_weekdays, weekdays, std::strlen(weekdays));
        d->ddt_range_marker = std::uint8_t(window);
        ASSERT_GT(db_date_add(), 0);
    }
};

TEST_F(EngineTimersTest, ResetTimersByKind) {
    for (timer_kind* t = timer_kind_table; t->kind; ++t) t->due = 500;
    timer_kind_table[1].due = -4;  // "DAILY START": not positive, stays
    EventResetTimers(5);
    int zero = 0;
    for (timer_kind* t = timer_kind_table; t->kind; ++t)
        if (t->due == 0) {
            ++zero;
            EXPECT_EQ(t->kind, 5) << t->name;
        }
    EXPECT_EQ(zero, 2);
    EXPECT_EQ(banner_timer_reload, 0);
    EventResetTimers(7);
    EXPECT_EQ(banner_timer_reload, 1);
    EventResetTimers(-1);
    for (timer_kind* t = timer_kind_table; t->kind; ++t) EXPECT_LE(t->due, 0) << t->name;
    EXPECT_EQ(timer_kind_table[1].due, -4);
    EXPECT_EQ(timer_kind_table[TIMER_KIND_COUNT].kind, 0);
    EXPECT_STREQ(timer_kind_table[TIMER_KIND_COUNT - 1].name, "RESEND USER DEVICES");
}

TEST_F(EngineTimersTest, ClockRoutines) {
    long midnight = at_time_of_day(23 * 3600 + 59 * 60 + 30);
    EXPECT_EQ(GetDtsecForTime("1159pm"), midnight + 86400 + 23 * 3600 + 59 * 60);
    midnight = at_time_of_day(10 * 3600 + 15 * 60 + 42);
    EXPECT_EQ(GetCurrentDtsec(300), midnight + 10 * 3600 + 20 * 60);
    EXPECT_EQ(banner_process_hook(1, 2), 0);
}

TEST_F(EngineTimersTest, NextDueFindsTheFirstEventOfKindAndPhase) {
    at_time_of_day(9 * 3600);
    EXPECT_EQ(banner_process_next_due(3, 1), banner_current_time() + 300);
    file_message("SCHED");
    const long t = banner_current_time();
    const std::string start = std::to_string(t + 100), stop = std::to_string(t + 200);
    banner_event_add(3, "S", "B", (" " + start).c_str(), (" " + stop).c_str(), 0, 0, "", nullptr, 0);
    EXPECT_EQ(banner_process_next_due(3, 1), t + 100);
    EXPECT_EQ(banner_process_next_due(3, 2), t + 200);
    EXPECT_EQ(banner_process_next_due(1, 1), t + 300);
    // The record carries the message's values at their places.
    _event* e = db_event_record();
    EXPECT_EQ(e->dev_type[0], 'B');
    EXPECT_EQ(e->dev_blank[0], 'S');
}

TEST_F(EngineTimersTest, NextDueOfAnUnreadTableIsDueAtOnce) {
    at_time_of_day(9 * 3600);
    file_message("EVACUATE");
    const long t = banner_current_time();
    // The alert's stop is due in half a minute.
    const std::string stop = " " + std::to_string(t + 30);
    banner_event_add(4, "S", "B", "", stop.c_str(), 0, 0, "", nullptr, 0);
    // A read the table refused (a locked table) is no "nothing due": the
    // stop is looked for again at once, not five minutes on.
    isam_sqlite_inject_error_on("EVNT", ISAM_ERR_IO, 1);
    EXPECT_EQ(banner_process_next_due(4, 2), t);
    isam_sqlite_inject_error_on("EVNT", 0, 0);
    EXPECT_EQ(banner_process_next_due(4, 2), t + 30);
    // Nothing of the kind in a table read whole: five minutes on.
    EXPECT_EQ(banner_process_next_due(1, 1), t + 300);
}

// The event records as the server's message processing reads them back: each
// field at its place in the stored record, for the start and the stop.
TEST_F(EngineTimersTest, EventRecordsCarryEachValueAtItsPlace) {
    at_time_of_day(9 * 3600);
    const long t = banner_current_time();
    const long message = file_message("LAYOUT", [](_bann& b) {
        devicetest::put(b.dbn_pin, int(sizeof b.dbn_pin), "PIN42");
        devicetest::put(b.dbn_launched_by, int(sizeof b.dbn_launched_by), "LAUNCHER");
        b.dbn_priority = 11;
        b.dbn_later_priority = 12;
        b.dbn_priority_hold = 13;
        b.dbn_duration = 14;
        b.dbn_source_record = 4321;
    });
    date(message, "D", t, t + 60, ' ', "1YyN0 E");
    const int date_record = db_date_getcur();
    ASSERT_GT(date_record, 0);
    char start[12], stop[12];
    std::snprintf(start, sizeof start, "%11d", int(t + 10));
    std::snprintf(stop, sizeof stop, "%11d", int(t + 100));
    ASSERT_GT(banner_event_add(3, "SX", "BQ", start, stop, 0, 77, "", nullptr, 88), 0);

    std::vector<std::string> stored;
    for (int r = db_event_start_raw(); r > 0; r = db_event_next_raw())
        stored.emplace_back(reinterpret_cast<const char*>(db_event_record()), sizeof(_event));
    ASSERT_EQ(stored.size(), 2u);
    const auto i32 = [](const std::string& record, std::size_t at) {
        std::int32_t v;
        std::memcpy(&v, record.data() + at, sizeof v);
        return v;
    };
    const auto text = [](const std::string& record, std::size_t at, std::size_t width) {
        return std::string(record.c_str() + at, strnlen(record.c_str() + at, width));
    };
    char message_number[12];
    std::snprintf(message_number, sizeof message_number, "%11ld", message);
    for (const std::string& e : stored) {
        const int phase = e[66];
        SCOPED_TRACE(phase);
        ASSERT_TRUE(phase == 1 || phase == 2);
        EXPECT_EQ(text(e, 0, 4), "ABC");
        EXPECT_EQ(text(e, 4, 12), phase == 1 ? start : stop);
        EXPECT_EQ(text(e, 16, 12), message_number);
        EXPECT_EQ(text(e, 28, 11), "LAUNCHER  ");
        EXPECT_EQ(text(e, 39, 11), "PIN42     ");
        EXPECT_EQ(std::atol(text(e, 50, 12).c_str()), t);
        EXPECT_EQ(e[62], 3);
        EXPECT_EQ(e.substr(64, 2), std::string("B\0", 2));
        EXPECT_EQ(text(e, 68, 12), "       4321");
        EXPECT_EQ(i32(e, 80), 11);
        EXPECT_EQ(i32(e, 84), 12);
        EXPECT_EQ(i32(e, 88), 13);
        EXPECT_EQ(i32(e, 92), 14);
        EXPECT_EQ(i32(e, 96), date_record);
        EXPECT_EQ(i32(e, 100), t + 10);
        EXPECT_EQ(i32(e, 104), t + 100);
        EXPECT_EQ(i32(e, 108), 0x7);  // "1", "Y" and "y" of "1YyN0 E"
        EXPECT_EQ(e.substr(112, 7), "1YyN0 E");
        EXPECT_EQ(i32(e, 124), 77);
        EXPECT_EQ(e.substr(128, 4), std::string("   \0", 4));
        EXPECT_EQ(e.substr(132, 2), std::string("S\0", 2));
        EXPECT_EQ(i32(e, 136), 88);
    }
}

TEST_F(EngineTimersTest, RestartWritesOnlyTheStopOnceStarted) {
    at_time_of_day(9 * 3600);
    const long t = banner_current_time();
    char start[12], stop[12];
    std::snprintf(start, sizeof start, "%11d", int(t + 10));
    std::snprintf(stop, sizeof stop, "%11d", int(t + 100));
    file_message("EARLY", [&](_bann& b) { b.dbn_start_time = std::int32_t(t); });
    banner_event_add(3, "S", "B", start, stop, 1, 0, "", nullptr, 0);
    EXPECT_EQ(events().size(), 2u);
    EventDeleteAllOfKind(3);
    file_message("LATE", [&](_bann& b) { b.dbn_start_time = std::int32_t(t + 10); });
    banner_event_add(3, "S", "B", start, stop, 1, 0, "", nullptr, 0);
    EXPECT_EQ(events(), std::vector<std::string>{"3/2 " + std::to_string(t + 100)});
    EXPECT_TRUE(enginetest::logged("RESTART detected message had already started"));
}

TEST_F(EngineTimersTest, WeekdaySchedules) {
    const long midnight = at_time_of_day(9 * 3600);
    const long now = banner_current_time();
    // A message whose bounding period has already ended: nothing.
    const long ended = file_message("ENDED", [](_bann& b) { std::memcpy(b.dbn_kind, "SC", 3); });
    date(ended, "P", now - 7200, now - 3600, 'D');
    date(ended, "D", midnight + 8 * 3600, midnight + 17 * 3600, 0, "1111111");
    // A message without a bounding period: every flagged weekday gets its
    // window, as if bounded until 1999999999.
    const long open = file_message("OPEN", [](_bann& b) { std::memcpy(b.dbn_kind, "SC", 3); });
    date(open, "D", midnight + 8 * 3600, midnight + 17 * 3600, 0, "YNY nn ");
    // A plain period of a third message gives a STANDARD pair.
    const long plain = file_message("PLAIN", [](_bann& b) { std::memcpy(b.dbn_kind, "SC", 3); });
    date(plain, "P", now + 60, now + 600, 0);
    banner_initialize_schedules(0);
    int daily = 0, standard = 0;
    _event* e = db_event_record();
    for (int r = db_event_start_raw(); r > 0; r = db_event_next_raw()) {
        const long parent = std::atol(e->dev_parent);
        EXPECT_NE(parent, ended);
        if (e->dev_kind == 1) {
            ++daily;
            EXPECT_EQ(parent, open);
        }
        if (e->dev_kind == 3) {
            ++standard;
            EXPECT_EQ(parent, plain);
        }
    }
    EXPECT_EQ(daily, 4);  // two weekdays, start and stop each
    EXPECT_EQ(standard, 2);
}

TEST_F(EngineTimersTest, ShutoffSchedulesAndTheirEnd) {
    at_time_of_day(9 * 3600);
    const long now = banner_current_time();
    const auto shutoff = [](long start, long stop) {
        _date* d = db_date_record();
        std::memset(d, 0, sizeof *d);
        std::memcpy(d->res_id, "ABC", 4);
        std::memcpy(d->ddt_kind, "D", 2);
        std::memcpy(d->ddt_code, "P", 2);
        std::snprintf(d->ddt_start_dtsec, 12, "%11d", int(start));
        std::snprintf(d->ddt_end_dtsec, 12, "%11d", int(stop));
        ASSERT_GT(db_date_add(), 0);
    };
    shutoff(now + 60, now + 120);
    shutoff(now - 120, now - 60);  // over: nothing
    banner_shutoff_state().active = 1;
    banner_initialize_schedules(0);
    EXPECT_EQ(banner_shutoff_state().active, 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"5/1 " + std::to_string(now + 60),
                                                  "5/2 " + std::to_string(now + 120)}));
}

}  // namespace
