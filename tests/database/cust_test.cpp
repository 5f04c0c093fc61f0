// The customer table: number normalisation, the look-ups by number and call
// type, the emergency class of a caller, voice-mail customers, the message
// rename, the sender default of a message and the editing field set.
#include <gtest/gtest.h>

#include "tests/database/directory_tables_fixture.h"

namespace {

using namespace directorytest;

class CustTest : public DirectoryTablesTest {};

TEST(CustNumbers, NormalisedNumbersAreTenRightAlignedDigits) {
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"5551234567", "5551234567"},     {"55512345678", "5551234567"},  // the 11th is dropped
        {"(555) 123-4567", "5551234567"}, {"12*3", "      12*3"},        {"", "          "},
        {"CALL ME", "          "},        {"  42  ", "        42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char out[11];
        EXPECT_STREQ(normalize_dial_number(out, 11, c.text), c.stored);
        char in_place[32];
        string_copy_max(in_place, c.text, sizeof in_place);
        EXPECT_STREQ(normalize_dial_number(nullptr, 11, in_place), c.stored);
    }
    char kept[8];
    EXPECT_STREQ(keep_dial_digits(kept, 4, "1-2-3*4-5"), "123*");
    EXPECT_STREQ(cust_call_types[9], "EXTRM EMERG ");
    EXPECT_STREQ(cust_call_types[11], "EMERGENCY   ");
    EXPECT_EQ(cust_call_types[22], nullptr);
}

TEST_F(CustTest, AVoiceMailCustomerSplitsNumberAndExtension) {
    EXPECT_GT(db_cust_add_voice_mail("doe", "jane", "5551234567 12", "1001"), 0);
    const _cust& c = *db_cust_record();
    EXPECT_EQ(std::string(c.dcu_number1), "5551234567");
    EXPECT_EQ(std::string(c.dcu_number3), "        12");
    EXPECT_EQ(std::string(c.dcu_number2), std::string(10, ' '));
    EXPECT_EQ(std::string(c.dcu_last_upper), "DOE" + std::string(15, ' '));
    EXPECT_EQ(std::string(c.dcu_first_upper), "JANE" + std::string(13, ' '));
    EXPECT_EQ(std::string(c.dcu_owner_pin), "1001");
    EXPECT_EQ(std::string(c.dcu_voice_owner), "1001");
    EXPECT_EQ(std::string(c.dcu_last_call), std::string(11, ' '));
    EXPECT_EQ(std::string(c.dcu_call_type), "VOICE MAIL  ");
    EXPECT_EQ(db_cust_number_exists("5551234567 12"), 1);
    EXPECT_EQ(db_cust_number_exists("5551234567"), 0);  // another extension
    EXPECT_EQ(db_cust_number_exists("5551234567 13"), 0);
}

