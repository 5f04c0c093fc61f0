// Tests of person-name formats over real staff, customer and list tables:
// every format code and kind word, titles that do not count, a customer for
// a PIN that is no user, the 30-character cut and the small formatters.
#include <gtest/gtest.h>

#include <string>

#include "messages/person_names.h"
#include "messages/variable_references.h"
#include "tests/messages/message_texts_fixture.h"

namespace {

using dbtest::fill;
using texttest::MessageTextsTest;

class PersonNamesTest : public MessageTextsTest {
  protected:
    void SetUp() override {
        MessageTextsTest::SetUp();
        add_person_record("1001", "Mary", "Jones", "MJ", "", "Dr");
        add_person_record("1002", "Ann", "Lee", "", "Q", "M");
    }
    static void add_person_record(const char* pin, const char* first, const char* last,
                                  const char* short_name, const char* middle, const char* title) {
        ASSERT_GT(add_user({pin, last, first}), 0);
        _staff* s = db_staff_record();
        fill(s->dsf_short_name_typed, short_name);
        fill(s->dsf_name_addition, middle);
        fill(s->dsf_title, title);
        ASSERT_GE(db_staff_write(), 0);
    }
    // The name of the PIN formatted by a definition of that format code.
    std::string by_code(const char* pin, int code, int customer = 0) {
        define("#who", "#text20", 1, code);
        char out[100] = "x";
        VariableFormatPersonName(pin, out, sizeof out, customer);
        db_list_delete();
        return out;
    }
};

TEST_F(PersonNamesTest, EveryFormatCode) {
    struct row {
        int code;
        const char* mary;
        const char* ann;
    };
    const row rows[] = {
        {1, "Mary J.", "Ann L."},
        {2, "Jones, M. ", "Lee, A. "},
        {3, "Mary", "Ann"},
        {4, "MJ", ""},
        {5, "MJ", "AQL"},
        {6, "Mary Jones", "Ann Lee"},
        {7, "Mary Jones", "Ann Lee"},
        {8, "Jones", "Lee"},
        {9, "Mary Jones", "Ann Lee"},
        {10, "Dr Jones", " Lee"},  // "M" is no title
        {11, "Dr Mary Jones", " Ann Lee"},
        {0, "Mary Jones", "Ann Lee"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(by_code("1001", r.code), r.mary) << r.code;
        EXPECT_EQ(by_code("1002", r.code), r.ann) << r.code;
    }
}

TEST_F(PersonNamesTest, APinThatIsNoUserGivesNothingOrTheCustomer) {
    EXPECT_EQ(by_code("9999", 6), "");
    _cust* c = db_cust_record();
    std::memset(c, 0, sizeof *c);
    std::memcpy(c->res_id, "ABC", 4);
    fill(c->dcu_first, "Carl");
    fill(c->dcu_last, "Caller");
    fill(c->dcu_last_upper, "CALLER");
    ASSERT_GT(db_cust_add(), 0);
    EXPECT_EQ(by_code("9999", 6, 1), "Carl Caller");
    EXPECT_EQ(by_code("9999", 5, 1), "CC");
    // With the flag the customer is named even for a user's PIN.
    EXPECT_EQ(by_code("1001", 1, 1), "Carl C.");
}

TEST_F(PersonNamesTest, StaffNameByKindWordWithTheCutAndTheFallback) {
    define("#who_lfi", "#lastfirsti");
    define("#who_lf", "#lastfirst");
    define("#who_full", "#fullname");
    define("#who_odd", "#text20");
    ASSERT_EQ(db_staff_find_pin("1001"), 1);
    char a[100], b[100];
    EXPECT_EQ(VariableFormatStaffName("#who_lfi", a, sizeof a), 1);
    EXPECT_EQ(VariableFormatStaffName("#who_lf", b, sizeof b), 1);
    EXPECT_STREQ(a, "Jones, M. ");
    EXPECT_STREQ(a, b);
    EXPECT_EQ(VariableFormatStaffName("#who_full", a, sizeof a), 1);
    EXPECT_STREQ(a, "Mary Jones");
    EXPECT_EQ(VariableFormatStaffName("#who_odd", a, sizeof a), 0);
    EXPECT_EQ(std::string(a).substr(0, 11), "Jones, Mary");
    EXPECT_EQ(VariableFormatStaffName("#undefined", a, sizeof a), 0);
    EXPECT_EQ(std::string(a).substr(0, 11), "Jones, Mary");

    add_person_record("1003", "Bartholomew", "Featherstonehaugh", "", "", "");
    ASSERT_EQ(db_staff_find_pin("1003"), 1);
    EXPECT_EQ(VariableFormatStaffName("#who_full", a, sizeof a), 1);
    EXPECT_STREQ(a, "Bartholomew Featherstonehaugh");  // 29: whole
    fill(db_staff_record()->dsf_first_name_typed, "Bartholomewxx");
    EXPECT_EQ(VariableFormatStaffName("#who_full", a, sizeof a), 1);
    EXPECT_EQ(std::strlen(a), 30u);
    EXPECT_EQ(VariableFormatStaffName(nullptr, a, 5), 1);  // the definition in the buffer
    EXPECT_STREQ(a, "Bart");
}

TEST(PersonNameFormatters, SmallFormatters) {
    char out[100];
    EXPECT_STREQ(PersonNameJoin(out, sizeof out, "Mary   ", "Jones   "), "Mary Jones");
    PersonNameFirstLastInitial(out, 6, "Mary", "Jones");
    EXPECT_STREQ(out, "Mary ");  // bounded by the size
    PersonNameInitials(out, "Mary", "Jones", " ");
    EXPECT_STREQ(out, "MJ");
    PersonNameTitleLast(out, "F", "Jones");
    EXPECT_STREQ(out, " Jones");
    PersonNameTitleOrDefault(out, "M", "Officer", "Jones");
    EXPECT_STREQ(out, "Officer Jones");
    PersonNameTitleOrDefault(out, "Sgt  ", "Officer", "Jones");
    EXPECT_STREQ(out, "Sgt Jones");
    TextInitialAndRest(out, sizeof out, "Mary", "Jones");
    EXPECT_STREQ(out, "MJones");
}

TEST_F(PersonNamesTest, AddressAndLastFirstOfTheCurrentUser) {
    ASSERT_EQ(db_staff_find_pin("1001"), 1);
    char text[40] = "Mary";
    StaffAppendAddress(text, sizeof text);
    EXPECT_STREQ(text, "Mary");  // no address
    fill(db_staff_record()->dsf_email, "mary@example.org");
    StaffAppendAddress(text, sizeof text);
    EXPECT_STREQ(text, "Mary <mary@example.org>");
    char out[40];
    EXPECT_EQ(StaffNameLastFirst(out, sizeof out), 0);
    EXPECT_EQ(std::string(out).substr(0, 11), "Jones, Mary");
}

}  // namespace
