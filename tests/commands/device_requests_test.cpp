// The device-request executors through the dispatch table: script requests
// forwarded to a node's active client only, the messages of a sign answered
// to "NS", camera reads answered at once without a client, the new-time note.
#include <cstring>
#include <string>

#include "commands/device_requests.h"
#include "engine/hardware_list.h"
#include "tests/commands/commands_fixture.h"

namespace commandstest {
namespace {

class DeviceRequests : public CommandsTest {
  protected:
    // Runs the row of the code on the record.
    static void run(const char* code, long record) {
        ASSERT_EQ(db_wtc_setcur(int(record)), record);
        server_dispatch_run(*server_dispatch_row(code));
    }
    static long script(const char* code, const char* node, const char* text) {
        const long r = queue(code);
        _wtc* w = db_wtc_record();
        devicetest::put(w->dwc_return_node, 16, node);
        std::strcpy(w->dwc_msg_buffer, text);
        db_wtc_write();
        return r;
    }
};

TEST_F(DeviceRequests, ScriptsGoOnlyToAnActiveClient) {
    _hardware* d = device("VIRTL SIGN", "SIGN-1");
    devicetest::put(d->node_name, 16, "NODE7");
    run("sR", script("sR", "NODE9", "echo hi"));
    EXPECT_TRUE(enginetest::logged("execute_run_script() on NODE9 script echo hi. result: not found"));
    run("sP", script("sP", "NODE7", "echo hi"));
    EXPECT_TRUE(enginetest::logged("execute_run_script() on NODE7 script echo hi. result: not active"));
    d->client_connected = 1;
    d->client_pid = 4242;
    d->banner_pid = 4242;
    d->decommissioned = 'Y';
    run("rs", script("rs", "NODE7", "echo hi"));
    EXPECT_TRUE(enginetest::logged("result: not active"));
    d->decommissioned = 'N';
    run("rs", script("rs", "NODE7", "echo hi"));
    EXPECT_TRUE(enginetest::logged("execute_run_script() on NODE7 script echo hi. result: done"));
    const auto sent = answers("rs", "BB");
    int to_client = 0;
    for (const _wtc& w : sent)
        if (std::strncmp(w.dwc_node_name, "NODE7", 5) == 0 &&
            std::string(w.dwc_msg_buffer) == "echo hi")
            ++to_client;
    EXPECT_EQ(to_client, 1);
}

TEST_F(DeviceRequests, SignWithoutRecordAnswersOnlyTheClosingTwo) {
    const long r = queue("SI", "NS", 9999);
    _wtc* w = db_wtc_record();
    devicetest::put(w->dwc_pid, 11, "777");
    db_wtc_write();
    run("SI", r);
    EXPECT_FALSE(exists(r));
    EXPECT_TRUE(enginetest::logged("execute_sign_messages() no hardare record found 9999"));
    const auto out = answers("SI", "NS");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].dwc_flag, 2);
}

TEST_F(DeviceRequests, CameraReadWithoutClientAnswersOff) {
    _hardware* d = device("VIRTL SIGN", "CAM-1");
    const long r = queue("tr");
    _wtc* w = db_wtc_record();
    w->dwc_hard_recno = d->record_number;
    w->dwc_return_pid = 55;
    db_wtc_write();
    run("tr", r);
    bool off = false;
    for (const _wtc& a : answers("tr", "BB"))
        if (std::string(a.dwc_msg_buffer) == "off") off = true;
    EXPECT_TRUE(off);
}

TEST_F(DeviceRequests, NewTimeIsNotedAndRemoved) {
    const long r = queue("NT");
    run("NT", r);
    EXPECT_FALSE(exists(r));
    EXPECT_TRUE(enginetest::logged("NTPDATE new time"));
}

}  // namespace
}  // namespace commandstest
