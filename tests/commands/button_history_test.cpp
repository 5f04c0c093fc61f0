// SAVEBH on seeded hardware, input, list and stream tables: the button
// device of the variable's person or the one column C names (whatever its
// owner), the first press of each button judged against the threshold, and
// one personal value per button; an unknown device id ends the step.
#include <cstring>
#include <string>

#include "commands/command_lists/button_history.h"
#include "commands/command_lists/command_list_operations.h"
#include "database/records/session_records.h"
#include "database/tables/devices/input.h"
#include "database/tables/people/session_tables.h"
#include "foundation/strings.h"
#include "messages/lists.h"
#include "messages/variable_arrays.h"
#include "messages/variable_scope.h"
#include "tests/commands/commands_fixture.h"

namespace commandstest {
namespace {

constexpr long kInstance = 77;

class ButtonHistory : public CommandsTest {
  protected:
    std::string extra_config() override {
        return "INPTISAM /home/tollgar/database/inptisam\n"
               "PVARISAM /home/tollgar/database/pvarisam\n";
    }
    void SetUp() override {
        CommandsTest::SetUp();
        ASSERT_EQ(db_input_init(), 0);
        ASSERT_EQ(db_pvar_init(), 0);
        VariableArraysClear();
        define("#who", "#pin", 1, "", "");
        define("#key", "#text", 1, "", "");
        define("#hist", "#text", 3, "#who", "#key");
        define("#plain", "#text", 1, "", "");
        command_list_context& c = command_list_current();
        c.instance = kInstance;
        std::snprintf(c.stream_tag, sizeof c.stream_tag, "%11ld %s", kInstance, " 1800000000");
        // The instance's stream names the person, as the launch did.
        StreamAddLocalUpdateGlobal(c.stream_tag, kInstance, "#who", "#pin", "1001", "1001", "");
        launch_decode_set("#who", "#pin", "1001", "1001");
    }
    void TearDown() override {
        command_list_current().instance = 0;
        db_pvar_close();
        db_input_close();
        CommandsTest::TearDown();
    }
    static void define(const char* name, const char* kind, int scope, const char* pin_variable,
                       const char* key_variable) {
        _list* l = variable_definition(name, kind, scope);
        string_copy_pad(l->dls_pin, pin_variable, sizeof l->dls_pin);
        string_copy_pad(l->dls_text_636, key_variable, sizeof l->dls_text_636);
        ASSERT_GT(db_list_add(), 0);
    }
    static void input(const char* kind, const char* device, const char* button, const char* number,
                      const char* sort) {
        _input* in = db_input_record();
        std::memset(in, 0, sizeof *in);
        std::memcpy(in->res_id, db_system_code, 4);
        std::memcpy(in->din_kind, kind, 3);
        string_copy_pad(in->din_deviceid, device, sizeof in->din_deviceid);
        string_copy_pad(in->din_id, button, sizeof in->din_id);
        string_copy_pad(in->din_dtsec, number, sizeof in->din_dtsec);
        string_copy_pad(in->din_sort, sort, sizeof in->din_sort);
        ASSERT_GT(db_input_add(), 0);
    }
    // A button device with one definition per button and the first values
    // pressed (the newest first, an older press after each).
    void button_device(const char* kind, const char* id, const char* owner,
                       std::initializer_list<const char*> firsts) {
        hardware(kind, id, [&](_hard& h) { devicetest::put(h.device_owner, 11, owner); });
        int b = 0;
        for (const char* first : firsts) {
            const std::string name = std::string(id).substr(4) + char('A' + b++);
            input("00", id, name.c_str(), "", "");
            input("01", id, name.c_str(), first, "1");
            input("01", id, name.c_str(), "99", "2");
        }
    }
    // The person's stored value for a button, "" when none.
    static std::string stored(int button) {
        char key[51];
        string_right_justify_zeros(key, std::to_string(button).c_str(), sizeof key);
        if (!PersonalVariableFind("1001", "#hist", key)) return "";
        const _pvar* p = db_pvar_record();
        return std::string(p->dpv_text_91, strnlen(p->dpv_text_91, 51));
    }
};

TEST_F(ButtonHistory, ThreeButtonsOfThePersonStoreTheirFirstValues) {
    button_device("BUTTON 3  ", "BTN-1", "1001", {"5", "7", "9"});
    execute_save_button_history("#hist", "5", "");
    EXPECT_TRUE(enginetest::logged("execute_save_button_history DATA good 1001."));
    EXPECT_EQ(stored(1), "5");
    EXPECT_EQ(stored(2), "7");
    EXPECT_EQ(stored(3), "9");
}

TEST_F(ButtonHistory, TwoButtonsJudgedBadOrUnpressedStoreZeros) {
    // Another user's device, named by column C: taken all the same.
    button_device("BUTTON 2  ", "BTN-2", "2002", {"5", "7"});
    execute_save_button_history("#hist", "5", "BTN-2");
    EXPECT_TRUE(enginetest::logged("DATA found was bad for , button number 2. 5 7 0 0"));
    EXPECT_EQ(stored(1), "0");
    EXPECT_EQ(stored(2), "0");
    EXPECT_EQ(stored(3), "");
    execute_save_button_history("#hist", "8", "BTN-2");
    EXPECT_TRUE(enginetest::logged("execute_save_button_history no keys pressed, so zero ."));
}

TEST_F(ButtonHistory, UnknownDeviceAndUnfitVariablesStopTheStep) {
    button_device("BUTTON 3  ", "BTN-1", "1001", {"5", "7", "9"});
    execute_save_button_history("#hist", "5", "NO-SUCH");
    EXPECT_TRUE(enginetest::logged("execute_save_button_history device 'NO-SUCH' not found."));
    EXPECT_EQ(stored(1), "");
    execute_save_button_history("#plain", "5", "");
    EXPECT_TRUE(enginetest::logged("columnA data is not a personal variable '#plain'."));
    execute_save_button_history("#nothing", "5", "");
    EXPECT_TRUE(enginetest::logged("columnA data is not found '#nothing'."));
    // A person without a button device.
    launch_decode_set("#who", "#pin", "1002", "1002");
    execute_save_button_history("#hist", "5", "");
    EXPECT_TRUE(enginetest::logged("no button device found. PIN=1002 #hist 5 ."));
    EXPECT_EQ(stored(1), "");
}

}  // namespace
}  // namespace commandstest
