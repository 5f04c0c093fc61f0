// The engine's device list built from hardware records.
#include "engine/hardware/hardware_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/records/hardware_record.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "engine/hardware/device_list.h"
#include "drivers/drivers.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "tests/engine/device_fixture.h"

namespace {

std::vector<std::string> g_lines;

int count_lines(const std::string& text) {
    int n = 0;
    for (const std::string& l : g_lines)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

using devicetest::put;
using devicetest::record;

class HardwareList : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sign families' rows give a family's speed and slot lines, as
        // in every program that runs the engine.
        devices_register_delivery_drivers();
        g_lines.clear();
        log_set_sign_log_sink([](const char* line) { g_lines.emplace_back(line); });
        banner_free_hardware();
        std::memset(wtc_node_name, ' ', 15);
        wtc_node_name[15] = 0;
        std::memcpy(wtc_node_name, "ROOM101", 7);
    }
    void TearDown() override {
        banner_free_hardware();
        log_set_sign_log_sink(nullptr);
    }
    _hardware* last() {
        _hardware* d = banner_get_hardware_list();
        while (d && d->next) d = d->next;
        return d;
    }
};

TEST_F(HardwareList, VirtualSignOfThisNodeHasThirtyOneLinesAndSounds) {
    _hard h = record("VIRTL SIGN", "ROOM101", "DESK SIGN");
    h.sound_allow = 1;
    _hardware* d = load_hardware_from(h, last(), 7, 7, 1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(banner_get_hardware_list(), d);
    EXPECT_EQ(d->kind, 136u);
    EXPECT_EQ(d->record_number, 7);
    EXPECT_EQ(d->port_number, 999);
    EXPECT_EQ(d->port_handle, -1);
    EXPECT_EQ(d->second_handle, -1);
    EXPECT_EQ(d->check_interval, 86400);
    EXPECT_EQ(d->encrypted, 1);
    EXPECT_EQ(hardware_sound_option(d), 1);
    ASSERT_NE(d->display_slots, nullptr);
    ASSERT_NE(d->fifo, nullptr);
    for (int i = 0; i < HARDWARE_SLOT_COUNT; ++i) {
        ASSERT_NE(hardware_slot_line(d, i), nullptr) << i;
        EXPECT_STREQ(hardware_slot_line(d, i), "");
    }
    EXPECT_EQ(hardware_slot_line(d, 31), nullptr);
    EXPECT_EQ(hardware_slot_line(d, -1), nullptr);
    // A virtual sign's line is bounded at 2,047 characters (an operator's
    // longest alert fits) and has CR and LF made blanks.
    const std::string long_text = "A\r\nB" + std::string(2100, 'x');
    hardware_set_slot_line(d, 30, long_text.c_str());
    EXPECT_EQ(std::strlen(hardware_slot_line(d, 30)), 2047u);
    EXPECT_EQ(std::string(hardware_slot_line(d, 30)).substr(0, 4), "A  B");
    EXPECT_STREQ(d->device_id, "DESK SIGN                     ");
}

TEST_F(HardwareList, SignOfAnotherNodeHasNoLineTable) {
    // The host name may well be ROOM202; only the work-queue node name counts.
    _hardware* d = load_hardware_from(record("VIRTL SIGN", "ROOM202", "OTHER"), last(), 1, 1, 1);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->display_slots, nullptr);
    EXPECT_EQ(hardware_slot_line(d, 0), nullptr);
    EXPECT_EQ(hardware_sound_option(d), 0);
}

TEST_F(HardwareList, RouteFromThePagingTexts) {
    struct Case {
        const char* pager_id;
        const char* phone;
        const char* transmitter;
        const char* ip;
        const char* port;
        unsigned route;
    } cases[] = {
        {"POCSAG123", "", "", "", "", 1},         {"12345", "", "", "", "", 2},
        {"12345", "5551234", "", "", "", 3},      {"12345", "5551234", "TX1", "", "", 2},
        {"12345", "", "", "10.0.0.5", "3001", 4}, {"", "", "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pager_id);
        _hard h = record(" HX       ", "ROOM202", "HX1");
        put(h.pager_id, int(sizeof h.pager_id), c.pager_id);
        put(h.pager_phone, int(sizeof h.pager_phone), c.phone);
        put(h.transmitter, int(sizeof h.transmitter), c.transmitter);
        put(h.terminal_server_ip, int(sizeof h.terminal_server_ip), c.ip);
        put(h.terminal_server_port, int(sizeof h.terminal_server_port), c.port);
        _hardware* d = load_hardware_from(h, last(), 1, 1, 1);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->device_route, c.route);
    }
}

