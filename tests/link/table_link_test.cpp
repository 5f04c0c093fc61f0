// The accessor template over the server link: what each member sends, what it
// keeps of the reply, the records that travel in text mode and those that
// do not, and a link that fails under a request.
#include <cstring>
#include <string>

#include "database/records/hardware_record.h"
#include "database/records/syspa_record.h"
#include "database/tables/devices/hard.h"
#include "database/tables/schedules/gsch.h"
#include "database/tables/system/syspa.h"
#include "tests/link/table_link_fixture.h"

namespace {

using namespace linktest;

struct Member {
    const char* name;
    int (*call)();
    int command;         // kcommand sent
    long record;         // krecord sent
    bool sets_currency;  // the reply's currency becomes the module's
};

const Member kMembers[] = {
    {"find", db_gsch_find, 8, 0, true},
    {"read", db_gsch_read, 1, 0, true},
    {"next", db_gsch_next, 10, 0, true},
    {"prev", db_gsch_prev, 9, 0, true},
    {"start", db_gsch_start, 5, 0, true},
    {"start_raw", db_gsch_start_raw, 16, 0, true},
    {"next_raw", db_gsch_next_raw, 15, 0, true},
    {"write", db_gsch_write, 2, 0, false},
    {"pos", db_gsch_pos, 11, 0, false},
    {"add", db_gsch_add, 0, 0, true},
    {"setcur", [] { return db_gsch_setcur(42); }, 7, 42, true},
    {"write again", db_gsch_write, 2, 0, false},
    {"delete", db_gsch_delete, 3, 0, true},
};
constexpr int kMemberCount = int(sizeof kMembers / sizeof kMembers[0]);

class TemplateOverLink : public TableLinkTest {
  protected:
    void TearDown() override {
        db_gsch_close();
        db_syspa_close();
        db_hard_close();
        TableLinkTest::TearDown();
    }
};

// Each member sends one request with the table's number, its own command and
// the selected key; its result is the reply's; the currency follows the
// replies of the members that read it back and no other.
TEST_F(TemplateOverLink, MembersSendTheirCommandAndKeepResultAndCurrency) {
    ScriptedPeer peer;
    peer.handshake();
    for (int i = 0; i < kMemberCount; ++i) peer.answer({.result = 10 + i, .currency = 100 + i});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_gsch_init(), 0);
    ASSERT_EQ(db_gsch_setkey(3), 0);  // remembered, nothing sent
    // The caller's record: the text link never carries this table's fields.
    _gsch* g = db_gsch_record();
    ASSERT_NE(g, nullptr);
    std::memset(reinterpret_cast<char*>(g) + 4, 'q', sizeof *g - 4);
    _gsch before = *g;

    int currency = db_gsch_getcur();
    for (int i = 0; i < kMemberCount; ++i) {
        const Member& m = kMembers[i];
        EXPECT_EQ(m.call(), 10 + i) << m.name;
        if (m.sets_currency) currency = 100 + i;
        EXPECT_EQ(db_gsch_getcur(), currency) << m.name;
    }
    EXPECT_EQ(std::memcmp(g, &before, sizeof before), 0);
    EXPECT_EQ(tio_link_failed(), 0);

    const auto requests = table_requests(peer);
    ASSERT_EQ(int(requests.size()), kMemberCount);
    for (int i = 0; i < kMemberCount; ++i) {
        const Member& m = kMembers[i];
        EXPECT_EQ(requests[size_t(i)].parsed.database, 26) << m.name;
        EXPECT_EQ(requests[size_t(i)].parsed.command, m.command) << m.name;
        EXPECT_EQ(requests[size_t(i)].parsed.key, 3) << m.name;
        EXPECT_EQ(requests[size_t(i)].parsed.record, m.record) << m.name;
    }
}

