// Tests of the opt-in list table and the recent-people entries.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "database/tables/core/field_util.h"
#include "messages/distribution_optin.h"
#include "tests/messages/lists_fixture.h"

namespace {

using listtest::ListsTest;
using listtest::user_seed;

using OptInTest = ListsTest;

TEST_F(OptInTest, LoadsTheSystemOptInListsWithTheirNames) {
    add_header({"AAA OTHER", 0});
    add_header({"SYS OPT IN", 0});  // nothing after the prefix
    add_header({"SYS OPT IN HUMAN RESOURCES", 0});
    std::memcpy(db_dist_record()->dds_pin_420, "HR1       ", 11);
    db_dist_write();
    const int hr = db_dist_getcur();
    add_header({"SYS OPT IN NIGHT SHIFT", 0});
    add_header({"SYS OPT IN WEATHER", 0});
    add_header({"ZZZ OTHER", 0});
    add_person("SYS OPT IN WEATHER", "P1", 1);  // a person entry, not a header

    DistributionLoadOptInLists(0, 0);
    const distribution_optin_list* e = distribution_optin_lists;
    EXPECT_EQ(e[0].record, hr);
    EXPECT_EQ(std::string(e[0].full_name), "SYS OPT IN HUMAN RESOURCES    ");
    EXPECT_STREQ(e[0].short_name, "HUMAN RESOURCES");
    EXPECT_STREQ(e[0].web_name, "HumanResources");
    EXPECT_STREQ(e[0].code, "HR1");
    EXPECT_STREQ(e[1].short_name, "NIGHT SHIFT");
    EXPECT_STREQ(e[1].web_name, "NIGHT_SHIFT");
    EXPECT_STREQ(e[2].web_name, "Weather");
    EXPECT_EQ(e[3].record, 0);
}

TEST_F(OptInTest, FixedWebNames) {
    const char* const names[][2] = {
        {"SYS OPT IN WEATHER", "Weather"},
        {"SYS OPT IN SECURITY", "Security"},
        {"SYS OPT IN EVENTS", "Events"},
        {"SYS OPT IN HUMAN RESOURCES", "HumanResources"},
        {"SYS OPT IN EMPLOYEE HEALTH", "EmployeeHealth"},
        {"SYS OPT IN EDUCATION", "Education"},
        {"SYS OPT IN HICS", "HICS"},
    };
    for (const auto& n : names) add_header({n[0], 0});
    DistributionLoadOptInLists(0, 0);
    for (const auto& n : names) {
        bool found = false;
        for (const distribution_optin_list& e : distribution_optin_lists)
            if (e.record > 0 && string_compare_trimmed(e.full_name, n[0]) == 0) {
                EXPECT_STREQ(e.web_name, n[1]);
                found = true;
            }
        EXPECT_TRUE(found) << n[0];
    }
}

TEST_F(OptInTest, TheTableHoldsFiftyLists) {
    for (int i = 0; i < 51; ++i) {
        const std::string name = "SYS OPT IN L" + std::to_string(100 + i);
        add_header({name.c_str(), 0});
    }
    DistributionLoadOptInLists(0, 0);
    EXPECT_STREQ(distribution_optin_lists[49].short_name, "L149");
    // A reload clears what was there before.
    db_dist_setkey(0);
    DistributionLoadOptInLists(0, 0);
    EXPECT_STREQ(distribution_optin_lists[0].short_name, "L100");
    EXPECT_EQ(db_dist_getkey(), 0);
}

TEST_F(OptInTest, PrintsEntriesAndCounts) {
    add_header({"SYS OPT IN EVENTS", 8});
    add_person("SYS OPT IN EVENTS", "P1", 1);
    add_person("SYS OPT IN EVENTS", "P2", 2);
    testing::internal::CaptureStdout();
    DistributionLoadOptInLists(1, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("SYS OPT IN EVENTS             ,      1, Events, EVENTS\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("   1: SYS OPT IN EVENTS"), std::string::npos) << out;
}

class RecentPeopleTest : public ListsTest {
  protected:
    void SetUp() override {
        ListsTest::SetUp();
        for (int i = 0; i < 25; ++i) {
            const std::string pin = "U" + std::to_string(10 + i);
            add_user({pin.c_str(), "LAST", "FIRST"});
        }
    }
    // The owner's entries: PIN to stamp.
    static std::map<std::string, long> entries(const char* owner) {
        std::map<std::string, long> out;
        _dist* d = db_dist_record();
        for (int r = db_dist_start_raw(); r > 0; r = db_dist_next_raw()) {
            if (std::strncmp(d->dds_kind, "PL", 3) != 0) continue;
            if (std::string(d->dds_owner_pin, 10).rfind(owner, 0) != 0) continue;
            std::string pin(d->dds_person_pin, 10);
            pin.erase(pin.find_last_not_of(' ') + 1);
            out[pin] = tables::number(d->dds_dtsec);
        }
        return out;
    }
};

TEST_F(RecentPeopleTest, RememberingTheSamePersonKeepsOneEntry) {
    EXPECT_EQ(DistributionRememberPerson("OWNER", "U10", 0), 0);
    platform::clock_advance_ms(5000);
    EXPECT_EQ(DistributionRememberPerson("OWNER", "U10", 0), 1);
    const auto e = entries("OWNER");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e.at("U10"), msgtest::kNow + 5);
    ASSERT_EQ(db_dist_start_raw(), 1);
    const _dist& d = *db_dist_record();
    EXPECT_EQ(std::string(d.dds_list, 5), "OWNER");
    EXPECT_EQ(std::string(d.dds_first_name, 5), "FIRST");
    EXPECT_EQ(std::string(d.dds_last_name, 4), "LAST");
    EXPECT_EQ(std::string(d.dds_text_49, 5), "69637");  // OWNER on the keypad
    EXPECT_EQ(d.dds_state, 1);
    EXPECT_STREQ(d.dds_code_412, "00");
}

TEST_F(RecentPeopleTest, TheOldestGoesAtTwenty) {
    for (int i = 0; i < 20; ++i) {
        DistributionRememberPerson("OWNER", ("U" + std::to_string(10 + i)).c_str(), 0);
        platform::clock_advance_ms(1000);
    }
    EXPECT_EQ(entries("OWNER").size(), 20u);
    EXPECT_EQ(DistributionRememberPerson("OWNER", "U30", 0), 20);
    auto e = entries("OWNER");
    EXPECT_EQ(e.size(), 20u);
    EXPECT_EQ(e.count("U10"), 0u);  // the oldest
    EXPECT_EQ(e.count("U30"), 1u);
    // With 20 entries one of which is the person (not the oldest): the oldest
    // goes and the person's entry is refreshed, leaving 19.
    platform::clock_advance_ms(1000);
    EXPECT_EQ(DistributionRememberPerson("OWNER", "U15", 0), 20);
    e = entries("OWNER");
    EXPECT_EQ(e.size(), 19u);
    EXPECT_EQ(e.count("U11"), 0u);
    EXPECT_EQ(e.at("U15"), e.at("U30") + 1);
    // Another owner's entries are left alone; a person not in the staff table
    // is not recorded.
    EXPECT_EQ(DistributionRememberPerson("OTHER", "NOBODY", 0), 0);
    EXPECT_TRUE(entries("OTHER").empty());
}

TEST_F(RecentPeopleTest, ClearingAndTheActingUser) {
    for (const char* p : {"U10", "U11", "U12"}) DistributionRememberPerson("OWNER", p, 0);
    DistributionRememberPerson("OTHER", "U10", 0);
    string_copy_pad(acting_user.pin, "U11", sizeof acting_user.pin);
    EXPECT_EQ(DistributionRememberPerson("OWNER", "U11", 1), -1);
    EXPECT_EQ(entries("OWNER").size(), 3u);
    EXPECT_EQ(DistributionRememberPerson("OWNER", "U13", 1), 3);
    EXPECT_TRUE(entries("OWNER").empty());
    EXPECT_EQ(entries("OTHER").size(), 1u);
    EXPECT_EQ(staff_current_pin_index(), 0);
}

}  // namespace
