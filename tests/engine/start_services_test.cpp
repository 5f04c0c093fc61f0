// Start-up and restart services on the local tables: intervals, players,
// queued calls, stale dial requests, the database node's restart walk, and
// the start of a workstation's engine.
#include "engine/ports/start_services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/hardware/device_list.h"
#include "engine/node/banner_init.h"
#include "engine/ports/device_ports.h"
#include "engine/sign/node_delivery.h"
#include "engine/state/node_state.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"
#include "tests/support/disk_faults.h"

namespace {

using devicetest::record;
using enginetest::logged;

class StartServices : public devicetest::DeviceTest {
  protected:
    // A work-queue record of this system as given; its record number.
    int queue(const char* command, const char* source, const char* destination, long message,
              const char* node = "ROOM101") {
        _wtc& w = *db_wtc_record();
        std::memset(&w, 0, sizeof w);
        std::memcpy(w.res_id, "ABC", 4);
        string_copy_max(w.dwc_rec_type, command, 3);
        string_copy_max(w.dwc_msg_source, source, 3);
        string_copy_max(w.dwc_msg_destin, destination, 3);
        string_copy_pad(w.dwc_node_name, node, 16);
        std::memcpy(w.dwc_priority, "998", 4);
        datetime_now_dtsec(w.dwc_dtsec);
        w.dwc_record_num = int32_t(message);
        string_copy_max(w.dwc_guon_table, "PIN7", 12);
        string_copy_max(w.dwc_data, "5551234", 31);
        const int n = db_wtc_add();
        EXPECT_GT(n, 0);
        return n;
    }
    // A message record, active or not, launched `age` seconds ago.
    int message(const char* name, bool active, long age, long duration) {
        _bann& m = *db_bann_record();
        std::memset(&m, 0, sizeof m);
        std::memcpy(m.res_id, "ABC", 4);
        string_copy_pad(m.dbn_name, name, 31);
        string_copy_pad(m.dbn_pin, "PIN7", 11);
        string_copy_max(m.dbn_status, active ? "ACTIVE     " : "NOTACTIVE  ", 12);
        datetime_format_dtsec(m.dbn_launch_dtsec, 12, banner_update_current_time() - age);
        m.dbn_duration = int32_t(duration);
        const int n = db_bann_add();
        EXPECT_GT(n, 0);
        return n;
    }
};

TEST_F(StartServices, IntervalsFromTheSystemRecordAndTheConfiguration) {
    configure("TNPP_ALWAYS_CONNECT 0\nANALOG_CALL_PROGRESS 2\n");
    db_syspa_record()->sign_calibrate_hours = 0;
    db_syspa_record()->wireless_time_adjust = 75;
    BannerReadIntervals();
    EXPECT_EQ(banner_intervals().sign_calibrate_seconds, 86400);
    EXPECT_EQ(banner_intervals().wireless_time_adjust, 0);
    EXPECT_EQ(banner_intervals().tnpp_always_connect, 0);
    EXPECT_EQ(banner_intervals().analog_call_progress, 2);
    EXPECT_TRUE(logged("SIGN CALIBRATE INTERVAL 24"));
    EXPECT_TRUE(logged("WIRELESS SET TIME ADJUST 0"));
}

TEST_F(StartServices, GstreamerMarkerKeepsThePlayerOff) {
    // The programs are looked for where they are installed (/usr/bin,
    // /usr/local/bin); the marker lives under the installation root.
    root.write("etc/tollgar/skip_gstreamer", "");
    EXPECT_EQ(BannerCheckVideoPlayers(nullptr, 0), SystemFileSize("/usr/bin/vlc", nullptr));
    EXPECT_EQ(banner_gstreamer_present(), 0);
    EXPECT_EQ(banner_vlc_present(), SystemFileSize("/usr/bin/vlc", nullptr) > 0 ? 1 : 0);
}

TEST_F(StartServices, StaleDialRequestsOfTheMessageAreDeleted) {
    const int current = message("FIRE", true, 10, 0);
    const int other = message("DRILL", true, 10, 0);
    queue("DS", "BB", "VA", current);
    queue("DS", "BB", "VA", other);
    queue("DC", "BB", "VA", current);
    queue("DS", "BB", "VA", current, "ROOM202");  // another node's
    ASSERT_GT(db_bann_setcur(current), 0);
    EXPECT_EQ(banner_remove_old_dial_record(), 2);
    int left = 0;
    for (const char* code : {"DS", "DC"})
        for (const _wtc& w : queued(code)) left += w.dwc_record_num == current;
    EXPECT_EQ(left, 1);  // only the other node's
    EXPECT_EQ(queued("DS").size(), 2u);
    EXPECT_TRUE(logged("banner_remove_old_dial_record() on restart found dir="));
}

TEST_F(StartServices, QueuedCallsAreFreedAgainAndMissingMessagesLogged) {
    const int live = message("FIRE", true, 10, 0);
    queue("DC", "BB", "VA", 0);
    queue("DS", "BB", "VA", live);
    queue("DS", "BB", "VA", 999);
    queue("VS", "BB", "VA", 0);
    queue("VB", "BB", "BB", 0);
    EXPECT_EQ(BannerResetPhoneCalls(), 4);
    for (const char* code : {"DC", "DS", "VS"})
        for (const _wtc& w : queued(code)) EXPECT_EQ(w.dwc_flag, -1) << code;
    EXPECT_EQ(queued("VB")[0].dwc_flag, 0);
    EXPECT_TRUE(
        logged("BannerResetPhoneCalls() error finding record for call to pin=PIN7 phone=5551234"));
    EXPECT_EQ(enginetest::count_logged("BannerResetPhoneCalls() error"), 1);
}

// The database node restarts on a full disk: the queued calls it cannot free
// again are not counted as freed, and a stale dial request it cannot delete
// ends the walk over them, which would otherwise find that request first
// again and again and never let the restart show the running messages.
class StartServicesOnAFullDisk : public StartServices {
  protected:
    void SetUp() override {
        testsupport::DiskFaults::install();  // before the tables' connection opens
        StartServices::SetUp();
    }
    void TearDown() override {
        testsupport::DiskFaults::set_full(false);
        StartServices::TearDown();
    }
};

TEST_F(StartServicesOnAFullDisk, WhatTheTableRefusesIsNotCountedDone) {
    const int current = message("FIRE IN HALL B – ÉVACUATION", true, 10, 0);
    queue("DS", "BB", "VA", current);
    queue("DC", "BB", "VA", current);
    queue("VS", "BB", "VA", 0);
    ASSERT_GT(db_bann_setcur(current), 0);
    testsupport::DiskFaults::set_full(true);
    EXPECT_EQ(BannerResetPhoneCalls(), 0);
    EXPECT_EQ(banner_remove_old_dial_record(), 0);
    testsupport::DiskFaults::set_full(false);
    for (const char* code : {"DS", "DC", "VS"}) {
        ASSERT_EQ(queued(code).size(), 1u) << code;
        EXPECT_EQ(queued(code)[0].dwc_flag, 0) << code;
    }
    // With room again both go through.
    EXPECT_EQ(BannerResetPhoneCalls(), 3);
    ASSERT_GT(db_bann_setcur(current), 0);
    EXPECT_EQ(banner_remove_old_dial_record(), 2);
    EXPECT_TRUE(queued("DS").empty());
    EXPECT_TRUE(queued("DC").empty());
}

// Every message still running is taken up again, which clears the dial
// records left from before the restart; an expired one is ended instead and
// keeps its records, a stopped one is left alone.
TEST_F(StartServices, RestartEndsExpiredMessagesAndKeepsTheOthers) {
    const int expired = message("OLD ALERT", true, 600, 60);
    const int endless = message("ENDLESS", true, 600, 0);
    const int recent = message("RECENT", true, 10, 60);
    const int stopped = message("STOPPED", false, 600, 60);
    const int dialled = message("DIALLED", true, 5, 0);
    for (const int m : {expired, endless, recent, stopped, dialled}) queue("DS", "BB", "VA", m);
    board_init();
    const auto ends = queued("LT");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].dwc_record_num, expired);
    EXPECT_TRUE(logged("board_init() Restart detected expired message pin='PIN7"));
    std::vector<long> left;
    for (const _wtc& w : queued("DS")) left.push_back(w.dwc_record_num);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<long>{expired, stopped}));
}

