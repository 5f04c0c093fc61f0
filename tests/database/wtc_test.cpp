// The work-queue record, its code tables, command_wtc and the formatters.
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "database/tables/core/table_services.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/syspa.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"
#include "tests/database/db_fixture.h"

namespace {

using dbtest::TablesTest;

TEST(WtcCodes, TablesHoldTheirCodesInNumberOrder) {
    EXPECT_STREQ(wtc_process_codes[5], "BB");
    EXPECT_STREQ(wtc_process_codes[19], "  ");
    EXPECT_STREQ(wtc_process_codes[36], "NH");
    EXPECT_EQ(wtc_process_codes[37], nullptr);
    EXPECT_EQ(wtc_process_index("BB"), 5);
    EXPECT_EQ(wtc_process_index("QQ"), 0);
    EXPECT_EQ(wtc_process_index("OR"), 0);
    for (int blank : {47, 68, 109}) EXPECT_STREQ(wtc_command_codes[blank], "  ") << blank;
    const std::pair<int, const char*> rows[] = {{45, "MA"},  {65, "SY"},  {66, "VB"},  {83, "HS"},
                                                {102, "SM"}, {131, "EM"}, {132, "pS"}, {143, "Em"},
                                                {145, "sm"}, {146, "VM"}, {215, "e5"}};
    for (auto [n, code] : rows) EXPECT_STREQ(wtc_command_codes[n], code) << n;
    EXPECT_EQ(wtc_command_codes[216], nullptr);
}

TEST(WtcCodes, NamedNumbersGiveTheirCodes) {
    using C = WtcCommand;
    const std::pair<C, const char*> commands[] = {
        {C::TA, "TA"},  {C::MA, "MA"},      {C::Any, "  "},  {C::n1W, "1W"}, {C::Idle, "  "},
        {C::HS, "HS"},  {C::SM, "SM"},      {C::Busy, "  "}, {C::pS, "pS"},  {C::sm, "sm"},
        {C::n2f, "2f"}, {C::m_minus, "m-"}, {C::e5, "e5"}};
    for (auto [c, code] : commands) EXPECT_STREQ(wtc_command_codes[int(c)], code) << code;
    using P = WtcProcess;
    const std::pair<P, const char*> processes[] = {
        {P::OR, "OR"}, {P::BB, "BB"}, {P::Blank, "  "}, {P::SM, "SM"}, {P::NH, "NH"}};
    for (auto [p, code] : processes) EXPECT_STREQ(wtc_process_codes[int(p)], code) << code;
}

// Only an add whose record holds bytes a text link would cut travels in the
// binary mode: a "WB" block with bytes past its first NUL.
TEST(WtcRecord, RecordsHoldingBytesAreTheInputBlocksOnly) {
    struct Case {
        const char* code;
        std::string buffer;
        int holds;
    };
    const Case cases[] = {
        {"WB", std::string("\0\0\0\0\0\x04\0\0\0\0\0\0\0\0\x01", 15), 1},  // a contact block
        {"WB", std::string(59, '\0') + "\x01", 1},  // the last of its 60 bytes
        {"WB", "plain text", 0},                      // nothing past the NUL: text carries it
        {"WB", std::string(60, '\0') + "\x01", 0},  // past the 60 bytes: not carried
        {"RS", std::string("a\0b", 3), 0},           // a text record stays text
    };
    for (const Case& c : cases) {
        auto w = std::make_unique<_wtc>();
        std::memcpy(w->dwc_rec_type, c.code, 3);
        std::memcpy(w->dwc_msg_buffer, c.buffer.data(), c.buffer.size());
        EXPECT_EQ(wtc_record_holds_bytes(*w), c.holds) << c.code << " " << c.buffer.size();
    }
}

TEST(WtcRecord, SizeAndOffsets) {
    EXPECT_EQ(sizeof(_wtc), 6332u);
    EXPECT_EQ(offsetof(_wtc, dwc_flag), 140u);
    EXPECT_EQ(offsetof(_wtc, dwc_from_pin), 321u);
    EXPECT_EQ(offsetof(_wtc, dwc_msg_buffer), 332u);
}

class WtcTest : public TablesTest {
  protected:
    void SetUp() override {
        TablesTest::SetUp();
        // A local installation: the system-parameter table gets its default
        // record, whose node name is this computer's, as is the queue's.
        program_type = 32;
        ASSERT_EQ(db_syspa_init(), 0);
        program_type = 1024;
        string_copy_code("ABC");
        ASSERT_EQ(db_wtc_init(), 0);
        std::strcpy(wtc_pending_text, "pending message text");
        string_copy_pad(wtc_pending_node, wtc_node_name_trimmed, sizeof wtc_pending_node);
        wtc_pending_record = 11;
        wtc_pending_record2 = 22;
        wtc_pending_expect_return = 1;
        wtc_pending_operation = 3;
        std::strcpy(wtc_pending_dial_token, "ABC");
        std::strcpy(wtc_pending_data, "short data");
    }
    void TearDown() override {
        db_wtc_close();
        db_syspa_close();
        TablesTest::TearDown();
    }
    _wtc& w() { return *db_wtc_record(); }
    // Removes every record of the table.
    void clear() {
        program_type = 1024;
        while (db_wtc_start_raw() > 0) ASSERT_GT(db_wtc_delete(), 0);
    }
};

TEST_F(WtcTest, InitTakesTheNodeName) {
    EXPECT_EQ(std::strlen(wtc_node_name), 15u);
    EXPECT_TRUE(string_has_text(wtc_node_name, 16));
    EXPECT_EQ(std::string(wtc_node_name).rfind(wtc_node_name_trimmed, 0), 0u);
}

TEST_F(WtcTest, PriorityTexts) {
    const std::pair<int, const char*> rows[] = {{500, "499"},  {0, "999"},     {-5, "999"},
                                                {5000, "000"}, {10000, "+++"}, {10001, "   "},
                                                {1, "998"},    {999, "000"}};
    for (auto [p, text] : rows) {
        wtc_set_priority(p);
        EXPECT_STREQ(w().dwc_priority, text) << p;
    }
    wtc_set_priority(10001);
    EXPECT_EQ(wtc_stored_priority, 999);
}

TEST_F(WtcTest, FormattersRefuseWrongSizes) {
    char f[40];
    std::strcpy(f, "unchanged");
    wtc_format_pid(f, 10, 5);
    EXPECT_STREQ(f, "unchanged");
    wtc_format_recordnumber(f, 11, 5);
    wtc_format_recordnumber_left(f, 11, 5);
    wtc_format_record_and_dtsec(f, 23, 5, nullptr);
    wtc_format_sessionname(f, 30, 5);
    EXPECT_STREQ(f, "unchanged");

    wtc_format_pid(f, 11, 42);
    EXPECT_STREQ(f, "        42");
    wtc_format_recordnumber(f, 12, 42);
    EXPECT_STREQ(f, "         42");
    wtc_format_recordnumber_left(f, 12, 42);
    EXPECT_STREQ(f, "42");
    wtc_format_record_and_dtsec(f, 24, 42, " 1234");
    EXPECT_STREQ(f, "         42  1234      ");
    wtc_format_sessionname(f, 31, 42);
    EXPECT_EQ(std::strlen(f), 30u);
    EXPECT_EQ(std::string(f).substr(0, 11), "         42");
}

// Every command code makes the round trip through the local table: added,
// then found again by the same request.
TEST_F(WtcTest, EveryCommandRoundTripsThroughTheLocalEngine) {
    for (int command = 0; command < WTC_COMMAND_COUNT; ++command) {
        clear();
        // "BE" and "BP" file the record under the second node name as it stands.
        std::memcpy(w().dwc_return_node, wtc_node_name, sizeof w().dwc_return_node);
        ASSERT_EQ(command_wtc(0, command, WTC_PROC_BB, WTC_PROC_BB, 1234, 5678), 0) << command;
        int added = db_wtc_getcur();
        ASSERT_GT(added, 0);
        ASSERT_EQ(db_wtc_setcur(added), added);
        EXPECT_STREQ(w().dwc_rec_type, wtc_command_codes[command]) << command;
        EXPECT_STREQ(w().dwc_msg_source, "BB");
        EXPECT_STREQ(w().res_id, "ABC");
        bool other_node = command == 171;  // "a1" is filed under the server's bclient node
        int found = command_wtc(1, command, WTC_PROC_BB, WTC_PROC_BB, 1234, 5678);
        EXPECT_EQ(found, other_node ? 0 : 1) << command << " " << wtc_command_codes[command];
        if (found) {
            EXPECT_EQ(db_wtc_getcur(), added) << command;
        }
    }
}

TEST_F(WtcTest, AddFillsTheCommandsFields) {
    clear();
    ASSERT_EQ(command_wtc(0, WTC_CMD_MA, 1, 2, 3, 4), 0);
    EXPECT_STREQ(w().dwc_dtsec, " 1999999999");
    EXPECT_STREQ(w().dwc_priority, "998");
    EXPECT_STREQ(w().dwc_pid, "         3");
    EXPECT_STREQ(w().dwc_windows_pid, "         4");

    std::memset(wtc_pending_text, 'x', 100);
    wtc_pending_text[100] = 0;
    ASSERT_EQ(command_wtc(0, 93, 1, 2, 3, 4), 0);  // "WB": first 60 bytes only
    EXPECT_EQ(std::strlen(w().dwc_msg_buffer), 60u);

    wtc_pending_stream = 77;
    ASSERT_EQ(command_wtc(0, 66, 1, 2, 3, 4), 0);  // "VB"
    EXPECT_EQ(w().dwc_stream_number, 77);
    EXPECT_EQ(wtc_pending_stream, 0);
    EXPECT_EQ(w().dwc_record_num, 11);
    EXPECT_EQ(w().dwc_expect_return, 1);
    EXPECT_STREQ(w().dwc_msg_buffer, wtc_pending_text);

    ASSERT_EQ(command_wtc(0, 103, 1, 2, 3, 4), 0);  // "CM"
    EXPECT_STREQ(w().dwc_priority, "+++");
    ASSERT_EQ(command_wtc(0, 101, 1, 2, 3, 4), 0);  // "DS"
    EXPECT_STREQ(w().dwc_priority, "999");
    EXPECT_STREQ(w().dwc_dial_token, "ABC");
    ASSERT_EQ(command_wtc(0, 0, 1, 2, 3, 4), 0);  // "TA"
    EXPECT_EQ(w().dwc_return_pid, static_cast<int32_t>(getpid()));
    ASSERT_EQ(command_wtc(0, 173, 1, 2, 3, 4), 0);  // "RL"
    EXPECT_STREQ(w().dwc_msg_buffer, "short data");
    ASSERT_EQ(command_wtc(0, WTC_CMD_BUSY, 1, 2, 3, 4), 0);
    EXPECT_STREQ(w().dwc_rec_type, "  ");
}

TEST_F(WtcTest, FindMatchesOnlyTheRequestedRecord) {
    clear();
    ASSERT_EQ(command_wtc(0, 62, 1, 30, 3, 0), 0);  // "PG" to "SM": found by key 2
    ASSERT_EQ(db_wtc_setkey(3), 0);
    EXPECT_EQ(command_wtc(1, 62, 1, 30, 3, 0), 1);
    EXPECT_EQ(command_wtc(1, 62, 1, 30, 4, 0), 0);  // another process id
    EXPECT_EQ(command_wtc(1, 63, 1, 30, 3, 0), 0);  // another command
    EXPECT_EQ(command_wtc(1, 47, 9, 30, 3, 0), 1);  // 47 takes any source and command
    // Another installation's record is never a match.
    std::memcpy(db_system_code, "XYZ", 4);
    EXPECT_EQ(command_wtc(1, 62, 1, 30, 3, 0), 0);
}

// The next request of the walk is told apart by its system code, its codes
// and its node name; the walk ends at the end of the queue.
TEST_F(WtcTest, NextMatchesTellsTheFollowingRequest) {
    clear();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(command_wtc(0, 62, 1, 30, 3, 4), 0);  // "PG"
    const int first = db_wtc_getcur() - 2;
    const char* source = wtc_process_codes[1];
    const char* destination = wtc_process_codes[30];
    ASSERT_GT(db_wtc_setcur(first), 0);
    EXPECT_EQ(wtc_next_matches(destination, source, "PG", wtc_node_name), 1);
    EXPECT_EQ(db_wtc_getcur(), first + 1);
    struct Case {
        const char* what;
        const char *destination, *source, *command, *node;
    } const mismatches[] = {
        {"command", destination, source, "MP", wtc_node_name},
        {"source", destination, destination, "PG", wtc_node_name},
        {"destination", source, source, "PG", wtc_node_name},
        {"node", destination, source, "PG", "OTHERNODE      "},
    };
    for (const Case& c : mismatches) {
        ASSERT_GT(db_wtc_setcur(first), 0);
        EXPECT_EQ(wtc_next_matches(c.destination, c.source, c.command, c.node), 0) << c.what;
    }
    // Another installation's request is never a match.
    ASSERT_GT(db_wtc_setcur(first), 0);
    string_copy_code("XYZ");
    EXPECT_EQ(wtc_next_matches(destination, source, "PG", wtc_node_name), 0);
    string_copy_code("ABC");
    ASSERT_GT(db_wtc_setcur(first + 2), 0);
    EXPECT_EQ(wtc_next_matches(destination, source, "PG", wtc_node_name), 0);  // the end
    // The table lock is taken and let go on the local engine.
    EXPECT_EQ(db_wtc_lock_local(), 0);
    EXPECT_EQ(db_wtc_unlock_local(), 0);
}

TEST_F(WtcTest, LocalDeleteIsRefusedOutsideTheServerPrograms) {
    clear();
    ASSERT_EQ(command_wtc(0, 62, 1, 2, 3, 4), 0);
    program_type = 2;
    EXPECT_EQ(db_wtc_delete(), -1);
    program_type = 1024;
    EXPECT_GT(db_wtc_delete(), 0);
    EXPECT_EQ(db_wtc_delete(), -1);  // nothing current any more
}

TEST_F(WtcTest, WalkStopsAtTheEndOfTheQueue) {
    clear();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(command_wtc(0, 62, 1, 2, 3, 4), 0);
    int seen = 0;
    for (int r = db_wtc_start(); r > 0; r = db_wtc_next()) ++seen;
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(wtc_check_call_record("test"), 0);
    ASSERT_EQ(command_wtc(0, 101, 1, 2, 3, 4), 0);
    EXPECT_EQ(wtc_check_call_record("test"), 1);
}

}  // namespace

