// The hardware record executors through the dispatch table, from seeded
// hardware records: the server's device list after "HN", "HU" and "HD", the
// "HS" notices a connected node gets (flag, kind, record numbers), what is
// kept across a rebuild, the scripts a removed device starts, and the group
// messages a rebuilt display takes over.
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/executors/hardware_executors.h"
#include "commands/executors/hardware_followups.h"
#include "commands/loop/server_housekeeping.h"
#include "database/tables/devices/hard.h"
#include "database/tables/system/syspa.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/device_drivers.h"
#include "foundation/strings.h"
#include "tests/commands/commands_fixture.h"
#include "tests/support/recording_spawner.h"

namespace commandstest {
namespace {

std::vector<std::string>& file_calls() {
    static std::vector<std::string> calls;
    return calls;
}

class HardwareExecutors : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        // This node (ROOM101) keeps the tables.
        string_copy_pad(db_syspa_record()->node_name, "ROOM101", 16);
        system_forget_database_node();
        ASSERT_EQ(system_is_database_node(), 1);
        file_calls().clear();
        DeviceDrivers d = device_drivers();
        d.write_device_state = [](int state) {
            file_calls().push_back("state " + std::to_string(state));
        };
        d.device_status_publish = [] {
            file_calls().push_back(
                "status " + std::to_string(int(db_hard_record()->device_activity_state)));
        };
        device_drivers_register(d);
    }
    // Files a hardware record of a node; its record number.
    static long file(const char* kind, const char* node, const char* id,
                     void (*fill)(_hard&) = nullptr) {
        _hard h = devicetest::record(kind, node, id);
        if (fill) fill(h);
        *db_hard_record() = h;
        const int r = db_hard_add();
        EXPECT_GT(r, 0);
        return r;
    }
    // A device of the list whose node's client is connected.
    _hardware* connected(const char* kind, const char* node, const char* id,
                         void (*fill)(_hard&) = nullptr) {
        _hard h = devicetest::record(kind, node, id);
        if (fill) fill(h);
        *db_hard_record() = h;
        const int r = db_hard_add();
        _hardware* d = add(h, r);
        d->client_connected = 1;
        d->client_pid = d->banner_pid = 4321;
        d->banner_wpid = 99;
        d->hour_offset = 3600;
        return d;
    }
    static void run(const char* code, long record, int flag = 0) {
        const long r = queue(code, "BM", record);
        db_wtc_record()->dwc_flag = flag;
        db_wtc_write();
        ASSERT_EQ(db_wtc_setcur(int(r)), r);
        server_dispatch_run(*server_dispatch_row(code));
        EXPECT_FALSE(exists(r)) << code;
    }
    static std::string text(const char* field, size_t width) {
        std::string s(field, strnlen(field, width));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    static int listed(long record) {
        int n = 0;
        for (_hardware* d = banner_get_hardware_list(); d; d = d->next) n += d->record_number == record;
        return n;
    }
};

TEST_F(HardwareExecutors, ANewDeviceOfAConnectedNodeIsAnnouncedToItsClient) {
    connected("VIRTL SIGN", "DESK1", "DESK1-A");
    const long pager = file("ALPHA215C ", "DESK1", "PAGE-TX");
    const long record = file("VIRTL SIGN", "DESK1", "DESK1-B", [](_hard& h) {
        devicetest::put(h.transmitter, 31, "PAGE-TX");
    });
    run("HN", record);
    _hardware* d = GetHardwareRecord(record);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->banner_pid, 4321);  // the sibling's client state
    EXPECT_EQ(d->banner_wpid, 99);
    EXPECT_EQ(d->hour_offset, 3600);
    const auto hs = queued("HS");
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_EQ(hs[0].dwc_flag, kHardwareNewCommand);
    EXPECT_EQ(hs[0].dwc_parent_recno, record);
    EXPECT_EQ(hs[0].dwc_record_num, pager);  // the transmitter's record
    EXPECT_EQ(text(hs[0].dwc_node_name, 16), "DESK1");
    EXPECT_EQ(text(hs[0].dwc_guon_table, 12), "VIRTL SIGN");
    EXPECT_EQ(std::atol(hs[0].dwc_pid), 4321);
    // The record itself travels for the node to build the device from.
    _hard sent;
    std::memcpy(&sent, hs[0].dwc_msg_buffer, sizeof sent);
    EXPECT_EQ(text(sent.deviceid, 31), "DESK1-B");

    // The same record again: still one device of it, nothing announced.
    run("HN", record);
    EXPECT_EQ(listed(record), 1);
    EXPECT_EQ(queued("HS").size(), 1u);
    EXPECT_TRUE(enginetest::logged("execute_hardware_new() DESK1-B is listed already"));
}

