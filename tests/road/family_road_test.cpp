// The road of a launched alert to every family of physical sign: tgserver on
// loopback with its engine, node ROOM101 running its engine here with the
// drivers' library, and a fake sign on the device end of COM1 (a pty pair)
// that reads what it receives as the real sign does (sign_protocols.h):
// framing, address, checksum, page letters, no byte outside a frame, no
// control byte inside a text, a run sequence naming pages it holds. The
// alert starts as the operator starts it, "tgserver message add" and
// "tgserver launch", and must end on the sign's pages, in the pages its run
// sequence shows, with nothing the sign would refuse.
//
// The same signs are given an alert whose text holds every control byte
// (the server's display step, run by tg_display_tool: no operator command
// takes such a text): the frames that carry the text are those of the clean
// text. Launches made on the server, not by a console ("LD", as a hot key's
// command tool queues it, and the launch requests "LL" that every such launch
// ends in), reach a sign too. (A sign whose line drops while an alert is
// launched: dropped_line_road_test.cpp.)
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "devices/sign_characters.h"
#include "foundation/code_page.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/node_road_fixture.h"
#include "tests/road/sign_road.h"
#include "tests/server/server_harness.h"
#include "tests/support/alert_texts.h"
#include "tests/support/child_wait.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_serial_sign.h"
#include "tests/support/fake_tap_terminal.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_spawner.h"
#include "tests/support/sign_protocols.h"

namespace {

using testsupport::FakeSerialSign;
using testsupport::SignProtocol;
using Family = SignProtocol::Family;

using roadtest::hex_address;
using roadtest::kSigns;
using roadtest::SignRow;

class FamilyRoad : public roadtest::SignRoad, public testing::WithParamInterface<SignRow> {
  protected:
    void TearDown() override {
        SignRoad::TearDown();
        sign_.reset();
    }
    // The sign of the row on COM1, its fake reading the family's protocol,
    // the sign group of every sign, the server and the node.
    void start(const std::string& config = "") {
        const SignRow& row = GetParam();
        protocol_ = std::make_unique<SignProtocol>(row.family, row.address);
        sign_ = std::make_unique<FakeSerialSign>(line_.device(), protocol_->splitter(),
                                                 protocol_->responder());
        enginetest::write_config(config + "COM1_DEVICE " + line_.port_path() + "\n");
        std::vector<std::string> args = {"device",   "add",      "--db",
                                         db_,        "--node",   "ROOM101",
                                         "--kind",   row.kind,   "--set",
                                         "dhc_comm_port=00", "--set",
                                         "dhc_atch_dev_adr=" + hex_address(row.address),
                                         "--set",    "dhc_deviceid=LOBBY"};
        for (const std::string& s : row.sets) {
            args.push_back("--set");
            args.push_back(s);
        }
        tool(args);
        serve_and_sync();
    }
    // Stops the message. A Sunrise gathers its changes for ten seconds
    // before its program is written again: the stop has queued nothing for
    // its node yet, and says so (exit 1); any other sign has taken it off.
    void stop(const std::string& name) {
        const auto r = servertest::run_tool(servertest::waiting_for_the_node(
            {"stop", "--db", db_, "--dir", "ALERTS", "--name", name}));
        if (GetParam().family != Family::sunrise) {
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            return;
        }
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find(" stopped, taken off 0 devices, 1 not sent to its node yet:\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find(" LOBBY                          COM1                  queued: "
                             "nothing sent to node ROOM101 yet\n"),
                  std::string::npos)
            << r.out;
    }
    // What the node, the server and the sign said, for a failure's message.
    std::string story() {
        return "sign faults:\n" + roadtest::joined(protocol_->faults()) + "sign bytes: " +
               testing::PrintToString(sign_->bytes()) + "\nserver:\n" + server_.log() +
               "\nnode:\n" + roadtest::joined(enginetest::log_lines());
    }

    testsupport::PtyPair line_;
    std::unique_ptr<SignProtocol> protocol_;
    std::unique_ptr<FakeSerialSign> sign_;
};

