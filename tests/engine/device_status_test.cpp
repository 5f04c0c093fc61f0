// Connection-state reports ("us") and system alerts ("sA") on the local work queue.
#include "engine/hardware/device_status.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"

namespace {

using devicetest::record;
using enginetest::logged;

class DeviceStatus : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        hardware_status_reset_options();
    }
};

TEST_F(DeviceStatus, StateIsReportedOnlyWhenItChanges) {
    _hardware* d = add(record(" HX       ", "ROOM101", "HX"), 12);
    EXPECT_EQ(HardwareUpdateDeviceStatus(d, 2),
              1);  // a just-loaded device reports its first failure
    EXPECT_EQ(HardwareUpdateDeviceStatus(d, 2), 0);
    EXPECT_EQ(HardwareUpdateDeviceStatus(d, 5), 1);  // reachable without a handle: connected
    EXPECT_EQ(HardwareUpdateDeviceStatus(d, 5), 0);
    EXPECT_EQ(HardwareUpdateDeviceStatus(d, 1), 1);  // "opened", but its port is closed
    const auto us = queued("us");
    ASSERT_EQ(us.size(), 3u);
    EXPECT_EQ(us[0].dwc_flag, 2);
    EXPECT_EQ(us[1].dwc_flag, 1);
    EXPECT_EQ(us[2].dwc_flag, 2);
    EXPECT_EQ(us[0].dwc_hard_recno, 12);
    // Kinds without a connection state, devices without a record and local
    // serial devices that never answered are not reported as lost.
    _hardware* monitor = add(record("FILE MONTR", "ROOM101", "FILES"), 13);
    EXPECT_EQ(HardwareUpdateDeviceStatus(monitor, 2), 0);
    _hardware* temporary = add(record(" HX       ", "ROOM101", "TEMP"), 0);
    EXPECT_EQ(HardwareUpdateDeviceStatus(temporary, 2), 0);
    _hardware* local = add(record(" HX       ", "ROOM101", "LOCAL"), 14);
    local->port_number = 2;
    EXPECT_EQ(HardwareUpdateDeviceStatus(local, 2), 0);
    local->last_checkin = 1;
    EXPECT_EQ(HardwareUpdateDeviceStatus(local, 2), 1);
}

TEST_F(DeviceStatus, AlertIsRaisedOnceUntilCleared) {
    _hardware* d = add(record(" HX       ", "ROOM101", "HX"), 12);
    EXPECT_EQ(HardwareReportSystemAlerts(d), 1);
    EXPECT_EQ(HardwareReportSystemAlerts(d), 0);
    HardwareClearSystemAlert(d);
    EXPECT_EQ(HardwareReportSystemAlerts(d), 1);  // the last time went with the clear
    const auto alerts = queued("sA");
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_STREQ(alerts[0].dwc_msg_buffer, "SYSTEM ALERT SIGN             ");
    EXPECT_EQ(alerts[0].dwc_record_num, 12);
    EXPECT_STREQ(alerts[1].dwc_msg_buffer, "SYSTEM ALERT CLEAR            ");
    EXPECT_STREQ(alerts[2].dwc_msg_buffer, "SYSTEM ALERT SIGN             ");
    EXPECT_TRUE(logged("HardwareSystemAlert for device='HX"));

    _hardware* gone = add(record(" HX       ", "ROOM101", "GONE"), 13);
    gone->decommissioned = 1;
    EXPECT_EQ(HardwareReportSystemAlerts(gone), 0);
    EXPECT_TRUE(logged("HardwareSystemAlert decommissioned for GONE"));
    EXPECT_EQ(HardwareReportSystemAlerts(gone), 0);
    EXPECT_EQ(queued("sA").size(), 3u);

    _hardware* unknown = add(record("FILE MONTR", "ROOM101", "FILES"), 14);
    EXPECT_EQ(HardwareReportSystemAlerts(unknown), 0);
    EXPECT_TRUE(logged("HardwareReportSystemAlerts() for unknown device 'FILES"));
}