// A table that does not travel sends the work-queue record's fields as they
// stand, and the reply's work-queue fields land in the work-queue record,
// never in the table's own buffer.
TEST_F(TemplateOverLink, OtherTablesCarryTheWorkQueueRecord) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 1, .currency = 9, .edit = [](PeerRecords& r) {
                     put(r.wtc.dwc_msg_buffer, "from the server");
                     r.wtc.dwc_flag = 77;
                 }});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_gsch_init(), 0);
    put(db_wtc_record()->dwc_data, "work queue data");
    db_wtc_record()->dwc_record_num = 4321;
    _gsch* g = db_gsch_record();
    put(g->dgs_name, "SCHEDULE");
    const _gsch before = *g;

    EXPECT_EQ(db_gsch_find(), 1);
    EXPECT_EQ(db_gsch_getcur(), 9);
    EXPECT_EQ(std::memcmp(g, &before, sizeof before), 0);
    EXPECT_STREQ(db_wtc_record()->dwc_msg_buffer, "from the server");
    EXPECT_EQ(db_wtc_record()->dwc_flag, 77);

    const auto requests = table_requests(peer);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(trimmed(requests[0].records.wtc.dwc_data), "work queue data");
    EXPECT_EQ(requests[0].records.wtc.dwc_record_num, 4321);
    EXPECT_EQ(requests[0].data.find("SCHEDULE"), std::string::npos);
}

// The system-parameter, hardware and work-queue records go to the server and
// come back into the module's buffer.
TEST_F(TemplateOverLink, TheThreeTextRecordsTravelBothWays) {
    ScriptedPeer peer;
    peer.handshake();
    // db_syspa_init reads the record with a find.
    peer.answer({.result = 1, .currency = 2, .edit = [](PeerRecords& r) {
                     put(r.syspa.res_id, "ABC");
                     put(r.syspa.ccu_name, "CCU FROM SERVER");
                 }});
    peer.answer({.result = 3, .currency = 30, .edit = [](PeerRecords& r) {
                     put(r.hard.pager_name, "PAGER9");
                     r.hard.baudrate = 9600;
                 }});
    peer.answer({.result = 4, .currency = 40, .edit = [](PeerRecords& r) {
                     put(r.wtc.dwc_msg_buffer, "queued text");
                     r.wtc.dwc_parent_recno = 55;
                 }});
    ASSERT_NO_FATAL_FAILURE(open(peer));

    ASSERT_EQ(db_syspa_init(), 0);
    EXPECT_EQ(trimmed(db_syspa_record()->ccu_name), "CCU FROM SERVER");
    EXPECT_EQ(db_syspa_getcur(), 2);

    ASSERT_EQ(db_hard_init(), 0);
    _hard* h = db_hard_record();
    put(h->pager_id, "12345");
    ASSERT_EQ(db_hard_setkey(2), 0);
    EXPECT_EQ(db_hard_find(), 3);
    EXPECT_EQ(trimmed(h->pager_name), "PAGER9");
    EXPECT_EQ(h->baudrate, 9600);
    EXPECT_EQ(trimmed(h->pager_id), "12345");  // sent and returned
    EXPECT_EQ(db_hard_getcur(), 30);

    put(db_wtc_record()->dwc_data, "asked");
    EXPECT_EQ(db_wtc_read(), 4);
    EXPECT_STREQ(db_wtc_record()->dwc_msg_buffer, "queued text");
    EXPECT_EQ(db_wtc_record()->dwc_parent_recno, 55);
    EXPECT_EQ(db_wtc_getcur(), 40);

    const auto requests = table_requests(peer);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].parsed.database, 5);
    EXPECT_EQ(requests[0].parsed.command, 8);
    EXPECT_EQ(requests[1].parsed.database, 9);
    EXPECT_EQ(requests[1].parsed.command, 8);
    EXPECT_EQ(requests[1].parsed.key, 2);
    EXPECT_EQ(trimmed(requests[1].records.hard.pager_id), "12345");
    EXPECT_EQ(requests[2].parsed.database, 12);
    EXPECT_EQ(requests[2].parsed.command, 1);
    EXPECT_EQ(trimmed(requests[2].records.wtc.dwc_data), "asked");
}

