// The operator's device and send commands: fields set by their link keys,
// records of any command code for a node or a device, and bad keys and
// values refused with a message and nothing written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/link/text_record.h"
#include "foundation/system.h"
#include "server/file_lock.h"
#include "server/server.h"
#include "server/store.h"
#include "tests/server/server_harness.h"
#include "tests/support/temp_root.h"

namespace {

using servertest::run_tool;

class DeviceCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        db_ = root_.file("suite.db");
        ok({"init", "--db", db_});
        ok({"node", "add", "--db", db_, "ROOM1"});
        ok({"node", "add", "--db", db_, "ROOM2"});
    }
    std::string ok(const std::vector<std::string>& args) {
        const auto r = run_tool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    // A send to a node that is not connected (no server runs here): queued
    // for it, said so, and failed (exit 1), since no node took it. Its first
    // line, the head, for the caller's look.
    std::string queued_for_absent_node(const std::vector<std::string>& args,
                                       const std::string& node) {
        const auto r = run_tool(args);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("queued: node " + node + " not connected\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.err.find("not connected"), std::string::npos) << r.err;
        return r.out.substr(0, r.out.find('\n') + 1);
    }
    // The store as the commands left it.
    std::vector<ServerDevice> devices(const std::string& node) {
        ServerStore store;
        std::string error;
        EXPECT_TRUE(store.open(db_, &error)) << error;
        return store.devices_of(node);
    }
    // The records queued for the nodes, or (engine) for the server command
    // engine on the node of the tables.
    std::vector<ServerQueued> queue(bool engine = false) {
        ServerStore store;
        std::string error;
        EXPECT_TRUE(store.open(db_, &error)) << error;
        std::vector<ServerQueued> out;
        for (const ServerQueued& q : store.queue_list())
            if ((server_trim(q.rec.dwc_node_name, 16) == ServerStore::kServerNodeName) == engine)
                out.push_back(q);
        std::sort(out.begin(), out.end(), [](const ServerQueued& a, const ServerQueued& b) {
            return a.recno < b.recno;
        });
        return out;
    }
    testsupport::TempRoot root_;
    std::string db_;
};

// A node's devices are its own, whatever the other nodes' names (one whose
// name begins with the node's), in port and address order whatever the
// order they were added in.
TEST_F(DeviceCommands, ANodesDevicesAreItsOwnInPortOrder) {
    ok({"node", "add", "--db", db_, "ROOM12"});
    for (const auto& [node, port] : std::vector<std::pair<std::string, std::string>>{
             {"ROOM1", "02"}, {"ROOM12", "01"}, {"ROOM1", "01"}, {"ROOM2", "00"}, {"ROOM1", "00"}})
        ok({"device", "add", "--db", db_, "--node", node, "--kind", "BETA-BRITE", "--set",
            "dhc_comm_port=" + port});
    auto ports = [&](const std::string& node) {
        std::vector<std::string> out;
        for (const ServerDevice& d : devices(node)) {
            EXPECT_EQ(server_trim(d.rec.node_name, 16), node);
            out.push_back(server_trim(d.rec.comm_port, 3));
        }
        return out;
    };
    EXPECT_EQ(ports("ROOM1"), (std::vector<std::string>{"00", "01", "02"}));
    EXPECT_EQ(ports("ROOM12"), (std::vector<std::string>{"01"}));
    EXPECT_EQ(ports("ROOM2"), (std::vector<std::string>{"00"}));
    EXPECT_TRUE(ports("ROOM").empty());
}

TEST_F(DeviceCommands, DeviceAddSetsTheRecordFieldsByTheirKeys) {
    const std::string out = ok({"device", "add",
                                "--db",   db_,
                                "--node", "ROOM1",
                                "--kind", "BETA-BRITE",
                                "--set",  "dhc_comm_port=01",
                                "--set",  "dhc_atch_dev_adr=03",
                                "--set",  "dhc_terminal_server_ip=10.0.0.5",
                                "--set",  "dhc_terminal_server_port=10001",
                                "--set",  "dhc_baudrate=2",
                                "--set",  "dhc_char_limit=80",
                                "--set",  "dhc_epage=alerts@example.org",
                                "--set",  "dhc_device_owner=1234",
                                "--set",  "dhc_min_priority=4",
                                "--set",  "dhc_sound_allow=-1"});
    EXPECT_EQ(out, "device 1 (ROOM1_BETA-BRITE_1) added to node ROOM1\n");
    const auto list = devices("ROOM1");
    ASSERT_EQ(list.size(), 1u);
    const _hard& h = list[0].rec;
    EXPECT_STREQ(h.comm_port, "01");
    EXPECT_STREQ(h.atch_dev_adr, "03");
    EXPECT_EQ(server_trim(h.terminal_server_ip, sizeof h.terminal_server_ip), "10.0.0.5");
    EXPECT_STREQ(h.terminal_server_port, "10001");
    EXPECT_EQ(h.baudrate, 2);
    EXPECT_EQ(h.char_limit, 80);
    EXPECT_EQ(server_trim(h.epage, sizeof h.epage), "alerts@example.org");
    EXPECT_EQ(std::string(h.device_owner), "1234      ");  // padded as the link pads it
    EXPECT_EQ(h.min_priority, 4);
    EXPECT_EQ(h.sound_allow, -1);
    EXPECT_EQ(std::string(h.device_type, 10), "BETA-BRITE");

    // A chosen device id; the same id again is refused.
    EXPECT_NE(ok({"device", "add", "--db", db_, "--node", "ROOM2", "--kind", "VIRTL SIGN", "--set",
                  "dhc_deviceid=LOBBY"})
                  .find("(LOBBY)"),
              std::string::npos);
    const auto again = run_tool({"device", "add", "--db", db_, "--node", "ROOM1", "--kind",
                                 "VIRTL SIGN", "--set", "dhc_deviceid=LOBBY"});
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("already taken"), std::string::npos) << again.err;
}