namespace {

class PagerTest : public WtcTest {};

TEST_F(PagerTest, FailedPagesAreRetriedReassignedThenDeleted) {
    dbtest::root().write("home/tollgar/tollgar.cfg",
                         "WTCISAM wtcisam\nSYSPISAM syspisam\nPAGER_DIALOUT_RETRY 2\n");
    clear();
    ASSERT_EQ(command_wtc(0, 62, 1, 5, 3, 4), 0);  // a page request
    int recno = db_wtc_getcur();
    EXPECT_EQ(wtc_call_pager_failed(62, 0, "5551234", "busy", 0, 0), 1);  // attempt 1 of 2: freed
    ASSERT_EQ(db_wtc_setcur(recno), recno);
    EXPECT_EQ(w().dwc_flag, -1);
    EXPECT_EQ(w().dwc_parent_recno, 1);
    EXPECT_EQ(wtc_call_pager_failed(62, 0, "5551234", "busy", 0, 0),
              1);  // used up: to the retry queue
    ASSERT_EQ(db_wtc_setcur(recno), recno);
    EXPECT_STREQ(w().dwc_node_name, "RETRY QUEUE    ");
    EXPECT_EQ(w().dwc_parent_recno, 0);
    EXPECT_EQ(wtc_call_pager_failed(62, 0, "5551234", "busy", 0, 0), 1);
    EXPECT_EQ(wtc_call_pager_failed(62, 0, "5551234", "busy", 0, 0), 0);  // already there: deleted
    EXPECT_EQ(db_wtc_setcur(recno), 0);
}

TEST_F(PagerTest, AVoiceCallWithoutAttemptsLeftIsNotRetriedForever) {
    clear();
    ASSERT_EQ(command_wtc(0, 101, 1, 5, 3, 4), 0);  // "DS", one attempt by default
    int recno = db_wtc_getcur();
    EXPECT_EQ(wtc_call_pager_failed(101, 0, "5551234", "no answer", 0, 0), 0);
    EXPECT_EQ(db_wtc_setcur(recno), 0);
    // With the retry flags a call gets ten attempts.
    ASSERT_EQ(command_wtc(0, 101, 1, 5, 3, 4), 0);
    EXPECT_EQ(wtc_call_pager_failed(101, 0, "5551234", "no answer", 1, 0), 1);
    // Mode 1 deletes at once.
    EXPECT_EQ(wtc_call_pager_failed(101, 1, "5551234", "cancelled", 0, 0), 0);
}

}  // namespace

