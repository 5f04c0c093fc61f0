// The sort table: the mirrors of users and messages field by field, their
// upkeep by action, the rights filter with and without the stop flag, the
// look-ups, the removal of a system's mirrors and the whiteboard and
// call-at changes of a user with its mirror.
#include "tests/database/directory_tables_fixture.h"

namespace {

using namespace directorytest;

class SortTest : public DirectoryTablesTest {
  protected:
    // The mirror of the user of record n, current; false when there is none.
    static bool mirror_of(int n) { return db_sort_find_staff(n) > 0; }
};

TEST_F(SortTest, AUserIsMirroredFieldByField) {
    stafftest::user u;
    u.pin = "1001";
    u.last = "Smith";
    u.first = "Ann";
    u.klass = "QRV";  // the second list class sorts as a list
    u.email = "ann@x.org";
    u.home = "5550001";
    u.work = "5550002";
    u.addition = "X12";
    u.membership = "NURSES";
    u.class_list = "WARD A";
    u.device1 = "PGR1";
    u.device2 = "PGR2";
    u.cell = "5550003";
    u.other = "5550004";
    u.call_at = "C";
    u.connection = "LINE1";
    const int n = add_mirrored_user(u);
    _staff& s = *db_staff_record();
    string_copy_pad(s.dsf_whiteboard, "OUT", sizeof s.dsf_whiteboard);
    s.dsf_whiteboard_time = 4242;
    string_copy_pad(s.dsf_sign_group, "LOBBY", sizeof s.dsf_sign_group);
    string_copy_pad(s.dsf_group2, "SECOND", sizeof s.dsf_group2);
    string_copy_pad(s.dsf_text_194, "DEPT", sizeof s.dsf_text_194);
    string_copy_pad(s.dsf_text_732, "GROUP", sizeof s.dsf_text_732);
    string_copy_pad(s.dsf_text_592, "F592", sizeof s.dsf_text_592);
    string_copy_pad(s.dsf_text_581, "F581", sizeof s.dsf_text_581);
    string_copy_pad(s.dsf_text_1000, "F1000", sizeof s.dsf_text_1000);
    string_copy_pad(s.dsf_text_1031, "F1031", sizeof s.dsf_text_1031);
    string_copy_pad(s.dsf_text_1068, "F1068", sizeof s.dsf_text_1068);
    s.dsf_opt_886[2] = 5;  // 888
    s.dsf_opt_763 = 6;
    s.dsf_opt_896[3] = 7;  // 899
    s.dsf_opt_1099 = 8;
    ASSERT_GE(db_staff_write(), 0);

    EXPECT_EQ(db_sort_add_update_delete(7, 0), 0);
    ASSERT_TRUE(mirror_of(n));
    const _sort& m = *db_sort_record();
    char recno[12];
    std::snprintf(recno, sizeof recno, "%11d", n);
    const struct {
        std::string got, want;
    } fields[] = {
        {std::string(m.dst_record), recno},
        {text(m.dst_sign_group), "LOBBY"},
        {text(m.dst_name1), "ANN"},
        {text(m.dst_name2), "SMITH"},
        {text(m.dst_name3), "ANN"},
        {text(m.dst_name4), "SMITH"},
        {text(m.dst_pin), "1001"},
        {text(m.dst_class), "LST"},
        {text(m.dst_text_290), "DEPT"},
        {text(m.dst_list1), "NURSES"},
        {text(m.dst_list2), "GROUP"},
        {text(m.dst_connection), "LINE1"},
        {text(m.dst_number), "F592"},
        {text(m.dst_email), "ann@x.org"},
        {text(m.dst_device1), "PGR1"},
        {text(m.dst_device2), "PGR2"},
        {text(m.dst_work_phone), "5550002"},
        {text(m.dst_cell_phone), "5550003"},
        {text(m.dst_text_515), "F581"},
        {text(m.dst_class_list), "WARD A"},
        {text(m.dst_whiteboard), "OUT"},
        {text(m.dst_home_phone), "5550001"},
        {text(m.dst_text_652), "F1000"},
        {text(m.dst_text_683), "F1031"},
        {text(m.dst_call_at), "C"},
        {text(m.dst_text_716), "F1068"},
        {text(m.dst_other_phone), "5550004"},
        {text(m.dst_work_addition), "X12"},
        {text(m.dst_group2), "SECOND"},
        {std::string(m.dst_msg_kind), "  "},
        {std::string(m.dst_directory), std::string(30, ' ')},
        {std::string(m.dst_restrict_list), std::string(30, ' ')},
    };
    for (const auto& f : fields) EXPECT_EQ(f.got, f.want);
    EXPECT_EQ(m.dst_kind, 7);
    EXPECT_EQ(m.dst_zero, 0);
    EXPECT_EQ(m.dst_whiteboard_time, 4242);
    EXPECT_EQ(m.dst_opt_888, 5);
    EXPECT_EQ(m.dst_opt_763, 6);
    EXPECT_EQ(m.dst_opt_899, 7);
    EXPECT_EQ(m.dst_opt_1099, 8);
    // The add stamped the descending key of the current time.
    char key[12];
    datetime_now_dtsec(key);
    db_descending_key(key);
    EXPECT_EQ(std::string(m.dst_sort), std::string(key));
}

TEST_F(SortTest, AMessageIsMirroredWithItsSummary) {
    const struct {
        const char* text_1356;
        std::string summary;
    } cases[] = {
        // A blank summary field: lines 1 to 3, 13 and 14 joined, cut at 70.
        {"", "L1L2L3" + std::string(64, 'M')},
        {"SHORT TEXT", "SHORT TEXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text_1356);
        const int n = add_message("SENDER");
        _bann& b = *db_bann_record();
        string_copy_pad(b.dbn_kind, "AL", sizeof b.dbn_kind);
        string_copy_pad(b.dbn_directory, "FIRE", sizeof b.dbn_directory);
        string_copy_pad(b.dbn_sign_group, "LOBBY", sizeof b.dbn_sign_group);
        string_copy_pad(b.dbn_restrict_list, "STAFF ONLY", sizeof b.dbn_restrict_list);
        string_copy_pad(b.dbn_audio_group, "SPEAKERS", sizeof b.dbn_audio_group);
        std::memset(b.dbn_text, 0, sizeof b.dbn_text);
        std::memset(b.dbn_text_more, 0, sizeof b.dbn_text_more);
        std::memcpy(b.dbn_text, "L1", 2);
        std::memcpy(b.dbn_text + 70, "L2", 2);
        std::memcpy(b.dbn_text + 140, "L3", 2);
        std::memset(b.dbn_text_more, 'M', 40);
        std::memset(b.dbn_text_more + 70, 'M', 40);
        std::memset(b.dbn_text_1356, 0, sizeof b.dbn_text_1356);
        std::memcpy(b.dbn_text_1356, c.text_1356, std::strlen(c.text_1356));
        b.dbn_opt_1511 = 'Y';
        db_bann_write();
        db_sort_add_update_delete(8, 2);
        db_sort_setkey(6);
        _sort& s = *db_sort_record();
        std::memcpy(s.res_id, db_system_code, 4);
        tables::put_recno(s.dst_record, n);
        s.dst_kind = 8;
        s.dst_zero = 0;
        ASSERT_GT(db_sort_find(), 0);
        EXPECT_EQ(s.dst_kind, 8);
        EXPECT_EQ(std::string(s.dst_summary), c.summary);
        EXPECT_EQ(text(s.dst_name1), "FIRE DRILL");
        EXPECT_EQ(text(s.dst_name4), "FIRE");
        EXPECT_EQ(text(s.dst_directory), "FIRE");
        EXPECT_EQ(text(s.dst_class), "MSG");
        EXPECT_EQ(text(s.dst_msg_kind), "AL");
        EXPECT_EQ(text(s.dst_sign_group), "LOBBY");
        EXPECT_EQ(text(s.dst_restrict_list), "STAFF ONLY");
        EXPECT_EQ(text(s.dst_group2), "SPEAKERS");
        EXPECT_EQ(std::string(s.dst_pin), std::string(10, ' '));
        EXPECT_EQ(s.dst_email[0], 0);
    }
}

TEST_F(SortTest, ActionsReplaceOrOnlyDelete) {
    stafftest::user u;
    u.pin = "1001";
    const int n = add_mirrored_user(u);
    const struct {
        int action;
        bool mirrored;
    } cases[] = {{0, true}, {2, true}, {1, false}, {0, true}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        ASSERT_GT(db_staff_setcur(n), 0);
        db_sort_add_update_delete(7, c.action);
        EXPECT_EQ(count_sort(), c.mirrored ? 1 : 0);
        EXPECT_EQ(mirror_of(n), c.mirrored);
    }
}

TEST_F(SortTest, UsersThatAskForNoMirrorGetNoneAndOtherKindsAreLogged) {
    stafftest::user u;
    u.pin = "1001";
    add_mirrored_user(u, 0);  // option 898 clear
    db_sort_add_update_delete(7, 0);
    u.pin = "1002";
    add_mirrored_user(u);
    db_staff_record()->dsf_opt_1063 = 1;
    db_staff_write();
    db_sort_add_update_delete(7, 0);
    add_message("SENDER");  // option 1511 not a yes
    db_sort_add_update_delete(8, 0);
    EXPECT_EQ(count_sort(), 0);
    u.pin = "1003";
    add_mirrored_user(u);
    db_sort_add_update_delete(7, 0);
    ASSERT_EQ(count_sort(), 1);
    EXPECT_EQ(db_sort_add_update_delete(5, 1), 0);
    EXPECT_TRUE(logged("Case not supported in db_sort_add_update_delete 5."));
    EXPECT_EQ(count_sort(), 1);
}

TEST_F(SortTest, TheFilterStepsPastHiddenMirrorsUnlessStopped) {
    stafftest::user u;
    u.pin = "1001";
    u.class_list = "HIDDEN";
    add_mirrored_user(u);
    db_sort_add_update_delete(7, 0);
    u.pin = "1002";
    add_mirrored_user(u);
    db_sort_add_update_delete(7, 0);
    u.pin = "1003";
    u.class_list = "OPEN";
    add_mirrored_user(u);
    db_sort_add_update_delete(7, 0);
    refused().insert("HIDDEN");
    const auto first_pin = [] {
        db_sort_setkey(7);
        _sort& s = *db_sort_record();
        std::memcpy(s.res_id, db_system_code, 4);
        std::memset(s.dst_pin, 0, sizeof s.dst_pin);
        return db_sort_find() > 0 ? text(s.dst_pin) : std::string("none");
    };
    EXPECT_EQ(first_pin(), "1003");
    // Walking back from the visible one passes the hidden ones too.
    EXPECT_LE(db_sort_prev(), 0);
    db_sort_set_stop();
    EXPECT_EQ(first_pin(), "1001");
    db_sort_clear_stop();
}

TEST_F(SortTest, LookUpsAndTheRemovalOfASystem) {
    stafftest::user u;
    u.pin = "1001";
    const int n = add_mirrored_user(u);
    db_sort_add_update_delete(7, 0);
    u.pin = "2001";
    u.code = "XYZ";
    add_user(u);
    // A mirror of another system.
    _sort& s = *db_sort_record();
    std::memset(&s, 0, sizeof s);
    std::memcpy(s.res_id, "XYZ", 4);
    s.dst_kind = 7;
    tables::put(s.dst_pin, "2001");
    db_sort_add();
    EXPECT_EQ(db_sort_find_pin("1001"), 1);
    EXPECT_EQ(db_sort_find_pin("2001"), 0);
    EXPECT_EQ(db_sort_find_pin("1002"), 0);
    // A failed request leaves the buffer as filled for the search: not found.
    isam_sqlite_inject_error(ISAM_ERR_IO, 1);
    EXPECT_EQ(db_sort_find_pin("1001"), 0);
    isam_sqlite_inject_error(0, 0);
    db_sort_setkey(1);
    EXPECT_GT(db_sort_find_staff(n), 0);
    EXPECT_EQ(db_sort_find_staff(n + 100), 0);
    EXPECT_EQ(db_sort_delete_system(), 1);
    EXPECT_EQ(count_sort(), 1);  // the other system's mirror stays
}

TEST_F(SortTest, AWhiteboardChangeRewritesUserAndMirrorAndQueuesOneWC) {
    stafftest::user u;
    u.pin = "1001";
    const int n = add_mirrored_user(u);
    db_sort_add_update_delete(7, 0);
    EXPECT_EQ(StaffSetWhiteboardStatus("1001", "IN"), 1);
    ASSERT_EQ(db_staff_find_pin("1001"), 1);
    const long now = voicetest::kNow;
    EXPECT_EQ(std::string(db_staff_record()->dsf_whiteboard), "IN  ");
    EXPECT_EQ(db_staff_record()->dsf_whiteboard_time, now);
    ASSERT_TRUE(mirror_of(n));
    EXPECT_EQ(std::string(db_sort_record()->dst_whiteboard), "IN  ");
    EXPECT_EQ(db_sort_record()->dst_whiteboard_time, now);
    ASSERT_EQ(count_wtc_of("WC"), 1);
    db_wtc_start_raw();
    EXPECT_EQ(db_wtc_record()->dwc_record_num, n);
    EXPECT_EQ(std::string(db_wtc_record()->dwc_msg_source, 2), "BB");
    EXPECT_EQ(std::string(db_wtc_record()->dwc_msg_destin, 2), "BB");
    // Unknown users and users without a mirror change nothing more.
    EXPECT_EQ(StaffSetWhiteboardStatus("9999", "IN"), 0);
    u.pin = "1002";
    add_mirrored_user(u, 0);
    EXPECT_EQ(StaffSetWhiteboardStatus("1002", "OUT"), 0);
    EXPECT_EQ(count_wtc_of("WC"), 1);
}

TEST_F(SortTest, CallAtTakesTheFirstLetterAndAnEmptyCodeStoresNul) {
    stafftest::user u;
    u.pin = "1001";
    const int n = add_mirrored_user(u);
    db_sort_add_update_delete(7, 0);
    const struct {
        const char* code;
        char stored;
    } cases[] = {{"Cell", 'C'}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(StaffSetCallAt("1001", c.code), 1);
        ASSERT_EQ(db_staff_find_pin("1001"), 1);
        EXPECT_EQ(db_staff_record()->dsf_call_at[0], c.stored);
        ASSERT_TRUE(mirror_of(n));
        EXPECT_EQ(db_sort_record()->dst_call_at[0], c.stored);
    }
    EXPECT_EQ(count_wtc_of("WC"), 0);
    EXPECT_EQ(StaffSetCallAt("9999", "C"), 0);
}

}  // namespace
