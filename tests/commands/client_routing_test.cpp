// The rest of the server's side of client nodes, on seeded tables: device
// processes started from argument vectors, sound-meter requests, the alerts
// and notices of lost connections, the routing of a user's desktop-sign
// deliveries, the dial-out look-up, the hot-key alarm and the whiteboard
// change.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "commands/clients/client_routing.h"
#include "commands/clients/client_sync.h"
#include "commands/launch/whiteboard_change.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "engine/hardware/hardware_list.h"
#include "engine/timers/hot_key_alarm.h"
#include "foundation/strings.h"
#include "platform/paths.h"
#include "tests/commands/commands_fixture.h"
#include "tests/support/recording_spawner.h"

namespace commandstest {
namespace {

// A fixed-width field as text, without its trailing blanks.
constexpr auto text = field_text;

class ClientRouting : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        client_routing_reset();
    }
    void TearDown() override {
        client_routing_reset();
        CommandsTest::TearDown();
    }
    // A system message of SYSTEM.DEFAULT, kind "LF", whose first line is the
    // text.
    static long system_message(const char* name, const char* line) {
        return file_message(name, [&](_bann& b) {
            std::memcpy(b.dbn_kind, "LF", 3);
            devicetest::put(b.dbn_directory, int(sizeof b.dbn_directory), "SYSTEM.DEFAULT");
            devicetest::put(b.dbn_pin, 11, "SENDER");
            char* base = reinterpret_cast<char*>(&b);
            std::snprintf(base + 288, 69, "%s", line);
        });
    }
    // The first text line of a message record.
    static std::string first_line(long record) {
        if (db_bann_setcur(int(record)) != record) return "<no record>";
        const char* line = reinterpret_cast<const char*>(db_bann_record()) + 288;
        return text(line, strnlen(line, 69));
    }
    // A "SY" request as tgserver queues it for the engine.
    long sync_request(long record, const char* identity, const char* updated = "",
                      const char* node = "ROOM101") {
        _wtc* w = db_wtc_record();
        std::memset(w, 0, sizeof *w);
        std::memcpy(w->res_id, db_system_code, 4);
        std::memcpy(w->dwc_msg_destin, "BB", 3);
        std::memcpy(w->dwc_msg_source, "BB", 3);
        std::memcpy(w->dwc_rec_type, "SY", 3);
        std::memcpy(w->dwc_node_name, wtc_node_name, 16);
        std::memcpy(w->dwc_priority, "998", 4);
        devicetest::put(w->dwc_return_node, 16, node);
        w->dwc_return_pid = 4100;
        w->dwc_record_num = int32_t(record);
        std::snprintf(w->dwc_updated, sizeof w->dwc_updated, "%s", updated);
        std::snprintf(w->dwc_msg_buffer, sizeof w->dwc_msg_buffer, "%s", identity);
        const int r = db_wtc_add();
        EXPECT_GT(r, 0);
        EXPECT_EQ(db_wtc_setcur(r), r);
        return r;
    }
    static _hardware* at(_hardware* d, const char* ip, const char* owner = "") {
        devicetest::put(d->ip_address, 16, ip);
        devicetest::put(d->owner, 11, owner);
        return d;
    }
    // The request text the route reads (" ROUTEVANTREL=" and the rest).
    static void request_text(const char* text) {
        std::snprintf(db_wtc_record()->dwc_msg_buffer, sizeof db_wtc_record()->dwc_msg_buffer,
                      "%s", text);
    }
};

