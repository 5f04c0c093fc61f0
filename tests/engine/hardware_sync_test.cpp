// The hardware sync command on the local tables: devices added, replaced
// and deleted from "HS" records, the end of a cycle, the update-mode bits of
// the record, and the engine parked when its last forked device goes (a stop
// still ends the banner thread there).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "database/link/tio.h"
#include "database/tables/system/wtc.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/media/sound_queue.h"
#include "engine/node/banner_thread.h"
#include "engine/display/shown_slots.h"
#include "engine/node/hardware_sync.h"
#include "engine/node/node_dispatch.h"
#include "engine/node/node_loop.h"
#include "engine/node/port_checks.h"
#include "engine/state/node_state.h"
#include "foundation/banner_events.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "tests/engine/node_fixture.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/pty_pair.h"

namespace {

using devicetest::record;
using enginetest::count_logged;
using enginetest::logged;
using nodetest::desktop;

int list_size() {
    int n = 0;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) ++n;
    return n;
}

std::string id_of(const _hardware* d) {
    std::string id = d->device_id;
    return id.substr(0, id.find_last_not_of(' ') + 1);
}

class HardwareSync : public nodetest::NodeTest {
  protected:
    void TearDown() override {
        talvik_link_mode = 0;
        banner_server_version[0] = '\0';
        NodeTest::TearDown();
    }
    // An "HS" record carrying the hardware record in its message buffer.
    _wtc& hs_record(int flag, int parent, const _hard* rec = nullptr, int zone = 0) {
        _wtc& w = command("HS");
        w.dwc_flag = flag;
        w.dwc_parent_recno = parent;
        w.dwc_zone = std::uint8_t(zone);
        if (rec) std::memcpy(w.dwc_msg_buffer, rec, sizeof *rec);
        return w;
    }
    int hs(int flag, int parent, const _hard* rec = nullptr, int zone = 0) {
        hs_record(flag, parent, rec, zone);
        return banner_hardware_sync_command();
    }
    int hs(int flag, int parent, const _hard& rec, int zone = 0) {
        return hs(flag, parent, &rec, zone);
    }
};

TEST_F(HardwareSync, AnAddedDeviceIsBuiltForThisNodeAndOpened) {
    node_loop_state.serial_input = 0;
    node_loop_state.receiver = 1;
    // The record names the node the server keeps it under; this node loads it.
    EXPECT_EQ(hs(73, 7, record("VIRTL SIGN", "DESKS", "DESK SIGN"), 2), kHardwareSyncHandled);
    _hardware* sign = GetHardwareRecord(7);
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->kind, 136u);
    EXPECT_EQ(std::string(sign->node_name, 7), "ROOM101");
    EXPECT_NE(sign->lines, nullptr);
    EXPECT_EQ(desktop().chosen_sign_shown, 1);  // opening the desktop's own sign shows it
    EXPECT_EQ(node_loop_state.camera_starts, 2);
    EXPECT_EQ(node_loop_state.serial_input, -1);
    EXPECT_EQ(node_loop_state.receiver, -1);
}

TEST_F(HardwareSync, ReplacingADeviceNotListedLoadsIt) {
    EXPECT_EQ(hs(72, 8, record("VIRTL SIGN", "ROOM101", "NEW SIGN")), kHardwareSyncHandled);
    ASSERT_NE(GetHardwareRecord(8), nullptr);
    EXPECT_EQ(id_of(GetHardwareRecord(8)), "NEW SIGN");
    EXPECT_EQ(list_size(), 1);
}

