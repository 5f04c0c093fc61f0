// Fixture of the node-loop tests: the device fixture (local SQLite tables, a
// pty for COM1, recording drivers, this node ROOM101 as a client) plus a
// recording desktop and sound player, a fresh sound queue and loop state,
// work-queue records written straight into the record buffer, and a link to
// a scripted peer for the tests that watch what goes to the server.
#pragma once

#include <string>
#include <vector>

#include "database/records/wtc_record.h"
#include "platform/sound.h"
#include "tests/engine/device_fixture.h"
#include "tests/support/scripted_peer.h"

namespace nodetest {

// One call of GuiVirtualSignDisplay, with the lines its line letters name as
// the device held them then.
struct Shown {
    std::string device_id;
    std::string letters;
    int flags = 0;
    std::vector<std::string> lines;
};

struct Desktop {
    std::vector<Shown> shown;
    std::vector<std::string> titles;
    int pager_shown = 0;
    std::vector<std::string> pages;  // the lines the virtual pager was given
    bool pager_takes = true;         // false: a page's send gives up (a stop)
    int chosen_sign_shown = 0;
    std::vector<std::string> alert_lines;  // Sign Log lines in the alert colours
    long text_colour = -1, background = -1;
};
Desktop& desktop();

// Fills a blank-padded record field (size counts the NUL).
template <size_t N>
void fill(char (&field)[N], const char* text) {
    devicetest::put(field, int(N), text);
}

// Starts the peer, connects this thread's link to it and runs the
// first-packet exchange (the peer's script begins with its handshake); the
// server's ids and clock text (12 bytes) as its first packet gave them.
void connect_client(testsupport::ScriptedPeer& peer, long* pid, long* wpid, char* clock_text);

class NodeTest : public devicetest::DeviceTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh record in the work-queue buffer: the command code to "BB" of
    // the node, from "BB", with this client's ids (those the peer gave, or 0
    // without a link).
    _wtc& command(const char* code, const char* node = "ROOM101");
    // Adds the buffer's record to the local table and leaves it current.
    int queue_current();
    // How many records of that command code the local table holds.
    int queued_count(const char* code);
    // This engine as the server's own node (records must then name it).
    void as_server_node();

    // Connects to the peer (handshake: pid 4242, wpid 4343); the tables then
    // travel over the link. The peer's script must be set up before.
    void link(testsupport::ScriptedPeer& peer);

    platform::RecordingSoundSink sink;
    long own_pid = 0, own_wpid = 0;
};

}  // namespace nodetest
