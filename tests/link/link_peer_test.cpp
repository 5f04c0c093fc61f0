// The client's side of the link against the scripted peer: connect and the
// handshake, a request and its reply in each transfer mode, the replay index,
// and the faults that end a connection.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "database/link/binary_request.h"
#include "database/link/client_sock.h"
#include "database/link/handshake.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/link/text_record.h"
#include "database/link/tio.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "foundation/banner_events.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "tests/support/clock_driver.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/temp_root.h"

namespace {

using testsupport::PeerAnswer;
using testsupport::PeerHandshake;
using testsupport::PeerRecords;
using testsupport::ScriptedPeer;

std::string packet(const std::string& data, bool last) {
    unsigned sum = 0;
    for (unsigned char c : data) sum += c;
    char head[8], tail[8];
    std::snprintf(head, sizeof head, "%04d", int(data.size()));
    std::snprintf(tail, sizeof tail, "%06u", sum);
    return std::string(1, last ? '\x01' : '\x00') + head + data + tail;
}

void set_text(char* field, const char* text) {
    std::strcpy(field, text);
}

class Link : public ::testing::Test {
  protected:
    void SetUp() override {
        root_.write("home/tollgar/tollgar.cfg", "HOSTNAME DESK1\n");
        config_reset_home();
        system_set_node_name("DESK1");
        // What the desktop makes at start-up: the banner events and the link mutex.
        CreateBannerEvents();
        CreateBannerMutex();
        for (int i = 0; i <= 8; ++i) platform::event_reset(GetBannerEvent(i));
        ClientSockResetAlternate();
        talvik_compression = 2;
        talvik_send_timeout = 60;
        talvik_recv_timeout = 120;
        tio_received_replay = 0;
    }
    void TearDown() override {
        talvik_client_disconnect();
        talvik_link_mode = 0;
        db_wtc_close();
        talvik_compression = 2;
        platform::clock_use_real();
    }
    void connect(ScriptedPeer& peer) {
        args_ = peer.client_args();
        argv_.clear();
        for (auto& a : args_) argv_.push_back(a.c_str());
        ASSERT_EQ(talvik_client_connect(int(argv_.size()), argv_.data()), 0);
        ASSERT_EQ(talvik_link_mode, 2);
    }
    void client_handshake() {
        char version[9] = "", clock_text[12] = "";
        long pid = -1, wpid = -1;
        ASSERT_EQ(talvik_client_recv_first_packet(version, sizeof version, &pid, &wpid, clock_text,
                                                  sizeof clock_text),
                  0);
        ASSERT_EQ(talvik_client_send_first_packet(2), 0);
        ASSERT_EQ(talvik_client_recv_sync(), 0);
        ASSERT_EQ(db_wtc_init(), 0);
    }
    // After a failure: a disconnect clears the flag and a new connection works.
    void expect_recovers() {
        EXPECT_EQ(tio_link_failed(), 1);
        talvik_client_disconnect();
        EXPECT_EQ(tio_link_failed(), 0);
        db_wtc_close();
        ScriptedPeer peer;
        peer.handshake({.pid = 900});
        peer.answer({.result = 3, .currency = 4});
        peer.start();
        connect(peer);
        client_handshake();
        int currency = 0;
        ASSERT_EQ(tio_issue(1, 8, 2, nullptr, 0, 0), 0);
        EXPECT_EQ(tio_recv_result(&currency, nullptr, 0), 3);
        EXPECT_EQ(currency, 4);
        EXPECT_EQ(tio_link_failed(), 0);
    }

