// The server loop's housekeeping over simulated time: what the first pass
// runs, the 03:00 and 11:59 pm jobs, the hourly and minute tasks, the
// dial-token counter's wrap, the Hallbeck alarm fetch and one sync per hour,
// the old-message removal's result carried to the pass, and the command
// lines of the started programs.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "commands/loop/server_cleanups.h"
#include "commands/loop/server_countdown.h"
#include "commands/loop/server_housekeeping.h"
#include "database/records/small_records.h"
#include "database/records/stream_record.h"
#include "database/tables/core/field_util.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "database/tables/schedules/date.h"
#include "database/tables/system/syspa.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/start_services.h"
#include "engine/sign/engine_services.h"
#include "engine/sign/sign_clock.h"
#include "engine/state/device_drivers.h"
#include "foundation/datetime.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tests/commands/commands_fixture.h"
#include "tests/support/recording_spawner.h"

namespace commandstest {
namespace {

class Housekeeping : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
    }
    static long now() {
        return banner_update_current_time();
    }
    static int pass() {
        banner_update_current_time();
        return banner_loop_housekeeping();
    }
    static void advance_to(long when) {
        platform::clock_advance_ms((when - now()) * 1000);
    }
    static void syspa_byte(size_t offset, uint8_t value) {
        reinterpret_cast<unsigned char*>(db_syspa_record())[offset] = value;
    }
    // The started command lines of one script.
    static std::vector<std::string> lines_of(const testsupport::RecordingSpawner& s,
                                             const std::string& script) {
        std::vector<std::string> out;
        for (const std::string& l : s.command_lines())
            if (l.find(script) != std::string::npos) out.push_back(l);
        return out;
    }
    static bool started(const testsupport::RecordingSpawner& s, const std::string& line) {
        for (const std::string& l : s.command_lines())
            if (l.find(line) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Housekeeping, DialTokenCountsOneToFortyNineThenOne) {
    std::vector<int> seen;
    pass();
    pass();  // within the minute: not again
    EXPECT_EQ(dial_token_state().counter, 2);
    platform::clock_advance_ms(60 * 1000);
    for (int i = 0; i < 50; ++i) {
        pass();
        seen.push_back(dial_token_state().counter);
        platform::clock_advance_ms(60 * 1000);
    }
    // The first pass counted at once; forty-nine minutes later it is back at 1.
    EXPECT_EQ(seen[0], 3);
    EXPECT_EQ(seen[46], 49);
    EXPECT_EQ(seen[47], 1);
    EXPECT_EQ(seen[48], 2);
}

TEST_F(Housekeeping, ASimulatedDay) {
    testsupport::RecordingSpawner spawner;
    // An active sound meter: each sound-meter round sends it one request.
    _hardware* meter = device(HardwareKindCode(nullptr, 240), "METER1");
    meter->client_connected = 1;
    meter->client_pid = 4100;
    auto meter_requests = [&] { return int(answers("sd", "BB").size()); };
    dial_token_state().slots[5] = 7;
    dial_token_state().slots[6] = 0;
    pass();
    // The first pass: the tasks whose time starts at 0; not the 03:00 jobs.
    EXPECT_EQ(housekeeping_state().general_schedules, now() + 60);
    EXPECT_EQ(housekeeping_state().pretranslated, now() + 86400);  // ran, next in a day
    EXPECT_EQ(housekeeping_state().adc_staff, now() + 3600);
    EXPECT_FALSE(enginetest::logged("Checking UNREAD_VOICE_MAIL_DELETE_AFTER"));
    EXPECT_FALSE(enginetest::logged("Checking VANTREL_CLEANUP_AFTER"));
    EXPECT_EQ(meter_requests(), 0);  // only armed: 60 s on
    EXPECT_TRUE(spawner.starts().empty());
    EXPECT_FALSE(enginetest::logged("Resetting unused message numbers"));

    // Every 60 s the general schedules; the sound meters 60 s after start.
    platform::clock_advance_ms(59 * 1000);
    pass();
    EXPECT_EQ(housekeeping_state().general_schedules, now() + 1);
    platform::clock_advance_ms(1000);
    pass();
    EXPECT_EQ(housekeeping_state().general_schedules, now() + 60);
    EXPECT_EQ(meter_requests(), 1);

    // An hour after start: the extension-to-address script.
    advance_to(housekeeping_state().extension_to_address);
    pass();
    EXPECT_TRUE(started(spawner, "/home/tollgar/bin/tg_extension_to_address.sh"));

    // 03:00: the message-number reset and the daily clean-ups, once.
    const long three = GetDtsecForTime("0300am");
    const long late = GetDtsecForTime("1159pm");
    advance_to(three);
    pass();
    EXPECT_TRUE(enginetest::logged("Resetting unused message numbers"));
    EXPECT_EQ(dial_token_state().slots[5], 1);
    EXPECT_EQ(dial_token_state().slots[6], 0);
    for (const char* line : {"Checking UNREAD_VOICE_MAIL_DELETE_AFTER  deleted 0",
                             "Checking VANTREL_CLEANUP_AFTER not enabled.",
                             "Checking MOBILEAPP_CLEANUP_AFTER not enabled."})
        EXPECT_EQ(enginetest::count_logged(line), 1) << line;
    EXPECT_EQ(enginetest::count_logged("Checking CUSTOMERS_DELETE_AFTER , deleted 0"), 1);
    EXPECT_EQ(enginetest::count_logged("Checking REMOVE_OLD_MESSAGES_AFTER 0, deleted 0"), 1);
    pass();
    EXPECT_EQ(enginetest::count_logged("Resetting unused message numbers"), 1);
    EXPECT_EQ(enginetest::count_logged("Checking VANTREL_CLEANUP_AFTER not enabled."), 1);
    EXPECT_EQ(enginetest::count_logged("Checking CUSTOMERS_DELETE_AFTER , deleted 0"), 1);

    // 11:59 pm: the daily report, with the company option's place left empty.
    if (late > now()) advance_to(late);
    pass();
    const auto lines = spawner.command_lines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) {
                               return l.find("/home/tollgar/bin/tgreport.sh") != std::string::npos;
                           }),
              lines.end());
}