// The device id, kind code and URL are single arguments, whatever they hold.
TEST_F(ClientRouting, DeviceProcessesStartFromArgumentVectors) {
    testsupport::RecordingSpawner spawner;
    const char* hostile = "LOBBY'; rm -rf / #";
    device("BETA-BRITE", hostile);
    const int sign = db_hard_getcur();
    BannerRunDevice("-debug", sign);
    device("SONITOR", "SON1", [](_hard& h) { devicetest::put(h.epage, 60, "ws://10.0.0.9/$(id)"); });
    const int sonitor = db_hard_getcur();
    BannerRunDevice("", sonitor);
    device("SONITOR", "SON2", [](_hard& h) { devicetest::put(h.epage, 60, "http://x"); });
    BannerRunDevice("", db_hard_getcur());  // no "ws:": nothing to start
    BannerRunDevice("", 0);
    const auto starts = spawner.starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].argv,
              (std::vector<std::string>{platform::rooted("/home/tollgar/bin/tgbanner"),
                                        "-syncdevicetype", "BETA-BRITE", "-syncdeviceid", hostile,
                                        "-syncrecord", std::to_string(sign), "-debug"}));
    EXPECT_EQ(starts[1].argv,
              (std::vector<std::string>{platform::rooted("/home/tollgar/bin/tgfunctions"),
                                        "-deviceid", "SON1", "-url", "ws://10.0.0.9/$(id)",
                                        "-sonitor"}));
    EXPECT_TRUE(enginetest::logged("Skipping deviceid='SON2' as no record number"));
}

TEST_F(ClientRouting, SoundMeterRequestsGoToActiveMetersOnly) {
    _hardware* on = device(HardwareKindCode(nullptr, 240), "METER1");
    on->client_connected = 1;
    on->client_pid = 4100;
    device(HardwareKindCode(nullptr, 241), "METER2");  // its client is not active
    BannerSyncSoundMeters(nullptr);
    const auto sent = answers("sd", "BB");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dwc_record_num, on->record_number);
    EXPECT_EQ(text(sent[0].dwc_node_name, 16), "ROOM101");
    EXPECT_EQ(std::atol(std::string(sent[0].dwc_pid, 10).c_str()), 4100);
}

// The alert of a lost client is an instance of its system message, shown
// at once ("BN"), whose text names the client's node. The message itself
// keeps "#nodename": the alert of the next node names that node.
TEST_F(ClientRouting, ALostClientRaisesItsAlertWithTheNodeName) {
    const long alert = system_message("SERVER LOST CLIENT CONNECTION", "LOST #nodename NOW");
    _hardware* sign = device("BETA-BRITE", "HALL");
    sign->client_pid = 0;
    BannerLostClientConnection(sign, 0);  // no client process: nothing
    EXPECT_TRUE(answers("BN", "BB").empty());
    sign->client_pid = 4100;
    BannerLostClientConnection(sign, 0);
    _hardware* far =
        device("BETA-BRITE", "FAR", [](_hard& h) { devicetest::put(h.node_name, 16, "ROOM202"); });
    far->client_pid = 4200;
    BannerLostClientConnection(far, 0);
    const auto shown = answers("BN", "BB");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(first_line(shown[0].dwc_record_num), "LOST ROOM101 NOW");
    EXPECT_EQ(first_line(shown[1].dwc_record_num), "LOST ROOM202 NOW");
    EXPECT_EQ(first_line(alert), "LOST #nodename NOW");
    EXPECT_TRUE(enginetest::logged("Client 'ROOM101' not responding (message found " +
                                   std::to_string(alert) + ")"));

    // A lost desktop client raises nothing unless its losses are logged.
    system_message("SERVER LOST VANTREL CONNECTION", "DESK LOST");
    _hardware* desk = device("VIRTL SIGN", "DESK");
    desk->client_pid = 4200;
    BannerLostClientConnection(desk, 0);
    EXPECT_EQ(answers("BN", "BB").size(), 2u);
    EXPECT_TRUE(enginetest::logged("not responding (message found 0)"));
}