    testsupport::TempRoot root_;
    std::vector<std::string> args_;
    std::vector<const char*> argv_;
};

TEST_F(Link, HandshakeTextsAndTheValuesTheClientKeeps) {
    ScriptedPeer peer;
    peer.handshake({.pid = 4242,
                    .wpid = 4343,
                    .server_time = "  1700000000",
                    .use_node_name = "",
                    .send_timeout = 30,
                    .recv_timeout = 90});
    peer.start();
    connect(peer);
    char version[9] = "", clock_text[12] = "";
    long pid = -1, wpid = -1;
    ASSERT_EQ(talvik_client_recv_first_packet(version, sizeof version, &pid, &wpid, clock_text,
                                              sizeof clock_text),
              0);
    EXPECT_STREQ(version, "05.00.32");
    EXPECT_EQ(pid, 4242);
    EXPECT_EQ(wpid, 4343);
    EXPECT_STREQ(clock_text, "1700000000");
    EXPECT_EQ(talvik_current_head->replay_counter, 4242);
    ASSERT_EQ(talvik_client_send_first_packet(2), 0);
    ASSERT_EQ(talvik_client_recv_sync(), 0);
    EXPECT_EQ(talvik_send_timeout, 30);
    EXPECT_EQ(talvik_recv_timeout, 90);
    EXPECT_EQ(std::string(talvik_use_node_name), std::string(15, ' '));
    ASSERT_TRUE(peer.join());
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    char user[100] = "";
    WindowsGetUserName(user, sizeof user);
    char ip[16] = "";
    ClientSockCopyLocalIP(ip);
    EXPECT_STREQ(ip, "127.0.0.1");
    std::string expect = " COMPRESSION=2  NODENAME=DESK1 NODENAMEIP=127.0.0.1 ";
    if (user[0]) expect += std::string(" USERNAME=\"") + user + "\" ";
    expect += "~SOFTWARE=05.00.32 ~WINCLIENT";
    EXPECT_EQ(requests[0].data, expect);
}

TEST_F(Link, ServerMissingPidGivesZeroAndTheSyncDefaults) {
    ScriptedPeer peer;
    peer.send_packet(std::string(" SOFTWARE=05.00.32 SERVERTIME=1 ") + '\0');
    peer.step([](ScriptedPeer&) {
        char text[1000];
        int mode;
        char n[16], i[16], u[50];
        talvik_server_recv_first_packet(text, sizeof text, &mode, n, i, u);
        return mode == 2;
    });
    peer.send_packet(std::string("SYNC USENODENAME=DESK9 ") + '\0');
    peer.start();
    connect(peer);
    char version[9] = "", clock_text[12] = "";
    long pid = -1, wpid = -1;
    ASSERT_EQ(talvik_client_recv_first_packet(version, sizeof version, &pid, &wpid, clock_text,
                                              sizeof clock_text),
              0);
    EXPECT_EQ(pid, 0);
    EXPECT_EQ(talvik_current_head->replay_counter, 0);
    talvik_send_timeout = 5;
    ASSERT_EQ(talvik_client_send_first_packet(2), 0);
    ASSERT_EQ(talvik_client_recv_sync(), 0);
    EXPECT_EQ(talvik_send_timeout, 60);
    EXPECT_EQ(talvik_recv_timeout, 120);
    EXPECT_EQ(std::string(talvik_use_node_name), "DESK9          ");
    ASSERT_TRUE(peer.join());
    EXPECT_FALSE(peer.failed());
}

TEST_F(Link, TextRequestAndReplyWithTheReplayIndex) {
    ScriptedPeer peer;
    peer.handshake({.pid = 4242});
    peer.answer({.result = 1, .currency = 17, .edit = [](PeerRecords& r) {
                     set_text(r.wtc.dwc_msg_buffer, "reply text");
                     r.wtc.dwc_flag = 7;
                 }});
    peer.answer({.result = 0, .currency = 0});
    peer.start();
    connect(peer);
    client_handshake();
    _wtc& w = *db_wtc_record();
    set_text(w.dwc_rec_type, "VB");
    set_text(w.dwc_msg_buffer, "hello");
    ASSERT_EQ(tio_issue(1, 8, 2, nullptr, 0, 0), 0);
    int currency = -1;
    EXPECT_EQ(tio_recv_result(&currency, nullptr, 0), 1);
    EXPECT_EQ(currency, 17);
    EXPECT_STREQ(w.dwc_msg_buffer, "reply text");
    EXPECT_EQ(w.dwc_flag, 7);
    EXPECT_EQ(tio_received_replay, 4242);
    // The second request carries the index of the reply parsed; its reply
    // must carry the next one. Without a currency pointer nothing is stored.
    ASSERT_EQ(tio_issue(0, 8, 6, nullptr, 33, 0), 0);
    EXPECT_EQ(tio_recv_result(nullptr, nullptr, 0), 0);
    EXPECT_EQ(tio_received_replay, 4243);
    EXPECT_EQ(tio_link_failed(), 0);
    ASSERT_TRUE(peer.join());
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::string& first = requests[1].data;
    EXPECT_EQ(
        first.rfind(" kdatabase=8 kcommand=2 kreplay_index=0 kkey=1 krecord=0 dwc_flag=0 ", 0), 0u);
    const std::string tail = " dwc_msg_buffer=\"hello\" return=0  db_currency=0 ";
    ASSERT_GE(first.size(), tail.size());
    EXPECT_EQ(first.substr(first.size() - tail.size()), tail);
    EXPECT_EQ(
        requests[2].data.rfind(" kdatabase=8 kcommand=6 kreplay_index=4242 kkey=0 krecord=33 ", 0),
        0u);
}

TEST_F(Link, BinaryRequestAndReply) {
    talvik_compression = 0;
    ScriptedPeer peer;
    peer.handshake();
    peer.read_message().read_message().read_message();
    peer.send_packet(std::string("5") + '\0');
    peer.send_packet("RECO", false).send_packet("RDXY", true);
    peer.start();
    connect(peer);
    client_handshake();
    ASSERT_EQ(talvik_current_head->transfer_mode, 0);
    char record[8];
    std::memcpy(record, "ABCDEFGH", 8);
    ASSERT_EQ(tio_issue(2, 3, 4, record, 99, 8), 0);
    int currency = -7;
    char reply[8] = {};
    EXPECT_EQ(tio_recv_result(&currency, reply, 8), 5);
    EXPECT_EQ(std::string(reply, 8), "RECORDXY");
    EXPECT_EQ(currency, -7);  // a binary reply carries no currency
    ASSERT_TRUE(peer.join());
    const auto r = peer.requests();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1].data, std::string("3\0\0\0"
                                     "4\0\0\0"
                                     "99\0\0\0\0\0\0\0\0\0\0"
                                     "K2\0\0"
                                     "\0\0\0\0\0\0\0\0\0\0",
                                     34));
    EXPECT_EQ(r[2].data, std::string("0\0", 2));
    EXPECT_EQ(r[3].data, "ABCDEFGH");
}

