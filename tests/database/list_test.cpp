// The list table (cursor filter, local delete) and the class operations.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "database/tables/people/list.h"
#include "tests/database/modules_fixture.h"

namespace {

using dbtest::fill;

class ListTest : public dbtest::ModulesTest {
  protected:
    void SetUp() override {
        ModulesTest::SetUp();
        ASSERT_EQ(db_list_init(), 0);
        list_filter_off = 0;
    }
    void TearDown() override {
        db_list_close();
        ModulesTest::TearDown();
    }
    static int add(int kind, const char* name, int voice = 0) {
        _list* l = db_list_record();
        std::memset(l, 0, sizeof *l);
        std::memcpy(l->res_id, "ABC", 4);
        l->dls_kind = static_cast<uint8_t>(kind);
        fill(l->dls_name, name);
        fill(l->dls_owner, "OWNER");
        l->dls_voice_flag = voice;
        return db_list_add();
    }
};

std::vector<std::string> g_asked;
int refuse_b(int, const char* name, const char* owner) {
    g_asked.push_back(std::string(name).substr(0, 1) + "/" + std::string(owner).substr(0, 5));
    return name[0] != 'B';
}

TEST(ListRecord, Layout) {
    EXPECT_EQ(sizeof(_list), 660u);
    EXPECT_EQ(offsetof(_list, dls_voice_flag), 412u);
    EXPECT_EQ(offsetof(_list, dls_owner), 572u);
    EXPECT_EQ(sizeof(_class), 2436u);
    EXPECT_EQ(offsetof(_class, dcl_membership), 1672u);
}

TEST_F(ListTest, FilterStepsOverListsTheUserMayNotUse) {
    add(1, "A");
    add(1, "B");
    add(1, "C");
    table_services s{};
    s.list_user_may_use = refuse_b;
    db_register_table_services(&s);
    g_asked.clear();
    _list* l = db_list_record();
    std::memcpy(l->res_id, "ABC", 4);
    l->dls_kind = 1;
    fill(l->dls_name, "B");
    ASSERT_GT(db_list_find(), 0);
    EXPECT_EQ(l->dls_name[0], 'C');
    EXPECT_EQ(g_asked, (std::vector<std::string>{"B/OWNER", "C/OWNER"}));
    ASSERT_GT(db_list_prev(), 0);
    EXPECT_EQ(l->dls_name[0], 'A');
    g_asked.clear();
    EXPECT_EQ(db_list_skip_hidden(KCMD_FIND, 0), 0);
    EXPECT_TRUE(g_asked.empty());
    list_filter_off = 1;
    fill(l->dls_name, "B");
    ASSERT_GT(db_list_find(), 0);
    EXPECT_EQ(l->dls_name[0], 'B');
}

TEST_F(ListTest, DeleteRemovesTheVoiceFileOfItsKind) {
    struct Case {
        int kind, voice;
        const char* part;
        bool removed;
    } cases[] = {
        {1, 0, "destin", false}, {1, 1, "destin", true}, {2, 1, "dir", true},
        {20, 1, "dir", true},    {5, 1, "dir", false},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string name = "L" + std::to_string(i++);
        ASSERT_GT(add(c.kind, name.c_str(), c.voice), 0);
        const int n = db_list_getcur();
        const std::string file =
            "home/tollgar/record/" + std::string(c.part) + "." + std::to_string(n) + ".zad";
        dbtest::root().write(file, "v");
        EXPECT_GE(db_list_delete(), 0);
        EXPECT_EQ(std::ifstream(dbtest::root().file(file)).good(), !c.removed) << name;
        EXPECT_EQ(db_list_setcur(n), 0);
    }
}

TEST_F(ListTest, OverAFailedLinkRequestsGiveMinusOne) {
    db_list_close();
    talvik_link_mode = 2;
    ASSERT_EQ(db_list_init(), 0);
    EXPECT_EQ(db_list_find(), -1);
    EXPECT_EQ(db_list_start_raw(), -1);
    EXPECT_EQ(db_list_delete(), -1);
}

class ClassTest : public dbtest::ModulesTest {
  protected:
    void SetUp() override {
        ModulesTest::SetUp();
        ASSERT_EQ(db_class_init(), 0);
        std::memset(&source_, 0, sizeof source_);
        fill(source_.dcl_name, "TEAM");
        fill(source_.dcl_name2, "SECOND");
        fill(source_.dcl_number, "42");
        fill(source_.dcl_membership, "MEMBERS");
        std::snprintf(source_.dcl_time1, 12, "%11d", 100);
        std::snprintf(source_.dcl_time2, 12, "%11d", 200);
    }
    void TearDown() override {
        db_class_close();
        ModulesTest::TearDown();
    }
    static int count() {
        int n = 0;
        for (int r = db_class_start(); r > 0 && n < 100; r = db_class_next()) ++n;
        return n;
    }
    _class source_{};
};

TEST_F(ClassTest, NextFreePinCountsFromTheCounter) {
    char pin[12];
    class_set_pin_counter(1500);
    EXPECT_STREQ(class_next_free_pin(pin), "1500");
    EXPECT_EQ(class_pin_counter(), 1501);
}

TEST_F(ClassTest, DerivedCodeIsFiveCharactersPaddedToTen) {
    char a[11], b[11], c[11];
    class_derive_code("1234XYZ", a);
    class_derive_code("1234ABC", b);
    class_derive_code("9999", c);
    EXPECT_EQ(std::strlen(a), 10u);
    EXPECT_STREQ(a, b);  // only the first four characters count
    EXPECT_STRNE(a, c);
    EXPECT_EQ(std::string(a).find_first_not_of("0123456789"), 5u);
}

TEST_F(ClassTest, HeaderFindNeverWritesAndCreateAddsThenRewrites) {
    EXPECT_EQ(class_find_or_add_header(0, &source_, "TEXT", "P1"), 0);
    EXPECT_EQ(count(), 0);
    const long h = class_find_or_add_header(1, &source_, "TEXT", "P1");
    ASSERT_GT(h, 0);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(class_find_or_add_header(0, &source_, "TEXT", "P1"), h);
    EXPECT_EQ(class_find_or_add_header(0, &source_, "TEXT      ", "P1"), h);  // padded
    EXPECT_EQ(class_find_or_add_header(0, &source_, "TEXT2", "P1"), 0);       // next differs
    EXPECT_EQ(class_find_or_add_header(1, &source_, "TEXT", "P1"), h);
    EXPECT_EQ(count(), 1);
    ASSERT_EQ(db_class_setcur(static_cast<int>(h)), h);
    char want[12];
    std::snprintf(want, sizeof want, "%11d", 1999999999 - 200);
    EXPECT_STREQ(db_class_record()->dcl_time2_key, want);
    std::memcpy(db_system_code, "ABD", 4);
    EXPECT_EQ(class_find_or_add_header(0, &source_, "TEXT", "P1"), 0);  // another system
}

TEST_F(ClassTest, MembersAreAddedFoundAndDeletedByPin) {
    char header[12];
    std::snprintf(header, sizeof header, "%11d", 9);
    ASSERT_GT(class_add_member("P1", &source_, header), 0);
    ASSERT_GT(class_add_member("P2", &source_, header), 0);
    std::snprintf(header, sizeof header, "%11d", 8);
    ASSERT_GT(class_add_member("P1", &source_, header), 0);
    const _class* c = db_class_record();
    EXPECT_EQ(c->dcl_time1[0], 0);
    EXPECT_EQ(c->dcl_last_name[0], 0);  // the staff table does not know the PIN

    EXPECT_EQ(class_is_member(9, "P2"), 1);
    EXPECT_EQ(class_is_member(9, "P2        "), 1);
    EXPECT_EQ(class_is_member(8, "P2"), 0);
    EXPECT_EQ(class_is_member(9, "P3"), 0);
    EXPECT_EQ(class_is_member(9, "  "), 0);

    EXPECT_EQ(class_delete_members("P1"), 0);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(class_is_member(9, "P2"), 1);
    EXPECT_EQ(class_delete_members("P1"), 0);  // nothing left: the walk ends
    EXPECT_EQ(count(), 1);

    talvik_link_mode = 2;
    EXPECT_EQ(class_is_member(9, "P2"), 0);
    EXPECT_EQ(class_delete_members("P2"), 0);
}

}  // namespace