namespace {

// Dialling rules as the message support would answer them: numbers that
// begin with "555" this node may dial (shortened to seven digits), "666" only
// another node, anything else no node.
int fake_rule(char* number, int size, const char*, int any_node) {
    if (std::strncmp(number, "555", 3) == 0) {
        string_copy_max(number, number + 3, size);
        return 0;
    }
    if (std::strncmp(number, "666", 3) == 0) return any_node ? 0 : -1;
    return -1;
}

class PageFindTest : public WtcTest {
  protected:
    void SetUp() override {
        WtcTest::SetUp();
        table_services s{};
        s.check_dialing_rule = fake_rule;
        db_register_table_services(&s);
    }
    void TearDown() override {
        db_register_table_services(nullptr);
        WtcTest::TearDown();
    }
    // A free page request of command 62 for "BB" with a number; its record.
    int add_page(const char* number, int flag = -1) {
        if (command_wtc(0, 62, 5, 5, 3, 4) != 0) return 0;
        const int n = db_wtc_getcur();
        string_copy_pad(w().dwc_data, number, sizeof w().dwc_data);
        w().dwc_flag = flag;
        datetime_now_dtsec(w().dwc_updated);
        db_wtc_write();
        return n;
    }
};

TEST_F(PageFindTest, ClaimsTheFirstDialableAndDeletesTheUndialable) {
    clear();
    const int nobody = add_page("1234567890");
    const int other = add_page("6661234567");
    const int ours = add_page("5551234567");
    ASSERT_GT(nobody * other * ours, 0);
    EXPECT_EQ(wtc_find_page_request(62), 1);
    EXPECT_EQ(db_wtc_getcur(), ours);
    EXPECT_EQ(w().dwc_flag, static_cast<int>(getpid()));
    EXPECT_EQ(std::string(w().dwc_data).substr(0, 7), "1234567");  // the rule's form
    EXPECT_EQ(db_wtc_setcur(nobody), 0);                             // no node may dial it
    EXPECT_EQ(db_wtc_setcur(other), other);                          // left for its node
    EXPECT_EQ(w().dwc_flag, -1);
}

TEST_F(PageFindTest, OldWalkTakesOnlyStaleClaims) {
    clear();
    const int claimed = add_page("5551112222", 99999);
    ASSERT_GT(claimed, 0);
    EXPECT_EQ(wtc_find_page_request(62), 0);      // claimed by another process
    EXPECT_EQ(wtc_find_old_page_request(62), 0);  // not stale yet
    platform::clock_advance_ms(3600 * 1000);
    EXPECT_EQ(wtc_find_old_page_request(62), 1);
    EXPECT_EQ(db_wtc_getcur(), claimed);
}

}  // namespace