TEST_F(Link, CompressedRequestAndReply) {
    talvik_compression = 1;
    std::string reply_message;
    tio_compressed_message(6, 21, "zzzzzzzy", 8, reply_message);
    ScriptedPeer peer;
    peer.handshake();
    peer.read_message().read_message();
    peer.send_packet(reply_message);
    peer.start();
    connect(peer);
    client_handshake();
    char record[8];
    std::memcpy(record, "aaaaaaab", 8);
    ASSERT_EQ(tio_issue(0, 9, 1, record, 5, 8), 0);
    int currency = 0;
    char reply[10] = "---------";
    EXPECT_EQ(tio_recv_result(&currency, reply, 8), 6);
    EXPECT_EQ(currency, 21);
    EXPECT_EQ(std::string(reply, 9), "zzzzzzzy-");
    ASSERT_TRUE(peer.join());
    const auto r = peer.requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].data.substr(0, 5), std::string("9\0\0\0"
                                                  "1",
                                                  5));
    EXPECT_EQ(r[2].data, std::string("\x01"
                                     "0"
                                     "\x01"
                                     "0"
                                     "\x86"
                                     "a"
                                     "\x02"
                                     "ab"));
}

TEST_F(Link, InvalidTableIsRefusedBeforeAnythingIsSent) {
    ScriptedPeer peer;
    peer.handshake();
    peer.start();
    connect(peer);
    client_handshake();
    EXPECT_EQ(tio_issue(0, 35, 1, nullptr, 0, 0), -1);
    EXPECT_EQ(talvik_current_head, nullptr);  // the connection was closed
    EXPECT_EQ(tio_issue(0, 8, 21, nullptr, 0, 0), -1);
    ASSERT_TRUE(peer.join());
    EXPECT_EQ(peer.requests().size(), 1u);
}

