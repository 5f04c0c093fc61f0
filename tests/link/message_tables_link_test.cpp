// The message, stream, list and archive modules over the server link: the
// archive tables' numbers and key, the start_raw of lists and classes, the
// stamps of the adds, and the look-ups that cannot work over the text link.
#include <cstring>
#include <string>

#include "database/tables/messages/archive.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/list.h"
#include "database/tables/schedules/date.h"
#include "database/tables/schedules/gsch.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/syspa.h"
#include "foundation/datetime.h"
#include "tests/link/table_link_fixture.h"

namespace {

using namespace linktest;

class MessageTablesOverLink : public TableLinkTest {
  protected:
    void TearDown() override {
        db_bann_archive_close();
        db_bann_close();
        db_forw_archive_close();
        db_forw_close();
        db_list_close();
        db_class_close();
        db_date_close();
        db_conn_close();
        db_graph_close();
        db_gsch_close();
        db_archive_close();
        TableLinkTest::TearDown();
    }
};

using linktest::Sent;
using linktest::expect_sent;

// The message find sends table 8 with the message key and the work-queue
// fields, keeps the caller's record and takes the currency; the archives
// send table 1 or 2 with the key of their main table and keep a currency of
// their own.
TEST_F(MessageTablesOverLink, ArchivesSendTheirNumberWithTheMainTablesKey) {
    ScriptedPeer peer;
    peer.handshake();
    for (int i = 0; i < 7; ++i) peer.answer({.result = 1 + i, .currency = 10 + i});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_bann_init(), 0);
    ASSERT_EQ(db_bann_archive_init(), 0);
    ASSERT_EQ(db_forw_init(), 0);
    ASSERT_EQ(db_forw_archive_init(), 0);
    ASSERT_EQ(db_bann_setkey(7), 0);
    ASSERT_EQ(db_forw_setkey(3), 0);
    _bann* b = db_bann_record();
    put(b->dbn_name, "FIRE DRILL");
    put(b->dbn_pin, "1234");
    const _bann before = *b;
    put(db_wtc_record()->dwc_data, "queue fields");
    // Archive mode cannot be switched on while connected.
    EXPECT_EQ(db_bann_set_archive_mode(1), 0);
    EXPECT_EQ(db_bann_get_archive_mode(), 0);

    EXPECT_EQ(db_bann_find(), 1);
    EXPECT_EQ(db_bann_getcur(), 10);
    EXPECT_EQ(std::memcmp(b, &before, sizeof before), 0);
    EXPECT_EQ(db_bann_archive_find(), 2);
    EXPECT_EQ(db_bann_archive_next(), 3);
    EXPECT_EQ(db_bann_archive_getcur(), 12);
    EXPECT_EQ(db_bann_getcur(), 10);
    EXPECT_EQ(db_bann_archive_delete(), 4);
    EXPECT_EQ(std::memcmp(b, &before, sizeof before), 0);
    EXPECT_EQ(db_forw_archive_start(), 5);
    EXPECT_EQ(db_forw_archive_write(), 6);
    EXPECT_EQ(db_forw_archive_getcur(), 14);
    EXPECT_EQ(db_forw_next(), 7);
    EXPECT_EQ(db_forw_getcur(), 16);

    const auto requests = table_requests(peer);
    expect_sent(requests,
                {{8, 8, 7}, {1, 8, 7}, {1, 10, 7}, {1, 3, 7}, {2, 5, 3}, {2, 2, 3}, {25, 10, 3}});
    EXPECT_EQ(requests[0].parsed.record, 0);
    EXPECT_EQ(trimmed(requests[0].records.wtc.dwc_data), "queue fields");
    EXPECT_EQ(requests[0].data.find("FIRE DRILL"), std::string::npos);
}

// start_raw of the list and class tables sends STAR (5); the other raw
// members keep their own commands.
TEST_F(MessageTablesOverLink, ListAndClassStartRawSendStar) {
    ScriptedPeer peer;
    peer.handshake();
    for (int i = 0; i < 5; ++i) peer.answer({.result = 1, .currency = 1});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_list_init(), 0);
    ASSERT_EQ(db_class_init(), 0);
    ASSERT_EQ(db_gsch_init(), 0);
    db_list_setkey(2);
    db_class_setkey(5);
    EXPECT_EQ(db_list_start_raw(), 1);
    EXPECT_EQ(db_list_next_raw(), 1);
    EXPECT_EQ(db_class_start_raw(), 1);
    EXPECT_EQ(db_class_next_raw(), 1);
    EXPECT_EQ(db_gsch_start_raw(), 1);
    expect_sent(table_requests(peer),
                {{23, 5, 2}, {23, 15, 2}, {16, 5, 5}, {16, 15, 5}, {26, 16, 0}});
}

