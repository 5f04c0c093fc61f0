// Look-ups of users and the supervisor chain on the SQLite engine: each
// look-up as one table of cases (hit, a near miss, another system's user,
// blank input that asks nothing, padded and unpadded input), the key kept
// for the caller, the back-quote retry, the name-in-use test, and the walk
// up the reports-to chain with its loops, gaps and long chains.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "database/tables/messages/bann.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/people/staff_table.h"
#include "tests/database/staff_fixture.h"

namespace {

using stafftest::StaffTest;
using stafftest::user;

class StaffLookupTest : public StaffTest {
  protected:
    void SetUp() override {
        StaffTest::SetUp();
        add_user({.pin = "1001",
                  .last = "Smith",
                  .first = "Anna",
                  .short_name = "anna",
                  .email = "anna@x.org",
                  .home = "5550001",
                  .work = "5550101",
                  .addition = "77",
                  .alt_id = "Ab-12",
                  .message_group = "NIGHT SHIFT"});
        add_user({.pin = "1002",
                  .last = "Smith",
                  .first = "Bob",
                  .email = "bob@x.org",
                  .home = "5550002",
                  .work = "5550102",
                  .addition = "78",
                  .alt_id = "cd-34"});
        add_user({.pin = "1000", .last = "O'Brien", .first = "Dan"});
        add_user({.pin = "_55", .last = "Link", .first = "User"});
        add_user({.pin = "_GPA7", .last = "Guest", .first = "User"});
        add_user({.pin = "1003",
                  .last = "Jones",
                  .first = "Cara",
                  .email = "cara@x.org",
                  .home = "5550003",
                  .work = "5550103",
                  .addition = "79",
                  .alt_id = "EF-56",
                  .code = "ABD"});
    }
};

struct lookup_case {
    const char* what;
    std::function<int(const char*)> call;
    const char* argument;
    const char* found_pin;  // empty: not found
    bool asks = true;       // false: blank input, the buffer is left alone
};

int name(const char* both) {
    // "last/first"
    std::string s(both);
    const auto slash = s.find('/');
    return db_staff_find_name(s.substr(0, slash).c_str(), s.substr(slash + 1).c_str());
}

TEST_F(StaffLookupTest, EachLookUpAsATableOfCases) {
    const lookup_case cases[] = {
        {"pin", db_staff_find_pin, "1001", "1001"},
        {"pin padded", db_staff_find_pin, "1001      ", "1001"},
        {"pin, next differs", db_staff_find_pin, "100", ""},
        {"pin, other system", db_staff_find_pin, "1003", ""},
        {"pin blank", db_staff_find_pin, "    ", "", false},
        {"pin empty", db_staff_find_pin, "", "", false},
        // Without the link table in use a link PIN is one of this system's.
        {"link pin, link table not in use", db_staff_find_pin, "_55", "_55"},
        {"guest pin", db_staff_find_pin, "_GPA7", "_GPA7"},
        {"e-mail in any case", db_staff_find_email, "ANNA@X.org", "1001"},
        {"e-mail, next differs", db_staff_find_email, "anna@x.or", ""},
        {"e-mail, other system", db_staff_find_email, "cara@x.org", ""},
        {"e-mail blank", db_staff_find_email, "  ", "", false},
        {"home phone padded", db_staff_find_home_phone, "5550001   ", "1001"},
        {"home phone unpadded", db_staff_find_home_phone, "5550001", ""},
        {"home phone, other system", db_staff_find_home_phone, "5550003   ", ""},
        {"work phone padded", db_staff_find_work_phone, "5550102        ", "1002"},
        {"work phone unpadded", db_staff_find_work_phone, "5550102", ""},
        {"work addition", db_staff_find_work_addition, "77", "1001"},
        {"work addition, next differs", db_staff_find_work_addition, "7", ""},
        {"work addition, other system", db_staff_find_work_addition, "79", ""},
        {"alternate id as given",
         [](const char* t) { return db_staff_find_alternate_id(t, nullptr); }, "Ab-12", "1001"},
        {"alternate id in lower case",
         [](const char* t) { return db_staff_find_alternate_id(t, nullptr); }, "CD-34", "1002"},
        {"alternate id, other system",
         [](const char* t) { return db_staff_find_alternate_id(t, nullptr); }, "EF-56", ""},
        {"alternate id blank", [](const char* t) { return db_staff_find_alternate_id(t, nullptr); },
         " ", "", false},
        {"name upper-cased", name, "smith/anna", "1001"},
        {"name, next differs", name, "Smith/Bo", ""},
        {"name, other system", name, "Jones/Cara", ""},
        {"name with a back quote", name, "O`Brien/Dan", "1000"},
    };
    for (const lookup_case& c : cases) {
        SCOPED_TRACE(c.what);
        db_staff_setkey(3);
        _staff before = *db_staff_record();
        std::memcpy(before.dsf_last_name, "untouched", 10);
        *db_staff_record() = before;
        const int r = c.call(c.argument);
        EXPECT_EQ(staff::getkey(), 3);
        if (!c.asks) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(std::memcmp(db_staff_record(), &before, sizeof before), 0);
            continue;
        }
        if (*c.found_pin) {
            EXPECT_GT(r, 0);
            EXPECT_EQ(pin(), std::string(c.found_pin) + std::string(10 - strlen(c.found_pin), ' '));
        } else {
            EXPECT_EQ(r, 0);
        }
    }
    EXPECT_EQ(db_system_code, std::string("ABC"));
}