TEST_F(HardwareList, SecondDeviceOnTheSamePortTakesTheFirstSpeed) {
    system_clear_database_node();  // a client node: the warning is logged
    _hard first = record(" HX       ", "ROOM101", "HX FIRST");
    put(first.comm_port, int(sizeof first.comm_port), "03");
    first.baudrate = 2400;
    _hard second = record(" HX       ", "ROOM101", "HX SECOND");
    put(second.comm_port, int(sizeof second.comm_port), "03");
    second.baudrate = 19200;
    _hardware* one = load_hardware_from(first, last(), 1, 1, 1);
    ASSERT_NE(one, nullptr);
    // Only a port another device holds open counts as shared.
    _hardware* closed = load_hardware_from(second, last(), 2, 2, 1);
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->speed, 9600);  // capped at the HX family's highest speed
    one->port_handle = open("/dev/null", O_RDWR | O_CLOEXEC);  // closed again with the list
    ASSERT_GE(one->port_handle, 0);
    _hardware* d = load_hardware_from(second, last(), 3, 3, 1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->speed, 2400);
    EXPECT_EQ(d->port_number, 3);
    EXPECT_EQ(count_lines("Warning! using previous baud for 'HX SECOND"), 1);
}

// The engine's start loads its devices in one run: a device open before the
// run still lends its speed to one loaded on its port, the device its
// reference names first, and a device loaded in the run lends nothing.
TEST_F(HardwareList, LoadRunFindsTheDeviceOpenBeforeIt) {
    system_clear_database_node();
    auto on_port = [](const char* id, const char* port, int baud) {
        _hard h = record(" HX       ", "ROOM101", id);
        put(h.comm_port, int(sizeof h.comm_port), port);
        h.baudrate = baud;
        return h;
    };
    _hardware* open_one = load_hardware_from(on_port("HX OPEN", "03", 2400), last(), 1, 0, 1);
    _hardware* open_two = load_hardware_from(on_port("HX OPEN TWO", "03", 4800), last(), 2, 0, 1);
    ASSERT_TRUE(open_one && open_two);
    open_one->port_handle = open("/dev/null", O_RDWR | O_CLOEXEC);  // closed with the list
    open_two->port_handle = open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_TRUE(open_one->port_handle >= 0 && open_two->port_handle >= 0);
    const DeviceListLoadRun run;
    struct Case {
        const char* id;
        const char* port;
        int reference;
        int speed;  // 9600: the HX family's highest, nothing shared
    } cases[] = {
        {"HX SHARES", "03", 0, 2400},        // the first open device of the list
        {"HX REFERENCE", "03", 2, 4800},     // the device its reference names
        {"HX ELSEWHERE", "05", 0, 9600},     // no open device on its port
        {"HX BESIDE NEW", "05", 0, 9600},    // the one loaded just before is closed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        _hardware* d = load_hardware_from(on_port(c.id, c.port, 19200), last(), 10, c.reference, 1);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->speed, c.speed);
    }
}

TEST_F(HardwareList, InputsGoInFrontOfTheFirstDisplayAndTheListIsFreed) {
    _hardware* sign = load_hardware_from(record("VIRTL SIGN", "ROOM101", "S"), last(), 1, 1, 1);
    _hardware* input = load_hardware_from(record("FILE MONTR", "ROOM101", "IN"), last(), 2, 2, 1);
    ASSERT_NE(sign, nullptr);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(banner_get_hardware_list(), input);
    EXPECT_EQ(input->next, sign);
    EXPECT_EQ(input->display_slots, nullptr);
    EXPECT_EQ(input->last_input_state, 255);
    EXPECT_EQ(banner_free_hardware(), 0);
    EXPECT_EQ(banner_get_hardware_list(), nullptr);
}

TEST_F(HardwareList, LongDeviceIdIsCutToThirty) {
    _hard h = record("VIRTL SIGN", "ROOM101", "");
    std::memset(h.deviceid, 'Z', sizeof h.deviceid);  // no terminator at all
    _hardware* d = load_hardware_from(h, last(), 1, 1, 1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::strlen(d->device_id), 30u);
}

}  // namespace