// "tgserver message add" and "tgserver launch": the alert is on the sign, in
// a page its run sequence shows, and the sign refused nothing it was sent.
TEST_P(FamilyRoad, ALaunchedAlertIsShownInTheSignsOwnProtocol) {
    start();
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
          "FIRE IN HALL B"});
    tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    ASSERT_TRUE(testsupport::eventually([&] { return protocol_->shows("FIRE IN HALL B"); }))
        << story();
    EXPECT_TRUE(queue_empty()) << queue();
    settle();
    EXPECT_TRUE(protocol_->faults().empty()) << story();
    EXPECT_TRUE(protocol_->shows("FIRE IN HALL B")) << story();
}

// An alert whose text holds every control byte reaches the sign with those
// bytes gone: the frames that carry its text are the very frames of the
// clean text, and no piece of it arrives as a frame of its own.
TEST_P(FamilyRoad, ControlBytesOfAnAlertNeverReachTheSign) {
    start();
    std::string noisy = "HALL";
    for (int c = 1; c < 0x20; ++c)
        if (c != '\r') noisy += char(c);
    noisy += " STAIRS";
    // Shows the text through the server's display and stops it again; the
    // new frames that hold a part of it.
    const auto frames_for = [&](const std::string& name, const std::string& text) {
        const size_t before = sign_->frames().size();
        const auto carrying = [&] {
            std::vector<std::string> found;
            const std::vector<std::string> frames = sign_->frames();
            for (size_t i = before; i < frames.size(); ++i)
                if (frames[i].find("HALL") != std::string::npos ||
                    frames[i].find("STAIRS") != std::string::npos)
                    found.push_back(frames[i]);
            return found;
        };
        const std::string stop = root.file("stop_" + name);
        roadtest::DisplayTool display;
        EXPECT_TRUE(display.start({"--db", db_, "--root", root.file("server_side_" + name),
                                   "--group", "EAST WING", "--member", "LOBBY", "--message", name,
                                   "--text", text, "--stop-file", stop}));
        EXPECT_TRUE(testsupport::eventually(
            [&] { return !carrying().empty() && protocol_->shows("HALL STAIRS"); }))
            << story();
        EXPECT_TRUE(queue_empty()) << queue();
        std::ofstream(stop) << "stop\n";
        EXPECT_EQ(display.wait(), 0);
        EXPECT_TRUE(queue_empty()) << queue();
        settle();
        return carrying();
    };
    const std::vector<std::string> clean = frames_for("CLEAN", "HALL STAIRS");
    ASSERT_FALSE(clean.empty()) << story();
    EXPECT_EQ(frames_for("NOISY", noisy), clean) << story();
    EXPECT_TRUE(protocol_->faults().empty()) << story();
}