// The id device add gives is one no device has, also when a device removed
// left the node's count below the numbers of the devices after it.
TEST_F(DeviceCommands, TheIdDeviceAddGivesIsFreeAfterARemoval) {
    ok({"device", "add", "--db", db_, "--node", "ROOM1", "--kind", "VIRTL SIGN"});
    ok({"device", "add", "--db", db_, "--node", "ROOM1", "--kind", "VIRTL PAGE"});
    ok({"device", "remove", "--db", db_, "--device", "ROOM1_VIRTL_SIGN_1"});
    EXPECT_EQ(ok({"device", "add", "--db", db_, "--node", "ROOM1", "--kind", "VIRTL PAGE"}),
              "device 3 (ROOM1_VIRTL_PAGE_3) added to node ROOM1\n");
    EXPECT_EQ(ok({"device", "add", "--db", db_, "--node", "ROOM1", "--kind", "VIRTL SIGN"}),
              "device 4 (ROOM1_VIRTL_SIGN_3) added to node ROOM1\n");
    EXPECT_EQ(devices("ROOM1").size(), 3u);
}

// A page's PIN travels in the records' character set, as its text does: an
// accented PIN of 30 characters fills the record's field whole.
TEST_F(DeviceCommands, APagesAccentedPinTravelsInTheRecordsCharacterSet) {
    ok({"device", "add", "--db", db_, "--node", "ROOM1", "--kind", "VIRTL PAGE"});
    const std::string pin = "Zoé-Müller-Ødegård-Français-42";  // 30 characters
    EXPECT_EQ(
        ok({"page", "--db", db_, "--node", "ROOM1", "--text", "Appelez l'école", "--pin", pin}),
        "page 1 queued for node ROOM1\n");
    const auto queued = queue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(std::string(queued[0].rec.dwc_data, 30),
              "Zo\xE9-M\xFCller-\xD8"
              "deg\xE5rd-Fran\xE7"
              "ais-42");
    EXPECT_STREQ(queued[0].rec.dwc_msg_buffer,
                 "Appelez l'\xE9"
                 "cole");
}

