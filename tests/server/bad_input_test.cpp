// What the operator types is checked at the door: every bad input (a text
// that is no UTF-8 or holds a control character, a flag given twice, an
// address that is none, a node name that reads as an option, a PIN with a
// control byte, a message or list that differs from one only in case, a
// blank alert, a path too long to name a file) is refused with its own line
// and a non-zero exit, and no table of the file changes. And the answers
// say what happened: the queue shows a priority as it was given, and a
// device is removed by the record number `devices` shows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "server/operator_text.h"
#include "tests/server/installed_database.h"
#include "tests/server/server_harness.h"

namespace {

using servertest::run_tool;
using Strings = std::vector<std::string>;

// Every table of the file, row by row, as one text (read with SQLite
// itself): equal texts, equal tables.
std::string tables_of(const std::string& db) {
    sqlite3* h = nullptr;
    std::string out;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "";
    std::vector<std::string> tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1,
                       &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const std::string& t : tables) {
        out += "[" + t + "]";
        sqlite3_prepare_v2(h, ("SELECT * FROM \"" + t + "\" ORDER BY rowid").c_str(), -1, &st,
                           nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const void* bytes = sqlite3_column_blob(st, c);
                out.append(static_cast<const char*>(bytes ? bytes : ""),
                           size_t(sqlite3_column_bytes(st, c)));
                out += '|';
            }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return out;
}

class BadInput : public servertest::InstalledDatabase {
  protected:
    std::vector<Strings> more_commands() const override {
        return {
            {"message", "add", "--db", db_, "--dir", "DRILLS", "--name", "FIRE", "--text",
             "Fire drill"},
            {"list", "add", "--db", db_, "--kind", "1", "--name", "LOBBY"},
        };
    }
    std::string ok(const Strings& args) {
        const auto r = run_tool(args);
        EXPECT_EQ(r.status, 0) << testing::PrintToString(args) << r.err;
        return r.out;
    }
};

TEST_F(BadInput, EachIsRefusedWithItsLineAndNoTableChanges) {
    struct Case {
        Strings args;
        std::string line;
    };
    const std::string long_path = "/" + std::string(4990, 'd') + "/suite.db";
    const std::vector<Case> cases = {
        // Texts: valid UTF-8 without a C0 or C1 control, else refused where
        // the fault is.
        {{"alert", "--db", db_, "--node", "DESK1", "--text", "FIRE\xC2\x9B"
                                                              "2J"},
         "alert: the text holds a control character, U+009B at character 5 (byte 5)"},
        {{"alert", "--db", db_, "--node", "DESK1", "--text", "Fire \xFF"},
         "alert: the text is not valid UTF-8: byte 6 (0xFF, character 6)"},
        {{"alert", "--db", db_, "--node", "DESK1", "--text", "\xC3\xA9t\xC3"},
         "alert: the text is not valid UTF-8: byte 4 (0xC3, character 3)"},
        {{"alert", "--db", db_, "--node", "DESK1", "--text", "A\x01Z"},
         "alert: the text holds a control character, U+0001 at character 2 (byte 2)"},
        {{"page", "--db", db_, "--node", "DESK1", "--text", "\xC0\xAF"},
         "page: the text is not valid UTF-8: byte 1"},
        {{"send", "--db", db_, "--node", "DESK1", "--code", "VB", "--text", "1A\xE2\x82"},
         "send: the text is not valid UTF-8: byte 3"},
        {{"send", "--db", db_, "--node", "DESK1", "--code", "VB", "--text", "1\xED\xA0\x80"},
         "send: the text is not valid UTF-8: byte 2"},
        {{"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "X", "--text",
          "Fire\xC2\x85Hall"},
         "message add: the text holds a control character, U+0085 at character 5 (byte 5)"},
        {{"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "X", "--text",
          "Feu \xE9vacuez"},
         "message add: the text is not valid UTF-8: byte 5 (0xE9, character 5)"},
        {{"page", "--db", db_, "--node", "DESK1", "--text", "Call", "--pin", "12\x01"},
         "page: the PIN holds a control character, U+0001 at character 3 (byte 3)"},
        {{"alert", "--db", db_, "--node", "DESK1", "--text", "   "},
         "alert: the text is blank (it holds only spaces)"},
        // A flag given twice: which one was meant cannot be told.
        {{"alert", "--db", db_, "--node", "DESK1", "--text", "Fire", "--text", "All clear"},
         "option --text is given twice"},
        {{"device", "remove", "--db", db_, "--device", "1", "--device", "2"},
         "option --device is given twice"},
        {{"serve", "--db", db_, "--no-engine", "--no-engine"}, "option --no-engine is given twice"},
        // Addresses.
        {{"device", "add", "--db", db_, "--node", "DESK1", "--kind", "BETA-BRITE", "--set",
          "dhc_terminal_server_ip=999.1.1.1"},
         "bad dhc_terminal_server_ip '999.1.1.1' (not an IPv4 address"},
        {{"device", "add", "--db", db_, "--node", "DESK1", "--kind", "BETA-BRITE", "--set",
          "dhc_terminal_server_ip=signs.example"},
         "bad dhc_terminal_server_ip 'signs.example'"},
        {{"serve", "--db", db_, "--port", "0", "--listen", "999.1.1.1"},
         "serve: bad listen address 999.1.1.1 (not an IPv4 address)"},
        // Names.
        {{"node", "add", "--db", db_, "-x"}, "invalid node name '-x'"},
        {{"message", "add", "--db", db_, "--dir", "drills", "--name", "fire", "--text", "x"},
         "message add: DRILLS/FIRE is already defined (drills/fire differs from it only in case)"},
        {{"list", "add", "--db", db_, "--kind", "1", "--name", "lobby"},
         "list add: a kind 1 list named 'LOBBY' exists already ('lobby' differs from it only in "
         "case)"},
        // Refused before this change too.
        {{"page", "--db", db_, "--node", "DESK1", "--text", "say \"hi\""}, "double quote"},
        {{"node", "add", "--db", db_, "desk1"}, "node DESK1 already exists"},
        {{"alert", "--db", db_, "--node", "DESK1", "--text", "x", "--slot", "27"}, "bad slot"},
        {{"device", "remove", "--db", db_, "--device", "99"}, "unknown device '99'"},
        // What the operator typed is echoed with its controls escaped: an
        // ESC sent raw would retitle and clear the terminal.
        {{"stop", "--db", db_, "--label", "A\x1b]0;X\x07\x1b[2J"},
         "stop: bad label 'A\\x1b]0;X\\x07\\x1b[2J': the name holds a control character, "
         "U+001B at character 2 (byte 2)"},
        {{"node", "add", "--db", db_, "N\x1b[2J"}, "invalid node name 'N\\x1b[2J'"},
        {{"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "\xC2\x9B" "2J", "--text",
          "x"},
         "message add: bad name '\\x9b2J': the name holds a control character, U+009B"},
        {{"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "A\x9B" "2J", "--text", "x"},
         "message add: bad name 'A\\x9b2J': the name is not valid UTF-8: byte 2"},
        {{"alert", "--db", db_, "--node", "DESK1", "--text", "x", "--sound", "\x1b"},
         "alert: bad sound letter '\\x1b' (K to a)"},
        {{"launch", "--db", db_, "--dir", "DRILLS", "--name", "FIRE", "--label", "\x7f"},
         "launch: bad label '\\x7f'"},
        // Names: no C1 control, no leading '-', not blank, wherever a name
        // is given.
        {{"list", "add", "--db", db_, "--kind", "1", "--name", "LOBBY\xC2\x85"},
         "list add: the name must hold 1 to 30 printable characters: 'LOBBY\\x85' holds a "
         "control character, U+0085"},
        {{"list", "add", "--db", db_, "--kind", "1", "--name", "-LOBBY"},
         "list add: the name must hold 1 to 30 printable characters: '-LOBBY' begins with '-'"},
        {{"list", "add", "--db", db_, "--kind", "1", "--name", "\xC2\xA0\xC2\xA0"},
         "' is blank"},
        {{"list", "add", "--db", db_, "--kind", "19", "--name", "ROOM1", "--owner", "-ORG"},
         "list add: bad owner '-ORG': the name begins with '-'"},
        {{"message", "add", "--db", db_, "--dir", "-ALERTS", "--name", "FIRE", "--text", "x"},
         "message add: bad directory '-ALERTS': the name begins with '-'"},
        {{"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "\xE3\x80\x80 ", "--text",
          "x"},
         "message add: bad name"},
        {{"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--signs",
          "-ALL SIGNS", "--text", "x"},
         "message add: bad sign group '-ALL SIGNS': the name begins with '-'"},
        {{"launch", "--db", db_, "--by-name", "-FIRE"}, "launch: bad name '-FIRE'"},
        {{"launch", "--db", db_, "--by-name", "FIRE", "--pin", "\xC2\x90" "1"},
         "launch: bad PIN '\\x901'"},
        {{"stop", "--db", db_, "--dir", "DRILLS", "--name", "-FIRE"},
         "stop: bad name '-FIRE': the name begins with '-'"},
        {{"device", "add", "--db", db_, "--node", "DESK1", "--kind", "BETA-BRITE", "--set",
          "dhc_deviceid=-LOBBY"},
         "bad dhc_deviceid '-LOBBY': the name begins with '-'"},
        {{"device", "add", "--db", db_, "--node", "DESK1", "--kind", "BETA-BRITE", "--set",
          "dhc_deviceid=\xC2\xA0"},
         "bad dhc_deviceid"},
        // A text of spaces of any kind is blank.
        {{"alert", "--db", db_, "--node", "DESK1", "--text", "\xC2\xA0\xC2\xA0\xC2\xA0"},
         "alert: the text is blank (it holds only spaces)"},
        {{"alert", "--db", db_, "--node", "DESK1", "--text", " \xE3\x80\x80\xE2\x80\xAF\xE2\x80\x8B"},
         "alert: the text is blank (it holds only spaces)"},
        // A key set twice: which value was meant cannot be told.
        {{"device", "add", "--db", db_, "--node", "DESK1", "--kind", "BETA-BRITE", "--set",
          "dhc_comm_port=00", "--set", "dhc_comm_port=04"},
         "--set dhc_comm_port is given twice"},
        {{"send", "--db", db_, "--node", "DESK1", "--code", "VB", "--text", "1x", "--set",
          "dwc_flag=1", "--set", "dwc_flag=2"},
         "--set dwc_flag is given twice"},
        // A path too long to name a file says so, without the whole path.
        {{"queue", "--db", long_path},
         "cannot open the database /ddd" + std::string(56, 'd') + "...: its path (" +
             std::to_string(long_path.size()) + " characters) is too long for the system"},
    };
    ASSERT_FALSE(tables_of(db_).empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // Each case's own digest: what one case wrote is its fault alone.
        const std::string before = tables_of(db_);
        const auto r = run_tool(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("tgserver: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        // Nothing reaches the terminal raw: no control but the line's end,
        // no byte that is no UTF-8.
        std::string err = r.err;
        std::erase(err, '\n');
        EXPECT_EQ(operator_text_fault(err).kind, OperatorTextFault::Kind::none) << r.err;
        EXPECT_EQ(r.err.find(long_path), std::string::npos);  // not repeated whole
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(tables_of(db_) == before, true);
    }
    // What is fine goes through: letters beyond ASCII are text.
    ok({"alert", "--db", db_, "--node", "DESK1", "--text", "Feuer in Halle \xC3\xBC \xE2\x82\xAC"});
    ok({"node", "add", "--db", db_, "x-1"});
    ok({"list", "add", "--db", db_, "--kind", "1", "--name", "CAF\xC3\x89 A-1"});
    ok({"message", "add", "--db", db_, "--dir", "DRILLS", "--name", "FIRE-2", "--text", " "});
    ok({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "BETA-BRITE", "--set",
        "dhc_terminal_server_ip=10.0.0.5"});
}

// The check of a text alone: the first fault, where it is.
TEST(OperatorText, FindsTheFirstFaultAndItsPlace) {
    struct Case {
        std::string text;
        OperatorTextFault::Kind kind;
        size_t character, byte;
        uint32_t code;
    };
    using K = OperatorTextFault::Kind;
    const Case cases[] = {
        {"", K::none, 0, 0, 0},
        {"Lockdown \xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\xA5", K::none, 0, 0, 0},
        {"\t", K::control, 1, 1, 0x09},
        {"ab\x7F", K::control, 3, 3, 0x7F},
        {"\xC3\xA9\xC2\x80", K::control, 2, 3, 0x80},
        {"\xC3\xA9\xC2\x9F", K::control, 2, 3, 0x9F},
        {"\xC2\xA0", K::none, 0, 0, 0},                  // U+00A0 is text
        {"a\x80", K::not_utf8, 2, 2, 0x80},               // a stray continuation byte
        {"\xE2\x82", K::not_utf8, 1, 1, 0xE2},            // cut short
        {"\xE0\x80\x80", K::not_utf8, 1, 1, 0xE0},        // overlong
        {"\xF4\x90\x80\x80", K::not_utf8, 1, 1, 0xF4},    // past U+10FFFF
        {"\xED\xBF\xBF", K::not_utf8, 1, 1, 0xED},        // a surrogate
        {"\xF8\x88\x80\x80\x80", K::not_utf8, 1, 1, 0xF8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const OperatorTextFault f = operator_text_fault(c.text);
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.character, c.character);
        EXPECT_EQ(f.byte, c.byte);
        EXPECT_EQ(f.code, c.code);
    }
}

// What a text shows and how it is echoed: spaces of every kind make a
// blank text, a name's own rules come on top of a text's, and an echo
// escapes each control (C0, DEL, C1) and each byte of no character, and
// nothing else.
// Each input of a table through the function: it gives the output beside it.
template <class Out, class Function>
void each_gives(const std::vector<std::pair<std::string, Out>>& table, Function f) {
    for (const auto& [in, out] : table) {
        SCOPED_TRACE(testing::PrintToString(in));
        EXPECT_EQ(f(in), out);
    }
}

TEST(OperatorText, BlankNamesAndEchoes) {
    each_gives<bool>(
        {
            {"", true},
            {"   ", true},
            {"\xC2\xA0", true},                              // no-break space
            {"\xE2\x80\x83\xE2\x80\xAF\xE3\x80\x80", true},  // em, narrow no-break, ideographic
            {"\xE2\x80\x8B\xEF\xBB\xBF", true},              // zero-width ones
            {" .", false},
            {"\xC2\xA0x", false},
            {"\xA0", false},  // no UTF-8: no known character, not a space
            {"\t", false},
        },
        operator_text_blank);
    each_gives<std::string>(
        {
            {"FIRE DRILL", ""},
            {"CAF\xC3\x89", ""},
            {"A-1", ""},
            {"-A", "begins with '-'"},
            {"\xC2\xA0 ", "is blank"},
            {"A\xC2\x9B", "holds a control character, U+009B at character 2 (byte 2)"},
            {"A\x9B", "is not valid UTF-8: byte 2 (0x9B, character 2) begins no character"},
        },
        operator_name_problem);
    each_gives<std::string>(
        {
            {"plain \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \\x1b",
             "plain \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \\x1b"},
            {"A\x1b]0;X\x07\x1b[2J", "A\\x1b]0;X\\x07\\x1b[2J"},
            {"\x7f\x01\t\n", "\\x7f\\x01\\x09\\x0a"},
            {"\xC2\x9B"
             "2J\xC2\x85",
             "\\x9b2J\\x85"},
            {"A\x9B\xFF\xC3", "A\\x9b\\xff\\xc3"},
        },
        operator_text_shown);
}

// The queue shows a priority as the operator gave it; `devices` shows each
// device's record number, and device remove takes it.
TEST_F(BadInput, AnswersSayWhatHappened) {
    ok({"alert", "--db", db_, "--node", "DESK1", "--text", "Low", "--priority", "1"});
    ok({"alert", "--db", db_, "--node", "DESK1", "--text", "High", "--priority", "999"});
    const std::string queue = ok({"queue", "--db", db_});
    EXPECT_NE(queue.find(" VB   1    "), std::string::npos) << queue;
    EXPECT_NE(queue.find(" VB   999  "), std::string::npos) << queue;
    const std::string devices = ok({"devices", "--db", db_, "--node", "DESK1"});
    EXPECT_EQ(devices.rfind("RECORD   KIND", 0), 0u) << devices;
    EXPECT_NE(devices.find("\n2        VIRTL PAGE"), std::string::npos) << devices;
    EXPECT_EQ(ok({"device", "remove", "--db", db_, "--device", "2"}),
              "device 2 (DESK1_VIRTL_PAGE_2) removed from node DESK1\n");
    EXPECT_EQ(ok({"devices", "--db", db_, "--node", "DESK1"}).find("VIRTL PAGE"),
              std::string::npos);
}

}  // namespace