TEST_F(HardwareSync, AListedDeviceIsReplacedAndKeepsItsRaisedAlert) {
    for (const int flag : {73, 72}) {
        SCOPED_TRACE(flag);
        banner_free_hardware();
        hs(73, 9, record("VIRTL SIGN", "ROOM101", "OLD SIGN"));
        ASSERT_NE(GetHardwareRecord(9), nullptr);
        GetHardwareRecord(9)->alert_raised = 1;
        EXPECT_EQ(hs(flag, 9, record("VIRTL SIGN", "ROOM101", "NEW SIGN")), kHardwareSyncHandled);
        EXPECT_EQ(list_size(), 1);
        _hardware* now = GetHardwareRecord(9);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(id_of(now), "NEW SIGN");
        EXPECT_EQ(now->alert_raised, 1);
    }
}

// A sign that a sync rebuilds (a node asks for one when it opens a sign's
// port again) keeps the page texts that its driver builds the sign's pages
// from, by either flag; a record of another kind starts with empty lines.
TEST_F(HardwareSync, ASignRebuiltByASyncKeepsItsPageTexts) {
    testsupport::ClockDriver clock;  // the pauses of a replacement pass at once
    enginetest::RefusingPort line;   // its terminal server: no port opens
    _hard sunrise = record("EXL-3000  ", "ROOM101", "LOBBY");
    string_copy_pad(sunrise.terminal_server_ip, "127.0.0.1",
                    int(sizeof sunrise.terminal_server_ip));
    string_copy_pad(sunrise.terminal_server_port, line.port().c_str(),
                    int(sizeof sunrise.terminal_server_port));
    const std::string page = "\x1bMaFIRE IN HALL B";
    for (const int flag : {73, 72}) {
        SCOPED_TRACE(flag);
        banner_free_hardware();
        hs(73, 9, sunrise);
        ASSERT_NE(GetHardwareRecord(9), nullptr);
        ASSERT_NE(GetHardwareRecord(9)->lines, nullptr);
        std::snprintf(GetHardwareRecord(9)->lines->line[3], HARDWARE_SLOT_LINE_SIZE, "%s",
                      page.c_str());
        EXPECT_EQ(hs(flag, 9, sunrise), kHardwareSyncHandled);
        EXPECT_EQ(list_size(), 1);
        ASSERT_NE(GetHardwareRecord(9), nullptr);
        EXPECT_EQ(std::string(hardware_slot_line(GetHardwareRecord(9), 3)), page);
    }
    _hard prolite = sunrise;
    string_copy_pad(prolite.device_type, "PROL TCII ", int(sizeof prolite.device_type));
    EXPECT_EQ(hs(73, 9, prolite), kHardwareSyncHandled);
    ASSERT_NE(GetHardwareRecord(9), nullptr);
    ASSERT_NE(GetHardwareRecord(9)->lines, nullptr);
    EXPECT_EQ(std::string(hardware_slot_line(GetHardwareRecord(9), 3)), "");
}

// An RCD sign of ROOM101 named LOBBY on the terminal-server port `line` stands for.
_hard rcd_on(const enginetest::RefusingPort& line) {
    _hard rcd = record("RC8196    ", "ROOM101", "LOBBY");
    string_copy_pad(rcd.terminal_server_ip, "127.0.0.1", int(sizeof rcd.terminal_server_ip));
    string_copy_pad(rcd.terminal_server_port, line.port().c_str(),
                    int(sizeof rcd.terminal_server_port));
    return rcd;
}