// The server shows a device whose alert went in trouble until it hears the
// device is out of it: the first clear after the alert says so ("sA" whose
// name holds "CLEAR", for the device's record), and only that one, however
// many exchanges go well after it. A device loaded from a record the server
// shows in trouble (an alert of the node's earlier run, a server that
// restarted since) is cleared by its first clear too; one in good standing,
// or a kind without an alert, sends nothing.
TEST_F(DeviceStatus, AClearIsSentOnceAfterEachAlert) {
    const auto names = [&] {
        std::vector<std::string> out;
        for (const _wtc& w : queued("sA"))
            out.push_back(std::string(w.dwc_msg_buffer) + "#" + std::to_string(w.dwc_record_num));
        return out;
    };
    _hardware* d = add(record(" HX       ", "ROOM101", "HX"), 12);
    HardwareClearSystemAlert(d);
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(HardwareReportSystemAlerts(d), 1);
    for (int i = 0; i < 3; ++i) HardwareClearSystemAlert(d);
    EXPECT_EQ(HardwareReportSystemAlerts(d), 1);
    HardwareClearSystemAlert(d);
    const std::string sign = "SYSTEM ALERT SIGN             #12";
    const std::string clear = "SYSTEM ALERT CLEAR            #12";
    EXPECT_EQ(names(), (std::vector<std::string>{sign, clear, sign, clear}));
    EXPECT_TRUE(logged("HardwareClearSystemAlert for device='HX"));

    struct Loaded {
        const char* kind;
        int alarm;
        size_t clears;
    };
    const Loaded loaded[] = {
        {" HX       ", 2, 1}, {" HX       ", 0, 0}, {" HX       ", 1, 0}, {"FILE MONTR", 2, 0}};
    int number = 20;
    for (const Loaded& l : loaded) {
        SCOPED_TRACE(std::string(l.kind) + " alarm " + std::to_string(l.alarm));
        _hard rec = record(l.kind, "ROOM101", "LOADED");
        rec.device_alarm_status = static_cast<signed char>(l.alarm);
        _hardware* again = add(rec, ++number);
        const size_t before = names().size();
        HardwareClearSystemAlert(again);
        HardwareClearSystemAlert(again);
        EXPECT_EQ(names().size(), before + l.clears);
        if (l.clears) {
            EXPECT_EQ(names().back(), "SYSTEM ALERT CLEAR            #" + std::to_string(number));
        }
    }
}

// A line in trouble raises its device's alert once while the server shows
// the device in trouble, however often it fails (a local serial sign that
// never answered would alert at every try of the walk), and again after a
// clear; a device loaded in trouble raises none. A temporary device and a
// kind without an alert raise nothing and log nothing.
TEST_F(DeviceStatus, ALineDownAlertsOnceWhileTheDeviceIsInTrouble) {
    _hardware* d = add(record(" HX       ", "ROOM101", "LOCAL"), 12);
    d->port_number = 2;  // COM3, no answer yet: every plain report would alert
    const unsigned long before = hardware_trouble_reports();
    EXPECT_EQ(HardwareReportLineDown(d), 1);
    EXPECT_EQ(HardwareReportLineDown(d), 0);
    EXPECT_EQ(HardwareReportLineDown(d), 0);
    EXPECT_EQ(hardware_trouble_reports() - before, 3u);
    HardwareClearSystemAlert(d);
    EXPECT_EQ(HardwareReportLineDown(d), 1);
    _hard rec = record(" HX       ", "ROOM101", "LOADED");
    rec.device_alarm_status = 2;
    EXPECT_EQ(HardwareReportLineDown(add(rec, 13)), 0);
    EXPECT_EQ(HardwareReportLineDown(add(record(" HX       ", "ROOM101", "TEMP"), 0)), 0);
    EXPECT_EQ(HardwareReportLineDown(add(record("FILE MONTR", "ROOM101", "FILES"), 14)), 0);
    EXPECT_FALSE(logged("for unknown device"));
    std::vector<std::string> names;
    for (const _wtc& w : queued("sA"))
        names.push_back(std::string(w.dwc_msg_buffer, 18) + "#" + std::to_string(w.dwc_record_num));
    EXPECT_EQ(names, (std::vector<std::string>{"SYSTEM ALERT SIGN #12", "SYSTEM ALERT CLEAR#12",
                                               "SYSTEM ALERT SIGN #12"}));
}