std::string& sign_log() {
    static std::string lines;
    return lines;
}

TEST_F(Link, SystemParametersArriveThroughTheTableLayerAndThePasswordIsNeverLogged) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 1, .currency = 1, .edit = [](PeerRecords& r) {
                     set_text(r.syspa.res_id, "ABC");
                     std::memcpy(r.syspa.tgmon_stop_password, "S3cretPw12", 11);
                 }});
    peer.start();
    connect(peer);
    client_handshake();
    sign_log().clear();
    log_set_sign_log_sink([](const char* line) { sign_log() += line; });
    ASSERT_EQ(db_syspa_init(), 0);
    log_set_sign_log_sink(nullptr);
    const _syspa* r = db_syspa_record();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->tgmon_stop_password), "S3cretPw12");
    EXPECT_STREQ(r->res_id, "ABC");
    EXPECT_EQ(sign_log().find("S3cret"), std::string::npos);
    EXPECT_EQ(tio_link_failed(), 0);
    ASSERT_TRUE(peer.join());
    ASSERT_EQ(peer.requests().size(), 2u);
    EXPECT_EQ(peer.requests()[1].parsed.database, 5);
    db_syspa_close();
}

// ---- faults: each ends with the link failed and nothing else changed ----

class LinkFault : public Link {
  protected:
    // Connects, shakes hands and sends one request with a known record.
    void request(ScriptedPeer& peer) {
        peer.start();
        connect(peer);
        client_handshake();
        _wtc& w = *db_wtc_record();
        set_text(w.dwc_rec_type, "VB");
        set_text(w.dwc_msg_buffer, "kept");
        before_ = w;
        ASSERT_EQ(tio_issue(1, 8, 2, nullptr, 0, 0), 0);
    }
    void expect_failed_and_untouched(int result) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(tio_link_failed(), 1);
        EXPECT_EQ(std::memcmp(db_wtc_record(), &before_, sizeof before_), 0);
        // Nothing further travels.
        EXPECT_EQ(tio_issue(1, 8, 2, nullptr, 0, 0), -1);
        EXPECT_EQ(tio_recv_result(nullptr, nullptr, 0), -1);
    }
    _wtc before_{};
};

TEST_F(LinkFault, BadChecksum) {
    ScriptedPeer peer;
    peer.handshake().read_message().send_raw(
        "\x01"
        "0003"
        "abc"
        "000295");
    request(peer);
    int currency = 5;
    expect_failed_and_untouched(tio_recv_result(&currency, nullptr, 0));
    EXPECT_EQ(currency, 5);
    expect_recovers();
}

// The server's greeting again where its SYNC packet belongs (a replayed
// packet): the client does not read it as the sync, with the time-outs it
// lacks, but fails the link; the next connection works.
TEST_F(LinkFault, AnotherPacketInPlaceOfTheSyncIsRefused) {
    ScriptedPeer peer;
    peer.first_packet({.pid = 4242}).read_message().first_packet({.pid = 4242});
    peer.start();
    connect(peer);
    char version[9] = "", clock_text[12] = "";
    long pid = -1, wpid = -1;
    ASSERT_EQ(talvik_client_recv_first_packet(version, sizeof version, &pid, &wpid, clock_text,
                                              sizeof clock_text),
              0);
    ASSERT_EQ(talvik_client_send_first_packet(2), 0);
    talvik_send_timeout = 7;
    EXPECT_EQ(talvik_client_recv_sync(), -1);
    EXPECT_EQ(talvik_send_timeout, 7);
    EXPECT_EQ(talvik_client_check_sync("SYNC USENODENAME= ", 19), 0);
    expect_recovers();
}