// The restart's display: each active message that has not expired is shown
// once through the registered display step, with the restart flag up.
std::vector<long>& shown_again() {
    static std::vector<long> v;
    return v;
}

TEST_F(StartServices, RestartShowsEachActiveMessageOnceThroughTheDisplayStep) {
    shown_again().clear();
    board_init_register_show([] {
        EXPECT_EQ(banner_restart_redisplay_active(), 1);
        shown_again().push_back(db_bann_getcur());
        return 0;
    });
    const int fire = message("FIRE", true, 600, 0);
    const int drill = message("DRILL", true, 10, 60);
    const int lockdown = message("LOCKDOWN", true, 100, 0);
    message("EXPIRED", true, 600, 60);
    message("STOPPED", false, 600, 0);
    board_init();
    board_init_register_show(nullptr);
    // In the table's key order; each once.
    std::vector<long> shown = shown_again();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<long>{fire, drill, lockdown}));
    EXPECT_EQ(banner_restart_redisplay_active(), 0);
    EXPECT_TRUE(logged("board_init() reading in 3 active messages"));
}

TEST_F(StartServices, NextTimeOfDay) {
    char today[12];
    datetime_today_dtsec(today);
    const long midnight = std::atol(today);
    EXPECT_EQ(GetDtsecForTime("1159pm"), midnight + 23 * 3600 + 59 * 60);
    EXPECT_EQ(GetDtsecForTime("0300am"), midnight + 86400 + 3 * 3600);
    EXPECT_EQ(GetDtsecForTime("1200am"), midnight + 86400);
    EXPECT_EQ(GetDtsecForTime("nonsense"), 0);
    EXPECT_EQ(GetDtsecForTime("1370pm"), 0);
}