// A device in trouble that a sync loads again (the whole list after a lost
// link, or its record changed) is still in trouble: the load tells the
// server nothing, and the device's first answer or open clears it.
TEST_F(DeviceStatus, ADeviceLoadedAgainInTroubleIsNotCleared) {
    const auto names = [&] {
        std::vector<std::string> out;
        for (const _wtc& w : queued("sA"))
            out.push_back(std::string(w.dwc_msg_buffer, 18) + "#" +
                          std::to_string(w.dwc_record_num));
        return out;
    };
    _hardware* d = add(record(" HX       ", "ROOM101", "HALL"), 12);
    EXPECT_EQ(HardwareReportLineDown(d), 1);
    for (const int alarm : {2, 0}) {  // the server's record after the alert, or before it
        SCOPED_TRACE(alarm);
        _hard rec = record(" HX       ", "ROOM101", "HALL");
        rec.device_alarm_status = static_cast<signed char>(alarm);
        banner_free_hardware();
        d = add(rec, 12);
        EXPECT_EQ(names(), std::vector<std::string>{"SYSTEM ALERT SIGN #12"});
    }
    // Its line is still down: the server shows it so, whatever the record
    // it was loaded from said; once it answers, cleared, once.
    EXPECT_EQ(HardwareReportLineDown(d), 0);
    HardwareClearSystemAlert(d);
    HardwareClearSystemAlert(d);
    EXPECT_EQ(names(),
              (std::vector<std::string>{"SYSTEM ALERT SIGN #12", "SYSTEM ALERT CLEAR#12"}));
}

// A report, an alert or a clear that the work queue refused (its file failed
// the write) never reached the server: the server must not be left showing a
// sign connected that was unplugged, nor a sign in good standing whose line
// is down, nor one in trouble that answers again. Each is sent at its next
// occasion once the queue takes writes again; a second sign on another port
// reports its own state all along.
TEST_F(DeviceStatus, WhatTheQueueRefusedIsSentAtTheNextOccasion) {
    const auto sent = [&](const char* code) {
        std::vector<std::string> out;
        for (const _wtc& w : queued(code))
            out.push_back(std::string(code) == "us"
                              ? std::to_string(w.dwc_hard_recno) + ":" + std::to_string(w.dwc_flag)
                              : std::string(w.dwc_msg_buffer, 18) + "#" +
                                    std::to_string(w.dwc_record_num));
        return out;
    };
    const auto refusing = [](auto act) {
        isam_sqlite_inject_error_on("_WTC", ISAM_ERR_IO, 1000);
        act();
        isam_sqlite_inject_error_on("_WTC", 0, 0);
    };
    _hardware* lobby = add(record(" HX       ", "ROOM101", "LOBBY SIGN ÉTAGE 1"), 12);
    _hardware* hall = add(record(" HX       ", "ROOM101", "HALL SIGN"), 13);
    lobby->ip_address[0] = hall->ip_address[0] = '\0';
    lobby->port_number = 1;
    hall->port_number = 2;
    lobby->last_checkin = hall->last_checkin = 1;  // both answered before
    EXPECT_EQ(HardwareUpdateDeviceStatus(lobby, 5), 1);
    EXPECT_EQ(HardwareUpdateDeviceStatus(hall, 5), 1);

    // The lobby sign is unplugged while the queue refuses every write.
    refusing([&] {
        EXPECT_EQ(HardwareUpdateDeviceStatus(lobby, 2), 0);
        EXPECT_EQ(HardwareReportLineDown(lobby), 0);
    });
    EXPECT_EQ(sent("us"), (std::vector<std::string>{"12:1", "13:1"}));
    EXPECT_TRUE(sent("sA").empty());
    // Still down at the next try: now the server hears it, the hall sign
    // untouched.
    EXPECT_EQ(HardwareUpdateDeviceStatus(lobby, 2), 1);
    EXPECT_EQ(HardwareReportLineDown(lobby), 1);
    EXPECT_EQ(HardwareUpdateDeviceStatus(hall, 5), 0);
    EXPECT_EQ(sent("us"), (std::vector<std::string>{"12:1", "13:1", "12:2"}));
    EXPECT_EQ(sent("sA"), std::vector<std::string>{"SYSTEM ALERT SIGN #12"});

    // Plugged in again while the queue refuses: neither the connection nor
    // the clear reached the server, and the next answer sends both.
    refusing([&] {
        EXPECT_EQ(HardwareUpdateDeviceStatus(lobby, 5), 0);
        HardwareClearSystemAlert(lobby);
    });
    EXPECT_EQ(sent("sA"), std::vector<std::string>{"SYSTEM ALERT SIGN #12"});
    EXPECT_EQ(HardwareUpdateDeviceStatus(lobby, 5), 1);
    HardwareClearSystemAlert(lobby);
    HardwareClearSystemAlert(lobby);
    EXPECT_EQ(sent("us"), (std::vector<std::string>{"12:1", "13:1", "12:2", "12:1"}));
    EXPECT_EQ(sent("sA"),
              (std::vector<std::string>{"SYSTEM ALERT SIGN #12", "SYSTEM ALERT CLEAR#12"}));
}

