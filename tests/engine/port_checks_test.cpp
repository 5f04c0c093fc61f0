// The node loop's once-a-minute retry of closed ports, against loopback
// ports that refuse and then take connections, on the fake clock.
#include "engine/port_checks.h"

#include <cstring>

#include "engine/device_status.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"

namespace {

using devicetest::record;
using enginetest::count_logged;
using enginetest::logged;

class PortChecks : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        hardware_status_reset_options();
    }
    // A sign on a loopback port.
    _hardware* sign(const char* id, int record_number, const enginetest::RefusingPort& port) {
        _hardware* d = add(record(" HX       ", "ROOM101", id), record_number);
        std::strcpy(d->ip_address, "127.0.0.1");
        d->ip_port = std::atoi(port.port().c_str());
        d->port_number = 0;
        return d;
    }
};

TEST_F(PortChecks, AClosedSignIsRetriedEachMinuteUntilItAnswers) {
    enginetest::RefusingPort port;
    _hardware* d = sign("HX1", 12, port);
    add(record("VIRTL SIGN", "ROOM101", "VS"), 13);  // nothing to reopen

    // The first walk: the connect is refused, the alert raised, the server
    // told the sign is not connected.
    banner_retry_closed_ports();
    EXPECT_LT(d->port_handle, 0);
    ASSERT_EQ(queued("sA").size(), 1u);
    EXPECT_STREQ(queued("sA")[0].dwc_msg_buffer, "SYSTEM ALERT SIGN             ");
    ASSERT_EQ(queued("us").size(), 1u);
    EXPECT_EQ(queued("us")[0].dwc_flag, 2);

    // Not due again within the minute; the next failure raises no alert.
    banner_retry_closed_ports();
    EXPECT_EQ(count_logged("HardwareSystemAlert for device='HX1"), 1);
    platform::clock_advance_ms(60'000);
    banner_retry_closed_ports();
    EXPECT_EQ(queued("sA").size(), 1u);
    EXPECT_EQ(queued("us").size(), 1u);

    // The sign comes back: a minute later it is open, reported connected,
    // its alert cleared and its messages asked for again.
    port.start_listening();
    banner_retry_closed_ports();
    EXPECT_LT(d->port_handle, 0);  // not due yet
    platform::clock_advance_ms(60'000);
    banner_retry_closed_ports();
    EXPECT_GE(d->port_handle, 0);
    EXPECT_TRUE(logged("Port now active on ID:'HX1"));
    ASSERT_EQ(queued("us").size(), 2u);
    EXPECT_EQ(queued("us")[1].dwc_flag, 1);
    EXPECT_EQ(d->alert_raised, 0);
    EXPECT_EQ(queued("SY").size(), 1u);
}

TEST_F(PortChecks, AWalkStopsAtAFailureAndTheNextStartsAfterIt) {
    enginetest::RefusingPort a, b;
    sign("A", 12, a);
    sign("B", 13, b);
    banner_retry_closed_ports();
    EXPECT_EQ(count_logged("HardwareSystemAlert for device='A"), 1);
    EXPECT_EQ(count_logged("HardwareSystemAlert for device='B"), 0);
    platform::clock_advance_ms(60'000);
    banner_retry_closed_ports();
    EXPECT_EQ(count_logged("HardwareSystemAlert for device='B"), 1);
}

TEST_F(PortChecks, ThePassStatusDecidesWhenTheChecksRun) {
    enginetest::RefusingPort port;
    sign("HX1", 12, port);
    for (int i = 0; i < 160; ++i) banner_periodic_device_checks(1);  // busy passes
    EXPECT_TRUE(queued("us").empty());
    banner_periodic_device_checks(1);  // the 161st
    EXPECT_EQ(queued("us").size(), 1u);
    port_checks_reset();
    platform::clock_advance_ms(60'000);
    banner_periodic_device_checks(0);    // a pass with nothing to do
    EXPECT_EQ(queued("sA").size(), 1u);  // still raised: no second alert
}

}  // namespace
