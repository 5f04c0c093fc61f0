// The command dispatch of the node loop on the local tables: the outcome of
// every command code, what the server's own node deletes and a client never
// does, unknown records, the empty device list; the sound command with and
// without the link, and the paging command.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/link/handshake.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/tables/system/wtc.h"
#include "devices/type_predicates.h"
#include "engine/hardware/hardware_list.h"
#include "engine/media/sound_queue.h"
#include "engine/node/delivery_memory.h"
#include "engine/node/node_dispatch.h"
#include "engine/node/node_loop.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/lost_connection_texts.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"
#include "tests/engine/node_fixture.h"

namespace {

using devicetest::record;
using enginetest::count_logged;
using enginetest::logged;
using nodetest::desktop;
using nodetest::fill;
using testsupport::ScriptedPeer;

using Outcome = NodeDispatch::Kind;

struct Row {
    const char* code;
    Outcome outcome;
    int value;
    bool deleted_on_server;
};

// The handlers of this client's commands; "a1" answers on its own (below).
const Row kRows[] = {
    {"BK", Outcome::status, 0, false}, {"Rs", Outcome::status, 0, true},
    {"Sc", Outcome::status, 0, false}, {"CS", Outcome::status, 1, true},
    {"MS", Outcome::status, 0, false}, {"Ms", Outcome::status, 0, false},
    {"WS", Outcome::status, 1, true},  {"md", Outcome::status, 1, false},
    {"sd", Outcome::status, 1, true},  {"VM", Outcome::status, 1, true},
    {"lc", Outcome::status, 1, true},  {"tr", Outcome::status, 1, true},
    {"tw", Outcome::status, 1, true},  {"VB", Outcome::status, 1, true},
    {"VP", Outcome::status, 1, false}, {"pS", Outcome::status, 1, true},
    {"ES", Outcome::status, 1, false}, {"cp", Outcome::status, 1, false},
    {"gd", Outcome::status, 1, false}, {"RT", Outcome::status, 1, true},
    {"mC", Outcome::status, 1, true},  {"RC", Outcome::status, 1, true},
    {"pc", Outcome::status, 1, false}, {"sR", Outcome::status, 1, false},
    {"sP", Outcome::status, 1, false}, {"rs", Outcome::status, 1, false},
    {"HS", Outcome::status, 1, false},
};

class Dispatch : public nodetest::NodeTest {
  protected:
    // Queues the record and dispatches it as a find of that mode found it.
    NodeDispatch run(const char* code, const char* node, int find_mode = 0) {
        _wtc& w = command(code, node);
        string_copy_max(w.dwc_msg_buffer, "alarm.wav", 6000);  // the sound command's file
        EXPECT_GT(queue_current(), 0);
        return banner_dispatch_node_command(find_mode);
    }
};

TEST_F(Dispatch, EveryCommandHasItsOutcomeAndOnlyTheServersNodeDeletes) {
    // A device in the list, so that "VB" and "VM" reach their handlers.
    ASSERT_NE(add(record("VIRTL SIGN", "ROOM101", "DESK SIGN"), 7), nullptr);
    for (const bool server : {false, true}) {
        if (server) {
            as_server_node();
            banner_free_hardware();
            ASSERT_NE(add(record("VIRTL SIGN", "server__bclient", "DESK SIGN"), 7), nullptr);
        }
        const char* node = server ? "server__bclient" : "ROOM101";
        for (const Row& row : kRows) {
            SCOPED_TRACE(std::string(row.code) +
                         (server ? " on the server's node" : " on a client"));
            const int before = queued_count(row.code);
            const NodeDispatch d = run(row.code, node);
            EXPECT_EQ(d.kind, row.outcome);
            EXPECT_EQ(d.value, row.value);
            // An "mC" with record number 0 ends a monitoring cycle and "tr"
            // answers with its listing: each answer stays in the local table.
            const int answered =
                std::string(row.code) == "mC" || std::string(row.code) == "tr" ? 1 : 0;
            EXPECT_EQ(queued_count(row.code),
                      before + answered + (server && row.deleted_on_server ? 0 : 1));
        }
    }
    EXPECT_FALSE(logged("UNKNOWN command"));
}

// "CS" keeps the server's lost-server notice for every family row of the
// class of the kind code the record carries (the server sends one for the
// first sign of each class): the text signs' record, whose code " HX" the
// link hands over without its leading blank, gives the HX, Prolite and RCD
// rows the notice, and no row of another class; a row's first notice stays;
// kinds of no class change nothing.
TEST_F(Dispatch, LostServerNoticesAreKeptForEveryFamilyOfTheRecordsClass) {
    const std::vector<SignFamily> kept(sign_families().begin(), sign_families().end());
    const SignFamily rows[] = {{.is = TypeIsAlphaSign}, {.is = TypeIsTickerDisplay},
                               {.is = TypeIsHX},        {.is = TypeIsProlite},
                               {.is = TypeIsRcdSign}};
    ASSERT_TRUE(sign_families_register(rows, int(std::size(rows))));
    const SignFamily *alpha = &sign_families()[0], *ticker = &sign_families()[1],
                     *hx = &sign_families()[2], *prolite = &sign_families()[3],
                     *rcd = &sign_families()[4];
    struct Case {
        const char* kind_code;  // as the record arrives
        const char* text;
        std::vector<const SignFamily*> keeping;
        const char* kept;
    };
    const Case cases[] = {
        {"HX", "Connection to the server lost", {hx, prolite, rcd},
         "Connection to the server lost"},
        {"VIRTL SIGN", "0Connection to the server lost", {ticker}, "0Connection to the server lost"},
        {"RC8196", "A second text", {hx, prolite, rcd}, "Connection to the server lost"},
        {"VIRTL SIGN", "0A second text", {ticker}, "0Connection to the server lost"},
        {"VIRTL PAGE", "0Not a sign", {}, nullptr},
        {"", "0No kind", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind_code) + " " + c.text);
        _wtc& w = command("CS", "ROOM101");
        fill(w.dwc_return_node, c.kind_code);
        string_copy_max(w.dwc_msg_buffer, c.text, 6000);
        ASSERT_GT(queue_current(), 0);
        const NodeDispatch d = banner_dispatch_node_command(0);
        EXPECT_EQ(d.kind, Outcome::status);
        EXPECT_EQ(d.value, 1);
        for (const SignFamily* row : c.keeping) EXPECT_STREQ(banner_lost_connection_text(row), c.kept);
    }
    // The Alpha row's class sent nothing.
    EXPECT_EQ(banner_lost_connection_text(alpha), nullptr);
    // A text that fills the whole buffer stays within its cell.
    banner_free_lost_connection_texts();
    _wtc& w = command("CS", "ROOM101");
    fill(w.dwc_return_node, "VIRTL SIGN");
    std::memset(w.dwc_msg_buffer, 'x', sizeof w.dwc_msg_buffer);
    ASSERT_GT(queue_current(), 0);
    banner_dispatch_node_command(0);
    ASSERT_NE(banner_lost_connection_text(ticker), nullptr);
    EXPECT_EQ(std::strlen(banner_lost_connection_text(ticker)), 5999u);
    banner_free_lost_connection_texts();
    sign_families_register(kept.data(), int(kept.size()));
}