// The message and stream adds stamp their time keys before the request,
// also on a live link.
TEST_F(MessageTablesOverLink, AddsStampTheirTimesBeforeTheRequest) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 1, .currency = 41});
    peer.answer({.result = 1, .currency = 42});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    platform::clock_set_fake(1'700'000'000);
    ASSERT_EQ(db_bann_init(), 0);
    ASSERT_EQ(db_forw_init(), 0);
    _bann* b = db_bann_record();
    b->dbn_duration = 600;
    put(b->dbn_add_key, "old");
    put(b->dbn_expiry_dtsec, "old");
    _forw* f = db_forw_record();
    put(f->dfw_add_key, "old");

    char key[12], expiry[12];
    datetime_now_dtsec(key);
    db_descending_key(key);
    datetime_now_plus_dtsec(expiry, 600);

    EXPECT_EQ(db_bann_add(), 1);
    EXPECT_EQ(db_bann_getcur(), 41);
    EXPECT_EQ(std::memcmp(b->dbn_add_key, key, sizeof key), 0);
    EXPECT_EQ(std::memcmp(b->dbn_expiry_dtsec, expiry, sizeof expiry), 0);
    EXPECT_EQ(db_forw_add(), 1);
    EXPECT_EQ(db_forw_getcur(), 42);
    EXPECT_EQ(std::memcmp(f->dfw_add_key, key, sizeof key), 0);
    expect_sent(table_requests(peer), {{8, 0, 0}, {25, 0, 0}});
}

// Look-ups that test fields of the record reached cannot see them over the
// text link (the server's reply never fills those buffers): each reports
// not found and sends nothing, so nothing is deleted or rewritten on the
// server. Only the last request, a pos, reaches the peer.
TEST_F(MessageTablesOverLink, LookUpsOnFieldsThatNeverTravelFindNothingAndSendNothing) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 9, .currency = 9});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_bann_init(), 0);
    ASSERT_EQ(db_bann_archive_init(), 0);
    ASSERT_EQ(db_date_init(), 0);
    ASSERT_EQ(db_class_init(), 0);
    ASSERT_EQ(db_conn_init(), 0);
    ASSERT_EQ(db_graph_init(), 0);
    ASSERT_EQ(db_gsch_init(), 0);
    _class header{};
    put(header.dcl_name, "TEAM");

    EXPECT_EQ(db_bann_is_replied(), 0);
    EXPECT_EQ(db_bann_remove_old(0, 10, 0), 0);
    EXPECT_EQ(db_bann_archive_remove_old(0, 10, 0), 0);
    EXPECT_EQ(db_date_schedule_exists("NIGHT"), 0);
    EXPECT_EQ(db_date_in_range(" 1700000000"), 0);
    EXPECT_EQ(db_date_find_by_record(5), 0);
    EXPECT_EQ(db_date_rename("NIGHT", "DAY"), 0);
    EXPECT_EQ(db_date_message_hidden(5, 6), 0);
    EXPECT_EQ(db_date_unhide_message(5, 6), 0);
    EXPECT_EQ(db_date_delete_message_dates(), 0);
    EXPECT_EQ(class_is_member(5, "1234"), 0);
    EXPECT_EQ(class_delete_members("1234"), 0);
    EXPECT_EQ(class_find_or_add_header(0, &header, "TEAM", "1234"), 0);
    EXPECT_EQ(db_conn_find_pair("A", "B"), 0);
    EXPECT_EQ(db_graph_find_name("PLAN"), 0);
    EXPECT_EQ(db_gsch_rename("NIGHT", "DAY"), 0);
    EXPECT_EQ(tio_link_failed(), 0);

    EXPECT_EQ(db_gsch_pos(), 9);
    expect_sent(table_requests(peer), {{26, 11, 0}});
}

}  // namespace