// A sync that gives a device the record it was loaded from (a node that
// opened a port again asks for its records, and the server gives it all of
// them) leaves the device as it is: its open line stays open and its sign
// keeps what it shows. A changed record rebuilds it.
TEST_F(HardwareSync, ADeviceGivenItsRecordUnchangedKeepsItsOpenLine) {
    enginetest::RefusingPort line;  // its terminal server
    line.start_listening();
    _hard rcd = rcd_on(line);
    ASSERT_EQ(hs(73, 9, rcd), kHardwareSyncHandled);
    _hardware* first = GetHardwareRecord(9);
    ASSERT_NE(first, nullptr);
    const int handle = first->port_handle;
    ASSERT_GE(handle, 0);
    EXPECT_EQ(hs(73, 9, rcd), kHardwareSyncHandled);
    EXPECT_EQ(list_size(), 1);
    EXPECT_EQ(GetHardwareRecord(9), first);
    EXPECT_EQ(first->port_handle, handle);
    // What the server changes as the device lives is no change of the device.
    _hard lived = rcd;
    string_copy_pad(lived.last_contact, "1234567890", int(sizeof lived.last_contact));
    lived.device_alarm_status = 2;
    lived.device_activity_state = 1;
    EXPECT_EQ(hs(73, 9, lived), kHardwareSyncHandled);
    EXPECT_EQ(GetHardwareRecord(9), first);
    EXPECT_EQ(first->port_handle, handle);

    _hard renamed = rcd;
    string_copy_pad(renamed.deviceid, "LOBBY EAST", int(sizeof renamed.deviceid));
    EXPECT_EQ(hs(73, 9, renamed), kHardwareSyncHandled);
    EXPECT_EQ(list_size(), 1);
    ASSERT_NE(GetHardwareRecord(9), nullptr);
    EXPECT_EQ(id_of(GetHardwareRecord(9)), "LOBBY EAST");
}

// A networked sign whose line was down is opened by a sync that gives it its
// record unchanged (another device's reopen asked for the records) before
// the walk comes to it: it is shown again what it was given meanwhile, as
// the walk would show it.
TEST_F(HardwareSync, ASignASyncOpensAgainIsShownWhatItShowed) {
    enginetest::RefusingPort line;  // its terminal server, down
    _hard rcd = rcd_on(line);
    ASSERT_EQ(hs(73, 9, rcd), kHardwareSyncHandled);
    _hardware* sign = GetHardwareRecord(9);
    ASSERT_NE(sign, nullptr);
    ASSERT_LT(sign->port_handle, 0);
    _wtc shown{};
    shown.dwc_record_num = 9;
    shown.dwc_message_type = 0x04;  // a slot's text
    banner_note_shown(sign, shown);

    line.start_listening();
    EXPECT_EQ(hs(73, 9, rcd), kHardwareSyncHandled);
    EXPECT_EQ(GetHardwareRecord(9), sign);
    EXPECT_GE(sign->port_handle, 0);
    EXPECT_TRUE(logged("Port now active on ID:'LOBBY"));
    EXPECT_EQ(count_logged("Shown again on LOBBY: 1 display command(s)"), 1);
}

// Devices on serial ports beyond COM1 are left closed while the sync's
// records come and opened at the sync's end, before anything the server then
// sends for them (a paged sign's set-up through its paging terminal, the
// signs' clears): the terminal on COM5 is open without an alert, and only
// the sign whose port names no line (COM2) raises its alert, once tried. A
// sign of a later sync is opened at that sync's end too.
TEST_F(HardwareSync, PortsLeftByTheSyncAreOpenedAtItsEnd) {
    testsupport::ClockDriver clock;  // the sync's pauses pass at once
    testsupport::PtyPair com3;
    configure("COM2_DEVICE " + root.file("no-line") + "\nCOM3_DEVICE " + com3.port_path() +
              "\nCOM5_DEVICE " + pty.port_path() + "\n");
    port_checks_reset();
    _hard terminal = record("MOTOR TRNS", "ROOM101", "TERMINAL");
    std::memcpy(terminal.comm_port, "04", 3);
    _hard hx = record(" HX       ", "ROOM101", "COM2 SIGN");
    std::memcpy(hx.comm_port, "01", 3);
    ASSERT_EQ(hs(73, 12, terminal), kHardwareSyncHandled);
    ASSERT_EQ(hs(73, 13, hx), kHardwareSyncHandled);
    ASSERT_NE(GetHardwareRecord(12), nullptr);
    ASSERT_NE(GetHardwareRecord(13), nullptr);
    EXPECT_LT(GetHardwareRecord(12)->port_handle, 0);
    EXPECT_FALSE(logged(" ON COM2"));
    EXPECT_TRUE(queued("sA").empty());

    ASSERT_EQ(hs(0, 2), kHardwareSyncHandled);
    EXPECT_GE(GetHardwareRecord(12)->port_handle, 0);
    EXPECT_LT(GetHardwareRecord(13)->port_handle, 0);
    ASSERT_EQ(queued("sA").size(), 1u);
    EXPECT_EQ(queued("sA")[0].dwc_record_num, 13);
    EXPECT_EQ(count_logged("OPEN ERROR 2 ON COM2"), 1);

    _hard second = record("PROL TCII ", "ROOM101", "COM3 SIGN");
    std::memcpy(second.comm_port, "02", 3);
    ASSERT_EQ(hs(73, 14, second), kHardwareSyncHandled);
    EXPECT_LT(GetHardwareRecord(14)->port_handle, 0);
    ASSERT_EQ(hs(0, 1), kHardwareSyncHandled);
    EXPECT_GE(GetHardwareRecord(14)->port_handle, 0);
    EXPECT_EQ(count_logged("OPEN ERROR 2 ON COM2"), 1);  // the walk's to try again
}

