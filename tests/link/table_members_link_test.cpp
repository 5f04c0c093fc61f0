// The accessor members of the table modules over a live link, one table of
// members: each sends one request with its table's number, its own command
// and record number; its result is the reply's; the currency follows the
// replies of the members that read it back and no other. The local writes
// send nothing, link or not.
#include <string>
#include <vector>

#include "database/tables/devices/input.h"
#include "database/tables/devices/signs.h"
#include "database/tables/messages/archive.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/messages/stream.h"
#include "database/tables/messages/thread.h"
#include "database/tables/people/cust.h"
#include "database/tables/people/link.h"
#include "database/tables/people/session_tables.h"
#include "database/tables/people/sort.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_edit.h"
#include "database/tables/schedules/event.h"
#include "database/tables/schedules/gsch.h"
#include "database/tables/system/syspa.h"
#include "database/tables/voice/voice.h"
#include "tests/link/table_link_fixture.h"

namespace {

using namespace linktest;

constexpr int kNothingSent = -1;

struct Member {
    const char* name;
    int (*call)();
    int (*getcur)();  // the module's currency; null: the module has no getcur
    int database;
    int command;  // kNothingSent: the member takes the local path
    long record;
    bool sets_currency;
};

const Member kMembers[] = {
    {"db_archive_pos", db_archive_pos, db_archive_getcur, 28, 11, 0, false},
    {"db_archive_read", db_archive_read, db_archive_getcur, 28, 1, 0, true},
    {"db_archive_start", db_archive_start, db_archive_getcur, 28, 5, 0, true},
    {"db_archive_write", db_archive_write, db_archive_getcur, 28, 2, 0, false},
    {"db_archive_delete", db_archive_delete, db_archive_getcur, 28, 3, 0, true},
    {"db_bann_write_local", db_bann_write_local, db_bann_getcur, 8, kNothingSent, 0, false},
    {"db_bann_archive_write_local", db_bann_archive_write_local, db_bann_getcur, 1, kNothingSent,
     0, false},
    {"db_forw_archive_write_local", db_forw_archive_write_local, db_forw_getcur, 2, kNothingSent,
     0, false},
    {"db_gsch_write_local", db_gsch_write_local, db_gsch_getcur, 26, kNothingSent, 0, false},
    {"db_wtc_prev", db_wtc_prev, db_wtc_getcur, 12, 9, 0, true},
    {"db_cust_pos", db_cust_pos, db_cust_getcur, 19, 11, 0, false},
    {"db_cust_read", db_cust_read, db_cust_getcur, 19, 1, 0, true},
    {"db_cust_prev", db_cust_prev, db_cust_getcur, 19, 9, 0, true},
    {"db_cust_start", db_cust_start, db_cust_getcur, 19, 5, 0, true},
    {"db_cust_delete", db_cust_delete, db_cust_getcur, 19, 3, 0, true},
    {"db_event_pos", db_event_pos, db_event_getcur, 27, 11, 0, false},
    {"db_event_read", db_event_read, db_event_getcur, 27, 1, 0, true},
    {"db_event_prev", db_event_prev, db_event_getcur, 27, 9, 0, true},
    {"db_event_start", db_event_start, db_event_getcur, 27, 5, 0, true},
    {"db_input_pos", db_input_pos, db_input_getcur, 14, 11, 0, false},
    {"db_input_read", db_input_read, db_input_getcur, 14, 1, 0, true},
    {"db_input_prev", db_input_prev, db_input_getcur, 14, 9, 0, true},
    {"db_input_start", db_input_start, db_input_getcur, 14, 5, 0, true},
    {"db_input_write_local", db_input_write_local, db_input_getcur, 14, kNothingSent, 0, false},
    {"db_link_setcur", [] { return db_link_setcur(42); }, db_link_getcur, 31, 7, 42, true},
    {"db_link_pos", db_link_pos, db_link_getcur, 31, 11, 0, false},
    {"db_link_read", db_link_read, db_link_getcur, 31, 1, 0, true},
    {"db_link_next", db_link_next, db_link_getcur, 31, 10, 0, true},
    {"db_link_prev", db_link_prev, db_link_getcur, 31, 9, 0, true},
    {"db_link_start", db_link_start, db_link_getcur, 31, 5, 0, true},
    {"db_link_write_local", db_link_write_local, db_link_getcur, 31, kNothingSent, 0, false},
    {"db_manag_find", db_manag_find, nullptr, 4, 8, 0, true},
    {"db_manag_next_raw", db_manag_next_raw, nullptr, 4, 15, 0, true},
    {"db_manag_start_raw", db_manag_start_raw, nullptr, 4, 16, 0, true},
    {"db_signs_pos", db_signs_pos, db_signs_getcur, 18, 11, 0, false},
    {"db_signs_read", db_signs_read, db_signs_getcur, 18, 1, 0, true},
    {"db_signs_prev", db_signs_prev, db_signs_getcur, 18, 9, 0, true},
    {"db_signs_start", db_signs_start, db_signs_getcur, 18, 5, 0, true},
    {"db_sort_pos", db_sort_pos, db_sort_getcur, 30, 11, 0, false},
    {"db_sort_read", db_sort_read, db_sort_getcur, 30, 1, 0, true},
    {"db_sort_write_local", db_sort_write_local, db_sort_getcur, 30, kNothingSent, 0, false},
    {"db_staff_pos", db_staff_pos, db_staff_getcur, 7, 11, 0, false},
    {"db_staff_read", db_staff_read, db_staff_getcur, 7, 1, 0, true},
    {"db_staff_write_quiet", db_staff_write_quiet, db_staff_getcur, 7, 2, 0, false},
    {"db_start_pos", db_start_pos, db_start_getcur, 20, 11, 0, false},
    {"db_start_read", db_start_read, db_start_getcur, 20, 1, 0, true},
    {"db_start_start", db_start_start, db_start_getcur, 20, 5, 0, true},
    {"db_thrd_pos", db_thrd_pos, db_thrd_getcur, 32, 11, 0, false},
    {"db_thrd_read", db_thrd_read, db_thrd_getcur, 32, 1, 0, true},
    {"db_thrd_next", db_thrd_next, db_thrd_getcur, 32, 10, 0, true},
    {"db_thrd_prev", db_thrd_prev, db_thrd_getcur, 32, 9, 0, true},
    {"db_thrd_start", db_thrd_start, db_thrd_getcur, 32, 5, 0, true},
    {"db_thrd_delete", db_thrd_delete, db_thrd_getcur, 32, 3, 0, true},
    {"db_voice_find", db_voice_find, db_voice_getcur, 21, 8, 0, true},
    {"db_voice_pos", db_voice_pos, db_voice_getcur, 21, 11, 0, false},
    {"db_voice_read", db_voice_read, db_voice_getcur, 21, 1, 0, true},
    // The system parameters: delete and the unlocked write keep the currency.
    {"db_syspa_setcur", [] { return db_syspa_setcur(42); }, db_syspa_getcur, 5, 7, 42, true},
    {"db_syspa_pos", db_syspa_pos, db_syspa_getcur, 5, 11, 0, false},
    {"db_syspa_write_unlocked", db_syspa_write_unlocked, db_syspa_getcur, 5, 2, 0, false},
    {"db_syspa_delete", db_syspa_delete, db_syspa_getcur, 5, 3, 0, false},
};

// The modules the members belong to, opened over the link (the system
// parameters first: its open asks the server for the record).
int (*const kOpens[])() = {db_syspa_init, db_archive_init, db_bann_init,    db_forw_init,
                           db_gsch_init,  db_cust_init,    db_event_init,   db_input_init,
                           db_link_init,  db_manag_init,   db_signs_init,   db_sort_init,
                           db_staff_init, db_start_init,   db_thrd_init,    db_voice_init};
int (*const kCloses[])() = {db_syspa_close, db_archive_close, db_bann_close,   db_forw_close,
                            db_gsch_close,  db_cust_close,    db_event_close,  db_input_close,
                            db_link_close,  db_manag_close,   db_signs_close,  db_sort_close,
                            db_staff_close, db_start_close,   db_thrd_close,   db_voice_close};

class TableMembersOverLink : public TableLinkTest {
  protected:
    void TearDown() override {
        for (auto close : kCloses) close();
        TableLinkTest::TearDown();
    }
};

TEST_F(TableMembersOverLink, EachMemberSendsItsCommandOrNothing) {
    int sending = 0;
    for (const Member& m : kMembers) sending += m.command != kNothingSent;
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 1, .currency = 1, .edit = [](PeerRecords& r) {
                     put(r.syspa.res_id, "ABC");
                     r.syspa.thread_table_enabled = 'Y';
                 }});
    for (int i = 0; i < sending; ++i) peer.answer({.result = 100 + i, .currency = 1000 + i});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    for (auto init : kOpens) ASSERT_EQ(init(), 0);

    int answer = 0;
    std::vector<const Member*> sent;
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        const int currency = m.getcur ? m.getcur() : 0;
        if (m.command == kNothingSent) {
            // No request, and no engine table behind the module here.
            EXPECT_EQ(m.call(), 0);
            if (m.getcur) {
                EXPECT_EQ(m.getcur(), currency);
            }
            continue;
        }
        EXPECT_EQ(m.call(), 100 + answer);
        if (m.getcur) {
            EXPECT_EQ(m.getcur(), m.sets_currency ? 1000 + answer : currency);
        }
        sent.push_back(&m);
        ++answer;
    }
    EXPECT_EQ(tio_link_failed(), 0);

    auto requests = table_requests(peer);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].parsed.database, 5);  // the system parameters' open
    EXPECT_EQ(requests[0].parsed.command, 8);
    requests.erase(requests.begin());
    ASSERT_EQ(requests.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(sent[i]->name);
        EXPECT_EQ(requests[i].parsed.database, sent[i]->database);
        EXPECT_EQ(requests[i].parsed.command, sent[i]->command);
        EXPECT_EQ(requests[i].parsed.record, sent[i]->record);
        EXPECT_EQ(requests[i].parsed.key, 0);
    }
}

}  // namespace