// A long text beyond ASCII (209 characters, with a letter at 70 and 140,
// "CAFÉ 20°C ÜBER") as the operator types it: the sign gets the very page
// it gets for the text's nearest ASCII, but for the family's own codes of
// the letters it has (an Alpha or a Prolite sign's É and Ü), so the text
// is whole, every letter is there and no byte of it is a command of the
// family; launched again, the page is the same bytes.
TEST_P(FamilyRoad, ALongTextBeyondASCIIArrivesWholeAndTheSameOnEveryRun) {
    start();
    const std::string cp1252 = testsupport::kLongAlertCp1252;
    const std::string ascii = sign_text_extended(cp1252, nullptr);
    ASSERT_EQ(ascii.size(), cp1252.size());  // each letter one ASCII letter here
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "GAS", "--text",
          testsupport::kLongAlertUtf8});
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "PLAIN", "--text", ascii});
    const std::string end = "VALVE 3 NOW";
    // Launches the message, takes the page that holds its text, stops it.
    const auto page_of = [&](const char* name) {
        const int before = protocol_->writes_of(end);
        tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", name});
        EXPECT_TRUE(testsupport::eventually([&] { return protocol_->writes_of(end) > before; }))
            << story();
        settle();
        std::string page;
        for (const std::string& w : protocol_->written())
            if (w.find(end) != std::string::npos) page = w;
        stop(name);
        settle();
        return page;
    };
    const std::string accented = page_of("GAS");
    const std::string plain = page_of("PLAIN");
    const std::string again = page_of("GAS");
    ASSERT_FALSE(plain.empty()) << story();
    // Every word of the text, in its order, on the page of the ASCII text.
    size_t at = 0;
    for (size_t from = 0; from < ascii.size();) {
        size_t blank = ascii.find(' ', from);
        if (blank == std::string::npos) blank = ascii.size();
        const std::string word = ascii.substr(from, blank - from);
        at = plain.find(word, at);
        ASSERT_NE(at, std::string::npos) << "'" << word << "' missing: " << story();
        at += word.size();
        from = blank + 1;
    }
    // The accented page: the ASCII page, but for the family's own codes.
    std::string decoded = accented;
    const SignFamilyCode hook = GetParam().family == Family::alpha     ? sign_extended_alpha
                                : GetParam().family == Family::prolite ? sign_extended_prolite
                                                                       : nullptr;
    for (unsigned char c : cp1252) {
        if (c < 0x80 || !hook || !hook(c) || !*hook(c)) continue;
        const std::string code = hook(c);
        for (size_t p = decoded.find(code); p != std::string::npos; p = decoded.find(code, p))
            decoded.replace(p, code.size(), cp1252_nearest_ascii(c));
    }
    EXPECT_EQ(testing::PrintToString(decoded), testing::PrintToString(plain)) << story();
    EXPECT_EQ(again, accented) << story();
    EXPECT_TRUE(protocol_->faults().empty()) << story();
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyRoad, testing::ValuesIn(kSigns),
                         [](const testing::TestParamInfo<SignRow>& info) {
                             return std::string(info.param.name);
                         });

// A launch the server makes itself reaches a sign. A desktop's hot key has
// its command tool, connected as the node, queue "LD" for the server's banner
// process: the server takes it from the node, its engine launches the message
// named (a launch request "LL", as system alerts, CAP events, schedules and
// command lists make), carries the request out and the node's sign shows the
// message once.
class ServerLaunchRoad : public FamilyRoad {};

