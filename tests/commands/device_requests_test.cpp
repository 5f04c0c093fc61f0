// The device-request executors through the dispatch table: script requests
// forwarded to a node's active client only, the messages of a sign answered
// to "NS", camera reads answered at once without a client, the new-time note.
#include <cstring>
#include <string>

#include "commands/clients/device_requests.h"
#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "engine/hardware/hardware_list.h"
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

// A script the work queue refused to queue for the node never reaches it:
// the result is not "done".
TEST_F(DeviceRequests, AScriptTheQueueRefusedIsNotReportedDone) {
    _hardware* d = device("VIRTL SIGN", "SIGN-1");
    devicetest::put(d->node_name, 16, "NODE7");
    d->client_connected = 1;
    d->client_pid = d->banner_pid = 4242;
    const long r = script("sR", "NODE7", "tgalarm --test");
    ASSERT_EQ(db_wtc_setcur(int(r)), r);
    // The loop takes the request off the queue, then the add of its
    // forward fails.
    isam_sqlite_inject_error_on("_WTC", ISAM_ERR_IO, 1, 1);
    server_dispatch_run(*server_dispatch_row("sR"));
    EXPECT_EQ(isam_sqlite_injection_pending(), 0);
    isam_sqlite_inject_error_on("_WTC", 0, 0);
    EXPECT_FALSE(exists(r));
    for (const _wtc& w : answers("sR", "BB"))
        EXPECT_NE(std::strncmp(w.dwc_node_name, "NODE7", 5), 0) << "queued after all";
    EXPECT_FALSE(enginetest::logged("result: done"));
    EXPECT_TRUE(enginetest::logged(
        "execute_run_script() on NODE7 script tgalarm --test. result: not queued"));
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

TEST_F(DeviceRequests, SignAnswersEachMessageOfItselfAndItsLinkedDevicesThenCloses) {
    _hardware* sign = device("VIRTL SIGN", "SIGN-1");
    _hardware* linked = device("VIRTL SIGN", "SIGN-2");
    _hardware* other = device("VIRTL SIGN", "SIGN-3");
    ASSERT_NE(sign->display_slots, nullptr);
    ASSERT_NE(sign->fifo, nullptr);
    ASSERT_NE(linked->display_slots, nullptr);
    const long shown1 = file_message("SHOWN ONE");
    const long shown2 = file_message("SHOWN TWO");
    const long hidden = file_message("HIDDEN");
    const long elsewhere = file_message("ELSEWHERE");
    sign->slot_count = 2;
    sign->display_slots[0].record = int32_t(shown1);
    sign->display_slots[1].record = int32_t(shown2);
    sign->fifo[HARDWARE_FIFO_COUNT - 1].record = int32_t(hidden);  // the fifo fills from the top
    sign->fifo[HARDWARE_FIFO_COUNT - 1].display_state = 2;
    // A device of the sign: its shown message counts too; another does not.
    linked->sign_link = sign->record_number;
    linked->slot_count = 1;
    linked->display_slots[0].record = int32_t(elsewhere);
    other->slot_count = 1;
    other->display_slots[0].record = int32_t(elsewhere);

    const long r = queue("SI", "NS", sign->record_number);
    devicetest::put(db_wtc_record()->dwc_pid, 11, "777");
    db_wtc_write();
    run("SI", r);
    const auto out = answers("SI", "NS");
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].dwc_record_num, shown1);
    EXPECT_EQ(out[0].dwc_message_type, 1);
    EXPECT_EQ(out[1].dwc_record_num, shown2);
    EXPECT_EQ(out[2].dwc_record_num, hidden);
    EXPECT_EQ(out[2].dwc_operation, 1);
    EXPECT_EQ(out[2].dwc_message_type, 3);
    EXPECT_EQ(out[3].dwc_record_num, elsewhere);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(out[i].dwc_flag, 0);
    EXPECT_EQ(out[4].dwc_flag, 1);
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
