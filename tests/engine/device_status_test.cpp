// Connection-state reports ("us") and system alerts ("sA") on the local work queue.
#include "engine/device_status.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/clock.h"
#include "tests/engine/device_fixture.h"

namespace {

using devicetest::record;
using enginetest::logged;

class DeviceStatus : public devicetest::DeviceTest {};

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
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_STREQ(alerts[0].dwc_msg_buffer, "SYSTEM ALERT SIGN             ");
    EXPECT_EQ(alerts[0].dwc_record_num, 12);
    EXPECT_TRUE(logged("HardwareSystemAlert for device='HX"));

    _hardware* gone = add(record(" HX       ", "ROOM101", "GONE"), 13);
    gone->decommissioned = 1;
    EXPECT_EQ(HardwareReportSystemAlerts(gone), 0);
    EXPECT_TRUE(logged("HardwareSystemAlert decommissioned for GONE"));
    EXPECT_EQ(HardwareReportSystemAlerts(gone), 0);
    EXPECT_EQ(queued("sA").size(), 2u);

    _hardware* unknown = add(record("FILE MONTR", "ROOM101", "FILES"), 14);
    EXPECT_EQ(HardwareReportSystemAlerts(unknown), 0);
    EXPECT_TRUE(logged("HardwareReportSystemAlerts() for unknown device 'FILES"));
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

}  // namespace