TEST_F(HardwareExecutors, ANewDeviceIsNotAnnouncedWhereNoClientServesIt) {
    // An IP speaker is served by the server's own tools.
    connected("VIRTL SIGN", "DESK1", "DESK1-A");
    run("HN", file("IPSPEAKER ", "DESK1", "SPK-1"));
    // A node that is away gets the device when it syncs.
    _hardware* away = connected("VIRTL SIGN", "DESK2", "DESK2-A");
    away->client_connected = 0;
    away->client_pid = 0;
    run("HN", file("VIRTL SIGN", "DESK2", "DESK2-B"));
    EXPECT_TRUE(queued("HS").empty());
    // A record that cannot be read: nothing is built or announced.
    run("HN", 9999);
    EXPECT_TRUE(queued("HS").empty());
}

TEST_F(HardwareExecutors, AnUpdateKeepsTheClientAndTheMessagesAndResendsThem) {
    // A sign on a network port (a local port is never announced).
    _hardware* d = connected("VIRTL SIGN", "DESK1", "DESK1-A", [](_hard& h) {
        devicetest::put(h.terminal_server_ip, 16, "10.0.0.5");
    });
    const long record = d->record_number;
    ASSERT_NE(d->display_slots, nullptr);
    d->display_slots[0].record = 555;
    d->display_slots[0].priority = 7;
    std::memcpy(d->personal_pins[0], "1001", 5);
    run("HU", record);
    _hardware* n = GetHardwareRecord(record);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->banner_pid, 4321);
    EXPECT_EQ(n->hour_offset, 3600);
    EXPECT_EQ(n->client_connected, 1);
    EXPECT_EQ(n->display_slots[0].record, 555);
    EXPECT_STREQ(n->personal_pins[0], "1001");
    EXPECT_EQ(n->update, 1);
    const auto hs = queued("HS");
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_EQ(hs[0].dwc_flag, kHardwareUpdateCommand);
    EXPECT_EQ(hs[0].dwc_parent_recno, record);
    EXPECT_EQ(hardware_update_in_progress(), 0);
}