// A node's sync ends the lost-client alert that names it, and only that
// one: the instance whose text is the alert's text for the node ("LOST
// ROOM1 NOW" is not ROOM101's), each with a "TT" as `tgserver stop` queues
// it, after the instance is taken out of the node's own sign (which the
// sync writes anew). An alert whose message names no node cannot be told
// apart from another node's and is left running.
TEST_F(ClientRouting, ASyncEndsTheLostClientAlertThatNamesTheNode) {
    const long alert = system_message("SERVER LOST CLIENT CONNECTION", "LOST #nodename NOW");
    const auto lose = [&](const char* node, const char* id) {
        _hardware* d =
            device("BETA-BRITE", id, [&](_hard& h) { devicetest::put(h.node_name, 16, node); });
        d->client_pid = 4100;
        const size_t before = answers("BN", "BB").size();
        BannerLostClientConnection(d, 0);
        const auto shown = answers("BN", "BB");
        EXPECT_EQ(shown.size(), before + 1);
        const long instance = shown.back().dwc_record_num;
        // Shown: the instance runs.
        EXPECT_EQ(db_bann_setcur(int(instance)), instance);
        devicetest::put(db_bann_record()->dbn_status, 12, "ACTIVE");
        EXPECT_GT(db_bann_write(), 0);
        d->display_slots[0].record = int32_t(instance);
        return std::make_pair(d, instance);
    };
    const auto [room101, ours] = lose("ROOM101", "HALL");
    const auto [room1, prefix] = lose("ROOM1", "GYM");
    const auto [room202, other] = lose("ROOM202", "FAR");
    EXPECT_EQ(first_line(ours), "LOST ROOM101 NOW");

    EXPECT_EQ(BannerEndLostClientConnection("ROOM101"), 1);
    auto ended = answers("TT", "BB");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].dwc_record_num, ours);
    EXPECT_EQ(room101->display_slots[0].record, 0);
    EXPECT_EQ(room1->display_slots[0].record, prefix);
    EXPECT_EQ(room202->display_slots[0].record, other);
    EXPECT_EQ(BannerEndLostClientConnection("ROOM303"), 0);  // lost nothing

    // The message without "#nodename": its alerts name no node.
    ASSERT_EQ(db_bann_setcur(int(alert)), alert);
    std::snprintf(reinterpret_cast<char*>(db_bann_record()) + 288, 69, "%s", "A NODE IS LOST");
    ASSERT_GT(db_bann_write(), 0);
    EXPECT_EQ(BannerEndLostClientConnection("ROOM202"), 0);
    EXPECT_EQ(answers("TT", "BB").size(), 1u);
    EXPECT_EQ(room202->display_slots[0].record, other);
}

TEST_F(ClientRouting, IdOfTheNodesProcessRaisesTheLostClientAlert) {
    system_message("SERVER LOST CLIENT CONNECTION", "LOST #nodename");
    _hardware* sign = device("BETA-BRITE", "HALL");
    // The "ID" the server queues when the node's last session ended (with
    // " LEFT=1 " when the client closed its connection itself).
    const auto client_gone = [&](const char* buffer) {
        sign->client_pid = sign->banner_pid = 4100;
        _wtc* w = db_wtc_record();
        std::memset(w, 0, sizeof *w);
        std::memcpy(w->res_id, db_system_code, 4);
        std::memcpy(w->dwc_rec_type, "ID", 3);
        std::memcpy(w->dwc_msg_destin, "BB", 3);
        devicetest::put(w->dwc_return_node, 16, "ROOM101");
        w->dwc_return_pid = 4100;
        std::memcpy(w->dwc_msg_buffer, buffer, std::strlen(buffer));
        ASSERT_GT(db_wtc_add(), 0);
        execute_mark_client_not_active();
        EXPECT_EQ(sign->client_pid, 0);
    };
    client_gone("");
    const auto shown = answers("BN", "BB");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(first_line(shown[0].dwc_record_num), "LOST ROOM101");
    EXPECT_TRUE(enginetest::logged("Client 'ROOM101' not responding"));
    EXPECT_FALSE(enginetest::logged("Client 'ROOM101' left"));

    // A client that left: the same alert, and the log says it left.
    client_gone(" LEFT=1 ");
    EXPECT_EQ(answers("BN", "BB").size(), 2u);
    EXPECT_TRUE(enginetest::logged("Client 'ROOM101' left: it closed its connection"));
}