TEST_P(ServerLaunchRoad, AHotKeysLaunchRequestIsShownOnTheSign) {
    start();
    tool({"message", "add", "--db", db_, "--dir", "SYSTEM.DEFAULT", "--name", "LOCKDOWN",
          "--text", "LOCKDOWN STAY IN ROOMS"});
    pid_t pid = -1;
    const std::string port = std::to_string(server_.port());
    std::vector<std::string> args = {
        TG_NODE_TOOL_PATH, "--root", root.file("hotkey"), "--port",   port,    "--node",
        "ROOM101",         "hotkey", "--message",         "LOCKDOWN", "--pin", "SYSADMIN"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int status = -1;
    ASSERT_TRUE(testsupport::reap_child(pid, &status, "the node tool's hot key"));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(testsupport::eventually([&] { return protocol_->shows("LOCKDOWN STAY IN ROOMS"); }))
        << story();
    EXPECT_TRUE(queue_empty()) << queue();
    settle();
    EXPECT_EQ(protocol_->writes_of("LOCKDOWN STAY IN ROOMS"), 1) << story();
    EXPECT_TRUE(protocol_->faults().empty()) << story();
    EXPECT_EQ(server_.log().find("left queued"), std::string::npos) << server_.log();
}

INSTANTIATE_TEST_SUITE_P(Signs, ServerLaunchRoad, testing::Values(kSigns[0], kSigns[2]),
                         [](const testing::TestParamInfo<SignRow>& info) {
                             return std::string(info.param.name);
                         });

// A sign reached through a paging transmitter (its pager id behind the
// node's TAP terminal): the launched alert goes as pages, each a block whose
// checksum the terminal checks and whose text holds no control byte (the
// sign's frame travels with its control bytes spelled out).
class PagedSignRoad : public roadtest::SignRoad {
  protected:
    bool register_drivers() const override { return false; }
};

// The TAP checksum of a block from STX through ETX (signed bytes, 16 bits),
// as three characters from '0'.
std::string tap_checksum(const std::string& stx_to_etx) {
    unsigned sum = 0;
    for (char c : stx_to_etx) sum += unsigned(int(static_cast<signed char>(c)));
    sum &= 0xFFF;
    return {char('0' + ((sum >> 8) & 0xF)), char('0' + ((sum >> 4) & 0xF)), char('0' + (sum & 0xF))};
}

// The terminal is on COM5: `devices` and the launch name COM5 as the paged
// sign's port (its own port field says COM1, the default, which reaches
// nothing of it).
TEST_F(PagedSignRoad, ALaunchedAlertReachesAPagedSignThroughTheTapTerminal) {
    testsupport::PtyPair com5;
    enginetest::write_config("COM5_DEVICE " + com5.port_path() + "\n");
    tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "MOTOR TRNS", "--set",
          "dhc_comm_port=04", "--set", "dhc_deviceid=TX1"});
    tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "BETA-BRITE", "--set",
          "dhc_pager_id=1234", "--set", "dhc_transmitter=TX1", "--set", "dhc_deviceid=PAGED"});
    testsupport::FakeTapTerminal terminal(com5);
    terminal.answer_by_default(testsupport::FakeTapTerminal::Answer::ack_cr);
    serve_and_sync();
    settle();
    // The paged sign's line of `devices` and of the launch: its port COM5.
    const std::string paged_columns =
        "2        BETA-BRITE PAGED                          COM5" + std::string(17, ' ');
    const auto devices = servertest::run_tool({"devices", "--db", db_, "--node", "ROOM101"});
    EXPECT_NE(devices.out.find("\n" + paged_columns + " 0 None\n"), std::string::npos)
        << devices.out;
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
          "FIRE IN HALL B"});
    const auto launched = servertest::run_tool(servertest::waiting_for_the_node(
        {"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"}));
    EXPECT_EQ(launched.status, 0) << launched.out << launched.err;
    EXPECT_NE(launched.out.find("\nROOM101         " + paged_columns + " shown\n"),
              std::string::npos)
        << launched.out;
    const auto text_of_pages = [&] {
        std::string all;
        for (const std::string& b : terminal.blocks()) all += b;
        return all;
    };
    ASSERT_TRUE(testsupport::eventually(
        [&] { return text_of_pages().find("FIRE IN HALL B") != std::string::npos; }))
        << server_.log() << roadtest::joined(enginetest::log_lines());
    EXPECT_TRUE(queue_empty()) << queue();
    settle();
    for (const std::string& block : terminal.blocks()) {
        SCOPED_TRACE(testing::PrintToString(block));
        // STX, pager id, CR, text, CR, ETX, three checksum characters, CR.
        ASSERT_GE(block.size(), 9u);
        ASSERT_EQ(block[0], '\x02');
        const size_t etx = block.rfind('\x03');
        ASSERT_NE(etx, std::string::npos);
        ASSERT_EQ(block.size(), etx + 5);
        EXPECT_EQ(block.substr(etx + 1, 3), tap_checksum(block.substr(0, etx + 1)));
        EXPECT_EQ(block.back(), '\r');
        EXPECT_EQ(block.substr(1, 5), "1234\r");
        const std::string text = block.substr(6, etx - 7);
        for (unsigned char c : text) EXPECT_GE(c, 0x20) << "a control byte in the page text";
        EXPECT_EQ(block[etx - 1], '\r');
    }
}

// A browser sign: the node's kiosk browser is sent to the address of the
// message's page, which the server wrote holding the alert (under this
// test's root, where the harness runs the server).
using BrowserSignRoad = roadtest::SignRoad;

