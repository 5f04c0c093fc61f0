// The sign, management, personal-variable, session, command-list and thread
// tables: membership walks and look-ups with the node's group registration,
// desktop-client sessions, the PIN rename of personal variables, and the
// thread records of answered messages with the thread switch.
#include <gtest/gtest.h>

#include "tests/database/removal_tables_fixture.h"

namespace {

using namespace removaltest;

std::string pad30(const std::string& s) {
    return s + std::string(30 - s.size(), ' ');
}

class SignTableTest : public RemovalTablesTest {};

TEST_F(SignTableTest, DeletingADeviceWritesOneLinePerMembership) {
    add_sign("PC1", "LOBBY");
    add_sign("PC2", "LOBBY");
    add_sign("PC1", "GYM");
    add_sign("PC1", "OFFICE");
    const std::string path = "/home/tollgar/record/removed_signs.txt";
    make_file(path, "");
    EXPECT_EQ(db_signs_delete_device("PC1", "REMOVED", path.c_str()), 3);
    EXPECT_EQ(read_file(path), "REMOVED\t" + pad30("PC1") + "," + pad30("GYM") + "\n" +
                                   "REMOVED\t" + pad30("PC1") + "," + pad30("LOBBY") + "\n" +
                                   "REMOVED\t" + pad30("PC1") + "," + pad30("OFFICE") + "\n");
    EXPECT_TRUE(signs_of("PC1").empty());
    // Without a path it only deletes and counts.
    EXPECT_EQ(db_signs_delete_device("PC2", "REMOVED", nullptr), 1);
    EXPECT_EQ(db_signs_delete_device("PC2", "REMOVED", nullptr), 0);
    EXPECT_EQ(read_file(path).size(), 3 * (8 + 31 + 31));
}

TEST_F(SignTableTest, DeletingAGroupAndTheDeviceTest) {
    add_sign("PC1", "LOBBY");
    add_sign("PC2", "LOBBY");
    add_sign("PC3", "GYM");
    EXPECT_EQ(db_signs_device_has_group("PC2"), 1);
    EXPECT_EQ(db_signs_delete_group("LOBBY"), 2);
    EXPECT_EQ(db_signs_device_has_group("PC2"), 0);
    EXPECT_EQ(db_signs_device_has_group("PC3"), 1);
    EXPECT_EQ(db_signs_device_has_group("PC"), 0);  // a prefix is another device
}

TEST_F(SignTableTest, AFailingFindEndsTheWalk) {
    add_sign("PC1", "LOBBY");
    add_sign("PC1", "GYM");
    db_signs_setkey(0);
    isam_sqlite_inject_error(ISAM_ERR_IO, 1);
    EXPECT_EQ(db_signs_delete_device("PC1", "", nullptr), 0);
    isam_sqlite_inject_error(0, 0);
    EXPECT_EQ(signs_of("PC1").size(), 2u);
    EXPECT_EQ(db_signs_delete_device("PC1", "", nullptr), 2);
}

TEST_F(SignTableTest, RenamesAndMoves) {
    add_sign("PC1", "LOBBY");
    add_sign("PC2", "LOBBY");
    add_sign("PC3", "GYM");
    // The old name is compared unpadded: a short name matches no stored one.
    EXPECT_EQ(db_signs_rename_group("LOBBY", "HALL"), 1);
    EXPECT_EQ(signs_of("PC1"), std::vector<std::string>{"LOBBY"});
    // Passed as stored, every membership of the group moves.
    // The walk ends where the search reaches no record of the old name.
    EXPECT_EQ(db_signs_rename_group(pad30("LOBBY").c_str(), "HALL"), 0);
    EXPECT_EQ(signs_of("PC1"), std::vector<std::string>{"HALL"});
    EXPECT_EQ(signs_of("PC2"), std::vector<std::string>{"HALL"});
    EXPECT_EQ(signs_of("PC3"), std::vector<std::string>{"GYM"});

    EXPECT_EQ(db_signs_rename_device(pad30("PC3").c_str(), "PC9"), 1);  // it reached PC9
    EXPECT_EQ(signs_of("PC9"), std::vector<std::string>{"GYM"});
    EXPECT_EQ(db_signs_move_device(pad30("PC9").c_str(), "PC4"), 0);
    EXPECT_EQ(signs_of("PC4"), std::vector<std::string>{"GYM"});
    EXPECT_TRUE(signs_of("PC9").empty());
}

TEST_F(SignTableTest, EqualNamesAnswerAtOnce) {
    add_sign("PC1", "LOBBY");
    static const std::string lobby = pad30("LOBBY"), pc1 = pad30("PC1");
    // Equal as given, or equal once padded: each rewrite would be found
    // again, so nothing is searched.
    const struct {
        int (*rename)(const char*, const char*);
        const char* old_name;
        const char* new_name;
    } cases[] = {
        {db_signs_rename_group, "LOBBY", "LOBBY"},
        {db_signs_rename_group, lobby.c_str(), "LOBBY"},
        {db_signs_rename_device, pc1.c_str(), "PC1"},
        {db_signs_move_device, "PC1", "PC1"},
        {db_signs_move_device, pc1.c_str(), "PC1  "},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rename(c.old_name, c.new_name), 0) << c.old_name;
    EXPECT_EQ(signs_of("PC1"), std::vector<std::string>{"LOBBY"});
}

TEST_F(SignTableTest, MembershipFinds) {
    const int lobby = add_sign("PC1", "LOBBY");
    const int intercom = add_sign("PC1", "", "NORTH WING");
    EXPECT_EQ(db_signs_find_member("PC1", "LOBBY"), lobby);
    EXPECT_EQ(db_signs_find_member_by_group("PC1", "LOBBY"), lobby);
    EXPECT_EQ(db_signs_find_member("PC1", "GYM"), 0);
    EXPECT_EQ(db_signs_find_member_by_group("PC2", "LOBBY"), 0);
    for (const char* group : {"NORTH WING", "SOUTH WING"}) {
        const int want = std::string(group) == "NORTH WING" ? intercom : 0;
        EXPECT_EQ(db_signs_find_intercom_member("PC1", group), want);
        EXPECT_EQ(db_signs_find_intercom("PC1", group), want);
    }
    // A find whose request fails is not found, whatever is current.
    db_signs_setkey(0);
    isam_sqlite_inject_error(ISAM_ERR_IO, 1);
    EXPECT_EQ(db_signs_find_member("PC1", "LOBBY"), 0);
    isam_sqlite_inject_error(0, 0);
}

TEST_F(SignTableTest, ANodeRegistersItsVisualGroupsOnce) {
    _hard* h = db_hard_record();
    dbtest::fill(h->deviceid, "NODE7");
    talvik_register_visual_groups("NODE7", "10.0.0.7", "LOBBY,  GYM,,LOBBY, OFFICE");
    EXPECT_EQ(signs_of("NODE7"), (std::vector<std::string>{"GYM", "LOBBY", "OFFICE"}));
    EXPECT_TRUE(logged("Register visual groups for node=NODE7"));
    // A device with memberships keeps them as they are.
    talvik_register_visual_groups("NODE7", "10.0.0.7", "ANNEX");
    EXPECT_EQ(signs_of("NODE7").size(), 3u);
    // Nothing for a blank list or node name.
    dbtest::fill(h->deviceid, "NODE8");
    talvik_register_visual_groups("NODE8", "10.0.0.8", "   ");
    talvik_register_visual_groups("", "10.0.0.8", "ANNEX");
    EXPECT_TRUE(signs_of("NODE8").empty());
}

class SessionTableTest : public RemovalTablesTest {};

TEST_F(SessionTableTest, DesktopClientSessions) {
    EXPECT_EQ(db_session_add_client("DEV1", "jdoe", "SECOND"), 0);
    const _session& s = *db_session_record();
    EXPECT_EQ(s.dse_kind, 4);
    EXPECT_EQ(s.dse_state, 1);
    EXPECT_EQ(std::string(s.dse_deviceid), "DEV1" + std::string(11, ' '));
    EXPECT_EQ(std::string(s.dse_user_name), "jdoe" + std::string(45, ' '));
    EXPECT_EQ(std::string(s.dse_pin), std::string(10, ' '));
    EXPECT_EQ(std::atol(s.dse_descending), 1999999999L - voicetest::kNow);
    EXPECT_EQ(count_session(), 1);

    EXPECT_EQ(db_session_client_exists("DEV1"), 1);
    EXPECT_EQ(db_session_client_exists("DEV2"), 0);
    EXPECT_EQ(db_session_set_client_pin("DEV2", "1001", 1), 0);
    EXPECT_EQ(db_session_set_client_pin("DEV1", "1001", 1), 1);
    EXPECT_EQ(db_session_client_has_pin("DEV1", "1001"), 1);
    EXPECT_EQ(db_session_client_has_pin("DEV1", "1002"), 0);
    EXPECT_EQ(db_session_find_client_user("ignored", "1001"), 1);
    EXPECT_EQ(db_session_find_client_user("ignored", "jdoe"), 1);
    EXPECT_EQ(db_session_find_client_user("ignored", "asmith"), 0);
    // Flag 0 blanks the PIN again.
    EXPECT_EQ(db_session_set_client_pin("DEV1", "1001", 0), 1);
    EXPECT_EQ(db_session_client_has_pin("DEV1", "1001"), 0);
    EXPECT_EQ(db_session_find_client_user("ignored", "1001"), 0);

    EXPECT_EQ(db_session_match_device_user("DEV1", "jdoe"), 0);
    EXPECT_EQ(db_session_delete_client("DEV1"), 1);
    EXPECT_EQ(db_session_client_exists("DEV1"), 0);
    EXPECT_EQ(db_session_delete_client("DEV1"), 0);
    EXPECT_EQ(count_session(), 0);
}

TEST_F(SessionTableTest, AUserIsFoundByPinBeforeWindowsUser) {
    db_session_add_client("DEV1", "someone else", "");
    db_session_set_client_pin("DEV1", "longuserna", 1);
    db_session_add_client("DEV2", "other", "");
    // The first ten characters of the name are the PIN searched first.
    EXPECT_EQ(db_session_find_client_user("", "longusername"), 1);
    EXPECT_EQ(text(db_session_record()->dse_deviceid), "DEV1");
    EXPECT_EQ(db_session_find_client_user("", "other"), 1);
    EXPECT_EQ(text(db_session_record()->dse_deviceid), "DEV2");
    // Every session of a device goes.
    db_session_add_client("DEV1", "again", "");
    EXPECT_EQ(count_session(), 3);
    EXPECT_EQ(db_session_delete_client("DEV1"), 1);
    EXPECT_EQ(count_session(), 1);
}

TEST_F(SessionTableTest, RenamingAPinMovesEveryVariableOfIt) {
    add_pvar("1001", "#COLOUR");
    add_pvar("1002", "#COLOUR");
    add_pvar("1001", "#SHIFT");
    add_pvar("10011", "#SHIFT");
    EXPECT_NE(db_pvar_rename_pin("1001", "2002"), 0);
    const std::string renamed = std::string("2002      ") + '\0';
    const std::string other = std::string("1002      ") + '\0';
    const std::string longer = std::string("10011     ") + '\0';
    EXPECT_EQ(pvar_pins(), (std::vector<std::string>{longer, other, renamed, renamed}));
    // The same PIN once padded renames nothing.
    EXPECT_EQ(db_pvar_rename_pin("2002", "2002   "), 0);
    EXPECT_EQ(db_pvar_rename_pin("", ""), 0);
    EXPECT_EQ(pvar_pins()[3], renamed);
}

TEST_F(SessionTableTest, ManagementRecordOfTheSystem) {
    EXPECT_EQ(db_manag_system_has_record(), 0);
    _manag* m = db_manag_record();
    std::memcpy(m->res_id, "XYZ", 4);
    db_manag_add();  // filed; the verify step reports the foreign code
    EXPECT_EQ(db_manag_system_has_record(), 0);
    std::memcpy(m->res_id, db_system_code, 4);
    ASSERT_GT(db_manag_add(), 0);
    EXPECT_EQ(db_manag_system_has_record(), 1);
    // The unlocked write and delete of the management table.
    EXPECT_GE(db_manag_write(), 0);
    EXPECT_GE(db_manag_delete(), 0);
    EXPECT_EQ(db_manag_system_has_record(), 0);
}

TEST_F(SessionTableTest, CommandListLinesKeepTheirFields) {
    _start* l = db_start_record();
    std::memcpy(l->res_id, db_system_code, 4);
    dbtest::fill(l->dst_directory, "FIRE");
    dbtest::fill(l->dst_operation, "SETVARL");
    l->dst_button = 7;
    ASSERT_GT(db_start_add(), 0);
    const int n = db_start_getcur();
    dbtest::fill(l->dst_note, "checked");
    EXPECT_GE(db_start_write_local(), 0);
    std::memset(l, 0, sizeof *l);
    ASSERT_GT(db_start_setcur(n), 0);
    EXPECT_EQ(text(l->dst_operation), "SETVARL");
    EXPECT_EQ(text(l->dst_note), "checked");
    EXPECT_EQ(l->dst_button, 7);
}

class ThreadTableTest : public RemovalTablesTest {};

TEST_F(ThreadTableTest, SwitchedOffThreadsDoNothing) {
    set_threads(false);
    EXPECT_EQ(ThreadAddRecordToDatabase(10, "MSG10", 11, "MSG11", 0, "", 0, 0, 0), 0);
    EXPECT_EQ(count_thrd(), 0);
    _thrd* t = db_thrd_record();
    std::memcpy(t->res_id, db_system_code, 4);
    EXPECT_EQ(db_thrd_add(), 0);
    EXPECT_EQ(db_thrd_find(), 0);
    EXPECT_EQ(db_thrd_find_message(10, "MSG10", 0, 0, ""), 0);
    EXPECT_EQ(count_thrd(), 0);
}

TEST_F(ThreadTableTest, AnAnswerStartsAThreadOnce) {
    set_threads(true);
    EXPECT_EQ(ThreadAddRecordToDatabase(10, "MSG10", 11, "MSG11", 0, "", 0, 0, 0), 0);
    EXPECT_EQ(count_thrd(), 2);
    for (long n : {10L, 11L}) {
        SCOPED_TRACE(n);
        const std::string id = "MSG" + std::to_string(n);
        ASSERT_GT(db_thrd_find_message(n, id.c_str(), 0, 0, ""), 0);
        const _thrd& t = *db_thrd_record();
        EXPECT_EQ(text(t.dth_thread_id), "MSG10");
        EXPECT_EQ(std::string(t.dth_thread_number), "         10");
        EXPECT_EQ(text(t.dth_prev_id), "MSG10");
        EXPECT_EQ(std::string(t.dth_prev_number), "         10");
    }
    // The same answer again adds nothing.
    EXPECT_EQ(ThreadAddRecordToDatabase(10, "MSG10", 11, "MSG11", 0, "", 0, 0, 0), 0);
    EXPECT_EQ(count_thrd(), 2);
    // An answer to the answer joins the thread, with a reference when asked.
    EXPECT_EQ(ThreadAddRecordToDatabase(11, "MSG11", 12, "MSG12", 0, "", 0, 0, 1), 0);
    EXPECT_EQ(count_thrd(), 3);
    ASSERT_GT(db_thrd_find_message(12, "MSG12", 0, 0, ""), 0);
    const _thrd& t = *db_thrd_record();
    EXPECT_EQ(text(t.dth_thread_id), "MSG10");
    EXPECT_EQ(text(t.dth_prev_id), "MSG11");
    EXPECT_EQ(text(t.dth_ref_id), "MSG11");
    EXPECT_EQ(std::string(t.dth_ref_number), "         11");
}

TEST_F(ThreadTableTest, ArchiveMoveAndRename) {
    set_threads(true);
    ThreadAddRecordToDatabase(10, "MSG10", 11, "MSG11", 0, "", 0, 0, 0);
    const int record = db_thrd_find_message(11, "MSG11", 0, 0, "");
    ASSERT_GT(record, 0);
    EXPECT_GE(db_thrd_write_latest(3, 77, "ARC77"), 0);
    EXPECT_EQ(db_thrd_find_message(0, "", 3, 77, "ARC77"), record);
    EXPECT_EQ(db_thrd_find_message(0, "", 3, 78, "ARC77"), 0);
    EXPECT_EQ(std::string(db_thrd_record()->dth_archive).substr(0, 2), "3 ");

    EXPECT_GE(db_thrd_move_message(11, "MSG11", 21, "MSG21"), 0);
    EXPECT_EQ(db_thrd_find_message(11, "MSG11", 0, 0, ""), 0);
    EXPECT_EQ(db_thrd_find_message(21, "MSG21", 0, 0, ""), record);
    EXPECT_GE(db_thrd_rename_message(21, "MSG21", "MSG22"), 0);
    EXPECT_EQ(db_thrd_find_message(21, "MSG22", 0, 0, ""), record);
    EXPECT_EQ(db_thrd_rename_message(21, "NONE", "MSG23"), 0);
    EXPECT_EQ(count_thrd(), 2);
}

}  // namespace