// A node that had lost its connection: the notice is chosen by the kind of
// its first device; kinds 141 and 142 get none, but the restore is logged.
TEST_F(ClientRouting, ASyncAfterALostConnectionLaunchesTheNoticeOfTheFirstDevice) {
    const long notice = system_message("CLIENT LOST SERVER CONNECTION", "#nodename LOST");
    device("BETA-BRITE", "HALL");
    sync_request(0, "", " 1800000000");
    execute_bann_sync();
    const auto shown = answers("BN", "BB");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(first_line(shown[0].dwc_record_num), "ROOM101 LOST");
    EXPECT_EQ(first_line(notice), "#nodename LOST");
    // While the loop's quiet time lies ahead nothing is launched.
    client_lost_connection_quiet_until = 4'000'000'000L;
    sync_request(0, "", " 1800000000");
    execute_bann_sync();
    EXPECT_EQ(answers("BN", "BB").size(), 1u);
}

TEST_F(ClientRouting, ANodeWhoseFirstDeviceIsKind141GetsNoNotice) {
    system_message("CLIENT LOST SERVER CONNECTION", "LOST");
    device(HardwareKindCode(nullptr, 141), "FIRST");
    sync_request(0, "", " 1800000000");
    execute_bann_sync();
    EXPECT_TRUE(answers("BN", "BB").empty());
}

TEST_F(ClientRouting, LostConnectionNotifySendsOneTextPerSignClass) {
    configure("LOST_CONNECTION_NOTIFY 1\n");
    system_message("CLIENT LOST SERVER CONNECTION", "SERVER LINK LOST");
    _hardware* beta = device("BETA-BRITE", "B1");
    device("BETA-BRITE", "B2");
    _hardware* alpha = device(HardwareKindCode(nullptr, 11), "A1");
    sync_request(0, "");
    execute_bann_sync();
    const auto cs = answers("CS", "BB");
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_EQ(cs[0].dwc_record_num, beta->record_number);
    EXPECT_EQ(cs[0].dwc_operation, 255);
    EXPECT_EQ(cs[0].dwc_flag, int(beta->kind));
    EXPECT_EQ(text(cs[0].dwc_guon_table, sizeof cs[0].dwc_guon_table), "BETA-BRITE");
    EXPECT_EQ(cs[1].dwc_record_num, alpha->record_number);
    EXPECT_NE(std::string(cs[1].dwc_msg_buffer).find("SERVER LINK LOST"), std::string::npos);
}

// The notices go to the node that synced, whatever request the engine
// queued for another node just before (a sound-meter request of another
// node's meter), and whether or not this sync sent records: a notice queued
// for another node never reaches this one, whose signs then show nothing
// when its link is lost.
TEST_F(ClientRouting, LostConnectionNoticesGoToTheNodeThatSynced) {
    configure("LOST_CONNECTION_NOTIFY 1\n");
    system_message("CLIENT LOST SERVER CONNECTION", "SERVER LINK LOST");
    _hardware* beta = device("BETA-BRITE", "B1");
    _hardware* meter = device(HardwareKindCode(nullptr, 240), "FAR-METER",
                              [](_hard& h) { devicetest::put(h.node_name, 16, "ROOM202"); });
    meter->client_connected = 1;
    meter->client_pid = 4200;
    struct Case {
        long record;      // 0: the devices marked only; -1: every record sent
        const char* cfg;  // extra configuration
    } cases[] = {{0, ""}, {-1, "TGBANNER_SKIP_BANNER_RUN_DEVICE 1\n"}, {-1, ""}};
    size_t seen = 0;
    for (const Case& c : cases) {
        configure(std::string("LOST_CONNECTION_NOTIFY 1\n") + c.cfg);
        BannerSyncSoundMeters(meter);  // a request for ROOM202 queued last
        ASSERT_EQ(text(answers("sd", "BB").back().dwc_node_name, 16), "ROOM202");
        sync_request(c.record, "");
        execute_bann_sync();
        const auto cs = answers("CS", "BB");
        ASSERT_EQ(cs.size(), ++seen) << c.record << " " << c.cfg;
        for (const _wtc& w : cs) {
            EXPECT_EQ(text(w.dwc_node_name, 16), "ROOM101") << c.record << " " << c.cfg;
            EXPECT_EQ(w.dwc_record_num, beta->record_number);
        }
    }
}