TEST_F(Dispatch, KeepAliveAndMainCheckServeAnyNodeName) {
    _wtc& w = command("BK", "ELSEWHERE");
    w.dwc_flag = 1;
    NodeDispatch d = banner_dispatch_node_command(0);
    EXPECT_EQ(d.kind, Outcome::status);
    EXPECT_EQ(d.value, 0);
    EXPECT_TRUE(logged("Client keep alive."));
    command("BK", "ELSEWHERE");  // flag 0 and debug level 0: silent
    banner_dispatch_node_command(0);
    EXPECT_EQ(count_logged("Client keep alive."), 1);

    // The main-or-standby check is answered, whatever node it names.
    command("a1", "ELSEWHERE").dwc_return_pid = 31;
    ASSERT_GT(queue_current(), 0);
    d = banner_dispatch_node_command(0);
    EXPECT_EQ(d.kind, Outcome::status);
    EXPECT_EQ(d.value, 0);
    EXPECT_EQ(queued_count("a1"), 0);
    const std::vector<_wtc> answers = queued("a2");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(std::string(answers[0].dwc_msg_destin, 2), "SM");
    EXPECT_FALSE(logged("UNKNOWN command"));
}

TEST_F(Dispatch, UnmatchedRecordsAreLoggedAfterAnIdleFindOnlyAndKeptOnAClient) {
    struct Case {
        const char* code;
        const char* node;
        const char* destination;
    };
    // A display command for another node, a blank command, and a command
    // of this node for another process.
    for (const Case& c :
         {Case{"VB", "ROOM202", "BB"}, Case{"  ", "ROOM101", "BB"}, Case{"gd", "ROOM101", "SM"}}) {
        SCOPED_TRACE(std::string(c.code) + " " + c.node + " " + c.destination);
        for (const int mode : {1, 0}) {
            const int logged_before = count_logged("UNKNOWN command");
            const int before = queued_count(c.code);
            fill(command(c.code, c.node).dwc_msg_destin, c.destination);
            ASSERT_GT(queue_current(), 0);
            const NodeDispatch d = banner_dispatch_node_command(mode);
            EXPECT_EQ(d.kind, Outcome::status);
            EXPECT_EQ(d.value, 0);
            EXPECT_EQ(count_logged("UNKNOWN command"), logged_before + (mode == 0 ? 1 : 0));
            EXPECT_EQ(queued_count(c.code), before + 1);
        }
    }
    EXPECT_TRUE(logged("UNKNOWN command 'VB' src='BB' dst='BB' node='ROOM202"));
    EXPECT_TRUE(logged("this='ROOM101"));
    EXPECT_FALSE(logged("removed from database queue"));
}