TEST_F(CustTest, LookUpsByNumber) {
    add_customer("5550001", "5550002", "", "HANGUP      ");
    add_customer("", "5550009", "", "HANGUP      ");
    const struct {
        int got, want;
    } cases[] = {
        {db_cust_pair_exists("5550001", "5550002"), 1},
        {db_cust_pair_exists("5550001", "5550003"), 0},
        {db_cust_pair_exists("", "5550002"), 0},
        {db_cust_find_number("5550009"), 1},
        {db_cust_find_number("5550002"), 0},  // its first number is not blank
        {db_cust_find_number("   "), 0},
        {db_cust_find_number("NONE"), 0},  // searched as ten blanks
        {db_cust_number_exists("5550001"), 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << i;
}

TEST_F(CustTest, EmergencyClassOfACaller) {
    add_customer("5550011", "", "", "EMERGENCY   ");
    add_customer("5550009", "", "", "EXTRM EMERG ");
    add_customer("5550010", "", "", "CODED EMERG ");
    add_customer("5550007", "", "", "HANGUP      ");
    add_customer("5550099", "", "", "CODED EMERG ");  // the stand-in of unknown callers
    const struct {
        const char* number;
        const char* unknown_config;
        int want;
    } cases[] = {
        {"5550011", "", 11},
        {"5550009", "", 9},
        {"5550010", "", 10},
        // A known caller of another type: -1, the stand-in is not asked.
        {"5550007", "CALLERID_UNKNOWN_NUMBER 555-0099\n", -1},
        {"5550123", "", -1},
        {"5550123", "CALLERID_UNKNOWN_NUMBER 555-0099\n", 10},
        {"5550123", "CALLERID_UNKNOWN_NUMBER 555-0123\n", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.number) + " " + c.unknown_config);
        config(std::string(voicetest::kConfig) + "CUSTISAM /home/tollgar/database/custisam\n" +
               c.unknown_config);
        EXPECT_EQ(CustomerEmergencyNumber(c.number, "anything"), c.want);
    }
    EXPECT_TRUE(logged("CustomerEmergencyNumber    5550123"));
}

TEST_F(CustTest, PhoneGroupSearchTracesEachTryAndStopsAtTheFirstFound) {
    const int other = add_customer("5550001", "", "", "HANGUP      ");
    testing::internal::CaptureStdout();
    EXPECT_EQ(db_cust_phone_group_exists(1), 0);
    std::string out = testing::internal::GetCapturedStdout();
    // Each find reaches the other customer, which stays current.
    const std::string currency = "Currency " + std::to_string(other) + "\n";
    EXPECT_EQ(out, "Searching for PHONE TREE  \n" + currency + "Searching for PHONE GROUP \n" +
                       currency + "Searching for PHONE CONF  \n" + currency);
    const int group = add_customer("5550002", "", "", "PHONE GROUP ");
    testing::internal::CaptureStdout();
    EXPECT_EQ(db_cust_phone_group_exists(1), 1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Searching for PHONE TREE  \n"), 0u);
    EXPECT_NE(out.find("Searching for PHONE GROUP \n"), std::string::npos);
    EXPECT_EQ(out.find("PHONE CONF"), std::string::npos);
    EXPECT_EQ(db_cust_getcur(), group);
    testing::internal::CaptureStdout();
    EXPECT_EQ(db_cust_phone_group_exists(0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(CustTest, RenameRewritesTheCustomersOfTheOldMessageOnly) {
    const auto add_with = [&](const char* number, const char* dir, const char* name) {
        const int n = add_customer(number, "", "", "MSG MENU    ");
        string_copy_pad(db_cust_record()->dcu_directory, dir, 31);
        string_copy_pad(db_cust_record()->dcu_message, name, 31);
        db_cust_write();
        return n;
    };
    const int a = add_with("5550001", "FIRE", "DRILL");
    const int b = add_with("5550002", "FIRE", "OTHER");
    const int c = add_with("5550003", "FIRE", "DRILL");
    char old_dir[31], old_name[31], new_dir[31], new_name[31];
    string_copy_pad(old_dir, "FIRE", 31);
    string_copy_pad(old_name, "DRILL", 31);
    string_copy_pad(new_dir, "SAFETY", 31);
    string_copy_pad(new_name, "EVACUATE", 31);
    EXPECT_LE(db_cust_rename_message(old_dir, old_name, new_dir, new_name), 0);
    for (const auto& [n, dir, name] :
         {std::tuple{a, "SAFETY", "EVACUATE"}, std::tuple{b, "FIRE", "OTHER"},
          std::tuple{c, "SAFETY", "EVACUATE"}}) {
        ASSERT_GT(db_cust_setcur(n), 0);
        EXPECT_EQ(text(db_cust_record()->dcu_directory), dir);
        EXPECT_EQ(text(db_cust_record()->dcu_message), name);
    }
    EXPECT_EQ(db_cust_rename_message(new_dir, new_name, new_dir, new_name), 0);
}

TEST_F(CustTest, SenderDefaultReplacesPlaceholdersWithTheirBlanksOnly) {
    add_customer("5550001", "", "", "MSG MENU    ");
    string_copy_pad(db_cust_record()->dcu_owner_pin, "4321", 11);
    const struct {
        const char* addressee;  // as stored, 11 bytes
        int replaced;
    } cases[] = {
        {"SENDER    ", 1}, {"AUTO ADDR ", 1}, {"AUTOADDR  ", 1},
        {"CHOOSE    ", 1}, {"SENDER", 0},     {"1001      ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.addressee);
        _bann& b = *db_bann_record();
        std::memset(b.dbn_pin, 0, sizeof b.dbn_pin);
        std::memcpy(b.dbn_pin, c.addressee, std::strlen(c.addressee));
        EXPECT_EQ(db_cust_apply_sender_default(), c.replaced);
        EXPECT_EQ(std::string(b.dbn_pin), c.replaced ? "4321      " : c.addressee);
    }
}

TEST_F(CustTest, EditingFieldsTravelBetweenFormAndRecord) {
    cust_editing& e = cust_editing_fields();
    e = cust_editing{};
    string_copy_max(e.last_name, "o'Brien", sizeof e.last_name);
    string_copy_max(e.first_name, "pat", sizeof e.first_name);
    string_copy_max(e.number1, "(555) 000-1111", sizeof e.number1);
    string_copy_max(e.number3, "42", sizeof e.number3);
    string_copy_max(e.message, "drill", sizeof e.message);
    string_copy_max(e.directory, "fire", sizeof e.directory);
    string_copy_max(e.organisation, "acme", sizeof e.organisation);
    string_copy_max(e.site, "north", sizeof e.site);
    string_copy_max(e.room, "b12", sizeof e.room);
    string_copy_max(e.owner_pin, "1001", sizeof e.owner_pin);
    string_copy_max(e.text_286, "carried as it is", sizeof e.text_286);
    std::memset(db_cust_record(), 0, sizeof(_cust));
    cust_fields_to_record();
    const _cust& c = *db_cust_record();
    const struct {
        std::string got, want;
    } stored[] = {
        {c.dcu_last, "o'Brien" + std::string(11, ' ')},
        {c.dcu_last_upper, "O'BRIEN" + std::string(11, ' ')},
        {c.dcu_first_upper, "PAT" + std::string(14, ' ')},
        {c.dcu_number1, "    555000"},  // the form holds ten characters of it
        {c.dcu_number2, std::string(10, ' ')},
        {c.dcu_number3, "        42"},
        {c.dcu_message, "DRILL" + std::string(25, ' ')},
        {c.dcu_directory, "FIRE" + std::string(26, ' ')},
        {c.dcu_organisation, "ACME" + std::string(26, ' ')},
        {c.dcu_site, "NORTH" + std::string(10, ' ')},
        {c.dcu_room, "B12" + std::string(7, ' ')},
        {c.dcu_owner_pin, "1001      "},
        {c.dcu_text_286, "carried as it is"},
        {e.number1, "    555000"},  // the form receives the stored form too
    };
    for (const auto& f : stored) EXPECT_EQ(f.got, f.want);
    EXPECT_EQ(std::string(c.res_id), "ABC");

    datetime_now_dtsec(db_cust_record()->dcu_last_call);
    e = cust_editing{};
    cust_fields_from_record();
    EXPECT_EQ(std::string(e.number1), "555000");
    EXPECT_EQ(std::string(e.number3), "42");
    EXPECT_EQ(text(e.organisation), "ACME");
    EXPECT_EQ(std::string(e.last_call), "14-NOV-23 10:13 pm");
    EXPECT_EQ(std::string(e.text_286), "carried as it is");
}

}  // namespace