// Route value 0 with the always-route key 0 changes nothing; with the value
// set the PIN goes to the desktop signs at the address (not to the PIN's own
// sign); a route to a second address takes it off the first.
TEST_F(ClientRouting, AUsersDeliveriesAreRoutedToTheSignsOfOneAddressAtATime) {
    _hardware* first = at(device("VIRTL SIGN", "DESK-A"), "10.0.0.1");
    _hardware* second = at(device("VIRTL SIGN", "DESK-B"), "10.0.0.2");
    _hardware* own = at(device("VIRTL SIGN", "DESK-OWN"), "10.0.0.1", "1001");
    request_text(" ROUTEVANTREL=0");
    execute_route_vantrel(1, "10.0.0.1", "1001");
    EXPECT_EQ(text(first->personal_pins[0], 11), "");

    request_text(" ROUTEVANTREL=1");
    execute_route_vantrel(1, "10.0.0.1", "1001");
    EXPECT_EQ(text(first->personal_pins[0], 11), "1001");
    EXPECT_EQ(text(own->personal_pins[0], 11), "");  // the PIN's own sign
    EXPECT_EQ(text(second->personal_pins[0], 11), "");

    execute_route_vantrel(1, "10.0.0.2", "1001");
    EXPECT_EQ(text(first->personal_pins[0], 11), "");
    EXPECT_EQ(text(second->personal_pins[0], 11), "1001");

    execute_route_vantrel(0, "10.0.0.2", "1001");
    EXPECT_EQ(text(second->personal_pins[0], 11), "");
}

TEST_F(ClientRouting, TheAlwaysRouteKeyRoutesWithoutARouteValue) {
    configure("TGBANNER_ALWAYS_ROUTE_VANTRELS 1\n");
    _hardware* sign = at(device("VIRTL SIGN", "DESK-A"), "10.0.0.1");
    request_text(" IP=10.0.0.1 PIN=1001");
    execute_route_vantrel(1, nullptr, nullptr);
    EXPECT_EQ(text(sign->personal_pins[0], 11), "1001");
}

// The user name a node reports routes nothing unless the installation asks
// for routing by Windows name; the sign still takes the address and name.
TEST_F(ClientRouting, AWindowsUserNameRoutesOnlyWhenTheKeyIsSet) {
    _hardware* sign = device("VIRTL SIGN", "DESK-A");
    sync_request(-1, " IP=10.0.0.7 USERNAME=1001 NODENAME=ROOM101");
    execute_bann_sync();
    EXPECT_EQ(text(sign->ip_address, 16), "10.0.0.7");
    EXPECT_EQ(text(sign->windows_user, 51), "1001");
    EXPECT_EQ(text(sign->personal_pins[0], 11), "");
}

// A node's whole sync clears its stale records but keeps the display and
// page deliveries queued for it (alerts owed to it); other nodes' records
// are not touched, not even those of a node whose name begins with this
// one's or sorts just before it. A record whose node name is not padded
// with blanks is the node's all the same. (This node, ROOM101, never clears
// its own.)
TEST_F(ClientRouting, AWholeSyncKeepsTheNodesAlertDeliveriesAndRemovesItsOtherRecords) {
    const long display = queue("VB", "BB", 1, "DESK7");
    const long page = queue("VP", "BB", 1, "DESK7");
    const long stale = queue("CS", "BB", 1, "DESK7");
    const long unpadded_stale = queue("CS", "BB", 2, "DESK7");
    ASSERT_EQ(db_wtc_setcur(int(unpadded_stale)), unpadded_stale);
    std::memset(db_wtc_record()->dwc_node_name, 0, 16);
    std::memcpy(db_wtc_record()->dwc_node_name, "DESK7", 5);
    ASSERT_GT(db_wtc_write(), 0);
    const long other_display = queue("VB", "BB", 1, "ROOM202");
    const long other_stale = queue("CS", "BB", 1, "ROOM202");
    const long longer_stale = queue("CS", "BB", 1, "DESK70");
    const long before_stale = queue("CS", "BB", 1, "DESK6");
    sync_request(-1, " IP=10.0.0.7 NODENAME=DESK7", "", "DESK7");
    execute_bann_sync();
    EXPECT_TRUE(exists(display));
    EXPECT_TRUE(exists(page));
    EXPECT_FALSE(exists(stale));
    EXPECT_FALSE(exists(unpadded_stale));
    EXPECT_TRUE(exists(other_display));
    EXPECT_TRUE(exists(other_stale));
    EXPECT_TRUE(exists(longer_stale));
    EXPECT_TRUE(exists(before_stale));
    ASSERT_EQ(db_wtc_setcur(int(display)), display);
    EXPECT_EQ(text(db_wtc_record()->dwc_rec_type, 3), "VB");
    ASSERT_EQ(db_wtc_setcur(int(page)), page);
    EXPECT_EQ(text(db_wtc_record()->dwc_rec_type, 3), "VP");
}