// A device id with accented letters (kept in the records' Windows-1252, as
// every --set value) is printed, found and removed as the operator wrote it
// in UTF-8: device add, send --device, device remove and the refusal of the
// same id again all name it whole, and the id a command prints is the one
// the next takes.
TEST_F(DeviceCommands, AnAccentedDeviceIdIsShownAndFoundAsTheOperatorWroteIt) {
    const std::string id = "SALLE_ÉTÉ_CAFÉ_ÀÇÜ_Ø_30_CHARS";  // 30 characters, 37 bytes
    EXPECT_EQ(ok({"device", "add", "--db", db_, "--node", "ROOM1", "--kind", "BETA-BRITE", "--set",
                  "dhc_deviceid=" + id}),
              "device 1 (" + id + ") added to node ROOM1\n");
    ASSERT_EQ(devices("ROOM1").size(), 1u);
    EXPECT_EQ(server_trim(devices("ROOM1")[0].rec.deviceid, 31),
              "SALLE_\xC9T\xC9_CAF\xC9_\xC0\xC7\xDC_\xD8_30_CHARS");
    EXPECT_NE(ok({"devices", "--db", db_, "--node", "ROOM1"}).find(" " + id + " "),
              std::string::npos);

    const auto twin = run_tool({"device", "add", "--db", db_, "--node", "ROOM2", "--kind",
                                "VIRTL SIGN", "--set", "dhc_deviceid=" + id});
    EXPECT_EQ(twin.status, 2);
    EXPECT_NE(twin.err.find("device id '" + id + "' is empty or already taken"), std::string::npos)
        << twin.err;
    EXPECT_TRUE(devices("ROOM2").empty());

    EXPECT_EQ(
        queued_for_absent_node(
            {"send", "--db", db_, "--code", "VB", "--device", id, "--text", "0Évacuez"}, "ROOM1"),
        "VB 1 queued for node ROOM1, 1 queued for a node not connected:\n");
    const auto queued = queue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].rec.dwc_record_num, 1);

    const auto removed = run_tool({"device", "remove", "--db", db_, "--device", id});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(removed.out, "device 1 (" + id + ") removed from node ROOM1\n");
    EXPECT_TRUE(devices("ROOM1").empty());
    const auto again = run_tool({"device", "remove", "--db", db_, "--device", id});
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("unknown device '" + id + "'"), std::string::npos) << again.err;
}

// A kind code the kinds table once carried and no longer does ("TEST SIGN ",
// a spare sign row that gave its devices another family's frames): a file
// that holds a device of it still opens, lists the device by its stored
// code, serves a launch beside it (the device handed nothing) and lets it
// be removed; an operator can add no new one.
TEST_F(DeviceCommands, ADeviceOfAKindTheTableNoLongerHoldsIsListedAndAddsNoNewOne) {
    {
        ServerStore store;
        std::string error;
        ASSERT_TRUE(store.open(db_, &error)) << error;
        ServerDevice d;
        ASSERT_TRUE(store.add_device("ROOM1", "VIRTL SIGN", &d, &error,
                                     [](_hard& h, std::string*) {
                                         std::memcpy(h.device_type, "TEST SIGN ", 10);
                                         std::snprintf(h.deviceid, sizeof h.deviceid, "OLD");
                                         return true;
                                     }))
            << error;
    }
    const std::string list = ok({"devices", "--db", db_, "--node", "ROOM1"});
    EXPECT_NE(list.find("TEST SIGN  OLD"), std::string::npos) << list;
    const auto added = run_tool({"device", "add", "--db", db_, "--node", "ROOM1", "--kind",
                                 "TEST SIGN "});
    EXPECT_EQ(added.status, 2);
    EXPECT_NE(added.err.find("unknown device kind 'TEST SIGN '"), std::string::npos) << added.err;
    // The server's engine loads it beside a desktop sign and a launch names
    // both; the old device is handed nothing.
    ok({"device", "add", "--db", db_, "--node", "ROOM1", "--kind", "VIRTL SIGN", "--set",
        "dhc_deviceid=DESK"});
    ok({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "GAS", "--text", "GAS LEAK"});
    servertest::ServerProcess server;
    ASSERT_TRUE(server.start(db_, root_.file("server.log")));
    ASSERT_TRUE(server.wait_log("engine: running on", 1, 20000)) << server.log();
    const auto launched = run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "GAS"});
    EXPECT_EQ(launched.status, 1) << launched.err << server.log();
    EXPECT_NE(launched.out.find("DESK                           -                     queued: node "
                                "ROOM1 not connected\n"),
              std::string::npos)
        << launched.out;
    EXPECT_EQ(launched.out.find("OLD"), std::string::npos) << launched.out;
    ok({"device", "remove", "--db", db_, "--device", "OLD"});
    EXPECT_EQ(ok({"devices", "--db", db_, "--node", "ROOM1"}).find("OLD"), std::string::npos);
}