// Replacing a device that is not a ticker pauses 2100 ms between taking the
// old one out and building the new one.
TEST_F(HardwareSync, ReplacingAPortDevicePausesBeforeItIsBuiltAgain) {
    hs(73, 10, record("PRINT OUT ", "ROOM101", "PRINTER"));
    ASSERT_NE(GetHardwareRecord(10), nullptr);
    const pid_t sync_thread = pid_t(gettid());
    std::atomic<bool> paused_empty{false};
    std::atomic<int> held_ms{-1};
    std::thread clock_driver([&] {
        if (!testsupport::eventually([] { return platform::clock_watch_count() == 1; })) return;
        const int64_t start = platform::clock_monotonic_ms();
        platform::clock_advance_ms(2099);
        paused_empty = enginetest::asleep(sync_thread) && platform::clock_watch_count() == 1 &&
                       banner_get_hardware_list() == nullptr;
        platform::clock_advance_ms(1);
        held_ms = int(platform::clock_monotonic_ms() - start);
    });
    const int result = hs(72, 10, record("PRINT OUT ", "ROOM101", "PRINTER 2"));
    clock_driver.join();
    EXPECT_EQ(result, kHardwareSyncHandled);
    EXPECT_TRUE(paused_empty);
    EXPECT_EQ(held_ms, 2100);
    ASSERT_NE(GetHardwareRecord(10), nullptr);
    EXPECT_EQ(id_of(GetHardwareRecord(10)), "PRINTER 2");
}

// A device on a local serial port (COM2 here: comm port 1, no address) is
// not opened by the sync: it is logged under "device_listener" and the sync
// pauses 1,100 ms. The desktop's own sign (port 999, no port at all) is.
TEST_F(HardwareSync, ADeviceOnALocalPortIsNotOpenedByTheSync) {
    root.write("home/tollgar/tgbanner.diagnostic.level", "LABEL=device_listener\n");
    diagnostic_level_load("tgbanner", "");
    _hard serial = record("PRINT OUT ", "ROOM101", "COM2 PRINTER");
    std::memcpy(serial.comm_port, "01", 3);
    std::atomic<int> held_ms{-1};
    std::thread clock_driver([&] {
        if (!testsupport::eventually([] { return platform::clock_watch_count() == 1; })) return;
        const int64_t start = platform::clock_monotonic_ms();
        platform::clock_advance_ms(1099);
        if (platform::clock_watch_count() == 1) platform::clock_advance_ms(1);
        held_ms = int(platform::clock_monotonic_ms() - start);
    });
    EXPECT_EQ(hs(73, 13, serial), kHardwareSyncHandled);
    clock_driver.join();
    diagnostic_level_load(nullptr, nullptr);
    EXPECT_EQ(held_ms, 1100);
    _hardware* printer = GetHardwareRecord(13);
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->port_number, 1);
    EXPECT_LT(printer->port_handle, 0);  // left for the walk over closed ports
    EXPECT_TRUE(logged("check_banner_node_commands() do not wait deviceid='COM2 PRINTER"));

    EXPECT_EQ(hs(73, 14, record("VIRTL SIGN", "ROOM101", "DESK SIGN")), kHardwareSyncHandled);
    ASSERT_NE(GetHardwareRecord(14), nullptr);
    EXPECT_EQ(GetHardwareRecord(14)->port_number, 999);
    EXPECT_EQ(desktop().chosen_sign_shown, 1);  // opened: the desktop shows its sign
    EXPECT_FALSE(logged("do not wait deviceid='DESK SIGN"));
}

