// Server-side watches over SQLite tables: the wireless transmitters'
// supervision (missed check-in, cleared again, untouched when off or in
// alarm) and the Sonitor script's start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "database/tables/devices/hard.h"
#include "database/tables/devices/input.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "engine/state/engine_clock.h"
#include "engine/inputs/server_monitors.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"
#include "tests/support/recording_spawner.h"

using namespace devicetest;
using enginetest::logged;

namespace {

class ServerMonitors : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        configure("INPTISAM /home/tollgar/database/inptisam\n");
        ASSERT_EQ(db_input_init(), 0);
        server_monitors_reset();
        set_supervision(1);
    }
    void TearDown() override {
        db_input_close();
        server_monitors_reset();
        DeviceTest::TearDown();
    }
    void set_supervision(int32_t value) {
        std::memcpy(reinterpret_cast<char*>(db_syspa_record()) + 156, &value, sizeof value);
    }
    int transmitter(const char* id, int serial, int code, int alarm) {
        _hard h = record("BUTTON 1  ", "ROOM101", id);
        h.transmitter_id = serial;
        h.checkin_interval = static_cast<signed char>(code);
        h.device_alarm_status = static_cast<signed char>(alarm);
        *db_hard_record() = h;
        return db_hard_add();
    }
    void checkin(const char* input_id, long when) {
        _input in{};
        std::memcpy(in.res_id, "ABC", 4);
        std::memcpy(in.din_kind, "02", 3);
        put(in.din_id, int(sizeof in.din_id), input_id);
        std::snprintf(in.din_dtsec, sizeof in.din_dtsec, "%11ld", when);
        *db_input_record() = in;
        ASSERT_GT(db_input_add(), 0);
    }
    int alarm_of(int record_number) {
        EXPECT_GT(db_hard_setcur(record_number), 0);
        return db_hard_record()->device_alarm_status;
    }
    // Check-in stamps are engine times (dtsec).
    long now() {
        long t = 0;
        banner_now_dtsec(&t, nullptr);
        return t;
    }
};

TEST_F(ServerMonitors, MissedCheckinIsMarkedOnceAndClearedWhenItChecksInAgain) {
    EXPECT_EQ(inovonics_checkin_seconds(1), 70);
    EXPECT_EQ(inovonics_checkin_seconds(9), 64860);
    EXPECT_EQ(inovonics_checkin_seconds(0), 0);
    const int late = transmitter("LATE", 100, 1, 0);       // 70 s supervision
    const int off = transmitter("NO SUPER", 101, 0, 0);    // code 0: never missed
    const int alarm = transmitter("IN ALARM", 102, 1, 1);  // already in alarm: left as it is
    checkin("0190", now() - 200);                          // transmitter 100, input 1
    InovonicsCheckMissedCheckin();
    EXPECT_EQ(alarm_of(late), 2);
    EXPECT_EQ(alarm_of(off), 0);
    EXPECT_EQ(alarm_of(alarm), 1);
    EXPECT_TRUE(logged("InovonicsCheckMissedCheckin() missed   deviceid=LATE"));
    // At most once a minute; then a fresh check-in clears it.
    checkin("0190", now());
    InovonicsCheckMissedCheckin();
    EXPECT_EQ(alarm_of(late), 2);
    platform::clock_advance_ms(61000);
    InovonicsCheckMissedCheckin();
    EXPECT_EQ(alarm_of(late), 0);
    EXPECT_TRUE(logged("InovonicsCheckMissedCheckin() clearing deviceid=LATE"));
}

TEST_F(ServerMonitors, SupervisionOffChangesNothing) {
    set_supervision(0);
    const int late = transmitter("LATE", 100, 1, 0);
    InovonicsCheckMissedCheckin();
    EXPECT_EQ(alarm_of(late), 0);
}

}  // namespace