// The server's refusal of the node in place of the sync: told apart from a
// stray packet, the node name taken at most 15 characters long, the link
// failed either way.
TEST(SyncCheck, TheRefusalOfTheNodeIsToldApartFromOtherPackets) {
    struct Case {
        std::string text;
        int result;
        const char* node;
    };
    const Case cases[] = {
        {"REFUSED UNKNOWNNODE=DESK9 ", -2, "DESK9"},
        {"REFUSED UNKNOWNNODE=ABCDEFGHIJKLMNOPQRST ", -2, "ABCDEFGHIJKLMNO"},
        {"REFUSED", -2, ""},
        {" SOFTWARE=05.00.32 PID=1 ", -1, ""},
        {"REF", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        tio_clear_link_failed();
        char node[16] = "x";
        EXPECT_EQ(talvik_client_check_sync(c.text.c_str(), int(c.text.size()) + 1, node), c.result);
        if (c.result == -2) {
            EXPECT_STREQ(node, c.node);
        }
        EXPECT_NE(tio_link_failed(), 0);
    }
    tio_clear_link_failed();
}

// A length or checksum field that holds anything but digits: the reply is
// refused, nothing of it is kept and the next connection works.
std::string damaged(const std::string& whole, size_t at, const char* field) {
    std::string bytes = whole;
    bytes.replace(at, std::strlen(field), field);
    return bytes;
}

TEST_F(LinkFault, LengthAndChecksumFieldsWithOtherBytesThanDigits) {
    const std::string text =
        " kdatabase=8 kcommand=2 kreplay_index=4242 dwc_msg_buffer=\"forged\" return=1  "
        "db_currency=2 ";
    const std::string whole = packet(text, true);
    char length[5], sum[7];
    std::snprintf(length, sizeof length, "%03d", int(text.size()));
    std::memcpy(sum, whole.data() + whole.size() - 6, 6);
    sum[6] = '\0';
    const std::string tail = std::string(sum).substr(1);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"length with a sign", damaged(whole, 1, (std::string("+") + length).c_str())},
        {"length with a blank", damaged(whole, 1, (std::string(" ") + length).c_str())},
        {"length in hex", damaged(whole, 1, "0x7f")},
        {"checksum with a sign", damaged(whole, whole.size() - 6, ("+" + tail).c_str())},
        {"checksum with a blank", damaged(whole, whole.size() - 6, (" " + tail).c_str())},
        {"checksum in hex", damaged(whole, whole.size() - 6, "0x1f2e")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer;
        peer.handshake({.pid = 4242}).read_message().send_raw(c.bytes);
        request(peer);
        int currency = 5;
        expect_failed_and_untouched(tio_recv_result(&currency, nullptr, 0));
        EXPECT_EQ(currency, 5);
        expect_recovers();
        talvik_client_disconnect();
        db_wtc_close();
    }
}

// A reply cut inside its alert text, where the text holds a result and a
// currency of its own: they are not taken for the reply's.
TEST_F(LinkFault, AReplyCutBeforeItsTrailerIsRefused) {
    ScriptedPeer peer;
    peer.handshake({.pid = 4242})
        .read_message()
        .send_packet(
            " kdatabase=8 kcommand=2 kreplay_index=4242 dwc_rec_type=\"VB\""
            " dwc_msg_buffer=\"x return=31337  db_currency=4242");
    request(peer);
    int currency = 5;
    expect_failed_and_untouched(tio_recv_result(&currency, nullptr, 0));
    EXPECT_EQ(currency, 5);
    expect_recovers();
}

// In binary mode the damaged reply used to come back as result 0 with the
// record half written.
TEST_F(LinkFault, BinaryReplyWithADamagedLengthIsAFailureNotAnEmptyResult) {
    talvik_compression = 0;
    ScriptedPeer peer;
    peer.handshake().read_message();
    peer.send_packet(std::string("5") + '\0');
    peer.send_raw(damaged(packet("RECO", false), 1, "+004")).send_packet("RDXY", true);
    peer.start();
    connect(peer);
    client_handshake();
    ASSERT_EQ(tio_issue(2, 3, 4, nullptr, 99, 0), 0);
    char reply[8];
    std::memcpy(reply, "unchangd", 8);
    EXPECT_EQ(tio_recv_result(nullptr, reply, 8), -1);
    EXPECT_EQ(std::string(reply, 8), "unchangd");
    talvik_compression = 2;
    expect_recovers();
}