// The page's address names the server as the sign's node reached it (no
// TGBANNER_HYPERLINK_ADDRESS is set): here the server listens on every
// address of the machine, which names none, and the node came by loopback.
TEST_F(BrowserSignRoad, ALaunchedAlertOpensItsPageInTheSignsBrowser) {
    testsupport::RecordingSpawner spawner;
    tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "BROWSSIGNF", "--set",
          "dhc_deviceid=HALLSCREEN"});
    serve_and_sync({"--listen", "0.0.0.0"});
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
          "FIRE IN HALL B"});
    tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    // The browser is started on the message page's address (at its start
    // it was sent to the start page).
    const std::string marker = "/~tollgar/browser_signs/";
    std::string address;
    ASSERT_TRUE(testsupport::eventually([&] {
        for (const testsupport::SpawnRecord& r : spawner.starts())
            for (const std::string& a : r.argv)
                if (a.find(marker) != std::string::npos &&
                    a.find("BROWSER_SIGN_") != std::string::npos)
                    address = a;
        return !address.empty();
    })) << server_.log() << roadtest::joined(enginetest::log_lines());
    EXPECT_TRUE(queue_empty()) << queue();
    EXPECT_EQ(address.rfind("http://127.0.0.1" + marker + "BROWSER_SIGN_", 0), 0u) << address;
    EXPECT_EQ(server_.log().find("cannot find servers address"), std::string::npos)
        << server_.log();
    // The page it names is the server's, and shows the alert.
    const std::string page = address.substr(address.find(marker) + marker.size());
    ASSERT_EQ(page.find(".."), std::string::npos);
    const std::string html =
        root.read("home/tollgar/public_html/browser_signs/" + page);
    EXPECT_NE(html.find("<DIV id='big-text'>FIRE IN HALL B</DIV>"), std::string::npos) << html;
}

// A browser sign whose page the server cannot write (a file stands where
// the pages' folder belongs) shows nothing: its browser is never sent a
// message page, `tgserver devices` shows it in trouble, and a launch whose
// only sign it is reports it in trouble and fails instead of counting it as
// showing the alert.
TEST_F(BrowserSignRoad, ASignWhosePageCannotBeWrittenIsInTroubleNotShown) {
    testsupport::RecordingSpawner spawner;
    tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "BROWSSIGNF", "--set",
          "dhc_deviceid=HALLSCREEN"});
    root.write("home/tollgar/public_html/browser_signs", "not a folder");
    serve_and_sync({"--listen", "0.0.0.0"});
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
          "FIRE IN HALL B"});
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "EVAC", "--text",
          "\xC3\x89VACUEZ LE HALL B"});
    // The first launch: the page is written (and fails) as the engine shows
    // the alert, so its answer already knows the sign is in trouble.
    const servertest::ToolResult fire = servertest::run_tool(servertest::waiting_for_the_node(
        {"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"}));
    EXPECT_EQ(fire.status, 1) << fire.out << fire.err << server_.log();
    EXPECT_NE(fire.out.find("shown on 0 devices"), std::string::npos) << fire.out;
    EXPECT_NE(fire.out.find("in trouble: 2 Trouble"), std::string::npos) << fire.out;
    ASSERT_TRUE(testsupport::eventually([&] { return alarm_status("ROOM101", "HALLSCREEN") == 2; }))
        << server_.log() << roadtest::joined(enginetest::log_lines());
    const servertest::ToolResult evac = servertest::run_tool(servertest::waiting_for_the_node(
        {"launch", "--db", db_, "--dir", "ALERTS", "--name", "EVAC"}));
    EXPECT_EQ(evac.status, 1) << evac.out << evac.err;
    EXPECT_NE(evac.out.find("shown on 0 devices"), std::string::npos) << evac.out;
    EXPECT_NE(evac.out.find("in trouble: 2 Trouble"), std::string::npos) << evac.out;
    settle();
    for (const testsupport::SpawnRecord& r : spawner.starts())
        for (const std::string& a : r.argv)
            EXPECT_EQ(a.find("BROWSER_SIGN_"), std::string::npos) << a;
}

}  // namespace