TEST_F(Dispatch, TheServersNodeRemovesAnUnknownRecordOfItsOwnIds) {
    as_server_node();
    run("  ", "server__bclient");
    EXPECT_EQ(queued_count("  "), 0);
    EXPECT_TRUE(logged("UNKNOWN command '  ' removed from database queue"));
}

// A display for a client that has no device list (the answer to its sync has
// not come, or went to another connection) is not the client's to drop: its
// next request would confirm it as done. The call ends with the link to be
// given up (the server keeps the record queued, the node syncs again after
// its pause), and the record is forgotten as taken, so that it is carried
// out when the server hands it out again.
TEST_F(Dispatch, WithoutDevicesADisplayStaysQueuedAndTheClientSyncsAgain) {
    delivery_memory_reset();
    for (const char* code : {"VB", "VM"}) {
        SCOPED_TRACE(code);
        _wtc& w = command(code, "ROOM101");
        const long recno = queue_current();
        ASSERT_GT(recno, 0);
        // Taken, as the node loop notes every record before it acts on it.
        ASSERT_FALSE(delivery_repeat(recno, w));
        const NodeDispatch d = banner_dispatch_node_command(0);
        EXPECT_EQ(d.kind, Outcome::end_with);
        EXPECT_EQ(d.value, kNodeLoopResync);
        EXPECT_EQ(queued_count(code), 1);
        EXPECT_FALSE(delivery_repeat(recno, *db_wtc_record()));
    }
    EXPECT_EQ(count_logged("---> No hardware information for ROOM101: the record stays queued"),
              2);
    // The server's node deletes the record and goes on at once.
    as_server_node();
    for (const char* code : {"VB", "VM"}) {
        SCOPED_TRACE(code);
        NodeDispatch d = run(code, "server__bclient");
        EXPECT_EQ(d.kind, Outcome::status);
        EXPECT_EQ(d.value, 1);
        EXPECT_EQ(queued_count(code), 1);  // the client's stays; its own went
    }
}

// ---- the sound command ----

