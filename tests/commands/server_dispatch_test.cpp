// The dispatch table and the read of the server command loop: each outcome,
// the arguments handlers get, records left queued passed over, "VT" ending
// the read, another node's records untouched, records queued by a handler
// taken in the same pass, a record a handler removed skipped, and the
// engine's stop ending the read.
#include <set>
#include <string>
#include <vector>

#include "tests/commands/commands_fixture.h"

namespace commandstest {
namespace {

struct Call {
    std::string code;
    int argument;
    bool present;  // the record was still queued when the handler ran
};
std::vector<Call>& calls() {
    static std::vector<Call> c;
    return c;
}
long g_current = 0;
// A recording handler for a code.
template <char A, char B>
int record_handler(int argument) {
    calls().push_back({std::string{A, B}, argument, CommandsTest::exists(g_current)});
    return 0;
}

TEST(ServerDispatchTable, RowsAreDistinctNumberedAndInTheirOrder) {
    const auto rows = server_dispatch_table();
    ASSERT_EQ(rows.size(), 122u);
    EXPECT_STREQ(rows.front().code, "ND");
    EXPECT_STREQ(rows.back().code, "ZD");
    std::set<std::string> codes;
    for (const DispatchRow& r : rows) {
        EXPECT_TRUE(codes.insert(r.code).second) << r.code;
        EXPECT_STREQ(wtc_command_codes[int(r.number)], r.code);
    }
    // The numbers the handlers are handed.
    _wtc w{};
    for (auto [code, number] : {std::pair{"sR", 192}, {"sP", 191}, {"rs", 178}})
        EXPECT_EQ(server_dispatch_argument(*server_dispatch_row(code), w), number) << code;
    EXPECT_EQ(server_dispatch_argument(*server_dispatch_row("la"), w), 0);
    EXPECT_EQ(server_dispatch_argument(*server_dispatch_row("lu"), w), 2);
    for (auto [source, expected] : {std::pair{"SO", 1}, {"BM", 0}, {"S", 0}, {"so", 0}}) {
        std::memcpy(w.dwc_msg_source, source, std::strlen(source) + 1);
        for (const char* code : {"ND", "DD", "UD"})
            EXPECT_EQ(server_dispatch_argument(*server_dispatch_row(code), w), expected)
                << code << " from " << source;
    }
    // Case counts: "SC" and "Sc" are two rows.
    EXPECT_NE(server_dispatch_row("SC"), server_dispatch_row("Sc"));
    EXPECT_EQ(server_dispatch_row("zz"), nullptr);
}

TEST(ServerDispatchTable, WhatTheEngineTakesFromANode) {
    for (const char* code : {"BN", "BU", "BD", "LT", "TT", "ER", "CU", "VT", "UA", "IN", "br", "SY",
                             "ID", "LD", "sA", "HN", "HU", "HD", "us"})
        EXPECT_TRUE(server_engine_takes(code)) << code;
    // Taken without action, left for a handler built elsewhere, the paging
    // step, codes the table does not name, and codes whose handler may leave
    // the record queued.
    for (const char* code : {"MP", "mo", "TA", "re", "PG", "zz", "BP", "mC", "RR", "DC"})
        EXPECT_FALSE(server_engine_takes(code)) << code;
}

// The list of taken codes that tgserver screens with (it does not link the
// table) is the table's: every row with a handler after which the loop reads
// on or ends its read, and nothing else, in byte order.
TEST(ServerDispatchTable, TheTakenCodesListIsTheTables) {
    std::set<std::string> from_table;
    for (const DispatchRow& r : server_dispatch_table()) {
        const DispatchOutcome o = server_dispatch_effective(r);
        if (o == DispatchOutcome::next || o == DispatchOutcome::stop_read) from_table.insert(r.code);
    }
    std::set<std::string> listed;
    std::string previous;
    for (const char* code : server_engine_codes()) {
        EXPECT_LT(previous, std::string(code)) << "out of order";
        previous = code;
        listed.insert(code);
    }
    EXPECT_EQ(listed, from_table);
    for (const std::string& code : from_table) EXPECT_TRUE(server_engine_takes(code.c_str())) << code;
    for (const char* code : {"", "S", "SYX", "sy", "Sy"})
        EXPECT_EQ(server_engine_takes(code), from_table.count(std::string(code).substr(0, 2)) == 1)
            << code;
}

class ServerDispatch : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        calls().clear();
    }
};

