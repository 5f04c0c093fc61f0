// The staff vocabulary: class, call-at, listing, title and asset tables as
// tables of cases, the gender from the title, the full-name split, and the
// display names in their forms (title, first-last under keys 5 and 16, no
// comma for rooms and lists, the supervisor chain of modes C to Y).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/people/staff_vocabulary.h"
#include "tests/database/staff_fixture.h"

namespace {

using stafftest::StaffTest;

TEST(StaffVocabulary, ClassTable) {
    const struct {
        const char* code;
        int index;
        const char* name;
    } cases[] = {
        {"MGR", 0, "Manager"},         {"QRV", 11, "Distribution List Individual"},
        {"DIR", 32, "User Directory"}, {"ZZZ", -1, "User Directory"},
        {"   ", 32, "User Directory"}, {"", 32, "User Directory"},
        {"mgr", -1, "User Directory"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(staff_class_index(c.code), c.index) << c.code;
        EXPECT_STREQ(staff_class_name(c.code), c.name) << c.code;
    }
    EXPECT_STREQ(staff_class_code_for_name("Room User"), "ROM");
    EXPECT_STREQ(staff_class_code_for_name("GRD"), "GRD");
    EXPECT_STREQ(staff_class_code_for_name("Nobody"), "DIR");
    EXPECT_EQ(staff_class_is_list("LST"), 1);
    EXPECT_EQ(staff_class_is_list("QRV"), 1);
    EXPECT_EQ(staff_class_is_list("ROM"), 0);
    EXPECT_EQ(staff_class_is_list(""), 0);
}

TEST(StaffVocabulary, CallAtTable) {
    const struct {
        const char* name;
        int index;
    } by_name[] = {{"cell", 3}, {"Work D", 5}, {"W", 1},      {"Home   ", 4},
                   {"", -1},    {"   ", -1},   {"Pager", -1}, {"home do no disturb", 8}};
    for (const auto& c : by_name) EXPECT_EQ(staff_call_at_index(c.name), c.index) << c.name;
    EXPECT_STREQ(staff_call_at_name("C"), "Cell");
    EXPECT_STREQ(staff_call_at_name("X"), "Work Do No Disturb");
    EXPECT_STREQ(staff_call_at_name("-"), " ");
    EXPECT_STREQ(staff_call_at_name("Q"), "Work");
}

TEST(StaffVocabulary, ListingTable) {
    const struct {
        int character, index;
    } cases[] = {{1, 1},   {'1', 1}, {'Y', 1}, {'y', 1}, {2, 2}, {'2', 2}, {'U', 2},
                 {'u', 2}, {3, 3},   {'3', 3}, {'N', 0}, {0, 0}, {'0', 0}};
    for (const auto& c : cases) EXPECT_EQ(staff_listing_index(c.character), c.index) << c.character;
    EXPECT_STREQ(staff_listing_code('y'), "1");
    EXPECT_STREQ(staff_listing_name('u'), "Listed Dialable");
    EXPECT_STREQ(staff_listing_name('x'), "Unlisted Not Dialable");
    EXPECT_EQ(staff_listing_index_of_name("listed dialable, by phone"), 2);
    EXPECT_EQ(staff_listing_index_of_name("Unlisted Dialable"), 1);
    EXPECT_EQ(staff_listing_index_of_name("Listed"), 0);
}

TEST(StaffVocabulary, TitlesAndAssets) {
    const struct {
        const char *title, *full;
    } titles[] = {{"Nurs.", "Nurse."},  {"Nurs. ", "Nurse."},
                  {"Pat.", "Patient"},  {"Maint", "Maintenance/Offline"},
                  {"Capt.  ", "Capt."}, {"", ""}};
    char out[40];
    for (const auto& c : titles)
        EXPECT_STREQ(staff_title_full_name(c.title, out, sizeof out), c.full) << c.title;
    EXPECT_STREQ(staff_title_full_name("Maint", out, 6), "Maint");  // bounded by the output
    EXPECT_STREQ(staff_asset_name("IVPUM", out, sizeof out), "IV Pump");
    EXPECT_STREQ(staff_asset_name("Crane ", out, sizeof out), "Crane");
    EXPECT_EQ(staff_asset_index("Cart"), 8);
    EXPECT_EQ(staff_asset_index("Cart "), 0);  // exact
    EXPECT_EQ(staff_asset_index("Truck"), 0);
}

TEST(StaffVocabulary, SplitFullName) {
    const struct {
        const char *full, *first, *last;
    } cases[] = {{"Mary Ann Lee  ", "Mary Ann", "Lee"},
                 {"Cher", "", ""},
                 {"Al Averyveryverylonglastname", "Al", "Averyveryverylongl"}};
    for (const auto& c : cases) {
        char full[60], first[19] = "x", last[19] = "x";
        string_copy_max(full, c.full, sizeof full);
        staff_split_full_name(full, first, last);
        EXPECT_STREQ(first, c.first) << c.full;
        EXPECT_STREQ(last, c.last) << c.full;
    }
}

class DisplayNameTest : public StaffTest {};

TEST_F(DisplayNameTest, GenderFromTitle) {
    const struct {
        const char* title;
        int answer;
        const char* gender;
    } cases[] = {{"Mr.", 'M', "M"}, {"Mrs.", 'F', "F"}, {"Ms.", 'F', "F"}, {"Dr.", 1, "?"}};
    for (const auto& c : cases) {
        _staff* s = db_staff_record();
        string_copy_max(s->dsf_gender, "?", sizeof s->dsf_gender);
        string_copy_max(s->dsf_title, c.title, sizeof s->dsf_title);
        EXPECT_EQ(staff_gender_from_title(), c.answer) << c.title;
        EXPECT_STREQ(s->dsf_gender, c.gender) << c.title;
    }
}

TEST_F(DisplayNameTest, PlainAndLongForms) {
    const int ann =
        add_user({.pin = "1", .last = "Lee", .first = "Ann", .title = "Dr.", .name_addition = "J"});
    const int room = add_user({.pin = "2", .last = "Room 12", .first = "East", .klass = "ROM"});
    const struct {
        int record, key, long_form, title;
        const char* shown;
    } cases[] = {
        {ann, 0, 0, 0, "Lee, Ann"},        {ann, 0, 1, 0, "Lee, Ann, J"},
        {ann, 0, 0, 1, "Dr. Lee, Ann"},    {ann, 5, 0, 0, "Ann Lee"},
        {ann, 16, 1, 1, "Dr. Ann Lee, J"}, {room, 0, 0, 0, "Room 12 East"},
        {room, 0, 1, 0, "Room 12 East"},
    };
    for (const auto& c : cases) {
        db_staff_setkey(c.key);
        db_staff_setcur(c.record);
        char out[60];
        _staff copy{};
        EXPECT_EQ(staff_display_name(&copy, c.record, out, sizeof out, nullptr, nullptr,
                                     c.long_form, 'N', 0, c.title),
                  0);
        EXPECT_STREQ(out, c.shown);
        EXPECT_EQ(std::memcmp(&copy, db_staff_record(), sizeof copy), 0);
    }
    char small[8];
    db_staff_setcur(ann);
    staff_display_name(nullptr, ann, small, sizeof small, nullptr, nullptr, 1, 'N', 0, 1);
    EXPECT_STREQ(small, "Dr. Lee");
}

TEST_F(DisplayNameTest, SupervisorChainModes) {
    add_user({.pin = "TOP", .last = "Boss", .first = "Big", .title = "Mr."});
    add_user({.pin = "MID", .last = "Middle", .first = "Mo", .reports_to = "TOP"});
    const int low = add_user({.pin = "LOW", .last = "Low", .first = "Lu", .reports_to = "MID"});
    const int loop = add_user({.pin = "LOOP",
                               .last = "Round",
                               .first = "Ro",
                               .reports_to = "LOOP",
                               .name_addition = "R"});
    const struct {
        int record, mode;
        const char *chain, *deep;
        int title, reread, depth;
        const char* shown;
    } cases[] = {
        {low, 'C', nullptr, nullptr, 0, 1, 2, "Low, Lu=>>Boss, Big"},
        {low, 'Y', " reports to ", nullptr, 0, 1, 2, "Low, Lu reports to Boss, Big"},
        {low, 'D', " to ", " via the chain to ", 1, 1, 2,
         " Low, Lu via the chain to Mr. Boss, Big"},
        {low, 'E', nullptr, nullptr, 0, 0, 2, "Low, Lu=>>Boss, Big"},
        {loop, 'C', nullptr, nullptr, 0, 1, 0, "Round, Ro, R"},  // broken: the long form
        {low, 'N', nullptr, nullptr, 0, 1, 0, "Low, Lu"},
    };
    for (const auto& c : cases) {
        db_staff_setkey(0);
        db_staff_setcur(c.record);
        char out[80];
        _staff copy{};
        EXPECT_EQ(staff_display_name(&copy, c.record, out, sizeof out, c.chain, c.deep, 1, c.mode,
                                     c.reread, c.title),
                  c.depth);
        EXPECT_STREQ(out, c.shown);
        // The copy is the record current after the walk; re-read gives the user back.
        if (c.depth > 0) {
            EXPECT_EQ(std::string(copy.dsf_pin, 3), "TOP");
        }
        EXPECT_EQ(db_staff_getcur() == c.record, c.reread || c.depth == 0);
    }
}

}  // namespace