namespace {

TEST_F(ServerMonitors, SonitorScriptRunsOncePerRequestAndRemovesFantomTagsDaily) {
    testsupport::RecordingSpawner spawner;
    BannerRunSonitor(1, 0);
    EXPECT_TRUE(spawner.starts().empty());  // the Sonitor switch is off
    reinterpret_cast<unsigned char*>(db_syspa_record())[1273] = 'Y';
    BannerRunSonitor(1, 0);
    BannerRunSonitor(1, 0);  // still running: not started again
    ASSERT_EQ(spawner.starts().size(), 1u);
    const auto first = spawner.starts()[0].argv;
    EXPECT_NE(first[0].find("/home/tollgar/bin/tgsonitor.sh"), std::string::npos);
    EXPECT_EQ(first.back(), "-RemoveFantomTags");
    BannerRunSonitor(0, 1);  // the run ended; the request made meanwhile is carried out
    ASSERT_EQ(spawner.starts().size(), 2u);
    EXPECT_NE(spawner.starts()[1].argv.back(), "-RemoveFantomTags");  // once a day only
}

}  // namespace

namespace {

TEST_F(ServerMonitors, MonitorRoundAsksEachMonitoredDeviceOnceAndEndsWithRecordZero) {
    const auto device = [&](const char* kind, const char* id, int number, int flag) {
        _hard h = record(kind, "NODE7", id);
        put(h.terminal_server_ip, int(sizeof h.terminal_server_ip), "10.1.1.1");
        put(h.terminal_server_port, int(sizeof h.terminal_server_port), "9100");
        _hardware* d = add(h, number);
        d->extra_flag = std::uint32_t(flag);
        d->client_connected = 1;
        d->client_pid = 77;
        d->banner_pid = 4242;
        return d;
    };
    device("DR IPIO8 I", "IN1", 1, 1);
    device("DR IPIO8 I", "IN2", 2, 1);  // the same unit: asked once
    device("CAMERA    ", "CAM", 3, 0);  // not monitored
    _hardware* off = device("CAMERA    ", "CAM OFF", 4, 1);
    off->client_connected = 0;  // its client is not running
    const auto requests = [&] {
        std::vector<long> out;
        for (const _wtc& w : queued("mC")) out.push_back(w.dwc_hard_recno);
        std::sort(out.begin(), out.end());
        return out;
    };
    banner_monitor_devices(0, nullptr, 0);  // the first call only schedules
    EXPECT_TRUE(requests().empty());
    banner_monitor_devices(0, "NODE7", 0);  // a node filter runs at once
    EXPECT_EQ(requests(), std::vector<long>({0, 1}));
    for (const _wtc& w : queued("mC")) {
        if (w.dwc_hard_recno == 1) {
            EXPECT_EQ(std::string(w.dwc_node_name, 5), "NODE7");
            EXPECT_EQ(std::string(w.dwc_pid, 10), "      4242");
        } else {
            // The end goes to this process's own banner process.
            EXPECT_EQ(std::string(w.dwc_node_name, 15), std::string(wtc_node_name, 15));
        }
    }
    // Until the round's end comes back no new round starts.
    banner_monitor_devices(0, "NODE7", 0);
    EXPECT_EQ(requests().size(), 2u);
    banner_monitor_round_done();
    banner_monitor_devices(0, nullptr, 2);  // one device
    EXPECT_EQ(requests(), std::vector<long>({0, 1, 2}));
}

// A round whose end could not be queued has no end to wait for: the next
// call starts a new round, so the devices stay watched.
TEST_F(ServerMonitors, ARoundWhoseEndWasNotQueuedDoesNotStopTheWatch) {
    _hard h = record("DR IPIO8 I", "NODE7", "IN1");
    put(h.terminal_server_ip, int(sizeof h.terminal_server_ip), "10.1.1.1");
    put(h.terminal_server_port, int(sizeof h.terminal_server_port), "9100");
    _hardware* d = add(h, 1);
    ASSERT_NE(d, nullptr);
    d->extra_flag = 1;
    d->client_connected = 1;
    d->client_pid = 77;
    d->banner_pid = 4242;
    banner_monitor_devices(0, nullptr, 0);  // the first call only schedules
    db_wtc_close();                         // the queue takes no record
    banner_monitor_devices(0, "NODE7", 0);
    ASSERT_EQ(db_wtc_init(), 0);
    EXPECT_TRUE(queued("mC").empty());
    banner_monitor_devices(0, "NODE7", 0);
    std::vector<long> asked;
    for (const _wtc& w : queued("mC")) asked.push_back(w.dwc_hard_recno);
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, std::vector<long>({0, 1}));
}

}  // namespace