// The message table's removal, faked: how many old "ZX" records remain, and
// each call's arguments.
struct Remover {
    int remaining = 0;
    std::vector<std::string> calls;
};
Remover& remover() {
    static Remover r;
    return r;
}
int fake_remove_old(int kind, long age_seconds, int mode) {
    remover().calls.push_back(std::to_string(kind) + " " + std::to_string(age_seconds) + " " +
                              std::to_string(mode));
    if (remover().remaining <= 0) return 0;
    --remover().remaining;
    return 1;
}

class OldMessages : public Housekeeping {
  protected:
    std::string extra_config() override { return "REMOVE_OLD_MESSAGES_AFTER 30\n"; }
    void SetUp() override {
        Housekeeping::SetUp();
        remover() = Remover{};
        server_cleanups_set_remover(fake_remove_old);
    }
    void TearDown() override {
        server_cleanups_set_remover(nullptr);
        Housekeeping::TearDown();
    }
};

// A purge removes one old sent instance per pass with the result -1, then
// logs its total and returns to REMOVE_OLD_MESSAGES_AFTER at the next 03:00.
TEST_F(OldMessages, OnePerPassThenBackToDaily) {
    pass();  // the first pass; the removal waits for 03:00
    EXPECT_TRUE(remover().calls.empty());
    remover().remaining = 2;
    server_loop_state().pending_purge_days = 10;
    server_loop_state().next_old_message_removal = 0;  // a purge started
    EXPECT_EQ(pass(), -1);
    EXPECT_EQ(pass(), -1);
    EXPECT_EQ(pass(), 0);
    EXPECT_EQ(remover().calls,
              (std::vector<std::string>{"27 864000 2", "27 864000 2", "27 864000 2"}));
    EXPECT_TRUE(enginetest::logged("Checking REMOVE_OLD_MESSAGES_AFTER 10, deleted 2"));
    EXPECT_EQ(server_loop_state().pending_purge_days, -1);
    EXPECT_EQ(server_loop_state().next_old_message_removal, GetDtsecForTime("0300am"));
    // The daily run at 03:00 uses the key's age.
    advance_to(GetDtsecForTime("0300am"));
    EXPECT_EQ(pass(), 0);
    EXPECT_EQ(remover().calls.back(), "27 2592000 2");
    EXPECT_TRUE(enginetest::logged("Checking REMOVE_OLD_MESSAGES_AFTER 30, deleted 0"));
}