// One record of each kind of row, run by one pass: what ran, with what
// argument, and what stays queued.
TEST_F(ServerDispatch, OneOfEachOutcome) {
    server_dispatch_override("ND", record_handler<'N', 'D'>);
    server_dispatch_override("la", record_handler<'l', 'a'>);
    server_dispatch_override("lu", record_handler<'l', 'u'>);
    server_dispatch_override("sR", record_handler<'s', 'R'>);
    server_dispatch_override("rs", record_handler<'r', 's'>);
    struct Case {
        const char* code;
        const char* source;
        bool stays;
        int argument;  // of the recorded call, -1 when nothing is recorded
    };
    // The recording handlers leave the record: only the delete-first rows
    // ("sR", "rs") see it removed.
    const Case cases[] = {
        {"ND", "SO", true, 1},   {"ND", "BM", true, 0},    {"la", "BM", true, 0},
        {"lu", "BM", true, 2},   {"sR", "BM", false, 192}, {"rs", "BM", false, 178},
        {"mo", "BM", true, -1},   // stay-leave: passed over, not the end of the read
        {"MP", "BM", true, -1},   // stay-queued
        {"PG", "BM", true, -1},   // the paging step answers 1
        {"zz", "BM", true, -1},   // no row at all
        {"IN", "BM", false, -1},  // only removed
        {"CU", "BM", false, -1},
    };
    std::vector<long> recnos;
    for (const Case& c : cases) recnos.push_back(queue(c.code, c.source));
    const long foreign = queue("BN", "BM", 0, "ROOM202");
    check_banner_commands();

    size_t call = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(exists(recnos[i]), cases[i].stays) << cases[i].code;
        if (cases[i].argument < 0) continue;
        ASSERT_LT(call, calls().size());
        EXPECT_EQ(calls()[call].code, cases[i].code);
        EXPECT_EQ(calls()[call].argument, cases[i].argument) << cases[i].code;
        ++call;
    }
    EXPECT_EQ(call, calls().size());
    EXPECT_TRUE(exists(foreign));
    // Each record left queued is logged once, however many passes meet it.
    check_banner_commands();
    EXPECT_EQ(enginetest::count_logged("(mo) left queued"), 1);
    EXPECT_EQ(enginetest::count_logged("(zz) left queued"), 1);
}

// The delete-first rows remove the record before their handler runs; the
// executors' rows leave it to the handler.
TEST_F(ServerDispatch, DeleteFirstRowsRemoveBeforeTheHandler) {
    server_dispatch_override("sR", record_handler<'s', 'R'>);
    server_dispatch_override("ND", record_handler<'N', 'D'>);
    g_current = queue("sR");
    check_banner_commands();
    g_current = queue("ND");
    check_banner_commands();
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_FALSE(calls()[0].present);
    EXPECT_TRUE(calls()[1].present);
}

// "VT" is removed and ends the read: a record behind it waits for the next
// pass. "ER" makes every timer kind due again.
TEST_F(ServerDispatch, VoiceTranslationsEndTheRead) {
    for (timer_kind* t = timer_kind_table; t->kind; ++t) t->due = 2000000000;
    const long vt = queue("VT", "BM", 0, nullptr, "100");
    const long er = queue("ER", "BM", 0, nullptr, "900");
    check_banner_commands();
    EXPECT_FALSE(exists(vt));
    EXPECT_TRUE(exists(er));
    EXPECT_TRUE(
        enginetest::logged("Loading new voice translations based on Pronunciation Manager."));
    check_banner_commands();
    EXPECT_FALSE(exists(er));
    // Every kind is due again.
    for (timer_kind* t = timer_kind_table; t->kind; ++t) EXPECT_EQ(t->due, 0) << t->name;
}

