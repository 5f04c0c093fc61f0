// Tests of the list rights test: the rights user, the class ranks, the
// restricting distribution list, the selectors of user, sort and message
// records, the organisation exception, and the same seeded lists, messages
// and users seen through the step filters of the list, message and staff
// tables once the message support has registered the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/tables/messages/bann.h"
#include "database/tables/people/sort.h"
#include "database/tables/people/staff_lookups.h"
#include "messages/message_lookups.h"
#include "tests/messages/lists_fixture.h"

namespace {

using listtest::list_seed;
using listtest::ListsTest;
using listtest::user_seed;

class ListRightsTest : public ListsTest {
  protected:
    void SetUp() override {
        ListsTest::SetUp();
        add_user({"RIGHTS", "USER", "RITA", "CL1", "ACME"});
        add_user({"OTHER", "USER", "OTTO", "CL2", "BETA"});
        add_header({"INNER", 8});
        add_person("INNER", "RIGHTS", 1);
        add_header({"OUTER", 2, "ACME", "SALES"});  // RIGHTS is not in sales
        add_header({"EXCLUDING", 0});
        add_person("EXCLUDING", "RIGHTS", 2);
    }
    void TearDown() override {
        db_register_table_services(nullptr);
        ListsTest::TearDown();
    }
};

TEST_F(ListRightsTest, ABlankRightsUserMayUseEverything) {
    add_list({LIST_DIRECTORY, "TOP", "MGR", "EXCLUDING"});
    for (int kind : {1, 2, 3, 5, 7, 11, 17, 18, 2048, 4096})
        EXPECT_EQ(ListUserMayUse(kind, "TOP", ""), 1) << kind;
    ListSetRightsUser("OTHER", "GUC");
    EXPECT_EQ(ListUserMayUse(7, "TOP", ""), 1);  // a kind the test does not look up
    EXPECT_EQ(ListUserMayUse(2, "TOP", ""), 0);
}

TEST_F(ListRightsTest, ClassRanks) {
    const struct {
        const char* user;
        const char* list;
        int answer;
    } cases[] = {
        {"CL1", "CL1", 1},
        {"CL1", "CL2", 1},
        {"CL1", "DIR", 1},
        {"CL2", "CL1", 0},
        {"CL2", "CL2", 1},
        {"MGR", "CL1", 1},
        {"MGR", "DIR", 1},
        {"MGR", "ZZZ", 0},
        {"MGR", "", 1},
        {"GUC", "", 1},
        {"DIR", "DIR", 1},
        {"DIR", "GUC", 0},
        // A class the table does not know ranks below every class.
        {"ZZZ", "DIR", 0},
        {"ZZZ", "", 0},
        {"ZZZ", "MGR", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "GROUP " + std::to_string(n++);
        add_list({LIST_GROUP, name.c_str(), c.list});
        add_list({LIST_SIGN_GROUP, name.c_str(), c.list});
        ListSetRightsUser("RIGHTS", c.user);
        // Groups (kind 14) are not looked up; sign groups are.
        EXPECT_EQ(ListUserMayUse(LIST_GROUP, name.c_str(), ""), 1);
        EXPECT_EQ(ListUserMayUse(LIST_SIGN_GROUP, name.c_str(), ""), c.answer)
            << c.user << " on " << c.list;
    }
}

TEST_F(ListRightsTest, RestrictingListDecidesForTheClassesThatPass) {
    add_list({LIST_DIRECTORY, "MEMBERS ONLY", "DIR", "INNER"});
    add_list({LIST_DIRECTORY, "SALES ONLY", "DIR", "OUTER"});
    add_list({LIST_DIRECTORY, "NOT ME", "DIR", "EXCLUDING"});
    add_list({LIST_DIRECTORY, "GHOST", "DIR", "NO SUCH LIST"});
    add_list({LIST_DIRECTORY, "OPEN", "DIR"});
    ListSetRightsUser("RIGHTS", "CL1");
    EXPECT_EQ(ListUserMayUse(LIST_DIRECTORY, "MEMBERS ONLY", ""), 1);
    EXPECT_EQ(ListUserMayUse(LIST_DIRECTORY, "SALES ONLY", ""), 0);  // not a logical member
    EXPECT_EQ(ListUserMayUse(LIST_DIRECTORY, "NOT ME", ""), 0);      // excluded
    EXPECT_EQ(ListUserMayUse(LIST_DIRECTORY, "GHOST", ""), 1);       // the list does not exist
    EXPECT_EQ(ListUserMayUse(LIST_DIRECTORY, "OPEN", ""), 1);
    EXPECT_EQ(ListUserMayUse(LIST_DIRECTORY, "MISSING", ""), 1);  // no such directory
    ListSetRightsUser("OTHER", "CL1");
    EXPECT_EQ(ListUserMayUse(LIST_DIRECTORY, "MEMBERS ONLY", ""), 0);
    EXPECT_EQ(ListUserMayUse(LIST_DIRECTORY, "NOT ME", ""), 1);  // a sort-kind-0 list
    ListSetRightsUser("SYSADMIN", "MGR");
    EXPECT_EQ(ListUserMayUse(LIST_DIRECTORY, "MEMBERS ONLY", ""), 1);
    EXPECT_EQ(list_filter_off, 0);  // the switch is off again on every way out
}

TEST_F(ListRightsTest, SelectorsOfUserSortAndMessageRecords) {
    ListSetRightsUser("RIGHTS", "CL1");
    // Selector 2048: the name is a message's restricting list.
    EXPECT_EQ(ListUserMayUse(2048, "   ", ""), 1);
    EXPECT_EQ(ListUserMayUse(2048, "INNER", ""), 1);
    EXPECT_EQ(ListUserMayUse(2048, "EXCLUDING", ""), 0);

    // Selector 3: a list-class user stands for the second list of its list.
    add_header({"LST HOME", 0, "", "", "", "", "EXCLUDING"});
    add_user({"LIST1", "LIST", "ONE", "LST", "", "", "", "LST HOME"});
    ASSERT_EQ(db_staff_find_pin("LIST1"), 1);
    EXPECT_EQ(ListUserMayUse(3, "", ""), 0);         // tested against EXCLUDING
    EXPECT_EQ(ListUserMayUseByOwner(3, "", ""), 1);  // LST HOME as it stands
    add_user({"PLAIN", "PLAIN", "ONE", "GUC", "", "", "", "EXCLUDING"});
    ASSERT_EQ(db_staff_find_pin("PLAIN"), 1);
    EXPECT_EQ(ListUserMayUse(3, "", ""), 0);
    EXPECT_EQ(std::string(db_staff_record()->dsf_pin, 5), "PLAIN");  // the user stays current

    // Selector 17: the registered sort record's class and list.
    EXPECT_EQ(ListUserMayUse(17, "", ""), 1);  // none registered
    unsigned char sort[1028] = {};
    std::memcpy(sort + 284, "GUC", 4);
    listtest::fill(*reinterpret_cast<char(*)[31]>(sort + 526), "EXCLUDING");
    ListSetSortRecord(sort);
    EXPECT_EQ(ListUserMayUse(17, "", ""), 0);
    listtest::fill(*reinterpret_cast<char(*)[31]>(sort + 526), "INNER");
    EXPECT_EQ(ListUserMayUse(17, "", ""), 1);

    // Without a registered record, the sort table's own buffer is tested.
    ListSetSortRecord(nullptr);
    dbtest::root().write("home/tollgar/tollgar.cfg", "SORTISAM /home/tollgar/database/sortisam\n");
    ASSERT_EQ(db_sort_init(), 0);
    _sort* s = db_sort_record();
    std::memcpy(s->dst_class, "GUC", 4);
    listtest::fill(s->dst_class_list, "EXCLUDING");
    EXPECT_EQ(ListUserMayUse(17, "", ""), 0);
    listtest::fill(s->dst_class_list, "INNER");
    EXPECT_EQ(ListUserMayUse(17, "", ""), 1);
    db_sort_close();
}

TEST_F(ListRightsTest, OrganisationException) {
    add_list({LIST_ORGANISATION, "ACME", "DIR", "EXCLUDING", "", "ACME CORP"});
    ListSetRightsUser("RIGHTS", "CL1");
    EXPECT_EQ(ListUserMayUse(LIST_ORGANISATION, "ACME", ""), 0);
    string_copy_max(acting_user.organisation, "ACME CORP", sizeof acting_user.organisation);
    EXPECT_EQ(ListUserMayUse(LIST_ORGANISATION, "ACME", ""), 1);
    EXPECT_EQ(ListUserMayUseByOwner(LIST_ORGANISATION, "ACME", ""), 1);  // owner list blank
}

TEST_F(ListRightsTest, ByOwnerTestsTheOwnerList) {
    add_list({LIST_DIRECTORY, "OWNED", "DIR"});
    listtest::fill(db_list_record()->dls_owner_list, "EXCLUDING");
    db_list_write();
    add_list({LIST_AUDIO_GROUP, "ZONE", "DIR"});
    listtest::fill(db_list_record()->dls_owner_list, "EXCLUDING");
    db_list_write();
    ListSetRightsUser("RIGHTS", "CL1");
    EXPECT_EQ(ListUserMayUse(LIST_DIRECTORY, "OWNED", ""), 1);
    EXPECT_EQ(ListUserMayUseByOwner(LIST_DIRECTORY, "OWNED", ""), 0);
    EXPECT_EQ(ListUserMayUseByOwner(LIST_AUDIO_GROUP, "ZONE", ""), 1);  // not looked up
}

TEST_F(ListRightsTest, TheListFilterHidesWhatTheRightsUserMayNotUse) {
    const int open = add_list({LIST_DIRECTORY, "A OPEN"});
    const int hidden = add_list({LIST_DIRECTORY, "B HIDDEN", "DIR", "EXCLUDING"});
    const int high = add_list({LIST_DIRECTORY, "C HIGH", "MGR"});
    const int last = add_list({LIST_DIRECTORY, "D MEMBERS", "DIR", "INNER"});
    messages_register_table_services();
    ListSetRightsUser("RIGHTS", "CL1");

    EXPECT_EQ(ListFindDirectory("A OPEN"), open);
    EXPECT_EQ(ListFindDirectory("B HIDDEN"), 0);
    EXPECT_EQ(ListFindDirectory("C HIGH"), 0);
    EXPECT_EQ(ListFindDirectoryUnfiltered("B HIDDEN"), hidden);
    EXPECT_EQ(ListFindNameUnfiltered(LIST_DIRECTORY, "C HIGH"), high);

    // A filtered walk steps over the hidden lists and goes on from where it was.
    db_list_setkey(0);
    _list* l = db_list_record();
    std::memset(l, 0, sizeof *l);
    std::memcpy(l->res_id, "ABC", 4);
    l->dls_kind = LIST_DIRECTORY;
    std::vector<int> seen;
    for (int r = db_list_find(); r > 0 && l->dls_kind == LIST_DIRECTORY; r = db_list_next())
        seen.push_back(db_list_getcur());
    EXPECT_EQ(seen, (std::vector<int>{open, last}));

    ListRightsFilterSuspend();
    EXPECT_EQ(ListFindDirectory("B HIDDEN"), hidden);
    ListRightsFilterResume();
    EXPECT_EQ(ListFindDirectory("B HIDDEN"), 0);
    ListSetRightsUser("", "");
    EXPECT_EQ(ListFindDirectory("C HIGH"), high);
}

TEST_F(ListRightsTest, TheMessageFilterHidesRestrictedMessages) {
    add_list({LIST_SIGN_GROUP, "LOBBY", "MGR"});
    add_message({"DRILLS", "LF", "OPEN"});
    add_message({"DRILLS", "LF", "SECRET"});
    listtest::fill(db_bann_record()->dbn_restrict_list, "EXCLUDING");
    db_bann_write();
    add_message({"DRILLS", "LF", "LOBBY ONLY"});
    listtest::fill(db_bann_record()->dbn_sign_group, "LOBBY");
    db_bann_write();
    messages_register_table_services();
    ListSetRightsUser("RIGHTS", "CL1");
    EXPECT_GT(BannerFindMessage("DRILLS", "LF", "OPEN"), 0);
    EXPECT_EQ(BannerFindMessage("DRILLS", "LF", "SECRET"), 0);
    EXPECT_EQ(BannerFindMessage("DRILLS", "LF", "LOBBY ONLY"), 0);  // its sign group is MGR's
    ListSetRightsUser("OTHER", "MGR");
    EXPECT_GT(BannerFindMessage("DRILLS", "LF", "SECRET"), 0);
    EXPECT_GT(BannerFindMessage("DRILLS", "LF", "LOBBY ONLY"), 0);
}

TEST_F(ListRightsTest, TheStaffFilterHidesUsersOfARefusedList) {
    add_user({"MEMBER", "MEMBER", "MO", "GUC", "", "", "", "INNER"});
    add_user({"OUTSIDE", "OUTSIDE", "OLA", "GUC", "", "", "", "EXCLUDING"});
    messages_register_table_services();
    ListSetRightsUser("RIGHTS", "CL1");
    EXPECT_EQ(db_staff_find_pin("MEMBER"), 1);
    EXPECT_EQ(db_staff_find_pin("OUTSIDE"), 0);
    char list[31];
    EXPECT_EQ(staff_resolve_class_list("MEMBER", list), 1);  // the registered resolver
    EXPECT_EQ(std::string(list), std::string("INNER") + std::string(25, ' '));
}

// A rights test whose tables cannot be read refuses: wherever a read of the
// list, distribution or staff table fails during it, at each read in turn,
// the object is not usable (a restricted one stays closed, an open one is
// refused too) and the refusal is logged; with every read answered, the
// answers are the usual ones.
TEST_F(ListRightsTest, ATestWhoseTablesCannotBeReadRefuses) {
    add_list({LIST_DIRECTORY, "MEMBERS ONLY", "DIR", "INNER"});
    add_list({LIST_DIRECTORY, "NOT ME", "DIR", "EXCLUDING"});
    add_list({LIST_DIRECTORY, "SALES ONLY", "DIR", "OUTER"});
    add_list({LIST_SIGN_GROUP, "HIGH", "MGR"});
    const struct {
        int kind;
        const char* name;
        int answer;  // with every read answered
    } cases[] = {
        {LIST_DIRECTORY, "MEMBERS ONLY", 1},
        {LIST_DIRECTORY, "NOT ME", 0},
        {LIST_DIRECTORY, "SALES ONLY", 0},
        {LIST_SIGN_GROUP, "HIGH", 0},
        {2048, "EXCLUDING", 0},
        {2048, "INNER", 1},
    };
    ListSetRightsUser("RIGHTS", "CL1");
    for (const char* table : {"LIST", "DIST", "STAF"})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(table) + ": " + c.name);
            listtest::each_failed_read(
                table, [&] { return ListUserMayUse(c.kind, c.name, ""); },
                [&](bool met, int answer) {
                    if (!met) {
                        EXPECT_EQ(answer, c.answer);
                        return;
                    }
                    EXPECT_EQ(answer, 0) << "a failed read let the rights test through";
                    EXPECT_TRUE(listtest::logged("could not be read")) << "no refusal logged";
                    listtest::log_lines().clear();
                });
            EXPECT_EQ(list_filter_off, 0);
        }
}

