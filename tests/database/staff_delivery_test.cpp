// The staff delivery rules: switch texts, readers and flags of the device
// mask, the delivery description, call-at phones, the work number forms,
// number shortening through the connection table, the critical-mode
// rotation, the pager-mode words, and the tests of device identities against
// the hardware table (who owns a pager, whether another user has it).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/devices/hard_table.h"
#include "database/tables/links/device_owner_lookups.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_delivery.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/people/staff_table.h"
#include "database/tables/system/small_tables.h"
#include "tests/database/staff_fixture.h"

namespace {

using stafftest::StaffTest;
using stafftest::user;

TEST(StaffDeliveryRules, SwitchTexts) {
    const struct {
        const char* text;
        int mask, result;
    } cases[] = {
        {"HOME PHONE OFF", 4095, 3967},
        {"SET MOBILE ON", 0, 2048},
        {"WORK", 0, -1},
        {"HOME ON", -5, -5},
        {"VANTREL PUSH TO PHONE ON", 0, 4},  // the first word in test order wins
        {"DEVICE 2 ON", 1, 3},
        {"DEVICE1 OFF", 3, 2},
        {"ACTIVE PHONE ON", 0, 256},
        {"PUSH TO PHONE ON", 0, 1024},
        {"PAGER ON", 0, -1},
        {"home on", 0, -1},  // the words are upper case
    };
    for (const auto& c : cases)
        EXPECT_EQ(staff_apply_device_switch(c.text, c.mask), c.result) << c.text;
}

TEST(StaffDeliveryRules, FlagsFollowTheEditingOrder) {
    int flags[STAFF_DEVICE_FLAG_COUNT];
    staff_flags_from_mask(STAFF_MOBILE | STAFF_DEVICE2 | STAFF_PUSH_TO_PHONE, flags);
    const int want[STAFF_DEVICE_FLAG_COUNT] = {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(flags, want, sizeof want), 0);
    const int yes[STAFF_DEVICE_FLAG_COUNT] = {2, 0, -1, 0, 1, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_EQ(staff_mask_from_flags(yes), STAFF_DEVICE1 | STAFF_WORK | STAFF_EMAIL);
    staff_flags_from_mask(STAFF_EVERY_DEVICE, flags);
    EXPECT_EQ(staff_mask_from_flags(flags), STAFF_EVERY_DEVICE);
}

TEST(StaffDeliveryRules, PagerModeWords) {
    const struct {
        const char* word;
        int bits;
    } cases[] = {{"PAGERS", 7},  {"NO MSGS", 0},   {"COMM", 1},    {"INH", 2},
                 {"VANTREL", 4}, {"INH PC", 6},    {"COMM PC", 5}, {"COMM INH", 3},
                 {"comm", 4096}, {"COMM INHX", 3}, {"", 4096}};
    for (const auto& c : cases) EXPECT_EQ(staff_pager_mode_bits(c.word), c.bits) << c.word;
}

TEST(StaffDeliveryRules, WorkNumberForms) {
    const struct {
        const char *phone, *addition, *dialled, *cut;
    } cases[] = {
        {"5551234567     ", "1234           ", "5551234567 1234", "5551234567 1234"},
        {"5551234        ", "1234           ", "5551234", "5551234 1234"},
        // The second form cuts the phone as stored, leading blanks and all.
        {"  5551234567   ", "1234", "5551234567 1234", "  55512345 1234"},
        {"5551234567", "5551234567     ", "5551234567", "5551234567"},
        {"5551234567", "x12", "5551234567", "5551234567"},
        {"55512345678901", "", "55512345678901", "55512345678901"},
        {"55512345678901", "55512345678901", "55512345678901", "5551234567"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(staff_work_number(c.phone, c.addition), c.dialled)
            << c.phone << "|" << c.addition;
        EXPECT_STREQ(staff_work_number_cut(c.phone, c.addition), c.cut)
            << c.phone << "|" << c.addition;
    }
}

TEST(StaffDeliveryRules, StripLeadingOne) {
    EXPECT_STREQ(staff_strip_leading_one("15551234567"), "5551234567");
    EXPECT_STREQ(staff_strip_leading_one("1555123456"), "555123456");
    EXPECT_STREQ(staff_strip_leading_one("155512345"), "155512345");  // eight digits follow
    EXPECT_STREQ(staff_strip_leading_one("25551234567"), "25551234567");
}

class DeliveryTest : public StaffTest {};

TEST_F(DeliveryTest, MaskReadersAndReceiving) {
    using reader = int (*)();
    const struct {
        reader read;
        int bit;
    } readers[] = {
        {staff_delivers_device1, 1},
        {staff_delivers_device2, 2},
        {staff_flag_bit2, 4},
        {staff_delivers_cell, 8},
        {staff_delivers_other, 16},
        {staff_delivers_email, 32},
        {staff_delivers_work, 64},
        {staff_delivers_home, 128},
        {staff_delivers_active_phone, 256},
        {staff_delivers_fax, 512},
        {staff_delivers_push_to_phone, 1024},
        {staff_delivers_mobile, 2048},
    };
    for (const auto& r : readers) {
        db_staff_record()->dsf_device_mask = r.bit;
        for (const auto& other : readers)
            EXPECT_EQ(other.read(), other.bit == r.bit ? 1 : 0) << r.bit;
        EXPECT_EQ(staff_has_no_device(), 0);
    }
    db_staff_record()->dsf_device_mask = 0;
    EXPECT_EQ(staff_has_no_device(), 1);

    add_user({.pin = "1", .mask = 0});
    add_user({.pin = "2", .mask = 8});
    EXPECT_EQ(staff_pin_may_receive("1"), 0);
    EXPECT_EQ(staff_pin_may_receive("2"), 1);
    EXPECT_EQ(staff_pin_may_receive("3"), 1);  // unknown users are not refused
}

TEST_F(DeliveryTest, DeliveryDescription) {
    add({.kind = "MOBILE APP", .deviceid = "APP7", .owner = "7"});
    add_user({.pin = "7",
              .email = "a@b.c",
              .home = "5550001",
              .work = "5550002",
              .device1 = "PG1",
              .cell = "5550003"});
    ASSERT_EQ(db_staff_find_pin("7"), 1);
    const struct {
        int mask;
        const char* text;
    } cases[] = {
        {4095, "Mobile App, Email, Vantrel, Work Phone, Cell Phone, Home Phone, Text Device 1"},
        {STAFF_DEVICE2 | STAFF_OTHER, ""},  // set, but nothing to reach them by
        {STAFF_HOME | STAFF_DESKTOP_ALERT, "Vantrel, Home Phone"},
    };
    for (const auto& c : cases) {
        db_staff_record()->dsf_device_mask = c.mask;
        char out[200] = "";
        staff_delivery_description(out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.mask;
    }
    char out[20] = "Reach: ";  // appended, never cleared, bounded
    db_staff_record()->dsf_device_mask = 4095;
    staff_delivery_description(out, sizeof out);
    EXPECT_STREQ(out, "Reach: Mobile App, ");
}

TEST_F(DeliveryTest, PhoneForCallAt) {
    add_user({.pin = "1",
              .home = "5550001",
              .work = "5551234567",
              .addition = "88",
              .cell = "5550003",
              .other = "5550004",
              .call_at = "C"});
    ASSERT_EQ(db_staff_find_pin("1"), 1);
    string_copy_max(db_staff_record()->dsf_cell_option, "Y", 2);
    string_copy_max(db_staff_record()->dsf_work_option, "N", 2);
    const struct {
        int code, result;
        const char *number, *option;
    } cases[] = {
        {'W', 1, "5551234567 88", "N"},
        {'X', 1, "5551234567 88", "N"},
        {'C', 0, "5550003", "Y"},
        {'D', 0, "5550003", "Y"},
        {'H', 0, "5550001", ""},
        {'I', 0, "5550001", ""},
        {'O', 0, "5550004", ""},
        {'P', 0, "5550004", ""},
        {'A', 0, "5550003", "Y"},
        {'-', -1, "", ""},
        {'Z', -1, "", ""},
    };
    for (const auto& c : cases) {
        char number[30] = "junk", option[2] = "j";
        EXPECT_EQ(staff_phone_for_call_at(number, sizeof number, option, c.code), c.result)
            << char(c.code);
        EXPECT_STREQ(number, c.number) << char(c.code);
        EXPECT_STREQ(option, c.option) << char(c.code);
    }
    for (int code : {'D', 'I', 'P', 'X'}) EXPECT_EQ(staff_call_at_is_do_not_disturb(code), 1);
    for (int code : {'W', 'C', 'H', 'O', '-'}) EXPECT_EQ(staff_call_at_is_do_not_disturb(code), 0);
    EXPECT_EQ(staff_call_at_is_work('W') + staff_call_at_is_work('X'), 2);
    EXPECT_EQ(staff_call_at_is_work('C') + staff_call_at_is_work('D'), 0);
}

TEST_F(DeliveryTest, ShortenThroughTheDiallingConnection) {
    _conn* c = db_conn_record();
    std::memset(c, 0, sizeof *c);
    std::memcpy(c->res_id, "ABC", 4);
    string_copy_pad(c->dcn_name1, "LOCAL", sizeof c->dcn_name1);
    string_copy_pad(c->dcn_name2, "LOCAL", sizeof c->dcn_name2);
    string_copy_pad(c->dcn_text, "7", sizeof c->dcn_text);
    ASSERT_GT(db_conn_add(), 0);
    string_copy_pad(c->dcn_name1, "WORDS", sizeof c->dcn_name1);
    string_copy_pad(c->dcn_name2, "WORDS", sizeof c->dcn_name2);
    string_copy_pad(c->dcn_text, "seven", sizeof c->dcn_text);
    ASSERT_GT(db_conn_add(), 0);
    const struct {
        const char *number, *connection, *result;
    } cases[] = {
        {"5551234567   ", "LOCAL", "1234567"},
        {"12345", "LOCAL", "12345"},
        {"5551234567", "NONE", "5551234567"},
        {"5551234567", "WORDS", "5551234567"},            // no count in the text: the longest
        {"12345678901234567890", "", "567890123456789"},  // the last 16, then cut to 15
    };
    for (const auto& c2 : cases)
        EXPECT_STREQ(staff_shorten_number(c2.number, c2.connection), c2.result) << c2.number;
}

int order(int work, int cell, int home, int other) {
    return work << 24 | cell << 16 | home << 8 | other;
}

TEST_F(DeliveryTest, CriticalModeNext) {
    const struct {
        const char* what;
        int word;
        const char *work, *cell, *home, *other;
        int from, include, next;
        const char* number;
    } cases[] = {
        {"only cell, from work", STAFF_CRITICAL_DEFAULT, "", "5550003", "", "", 'W', 0, 'C',
         "5550003"},
        {"only cell, from cell: round the order", STAFF_CRITICAL_DEFAULT, "", "5550003", "", "",
         'C', 0, 'C', "5550003"},
        {"no phone at all", STAFF_CRITICAL_DEFAULT, "", "", "", "", 'H', 0, 'H', ""},
        {"reversed order, only work: the walk ends first", order(4, 3, 2, 1), "5551234567", "", "",
         "", 'O', 0, 'O', ""},
        {"include the location itself", STAFF_CRITICAL_DEFAULT, "5551234567", "5550003", "", "",
         'W', 1, 'W', "5551234567          "},
        {"next after work", STAFF_CRITICAL_DEFAULT, "5551234567", "5550003", "5550001", "", 'W', 0,
         'C', "5550003"},
        {"unknown letter starts before the first", STAFF_CRITICAL_DEFAULT, "", "", "5550001", "",
         'Q', 0, 'Q', ""},
        {"other wraps to work", STAFF_CRITICAL_DEFAULT, "5551234567", "", "", "5550004", 'O', 0,
         'W', "5551234567          "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        _staff* s = db_staff_record();
        s->dsf_critical_order = c.word;
        string_copy_pad(s->dsf_work_phone, c.work, sizeof s->dsf_work_phone);
        string_copy_pad(s->dsf_cell_phone, c.cell, sizeof s->dsf_cell_phone);
        string_copy_pad(s->dsf_home_phone, c.home, sizeof s->dsf_home_phone);
        string_copy_pad(s->dsf_other_phone, c.other, sizeof s->dsf_other_phone);
        string_copy_pad(s->dsf_work_addition, "", sizeof s->dsf_work_addition);
        char number[21] = "";
        EXPECT_EQ(StaffCriticalModeNext(c.from, number, sizeof number, c.include), c.next);
        EXPECT_EQ(std::string(number).substr(0, std::strlen(c.number)), c.number);
        EXPECT_EQ(StaffCriticalModeNext(c.from, nullptr, 0, c.include), c.next);
    }
}

TEST_F(DeliveryTest, CriticalModeMoveFirstRewritesTheUser) {
    const int rec = add_user({.pin = "1"});
    const struct {
        int before, letter, after;
    } cases[] = {
        {STAFF_CRITICAL_DEFAULT, 'H', order(2, 3, 1, 4)},
        {STAFF_CRITICAL_DEFAULT, 'W', STAFF_CRITICAL_DEFAULT},
        {STAFF_CRITICAL_DEFAULT, 'O', order(2, 3, 4, 1)},
        {order(4, 3, 2, 1), 'W', order(1, 4, 3, 2)},
        {order(1, 2, 0, 4), 'H', STAFF_CRITICAL_DEFAULT},  // no position: the default
        {order(4, 3, 2, 1), 'Z', STAFF_CRITICAL_DEFAULT},
    };
    for (const auto& c : cases) {
        db_staff_setcur(rec);
        db_staff_record()->dsf_critical_order = c.before;
        EXPECT_EQ(StaffCriticalModeMoveFirst(c.letter), 0);
        db_staff_record()->dsf_critical_order = -1;
        db_staff_setcur(rec);
        EXPECT_EQ(db_staff_record()->dsf_critical_order, c.after) << char(c.letter);
    }
    db_staff_record()->dsf_critical_order = 0;
    EXPECT_EQ(StaffCriticalModeReset(), 0);
    EXPECT_EQ(db_staff_record()->dsf_critical_order, STAFF_CRITICAL_DEFAULT);
    db_staff_setcur(rec);
    EXPECT_EQ(db_staff_record()->dsf_critical_order,
              STAFF_CRITICAL_DEFAULT);  // from the last write
}

class PagerInUseTest : public StaffTest {
  protected:
    void SetUp() override {
        StaffTest::SetUp();
        add({.kind = "PAGER     ", .deviceid = "D1", .owner = "OWNER", .pager_name = "PG1"});
        add({.kind = "PAGER     ", .deviceid = "D2", .owner = "OWNER", .pager_name = "PG2"});
        add({.kind = "PAGER     ", .deviceid = "D3", .owner = "", .pager_name = "PG3"});
        add({.kind = "PAGER     ", .deviceid = "D4", .owner = "GHOST", .pager_name = "PG4"});
        add({.kind = "PAGER     ", .deviceid = "D5", .owner = "EDITED", .pager_name = "PG5"});
        owner_ = add_user({.pin = "OWNER", .device1 = "PG1"});
        edited_ = add_user({.pin = "EDITED", .device2 = "PG5"});
        other_ = add({.kind = "SIGN      ", .deviceid = "ELSEWHERE"});
    }
    int owner_ = 0, edited_ = 0, other_ = 0;
};

TEST_F(PagerInUseTest, TableOfCases) {
    const struct {
        const char* identity;
        int answer;
        const char* pin;
    } cases[] = {
        {"PG1", 1, "OWNER"},  // the owner carries it as its device 1
        {"PG2", 1, "OWNER"},  // the owner does not carry it: the owner check still says so
        {"PG3", 0, ""},       // no owner
        {"PG4", 0, ""},       // the owner is no user
        {"PG5", 0, ""},       // the edited user's own device
        {"PG9", 0, ""},       // no such device
        {"   ", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identity);
        db_hard_setkey(4);
        db_hard_setcur(other_);
        db_staff_setcur(edited_);
        const _staff edited = *db_staff_record();
        // The edited user comes back as stored, whatever the buffer held.
        string_copy_pad(db_staff_record()->dsf_first_name, "EDITING", 18);
        char pin[11] = "junk";
        EXPECT_EQ(db_staff_pager_in_use(c.identity, pin, edited_), c.answer);
        EXPECT_EQ(std::string(pin).substr(0, std::strlen(c.pin)), c.pin);
        if (!*c.pin) {
            EXPECT_STREQ(pin, "");
        }
        // The hardware key and record and the edited user are put back.
        EXPECT_EQ(hard::getkey(), 4);
        EXPECT_EQ(db_hard_getcur(), other_);
        EXPECT_EQ(db_staff_getcur(), edited_);
        EXPECT_EQ(std::memcmp(db_staff_record(), &edited, sizeof edited), 0);
    }
}

TEST_F(PagerInUseTest, SwitchedOffByConfiguration) {
    dbtest::root().write("home/tollgar/tollgar.cfg",
                         "STAFISAM /home/tollgar/database/stafisam\n"
                         "TGCGI_SKIP_PAGER_ALREADY_IN_USE 1\n");
    char pin[11] = "";
    EXPECT_EQ(db_staff_pager_in_use("PG1", pin, edited_), 0);
}

TEST_F(PagerInUseTest, DeviceOwnerKnownAndEmailOwner) {
    EXPECT_EQ(db_staff_device_owner_known("PG1"), 1);
    EXPECT_EQ(pin(), "OWNER     ");
    EXPECT_EQ(db_staff_device_owner_known("PG3"), 0);
    EXPECT_EQ(db_staff_device_owner_known("PG4"), 0);
    EXPECT_EQ(db_staff_device_owner_known("NONE"), 0);

    add({.kind = "EMAIL     ",
         .deviceid = "E1",
         .owner = "OWNER",
         .pager_name = "PG1",
         .epage = "owner@example.org"});
    add({.kind = "EMAIL     ",
         .deviceid = "E2",
         .owner = "",
         .pager_name = "PG3",
         .epage = "nobody@example.org"});
    EXPECT_EQ(db_hard_find_email_owner("owner@other.net"), 1);  // up to the at sign
    EXPECT_EQ(db_hard_find_email_owner("nobody@example.org"), 0);
    EXPECT_EQ(db_hard_find_email_owner("stranger@example.org"), 0);
}

TEST_F(PagerInUseTest, StaffPagerFlags) {
    add({.kind = "DPAGER    ", .deviceid = "N1", .pager_name = "NUM1"});
    add({.kind = "APAGER    ", .deviceid = "T1", .pager_name = "TXT1"});
    add_user({.pin = "P1", .device1 = "TXT1", .device2 = "NUM1"});
    add_user({.pin = "P2", .device1 = "PG3"});
    add_user({.pin = "P3", .device1 = "MISSING"});
    const struct {
        const char* pin;
        int flags;
    } cases[] = {{"P1", 1 | 2}, {"P2", 4}, {"P3", 0}, {"P9", 0}, {"", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(db_hard_staff_pager_flags(c.pin), c.flags) << c.pin;
        EXPECT_EQ(staff_batch_mode(), 0);
    }
}

}  // namespace