TEST_F(HardwareSync, DeletingTakesTheDeviceOut) {
    hs(73, 11, record("WIRED CC  ", "ROOM101", "DOOR"));
    hs(73, 12, record("ACU       ", "ROOM101", "ACU"));
    EXPECT_EQ(list_size(), 2);
    // A forked device with others still listed: nothing parks.
    EXPECT_EQ(hs(74, 12), kHardwareSyncHandled);
    EXPECT_EQ(GetHardwareRecord(12), nullptr);
    EXPECT_EQ(list_size(), 1);
    // The last device, not a forked one: the list is empty, the engine goes on.
    EXPECT_EQ(hs(74, 11), kHardwareSyncHandled);
    EXPECT_EQ(banner_get_hardware_list(), nullptr);
    EXPECT_EQ(hs(74, 11), kHardwareSyncHandled);  // already gone: nothing to do
    EXPECT_FALSE(logged("Sleeping due to no more devices supported."));
}

TEST_F(HardwareSync, TheEndOfACycleClearsTheSoundsAndEnablesContactPolling) {
    for (int i = 0; i < 3; ++i) sound_queue_add("/home/tollgar/a.wav", 5 - i, 2, i, 0);
    node_loop_state.serial_input = 1;
    EXPECT_EQ(hs(0, 3), kHardwareSyncHandled);
    for (const sound_queue_entry& e : sound_queue) {
        EXPECT_EQ(e.file_name[0], '\0');
        EXPECT_EQ(e.plays, 0);
    }
    EXPECT_TRUE(logged("Hardware SYNC complete, 3 items at ROOM101"));
    EXPECT_TRUE(logged("[0,0]"));
    EXPECT_EQ(node_loop_state.contact_polling, 1);
    EXPECT_EQ(node_loop_state.serial_input, -1);
}

TEST_F(HardwareSync, ContactDevicesArePresentUnlessThisIsAFirePanelPc) {
    for (const bool fire_panel : {false, true}) {
        SCOPED_TRACE(fire_panel);
        configure(fire_panel ? "CLIENT_TYPE FirePanelPC\n" : "");
        banner_free_hardware();
        node_loop_state.contact_devices = -1;
        hs(73, 13, record("WIRED CC  ", "ROOM101", "DOOR"));
        EXPECT_EQ(node_loop_state.contact_devices, fire_panel ? 0 : 1);
    }
}

