// Message events and general schedules over seeded tables: the normal-stop
// event's due time (never for no duration, the alternate duration first, 8
// hours for a QRV list), a message that ran out while the server was down
// cancelled with "LT", the schedule rows of a week (weekday rows only Monday
// to Friday, the daily shut-off), a schedule on a "VL" message refused, the
// device update times, the node-control commands "sm" and "FU" and the
// daily shut-off report.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_lists/command_list_operations.h"
#include "commands/launch/message_events.h"
#include "commands/loop/server_housekeeping.h"
#include "database/tables/core/field_util.h"
#include "database/tables/people/staff.h"
#include "database/tables/schedules/date.h"
#include "database/tables/schedules/event.h"
#include "database/tables/schedules/gsch.h"
#include "database/tables/system/syspa.h"
#include "engine/sign/node_delivery.h"
#include "engine/timers/engine_timers.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "tests/commands/commands_fixture.h"
#include "tests/support/recording_spawner.h"

namespace commandstest {
namespace {

class MessageEvents : public CommandsTest {
  protected:
    std::string extra_config() override { return "GSCHISAM /home/tollgar/database/gschisam\n"; }
    void SetUp() override {
        CommandsTest::SetUp();
        ASSERT_EQ(db_gsch_init(), 0);
    }
    void TearDown() override {
        banner_shutoff_state() = BannerShutoffState{};
        db_gsch_close();
        CommandsTest::TearDown();
    }
    // The "B" event of the message record, read back.
    static bool stop_event(long record, _event& out) {
        _event* e = db_event_record();
        for (int r = db_event_start_raw(); r > 0; r = db_event_next_raw())
            if (e->dev_type[0] == 'B' && tables::number(e->dev_parent) == record) {
                out = *e;
                return true;
            }
        return false;
    }
    static void schedule(const char* pin, const char* code, const char* day, long key,
                         const char* message = "", const char* directory = "",
                         unsigned char exempt = 0) {
        _gsch* g = db_gsch_record();
        std::memset(g, 0, sizeof *g);
        std::memcpy(g->res_id, db_system_code, 4);
        tables::put(g->dgs_name, pin);
        tables::put_recno(g->dgs_time, key);
        tables::put(g->dgs_operation, code);
        tables::put(g->dgs_day, day);
        tables::put(g->dgs_target, message);
        tables::put(g->dgs_target2, directory);
        g->dgs_option = exempt;
        ASSERT_GT(db_gsch_add(), 0);
    }
    // A staff record of the PIN: a scheduled launch runs only for one.
    static void staff(const char* pin) {
        _staff* s = db_staff_record();
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, db_system_code, 4);
        string_copy_pad(s->dsf_pin, pin, sizeof s->dsf_pin);
        ASSERT_GT(db_staff_add(), 0);
    }
    // A message definition of the directory ALERTS that a schedule row may
    // launch; its record number.
    static long definition(const char* name) {
        return file_message(name, [](_bann& b) {
            std::memcpy(b.dbn_kind, "LF", 3);
            b.dbn_role = 'T';
        });
    }
    // How many launches of the definition the schedule made: its requests
    // still waiting, and the instances those carried out became.
    int launches(long record) {
        int n = 0;
        for (const _wtc& w : answers("LL", "BB")) n += w.dwc_record_num == record;
        return n + int(instance_values(record, "#pin").size());
    }
    // Local weekday and seconds since midnight (whole minutes) of the clock.
    static void local_now(int& weekday, long& seconds) {
        const time_t t = platform::clock_time();
        std::tm tm{};
        localtime_r(&t, &tm);
        weekday = tm.tm_wday;
        seconds = tm.tm_hour * 3600L + tm.tm_min * 60L;
    }
};

TEST_F(MessageEvents, NormalStopDueTimes) {
    struct Case {
        const char* what;
        int duration, alternate, eight_hours;
        long added;  // -1: never
    };
    for (const Case& c : {Case{"no duration", 0, 0, 0, -1}, Case{"duration", 600, 0, 0, 600},
                          Case{"alternate first", 600, 120, 0, 120},
                          Case{"QRV list of no expiry", 0, 0, 1, 28800}}) {
        SCOPED_TRACE(c.what);
        const long r = file_message(c.what, [&](_bann& b) {
            b.dbn_duration = c.duration;
            b.dbn_num_1204 = c.alternate;
            b.dbn_limit_1196 = 7;
        });
        const long now = banner_update_current_time();
        EXPECT_EQ(banner_event_add_normal_stop(c.eight_hours), 1);
        _event e{};
        ASSERT_TRUE(stop_event(r, e));
        if (c.added < 0) {
            EXPECT_EQ(std::string(e.dev_due, 11), " 1999999999");
        } else {
            EXPECT_EQ(tables::number(e.dev_due), now + c.added);
        }
        EXPECT_EQ(e.dev_kind, 4);
        EXPECT_EQ(e.dev_selector, 2);
        if (c.eight_hours) {
            EXPECT_EQ(e.dev_duration, 28800);
        }
    }
    // Kinds that never end by time and linked copies get no event.
    const long sc = file_message("SCREEN", [](_bann& b) { std::memcpy(b.dbn_kind, "SC", 3); });
    EXPECT_EQ(banner_event_add_normal_stop(0), 1);
    const long linked = file_message("COPY", [](_bann& b) { b.dbn_num_1128 = 99999; });
    EXPECT_EQ(banner_event_add_normal_stop(0), 1);
    _event e{};
    EXPECT_FALSE(stop_event(sc, e));
    EXPECT_FALSE(stop_event(linked, e));
}

TEST_F(MessageEvents, AMessageThatRanOutWhileTheServerWasDownIsCancelled) {
    banner_engine_texts().restart_redisplay = 1;
    const long now = banner_update_current_time();
    const long expired = file_message("OLD", [&](_bann& b) {
        b.dbn_duration = 60;
        tables::put_recno(b.dbn_launch_dtsec, now - 3600);
    });
    EXPECT_EQ(banner_event_add_normal_stop(0), 0);
    _event e{};
    EXPECT_FALSE(stop_event(expired, e));
    ASSERT_EQ(queued("LT").size(), 1u);
    EXPECT_EQ(queued("LT")[0].dwc_record_num, expired);
    EXPECT_TRUE(enginetest::logged("Restart detected expired message"));

    // One still running keeps its end from its launch time.
    const long running = file_message("NEW", [&](_bann& b) {
        b.dbn_duration = 7200;
        tables::put_recno(b.dbn_launch_dtsec, now - 3600);
    });
    EXPECT_EQ(banner_event_add_normal_stop(0), 1);
    ASSERT_TRUE(stop_event(running, e));
    EXPECT_EQ(tables::number(e.dev_due), now + 3600);
    banner_engine_texts().restart_redisplay = 0;
}

TEST_F(MessageEvents, AWeekOfSchedulesRunsWeekdayRowsOnlyMondayToFriday) {
    int weekday = 0;
    long seconds = 0;
    local_now(weekday, seconds);
    staff("1001");
    const long every = definition("EVERY DAY");
    const long weekdays_only = definition("WEEKDAYS");
    const long saturday = definition("SATURDAY");
    const long later = definition("A MINUTE LATER");
    schedule("1001", "LAUNCHL", "EVD", general_schedule_every_day_key(seconds), "EVERY DAY",
             "ALERTS");
    schedule("1001", "LAUNCHL", "M-F", general_schedule_weekday_key(seconds), "WEEKDAYS", "ALERTS");
    schedule("1001", "LAUNCHL", "SAT", general_schedule_weekly_key(6, seconds), "SATURDAY",
             "ALERTS");
    schedule("1001", "LAUNCHL", "EVD", general_schedule_every_day_key(seconds + 60),
             "A MINUTE LATER", "ALERTS");
    int weekdays = 0;
    for (int day = 0; day < 7; ++day) {
        local_now(weekday, seconds);
        if (weekday >= 1 && weekday <= 5) ++weekdays;
        banner_update_current_time();
        check_general_schedule();
        platform::clock_advance_ms(86400 * 1000LL);
    }
    EXPECT_EQ(launches(every), 7);
    EXPECT_EQ(launches(weekdays_only), weekdays);
    EXPECT_EQ(weekdays, 5);
    EXPECT_EQ(launches(saturday), 1);
    EXPECT_EQ(launches(later), 0);
}

// The loop looks at the schedules 60 s after its last look, and a pass comes
// when it comes: a look at the end of one minute and the next a second late
// steps over the minute between. That minute's rows still run, once.
TEST_F(MessageEvents, AMinuteTheLoopSteppedOverStillRunsItsSchedules) {
    testsupport::RecordingSpawner spawner;
    staff("1001");
    const long once = definition("ONCE");
    const long every = definition("EVERY DAY");
    const long stay = definition("STAY");
    long now = banner_update_current_time();
    platform::clock_advance_ms((59 - now % 60) * 1000LL);  // the last second of a minute
    now = banner_update_current_time();
    const long skipped = now - now % 60 + 60;  // the minute the loop steps over
    int weekday = 0;
    long seconds = 0;
    local_now(weekday, seconds);
    schedule("1001", "LAUNCHL", "MON", skipped, "ONCE", "ALERTS");
    schedule("1001", "LAUNCHL", "EVD", general_schedule_every_day_key((seconds + 60) % 86400),
             "EVERY DAY", "ALERTS");
    schedule("1001", "LAUNCHL", "MON", skipped - 120, "STAY", "ALERTS");  // before the first look
    banner_loop_housekeeping();
    EXPECT_EQ(launches(once), 0);
    platform::clock_advance_ms(61 * 1000);  // the pass after the next due time, a second late
    banner_update_current_time();
    banner_loop_housekeeping();
    EXPECT_EQ(launches(once), 1);
    EXPECT_EQ(launches(every), 1);
    platform::clock_advance_ms(60 * 1000);
    banner_update_current_time();
    banner_loop_housekeeping();
    EXPECT_EQ(launches(once), 1);
    EXPECT_EQ(launches(every), 1);
    EXPECT_EQ(launches(stay), 0);  // the engine's first look catches up nothing
}

TEST_F(MessageEvents, TheDailyShutOffSkipsRowsThatAreNotExempt) {
    int weekday = 0;
    long seconds = 0;
    local_now(weekday, seconds);
    const long now = banner_update_current_time();
    staff("1001");
    const long plain = definition("PLAIN");
    const long exempt = definition("EXEMPT");
    const long once = definition("ONCE");
    schedule("1001", "LAUNCHL", "EVD", general_schedule_every_day_key(seconds), "PLAIN", "ALERTS");
    schedule("1001", "LAUNCHL", "EVD", general_schedule_every_day_key(seconds), "EXEMPT", "ALERTS",
             'E');
    // A one-time row of this minute.
    schedule("1001", "LAUNCHL", "MON", now - now % 60, "ONCE", "ALERTS");
    banner_shutoff_state().active = 1;
    check_general_schedule();
    EXPECT_EQ(launches(plain), 0);
    EXPECT_EQ(launches(exempt), 1);
    EXPECT_EQ(launches(once), 1);  // one-time rows always run
    EXPECT_TRUE(enginetest::logged("GENERAL SCHEDULE not executed due to DAILY_SHUTOFF."));
}

TEST_F(MessageEvents, TheDailyShutOffReportNamesItsStartAndEnd) {
    _date* d = db_date_record();
    ASSERT_NE(d, nullptr);
    std::memset(d, 0, sizeof *d);
    std::memcpy(d->res_id, db_system_code, 4);
    d->ddt_kind[0] = 'D';
    // 14 November 2023 22:13 to 15 November 06:00 (UTC), as dtsec.
    std::snprintf(d->ddt_start_dtsec, sizeof d->ddt_start_dtsec, "%11ld", 1384467180L);
    std::snprintf(d->ddt_end_dtsec, sizeof d->ddt_end_dtsec, "%11ld", 1384495200L);
    ASSERT_GT(db_date_add(), 0);
    const long record = db_date_getcur();
    tgbanner_daily_shutoff_report(record, "NIGHT SHUT-OFF");
    EXPECT_TRUE(enginetest::logged("tgbanner_daily_shutoff_report() 'NIGHT SHUT-OFF' "
                                   "start='14-NOV-23 10:13 pm' end='15-NOV-23 06:00 am'"));
    // A record that does not exist reports nothing.
    const int reports = enginetest::count_logged("tgbanner_daily_shutoff_report()");
    tgbanner_daily_shutoff_report(record + 1, "GONE");
    tgbanner_daily_shutoff_report(0, "NONE");
    EXPECT_EQ(enginetest::count_logged("tgbanner_daily_shutoff_report()"), reports);
}

TEST_F(MessageEvents, AScheduleOnAVoiceLaunchIsRefused) {
    _staff* s = db_staff_record();
    std::memset(s, 0, sizeof *s);
    std::memcpy(s->res_id, db_system_code, 4);
    string_copy_pad(s->dsf_pin, "1001", sizeof s->dsf_pin);
    ASSERT_GT(db_staff_add(), 0);
    file_message("EVAC", [](_bann& b) {
        std::memcpy(b.dbn_kind, "VL", 3);
        b.dbn_role = 'T';
    });
    const long before = db_bann_getcur();
    BannerRunGeneralSchedules(0, "MON", 1800000000);  // nothing at that key
    schedule("1001", "LAUNCHL", "MON", 1800000000, "EVAC", "ALERTS");
    BannerRunGeneralSchedules(0, "MON", 1800000000);
    EXPECT_TRUE(enginetest::logged("GENERAL SCHEDULE cannot operate on: EVAC VL ALERTS"));
    EXPECT_TRUE(queued("BN").empty());
    (void)before;
}

TEST_F(MessageEvents, AScheduledLaunchQueuesItAndLeavesTheDefinitionAsStored) {
    _staff* s = db_staff_record();
    std::memset(s, 0, sizeof *s);
    std::memcpy(s->res_id, db_system_code, 4);
    string_copy_pad(s->dsf_pin, "1001", sizeof s->dsf_pin);
    ASSERT_GT(db_staff_add(), 0);
    const long evac = file_message("EVAC", [](_bann& b) {
        std::memcpy(b.dbn_kind, "LF", 3);
        b.dbn_role = 'T';
        tables::put(b.dbn_pin, "SENDER");
        b.dbn_stream = 0;
    });
    schedule("1001", "LAUNCHL", "MON", 1800000000, "EVAC", "ALERTS");
    schedule("9999", "LAUNCHL", "MON", 1800000000, "EVAC", "ALERTS");  // no staff record
    BannerRunGeneralSchedules(0, "MON", 1800000000);
    const auto ll = answers("LL", "BB");
    ASSERT_EQ(ll.size(), 1u);
    EXPECT_EQ(ll[0].dwc_record_num, evac);
    ASSERT_EQ(db_bann_setcur(int(evac)), evac);
    EXPECT_TRUE(tables::same_as(db_bann_record()->dbn_pin, "SENDER"));
    EXPECT_EQ(std::string(command_list_current().acting_pin, 4), "1001");
}

// Two rows of one minute launch the same message for two persons before the
// loop carries out either launch: each instance names its own person.
TEST_F(MessageEvents, TwoRowsOfOneMinuteLaunchTheMessageEachForItsOwnPerson) {
    define_variable("#firstname", "#text");
    std::memcpy(db_syspa_record()->node_name, wtc_node_name, sizeof wtc_node_name);
    for (const auto& [pin, first] : {std::pair{"1001", "AN\xc9LIE"}, std::pair{"1002", "BRUNO"}}) {
        staff(pin);
        db_staff_find_pin(pin);
        string_copy_pad(db_staff_record()->dsf_first_name, first,
                        sizeof db_staff_record()->dsf_first_name);
        ASSERT_GE(db_staff_write(), 0);
    }
    const long shift = file_message("SHIFT START", [](_bann& b) {
        std::memcpy(b.dbn_kind, "LF", 3);
        b.dbn_role = 'T';
        tables::put(b.dbn_pin, "SENDER");
    });
    schedule("1001", "LAUNCHL", "MON", 1800000000, "SHIFT START", "ALERTS");
    schedule("1002", "LAUNCHL", "MON", 1800000000, "SHIFT START", "ALERTS");
    BannerRunGeneralSchedules(0, "MON", 1800000000);
    for (int pass = 0; pass < 6 && !(answers("LL", "BB").empty() && answers("BN", "BB").empty());
         ++pass)
        check_banner_commands();
    EXPECT_EQ(instance_values(shift, "#firstname"),
              (std::vector<std::string>{"AN\xc9LIE", "BRUNO"}));
}

TEST_F(MessageEvents, DevicesWhoseUpdateTimeHasPassedAreShownAgain) {
    const long now = banner_update_current_time();
    _hardware* due = device("VIRTL SIGN", "DUE");
    _hardware* later = device("VIRTL SIGN", "LATER");
    _hardware* none = device("VIRTL SIGN", "NONE");
    due->next_update_time = int32_t(now - 1);
    later->next_update_time = int32_t(now + 60);
    for (_hardware* d : {due, later, none}) d->update = 0;
    BannerCheckDeviceUpdateTimes();
    EXPECT_EQ(due->update, 1);
    EXPECT_EQ(due->next_update_time, 0);
    EXPECT_EQ(later->update, 0);
    EXPECT_EQ(later->next_update_time, now + 60);
    EXPECT_EQ(none->update, 0);
}

TEST_F(MessageEvents, NodeControlGoesToTheFirstConnectedDeviceExceptAnUpdateBehindAnOfflineOne) {
    device("VIRTL SIGN", "FIRST", [](_hard& h) { tables::put(h.node_name, "NODEA"); });
    _hardware* second = device("VIRTL SIGN", "SECOND", [](_hard& h) { tables::put(h.node_name, "NODEA"); });
    second->banner_pid = 4321;
    second->banner_wpid = 99;
    auto request = [&](const char* code) {
        const long r = queue(code);
        ASSERT_EQ(db_wtc_setcur(int(r)), r);
        devicetest::put(db_wtc_record()->dwc_return_node, 16, "NODEA");
        db_wtc_write();
        ASSERT_EQ(db_wtc_setcur(int(r)), r);
    };
    request("sm");
    const long sm_record = db_wtc_getcur();
    execute_force_stop_tgmon();
    EXPECT_FALSE(exists(sm_record));
    EXPECT_TRUE(enginetest::logged("execute_force_stop_tgmon() skipping 'NODEA' pid=0 wpid=0."));
    EXPECT_TRUE(enginetest::logged("execute_force_stop_tgmon() for node 'NODEA'."));
    ASSERT_EQ(answers("sm", "BB").size(), 1u);

    request("FU");
    execute_force_update();
    EXPECT_TRUE(enginetest::logged("execute_force_update() skipping offline 'NODEA' pid=0 wpid=0."));
    EXPECT_TRUE(enginetest::logged("execute_force_update() 'NODEA' not found."));
    EXPECT_TRUE(queued("FU").empty());
}

}  // namespace
}  // namespace commandstest