// Contact kinds raise no flag: only the interval (60 minutes) limits them.
TEST_F(DeviceStatus, ExemptKindWaitsForTheInterval) {
    _hardware* d = add(record("WIRED CC  ", "ROOM101", "CONTACT"), 12);
    EXPECT_EQ(HardwareReportSystemAlerts(d), 1);
    EXPECT_EQ(HardwareReportSystemAlerts(d), 0);  // within the hour
    platform::clock_advance_ms(3601 * 1000LL);
    EXPECT_EQ(HardwareReportSystemAlerts(d), 1);
}

TEST_F(DeviceStatus, AlertNamesKeepTheirWidth) {
    EXPECT_STREQ(HardwareSystemAlertName(54), "SYSTEM ALERT PROJECTOR ");
    EXPECT_STREQ(HardwareSystemAlertName(136), "SYSTEM ALERT SIGN             ");
    EXPECT_STREQ(HardwareSystemAlertName(372), "SYSTEM ALERT LUMICASTER LCD   ");
    EXPECT_EQ(HardwareSystemAlertName(149), nullptr);
    EXPECT_EQ(HardwareSystemAlertName(373), nullptr);
}

TEST_F(DeviceStatus, DisablingClosesThePortAndSchedulesTheReopen) {
    _hardware* d = add(record(" HX       ", "ROOM101", "HX"), 12);
    d->port_handle = open("/dev/null", O_RDWR | O_CLOEXEC);
    const int fd = d->port_handle;
    d->connection_state = 2;
    EXPECT_EQ(HardwareDisablePort(d, 1, 1), 0);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(d->port_handle, -1);
    EXPECT_EQ(d->connection_state, 0);
    EXPECT_EQ(d->next_connect, int32_t(platform::clock_time() + 60));
    EXPECT_TRUE(logged("HardwareDisablePort ID:'HX"));
    ASSERT_EQ(queued("us").size(), 1u);
    EXPECT_EQ(queued("us")[0].dwc_flag, 2);
    EXPECT_EQ(HardwareDeviceIsLocalPort(d), 0);
    d->port_number = 3;
    EXPECT_EQ(HardwareDeviceIsLocalPort(d), 1);
    std::strcpy(d->ip_address, "10.0.0.9");
    EXPECT_EQ(HardwareDeviceIsLocalPort(d), 0);
}