// A sign moved to another node keeps no connection of the node it left: it
// is live only through a connected client of its new node, and then through
// that client alone. The client of the node it left, when connected, is told
// the device is gone from it (the notice of a deleted device, "HS" 74), so
// that it stops showing and answering for it; nothing else goes there.
TEST_F(HardwareExecutors, AnUpdateThatMovesADeviceToAnotherNodeTakesThatNodesClient) {
    struct Case {
        const char* name;
        bool old_node_connected, new_node_connected;
    };
    const Case cases[] = {{"to a node that is away", true, false},
                          {"to a connected node", true, true},
                          {"from a node that is away", false, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string old_node = "OLD" + std::to_string(n);
        const std::string new_node = "NEW" + std::to_string(n);
        ++n;
        _hardware* stays = connected("VIRTL SIGN", old_node.c_str(), (old_node + "-A").c_str());
        stays->client_pid = stays->banner_pid = 4321;
        _hardware* there = connected("VIRTL SIGN", new_node.c_str(), (new_node + "-A").c_str());
        there->client_pid = there->banner_pid = c.new_node_connected ? 5555 : 0;
        there->client_connected = c.new_node_connected ? 1 : 0;
        there->banner_wpid = 0;
        there->hour_offset = 0;
        const std::string id = old_node + "-B Salle de réunion";
        _hardware* d = connected("VIRTL SIGN", old_node.c_str(), id.c_str(), [](_hard& h) {
            devicetest::put(h.terminal_server_ip, 16, "10.0.0.5");
        });
        if (!c.old_node_connected)
            for (_hardware* away : {stays, d}) {
                away->client_connected = 0;
                away->client_pid = 0;
            }
        const long record = d->record_number;
        d->display_slots[0].record = 555;
        // The operator moves the sign to the other node.
        ASSERT_EQ(db_hard_setcur(int(record)), record);
        devicetest::put(db_hard_record()->node_name, 16, new_node.c_str());
        ASSERT_GT(db_hard_write(), 0);
        run("HU", record);
        _hardware* moved = GetHardwareRecord(record);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(text(moved->node_name, 16), new_node);
        EXPECT_EQ(banner_check_client_active(moved) != 0, c.new_node_connected);
        EXPECT_EQ(moved->banner_pid, c.new_node_connected ? 5555 : 0);
        EXPECT_EQ(moved->display_slots[0].record, 555);  // its messages stay
        // The record in the table is the moved one still.
        ASSERT_EQ(db_hard_setcur(int(record)), record);
        EXPECT_EQ(text(db_hard_record()->node_name, 16), new_node);
        int removals = 0, updates = 0;
        for (const _wtc& w : queued("HS")) {
            if (w.dwc_parent_recno != record) continue;
            _hard sent;
            std::memcpy(&sent, w.dwc_msg_buffer, sizeof sent);
            EXPECT_EQ(text(sent.deviceid, 31), id);
            if (text(w.dwc_node_name, 16) == old_node) {
                ++removals;
                EXPECT_EQ(w.dwc_flag, kHardwareDeleteCommand);
                EXPECT_EQ(std::atol(w.dwc_pid), 4321);
                EXPECT_EQ(text(w.dwc_guon_table, 12), "VIRTL SIGN");
                EXPECT_EQ(text(sent.node_name, 16), old_node);
            } else {
                ++updates;
                EXPECT_EQ(text(w.dwc_node_name, 16), new_node);
                EXPECT_EQ(w.dwc_flag, kHardwareUpdateCommand);
                EXPECT_EQ(std::atol(w.dwc_pid), 5555);
                EXPECT_EQ(text(sent.node_name, 16), new_node);
            }
        }
        EXPECT_EQ(removals, c.old_node_connected ? 1 : 0);
        EXPECT_EQ(updates, c.new_node_connected ? 1 : 0);
    }
}

// A sign changed to a kind with fewer slots keeps every message it held:
// those of the slots it no longer has wait in its fifo instead of going.
TEST_F(HardwareExecutors, AnUpdateToAKindWithFewerSlotsLosesNoMessage) {
    _hardware* d = connected("VIRTL SIGN", "DESK1", "DESK1-A", [](_hard& h) {
        devicetest::put(h.terminal_server_ip, 16, "10.0.0.5");
    });
    const long record = d->record_number;
    ASSERT_GT(d->slot_count, 14);
    std::vector<long> messages;
    for (int i = 0; i < 14; ++i) {
        const long m = file_message(("ALERT " + std::to_string(i)).c_str());
        messages.push_back(m);
        d->display_slots[i].record = int32_t(m);
        d->display_slots[i].priority = 5;
    }
    ASSERT_EQ(db_hard_setcur(int(record)), record);
    devicetest::put(db_hard_record()->device_type, 11, "ALPHA215C ");
    ASSERT_GT(db_hard_write(), 0);
    run("HU", record);
    _hardware* n = GetHardwareRecord(record);
    ASSERT_NE(n, nullptr);
    ASSERT_LT(n->slot_count, 14);
    for (long m : messages) {
        int held = 0;
        for (int s = 0; s < n->slot_count; ++s) held += n->display_slots[s].record == m;
        for (int f = 0; f < HARDWARE_FIFO_COUNT; ++f) held += n->fifo[f].record == m;
        EXPECT_EQ(held, 1) << "message record " << m;
    }
    for (int s = n->slot_count; s < HARDWARE_SLOT_COUNT; ++s)
        EXPECT_EQ(n->display_slots[s].record, 0) << "slot " << s;
}

TEST_F(HardwareExecutors, AVisualGroupUpdateKeepsTheDeviceAsItIs) {
    _hardware* d = connected("VIRTL SIGN", "DESK1", "DESK1-A");
    d->display_slots[0].record = 555;
    d->port_handle = 17;
    run("HU", d->record_number, 1);
    EXPECT_EQ(GetHardwareRecord(d->record_number), d);
    EXPECT_EQ(d->port_handle, 17);
    EXPECT_EQ(d->display_slots[0].record, 555);
    EXPECT_TRUE(queued("HS").empty());
    EXPECT_TRUE(enginetest::logged("execute_hardware_update() (visual group update) 'DESK1-A'"));
}

TEST_F(HardwareExecutors, AnUpdateOfAnUnlistedRecordRunsOnlyTheFollowUps) {
    const long record = file("VIRTL SIGN", "DESK1", "DESK1-Z");
    run("HU", record);
    EXPECT_EQ(GetHardwareRecord(record), nullptr);
    EXPECT_TRUE(queued("HS").empty());
    EXPECT_EQ(file_calls(), std::vector<std::string>{"state 0"});
    EXPECT_EQ(db_hard_setcur(int(record)), record);  // the record stays
}

TEST_F(HardwareExecutors, ADeleteTellsAConnectedNodeAndRemovesTheFiles) {
    _hardware* d = connected("VIRTL SIGN", "DESK1", "DESK1-A");
    const long record = d->record_number;
    run("HD", record);
    EXPECT_EQ(GetHardwareRecord(record), nullptr);
    const auto hs = queued("HS");
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_EQ(hs[0].dwc_flag, kHardwareDeleteCommand);
    EXPECT_EQ(hs[0].dwc_parent_recno, record);
    EXPECT_EQ(hs[0].dwc_record_num, 0);
    EXPECT_EQ(file_calls(), (std::vector<std::string>{"status 6", "state 8"}));

    // Not connected: no notice, the files go all the same.
    _hardware* away = connected("VIRTL SIGN", "DESK2", "DESK2-A");
    away->client_connected = 0;
    file_calls().clear();
    run("HD", away->record_number);
    EXPECT_EQ(queued("HS").size(), 1u);
    EXPECT_EQ(file_calls(), (std::vector<std::string>{"status 6", "state 8"}));
}

TEST_F(HardwareExecutors, AnUnlistedDeleteRunsTheRemovalScriptsOnlyForANamedDevice) {
    testsupport::RecordingSpawner spawner;
    // A door controller the list never held: the utility forgets its node.
    long r = queue("HD", "BM", 4444);
    _wtc* w = db_wtc_record();
    w->dwc_flag = 160;
    devicetest::put(w->dwc_return_node, 16, "DOOR1");
    std::strcpy(w->dwc_msg_buffer, "DOOR1-ADC");
    db_wtc_write();
    ASSERT_EQ(db_wtc_setcur(int(r)), r);
    server_dispatch_run(*server_dispatch_row("HD"));
    ASSERT_EQ(spawner.starts().size(), 1u);
    EXPECT_EQ(spawner.starts()[0].argv,
              (std::vector<std::string>{kServerUtilityProgram, "-delete_adc", "DOOR1"}));

    // No device id: nothing started, and the log says why.
    r = queue("HD", "BM", 4445);
    w = db_wtc_record();
    w->dwc_flag = 160;
    devicetest::put(w->dwc_return_node, 16, "DOOR2");
    db_wtc_write();
    ASSERT_EQ(db_wtc_setcur(int(r)), r);
    server_dispatch_run(*server_dispatch_row("HD"));
    EXPECT_EQ(spawner.starts().size(), 1u);
    EXPECT_TRUE(enginetest::logged("record 4445 is not listed and names no device id"));
}

TEST_F(HardwareExecutors, ARebuiltDisplayTakesTheGroupMessagesOfOthers) {
    _hardware* a = connected("VIRTL SIGN", "DESK1", "DESK1-A");
    _hardware* b = connected("VIRTL SIGN", "DESK2", "DESK2-A");
    _hardware* c = connected("VIRTL SIGN", "DESK3", "DESK3-A");
    a->groups[1][0] = 40;
    b->display_slots[2].record = 700;  // for group 40
    b->display_slots[2].groups[0] = 12;
    b->display_slots[2].groups[1] = 40;
    b->fifo[0].record = 701;  // for group 41 only
    b->fifo[0].groups[0] = 41;
    c->fifo[3].record = 702;  // group 40 again: a holds one of it already
    c->fifo[3].groups[0] = 40;
    execute_hardware_update_groups(a);
    int held = 0;
    for (int s = 0; s < a->slot_count; ++s) held += a->display_slots[s].record != 0;
    EXPECT_EQ(held, 1);
    EXPECT_EQ(a->display_slots[0].record, 700);
    EXPECT_EQ(a->fifo[0].record, 0);
}


// The housekeeping checks the sound meters hourly; a sound meter that "HU"
// rebuilds brings the next round to a minute after the following pass, and
// any other device leaves the round where it was.
TEST_F(HardwareExecutors, AnUpdatedSoundMeterBringsTheSoundMeterRoundForward) {
    struct Case {
        const char* kind;
        long next_round;  // seconds after the pass
    };
    const Case cases[] = {{"SOUND 6701", 60}, {"VIRTL SIGN", 3600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        _hardware* d = connected(c.kind, "DESK1", c.kind[0] == 'S' ? "METER-1" : "DESK1-A");
        banner_update_current_time();
        banner_loop_housekeeping();
        housekeeping_state().sound_meters = banner_update_current_time() + 3600;
        run("HU", d->record_number);
        EXPECT_NE(GetHardwareRecord(d->record_number), nullptr);
        const long now = banner_update_current_time();
        banner_loop_housekeeping();
        EXPECT_EQ(housekeeping_state().sound_meters, now + c.next_round);
    }
}

}  // namespace
}  // namespace commandstest