// What a handler queues for "BB" on this node (an "LT" of a command list) is
// taken by the same pass, behind the records already read; a record that a
// handler removed before its turn is not handled.
long g_queued_by_handler = 0;
long g_removed_by_handler = 0;

TEST_F(ServerDispatch, ARecordQueuedByAHandlerIsTakenInTheSamePassAndARemovedOneNot) {
    server_dispatch_override("ND", [](int) {
        calls().push_back({"ND", 0, true});
        db_wtc_delete();
        if (db_wtc_setcur(int(g_removed_by_handler)) > 0) db_wtc_delete();
        g_queued_by_handler = queue("DD");
        return 0;
    });
    server_dispatch_override("DD", record_handler<'D', 'D'>);
    server_dispatch_override("UD", record_handler<'U', 'D'>);
    // Many records left queued around them: each is looked at once.
    for (int i = 0; i < 40; ++i) queue("MP");
    queue("ND", "BM", 0, nullptr, "100");
    g_removed_by_handler = queue("UD", "BM", 0, nullptr, "900");
    for (int i = 0; i < 40; ++i) queue("mo");
    check_banner_commands();
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].code, "ND");
    EXPECT_EQ(calls()[1].code, "DD");
    EXPECT_TRUE(exists(g_queued_by_handler));  // the recording handler leaves it
    EXPECT_EQ(enginetest::count_logged("(MP) left queued"), 40);
}

// The engine's stop is asked before every record: the rest waits, queued,
// for the next pass.
int g_stop_after = 0;
bool stop_after_some() {
    return calls().size() >= size_t(g_stop_after);
}

TEST_F(ServerDispatch, TheStopEndsTheReadAndTheRestWaitsForTheNextPass) {
    server_dispatch_override("ND", record_handler<'N', 'D'>);
    server_dispatch_override("DD", record_handler<'D', 'D'>);
    for (int i = 0; i < 5; ++i) queue("ND");
    g_stop_after = 2;
    server_loop_set_stop_check(stop_after_some);
    check_banner_commands();
    EXPECT_EQ(calls().size(), 2u);
    server_loop_set_stop_check(nullptr);
    check_banner_commands();
    // The recording handler leaves its records, so the second pass meets all
    // five again: the point is that the first pass stopped at two.
    EXPECT_EQ(calls().size(), 7u);
}

// A pass reads again only when its engine reports records queued since the
// last read, or when that read left a record some later read may take: a
// queue of records that no read takes costs nothing between arrivals.
bool g_news = false;
bool news() {
    return g_news;
}

TEST_F(ServerDispatch, APassReadsWhenRecordsCameOrTheLastReadLeftWork) {
    server_dispatch_override("ND", record_handler<'N', 'D'>);
    for (int i = 0; i < 3; ++i) queue("mo");  // taken without action, by every read
    server_loop_set_queue_news(news);
    g_news = true;
    check_banner_commands();
    EXPECT_EQ(enginetest::count_logged("(mo) left queued"), 3);
    EXPECT_EQ(server_loop_state().fixed_left.size(), 3u);
    // A record the engine has not reported yet: not read.
    queue("ND");
    g_news = false;
    check_banner_commands();
    EXPECT_TRUE(calls().empty());
    g_news = true;
    check_banner_commands();
    ASSERT_EQ(calls().size(), 1u);
    // A record its handler keeps (a device's monitor answer) has every pass
    // read again.
    queue("mC", "BM", 0);
    db_wtc_record()->dwc_hard_recno = 5;
    ASSERT_GT(db_wtc_write(), 0);
    check_banner_commands();
    EXPECT_TRUE(server_loop_state().unfinished);
    g_news = false;
    check_banner_commands();
    EXPECT_EQ(calls().size(), 3u);  // the recording "ND" handler left its record: read again
    server_loop_set_queue_news(nullptr);
}

}  // namespace
}  // namespace commandstest