TEST_F(DeviceCommands, SendQueuesAnyCommandForANodeOrADevice) {
    ok({"device", "add", "--db", db_, "--node", "ROOM1", "--kind", "BETA-BRITE"});
    ok({"device", "add", "--db", db_, "--node", "ROOM1", "--kind", "VIRTL SIGN"});
    EXPECT_EQ(queued_for_absent_node(
                  {"send", "--db", db_, "--code", "VB", "--device", "ROOM1_BETA-BRITE_1", "--set",
                   "dwc_message_type=8", "--set", "dwc_sequence=ACJ", "--text", "plain"},
                  "ROOM1"),
              "VB 1 queued for node ROOM1, 1 queued for a node not connected:\n");
    EXPECT_EQ(queued_for_absent_node(
                  {"send", "--db", db_, "--node", "ROOM2", "--code", "SY", "--set", "dwc_flag=12"},
                  "ROOM2"),
              "SY 2 queued for node ROOM2: queued: node ROOM2 not connected\n");
    queued_for_absent_node({"send", "--db", db_, "--code", "VB", "--device", "ROOM1_VIRTL_SIGN_2",
                            "--text", "1secret words"},
                           "ROOM1");
    auto q = queue();
    ASSERT_EQ(q.size(), 3u);
    const _wtc& vb = q[0].rec;
    EXPECT_EQ(std::string(vb.dwc_rec_type), "VB");
    EXPECT_EQ(server_trim(vb.dwc_node_name, 16), "ROOM1");
    EXPECT_EQ(std::string(vb.dwc_msg_destin), "BB");
    EXPECT_EQ(vb.dwc_message_type, 8);
    EXPECT_EQ(server_trim(vb.dwc_sequence, sizeof vb.dwc_sequence), "ACJ");
    EXPECT_EQ(vb.dwc_record_num, 1);
    EXPECT_EQ(vb.dwc_hard_recno, 1);
    EXPECT_EQ(server_trim(vb.dwc_return_node, 16), "BETA-BRITE");
    EXPECT_STREQ(vb.dwc_msg_buffer, "plain");  // a sign that is not encrypted

    const _wtc& sy = q[1].rec;
    EXPECT_EQ(std::string(sy.dwc_rec_type), "SY");
    EXPECT_EQ(server_trim(sy.dwc_node_name, 16), "ROOM2");
    EXPECT_EQ(sy.dwc_flag, 12);
    EXPECT_EQ(sy.dwc_record_num, 0);

    // The virtual sign is encrypted: the text after the slot letter is
    // scrambled as the client unscrambles it.
    _wtc scrambled = q[2].rec;
    EXPECT_EQ(scrambled.dwc_message_type & 4, 4);
    EXPECT_EQ(scrambled.dwc_msg_buffer[0], '1');
    EXPECT_STRNE(scrambled.dwc_msg_buffer + 1, "secret words");
    server_register_scrambler();
    ASSERT_EQ(SystemScrambleMessage(2, scrambled.dwc_msg_buffer + 1,
                                    int(sizeof scrambled.dwc_msg_buffer) - 1),
              0);
    EXPECT_STREQ(scrambled.dwc_msg_buffer + 1, "secret words");
}