class SoundCommand : public nodetest::NodeTest {
  protected:
    // A "WS" record: the stored file name, its priority, plays, record
    // number and zone.
    NodeDispatch ws(const char* file, int priority, int plays = 1, int record_number = 1,
                    int zone = 0) {
        _wtc& w = command("WS");
        string_copy_max(w.dwc_msg_buffer, file, 6000);
        w.dwc_baudrate = priority;
        w.dwc_flag = plays;
        w.dwc_record_num = record_number;
        w.dwc_zone = std::uint8_t(zone);
        return banner_dispatch_node_command(0);
    }
    std::string home(const std::string& name) {
        return std::string(get_home_directory(nullptr, 0)) + "/" + name;
    }
};

TEST_F(SoundCommand, WithoutALinkTheSoundIsQueuedAtOnce) {
    const NodeDispatch d = ws("C:\\voice\\alarm.wav", 3, 2, 41, 6);
    EXPECT_EQ(d.kind, Outcome::status);
    EXPECT_EQ(d.value, 1);
    EXPECT_EQ(std::string(sound_queue[0].file_name), home("alarm.wav"));
    EXPECT_EQ(sound_queue[0].priority, 3);
    EXPECT_EQ(sound_queue[0].plays, 2);
    EXPECT_EQ(sound_queue[0].record_number, 41);
    EXPECT_EQ(sound_queue[0].zone, 6);
    EXPECT_EQ(sound_interrupt_flag, 1);  // nothing was playing
    EXPECT_TRUE(logged("Sound command for C:\\voice\\alarm.wav"));
    EXPECT_TRUE(logged("tgfunctions -totem_pause"));
}

TEST_F(SoundCommand, NamesAreTakenAsTheirFileInTheHomeDirectory) {
    ws("record1-fire.wav", 1);  // "record" and the character after it go
    EXPECT_EQ(std::string(sound_queue[0].file_name), home("-fire.wav"));
    BannerClearSoundQueue();
    // A name that gives no file is logged and not queued: nothing could
    // play it and it would keep the queue busy.
    ws("..", 1, 3);
    EXPECT_TRUE(logged("VoiceTranslateFileName() error for .."));
    EXPECT_FALSE(sound_queue_playing());
    EXPECT_EQ(sound_queue[0].file_name[0], '\0');
}

// A stored recording path goes through the voice files' translation (its
// text from "record" on, under home) and then loses "record/": the file the
// transfer stored in the home folder.
TEST_F(SoundCommand, AStoredRecordingPathIsItsFileOfTheHomeFolder) {
    ws("/home/tollgar/record/lf.12.34.wav", 1);
    EXPECT_EQ(std::string(sound_queue[0].file_name), home("lf.12.34.wav"));
    BannerClearSoundQueue();
    ws("/home/tollgar/record/../../etc/passwd", 1);
    EXPECT_TRUE(logged("VoiceTranslateFileName() error for /home/tollgar/record/../../etc/passwd"));
    EXPECT_FALSE(sound_queue_playing());
}

TEST_F(SoundCommand, OverTheLinkTheFileFollowsReady) {
    ScriptedPeer peer;
    peer.handshake().read_message().send_raw(
        "<TGANNOUNCE FILENAME=fire.wav TYPE=AUDIO PID=5><C PID=5 SEQ=1 LENGTH=4>RIFF"
        "<C PID=5 SEQ=0 LENGTH=0>");
    link(peer);
    const NodeDispatch d = ws("fire.wav", 2, 1, 9);
    EXPECT_EQ(d.kind, Outcome::status);
    EXPECT_EQ(d.value, 1);
    ASSERT_TRUE(peer.join());
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].data, std::string("READY", 6));
    EXPECT_EQ(root.read(home("fire.wav").substr(root.path().size() + 1)), "RIFF");
    EXPECT_EQ(std::string(sound_queue[0].file_name), home("fire.wav"));
}

TEST_F(SoundCommand, AFileThatNeverArrivesEndsTheCallWithOne) {
    ScriptedPeer peer;
    peer.handshake().read_message().close();
    link(peer);
    const NodeDispatch d = ws("fire.wav", 2);
    EXPECT_EQ(d.kind, Outcome::end_with);
    EXPECT_EQ(d.value, 1);
    EXPECT_TRUE(logged("RecvFileFromPort() timeout error"));
    EXPECT_FALSE(sound_queue_playing());
}

// ---- the paging command ----