// A closed table still sends its requests (nothing of them lives in its
// buffer); a second init keeps the buffer and selects key 0 again.
TEST_F(TemplateOverLink, ClosedTableStillSendsAndInitTwiceKeepsTheBuffer) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 4, .currency = 44});
    peer.answer({.result = 5, .currency = 55});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_gsch_record(), nullptr);
    ASSERT_EQ(db_gsch_setkey(2), 0);
    EXPECT_EQ(db_gsch_find(), 4);
    EXPECT_EQ(db_gsch_getcur(), 44);
    ASSERT_EQ(db_gsch_init(), 0);
    _gsch* first = db_gsch_record();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(db_gsch_setkey(6), 0);
    ASSERT_EQ(db_gsch_init(), 0);
    EXPECT_EQ(db_gsch_record(), first);
    EXPECT_EQ(db_gsch_next(), 5);
    const auto requests = table_requests(peer);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].parsed.database, 26);
    EXPECT_EQ(requests[0].parsed.key, 2);
    EXPECT_EQ(requests[1].parsed.command, 10);
    EXPECT_EQ(requests[1].parsed.key, 0);
}

// The system-parameter module's differences: write takes the currency,
// start_raw sends STAR, next sends nothing; lock and unlock leave the
// currency. The hardware module's find_raw sends FINDR.
TEST_F(TemplateOverLink, SystemParameterAndHardwareDifferences) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer(
        {.result = 1, .currency = 1, .edit = [](PeerRecords& r) { put(r.syspa.res_id, "ABC"); }});
    for (int i = 0; i < 6; ++i) peer.answer({.result = 20 + i, .currency = 200 + i});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_syspa_init(), 0);
    ASSERT_EQ(db_hard_init(), 0);
    EXPECT_EQ(db_syspa_write(), 20);
    EXPECT_EQ(db_syspa_getcur(), 200);
    EXPECT_EQ(db_syspa_start_raw(), 21);
    EXPECT_EQ(db_syspa_getcur(), 201);
    EXPECT_EQ(db_syspa_next(), 0);
    EXPECT_EQ(db_syspa_lock(), 22);
    EXPECT_EQ(db_syspa_unlock(), 23);
    EXPECT_EQ(db_syspa_getcur(), 201);
    EXPECT_EQ(db_hard_find_raw(), 24);
    EXPECT_EQ(db_hard_getcur(), 204);
    EXPECT_EQ(db_hard_lock(), 25);
    EXPECT_EQ(db_hard_getcur(), 204);
    const auto requests = table_requests(peer);
    ASSERT_EQ(requests.size(), 7u);
    const int want[][2] = {{5, 8}, {5, 2}, {5, 5}, {5, 19}, {5, 20}, {9, 13}, {9, 19}};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(requests[i].parsed.database, want[i][0]) << i;
        EXPECT_EQ(requests[i].parsed.command, want[i][1]) << i;
    }
}

// A link that breaks under a request: -1, the link marked failed, the
// currency and the buffers as they were; every later request fails at once.
TEST_F(TemplateOverLink, AFailedLinkGivesMinusOne) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 6, .currency = 60});
    peer.read_message();
    peer.close();
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_gsch_init(), 0);
    EXPECT_EQ(db_gsch_find(), 6);
    put(db_wtc_record()->dwc_data, "kept");
    const _wtc before = *db_wtc_record();
    const int wtc_currency = db_wtc_getcur();

    EXPECT_EQ(db_gsch_next(), -1);
    EXPECT_EQ(tio_link_failed(), 1);
    EXPECT_EQ(db_gsch_getcur(), 60);
    EXPECT_EQ(std::memcmp(db_wtc_record(), &before, sizeof before), 0);
    EXPECT_EQ(db_wtc_find(), -1);
    EXPECT_EQ(db_wtc_getcur(), wtc_currency);
    EXPECT_EQ(db_gsch_write(), -1);
    EXPECT_EQ(std::memcmp(db_wtc_record(), &before, sizeof before), 0);
    EXPECT_TRUE(peer.join());
}

// A reply with a wrong replay index is refused: -1 and the link failed,
// the currency unchanged.
TEST_F(TemplateOverLink, AForgedReplyLeavesTheCurrency) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 2, .currency = 20});
    peer.answer({.result = 3, .currency = 30, .replay_skew = 5});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_gsch_init(), 0);
    EXPECT_EQ(db_gsch_start(), 2);
    EXPECT_EQ(db_gsch_next(), -1);
    EXPECT_EQ(tio_link_failed(), 1);
    EXPECT_EQ(db_gsch_getcur(), 20);
    EXPECT_TRUE(peer.join());
}

}  // namespace