TEST_F(ClientRouting, TheDialOutDeviceIsFoundByPortNodeAndAddress) {
    _hardware* modem = device(HardwareKindCode(nullptr, 315), "MODEM");
    modem->port_number = 3;
    modem->ip_port = 4001;
    devicetest::put(modem->ip_address, 16, "10.0.0.5");
    EXPECT_EQ(BannerFindDialOutDevice(3, "ROOM101", "10.0.0.5  ", "4001"), 315);
    EXPECT_EQ(BannerFindDialOutDevice(3, "ROOM101", "10.0.0.5", "4002"), -1);
    EXPECT_EQ(BannerFindDialOutDevice(4, "ROOM101", "10.0.0.5", "4001"), -1);
    EXPECT_EQ(BannerFindDialOutDevice(3, "OTHER", "10.0.0.5", "4001"), -1);
}

TEST_F(ClientRouting, HotKeyAlarmStopsOnlyAKnownRecord) {
    EXPECT_EQ(BannerHotKeyAlarm(8, "", 0), -1);
    EXPECT_FALSE(enginetest::logged("HotKey"));
    device("VIRTL SIGN", "DESK-A");
    _hardware* key = device("WHOTKEY   ", "KEY1");
    file_message("PANIC", [](_bann& b) { b.dbn_duration = 60; });
    EXPECT_EQ(BannerHotKeyAlarm(0, "KEY1", 0), 1);
    ASSERT_GT(db_hard_setcur(key->record_number), 0);
    EXPECT_EQ(db_hard_record()->device_alarm_status, 1);
    EXPECT_EQ(BannerHotKeyAlarm(0, "NO SUCH KEY", 0), -1);
    EXPECT_EQ(BannerHotKeyAlarm(8, "", key->record_number), -1);
    ASSERT_GT(db_hard_setcur(key->record_number), 0);
    EXPECT_EQ(db_hard_record()->device_alarm_status, 0);
    EXPECT_TRUE(enginetest::logged("HotKey Stop deviceid='KEY1'"));
    EXPECT_EQ(BannerHotKeyAlarm(8, "", 999), -1);
    EXPECT_TRUE(enginetest::logged("HotKey stop not found."));
}

// The variable's value takes its place in the first text; the text after it
// moves along, and a text without the name is left as it is.
TEST_F(ClientRouting, AVariableIsSubstitutedIntoTheMessageText) {
    _bann* b = db_bann_record();
    std::memset(b, 0, sizeof *b);
    string_copy_pad(b->dbn_text, "SIGN #nodename FAILED", 70);
    EXPECT_EQ(BannerSubstituteTextVariable("NODE7", "#nodename"), 1);
    EXPECT_EQ(std::string(b->dbn_text, strnlen(b->dbn_text, 17)), "SIGN NODE7 FAILED");
    EXPECT_EQ(BannerSubstituteTextVariable("NODE8", "#nodename"), 0);
    EXPECT_EQ(std::string(b->dbn_text, strnlen(b->dbn_text, 17)), "SIGN NODE7 FAILED");
}

}  // namespace
}  // namespace commandstest
