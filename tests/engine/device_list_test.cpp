// Services over the device list: look-ups, removal, module groups, shared
// ports and who this node is.
#include "engine/hardware/device_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "database/tables/system/wtc.h"
#include "engine/ports/contact_outputs.h"
#include "engine/state/node_identity.h"
#include "engine/state/node_state.h"
#include "foundation/strings.h"
#include "tests/engine/device_fixture.h"

namespace {

using devicetest::record;
using enginetest::logged;

class DeviceList : public devicetest::DeviceTest {
  protected:
    _hardware* on_module(const char* id, int number, const char* ip, int port) {
        _hardware* d = add(record("AND IP IN ", "ROOM101", id), number);
        string_copy_max(d->ip_address, ip, int(sizeof d->ip_address));
        d->ip_port = port;
        return d;
    }
};

TEST_F(DeviceList, LookUpsByRecordIdAndKind) {
    _hardware* zero = add(record("VIRTL SIGN", "ROOM101", "ZERO"), 0);
    _hardware* a = add(record("VIRTL SIGN", "ROOM101", "A"), 5);
    _hardware* b = add(record("VIRTL SIGN", "ROOM101", "B"), 6);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(GetHardwareRecord(0), nullptr);  // even though a device carries 0
    EXPECT_EQ(GetHardwareRecord(-1), nullptr);
    EXPECT_EQ(GetHardwareRecord(6), b);
    EXPECT_EQ(GetHardwareLastRecord(), b);
    char id[31];
    string_copy_pad(id, "A", int(sizeof id));
    EXPECT_EQ(BannerFindDeviceById(id), a);
    EXPECT_EQ(BannerFindDeviceById("A"), nullptr);  // the whole padded id counts
    zero->decommissioned = 1;
    a->decommissioned = 1;
    EXPECT_EQ(BannerFindDeviceOfKind(136), 6);
    b->decommissioned = 1;
    EXPECT_EQ(BannerFindDeviceOfKind(136), 0);
    EXPECT_EQ(BannerNodeHasTickerDevice("ROOM101"), 1);
    EXPECT_EQ(BannerNodeHasTickerDevice("ROOM202"), 0);
}

TEST_F(DeviceList, DeleteTakesOneDeviceOutAndKeepsItReadable) {
    _hardware* a = add(record("VIRTL SIGN", "ROOM101", "A"), 5);
    _hardware* b = add(record(" HX       ", "ROOM101", "B"), 6);
    _hardware* c = add(record(" HX       ", "ROOM101", "C"), 7);
    b->port_handle = open("/dev/null", O_RDWR | O_CLOEXEC);
    const int fd = b->port_handle;
    EXPECT_EQ(delete_hardware(b, 1, 2), nullptr);  // match 2 matches nothing
    EXPECT_EQ(delete_hardware(b, 1, 0), c);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(b->kind, 130u);  // still readable after the call
    EXPECT_EQ(b->display_slots, nullptr);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // its port went with it
    EXPECT_TRUE(logged("delete_hardware  HX        ID:'B"));
    EXPECT_EQ(delete_hardware(c, 0, 1), nullptr);  // by id; it was the last
    EXPECT_EQ(GetHardwareLastRecord(), a);
    EXPECT_EQ(delete_hardware(c, 0, 1), nullptr);  // not in the list any more
}

TEST_F(DeviceList, ModuleGroupsHaveTheirFirstMemberAsHead) {
    _hardware* a = on_module("IN 1", 1, "10.0.0.7", 80);
    _hardware* lone = on_module("LONE", 2, "10.0.0.8", 80);
    _hardware* b = on_module("IN 2", 3, "10.0.0.7", 80);
    _hardware* c = on_module("IN 3", 4, "10.0.0.7", 80);
    EXPECT_EQ(banner_same_module(a, b), 1);
    EXPECT_EQ(banner_same_module(a, a), 0);
    EXPECT_EQ(banner_same_module(a, lone), 0);
    EXPECT_EQ(banner_group_reset(c, 1), a);
    EXPECT_EQ(a->group_member, 0);
    EXPECT_EQ(b->group_member, 1);
    EXPECT_EQ(c->group_member, 1);
    EXPECT_EQ(banner_group_reset(lone, 1), nullptr);

    // Releasing the group: the flags go, and the device's own port is closed
    // (with a report) while a member holds one open.
    b->reported_state = 1;
    a->port_handle = open("/dev/null", O_RDWR | O_CLOEXEC);
    c->port_handle = open("/dev/null", O_RDWR | O_CLOEXEC);
    EXPECT_EQ(banner_group_reset(a, 0), nullptr);
    EXPECT_EQ(b->group_member + c->group_member + b->reported_state, 0);
    EXPECT_EQ(a->port_handle, -1);
    EXPECT_GE(c->port_handle, 0);
}

TEST_F(DeviceList, SharedPortsAndDialOutLines) {
    _hardware* first = add(record(" HX       ", "ROOM101", "FIRST"), 1);
    _hardware* second = add(record(" HX       ", "ROOM101", "SECOND"), 2);
    char id[31] = "";
    EXPECT_EQ(banner_find_shared_port(second, id, int(sizeof id)),
              -1);  // closed ports do not count
    first->port_handle = open("/dev/null", O_RDWR | O_CLOEXEC);
    first->speed = 2400;
    EXPECT_EQ(banner_find_shared_port(second, id, int(sizeof id)), 2400);
    EXPECT_EQ(std::string(id, 5), "FIRST");
    first->decommissioned = 1;
    EXPECT_EQ(banner_shared_port_device(second), nullptr);
    first->decommissioned = 0;
    second->port_number = 4;
    EXPECT_EQ(banner_shared_port_device(second), nullptr);
    // The record its reference names lends nothing on another port (a sync
    // gives each device a position there, not a parent on its port)...
    second->reference_number = 1;
    EXPECT_EQ(banner_shared_port_device(second), nullptr);
    // ...and comes first among the devices on the same one.
    _hardware* third = add(record(" HX       ", "ROOM101", "THIRD"), 5);
    third->port_handle = open("/dev/null", O_RDWR | O_CLOEXEC);
    third->port_number = 4;
    EXPECT_EQ(banner_shared_port_device(second), third);
    first->port_number = 4;
    EXPECT_EQ(banner_shared_port_device(second), first);

    _hardware* transmitter = add(record("TNPP      ", "ROOM101", "TNPP"), 3);
    transmitter->port_number = 2;
    EXPECT_EQ(banner_shared_paging_port(transmitter), 0);
    _hardware* modem = add(record("DIAL OUT  ", "ROOM101", "MODEM"), 4);
    modem->port_number = 2;
    EXPECT_EQ(banner_shared_paging_port(transmitter), 1);
    EXPECT_EQ(banner_shared_paging_port(modem), 0);
}

// Two devices share a connection only where their records name the same
// port: one serial port of this node, or one address and TCP port (the sum
// of comm port and terminal-server port).
TEST_F(DeviceList, OnlyDevicesOnTheSamePortShareIt) {
    struct Port {
        const char* kind;
        int comm;  // comm port number, 0 for COM1
        const char* ip;
        int ip_port;
        const char* node;
    };
    struct Case {
        const char* what;
        Port a, b;
        int same;
        bool paged_b = false;  // b is reached through a transmitter
    };
    const Case cases[] = {
        {"HX on COM2, Alpha on COM1", {" HX       ", 1, "", 0, "ROOM101"},
         {"ALPHA BIG ", 0, "", 0, "ROOM101"}, 0},
        {"two signs on COM3", {" HX       ", 2, "", 0, "ROOM101"},
         {"PROL TCII ", 2, "", 0, "ROOM101"}, 1},
        {"COM1 with a port field, COM2 without", {" HX       ", 0, "", 1, "ROOM101"},
         {"ALPHA BIG ", 1, "", 0, "ROOM101"}, 0},
        {"RCD on a terminal server, HX on COM2", {"RC8196    ", 0, "10.0.0.9", 4001, "ROOM101"},
         {" HX       ", 1, "", 0, "ROOM101"}, 0},
        {"one terminal-server port", {"RC8196    ", 0, "10.0.0.9", 4001, "ROOM101"},
         {"RC8196    ", 1, "10.0.0.9", 4000, "ROOM101"}, 1},
        {"two terminal-server ports", {"RC8196    ", 0, "10.0.0.9", 4001, "ROOM101"},
         {"MOTOR TRNS", 0, "10.0.0.9", 4002, "ROOM101"}, 0},
        {"two terminal servers", {"RC8196    ", 0, "10.0.0.9", 4001, "ROOM101"},
         {"RC8196    ", 0, "10.0.0.8", 4001, "ROOM101"}, 0},
        {"another node's device", {" HX       ", 1, "", 0, "ROOM101"},
         {" HX       ", 1, "", 0, "ROOM202"}, 0},
        {"two displays without a port", {"VIRTL SIGN", 999, "", 0, "ROOM101"},
         {"VIRTL SIGN", 999, "", 0, "ROOM101"}, 0},
        {"a paged sign whose comm port says COM1", {"ALPHA BIG ", 0, "", 0, "ROOM101"},
         {"BETA-BRITE", 0, "", 0, "ROOM101"}, 0, true},
    };
    int number = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _hardware* devices[2];
        int i = 0;
        for (const Port& p : {c.a, c.b}) {
            _hardware* d = add(record(p.kind, p.node, "DEVICE"), ++number);
            d->port_number = p.comm;
            string_copy_max(d->ip_address, p.ip, int(sizeof d->ip_address));
            d->ip_port = p.ip_port;
            devices[i++] = d;
        }
        if (c.paged_b) devices[1]->device_route = 4;  // paged through a transmitter
        EXPECT_EQ(banner_same_port(devices[0], devices[1]), c.same);
        EXPECT_EQ(banner_same_port(devices[1], devices[0]), c.same);
        devices[0]->port_handle = open("/dev/null", O_RDWR | O_CLOEXEC);
        devices[1]->reference_number = devices[0]->record_number;
        EXPECT_EQ(banner_shared_port_device(devices[1]), c.same ? devices[0] : nullptr);
        char id[31] = "";
        const int shared = BannerShareOpenPort(devices[1], id, int(sizeof id));
        EXPECT_EQ(shared >= 0, c.same == 1);
        if (shared >= 0 && shared != devices[0]->port_handle) ::close(shared);  // a socket's copy
        banner_free_hardware();
    }
}

TEST_F(DeviceList, ServerNodeAndActiveClients) {
    EXPECT_EQ(banner_check_is_server(), 0);
    banner_sync_mode = 1;  // a forked device process, whatever its name
    EXPECT_EQ(banner_check_is_server(), 1);
    banner_sync_mode = 0;
    banner_set_this_node_name("server__bclient");
    EXPECT_EQ(banner_check_is_server(), 1);
    EXPECT_EQ(banner_node_is_this_node("server__bclient "), 1);

    _hardware* mobile = add(record("MMPCMOBILE", "ROOM101", "PHONE"), 1);
    _hardware* sign = add(record("VIRTL SIGN", "ROOM101", "DESK"), 2);
    EXPECT_EQ(banner_check_client_active(nullptr), 0);
    EXPECT_EQ(banner_check_client_active(mobile), 1);  // without any client process
    EXPECT_EQ(banner_check_client_active(sign), 0);
    sign->client_connected = 1;
    EXPECT_EQ(banner_check_client_active(sign), 0);
    sign->client_pid = 42;
    EXPECT_EQ(banner_check_client_active(sign), 1);
}

}  // namespace