// A binary reply's result is "%ld" and its NUL: a result packet that holds
// no number (empty, words, a number with more behind it) is no "done" for
// the request sent whole in the binary mode (an input's block added to the
// work queue), and the text link goes on failed, as after any bad packet.
TEST_F(LinkFault, ABinaryResultThatIsNoNumberIsAFailureNotADone) {
    const struct {
        const char* name;
        std::string result;
    } cases[] = {
        {"empty packet", ""},
        {"only the NUL", std::string(1, '\0')},
        {"words", std::string("ERROR 3") + '\0'},
        {"a number with more behind it", std::string("12abc") + '\0'},
        {"a sign alone", std::string("-") + '\0'},
        {"a blank first", std::string(" 5") + '\0'},
        {"a byte behind the NUL", std::string("5") + '\0' + 'x'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer;
        peer.handshake({.pid = 4242}).read_message().read_message().read_message();
        peer.send_packet(c.result);
        peer.start();
        connect(peer);
        client_handshake();
        unsigned char block[64] = {};  // an input block: zero bytes first
        std::memcpy(block + 8, "DOOR 12 FORCED", 14);
        EXPECT_EQ(tio_request_binary(0, 12, 12, block, 0, int(sizeof block), nullptr), -1);
        EXPECT_EQ(tio_link_failed(), 1);
        EXPECT_EQ(talvik_current_head->transfer_mode, 2);  // the text mode again
        ASSERT_TRUE(peer.join());
        expect_recovers();
        talvik_client_disconnect();
        db_wtc_close();
    }
    // The writer's own results are taken, the negative one too.
    for (const char* result : {"0", "17", "-1"}) {
        SCOPED_TRACE(result);
        ScriptedPeer peer;
        peer.handshake({.pid = 4242}).read_message().read_message().read_message();
        peer.send_packet(std::string(result) + '\0');
        peer.start();
        connect(peer);
        client_handshake();
        unsigned char block[64] = {};
        EXPECT_EQ(tio_request_binary(0, 12, 12, block, 0, int(sizeof block), nullptr),
                  std::atoi(result));
        EXPECT_EQ(tio_link_failed(), 0);
        ASSERT_TRUE(peer.join());
        talvik_client_disconnect();
        db_wtc_close();
    }
}

// A reply with the right replay index that answers another request (one of
// the node's requests sent again on the way, answered in place of the one it
// sent): refused, nothing of it kept, and the next connection works.
TEST_F(LinkFault, AReplyToAnotherRequestIsRefused) {
    ScriptedPeer peer;
    peer.handshake({.pid = 4242})
        .read_message()
        .send_packet(
            " kdatabase=5 kcommand=8 kreplay_index=4242 dwc_rec_type=\"VB\""
            " dwc_msg_buffer=\"forged\" return=1  db_currency=2 ");
    request(peer);
    int currency = 5;
    expect_failed_and_untouched(tio_recv_result(&currency, nullptr, 0));
    EXPECT_EQ(currency, 5);
    expect_recovers();
}

TEST_F(LinkFault, WrongReplayIndexIsRefusedAndNothingOfTheReplyKept) {
    ScriptedPeer peer;
    peer.handshake({.pid = 10});
    peer.answer({.result = 1,
                 .currency = 99,
                 .edit = [](PeerRecords& r) { set_text(r.wtc.dwc_msg_buffer, "forged"); },
                 .replay_skew = 5});
    request(peer);
    int currency = 5;
    expect_failed_and_untouched(tio_recv_result(&currency, nullptr, 0));
    EXPECT_EQ(currency, 5);
    EXPECT_EQ(tio_received_replay, 0);
    expect_recovers();
}

TEST_F(LinkFault, OverlongMessage) {
    // Packets without the last flag beyond the 12,000 bytes of a message.
    std::string flood;
    for (int i = 0; i < 4; ++i) flood += packet(std::string(3900, 'x'), false);
    ScriptedPeer peer;
    peer.handshake().read_message().send_raw(flood);
    request(peer);
    expect_failed_and_untouched(tio_recv_result(nullptr, nullptr, 0));
    expect_recovers();
}

// A reply that never comes is waited for the answer time-out (a server
// answers a request within seconds), or the receive time-out when that is
// shorter.
TEST_F(LinkFault, SilencePastTheAnswerOrReceiveTimeOut) {
    struct Case {
        int answer_s;       // talvik_answer_timeout
        int64_t waited_ms;  // what the link waits
    };
    // The default answer time-out, shorter than the receive time-out's 120
    // waits of 2 seconds.
    for (const Case& c : {Case{kTalvikAnswerTimeoutDefault, 12'000}}) {
        SCOPED_TRACE(c.answer_s);
        ScriptedPeer peer;
        peer.handshake().read_message();
        request(peer);
        talvik_answer_timeout = c.answer_s;  // as a connect with -answer_timeout sets it
        platform::clock_set_fake(1'700'000'000);
        int64_t waited = 0;
        int result = 0;
        {
            // The clock moves with the link's own waits: the peer never answers.
            testsupport::ClockDriver clock;
            const int64_t start = platform::clock_monotonic_ms();
            result = tio_recv_result(nullptr, nullptr, 0);
            waited = platform::clock_monotonic_ms() - start;
        }
        talvik_answer_timeout = kTalvikAnswerTimeoutDefault;
        EXPECT_EQ(waited, c.waited_ms);
        platform::clock_use_real();
        expect_failed_and_untouched(result);
        expect_recovers();
    }
}

TEST_F(LinkFault, CloseInTheMiddleOfAMessage) {
    const std::string whole = packet(" kdatabase=8 kcommand=2 return=1 ", true);
    ScriptedPeer peer;
    peer.handshake().read_message().send_raw(whole.substr(0, 20)).close();
    request(peer);
    expect_failed_and_untouched(tio_recv_result(nullptr, nullptr, 0));
    expect_recovers();
}

// The wait for a reply ends on the socket's readiness and leaves the close to
// the read behind it: a peer gone before the first byte is still a failure,
// and the close is noted on its banner event.
TEST_F(LinkFault, CloseBeforeAnyByteOfTheReply) {
    ScriptedPeer peer;
    peer.handshake().read_message().close();
    request(peer);
    expect_failed_and_untouched(tio_recv_result(nullptr, nullptr, 0));
    EXPECT_TRUE(platform::event_is_set(GetBannerEvent(3)));
    expect_recovers();
}

TEST_F(Link, FirstPacketsOf500BytesAreReadAndOver1000Refused) {
    for (int size : {500, 1200}) {
        SCOPED_TRACE(size);
        std::string text = " SOFTWARE=05.00.32 PID=77 WPID=1 SERVERTIME=1 SERVERNAME=";
        text += std::string(size_t(size) - text.size() - 2, 'n');
        text += " ";
        text += '\0';
        ASSERT_EQ(text.size(), size_t(size));
        ScriptedPeer peer;
        peer.send_packet(text);
        peer.start();
        connect(peer);
        char version[9] = "", clock_text[12] = "";
        long pid = 0, wpid = 0;
        const int rc = talvik_client_recv_first_packet(version, sizeof version, &pid, &wpid,
                                                       clock_text, sizeof clock_text);
        if (size == 500) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(pid, 77);
            EXPECT_EQ(tio_link_failed(), 0);
        } else {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(tio_link_failed(), 1);
        }
        talvik_client_disconnect();
    }
}

TEST_F(Link, ServerUnreachableLeavesNoLink) {
    int port;
    {
        ScriptedPeer closed;  // a port that nobody listens on once it is gone
        port = closed.port();
    }
    const std::string p = std::to_string(port);
    const char* argv[] = {"-server_ip", "127.0.0.1", "-port", p.c_str()};
    EXPECT_EQ(talvik_client_connect(4, argv), 1);
    EXPECT_EQ(talvik_link_mode, 0);
    EXPECT_EQ(talvik_current_head, nullptr);
    talvik_client_disconnect();
    EXPECT_EQ(tio_link_failed(), 0);
}

}  // namespace
