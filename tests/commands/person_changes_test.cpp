// The person and device changes of command-list lines on seeded staff,
// list, hardware and input tables: each valid operand rewrites one record,
// each refused one logs its line and changes nothing.
#include <cstring>
#include <string>

#include "commands/command_lists/command_list_operations.h"
#include "commands/command_lists/person_changes.h"
#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/input.h"
#include "database/tables/people/sort.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_delivery.h"
#include "database/tables/people/staff_lookups.h"
#include "foundation/strings.h"
#include "messages/lists.h"
#include "tests/commands/commands_fixture.h"

namespace commandstest {
namespace {

std::string field(const char* f, size_t n) {
    std::string s(f, strnlen(f, n));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class PersonChanges : public CommandsTest {
  protected:
    std::string extra_config() override {
        return "INPTISAM /home/tollgar/database/inptisam\n"
               "SORTISAM /home/tollgar/database/sortisam\n";
    }
    void SetUp() override {
        CommandsTest::SetUp();
        ASSERT_EQ(db_input_init(), 0);
        ASSERT_EQ(db_sort_init(), 0);
        ASSERT_GT(ListCreateSignGroup("LOBBY", "test"), 0);
        seed_user("1001", "CLARK");
        seed_user("1002", "BAKER");
    }
    void TearDown() override {
        db_sort_close();
        db_input_close();
        CommandsTest::TearDown();
    }
};

TEST_F(PersonChanges, GreetingNamesMatchOverTheirLength) {
    struct Case {
        const char* text;
        int code;
    };
    for (const Case& c :
         {Case{"vacation", 32}, Case{"Alternate 3", 36}, Case{"Weekend and more", 40},
          Case{"Do not disturb", 39}, Case{"", 0}, Case{"Holiday", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(voicemail_greeting_code(c.text), c.code);
    }
    execute_set_voicemail_greeting(0, "", "1001", "vacation     ");
    EXPECT_EQ(person("1001").dsf_greeting, 32);
    execute_set_voicemail_greeting(0, "", "1001", "Holiday");
    EXPECT_EQ(person("1001").dsf_greeting, 32);
    EXPECT_TRUE(enginetest::logged(
        "execute_set_voicemail_greeting pin='1001' greeting='Holiday' not found"));
    execute_set_voicemail_greeting(0, "", "9999", "Normal");
    EXPECT_TRUE(enginetest::logged("execute_set_voicemail_greeting error pin='9999' not found."));
}

// A greeting the staff table refuses to write is no greeting set: the line
// that says it was set comes only with the record that holds it. Each round
// lets one more call of the table through.
TEST_F(PersonChanges, AGreetingTheTableRefusesIsNotSaidSet) {
    const std::string line = "execute_set_voicemail_greeting pin='1001' greeting='vacation'";
    const std::string failed = line + " update failed";
    // The lines that say the greeting was set (the failure line begins alike).
    auto said_set = [&] {
        return enginetest::count_logged(line.c_str()) - enginetest::count_logged(failed.c_str());
    };
    bool refused = false;
    for (int skip = 0; skip < 20; ++skip) {
        SCOPED_TRACE(skip);
        ASSERT_EQ(db_staff_find_pin("1001"), 1);
        db_staff_record()->dsf_greeting = 0;
        ASSERT_GE(db_staff_write(), 0);
        const int said = said_set();
        isam_sqlite_inject_error_on("STAF", ISAM_ERR_IO, 1, skip);
        execute_set_voicemail_greeting(0, "", "1001", "vacation");
        const bool pending = isam_sqlite_injection_pending();
        isam_sqlite_inject_error(0, 0);
        if (pending) break;
        const bool stored = person("1001").dsf_greeting == 32;
        EXPECT_EQ(said_set() - said, stored ? 1 : 0);
        refused = refused || !stored;
    }
    EXPECT_TRUE(refused);
}

TEST_F(PersonChanges, ForwardSetsAndSameUserCancels) {
    execute_forward(0, "", "1001", "", "1002");
    EXPECT_EQ(field(person("1001").dsf_reports_to, 11), "1002");
    EXPECT_TRUE(enginetest::logged("execute_forward() FROM 1001 to 1002"));
    execute_forward(0, "", "1001", "", "1001");
    EXPECT_EQ(field(person("1001").dsf_reports_to, 11), "");
    execute_forward(0, "", "1001", "", "7777");
    EXPECT_TRUE(enginetest::logged("TO PIN 7777 not valid"));
    EXPECT_EQ(field(person("1001").dsf_reports_to, 11), "");
    // 1002 forwards to 1001 and 1001 back to 1002: the chain of 1001 now
    // loops, and its next change is refused.
    execute_forward(0, "", "1002", "", "1001");
    execute_forward(0, "", "1001", "", "1002");
    execute_forward(0, "", "1001", "", "1001");
    EXPECT_TRUE(enginetest::logged("execute_forward() WARNING LOOPING FOUND 1001 to"));
    EXPECT_EQ(field(person("1001").dsf_reports_to, 11), "1002");
}

TEST_F(PersonChanges, GroupsDeliveryAndCallAtValidAndRefused) {
    execute_change_location("1001", "LOBBY");
    EXPECT_EQ(field(person("1001").dsf_sign_group, 31), "LOBBY");
    execute_change_location("1001", "NOWHERE");
    EXPECT_TRUE(
        enginetest::logged("---> ERROR execute_change_location PIN 1001 INVALID LOCATION NOWHERE"));
    execute_change_location("9999", "LOBBY");
    EXPECT_TRUE(enginetest::logged("IN execute_change_location PIN 9999 not valid"));
    EXPECT_EQ(field(person("1001").dsf_sign_group, 31), "LOBBY");
    execute_change_audio_group("1001", "NOAUDIO");
    EXPECT_TRUE(enginetest::logged(
        "---> ERROR execute_change_audio_group PIN 1001 INVALID LOCATION NOAUDIO"));

    // "SENDER" is the acting user.
    execute_change_delivery("1002", "SENDER", "EMAIL ON");
    EXPECT_EQ(person("1002").dsf_device_mask & STAFF_EMAIL, STAFF_EMAIL);
    EXPECT_EQ(person("1001").dsf_device_mask, 0);
    execute_change_delivery("1002", "1002", "FAX SOMETIMES");
    EXPECT_TRUE(
        enginetest::logged("---> ERROR execute_change_delivery PIN 1002 INVALID FAX SOMETIMES"));
    execute_change_delivery("1002", "SENDER", "EMAIL OFF");
    EXPECT_EQ(person("1002").dsf_device_mask, 0);

    execute_change_call_at("", "1001", "cell");
    EXPECT_EQ(person("1001").dsf_call_at[0], 'C');
    EXPECT_TRUE(enginetest::logged("execute_change_call_at() pin='1001' to 'Cell'."));
    execute_change_call_at("", "1001", "Moon");
    EXPECT_TRUE(
        enginetest::logged("execute_change_call_at() error pin='1001' status NOT found 'Moon'."));
    EXPECT_EQ(person("1001").dsf_call_at[0], 'C');
}

TEST_F(PersonChanges, TextDevicesNeedTheirOwnerAndTheRightRow) {
    hardware("PAGER     ", "PAGER-A", [](_hard& h) {
        devicetest::put(h.pager_name, 11, "PAGA");
        devicetest::put(h.device_owner, 11, "5555");  // an owner who is no user
    });
    hardware("PAGER     ", "PAGER-C", [](_hard& h) {
        devicetest::put(h.pager_name, 11, "PAGC");
        devicetest::put(h.device_owner, 11, "1002");
    });
    hardware("PAGER     ", "PAGER-B", [](_hard& h) { devicetest::put(h.pager_name, 11, "PAGB"); });
    const int cpg = command_list_find_row("CHGCPG", "LNH");
    const int ipg = command_list_find_row("CHGIPG", "LNH");
    ASSERT_GE(cpg, 0);
    execute_change_text_device("1001", "PAGA", cpg);
    EXPECT_TRUE(enginetest::logged("PIN 1001 NOT OWNER OF text device PAGA"));
    EXPECT_EQ(field(person("1001").dsf_device1, 11), "");
    execute_change_text_device("1001", "PAGB", cpg);
    EXPECT_EQ(field(person("1001").dsf_device1, 11), "PAGB");
    execute_change_text_device("1001", "PAGB", ipg);
    EXPECT_EQ(field(person("1001").dsf_device2, 11), "PAGB");
    // PAGC belongs to user 1002.
    execute_change_text_device("1001", "PAGC", cpg);
    EXPECT_TRUE(enginetest::logged("PIN 1001 text device PAGC IN USE"));
    EXPECT_EQ(field(person("1001").dsf_device1, 11), "PAGB");
    execute_change_text_device("1001", "NOSUCH", cpg);
    EXPECT_TRUE(enginetest::logged("PIN 1001 INVALID text device NOSUCH"));
}

TEST_F(PersonChanges, ButtonKeyOutsideOneToFourIsInputOne) {
    char id[16] = {};
    input_format_transmitter_id(300, 0, id, sizeof id, nullptr, nullptr);
    _input* in = db_input_record();
    std::memset(in, 0, sizeof *in);
    std::memcpy(in->res_id, db_system_code, 4);
    string_copy_pad(in->din_id, id, sizeof in->din_id);
    std::memcpy(in->din_kind, "00", 3);
    ASSERT_GT(db_input_add(), 0);
    execute_change_button_message("ALERTS", "FIRE", 300, 7);
    EXPECT_TRUE(enginetest::logged(
        "execute_change_button_message button=300 and key=1 updated dir=ALERTS msg=FIRE."));
    ASSERT_EQ(db_input_find_id(id), 1);
    EXPECT_EQ(field(db_input_record()->din_location, 31), "FIRE");
    EXPECT_EQ(field(db_input_record()->din_label, 31), "ALERTS");
    execute_change_button_message("ALERTS", "FIRE", 301, 2);
    EXPECT_TRUE(
        enginetest::logged("execute_change_button_message button=301 and key=2 not found."));
}

}  // namespace
}  // namespace commandstest