// A page ("VP") carries every field by which the node finds its device: the
// record number, the port (COM3 is 2) and the kind code. One the node could
// not route (a device that is no transmitter, the port of another, a record
// number of no transmitter, no device) is refused as failed (exit 1, the
// reason, "nothing was queued"); a page for the virtual pager goes.
TEST_F(DeviceCommands, APageIsQueuedOnlyWhenTheNodeCanRouteIt) {
    ok({"device", "add", "--db", db_, "--node", "ROOM1", "--kind", "MOTOR TRNS", "--set",
        "dhc_comm_port=02", "--set", "dhc_deviceid=TX1"});
    ok({"device", "add", "--db", db_, "--node", "ROOM1", "--kind", "BETA-BRITE", "--set",
        "dhc_comm_port=01", "--set", "dhc_deviceid=LOBBY"});
    ok({"device", "add", "--db", db_, "--node", "ROOM1", "--kind", "VIRTL PAGE", "--set",
        "dhc_deviceid=PAGER"});
    ok({"device", "add", "--db", db_, "--node", "ROOM2", "--kind", "MOTOR TRNS", "--set",
        "dhc_comm_port=00", "--set", "dhc_deviceid=TX9"});
    const std::vector<std::string> page = {
        "send",  "--db",         db_, "--code", "VP", "--text", "FIRE ALARM EAST WING, ÉTAGE 2",
        "--set", "dwc_data=PIN1"};
    const auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = page;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    EXPECT_EQ(queued_for_absent_node(with({"--device", "TX1"}), "ROOM1"),
              "VP 1 queued for node ROOM1, 1 queued for a node not connected:\n");
    EXPECT_EQ(queued_for_absent_node(with({"--device", "PAGER"}), "ROOM1"),
              "VP 2 queued for node ROOM1, 1 queued for a node not connected:\n");
    const auto q = queue();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].rec.dwc_record_num, 1);
    EXPECT_EQ(q[0].rec.dwc_comm_port, 2);
    EXPECT_EQ(server_trim(q[0].rec.dwc_return_node, 16), "MOTOR TRNS");
    EXPECT_EQ(server_trim(q[1].rec.dwc_return_node, 16), "VIRTL PAGE");

    struct Case {
        std::vector<std::string> extra;
        const char* reason;
    } cases[] = {
        {{"--device", "LOBBY"}, "device 2 (LOBBY) is no paging transmitter"},
        {{"--device", "TX1", "--set", "dwc_comm_port=0"},
         "node ROOM1 has no paging transmitter of record number 1 and dhc_comm_port 00"},
        {{"--device", "LOBBY", "--set", "dwc_record_num=4", "--set", "dwc_comm_port=0"},
         "node ROOM1 has no paging transmitter of record number 4"},  // ROOM2's
        {{"--node", "ROOM1"}, "node ROOM1 has no paging transmitter of record number 0"},
    };
    for (const Case& c : cases) {
        const auto r = run_tool(with(c.extra));
        EXPECT_EQ(r.status, 1) << c.reason << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.reason;
        EXPECT_NE(r.err.find(std::string("tgserver: send: ") + c.reason), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("; nothing was queued"), std::string::npos) << r.err;
    }
    EXPECT_EQ(queue().size(), 2u);
}

