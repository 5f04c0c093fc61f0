// The road of a device input and of the server's connection monitor: the
// engine on its banner thread against a running tgserver, a 232IOEXT contact
// board on the device end of COM1 (a pty pair). An "!IO" block that changes
// input 1 reaches the server as one "WB" whose 60 bytes are the input block
// (read back from the server's store: the block begins with zero bytes, so
// the add travels in the link's binary mode on the text-mode connection);
// "mC" requests queued with the operator's command are answered by the node.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/tables/system/wtc.h"
#include "drivers/drivers.h"
#include "tests/road/road_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_tcp_unit.h"
#include "tests/support/pty_pair.h"

namespace {

struct Stored {
    long recno = 0;
    _wtc rec{};
};

// The work queue as the server's file holds it, whole records.
std::vector<Stored> stored_queue(const std::string& db) {
    std::vector<Stored> out;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return out;
    }
    sqlite3_busy_timeout(h, 2000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT recno, rec FROM t_WTCISAM ORDER BY recno", -1, &st,
                           nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            Stored s;
            s.recno = long(sqlite3_column_int64(st, 0));
            const int n = sqlite3_column_bytes(st, 1);
            std::memcpy(&s.rec, sqlite3_column_blob(st, 1),
                        size_t(n) < sizeof s.rec ? size_t(n) : sizeof s.rec);
            out.push_back(s);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

std::vector<_wtc> stored_with_code(const std::string& db, const char* code) {
    std::vector<_wtc> out;
    for (const Stored& s : stored_queue(db))
        if (std::strncmp(s.rec.dwc_rec_type, code, 2) == 0) out.push_back(s.rec);
    return out;
}

class DeviceInputsRoad : public roadtest::Road {
  protected:
    // The node reads its devices through the drivers, as tgsign registers
    // them (the contact board's blocks are its driver's).
    void SetUp() override {
        Road::SetUp();
        devices_register_drivers();
    }
    void TearDown() override {
        Road::TearDown();
        enginetest::reset_device_drivers();
    }
    // A contact input on COM1 at the address; the device's record number.
    long add_contact(const std::string& id, const std::string& address) {
        const auto r =
            servertest::run_tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind",
                                  "WIRED CC", "--set", "dhc_comm_port=00", "--set",
                                  "dhc_atch_dev_adr=" + address, "--set", "dhc_deviceid=" + id});
        EXPECT_EQ(r.status, 0) << r.err;
        return std::atol(r.out.c_str() + r.out.find(' ') + 1);
    }
    void start_node() {
        enginetest::write_config("COM1_DEVICE " + board.port_path() + "\n");
        start_engine();
        ASSERT_TRUE(
            testsupport::eventually([] { return enginetest::logged("Hardware SYNC complete"); }));
    }
    // The board reports its inputs until the node has read the block `times`
    // times as a starting state (a block the port had not opened for yet is
    // sent again); false when the node reads none of ten blocks in a row.
    bool settle_inputs(int inputs, int times) {
        for (int seen = 0, missed = 0; seen < times;) {
            board.device_write(testsupport::contact_input_block(0, inputs));
            if (testsupport::eventually(
                    [&] { return enginetest::count_logged("Contact Input initial state") > seen; },
                    std::chrono::seconds(3))) {
                seen = enginetest::count_logged("Contact Input initial state");
                missed = 0;
            } else if (++missed == 10) {
                return false;
            }
        }
        return true;
    }

    testsupport::PtyPair board;
};

TEST_F(DeviceInputsRoad, AContactBlockChangingInputOneReachesTheServerAsOneWB) {
    const long door1 = add_contact("DOOR1", "1");
    add_contact("DOOR2", "2");
    start_node();
    ASSERT_TRUE(settle_inputs(0x04, 5));
    EXPECT_TRUE(stored_with_code(db_, "WB").empty());
    board.device_write(testsupport::contact_input_block(0, 0x05));
    ASSERT_TRUE(testsupport::eventually([&] { return !stored_with_code(db_, "WB").empty(); }))
        << server_.log();
    const std::vector<_wtc> blocks = stored_with_code(db_, "WB");
    ASSERT_EQ(blocks.size(), 1u);
    const _wtc& wb = blocks[0];
    // For the server's banner process, from this node's, for the device.
    EXPECT_EQ(std::string(wb.dwc_node_name, 8), "TGSERVER");
    EXPECT_EQ(std::string(wb.dwc_msg_destin, 2), "BB");
    EXPECT_EQ(std::string(wb.dwc_msg_source, 2), "BB");
    EXPECT_EQ(wb.dwc_record_num, door1);
    unsigned char expected[60] = {};
    expected[5] = 1;      // a wired contact closure
    expected[14] = 0x05;  // the board's input bits
    EXPECT_EQ(std::memcmp(wb.dwc_msg_buffer, expected, 60), 0);
    // The text requests around the binary add went on: an alert still
    // reaches the node and the link was never dropped.
    tool({"alert", "--db", db_, "--node", "ROOM101", "--text", "AFTER INPUT"});
    EXPECT_TRUE(wait_shown(1)) << server_.log();
    EXPECT_EQ(server_.log().find("dropped"), std::string::npos) << server_.log();
    // The same bits again are no new input.
    board.device_write(testsupport::contact_input_block(0, 0x05));
    tool({"alert", "--db", db_, "--node", "ROOM101", "--slot", "2", "--text", "LATER"});
    EXPECT_TRUE(wait_shown(2));
    EXPECT_EQ(stored_with_code(db_, "WB").size(), 1u);
}

TEST_F(DeviceInputsRoad, MonitorRequestsQueuedWithTheOperatorsCommandAreAnswered) {
    const long door1 = add_contact("DOOR1", "1");
    start_node();
    const std::string recno = std::to_string(door1);
    tool({"send", "--db", db_, "--code", "mC", "--device", "DOOR1", "--set",
          "dwc_hard_recno=" + recno});
    // The device answers: reported connected, once.
    const std::string connected = "monitor answer for device " + recno + ", flag 1";
    EXPECT_TRUE(server_.wait_log(connected, 1, 30000)) << server_.log();
    // The end of the round is answered to the requester.
    tool({"send", "--db", db_, "--node", "ROOM101", "--code", "mC", "--set", "dwc_hard_recno=0",
          "--set", "dwc_return_pid=4242"});
    EXPECT_TRUE(server_.wait_log("monitor answer for device 0,", 1, 30000)) << server_.log();
    // Asked again, the device is still answering: nothing new to report.
    tool({"send", "--db", db_, "--code", "mC", "--device", "DOOR1", "--set",
          "dwc_hard_recno=" + recno});
    EXPECT_TRUE(testsupport::eventually([&] {
        const auto q = servertest::run_tool({"queue", "--db", db_});
        return q.out.find("0 record(s) queued") != std::string::npos;
    }));
    EXPECT_EQ(enginetest::count_logged(connected), 0);
    std::string log = server_.log();
    size_t n = 0;
    for (size_t at = log.find(connected); at != std::string::npos; at = log.find(connected, at + 1))
        ++n;
    EXPECT_EQ(n, 1u) << log;
}

}  // namespace
