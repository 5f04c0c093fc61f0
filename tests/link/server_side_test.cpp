// The server side's small routines of the link: the sync packet with the
// link's own time-outs, read by a client over loopback; the time-outs taken
// from the configuration; and the server's time-zone code.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "database/link/handshake.h"
#include "database/link/request.h"
#include "tests/link/table_link_fixture.h"

namespace {

using testsupport::ScriptedPeer;

class ServerSide : public linktest::TableLinkTest {
  protected:
    void TearDown() override {
        TableLinkTest::TearDown();
        talvik_send_timeout = 60;
        talvik_recv_timeout = 120;
    }
};

// The sync packet carries the node name to use and the process's own
// time-outs, which the client takes (not its defaults of 60 and 120).
TEST_F(ServerSide, SyncPacketCarriesTheLinksTimeOuts) {
    talvik_send_timeout = 44;
    talvik_recv_timeout = 88;
    ScriptedPeer peer;
    peer.first_packet();
    peer.read_message();
    peer.step([](ScriptedPeer&) { return talvik_server_send_sync("DESK7") > 0; });
    peer.start();
    args_ = peer.client_args();
    for (const auto& a : args_) argv_.push_back(a.c_str());
    ASSERT_EQ(talvik_client_connect(int(argv_.size()), argv_.data()), 0);
    char version[9] = "", clock_text[12] = "";
    long pid = 0, wpid = 0;
    ASSERT_EQ(talvik_client_recv_first_packet(version, sizeof version, &pid, &wpid, clock_text,
                                              sizeof clock_text),
              0);
    ASSERT_EQ(talvik_client_send_first_packet(2), 0);
    ASSERT_TRUE(peer.join());
    talvik_send_timeout = 1;  // whatever the client held: the packet's values come in
    talvik_recv_timeout = 1;
    ASSERT_EQ(talvik_client_recv_sync(), 0);
    EXPECT_FALSE(peer.failed());
    EXPECT_EQ(talvik_send_timeout, 44);
    EXPECT_EQ(talvik_recv_timeout, 88);
    EXPECT_EQ(std::string(talvik_use_node_name), "DESK7          ");
}

// The configured time-outs replace the current ones (a missing key keeps
// it), are raised to at least 60 and 120, and the receive time-out as read
// is the answer.
TEST_F(ServerSide, TimeOutsFromTheConfiguration) {
    struct Case {
        const char* config;
        int send_before, recv_before;
        int answer, send_after, recv_after;
    } const cases[] = {
        {"", 30, 90, 90, 60, 120},
        {"TCP_SEND_DATA_TIMEOUT 75\nTCP_RECV_DATA_TIMEOUT 200\n", 60, 120, 200, 75, 200},
        {"TCP_RECV_DATA_TIMEOUT 100\n", 61, 150, 100, 61, 120},
        {"TCP_SEND_DATA_TIMEOUT -5\nTCP_RECV_DATA_TIMEOUT x\n", 90, 150, 0, 60, 120},
        {"TCP_SEND_DATA_TIMEOUT 99999999999\n", 60, 130, 130, INT_MAX, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        root_.write("home/tollgar/tollgar.cfg", c.config);
        talvik_send_timeout = c.send_before;
        talvik_recv_timeout = c.recv_before;
        EXPECT_EQ(talvik_read_timeout_config(), c.answer);
        EXPECT_EQ(talvik_send_timeout, c.send_after);
        EXPECT_EQ(talvik_recv_timeout, c.recv_after);
    }
}

// The time-zone code of the server's clock as the date command wrote it.
TEST_F(ServerSide, TimeZoneCodeFromTheServersFile) {
    const std::string file = "home/tollgar/bin/.server.timezone";
    std::filesystem::remove(root_.file(file));
    EXPECT_EQ(system_server_timezone_code(), 0);
    struct Case {
        const char* text;
        int code;
    } const cases[] = {
        {"", 0},
        {"Mon Jan  1 10:00:00 PST 2024\n", 8},
        {"Mon Jul  1 10:00:00 PDT 2024\n", 8},
        {"Mon Jul  1 10:00:00 CDT 2024\n", 5},
        {"Mon Jul  1 10:00:00 MDT 2024\n", 6},
        {"Mon Jul  1 10:00:00 EDT 2024\n", 1},
        {"PST", 1},  // the zone stands between blanks
    };
    for (const Case& c : cases) {
        root_.write(file, c.text);
        EXPECT_EQ(system_server_timezone_code(), c.code) << c.text;
    }
}

}  // namespace
