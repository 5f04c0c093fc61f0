// The table modules over a live link: a scripted peer plays the server, the
// client connects to it, runs the handshake and opens the work-queue table,
// as the banner engine does before it uses any table.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/link/client_sock.h"
#include "database/link/handshake.h"
#include "database/link/request.h"
#include "database/link/tio.h"
#include "database/tables/core/table_support.h"
#include "database/tables/system/wtc.h"
#include "foundation/banner_events.h"
#include "foundation/config.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/temp_root.h"

namespace linktest {

using testsupport::PeerAnswer;
using testsupport::PeerRecords;
using testsupport::PeerRequest;
using testsupport::ScriptedPeer;

// A fixed text field without its trailing blanks.
template <size_t N>
std::string trimmed(const char (&field)[N]) {
    std::string s(field, strnlen(field, N));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

template <size_t N>
void put(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

class TableLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_.write("home/tollgar/tollgar.cfg", "HOSTNAME DESK1\n");
        config_reset_home();
        system_set_node_name("DESK1");
        for (int i = 0; i <= 8; ++i) platform::event_reset(GetBannerEvent(i));
        ClientSockResetAlternate();
        talvik_compression = 2;
        talvik_send_timeout = 60;
        talvik_recv_timeout = 120;
        tio_received_replay = 0;
        std::memset(db_system_code, 0, 4);
        std::memcpy(db_system_code, "ABC", 3);
    }
    void TearDown() override {
        talvik_client_disconnect();
        talvik_link_mode = 0;
        db_wtc_close();
        platform::clock_use_real();
    }

    // Starts the peer's script (its first step must be the handshake),
    // connects, runs the client's half of the handshake and opens the
    // work-queue table. A request the script does not answer fails after a
    // few seconds instead of the two minutes of the real receive time-out.
    void open(ScriptedPeer& peer, bool open_wtc = true) {
        peer.start();
        args_ = peer.client_args();
        argv_.clear();
        for (auto& a : args_) argv_.push_back(a.c_str());
        ASSERT_EQ(talvik_client_connect(int(argv_.size()), argv_.data()), 0);
        ASSERT_EQ(talvik_link_mode, 2);
        char version[9] = "", clock_text[12] = "";
        long pid = -1, wpid = -1;
        ASSERT_EQ(talvik_client_recv_first_packet(version, sizeof version, &pid, &wpid, clock_text,
                                                  sizeof clock_text),
                  0);
        ASSERT_EQ(talvik_client_send_first_packet(2), 0);
        ASSERT_EQ(talvik_client_recv_sync(), 0);
        talvik_recv_timeout = 3;
        if (open_wtc) {
            ASSERT_EQ(db_wtc_init(), 0);
        }
    }

    // The table requests the peer read (the client's first packet left out),
    // once its script has ended.
    static std::vector<PeerRequest> table_requests(ScriptedPeer& peer) {
        EXPECT_TRUE(peer.join());
        EXPECT_FALSE(peer.failed());
        std::vector<PeerRequest> all = peer.requests();
        if (!all.empty()) all.erase(all.begin());
        return all;
    }

    testsupport::TempRoot root_;
    std::vector<std::string> args_;
    std::vector<const char*> argv_;
};

// One table request as a test expects it: table number, command and key.
struct Sent {
    int database, command, key;
};

inline void expect_sent(const std::vector<testsupport::PeerRequest>& requests,
                        const std::vector<Sent>& want) {
    ASSERT_EQ(requests.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].parsed.database, want[i].database);
        EXPECT_EQ(requests[i].parsed.command, want[i].command);
        EXPECT_EQ(requests[i].parsed.key, want[i].key);
    }
}

}  // namespace linktest