TEST_F(Housekeeping, HallbeckAlarmFetchOnceAndOneSyncPerHour) {
    ASSERT_NE(db_syspa_record(), nullptr);
    syspa_byte(1335, 1);
    testsupport::RecordingSpawner spawner;
    pass();
    // The alarm fetch once after start and the receiver sync, nothing else.
    auto lines = lines_of(spawner, "tghallbeck.sh");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("/home/tollgar/bin/tghallbeck.sh"), std::string::npos);
    EXPECT_EQ(lines[0].find("-GetAlarm"), std::string::npos);
    EXPECT_NE(lines[1].find("-GetAlarm -tgbannerPID"), std::string::npos);
    // An hour on, the receiver sync still runs (state 2): nothing new.
    platform::clock_advance_ms(3600 * 1000);
    pass();
    EXPECT_EQ(lines_of(spawner, "tghallbeck.sh").size(), 2u);
    // The sync reports done and the reader list is asked for: one script.
    housekeeping_state().receiver_sync = 0;
    housekeeping_state().reader_list_sync = 1;
    housekeeping_state().assets_sync = 1;
    platform::clock_advance_ms(3600 * 1000);
    pass();
    lines = lines_of(spawner, "tghallbeck.sh");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("-GetReaderList"), std::string::npos);
    EXPECT_EQ(housekeeping_state().reader_list_sync, 2);
    EXPECT_EQ(housekeeping_state().assets_sync, 1);
}

TEST_F(Housekeeping, HallbeckSkipFlagResetsTheRequest) {
    syspa_byte(1335, 1);
    const std::string dir = platform::rooted("/etc/tollgar");
    std::system(("mkdir -p '" + dir + "'").c_str());
    std::ofstream(dir + "/skip_hallbeck_reader_sync") << "1";
    housekeeping_state().reader_list_sync = 1;
    testsupport::RecordingSpawner spawner;
    pass();
    EXPECT_TRUE(enginetest::logged("Skipping Hallbeck GetReaderList Sync"));
    EXPECT_EQ(housekeeping_state().reader_list_sync, 0);
    // Only the alarm fetch started.
    EXPECT_EQ(lines_of(spawner, "tghallbeck.sh").size(), 1u);
}

// Countdown values go down by one, whole (1000 and 1500 keep every digit),
// never below 0; a value not flagged for countdown stays.
TEST_F(Housekeeping, CountdownValuesWrittenBackWhole) {
    struct Row {
        const char* name;
        const char* value;
        char flag;
        const char* after;
    } rows[] = {{"A", "999", 'Y', "998"}, {"B", "1000", 'Y', "999"}, {"C", "1500", 'Y', "1499"},
                {"D", "1", 'Y', "0"},     {"E", "0", 'Y', "0"},      {"F", "7", 'N', "7"}};
    std::vector<int> records;
    for (const Row& row : rows) {
        _forw* f = db_forw_record();
        std::memset(f, 0, sizeof *f);
        std::memcpy(f->res_id, db_system_code, 4);
        std::snprintf(f->dfw_stream, sizeof f->dfw_stream, "%11ld", 42L);
        devicetest::put(f->dfw_name, 20, row.name);
        std::snprintf(f->dfw_value, sizeof f->dfw_value, "%s", row.value);
        // The add flags a value for countdown by its kind.
        devicetest::put(f->dfw_kind, 20, row.flag == 'Y' ? "#countdown" : "text");
        const int r = db_forw_add();
        ASSERT_GT(r, 0);
        records.push_back(r);
    }
    BannerCountdownVariables();
    for (size_t i = 0; i < records.size(); ++i) {
        ASSERT_GT(db_forw_setcur(records[i]), 0);
        EXPECT_STREQ(db_forw_record()->dfw_value, rows[i].after) << rows[i].name;
    }
    BannerCountdownVariables();
    ASSERT_GT(db_forw_setcur(records[3]), 0);
    EXPECT_STREQ(db_forw_record()->dfw_value, "0");
    ASSERT_GT(db_forw_setcur(records[1]), 0);
    EXPECT_STREQ(db_forw_record()->dfw_value, "998");
}

// The door-controller check: a last check more than 30 s ago starts the
// status request; a recent one, a skip flag or an empty file does not.
TEST_F(Housekeeping, DoorControllerCheckWhenTheLastIsOld) {
    const int32_t on = 1;
    std::memcpy(reinterpret_cast<unsigned char*>(db_syspa_record()) + 1372, &on, sizeof on);
    const std::string dir = platform::rooted("/home/tollgar/public_html");
    std::system(("mkdir -p '" + dir + "'").c_str());
    auto write_last = [&](long when) {
        char day[16], date[32], hm[32], dtsec[16];
        std::snprintf(dtsec, sizeof dtsec, "%11ld", when);
        datetime_from_dtsec("DD-SSS-YY", "HHMMSS", day, date, hm, dtsec);
        const int h = (hm[0] - '0') * 10 + (hm[1] - '0');
        char time[32];
        std::snprintf(time, sizeof time, "%02d:%.2s:%.2s %s", h % 12 == 0 ? 12 : h % 12, hm + 2,
                      hm + 4, h < 12 ? "am" : "pm");
        std::ofstream(dir + "/adc_last_check.txt") << " " << date << " " << time << "\n";
    };
    testsupport::RecordingSpawner spawner;
    write_last(now() - 10);
    pass();
    EXPECT_TRUE(lines_of(spawner, "curl").empty());
    platform::clock_advance_ms(60 * 1000);
    write_last(now() - 300);
    pass();
    const auto lines = lines_of(spawner, "curl");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("/~tollgar/bin/adc.cgi?qrvcommand=CHECKSTATUS"), std::string::npos);
    // Within the minute: not again; with the skip flag: never.
    pass();
    std::ofstream(dir + "/adc_skip_last_check.txt") << "1";
    platform::clock_advance_ms(60 * 1000);
    pass();
    EXPECT_EQ(lines_of(spawner, "curl").size(), 1u);
}