TEST_F(DeviceStatus, ExtensionAlertsNameTheListRecord) {
    // Without a device the alert is about a telephone extension: its list
    // record number travels as the parent record.
    EXPECT_EQ(HardwareSystemAlert(nullptr, "SYSTEM ALERT PA IP            ", 0), 0);
    EXPECT_EQ(HardwareSystemAlert(nullptr, "SYSTEM ALERT PA IP            ", 77), 1);
    EXPECT_TRUE(logged("HardwareSystemAlert for extension='' msg='SYSTEM ALERT PA IP"));
    // A device whose alert is already raised takes the extension road too.
    _hardware* d = add(record("AND IP SPK", "ROOM101", "SPK"), 12);
    EXPECT_EQ(HardwareSystemAlert(d, "SYSTEM ALERT PA IP            ", 0), 1);
    EXPECT_EQ(HardwareSystemAlert(d, "SYSTEM ALERT PA IP            ", 0), 0);
    EXPECT_EQ(HardwareSystemAlert(d, "SYSTEM ALERT PA IP            ", 78), 1);
    const auto alerts = queued("sA");
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[0].dwc_record_num, 0);
    EXPECT_EQ(alerts[0].dwc_parent_recno, 77);
    EXPECT_EQ(alerts[1].dwc_record_num, 12);
    EXPECT_EQ(alerts[1].dwc_parent_recno, 0);
    EXPECT_EQ(alerts[2].dwc_parent_recno, 78);
}

TEST_F(DeviceStatus, AnAlertAttemptResetsTheContactStartUpCount) {
    _hardware* d = add(record("WIRED CC  ", "ROOM101", "CONTACT"), 12);
    d->contact_startup = 4;
    EXPECT_EQ(HardwareReportSystemAlerts(d), 1);
    EXPECT_EQ(d->contact_startup, 0);
    EXPECT_EQ(d->alert_raised, 0);  // an exempt kind
    // A device on the machine's loopback service never alerts.
    _hardware* local = add(record(" HX       ", "ROOM101", "LOCALHOST"), 13);
    local->port_number = 1;
    std::strcpy(local->ip_address, "localhost");
    EXPECT_EQ(HardwareReportSystemAlerts(local), 0);
    EXPECT_EQ(queued("sA").size(), 1u);
}

TEST_F(DeviceStatus, ProjectorAlertKeepsItsSingleBlank) {
    _hardware* d = add(record("EPSON PROJ", "ROOM101", "PROJ"), 12);
    EXPECT_EQ(HardwareReportSystemAlerts(d), 1);
    ASSERT_EQ(queued("sA").size(), 1u);
    EXPECT_STREQ(queued("sA")[0].dwc_msg_buffer, "SYSTEM ALERT PROJECTOR ");
}

TEST_F(DeviceStatus, WithoutAnIntervalExemptKindsAlertOnEveryCall) {
    configure("TGBANNER_CONNECTION_ALERT_INTERVAL 0\n");
    hardware_status_reset_options();
    _hardware* d = add(record("WIRED CC  ", "ROOM101", "CONTACT"), 12);
    EXPECT_EQ(HardwareReportSystemAlerts(d), 1);
    EXPECT_EQ(HardwareReportSystemAlerts(d), 1);
    // A sign still alerts once until cleared.
    _hardware* sign = add(record(" HX       ", "ROOM101", "HX"), 13);
    EXPECT_EQ(HardwareReportSystemAlerts(sign), 1);
    EXPECT_EQ(HardwareReportSystemAlerts(sign), 0);
    configure("");
    hardware_status_reset_options();
}

TEST_F(DeviceStatus, GroupMembersAreNotReported) {
    _hardware* d = add(record(" HX       ", "ROOM101", "MEMBER"), 12);
    d->group_member = 1;
    EXPECT_EQ(HardwareUpdateDeviceStatus(d, 2), 0);
    EXPECT_EQ(d->reported_state, 0);
    EXPECT_TRUE(queued("us").empty());
}

TEST_F(DeviceStatus, ErrnoTextTakesTheErrorFirst) {
    _hardware* d = add(record(" HX       ", "ROOM101", "HX"), 12);
    errno = 5;
    EXPECT_STREQ(HardwareErrnoText(nullptr), "errno=5");
    errno = 104;
    const std::string text = HardwareErrnoText(d);
    EXPECT_EQ(text.rfind("ID:'HX", 0), 0u) << text;
    EXPECT_NE(text.find(" errno=104"), std::string::npos) << text;
}

}  // namespace