TEST_F(HardwareSync, UpdateBitsEndTheCallWhileConnected) {
    struct Case {
        int link_mode;
        int bits;
        const char* server_version;
        bool update;
    };
    const Case cases[] = {
        {2, 0x02, "05.00.32", true},          // forced software update
        {2, 0x04, "05.00.31", true},          // another version
        {2, 0x04, "05.00.32", false},         // our own
        {2, 0x04, "", false},                 // none known
        {2, 0x04, "05.00", false},            // not two dots
        {2, 0x04, "5.0.3.1", false},          // not two dots
        {2, 0x01, "05.00.31", false},         // the operating system's update only
        {0, 0x02 | 0x04, "05.00.31", false},  // no link: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.link_mode) + " " + std::to_string(c.bits) + " " +
                     c.server_version);
        banner_free_hardware();
        banner_version_mismatch_mode = 0;
        string_copy_max(banner_server_version, c.server_version, int(sizeof banner_server_version));
        _hard rec = record("VIRTL SIGN", "ROOM101", "DESK SIGN");
        rec.update_mode = std::uint8_t(c.bits);
        hs_record(73, 14, &rec);
        talvik_link_mode = c.link_mode;
        const NodeDispatch d = banner_dispatch_node_command(0);
        talvik_link_mode = 0;
        if (c.update) {
            EXPECT_EQ(d.kind, NodeDispatch::end_with);
            EXPECT_EQ(d.value, -1);
            EXPECT_EQ(banner_version_mismatch_mode, 2);
            EXPECT_EQ(GetHardwareRecord(14), nullptr);  // not loaded
        } else {
            EXPECT_EQ(d.kind, NodeDispatch::status);
            EXPECT_EQ(d.value, 1);
            EXPECT_EQ(banner_version_mismatch_mode, 0);
            EXPECT_NE(GetHardwareRecord(14), nullptr);
        }
    }
    EXPECT_EQ(count_logged("tgset_osupdate.sh"), 1);
}

// ---- parking ----

std::atomic<int> g_sync_returned{0};

int run_sync_command(int, const char* const*) {
    banner_hardware_sync_command();
    g_sync_returned = 1;
    return 0;
}

// Signs are forked kinds (FORK_ALL_SIGNS, default 1). A desktop whose only
// sign is deleted goes on serving; a process that serves one synced device
// parks once it has none.
TEST_F(HardwareSync, ADesktopWhoseOnlySignIsDeletedGoesOnServing) {
    hs(73, 15, record("VIRTL SIGN", "ROOM101", "DESK SIGN"));
    ASSERT_EQ(list_size(), 1);
    hs_record(74, 15);
    EXPECT_EQ(banner_hardware_sync_command(), kHardwareSyncHandled);
    EXPECT_EQ(banner_get_hardware_list(), nullptr);
    EXPECT_FALSE(enginetest::logged("Sleeping due to no more devices supported."));
    EXPECT_NE(db_wtc_record(), nullptr);  // the tables stay open
}

TEST_F(HardwareSync, DeletingTheLastForkedDeviceParksASyncedDeviceProcessUntilItIsStopped) {
    banner_sync_mode = 1;
    hs(73, 15, record("VIRTL SIGN", "ROOM101", "DESK SIGN"));
    ASSERT_EQ(list_size(), 1);
    hs_record(74, 15);
    g_sync_returned = 0;
    banner_set_thread_main_for_tests(run_sync_command);
    const char* entries[] = {"-nodebug"};
    ASSERT_EQ(CreateBannerThread(1, entries), 1);
    ASSERT_EQ(ResumeBannerThread(), 1);
    ASSERT_TRUE(testsupport::eventually(
        [] { return enginetest::logged("Sleeping due to no more devices supported."); }));
    ASSERT_TRUE(enginetest::in_timed_wait());
    EXPECT_EQ(banner_get_hardware_list(), nullptr);
    EXPECT_EQ(db_wtc_record(), nullptr);  // the tables were closed
    // It idles in steps: one step later it still serves nothing.
    platform::clock_advance_ms(60'100);
    ASSERT_TRUE(enginetest::in_timed_wait());
    EXPECT_EQ(g_sync_returned, 0);
    // A stop still ends the thread.
    EXPECT_EQ(RequestBannerThreadExit(GetBannerEvent(kBannerStopEvent), nullptr), 1);
    EXPECT_EQ(BannerThreadExists(), 0);
    EXPECT_EQ(g_sync_returned, 0);
}

}  // namespace
