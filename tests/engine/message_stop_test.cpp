// Stopping messages, the ACU text line and the directory state files: slots
// cleared by record and linked record, displayed responses deleted, ended
// records, the remote-appliance file numbers, updateable messages, the ACU
// hash and the refusal of a line too long, and the directory files.
#include "engine/messaging/message_stop.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/devices/input.h"
#include "engine/state/engine_clock.h"
#include "engine/ports/acu_text.h"
#include "engine/ports/device_ports.h"
#include "engine/messaging/message_display.h"
#include "engine/sign/device_fifo.h"
#include "engine/sign/message_slots.h"
#include "engine/messaging/device_groups.h"
#include "engine/hardware/device_list.h"
#include "database/tables/core/field_util.h"
#include "engine/messaging/directory_state.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/server_message_fields.h"
#include "foundation/strings.h"
#include "messages/web_state.h"
#include "tests/engine/server_engine_fixture.h"
#include "tests/support/clock_driver.h"
#include "tests/support/recording_spawner.h"

namespace {

using devicetest::put;

class MessageStopTest : public servertest::ServerEngineTest {
  protected:
    void SetUp() override {
        ServerEngineTest::SetUp();
        banner_message_stop_reset();
        platform::clock_set_fake(1797243342);
        banner_update_current_time();
    }
    // The slot of the device holds the message.
    static void show(_hardware* d, int slot, long record, long linked = 0) {
        _board& b = d->display_slots[slot];
        std::memset(&b, 0, sizeof b);
        b.record = std::int32_t(record);
        b.linked = std::int32_t(linked);
        put(b.directory, 31, "ALERTS");
        put(b.name, 31, "OTHER");
    }
    std::string dir_file(const char* prefix) {
        return root.read(std::string("home/tollgar/public_html/directory_state/") + prefix +
                         "ALERTS                        .txt");
    }
};

TEST_F(MessageStopTest, SlotRecordAndLinkedRecordAreCleared) {
    _hardware* d = device("VIRTL SIGN", "DESK1");
    const long r = file_message("FIRE");
    show(d, 2, 57);
    show(d, 3, 99, 57);
    show(d, 4, 61);
    d->update = 0;
    EXPECT_EQ(stop_message(0, d, 2, -1, 0, 0, 0), 0);
    EXPECT_EQ(d->display_slots[2].record, 0);
    EXPECT_EQ(d->display_slots[3].record, 0);
    EXPECT_EQ(d->display_slots[4].record, 61);
    EXPECT_NE(d->update, 0);
    EXPECT_GT(db_bann_setcur(int(r)), 0);  // remove 0, update 0: the record stays
    EXPECT_EQ(stop_message(0, d, -1, -1, 0, 0, 0), 0);
    EXPECT_TRUE(enginetest::logged("stop_message invalid seq or stop_seq -1 -1"));
}

TEST_F(MessageStopTest, DisplayedResponseIsDeletedEvenWithoutRemove) {
    const long r = file_message("ANSWER", [](_bann& b) {
        put(b.dbn_directory, 31, "SYSTEM.DISPLAYED.RESPONSE");
        std::memcpy(b.dbn_reply_dtsec, " 1434567890", 12);
    });
    EXPECT_EQ(stop_message(r, nullptr, -1, -1, 0, 1, 0), 1);
    EXPECT_LE(db_bann_setcur(int(r)), 0);
}

TEST_F(MessageStopTest, EndingRecordsByKind) {
    const long sl = file_message("LATER", [](_bann& b) { std::memcpy(b.dbn_kind, "SL", 3); });
    banner_end_message_record(2);
    db_bann_setcur(int(sl));
    EXPECT_EQ(std::string(db_bann_record()->dbn_status, 11), "NOTACTIVE  ");
    EXPECT_STREQ(db_bann_record()->dbn_code_1160, "");  // no restart text for "SL"
    EXPECT_EQ(bann_field(&_bann::dbn_stop_time), banner_current_time());
    const long sc = file_message("SCHED", [](_bann& b) { std::memcpy(b.dbn_kind, "SC", 3); });
    banner_end_message_record(2);
    db_bann_setcur(int(sc));
    EXPECT_STREQ(db_bann_record()->dbn_code_1160, "1");
    EXPECT_EQ(bann_field(&_bann::dbn_stop_time), 0);
    file_message("SENT");
    EXPECT_EQ(banner_mark_message_inactive(0), 2);
    EXPECT_EQ(std::string(db_bann_record()->dbn_status, 11), "RETIRED    ");
}

TEST_F(MessageStopTest, RemoteApplianceFilesTurnAtForty) {
    testsupport::RecordingSpawner spawner;
    banner_config.allow_remote_appliance = 1;
    file_message("FIRE");
    for (int i = 0; i < 41; ++i) stop_message(db_bann_getcur(), nullptr, -1, -1, 0, 0, 0);
    banner_config.allow_remote_appliance = 0;
    const auto starts = spawner.starts();
    ASSERT_EQ(starts.size(), 41u);
    // Started from an argument vector: the path is one argument.
    EXPECT_EQ(starts[0].argv[0], "/home/tollgar/bin/dbsift");
    EXPECT_NE(std::find(starts[39].argv.begin(), starts[39].argv.end(),
                        "/home/tollgar/api_output/remote_appliance.39.api"),
              starts[39].argv.end());
    EXPECT_NE(std::find(starts[40].argv.begin(), starts[40].argv.end(),
                        "/home/tollgar/api_output/remote_appliance.0.api"),
              starts[40].argv.end());
    EXPECT_EQ(banner_remote_appliance_counter(), 1);
}

TEST_F(MessageStopTest, UpdateableMessageTakesTheEarlierNumber) {
    const long now = banner_current_time();
    const long earlier = file_message("DRILL", [&](_bann& b) {
        std::memcpy(b.dbn_status, "ACTIVE     ", 12);
        std::snprintf(b.dbn_launch_dtsec, 12, "%11d", int(now - 30));
        std::memcpy(b.dbn_number, "000042", 7);
        std::memcpy(b.dbn_code_1172, "A", 2);
        b.dbn_duration = 60;
    });
    const long later = file_message("DRILL", [](_bann& b) {
        std::memcpy(b.dbn_kind, "SC", 3);
        b.dbn_updateable = 'Y';
    });
    EXPECT_EQ(check_stop_updateable_message(), 30);
    EXPECT_EQ(db_bann_getcur(), later);
    EXPECT_STREQ(db_bann_record()->dbn_number, "000042");
    db_bann_setcur(int(earlier));
    EXPECT_EQ(std::string(db_bann_record()->dbn_status, 11), "RETIRED    ");
}

TEST_F(MessageStopTest, AcuHashAndLine) {
    EXPECT_EQ(acu_text_hash("\\"), 92);
    EXPECT_EQ(acu_text_hash("\\\\"), 276);
    char text[ACU_TEXT_SIZE] = "\\";
    EXPECT_EQ(acu_append_field(text, ACU_TEXT_SIZE, "SUBJECT  ", "          "), 0);
    EXPECT_STREQ(text, "\\");  // an all-blank value is left out
    EXPECT_EQ(acu_append_field(text, ACU_TEXT_SIZE, "LABEL ", "  x  "), 0);
    EXPECT_STREQ(text, "\\LABEL=  x\\");

    std::memcpy(db_syspa_record()->ccu_name, "CCU1", 5);
    _hardware* acu = device("ACU", "ACU1", [](_hard& h) { put(h.node_name, 16, "OTHERNODE"); });
    acu->client_pid = 1;
    acu->client_connected = 1;
    file_message("LAUNCH", [](_bann& b) { put(b.dbn_label, 31, "-KEEP"); });
    send_to_acu_device(acu, "", 0, 4);
    const auto lines = devicetest::calls_of("node");
    ASSERT_EQ(lines.size(), 1u);
    const std::string line = lines[0];
    EXPECT_EQ(line.rfind("\\USEROPERATION=LAUNCH\\DIRECTORY=ALERTS\\MESSAGENAME=LAUNCH\\", 0), 0u);
    EXPECT_EQ(line.back(), '~');
    const std::size_t hash = line.find("HASH=");
    ASSERT_NE(hash, std::string::npos);
    EXPECT_EQ(std::atol(line.c_str() + hash + 5), acu_text_hash(line.substr(0, hash).c_str()));
    EXPECT_EQ(std::string(db_bann_record()->dbn_label, 5), "-KEEP");
}

TEST_F(MessageStopTest, AcuLineTooLongIsNotSent) {
    std::memcpy(db_syspa_record()->ccu_name, "CCU1", 5);
    _hardware* acu = device("ACU", "ACU1", [](_hard& h) { put(h.node_name, 16, "OTHERNODE"); });
    acu->client_pid = 1;
    acu->client_connected = 1;
    file_message("BIG");
    for (auto& g : message_group_lists().sign) put(g, 31, "A VERY LONG SIGN GROUP NAME");
    send_to_acu_device(acu, "", 0, 4);
    std::memset(&message_group_lists(), 0, sizeof(MessageGroupLists));
    EXPECT_TRUE(devicetest::calls_of("node").empty());
    EXPECT_TRUE(enginetest::logged("send_to_acu_device() ACU1 line too long, not sent"));
}

// An ACU on this node's own line that takes nothing (every write stalls)
// is closed and opened again up to five times; none of those opens shows
// the unit working, so it stays in trouble (one alert, no clear) though its
// port ends open. Once a line is written whole, the unit is out of it.
TEST_F(MessageStopTest, AcuWhoseWritesStallStaysInTroubleThroughItsReopens) {
    std::memcpy(db_syspa_record()->ccu_name, "CCU1", 5);
    _hardware* acu = device("ACU", "ACU1");
    ASSERT_GE(BannerOpenPort(acu, 1), 0);
    file_message("GAS LEAK WEST WING", [](_bann& b) { put(b.dbn_label, 31, "-KEEP"); });
    const auto alerts = [this] {
        std::vector<std::string> out;
        for (const _wtc& w : queued("sA"))
            out.push_back(field_text(w.dwc_msg_buffer, 30) + " " + std::to_string(w.dwc_record_num));
        return out;
    };
    const std::string raised = "SYSTEM ALERT ACU OR CCU " + std::to_string(acu->record_number);
    const std::string cleared = "SYSTEM ALERT CLEAR " + std::to_string(acu->record_number);
    {
        // The unit's end takes nothing: whatever a flush or a reopen dropped
        // is filled again before each wait, so every write times out.
        testsupport::ClockDriver clock([this] {
            pty.fill_from_port_side();
            return true;
        }, INT64_MAX, testsupport::ClockDriver::Pauses::whole);
        pty.fill_from_port_side();
        send_to_acu_device(acu, "", 0, 4);
    }
    EXPECT_GE(acu->port_handle, 0);
    EXPECT_EQ(alerts(), std::vector<std::string>{raised});

    // The line moves again: the next line goes whole and clears the trouble.
    pty.device_read();
    send_to_acu_device(acu, "", 0, 4);
    const std::string got = pty.device_read();
    EXPECT_EQ(got.rfind("\\USEROPERATION=LAUNCH\\DIRECTORY=ALERTS\\MESSAGENAME=GAS LEAK WEST WING\\", 0), 0u)
        << got.substr(0, 80);
    EXPECT_EQ(got.back(), '~');
    EXPECT_EQ(alerts(), (std::vector<std::string>{raised, cleared}));
}

TEST_F(MessageStopTest, DirectoryStateFiles) {
    std::filesystem::create_directories(root.file("home/tollgar/public_html/directory_state"));
    BannerMarkDirectoryState("ALERTS", "", 0, 1);
    EXPECT_EQ(dir_file("directory."), "0");
    EXPECT_EQ(dir_file("directory.messages."), std::string(1, '\0'));
    // Starting without the flash state: the state only.
    BannerMarkDirectoryState("ALERTS", "FIRE", 1, 0);
    EXPECT_EQ(dir_file("directory."), "1");
    EXPECT_EQ(dir_file("directory.messages."), std::string(1, '\0'));
    // With the flash state the name goes in front.
    root.write("home/tollgar/public_html/directory_state/directory.messages.ALERTS                        .txt", "M\n");
    root.write("home/tollgar/public_html/directory_state/directory.ALERTS                        .OrbitonMessageFlashOnActive.txt", "1");
    BannerMarkDirectoryState("ALERTS", "N", 1, 0);
    EXPECT_EQ(dir_file("directory.messages."), "N\nM\n");
    struct stat st {};
    ASSERT_EQ(stat(root.file("home/tollgar/public_html/directory_state/directory.ALERTS                        .txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Another message of the directory still shown: both files stay.
    _hardware* d = device("VIRTL SIGN", "DESK1");
    show(d, 0, 77);
    file_message("FIRE");
    BannerMarkDirectoryState("ALERTS", "FIRE", 0, 0);
    EXPECT_EQ(dir_file("directory."), "1");
    // The last one stopped: "0" and an empty list.
    d->display_slots[0].record = 0;
    BannerMarkDirectoryState("ALERTS", "FIRE", 0, 0);
    EXPECT_EQ(dir_file("directory."), "0");
    EXPECT_EQ(dir_file("directory.messages."), std::string(1, '\0'));
}

TEST_F(MessageStopTest, InactiveRoadKeepsTheLongList) {
    const std::string old(140, 'x');
    root.write("home/tollgar/public_html/directory_state/directory.messages.ALERTS                        .txt", old);
    _hardware* d = device("VIRTL SIGN", "DESK1");
    show(d, 0, 77);
    put(d->display_slots[0].name, 31, "FIRE");
    file_message("FIRE");
    BannerMarkDirectoryState("ALERTS", "FIRE", 0, 0);
    EXPECT_EQ(dir_file("directory.messages."), ("FIRE\n" + old).substr(0, 154));
}

// What a stop frees, the fifo fills: a sign of three slots holds the three
// newest of four alerts, the first one (KEEP, still running) waiting; the
// stop of a shown alert brings KEEP back into the freed slot and hands its
// own text to the sign.
TEST_F(MessageStopTest, AStoppedAlertsSlotTakesBackTheAlertPushedOff) {
    ASSERT_GT(ListCreateSignGroup("ALL SIGNS", "all"), 0);
    banner_load_default_groups();
    _hardware* d = device("VIRTL SIGN", "DESK1");
    d->slot_count = 3;
    std::vector<long> records;
    for (const char* name : {"KEEP", "FIRE", "FLOOD", "GAS"}) {
        records.push_back(file_message(name, [&](_bann& b) {
            b.dbn_display_flag = 1;
            put(b.dbn_text, 70, (std::string(name) + " IN THE EAST WING").c_str());
        }));
        int shown = 0;
        display_message(1, nullptr, -1, 0, 0, "ALL SIGNS", 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
        ASSERT_EQ(shown, 1) << name;
    }
    ASSERT_EQ(d->fifo[59].record, records[0]);  // KEEP gave way to GAS
    int gas = -1;
    for (int i = 0; i < 3; ++i)
        if (d->display_slots[i].record == records[3]) gas = i;
    ASSERT_GE(gas, 0);
    devicetest::drivers().calls.clear();
    stop_message(records[3], nullptr, -1, -1, 0, 1, 0);
    EXPECT_EQ(d->display_slots[gas].record, records[0]);
    EXPECT_EQ(d->fifo[59].record, 0);
    EXPECT_EQ(d->display_slots[gas].display_state, 0);
    int keep_shown = 0;
    for (const std::string& c : devicetest::drivers().calls)
        keep_shown += c.find("KEEP IN THE EAST WING") != std::string::npos;
    EXPECT_EQ(keep_shown, 1) << testing::PrintToString(devicetest::drivers().calls);
    EXPECT_TRUE(enginetest::logged("back in slot"));
}

// Which waiting message comes back first, and which waits on: of a fifo
// whose entries differ by priority, age, state and record, each freed slot
// takes the highest priority, then the newest; a hidden entry, one below the
// device's minimum, one hidden on that screen at a redisplay and one below
// the level the device shows (with no room left by the display limits)
// wait; an entry whose record is gone goes back to wait and nothing more
// comes back after it. The caller's message buffer and current record are
// as they were.
TEST_F(MessageStopTest, TheFifoGivesBackTheHighestPriorityThenTheNewest) {
    _hardware* d = device("VIRTL SIGN", "DESK1");
    d->slot_count = 6;
    d->min_priority = 2;
    struct Entry {
        const char* name;
        int priority, start, state;
        bool filed;
        int code = kFifoWaiting;
    };
    const Entry entries[] = {
        {"OLD", 3, 100, 0, true},      {"NEW", 3, 200, 0, true},   {"URGENT", 7, 50, 0, true},
        {"HIDDEN", 9, 300, 2, true},   {"LOW", 1, 400, 0, true},   {"ZERO", 0, 500, 0, true},
        {"GONE", 3, 150, 0, false},
        // Hidden on this screen by the date table when the server showed
        // its messages again: it waits, whatever its priority.
        {"OFFSCREEN", 8, 600, 0, true, kFifoHiddenOnScreen},
    };
    int position = 59;
    std::map<long, std::string> names;
    for (const Entry& e : entries) {
        long r = 9000 + position;  // a record that was never filed
        if (e.filed) r = file_message(e.name, [&](_bann& b) { put(b.dbn_text, 70, e.name); });
        names[r] = e.name;
        _board& b = d->fifo[position--];
        std::memset(&b, 0, sizeof b);
        b.record = std::int32_t(r);
        b.priority = e.priority;
        b.start_time = b.first_start = e.start;
        b.display_state = std::int16_t(e.state);
        b.display_code = std::int16_t(e.code);
        b.display_limit = 30;
    }
    d->priority_level = 2;
    // The caller holds a message in its buffer, changed and not written.
    const long caller = file_message("CALLER");
    put(db_bann_record()->dbn_label, 31, "NOT YET WRITTEN");
    PriorityPopHigherPriorityMessages(d);
    EXPECT_EQ(db_bann_getcur(), int(caller));
    EXPECT_EQ(field_text(db_bann_record()->dbn_label, 30), "NOT YET WRITTEN");
    std::vector<std::string> shown;
    for (int i = 0; i < d->slot_count; ++i)
        if (d->display_slots[i].record) shown.push_back(names[d->display_slots[i].record]);
    // GONE (3, started 150) comes before OLD (3, 100) and stops the filling.
    EXPECT_EQ(shown, (std::vector<std::string>{"URGENT", "NEW"}));
    std::set<std::string> waiting;
    for (int i = 59; i >= 0 && d->fifo[i].record; --i) waiting.insert(names[d->fifo[i].record]);
    EXPECT_EQ(waiting,
              (std::set<std::string>{"OLD", "HIDDEN", "LOW", "ZERO", "GONE", "OFFSCREEN"}));

    // Without the gone record, OLD comes back; LOW and ZERO stay below the
    // minimum, HIDDEN hidden.
    for (int i = 59; i >= 0 && d->fifo[i].record; --i)
        if (names[d->fifo[i].record] == "GONE") fifo_remove_entry(d, i);
    PriorityPopHigherPriorityMessages(d);
    EXPECT_EQ(names[d->display_slots[2].record], "OLD");
    EXPECT_EQ(d->display_slots[3].record, 0);

    // Below the level the device shows, an entry waits unless the display
    // limits leave room: URGENT (7) allows two beside it.
    d->min_priority = 1;
    d->display_slots[0].display_limit = 3;
    PriorityPopHigherPriorityMessages(d);
    EXPECT_EQ(d->display_slots[3].record, 0) << "three slots are taken: no room below 7";
    d->display_slots[0].display_limit = 4;
    PriorityPopHigherPriorityMessages(d);
    // ZERO counts as 1, as LOW does, and is the newer.
    EXPECT_EQ(names[d->display_slots[3].record], "ZERO");
    EXPECT_EQ(d->display_slots[4].record, 0);
}

// An alert handed twice to a sign's fifo (a user's alternate route synced
// again) leaves it whole when it stops: no entry of it is left to come back
// onto the sign when the alert shown there stops in turn.
TEST_F(MessageStopTest, AStoppedAlertHandedTwiceToTheFifoDoesNotComeBack) {
    ASSERT_GT(ListCreateSignGroup("ALL SIGNS", "all"), 0);
    banner_load_default_groups();
    _hardware* desk = device("VIRTL SIGN", "DESK2");
    desk->slot_count = 1;
    const auto launch = [&](const char* name, int fifo, int times) {
        const long r = file_message(name, [&](_bann& b) {
            b.dbn_display_flag = 1;
            put(b.dbn_text, 70, (std::string(name) + " \xC0 L'\xC9TAGE 3, SORTIE NORD").c_str());
        });
        for (int i = 0; i < times; ++i) {
            int shown = 0;
            display_message(1, desk, -1, 0, 0, "ALL SIGNS", 0, 0, 0, 0, 0, &shown, "", 0, fifo, 0, 0);
        }
        return r;
    };
    const long flood = launch("FLOOD", 0, 1);
    const long fire = launch("FIRE", 1, 2);
    ASSERT_EQ(desk->display_slots[0].record, flood);
    ASSERT_EQ(desk->fifo[59].record, fire);
    ASSERT_EQ(desk->fifo[58].record, fire);
    stop_message(fire, nullptr, -1, -1, 0, 1, 0);
    for (int i = 59; i >= 0 && desk->fifo[i].record; --i)
        EXPECT_NE(desk->fifo[i].record, fire) << "fifo entry " << i;
    devicetest::drivers().calls.clear();
    stop_message(flood, nullptr, -1, -1, 0, 1, 0);
    EXPECT_EQ(desk->display_slots[0].record, 0);
    for (const std::string& c : devicetest::drivers().calls)
        EXPECT_EQ(c.find("FIRE"), std::string::npos) << c;
}

// A stop whose message record cannot be read (the table failed the read)
// clears the signs that showed that message, and only them: the message
// that was current before (FLOOD, still running on every sign) is neither
// ended nor deleted in its place, whether the stop ends or removes.
TEST_F(MessageStopTest, AStopWhoseRecordCannotBeReadLeavesTheOtherAlertRunning) {
    ASSERT_GT(ListCreateSignGroup("ALL SIGNS", "all"), 0);
    banner_load_default_groups();
    _hardware* east = device("VIRTL SIGN", "EAST WING");
    _hardware* west = device("VIRTL SIGN", "WEST WING");
    struct Case {
        int remove, update;
    };
    for (const Case c : {Case{0, 1}, Case{1, 0}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << "remove " << c.remove << " update " << c.update);
        long fire = 0, flood = 0;
        for (const char* name : {"FIRE", "FLOOD"}) {
            const long r = file_message(name, [&](_bann& b) {
                b.dbn_display_flag = 1;
                std::memcpy(b.dbn_status, "ACTIVE     ", 12);
                put(b.dbn_text, 70, (std::string(name) + " IN THE CAF\xC9, LEAVE BY STAIR B").c_str());
            });
            (fire ? flood : fire) = r;
            int shown = 0;
            display_message(1, nullptr, -1, 0, 0, "ALL SIGNS", 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
            ASSERT_EQ(shown, 1) << name;
        }
        ASSERT_EQ(db_bann_getcur(), int(flood));
        isam_sqlite_inject_error_on("BANN", ISAM_ERR_IO, 1);
        stop_message(fire, nullptr, -1, -1, c.remove, c.update, 0);
        isam_sqlite_inject_error_on("BANN", 0, 0);
        for (_hardware* d : {east, west}) {
            std::set<long> held;
            for (int n = 0; n < d->slot_count; ++n) held.insert(d->display_slots[n].record);
            EXPECT_EQ(held.count(fire), 0u) << d->device_id;
            EXPECT_EQ(held.count(flood), 1u) << d->device_id;
        }
        ASSERT_GT(db_bann_setcur(int(flood)), 0) << "the running alert was deleted";
        EXPECT_EQ(std::string(db_bann_record()->dbn_status, 11), "ACTIVE     ");
        EXPECT_EQ(bann_field(&_bann::dbn_stop_time), 0);
        stop_message(flood, nullptr, -1, -1, 1, 0, 0);
        if (db_bann_setcur(int(fire)) > 0) stop_message(fire, nullptr, -1, -1, 1, 0, 0);
    }
}

}  // namespace

namespace {

class StopSideSystems : public servertest::ServerEngineTest {};

TEST_F(StopSideSystems, ButtonInputAndOperatorConsoles) {
    const long r = file_message("BUTTON", [](_bann& b) {
        b.dbn_button_number = 1;
        b.dbn_stream = 321;
    });
    _forw* f = db_forw_record();
    std::memset(f, 0, sizeof *f);
    std::memcpy(f->res_id, "ABC", 4);
    std::snprintf(f->dfw_stream, 12, "%11d", 321);
    devicetest::put(f->dfw_name, 20, "#buttonnumber");
    devicetest::put(f->dfw_value, 52, "17-2");
    ASSERT_GT(db_forw_add(), 0);
    // Input 17 (id "0044") belongs to the panel: the panel's state goes back
    // to 0.
    configure("INPTISAM /home/tollgar/database/inptisam\n");
    ASSERT_EQ(db_input_init(), 0);
    _input* in = db_input_record();
    std::memset(in, 0, sizeof *in);
    std::memcpy(in->res_id, "ABC", 4);
    devicetest::put(in->din_kind, 3, "00");
    devicetest::put(in->din_id, int(sizeof in->din_id), "0044");
    devicetest::put(in->din_deviceid, 31, "PANEL");
    ASSERT_GT(db_input_add(), 0);
    const int panel = hardware("CONTACT IN", "PANEL", [](_hard&) {});
    static std::vector<std::string> states;
    states.clear();
    DeviceDrivers d{};
    d.write_device_state = [](int state) {
        states.push_back(std::to_string(db_hard_getcur()) + ":" + std::to_string(state));
    };
    device_drivers_register(d);
    db_bann_setcur(int(r));
    stop_message(r, nullptr, -1, -1, 0, 0, 0);
    EXPECT_EQ(states, std::vector<std::string>{std::to_string(panel) + ":0"});
    db_input_close();
    // Operator consoles refresh only on the database node.
    _hardware* console = device("OPERATOR C", "OP1");
    _hardware* sign = device("VIRTL SIGN", "S1");
    BannerUpdateOperatorConsoles(nullptr);
    EXPECT_TRUE(devicetest::calls_of("node").empty());
    string_copy_pad(db_syspa_record()->node_name, "ROOM101", 16);
    system_forget_database_node();
    ASSERT_EQ(system_is_database_node(), 1);
    BannerUpdateOperatorConsoles(nullptr);
    BannerUpdateOperatorConsoles(sign);
    EXPECT_EQ(devicetest::calls_of("node").size(), 1u);
    (void)console;
}

}  // namespace