// #ActiveSchedule: looked up once, read again when due; a vanished record
// is logged, and the next pass looks again (and finds none).
TEST_F(Housekeeping, ActiveScheduleLookedUpAndResetWhenDue) {
    _date* d = db_date_record();
    ASSERT_NE(d, nullptr);
    std::memset(d, 0, sizeof *d);
    std::memcpy(d->res_id, db_system_code, 4);
    d->ddt_kind[0] = 'S';
    std::memset(d->ddt_record, ' ', sizeof d->ddt_record);
    d->ddt_code[0] = 'P';
    const long due_at = now() + 120;
    std::snprintf(d->ddt_start_dtsec, sizeof d->ddt_start_dtsec, "%11ld", due_at);
    const int r = db_date_add();
    ASSERT_GT(r, 0);
    pass();
    EXPECT_EQ(housekeeping_state().active_schedule, due_at);
    EXPECT_EQ(housekeeping_state().active_schedule_record, r);
    // Due and still valid: cleared without a complaint, found again next pass.
    advance_to(due_at);
    pass();
    EXPECT_EQ(housekeeping_state().active_schedule, 0);
    EXPECT_FALSE(enginetest::logged("invalid #ActiveSchedule"));
    pass();
    EXPECT_EQ(housekeeping_state().active_schedule, due_at);
    // Due again with the record gone: logged; then none is found.
    ASSERT_EQ(db_date_setcur(r), r);
    db_date_delete();
    ASSERT_NE(db_date_setcur(r), r);
    platform::clock_advance_ms(1000);
    pass();
    EXPECT_TRUE(enginetest::logged("tgbanner invalid #ActiveSchedule information. Resetting timer."));
    pass();
    EXPECT_EQ(housekeeping_state().active_schedule, 1);
}

// With the Sonitor switch on, the daily Sonitor clean-up starts the table
// tool with the age and the two reports, one value per argument.
TEST_F(Housekeeping, SonitorCleanupArgumentVectors) {
    syspa_byte(1273, 1);
    testsupport::RecordingSpawner spawner;
    pass();
    EXPECT_TRUE(lines_of(spawner, "tgsonitor.sh").empty());
    advance_to(GetDtsecForTime("0300am"));
    pass();
    std::vector<std::vector<std::string>> seen;
    for (const testsupport::SpawnRecord& r : spawner.starts())
        if (r.argv[0].find("sonitor") != std::string::npos ||
            r.argv[0].find("dbsift") != std::string::npos)
            seen.push_back(r.argv);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[0][0].find("/home/tollgar/bin/dbsift"), std::string::npos);
    EXPECT_EQ(std::vector<std::string>(seen[0].begin() + 1, seen[0].end()),
              (std::vector<std::string>{"-sonitor_cleanup", "30"}));
    EXPECT_EQ(seen[1].back(), "-BatteryPercentReport");
    EXPECT_EQ(seen[2].back(), "-MonitorErrors");
}

// The clock setter's calls: "<device id> <record number>".
std::vector<std::string>& clock_sets() {
    static std::vector<std::string> v;
    return v;
}

class ClockSet : public Housekeeping {
  protected:
    void SetUp() override {
        Housekeeping::SetUp();
        set_board_time_reset();
        clock_sets().clear();
        EngineServices d{};
        d.set_board_time = [](_hardware* device, long) {
            char id[32];
            std::snprintf(id, sizeof id, "%.30s", device->device_id);
            std::string text = id;
            text.erase(text.find_last_not_of(' ') + 1);
            clock_sets().push_back(text + " " + std::to_string(device->record_number));
        };
        engine_services_divert(d);
    }
    _hardware* sign(const char* id, int mode, const char* node = "ROOM101",
                    const char* pager = "") {
        _hardware* d = device("VIRTL SIGN", id, [&](_hard& h) {
            tables::put(h.node_name, node);
            tables::put(h.pager_id, pager);
        });
        EXPECT_NE(d->display_slots, nullptr);
        d->clock_mode = mode;
        d->client_connected = 1;
        d->client_pid = 777;
        return d;
    }
};

