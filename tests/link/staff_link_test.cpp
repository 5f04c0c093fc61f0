// The staff table over the server link: the members send table 7 with
// their command and the selected key and keep the caller's record (the text
// link never carries a staff record); the look-ups, which would have to
// compare a record that never came, answer not found without a request, and
// the caller's key goes out with the next request.
#include <cstring>
#include <string>

#include "database/tables/core/table_services.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_delivery.h"
#include "database/tables/people/staff_lookups.h"
#include "tests/link/table_link_fixture.h"

namespace {

using namespace linktest;

class StaffOverLink : public TableLinkTest {
  protected:
    void TearDown() override {
        staff_clear_batch_mode();
        db_register_table_services(nullptr);
        db_staff_close();
        TableLinkTest::TearDown();
    }
};

struct Sent {
    int command, key;
};

void expect_sent(const std::vector<PeerRequest>& requests, const std::vector<Sent>& want) {
    ASSERT_EQ(requests.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].parsed.database, 7);
        EXPECT_EQ(requests[i].parsed.command, want[i].command);
        EXPECT_EQ(requests[i].parsed.key, want[i].key);
    }
}

TEST_F(StaffOverLink, MembersSendTableSevenAndKeepTheRecord) {
    ScriptedPeer peer;
    peer.handshake();
    for (int i = 0; i < 4; ++i) peer.answer({.result = 1 + i, .currency = 20 + i});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_staff_init(), 0);  // no request: the buffer is allocated
    EXPECT_EQ(staff_sysadmin_value(), STAFF_SYSADMIN_DEFAULT);
    // Every user would be hidden: over the link the server's answer stands.
    table_services s{};
    s.list_user_may_use = [](int, const char*, const char*) { return 0; };
    db_register_table_services(&s);

    ASSERT_EQ(db_staff_setkey(4), 0);
    _staff* rec = db_staff_record();
    put(rec->dsf_last_name, "SMITH");
    const _staff before = *rec;
    EXPECT_EQ(db_staff_find(), 1);
    EXPECT_EQ(db_staff_getcur(), 20);
    EXPECT_EQ(db_staff_next(), 2);
    EXPECT_EQ(db_staff_prev(), 3);
    EXPECT_EQ(db_staff_delete(), 4);
    EXPECT_EQ(db_staff_getcur(), 23);
    EXPECT_EQ(std::memcmp(rec, &before, sizeof before), 0);
    expect_sent(table_requests(peer), {{8, 4}, {10, 4}, {9, 4}, {3, 4}});
}

TEST_F(StaffOverLink, LookUpsAnswerNotFoundWithoutARequest) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 1, .currency = 5});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_staff_init(), 0);
    ASSERT_EQ(db_staff_setkey(16), 0);
    put(db_staff_record()->dsf_reports_to, "BOSS");

    EXPECT_EQ(db_staff_find_pin("1001"), 0);
    EXPECT_EQ(db_staff_find_pin("    "), 0);
    EXPECT_EQ(db_staff_find_name("Smith", "Anna"), 0);
    EXPECT_EQ(db_staff_name_in_use("Smith", "Anna", ""), 0);
    EXPECT_EQ(db_staff_find_email("a@b.c"), 0);
    EXPECT_EQ(db_staff_find_home_phone("5550001   "), 0);
    EXPECT_EQ(db_staff_find_alternate_id("X1", nullptr), 0);
    EXPECT_EQ(db_staff_system_has_users(), 0);
    int depth = -1;
    EXPECT_EQ(StaffFindTopSupervisor(1, &depth), 1);  // the supervisor cannot be read
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(staff_pin_may_receive("1001"), 1);
    // The caller's key goes out with its next request.
    EXPECT_EQ(db_staff_next(), 1);
    expect_sent(table_requests(peer), {{10, 16}});
}

}  // namespace