// The start of a workstation's engine: the devices already listed are
// opened, the desktop's sign is shown, the verification time-out is read.
TEST_F(StartServices, WorkstationStartOpensTheListedDevices) {
    static int shown = 0;
    shown = 0;
    GuiBridge b{};
    b.show_chosen_sign = [] { ++shown; };
    gui_bridge_register(b);
    configure("SIGN_VERIFY_TIMEOUT 0\n");
    _hardware* sign = add(record("VIRTL SIGN", "ROOM101", "DESK"), 3);
    _hardware* prolite = add(record("PROL TCII ", "ROOM101", "HALL"), 4);
    prolite->verify = 0;
    banner_node_open_ports();
    EXPECT_EQ(shown, 1);
    EXPECT_GE(prolite->port_handle, 0);
    EXPECT_EQ(sign->port_handle, -1);
    // A new engine run starts from an empty list (the last one was freed
    // before the connection); a client waits for the server's sync.
    banner_free_hardware();
    banner_start_hooks().open_table = [](int) { return 0; };
    EXPECT_EQ(banner_init(0, 0, 0, 0), 0);
    EXPECT_EQ(banner_get_hardware_list(), nullptr);
    EXPECT_EQ(banner_sign_verify_timeout(), 5);
    EXPECT_TRUE(logged("SIGN_VERIFY_TIMEOUT 5 second(s)"));
    const BannerDailyJobs& jobs = banner_daily_jobs();
    EXPECT_EQ(jobs.soon, banner_current_time() + 30);
    EXPECT_EQ(jobs.hourly, banner_current_time() + 3600);
    EXPECT_EQ(jobs.late_evening[1], GetDtsecForTime("1159pm"));
    EXPECT_EQ(jobs.early_morning[7], GetDtsecForTime("0300am"));
}

}  // namespace

namespace {

class DatabaseNodeStart : public devicetest::DeviceTest {
  protected:
    void file(const char* kind, const char* node, const char* id) {
        *db_hard_record() = devicetest::record(kind, node, id);
        ASSERT_GT(db_hard_add(), 0);
    }
};

TEST_F(DatabaseNodeStart, ListIsBuiltFromTheHardwareTable) {
    file("VIRTL SIGN", "ROOM101", "SIGN ONE");
    file("SIP IP    ", "ROOM101", "PHONE");  // IP phones never become devices
    file("VIRTL SIGN", "ROOM202", "SIGN TWO");
    file("DIAL OUT  ", "ROOM101", "MODEM");
    string_copy_pad(db_syspa_record()->node_name, "ROOM101", 16);
    system_forget_database_node();
    banner_start_hooks().open_table = [](int) { return 0; };
    banner_start_hooks().database_node_start = nullptr;
    EXPECT_EQ(banner_init(0, 0, 0, 0), 0);
    std::string ids;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        ids += std::string(d->device_id).substr(0, 8) + "|";
    EXPECT_EQ(ids, "SIGN ONE|MODEM   |SIGN TWO|");  // in table order
    EXPECT_FALSE(logged("ERROR banner_init_hardware PHONE"));
    EXPECT_TRUE(logged("TYPE=DIAL OUT"));  // the list was described
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) EXPECT_EQ(d->port_handle, -1);
}

TEST_F(DatabaseNodeStart, SyncModeWithoutARecordServesAsTheServersNode) {
    banner_sync_mode = 1;
    banner_start_hooks().open_table = [](int) { return 0; };
    EXPECT_EQ(banner_init(0, 0, 0, 0), 0);
    EXPECT_STREQ(wtc_node_name, "server__bclient");
    EXPECT_EQ(banner_check_is_server(), 1);
    banner_sync_mode = 0;
}

}  // namespace