class Paging : public nodetest::NodeTest {
  protected:
    void SetUp() override {
        NodeTest::SetUp();
        // The transmitters sit on COM3: a device that is not there, never
        // the host's own port.
        configure("COM3_DEVICE " + root.file("dev/no_such_port") + "\n");
    }
    NodeDispatch page(const char* kind, int port, int record_number) {
        _wtc& w = command("VP");
        fill(w.dwc_return_node, kind);
        fill(w.dwc_data, "5551234");
        w.dwc_comm_port = std::uint8_t(port);
        w.dwc_record_num = record_number;
        string_copy_max(w.dwc_msg_buffer, "Fire drill at ten", 6000);
        return banner_dispatch_node_command(0);
    }
    _hardware* transmitter(const char* node, int record_number, int port) {
        _hardware* d = add(record("POCSAG TRN", node, "TX"), record_number);
        if (d) d->port_number = port;
        return d;
    }
};

TEST_F(Paging, OnlyATransmitterOfThisNodeOnThatPortAndRecordSendsThePage) {
    ASSERT_NE(transmitter("ROOM101", 5, 3), nullptr);  // another port
    ASSERT_NE(transmitter("ROOM202", 5, 2), nullptr);  // another node
    NodeDispatch d = page("POCSAG TRN", 2, 5);
    EXPECT_EQ(d.kind, Outcome::status);
    EXPECT_EQ(d.value, 1);
    EXPECT_TRUE(logged("NO TRANSMITTER FOUND VPAGE COMM 2 RECORD 5"));
    EXPECT_FALSE(logged("banner_send_page"));

    // The transmitter's port is closed here: the page call fails at once.
    ASSERT_NE(transmitter("ROOM101", 5, 2), nullptr);
    d = page("POCSAG TRN", 2, 5);
    EXPECT_EQ(d.value, 1);
    EXPECT_TRUE(logged("banner_send_page ERROR DEVICE IS NOT OPEN"));
    EXPECT_TRUE(logged("PAGE ERROR        PIN=5551234"));
    EXPECT_EQ(desktop().pager_shown, 0);
    EXPECT_TRUE(desktop().pages.empty());
}

// The virtual pager is given the page's text with the date and time it was
// sent (its record's stamp, however late the node reads it; now for a record
// without one).
TEST_F(Paging, AVirtualPageGivesThePagerItsTextAndTimeAndIsNotDeletedOnTheServersNode) {
    as_server_node();
    _wtc& w = command("VP", "server__bclient");
    fill(w.dwc_return_node, "VIRTL PAGE");
    fill(w.dwc_data, "1001");
    string_copy_max(w.dwc_msg_buffer, "Call the front office", 6000);
    ASSERT_NE(datetime_to_dtsec("DD-SSS-YY", "HH:MM am", "05-MAR-27", "10:32 pm", w.dwc_dtsec),
              nullptr);
    ASSERT_GT(queue_current(), 0);
    const NodeDispatch d = banner_dispatch_node_command(0);
    EXPECT_EQ(d.kind, Outcome::end_with_result);
    EXPECT_EQ(desktop().pager_shown, 1);
    EXPECT_EQ(desktop().pages,
              std::vector<std::string>{"05-MAR-27 10:32 pm  Call the front office"});
    EXPECT_TRUE(logged("VIRTUAL PAGE OK PIN=1001"));
    EXPECT_EQ(queued_count("VP"), 1);

    _wtc& unstamped = command("VP", "server__bclient");
    fill(unstamped.dwc_return_node, "VIRTL PAGE");
    string_copy_max(unstamped.dwc_msg_buffer, "Second page", 6000);
    std::memset(unstamped.dwc_dtsec, ' ', sizeof unstamped.dwc_dtsec - 1);
    banner_dispatch_node_command(0);
    char today[16] = "";
    datetime_format_today(today, "DD-SSS-YY");
    ASSERT_EQ(desktop().pages.size(), 2u);
    EXPECT_EQ(desktop().pages[1].substr(0, 10), std::string(today) + " ");
    EXPECT_EQ(desktop().pages[1].substr(18), "  Second page");
}

}  // namespace