TEST_F(StaffLookupTest, AlternateIdGivesRecordNumberAndPin) {
    ASSERT_GT(db_staff_find_pin("1002"), 0);
    const int bob = db_staff_getcur();
    db_staff_setcur(1);
    char out[11] = "xxxxxxxxxx";
    EXPECT_EQ(db_staff_find_alternate_id("CD-34", out), bob);
    EXPECT_STREQ(out, "1002      ");
}

TEST_F(StaffLookupTest, NameInUseStepsOverTheExactMatch) {
    const struct {
        const char *last, *first, *short_name;
        int in_use;
    } cases[] = {
        {"Smith", "Anna", "", 1},  // the next one in name order is Smith too
        {"Smith", "Bob", "", 0},   // the next one is another system's
        {"Smith", "Anna", "ZED", 1},  // a short name does not move the find past Anna
        {"Smith", "", "", 1},     {"Smyth", "", "", 0}, {"", "anna", "", 1},
        {"", "", "ANNA", 1},      {"", "", "BOBBY", 0}, {"", "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.last) + "/" + c.first + "/" + c.short_name);
        db_staff_setkey(3);
        EXPECT_EQ(db_staff_name_in_use(c.last, c.first, c.short_name), c.in_use);
        EXPECT_EQ(staff::getkey(), 3);
        EXPECT_EQ(staff_batch_mode(), 0);
    }
}

TEST_F(StaffLookupTest, LookUpsKeepTheCallersBatchMode) {
    staff_set_batch_mode();
    EXPECT_EQ(db_staff_find_name("Smith", "Bob"), 1);
    EXPECT_EQ(staff_batch_mode(), 1);
    staff_clear_batch_mode();
    EXPECT_EQ(db_staff_find_home_phone("5550001   "), 1);
    EXPECT_EQ(staff_batch_mode(), 0);
}

TEST_F(StaffLookupTest, BatchLookUpsSeeHiddenUsers) {
    add_user({.pin = "2000",
              .last = "Hidden",
              .first = "Harry",
              .home = "5559999",
              .class_list = "SECRET"});
    stafftest::hidden_lists() = {"SECRET"};
    EXPECT_EQ(db_staff_find_pin("2000"), 0);  // the plain look-up is filtered
    EXPECT_EQ(db_staff_find_name("Hidden", "Harry"), 1);
    EXPECT_EQ(db_staff_find_home_phone("5559999   "), 1);
}

TEST_F(StaffLookupTest, SystemHasUsers) {
    EXPECT_EQ(db_staff_system_has_users(), 1);
    string_copy_code("ABD");
    EXPECT_EQ(db_staff_system_has_users(), 1);
    string_copy_code("ABE");
    EXPECT_EQ(db_staff_system_has_users(), 0);
    string_copy_code("ABC");
}

TEST_F(StaffLookupTest, SmallAnswersAboutTheCurrentUser) {
    char group[31];
    staff_message_group_of(group, "1001");
    EXPECT_EQ(std::string(group), "NIGHT SHIFT" + std::string(19, ' '));
    staff_message_group_of(group, "9999");
    EXPECT_EQ(std::string(group), std::string(30, ' '));

    ASSERT_EQ(db_staff_find_pin("1001"), 1);
    char key_name[STAFF_KEY_NAME_SIZE];
    staff_key_name(key_name);
    EXPECT_STREQ(key_name, "SMITH, ANNA             ");
    EXPECT_EQ(staff_is_system_user(), 0);
    add_user({.pin = "SYSALERT"});
    EXPECT_EQ(staff_is_system_user(), 1);
    add_user({.pin = "SYSADMIN"});
    EXPECT_EQ(staff_is_system_user(), 1);
    EXPECT_EQ(staff_find_windows_user("anna"), 0);
}

// A chain of users: each reports to the next; the last to `top_reports_to`.
class SupervisorTest : public StaffTest {
  protected:
    // PINs are the letter and the level: "U00" reports to "U01" and so on.
    std::vector<int> chain(int length, const char* top_reports_to = "",
                           const char* top_class = "MGR", char letter = 'U') {
        std::vector<int> records;
        for (int i = 0; i < length; ++i) {
            char p[12], boss[12];
            std::snprintf(p, sizeof p, "%c%02d", letter, i);
            std::snprintf(boss, sizeof boss, "%c%02d", letter, i + 1);
            const bool top = i == length - 1;
            records.push_back(add_user({.pin = p,
                                        .last = "Level",
                                        .first = p,
                                        .klass = top ? top_class : "GUC",
                                        .reports_to = top ? top_reports_to : boss}));
        }
        return records;
    }
    int walk_from(int record, int* depth) {
        db_staff_setcur(record);
        return StaffFindTopSupervisor(record, depth);
    }
};

TEST_F(SupervisorTest, ChainCases) {
    const struct {
        const char* what;
        int length;
        char letter;
        const char* top_reports_to;
        int result, depth;
        const char* current;  // the user current after a walk that reached the top
    } cases[] = {
        {"no supervisor", 1, 'A', "", -1, 0, "A00"},
        {"one level", 2, 'B', "", 0, 1, "B01"},
        {"two levels", 3, 'C', "", 0, 2, "C02"},
        {"loop back to the start", 2, 'D', "D00", 1, 1, nullptr},
        {"missing supervisor", 2, 'E', "NOBODY", 1, 1, nullptr},
        {"nine supervisors", 10, 'F', "", 0, 9, "F09"},
        {"twelve levels: longer than the walk remembers", 12, 'G', "", 1, 9, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> records = chain(c.length, c.top_reports_to, "MGR", c.letter);
        int depth = -7;
        EXPECT_EQ(walk_from(records[0], &depth), c.result);
        EXPECT_EQ(depth, c.depth);
        if (c.current) {
            EXPECT_EQ(pin(), std::string(c.current) + "       ");
        }
    }
}

TEST_F(SupervisorTest, TopSupervisorIsListAndSupervisorName) {
    const std::vector<int> records = chain(3, "", "LST");
    db_staff_setcur(records[0]);
    EXPECT_EQ(StaffTopSupervisorIsList(), 1);
    EXPECT_EQ(pin(), "U00       ");  // read again
    db_staff_setcur(records[1]);
    char name[STAFF_KEY_NAME_SIZE], boss[11];
    EXPECT_GT(staff_supervisor_name(name, boss), 0);
    EXPECT_EQ(std::string(name), "LEVEL, U02" + std::string(14, ' '));  // the first name as stored
    EXPECT_STREQ(boss, "U02       ");
    EXPECT_EQ(pin(), "U01       ");
    db_staff_setcur(records[2]);  // the top has no supervisor
    EXPECT_GT(staff_supervisor_name(name, boss), 0);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(boss, "          ");
    EXPECT_EQ(StaffTopSupervisorIsList(), 0);

    EXPECT_EQ(db_staff_pin_is_list_class("U02"), 1);
    EXPECT_EQ(db_staff_pin_is_list_class("U01"), 0);
    EXPECT_EQ(db_staff_pin_is_list_class("U99"), 0);
}

TEST_F(StaffTest, ResolveClassListThroughTheDistributionService) {
    dbtest::root().write("home/tollgar/tollgar.cfg",
                         "STAFISAM /home/tollgar/database/stafisam\n"
                         "BANNISAM /home/tollgar/database/bannisam\n");
    ASSERT_EQ(db_bann_init(), 0);
    add_user({.pin = "500", .klass = "LST", .class_list = "ICU TEAM"});
    table_services s{};
    s.list_user_may_use = stafftest::rights_test;
    s.distribution_resolve_class_list = [](const char* code, const char* list, char* out) {
        string_copy_max(out, (std::string(code) + ":" + list).substr(0, 30).c_str(), 31);
        return 1;
    };
    db_register_table_services(&s);

    char out[31] = "";
    string_copy_pad(db_bann_record()->dbn_pin, "1234", 11);
    EXPECT_EQ(staff_resolve_class_list("500", out), 1);
    EXPECT_EQ(std::string(out), "LST:ICU TEAM" + std::string(18, ' '));
    EXPECT_EQ(staff_batch_mode(), 0);
    for (const char* who : {"SENDER", "AUTO ADDR", "AUTOADDR", "CHOOSE"}) {
        string_copy_pad(db_bann_record()->dbn_pin, who, 11);
        EXPECT_EQ(staff_resolve_class_list("500", out), 0) << who;
    }
    string_copy_pad(db_bann_record()->dbn_pin, "1234", 11);
    EXPECT_EQ(staff_resolve_class_list("404", out), 0);
    staff_set_batch_mode();
    EXPECT_EQ(staff_resolve_class_list("500", out), 1);
    EXPECT_EQ(staff_batch_mode(), 1);  // the earlier value comes back
    db_bann_close();

    // Without a registered resolver the list stays unresolved.
    db_register_table_services(nullptr);
    out[0] = 0;
    EXPECT_EQ(staff_resolve_class_list("500", out), 1);
    EXPECT_STREQ(out, "");
}

}  // namespace