// The message filter with a rights user set: a restricted message stays
// hidden when the distribution list that restricts it cannot be read, so a
// launch that finds it by name finds nothing; with the reads answered a
// member finds it.
TEST_F(ListRightsTest, AMessageWhoseRestrictionCannotBeReadStaysHidden) {
    add_message({"DRILLS", "LF", "NOT FOR RIGHTS"});
    listtest::fill(db_bann_record()->dbn_restrict_list, "EXCLUDING");
    db_bann_write();
    add_message({"DRILLS", "LF", "FOR MEMBERS"});
    listtest::fill(db_bann_record()->dbn_restrict_list, "INNER");
    db_bann_write();
    messages_register_table_services();
    ListSetRightsUser("RIGHTS", "CL1");
    int met = listtest::each_failed_read(
        "DIST", [] { return BannerFindMessage("DRILLS", "LF", "NOT FOR RIGHTS"); },
        [](bool, int found) { EXPECT_EQ(found, 0) << "a failed read showed a restricted message"; });
    EXPECT_GT(met, 0);
    met = listtest::each_failed_read(
        "DIST", [] { return BannerFindMessage("DRILLS", "LF", "FOR MEMBERS"); },
        [](bool failed, int found) {
            if (failed)
                EXPECT_EQ(found, 0);
            else
                EXPECT_GT(found, 0);
        });
    EXPECT_GT(met, 0);
}

TEST_F(ListRightsTest, RegistrationKeepsTheOtherEntries) {
    table_services s{};
    s.stream_delete_records = [](int n) { return n * 2; };
    db_register_table_services(&s);
    messages_register_table_services();
    EXPECT_EQ(table_stream_delete_records(21), 42);
    EXPECT_EQ(db_table_services().list_user_may_use, &ListUserMayUse);
    EXPECT_EQ(db_table_services().distribution_resolve_class_list, &DistributionResolveClassList);
    EXPECT_EQ(db_table_services().find_owner_group, &ListFindOwnerGroup);
    EXPECT_EQ(db_table_services().create_list_type, &CreateListType);
    // Through the registry, the owner group of user creation is created and found.
    EXPECT_EQ(table_find_owner_group("ADMINISTRATION"), 0);
    EXPECT_GT(table_create_list_type(5, "ADMINISTRATION", "", 31, "ADMINISTRATION", 32), 0);
    EXPECT_GT(table_find_owner_group("ADMINISTRATION"), 0);
}

}  // namespace
