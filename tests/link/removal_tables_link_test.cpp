// The sign, management, personal-variable, session, command-list and thread
// tables over the server link: the members send tables 18, 4, 6, 13, 20 and
// 32 with their command and the selected key; the text link carries none of
// these records, so look-ups and walks answer without a request, as do equal
// renames and blank input; with the thread switch off the thread operations
// send nothing, while a direct thread add still travels.
#include <cstring>
#include <string>

#include "database/records/syspa_record.h"
#include "database/tables/devices/signs.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/messages/thread.h"
#include "database/tables/people/session_tables.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_removal.h"
#include "database/tables/system/syspa.h"
#include "tests/link/table_link_fixture.h"

namespace {

using namespace linktest;

class RemovalTablesOverLink : public TableLinkTest {
  protected:
    void TearDown() override {
        db_syspa_close();
        db_staff_close();
        db_thrd_close();
        db_start_close();
        db_session_close();
        db_pvar_close();
        db_manag_close();
        db_signs_close();
        TableLinkTest::TearDown();
    }
    void open_tables() {
        // No request: over the link the buffers are only allocated.
        ASSERT_EQ(db_signs_init(), 0);
        ASSERT_EQ(db_manag_init(), 0);
        ASSERT_EQ(db_pvar_init(), 0);
        ASSERT_EQ(db_session_init(), 0);
        ASSERT_EQ(db_start_init(), 0);
        ASSERT_EQ(db_thrd_init(), 0);
        ASSERT_EQ(db_staff_init(), 0);
    }
};

using linktest::Sent;
using linktest::expect_sent;

TEST_F(RemovalTablesOverLink, MembersSendTheirTableNumbers) {
    ScriptedPeer peer;
    peer.handshake();
    for (int i = 0; i < 6; ++i) peer.answer({.result = 1 + i, .currency = 40 + i});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    open_tables();
    ASSERT_EQ(db_signs_setkey(1), 0);
    EXPECT_EQ(db_signs_find(), 1);
    EXPECT_EQ(db_signs_getcur(), 40);
    EXPECT_EQ(db_manag_next(), 2);
    ASSERT_EQ(db_pvar_setkey(2), 0);
    EXPECT_EQ(db_pvar_write(), 3);
    ASSERT_EQ(db_session_setkey(6), 0);
    EXPECT_EQ(db_session_delete(), 4);
    EXPECT_EQ(db_start_write(), 5);
    ASSERT_EQ(db_thrd_setkey(3), 0);
    EXPECT_EQ(db_thrd_add(), 6);
    expect_sent(table_requests(peer), {{18, KCMD_FIND, 1},
                                       {4, KCMD_NEXT, 0},
                                       {6, KCMD_WRIT, 2},
                                       {13, KCMD_DELT, 6},
                                       {20, KCMD_WRIT, 0},
                                       {32, KCMD_ADD, 3}});
}

TEST_F(RemovalTablesOverLink, LookUpsWalksAndEqualRenamesSendNothing) {
    ScriptedPeer peer;
    peer.handshake();
    ASSERT_NO_FATAL_FAILURE(open(peer));
    open_tables();
    const struct {
        const char* name;
        int got;
    } cases[] = {
        {"find member", db_signs_find_member("PC1", "LOBBY")},
        {"find by group", db_signs_find_member_by_group("PC1", "LOBBY")},
        {"intercom", db_signs_find_intercom_member("PC1", "NORTH")},
        {"has group", db_signs_device_has_group("PC1")},
        {"delete device", db_signs_delete_device("PC1", "x", nullptr)},
        {"delete group", db_signs_delete_group("LOBBY")},
        {"equal rename", db_signs_rename_group("LOBBY", "LOBBY  ")},
        {"equal move", db_signs_move_device("PC1", "PC1")},
        {"rename", db_signs_rename_device("PC1", "PC2")},
        {"equal pin", db_pvar_rename_pin("1001", "1001 ")},
        {"pin rename", db_pvar_rename_pin("1001", "1002")},
        {"manag", db_manag_system_has_record()},
        {"client", db_session_client_exists("DEV1")},
        {"user", db_session_find_client_user("DEV1", "jdoe")},
        {"match", db_session_match_device_user("DEV1", "jdoe")},
        {"thread", db_thrd_find_message(10, "MSG10", 0, 0, "")},
        {"guest pin walk",
         [] {
             char pin[11];
             StaffNextGpaPin(pin, 0);
             return std::strcmp(pin, "_GPA0000");
         }()},
        {"colon pins", StaffDeleteColonPins()},
        {"blank location", StaffRemoveLocationFiles(" ", "TAG")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, 0) << c.name;
    EXPECT_TRUE(table_requests(peer).empty());
}

TEST_F(RemovalTablesOverLink, ThreadSwitchOffSendsNothingButADirectAdd) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer(
        {.result = 1, .currency = 2, .edit = [](PeerRecords& r) { put(r.syspa.res_id, "ABC"); }});
    peer.answer({.result = 7, .currency = 70});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_syspa_init(), 0);
    open_tables();
    db_syspa_record()->thread_table_enabled = 'N';
    EXPECT_EQ(thread_table_enabled(), 0);
    EXPECT_EQ(ThreadAddRecordToDatabase(10, "MSG10", 11, "MSG11", 0, "", 0, 0, 0), 0);
    EXPECT_EQ(db_thrd_find(), 0);
    // Over the link the add always travels: the server decides.
    EXPECT_EQ(db_thrd_add(), 7);
    expect_sent(table_requests(peer), {{5, KCMD_FIND, 0}, {32, KCMD_ADD, 0}});
}

}  // namespace