TEST_F(DeviceCommands, BadKeysAndValuesAreRefusedAndNothingIsWritten) {
    ok({"device", "add", "--db", db_, "--node", "ROOM1", "--kind", "BETA-BRITE"});
    const std::vector<std::string> add = {"device", "add",   "--db",   db_,
                                          "--node", "ROOM1", "--kind", "BETA-BRITE"};
    const std::vector<std::string> send = {
        "send", "--db", db_, "--code", "VB", "--device", "ROOM1_BETA-BRITE_1"};
    struct Case {
        std::vector<std::string> base;
        std::vector<std::string> extra;
        const char* message;
    } cases[] = {
        {add, {"--set", "dhc_bogus=1"}, "unknown field 'dhc_bogus'"},
        {add, {"--set", "dwc_flag=1"}, "keys begin with dhc_"},
        {add, {"--set", "dhc_char_limit=8x"}, "bad number for dhc_char_limit"},
        {add, {"--set", "dhc_char_limit=99999999999"}, "bad number"},
        {add, {"--set", "dhc_verify=256"}, "bad number for dhc_verify"},
        {add, {"--set", "dhc_sound_allow=128"}, "bad number"},
        {add, {"--set", "dhc_comm_port=123"}, "bad dhc_comm_port '123' (0 to 99"},
        {add, {"--set", "dhc_comm_port=-1"}, "bad dhc_comm_port '-1'"},
        {add, {"--set", "dhc_comm_port= 3"}, "bad dhc_comm_port ' 3'"},
        {add, {"--set", "dhc_terminal_server_port=70000"}, "bad dhc_terminal_server_port"},
        {add, {"--set", "dhc_terminal_server_port=+80"}, "bad dhc_terminal_server_port"},
        {add, {"--set", "dhc_epage=a\"b"}, "no quotes"},
        {add, {"--set", "dhc_node_name=ROOM2"}, "given by --node"},
        {add, {"--set", "dhc_device_type=VIRTL SIGN"}, "given by --kind"},
        {add, {"--set", "dhc_char_limit"}, "KEY=VALUE"},
        {send, {"--set", "dwc_bogus=1"}, "unknown field"},
        {send, {"--set", "dwc_message_type=300"}, "bad number for dwc_message_type"},
        {send, {"--set", "dwc_rec_type=XX"}, "given by --code"},
        {send, {"--set", "dwc_msg_buffer=x"}, "given by --text"},
        {send, {"--set", "dwc_sequence=" + std::string(31, 'A')}, "at most 30 characters"},
        {send, {"--text", "say \"hi\""}, "double quote"},
        // A run sequence names the sign's files ('A' to 'J' on a BetaBrite,
        // whose family runs files by label): a letter beyond them, DEL or a
        // byte above ASCII is no slot.
        {send, {"--set", "dwc_sequence=AK"}, "letter 2 ('K') names no slot"},
        {send, {"--set", "dwc_sequence=0"}, "letter 1 ('0') names no slot (the slot letters run from 'A' to 'J')"},
        {send, {"--set", "dwc_sequence=0\x7F"}, "bad dwc_sequence: the value holds a control"},
        {send, {"--set", "dwc_sequence=\xC3\xBE"}, "letter 1 (byte 0xFE) names no slot"},
        {send,
         {"--set", "dwc_sequence=\xFE"},
         "bad dwc_sequence: the value is not valid UTF-8: byte 1 (0xFE, "
         "character 1)"},
        {{"send", "--db", db_, "--code", "VB", "--node", "ROOM1"},
         {"--set", "dwc_sequence=0O"},
         "from '0' to 'N'"},  // 31 slots without a device
        {add, {"--set", "dhc_deviceid=HALL\x7F"}, "the value holds a control character"},
        // Texts are UTF-8; the records hold Windows-1252.
        {send, {"--text", "FIRE \xCE\xA9"}, "send: character 6 ('\xCE\xA9', U+03A9) is not one"},
        {send, {"--text", "CAF\xC9"}, "send: the text is not valid UTF-8: byte 4 (0xC9, character 4)"},
        {send, {"--node", "ROOM2"}, "belongs to node ROOM1"},
        {{"send", "--db", db_, "--code", "VB", "--device", "NOPE"}, {}, "unknown device"},
        {{"send", "--db", db_, "--code", "VBX", "--node", "ROOM1"}, {}, "--code XX"},
        {{"send", "--db", db_, "--code", "V\"", "--node", "ROOM1"}, {}, "--code XX"},
        {{"send", "--db", db_, "--code", "VB"}, {}, "--node or --device is required"},
        {{"send", "--db", db_, "--code", "VB", "--node", "NOPE"}, {}, "unknown node"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.base;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto r = run_tool(args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << ": " << r.err;
    }
    EXPECT_EQ(devices("ROOM1").size(), 1u);
    EXPECT_TRUE(queue().empty());
    EXPECT_TRUE(queue(true).empty());  // no engine runs to be told
    for (const char* cmd : {"device", "send"}) {
        const auto h = run_tool({cmd, "--help"});
        EXPECT_EQ(h.status, 0) << cmd;
        EXPECT_NE(h.out.find("usage: tgserver"), std::string::npos) << cmd;
    }
}

// A device added or removed is announced to the engine: "HN" with its record
// number, "HD" with its record number, node, kind and id, the record being
// gone. An unknown or missing id removes nothing.
TEST_F(DeviceCommands, DeviceAddAndRemoveTellTheEngine) {
    // An engine runs: it holds the lock beside the database.
    FileLock engine_lock;
    std::string lock_error;
    ASSERT_TRUE(engine_lock.take(db_ + ".engine.lock", FileLock::Kind::exclusive, &lock_error))
        << lock_error;
    ok({"device", "add", "--db", db_, "--node", "ROOM1", "--kind", "VIRTL SIGN"});
    ok({"device", "add", "--db", db_, "--node", "ROOM1", "--kind", "ADC"});
    auto engine = queue(true);
    ASSERT_EQ(engine.size(), 2u);
    const _wtc& hn = engine[1].rec;
    EXPECT_EQ(std::string(hn.dwc_rec_type), "HN");
    EXPECT_EQ(std::string(hn.dwc_msg_destin), "BB");
    EXPECT_EQ(hn.dwc_record_num, 2);

    for (const auto& [args, message] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"device", "remove", "--db", db_, "--device", "NOPE"}, "unknown device 'NOPE'"},
             {{"device", "remove", "--db", db_}, "--device ID is required"},
             {{"device", "remove", "--db", db_, "--device", "ROOM1_ADC_2", "--node", "ROOM1"},
              "only --db and --device"},
             {{"device", "add", "--db", db_, "--node", "ROOM1", "--kind", "ADC", "--device", "X"},
              "--device is taken by device remove"},
         }) {
        const auto r = run_tool(args);
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    EXPECT_EQ(devices("ROOM1").size(), 2u);
    EXPECT_EQ(queue(true).size(), 2u);

    EXPECT_EQ(ok({"device", "remove", "--db", db_, "--device", "ROOM1_ADC_2"}),
              "device 2 (ROOM1_ADC_2) removed from node ROOM1\n");
    ASSERT_EQ(devices("ROOM1").size(), 1u);
    engine = queue(true);
    ASSERT_EQ(engine.size(), 3u);
    const _wtc& hd = engine[2].rec;
    EXPECT_EQ(std::string(hd.dwc_rec_type), "HD");
    EXPECT_EQ(hd.dwc_record_num, 2);
    EXPECT_EQ(hd.dwc_flag, 160);  // the door controller's kind
    EXPECT_EQ(server_trim(hd.dwc_return_node, 16), "ROOM1");
    EXPECT_STREQ(hd.dwc_msg_buffer, "ROOM1_ADC_2");
    EXPECT_TRUE(queue().empty());  // nothing for the node itself
    const auto gone = run_tool({"device", "remove", "--db", db_, "--device", "ROOM1_ADC_2"});
    EXPECT_EQ(gone.status, 2);

    // Without an engine nothing waits for one: it reads the table when it starts.
    engine_lock.release();
    ok({"device", "add", "--db", db_, "--node", "ROOM2", "--kind", "VIRTL SIGN"});
    ok({"device", "remove", "--db", db_, "--device", "ROOM1_VIRTL_SIGN_1"});
    EXPECT_EQ(queue(true).size(), 3u);
}