namespace {

// A device record takes the identity of the current hardware record: its id,
// address, kind, desktop-client byte, record number and the decommissioned
// byte as stored; whatever the device held before is replaced.
class HardwareCopy : public devicetest::DeviceTest {};

TEST_F(HardwareCopy, TheCurrentRecordsIdentityGoesIntoTheDevice) {
    struct Row {
        const char* kind;
        const char* id;
        const char* ip;
        int winclient;
        int decommissioned;
        int expected_kind;
    } rows[] = {
        {"VIRTL SIGN", "BUREAU D\xC9PART", "10.4.4.4", 1, 0, kinds::virtual_sign},
        {"TNPP      ", "PAGING TX 2", "192.168.100.200", 0, 7, kinds::tnpp_transmitter},
        {"NO SUCH KD", "STRANGE", "", 0, 1, kinds::none},
    };
    std::vector<int> numbers;
    for (const Row& r : rows) {
        _hard h = record(r.kind, "ROOM202", r.id);
        put(h.terminal_server_ip, int(sizeof h.terminal_server_ip), r.ip);
        h.winclient = static_cast<signed char>(r.winclient);
        h.decommissioned = static_cast<signed char>(r.decommissioned);
        *db_hard_record() = h;
        numbers.push_back(db_hard_add());
        ASSERT_GT(numbers.back(), 0);
    }
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.id);
        ASSERT_EQ(db_hard_setcur(numbers[i]), numbers[i]);
        _hardware d{};
        string_copy_max(d.device_id, "OLD ID", int(sizeof d.device_id));
        string_copy_max(d.registration_ip, "1.1.1.1", int(sizeof d.registration_ip));
        d.kind = kinds::beta_brite;
        d.winclient = 9;
        d.decommissioned = 9;
        d.record_number = 999;
        HardwareCopyToDevice(&d);
        EXPECT_EQ(std::string(d.device_id), std::string(db_hard_record()->deviceid, 30));
        EXPECT_EQ(std::string(d.registration_ip), std::string(db_hard_record()->terminal_server_ip, 15));
        EXPECT_EQ(int(d.kind), r.expected_kind);
        EXPECT_EQ(d.winclient, r.winclient);
        EXPECT_EQ(d.decommissioned, r.decommissioned);  // raw: not made a yes/no
        EXPECT_EQ(d.record_number, numbers[i]);
    }
    HardwareCopyToDevice(nullptr);  // no device: nothing to do
}

TEST_F(HardwareList, PortServicesDescribeTheDevice) {
    EXPECT_STREQ(hardware_report_port(nullptr), "HardwareReportPort(NULL)");
    EXPECT_STREQ(hardware_ip_address(nullptr), "");
    EXPECT_EQ(hardware_port_handle(nullptr), -1);
    _hard h = record(" HX       ", "ROOM101", "HX1");
    put(h.comm_port, int(sizeof h.comm_port), "04");
    put(h.terminal_server_ip, int(sizeof h.terminal_server_ip), "10.1.2.3");
    put(h.terminal_server_port, int(sizeof h.terminal_server_port), "3001");
    put(h.atch_dev_adr, int(sizeof h.atch_dev_adr), "12");
    _hardware* d = load_hardware_from(h, last(), 1, 1, 1);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(hardware_ip_address(d), "10.1.2.3");
    EXPECT_EQ(hardware_port_handle(d), -1);
    const std::string text = hardware_report_port(d);
    EXPECT_NE(text.find("ID:'HX1"), std::string::npos) << text;
    EXPECT_NE(text.find("IP:10.1.2.3 Port:3001 comm:5 network:12"), std::string::npos) << text;
    // COM1 is comm port 0; without an attached device nothing follows.
    d->port_number = 0;
    d->device_address = -1;
    const std::string com1 = hardware_report_port(d);
    EXPECT_EQ(com1.substr(com1.size() - 7), " comm:1") << com1;
    d->device_address = 0;
    EXPECT_NE(std::string(hardware_report_port(d)).find("comm:1 network:0"), std::string::npos);
}

TEST_F(HardwareList, DeviceRecordPredicates) {
    EXPECT_EQ(RecordHasMessageSlots(nullptr), 0);
    EXPECT_EQ(HardwareDeviceIsNetworked(nullptr), 0);
    EXPECT_EQ(HardwareDeviceIsAND(nullptr), 0);

    _hardware* sign = load_hardware_from(record("VIRTL SIGN", "ROOM101", "S"), last(), 1, 1, 1);
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(RecordHasMessageSlots(sign), 1);
    _hardware* input = load_hardware_from(record("FILE MONTR", "ROOM101", "IN"), last(), 2, 2, 1);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(RecordHasMessageSlots(input), 0);

    // Networked: port above 0, an address, and a direct (0) or POCSAG (1) route.
    struct Case {
        int port;
        const char* ip;
        unsigned route;
        int networked;
    } cases[] = {{3001, "10.1.2.3", 0, 1}, {3001, "10.1.2.3", 1, 1}, {3001, "10.1.2.3", 2, 0},
                 {0, "10.1.2.3", 0, 0},    {3001, "  \r\n", 0, 0},   {-1, "10.1.2.3", 0, 0}};
    for (const Case& c : cases) {
        input->ip_port = c.port;
        string_copy_max(input->ip_address, c.ip, int(sizeof input->ip_address));
        input->device_route = c.route;
        EXPECT_EQ(HardwareDeviceIsNetworked(input), c.networked) << c.port << " " << c.ip;
    }

    for (unsigned kind = 0; kind < 400; ++kind) {
        input->kind = kind;
        const bool and_kind = kind == 41 || kind == 42 || (kind >= 49 && kind <= 51);
        EXPECT_EQ(HardwareDeviceIsAND(input), and_kind ? 1 : 0) << kind;
    }
}

}  // namespace