TEST_F(ClockSet, ModesZeroToFourAreSetFiveIsLoggedSixIgnored) {
    for (int mode = 0; mode <= 6; ++mode) sign(("MODE" + std::to_string(mode)).c_str(), mode);
    sign("IDLE", 0)->client_pid = 0;  // client not active
    pass();
    EXPECT_TRUE(clock_sets().empty());  // the first run only arms the times
    EXPECT_EQ(banner_board_time_due[0], now() + 120);
    advance_to(banner_board_time_due[0]);
    pass();
    // The wireless sign has no pager id: it is set as mode 0.
    EXPECT_EQ(clock_sets().size(), 5u);
    for (const char* id : {"MODE0", "MODE1", "MODE2", "MODE3", "MODE4"})
        EXPECT_NE(std::find_if(clock_sets().begin(), clock_sets().end(),
                               [&](const std::string& c) { return c.rfind(std::string(id) + " ", 0) == 0; }),
                  clock_sets().end())
            << id;
    // Mode 5 logs at every run of the task: the arming run and this one.
    EXPECT_EQ(enginetest::count_logged("wireless time deviceid='MODE5"), 2);
    pass();  // not due again before the calibrate interval
    EXPECT_EQ(clock_sets().size(), 5u);
    EXPECT_EQ(enginetest::count_logged("wireless time deviceid='MODE5"), 2);
    EXPECT_EQ(banner_board_time_due[0], now() + banner_intervals().sign_calibrate_seconds);
}

TEST_F(ClockSet, WirelessSignsGoThroughTheNodesTimeTransmitterOnce) {
    sign("WIRELESS1", 2, "NODEW", "12345");
    sign("WIRELESS2", 2, "NODEW", "12346");
    const int transmitter = hardware("ALPHA TIME", "TIMESET", [](_hard& h) { tables::put(h.node_name, "NODEW"); });
    pass();
    advance_to(banner_board_time_due[1]);
    pass();
    ASSERT_EQ(clock_sets().size(), 1u);
    EXPECT_EQ(clock_sets()[0], "WIRELESS1 " + std::to_string(transmitter));
}

TEST_F(Housekeeping, RssFeedsArePolledAtTheirInterval) {
    _hardware* feed = device("RSS FEEDI", "NEWS");
    feed->client_connected = 1;
    feed->client_pid = 4444;
    device("RSS FEEDI", "RETIRED")->decommissioned = 1;
    pass();
    EXPECT_TRUE(enginetest::logged("RSS input checking 10 seconds or 0 minutes."));
    auto rs = [&] { return queued("Rs"); };
    ASSERT_EQ(rs().size(), 1u);
    EXPECT_EQ(std::atol(std::string(rs()[0].dwc_pid, 10).c_str()), 4444);
    platform::clock_advance_ms(9 * 1000);
    pass();
    EXPECT_EQ(rs().size(), 1u);
    platform::clock_advance_ms(1000);
    pass();
    EXPECT_EQ(rs().size(), 2u);
}

TEST_F(Housekeeping, TheTwoWatchdogsRunOnlyWhenArmed) {
    testsupport::RecordingSpawner spawner;
    pass();
    EXPECT_TRUE(lines_of(spawner, "strttgwatch.sh").empty());
    // Held off while a table backup runs.
    const std::string backup = platform::rooted("/tmp/dbbackup_active");
    std::system(("mkdir -p '" + platform::rooted("/tmp") + "'").c_str());
    std::ofstream(backup) << "1";
    housekeeping_state().extension_watchdog = now();
    pass();
    EXPECT_EQ(housekeeping_state().extension_watchdog, now() + 240 * 30);
    EXPECT_TRUE(lines_of(spawner, "strttgwatch.sh").empty());
    std::remove(backup.c_str());
    advance_to(housekeeping_state().extension_watchdog);
    pass();
    EXPECT_TRUE(enginetest::logged("tgwatch not communicating, restarting."));
    EXPECT_EQ(lines_of(spawner, "strttgwatch.sh").size(), 1u);

    syspa_byte(786, 1);
    housekeeping_state().sonitor_watchdog = now();
    pass();
    EXPECT_TRUE(enginetest::logged("Sonitor Lost connection."));
    EXPECT_EQ(housekeeping_state().sonitor_watchdog, now() + 600);
}

}  // namespace
}  // namespace commandstest