// A node removed goes with everything of it: its devices (each announced to
// a running engine as "device remove" announces it) and the records queued
// for it, so that a node added later by the same name starts empty; another
// node keeps what is its own. Nothing more can be queued for the removed node.
TEST_F(DeviceCommands, NodeRemoveTakesItsDevicesAndQueuedRecordsWithIt) {
    FileLock engine_lock;
    std::string lock_error;
    ASSERT_TRUE(engine_lock.take(db_ + ".engine.lock", FileLock::Kind::exclusive, &lock_error))
        << lock_error;
    for (const char* node : {"ROOM1", "ROOM2"}) {
        ok({"device", "add", "--db", db_, "--node", node, "--kind", "VIRTL SIGN"});
        ok({"alert", "--db", db_, "--node", node, "--text", "Drill"});
    }
    ok({"device", "add", "--db", db_, "--node", "ROOM1", "--kind", "VIRTL PAGE"});
    ok({"page", "--db", db_, "--node", "ROOM1", "--text", "Call the office"});
    ASSERT_EQ(queue().size(), 3u);
    const size_t told = queue(true).size();

    for (const auto& [args, message] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"node", "remove", "--db", db_, "ROOM9"}, "unknown node 'ROOM9'"},
             {{"node", "remove", "--db", db_, "ROOM 1"}, "invalid node name 'ROOM 1'"},
             {{"node", "remove", "--db", db_}, "expected 'node add --db FILE NAME' or"},
             {{"node", "remove", "--db", root_.file("none.db"), "ROOM1"}, "tgserver init"},
         }) {
        const auto r = run_tool(args);
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    EXPECT_EQ(devices("ROOM1").size(), 2u);

    EXPECT_EQ(ok({"node", "remove", "--db", db_, "ROOM1"}),
              "device 1 (ROOM1_VIRTL_SIGN_1) removed from node ROOM1\n"
              "device 3 (ROOM1_VIRTL_PAGE_2) removed from node ROOM1\n"
              "node ROOM1 removed (2 queued record(s) with it)\n");
    EXPECT_TRUE(devices("ROOM1").empty());
    const auto left = queue();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(server_trim(left[0].rec.dwc_node_name, 16), "ROOM2");
    EXPECT_EQ(devices("ROOM2").size(), 1u);
    const auto engine = queue(true);
    ASSERT_EQ(engine.size(), told + 2);
    for (size_t i = told; i < engine.size(); ++i) {
        EXPECT_EQ(std::string(engine[i].rec.dwc_rec_type), "HD");
        EXPECT_EQ(server_trim(engine[i].rec.dwc_return_node, 16), "ROOM1");
    }
    EXPECT_EQ(ok({"nodes", "--db", db_}).find("ROOM1"), std::string::npos);
    EXPECT_NE(ok({"node", "--help"}).find("tgserver node remove --db FILE NAME"),
              std::string::npos);
    const auto refused = run_tool({"alert", "--db", db_, "--node", "ROOM1", "--text", "x"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("unknown node 'ROOM1'"), std::string::npos) << refused.err;

    // Added again: an empty node, none of the old alerts.
    ok({"node", "add", "--db", db_, "ROOM1"});
    EXPECT_TRUE(devices("ROOM1").empty());
    EXPECT_EQ(queue().size(), 1u);
}

// The version a server tells its clients, asked of the program itself.
TEST(TgserverVersion, PrintsTheVersionItTellsItsClients) {
    const auto r = run_tool({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "tgserver 05.00.32\n");
    const std::string help = run_tool({"--help"}).out;
    EXPECT_NE(help.find("--version"), std::string::npos);
    // Every command with all its options, the engine's too.
    EXPECT_NE(help.find("  engine --db FILE [--listen ADDR]\n"), std::string::npos) << help;
    // What serve listens on when not told.
    EXPECT_NE(help.find("(port 6520 and address 127.0.0.1 unless given)"), std::string::npos)
        << help;
}

// The field setter of the link's key table, on its own.
TEST(RecordFields, NumbersTextsAndFinishes) {
    _hard h{};
    auto* record = reinterpret_cast<unsigned char*>(&h);
    std::string error;
    EXPECT_EQ(tio_set_record_field(9, "dhc_min_priority", "-7", record, &error), 0);
    EXPECT_EQ(h.min_priority, -7);
    EXPECT_EQ(tio_set_record_field(9, "dhc_dtsec", "1234", record, &error), 0);
    EXPECT_STREQ(h.dtsec, "       1234");  // right-justified as the reader does
    EXPECT_EQ(tio_set_record_field(9, "dhc_deviceid", "", record, &error), 0);
    EXPECT_EQ(std::string(h.deviceid), std::string(30, ' '));
    EXPECT_EQ(tio_set_record_field(9, "dhc_comm_port", "\x01", record, &error), -2);
    EXPECT_EQ(tio_set_record_field(9, "dwc_flag", "1", record, &error), -1);
    EXPECT_EQ(tio_set_record_field(3, "dhc_min_priority", "1", record, &error), -1);
    EXPECT_EQ(tio_set_record_field(9, "dhc_min_priority", "", record, &error), -2);
    EXPECT_EQ(tio_set_record_field(9, "dhc_min_priority", " 5", record, &error), -2);
    const auto names = tio_record_field_names(12);
    EXPECT_NE(std::find(names.begin(), names.end(), "dwc_sequence"), names.end());
}

}  // namespace
