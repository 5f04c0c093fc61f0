// Command lists on seeded tables: the operation table and its look-ups, the
// conditions, the arithmetic, the executor at its moments with the chaining
// steps (launch, terminate carried out by the command loop, the wait seam),
// the maintenance walks with the tree print, and the line form round trip.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_lists/command_list_arithmetic.h"
#include "commands/command_lists/command_list_chaining.h"
#include "commands/command_lists/command_list_condition.h"
#include "commands/command_lists/command_list_form.h"
#include "commands/command_lists/command_list_maintenance.h"
#include "commands/command_lists/command_list_operations.h"
#include "commands/executors/command_list_executor.h"
#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_support.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/small_tables.h"
#include "engine/messaging/command_list_launch.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"
#include "messages/acting_user.h"
#include "messages/lists.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"
#include "messages/variable_scope.h"
#include "platform/clock.h"
#include "tests/commands/commands_fixture.h"

namespace commandstest {
namespace {

// ---- the operation table: no tables needed ----

TEST(CommandListOperations, TableAgainstItsDefinition) {
    const command_list_operation* ops = command_list_operations();
    EXPECT_STREQ(ops[0].code, "SETVARL");
    EXPECT_STREQ(ops[35].code, "REFRESL");
    EXPECT_STREQ(ops[31].code, "NEXT__L");
    EXPECT_STREQ(ops[33].code, "LCHNA_L");
    EXPECT_STREQ(ops[36 + 14].number, "2100");
    EXPECT_STREQ(ops[6].number, "1010");  // CHGPGL shares CHGLOC's number
    EXPECT_STREQ(ops[216].code, "STOPLL ");
    EXPECT_STREQ(ops[216].trigger_text, "on Lauch");
    EXPECT_STREQ(ops[219].code, "SETVARU");
    EXPECT_STREQ(ops[256].code, "PROMPTR");
    EXPECT_STREQ(ops[256].trigger, "TER");
    EXPECT_STREQ(ops[265].number, "A400");
    EXPECT_STREQ(ops[271].number, "9500");
    EXPECT_STREQ(ops[272].code, "SETVARA");
    EXPECT_STREQ(ops[379].code, "REFRESH");
    EXPECT_STREQ(ops[380].code, "TERMINB");
    EXPECT_STREQ(ops[380].number, "0001");
    EXPECT_STREQ(ops[381].code, "");
    EXPECT_STREQ(ops[381].base, "999999");
    EXPECT_STREQ(ops[381].label, "none              ");
    EXPECT_STREQ(ops[382].code, "       ");
    EXPECT_STREQ(ops[382].number, "0000");
    EXPECT_STREQ(ops[134].code, "A_LG_BY");
    EXPECT_STREQ(ops[195].code, "TEMINND");
    for (int r = 0; r < COMMAND_LIST_OPERATION_ROWS; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(std::strlen(ops[r].label), 18u);
        EXPECT_EQ(std::strlen(ops[r].number), 4u);
    }
}

TEST(CommandListOperations, RowSearches) {
    struct Case {
        const char* base;
        const char* trigger;
        int row;
    };
    for (const Case& c :
         {Case{"SETVMG", "TER", 73}, Case{"BREAK ", "LNH", 216}, Case{"PROMPT", "TER", 256},
          Case{"SETVAR", "NO ", 144}, Case{"SETVAR", "LNH ", -1}, Case{"SETVAR", "NO", -1},
          Case{"TERMIN", "BEF", 380}, Case{"999999", "999", -1}, Case{"      ", "   ", -1},
          Case{"LAUNCH", "HNG", 358}}) {
        SCOPED_TRACE(std::string(c.base) + "/" + c.trigger);
        EXPECT_EQ(command_list_find_row(c.base, c.trigger), c.row);
    }
    EXPECT_EQ(command_list_code_row("A_LG_BY"), 134);
    EXPECT_EQ(command_list_code_row("A_GT_BY"), 0);
    EXPECT_EQ(command_list_code_row(""), 0);
    EXPECT_EQ(command_list_code_row("       "), 0);  // the blank row is never found
    EXPECT_EQ(command_list_code_row("TERMINB"), 380);
    EXPECT_EQ(command_list_code_row("STOPLT "), 218);
    EXPECT_EQ(command_list_operation_kind("LAUNCH"), 14);
    EXPECT_EQ(command_list_operation_kind("SETVMG"), 1);
    EXPECT_EQ(command_list_operation_kind("SETVAR"), -1);
    EXPECT_EQ(command_list_operation_kind("LAUNCH "), -1);
    // Registered with the table layer, the general schedule sees the kinds.
    EXPECT_EQ(table_command_list_operation_kind("LAUNCH"), -1);
    command_list_register_services();
    EXPECT_EQ(table_command_list_operation_kind("CHGPGL"), 6);
    table_services s = db_table_services();
    s.command_list_operation_kind = nullptr;
    db_register_table_services(&s);
}

TEST(CommandListOperations, Classes) {
    struct Case {
        bool (*test)(const char*);
        const char* code;
        bool expected;
    };
    const Case cases[] = {
        {command_list_is_forward, "FORWRDL", true},
        {command_list_is_forward, "FORWRDU", true},
        {command_list_is_forward, "FORWRDA", false},  // Answer rows are outside every class
        {command_list_is_forward, "FORWRDB", false},
        {command_list_is_transfer, "TRANS_R", true},
        {command_list_is_transfer, "TRANS_U", false},
        {command_list_is_condition, "A_LG_BY", true},
        {command_list_is_condition, "A_GT_BY", false},
        {command_list_is_condition, "A_LE_BD", true},
        {command_list_is_arithmetic, "MODBTAE", true},
        {command_list_is_arithmetic, "MODBTAH", false},
        {command_list_is_change_text_device, "CHGMAPT", true},
        {command_list_is_change_text_device, "CHGLOCT", false},
        {command_list_is_next, "NEXT__Y", true},
        {command_list_is_cancel, "CANCL_N", true},
        {command_list_is_set_variable, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.test(c.code), c.expected);
    }
    EXPECT_TRUE(command_list_pair_is_condition("A_GT_B", "YES"));
    EXPECT_FALSE(command_list_pair_is_condition("A_GT_B", "ANS"));
    EXPECT_FALSE(command_list_pair_is_forward("FORWRD", "XXX"));
    EXPECT_TRUE(command_list_pair_is_transfer("TRANS_", "DNT"));
}

// Every pair test over the triggers: true for the Launch, Expire, Close, Close
// Yes, Close No, Dont Know and Update rows of its operations (the transfer
// has no Expire or Update row), false for Answer, No Answer, Hangup, Before
// Launch and unknown triggers, and false for every other class's operations.
TEST(CommandListOperations, PairTestsOfEveryClass) {
    using test_fn = bool (*)(const char*);
    using pair_fn = bool (*)(const char*, const char*);
    struct Row {
        pair_fn pair;
        test_fn test;
        const char* base;
    };
    const Row rows[] = {
        {command_list_pair_is_forward, command_list_is_forward, "FORWRD"},
        {command_list_pair_is_change_location, command_list_is_change_location, "CHGLOC"},
        {command_list_pair_is_change_delivery, command_list_is_change_delivery, "CHGDEL"},
        {command_list_pair_is_change_button, command_list_is_change_button, "CHGBUT"},
        {command_list_pair_is_change_whiteboard, command_list_is_change_whiteboard, "CHGWHT"},
        {command_list_pair_is_change_text_device, command_list_is_change_text_device, "CHGCPG"},
        {command_list_pair_is_change_text_device, command_list_is_change_text_device, "CHGIPG"},
        {command_list_pair_is_change_text_device, command_list_is_change_text_device, "CHGMAP"},
        {command_list_pair_is_execute, command_list_is_execute, "EXECUT"},
        {command_list_pair_is_arithmetic, command_list_is_arithmetic, "ADDBTA"},
        {command_list_pair_is_arithmetic, command_list_is_arithmetic, "MODBTA"},
        {command_list_pair_is_condition, command_list_is_condition, "A_GE_B"},
        {command_list_pair_is_launch_not_active, command_list_is_launch_not_active, "LCHNA "},
        {command_list_pair_is_cancel, command_list_is_cancel, "CANCL "},
        {command_list_pair_is_set_variable, command_list_is_set_variable, "SETVAR"},
        {command_list_pair_is_transfer, command_list_is_transfer, "TRANS_"},
        {command_list_pair_is_set_greeting, command_list_is_set_greeting, "SETVMG"},
        {command_list_pair_is_conference, command_list_is_conference, "CONFER"},
        {command_list_pair_is_refresh, command_list_is_refresh, "REFRES"},
        {command_list_pair_is_change_call_at, command_list_is_change_call_at, "CHGCAT"},
        {command_list_pair_is_change_audio_group, command_list_is_change_audio_group, "CHGAUD"},
        {command_list_pair_is_next, command_list_is_next, "NEXT  "},
        {command_list_pair_is_previous, command_list_is_previous, "PREV  "},
        {command_list_pair_is_include, command_list_is_include, "ADDLIS"},
        {command_list_pair_is_exclude, command_list_is_exclude, "REMLIS"},
        {command_list_pair_is_save_button_history, command_list_is_save_button_history, "SAVEBH"},
    };
    const std::string in_class[] = {"LNH", "EXP", "TER", "YES", "NO ", "DNT", "UPD"};
    const std::string triggers[] = {"LNH", "EXP", "TER", "YES", "NO ",  "DNT", "UPD",
                                    "ANS", "REJ", "HNG", "BEF", "NO",   "LNH ", ""};
    const command_list_operation* ops = command_list_operations();
    for (const Row& r : rows) {
        const bool transfer = r.pair == command_list_pair_is_transfer;
        for (const std::string& t : triggers) {
            SCOPED_TRACE(std::string(r.base) + "/" + t);
            bool expected = std::find(std::begin(in_class), std::end(in_class), t) !=
                            std::end(in_class);
            if (transfer && (t == "EXP" || t == "UPD")) expected = false;
            EXPECT_EQ(r.pair(r.base, t.c_str()), expected);
            const int row = command_list_find_row(r.base, t.c_str());
            if (row >= 0) {
                EXPECT_EQ(r.test(ops[row].code), expected) << ops[row].code;
            }
        }
        // No other class takes this operation, on any of its class triggers.
        for (const Row& other : rows) {
            if (other.pair == r.pair) continue;
            SCOPED_TRACE(std::string(r.base) + " in the class of " + other.base);
            EXPECT_FALSE(other.pair(r.base, transfer ? "TER" : "LNH"));
            EXPECT_FALSE(other.pair(r.base, "DNT"));
        }
        EXPECT_FALSE(r.pair(nullptr, "LNH"));
        EXPECT_FALSE(r.pair(r.base, nullptr));
    }
}

TEST(CommandListOperations, ContextReset) {
    command_list_context& c = command_list_current();
    string_copy_max(c.directory, "ALERTS", sizeof c.directory);
    string_copy_max(c.acting_pin, "1234", sizeof c.acting_pin);
    c.answer = 'Y';
    c.instance = 7;
    c.phone_instance = 8;
    c.phone_result = 9;
    string_copy_max(c.phone_message, "X", sizeof c.phone_message);
    string_copy_max(c.default_label, "L", sizeof c.default_label);
    command_list_context_reset();
    EXPECT_EQ(c.answer, 0);
    EXPECT_EQ(c.instance, 0);
    EXPECT_EQ(c.phone_instance, 0);
    EXPECT_EQ(c.phone_result, 0);
    EXPECT_STREQ(c.phone_message, "");
    EXPECT_STREQ(c.default_label, "");
    EXPECT_STREQ(c.directory, "ALERTS");  // the caller's to fill
    EXPECT_STREQ(c.acting_pin, "1234");
}

TEST(CommandListOperations, IntegerOperationsNeverTrap) {
    struct Case {
        long a, b;
        int op;
        long result;
    };
    for (const Case& c : {Case{7, 2, 4, 3}, Case{7, 2, 5, 1}, Case{-7, 2, 5, -1}, Case{7, 0, 4, 0},
                          Case{7, 0, 5, 0}, Case{-2147483648L, -1, 4, 0},
                          Case{-2147483648L, -1, 5, 0}, Case{2147483647L, 1, 1, -2147483648L},
                          Case{6, 7, 3, 42}, Case{5, 9, 2, -4}, Case{1, 1, 6, 0}}) {
        SCOPED_TRACE(std::to_string(c.a) + " op" + std::to_string(c.op) + " " +
                     std::to_string(c.b));
        EXPECT_EQ(command_list_integer_operation(c.a, c.b, c.op), c.result);
    }
}

// ---- on seeded tables ----

class CommandLists : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        command_list_context_reset();
        std::memset(&acting_user, 0, sizeof acting_user);
        command_list_set_sleep([](int ms) { slept().push_back(ms); });
        slept().clear();
        VariableArraysClear();
    }
    void TearDown() override {
        command_list_set_sleep(nullptr);
        std::memset(&acting_user, 0, sizeof acting_user);
        CommandsTest::TearDown();
    }
    static std::vector<int>& slept() {
        static std::vector<int> v;
        return v;
    }

    struct line_seed {
        const char* directory = "ALERTS";
        const char* message = "FIRE";
        const char* code = "SETVARL";
        const char* a = "";
        const char* b = "";
        const char* c = "";
        const char* condition = "";
        const char* cond_a = "";
        const char* cond_b = "";
        const char* pin_a = "";
        const char* pin_b = "";
        const char* note = "";
        const char* kind = "";  // message kind of a target
    };
    static int line(const line_seed& l) {
        _stst* s = db_start_record();
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, db_system_code, 4);
        string_copy_pad(s->dst_directory, l.directory, 31);
        string_copy_pad(s->dst_message, l.message, 31);
        string_copy_pad(s->dst_operation, l.code, 8);
        string_copy_pad(s->dst_column_a, l.a, 31);
        string_copy_pad(s->dst_message_kind, l.kind, 3);
        string_copy_pad(s->dst_column_b, l.b, 31);
        string_copy_pad(s->dst_column_c, l.c, 31);
        string_copy_pad(s->dst_condition, l.condition, 8);
        string_copy_pad(s->dst_condition_a, l.cond_a, 31);
        string_copy_pad(s->dst_condition_b, l.cond_b, 31);
        string_copy_pad(s->dst_pin_a, l.pin_a, 11);
        string_copy_pad(s->dst_pin_b, l.pin_b, 11);
        string_copy_max(s->dst_note, l.note, 71);
        const int r = db_start_add();
        EXPECT_GT(r, 0);
        return r;
    }
    // A message-variable definition of the kind (scope local).
    static void define(const char* name, const char* kind, int scope = 1) {
        _list* l = variable_definition(name, kind, scope);
        std::memset(l->dls_var_kind, 0, sizeof l->dls_var_kind);
        string_copy_max(l->dls_var_kind, kind, sizeof l->dls_var_kind);  // stored unpadded
        ASSERT_GT(db_list_add(), 0);
    }
    static void list(int kind, const char* name) {
        _list* l = db_list_record();
        std::memset(l, 0, sizeof *l);
        std::memcpy(l->res_id, db_system_code, 4);
        l->dls_kind = uint8_t(kind);
        string_copy_pad(l->dls_name, name, sizeof l->dls_name);
        string_copy_pad(l->dls_name2, name, sizeof l->dls_name2);
        string_copy_max(l->dls_class, "DIR", sizeof l->dls_class);
        ASSERT_GT(db_list_add(), 0);
    }
    static void user(const char* pin, const char* last, const char* first,
                     const char* klass = "MGR", const char* class_list = "") {
        _staff* r = db_staff_record();
        std::memset(r, 0, sizeof *r);
        std::memcpy(r->res_id, db_system_code, 4);
        string_copy_pad(r->dsf_pin, pin, sizeof r->dsf_pin);
        string_copy_pad_upper(r->dsf_last_name, last, sizeof r->dsf_last_name);
        string_copy_pad_upper(r->dsf_first_name, first, sizeof r->dsf_first_name);
        string_copy_pad(r->dsf_last_name_typed, last, sizeof r->dsf_last_name_typed);
        string_copy_pad(r->dsf_first_name_typed, first, sizeof r->dsf_first_name_typed);
        string_copy_max(r->dsf_class, klass, sizeof r->dsf_class);
        string_copy_pad(r->dsf_class_list, class_list, sizeof r->dsf_class_list);
        ASSERT_GT(db_staff_add(), 0);
    }
    // A person entry of a distribution list that includes the PIN.
    static void dist_included(const char* list, const char* pin) {
        _dist* d = db_dist_record();
        std::memset(d, 0, sizeof *d);
        std::memcpy(d->res_id, db_system_code, 4);
        string_copy_max(d->dds_kind, "PE", sizeof d->dds_kind);
        string_copy_pad(d->dds_list, list, sizeof d->dds_list);
        string_copy_pad(d->dds_person_pin, pin, sizeof d->dds_person_pin);
        d->dds_state = 1;  // included
        std::memcpy(d->dds_code_412, "00", 3);
        ASSERT_GT(db_distr_add(), 0);
    }
    // The message records of that name: its definition and its instances.
    static int named(const char* name) {
        int n = 0;
        for (int r = db_bann_start(); r > 0; r = db_bann_next())
            if (field_text(db_bann_record()->dbn_name, sizeof db_bann_record()->dbn_name) == name)
                ++n;
        return n;
    }
    // An ACTIVE instance of the message; the context names it.
    long instance(const char* name, bool context = true) {
        const long r = file_message(name, [](_bann& b) {
            devicetest::put(b.dbn_status, int(sizeof b.dbn_status), "ACTIVE");
        });
        _bann* b = db_bann_record();
        b->dbn_stream = int32_t(r);
        wtc_format_record_and_dtsec(b->dbn_stream_tag, sizeof b->dbn_stream_tag, r, " 1400000000");
        db_bann_write();
        if (context) {
            command_list_context& c = command_list_current();
            string_copy_pad(c.directory, "ALERTS", sizeof c.directory);
            string_copy_pad(c.message, name, sizeof c.message);
            c.instance = r;
            string_copy_max(c.stream_tag, b->dbn_stream_tag, sizeof c.stream_tag);
        }
        return r;
    }
    static void set_var(long stream, const char* name, const char* kind, const char* value,
                        const char* pin = "") {
        char tag[24];
        wtc_format_record_and_dtsec(tag, sizeof tag, stream, " 1400000000");
        StreamAddLocalUpdateGlobal(tag, stream, name, kind, value, pin, "");
    }
    static std::string var(long stream, const char* name) {
        char value[64] = "", pin[12] = "";
        StreamReadVariable(stream, name, value, sizeof value, pin);
        std::string s = value;
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // The condition of one line, evaluated for the instance.
    int condition(long stream, const line_seed& l) {
        const int r = line(l);
        EXPECT_GT(db_start_setcur(r), 0);
        const int result = CheckLogical(stream);
        db_start_setcur(r);
        db_start_delete();
        return result;
    }
};

TEST_F(CommandLists, ConditionsOverNumbersTextsDatesAndPersons) {
    const long s = instance("FIRE");
    define("#count", "#value");
    define("#word", "#text");
    define("#day", "#date");
    set_var(s, "#count", "#value", "9");
    set_var(s, "#word", "#text", "9");
    set_var(s, "#day", "#date", "01-JAN-25");
    struct Case {
        const char* cond;
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"A_LT_BL", "#count", "10", 1},       // numbers: 9 < 10
        {"A_LT_BL", "#word", "10", 0},        // texts: "9" sorts after "10"
        {"A_GT_BL", "#day", "15-DEC-24", 1},  // dates compare as dtsec
        {"A_LT_BL", "#day", "15-DEC-24", 0},
        {"A_EQ_BL", "#count", "09", 1},
        {"A_NE_BL", "#count", "9", 0},
        {"A_LE_BL", "#count", "9", 1},
        {"A_GE_BL", "#count", "10", 0},
        {"A_EQ_BL", "#word", "9", 1},
        {"A_NE_BL", "#word", "8", 1},
        {"A_EQ_BL", "9", "9", 0},       // a literal operand A is no variable: false
        {"SETVARL", "#count", "1", 1},  // a code that is no condition holds
        {"ZZZZZZZ", "#count", "1", 1},  // an unknown code finds row 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cond) + " " + c.a + " " + c.b);
        EXPECT_EQ(condition(s, {.condition = c.cond, .cond_a = c.a, .cond_b = c.b}), c.expected);
    }
    // Blank condition: runs, nothing logged.
    enginetest::log_lines().clear();
    EXPECT_EQ(condition(s, {}), 1);
    EXPECT_FALSE(enginetest::logged("CheckLogical"));
    // A comment line never runs, whatever its condition.
    EXPECT_EQ(condition(s, {.code = "LAUNCHL", .a = "X", .b = "Y", .note = "~ off"}), 0);
    EXPECT_TRUE(enginetest::logged(
        "CheckLogical() skipping comment line in command list for command='LAUNCHL' "
        "columnA='X                             '"));
}

TEST_F(CommandLists, ConditionsOverPersonsAndListMembership) {
    const long s = instance("FIRE");
    user("1001", "Doe", "Jane");
    user("1002", "Roe", "Rick");
    auto eval = [&](const char* cond, const char* pa, const char* pb) {
        return condition(
            s, {.condition = cond, .cond_a = "#x", .cond_b = "#y", .pin_a = pa, .pin_b = pb});
    };
    EXPECT_EQ(eval("A_GE_BL", "1001", "1001"), 1);
    EXPECT_EQ(eval("A_GE_BL", "1001", "1002"), 0);
    EXPECT_EQ(eval("A_LT_BL", "1001", "1002"), 0);
    EXPECT_EQ(eval("A_LT_BL", "1001", "1001"), 0);
    EXPECT_EQ(eval("A_EQ_BL", "1001", "1001"), 1);
    EXPECT_EQ(eval("A_NE_BL", "1001", "1002"), 1);
    // A list user against a person: membership of the user's distribution list.
    user("LIST1", "Team", "List", "LST", "RESPONDERS");
    list_header("RESPONDERS", 8);  // only explicit entries count
    dist_included("RESPONDERS", "1001");
    EXPECT_EQ(check_logical_list_member("LIST1", "1001"), 1);
    EXPECT_EQ(check_logical_list_member("LIST1", "1002"), 0);
    EXPECT_EQ(check_logical_list_member("1001", "1002"), 0);  // not a list user
    EXPECT_EQ(eval("A_EQ_BL", "LIST1", "1001"), 1);
    EXPECT_EQ(eval("A_EQ_BL", "1001", "LIST1"), 1);
    EXPECT_EQ(eval("A_NE_BL", "LIST1", "1001"), 0);
    EXPECT_EQ(eval("A_GT_BL", "LIST1", "1001"), 0);
    EXPECT_EQ(eval("A_EQ_BL", "LIST1", "1002"), 0);
    EXPECT_EQ(eval("A_NE_BL", "LIST1", "1002"), 1);
    // One PIN set: the other operand is read from the stream; an unknown
    // variable makes the condition false.
    EXPECT_EQ(eval("A_EQ_BL", "", "1001"), 0);
}

TEST_F(CommandLists, ArithmeticTable) {
    const long s = instance("FIRE");
    define("#n", "#value");
    define("#d", "#value");
    define("#day", "#date");
    define("#later", "#date");
    set_var(s, "#n", "#value", "7");
    set_var(s, "#day", "#date", "10-MAR-25");
    platform::clock_set_fake(1741600000);  // a fixed now for the date cases
    struct Case {
        const char* a;
        const char* b;
        int op;
        const char* expected;
    };
    const Case cases[] = {
        {"#n", "5", 1, "12"},
        {"#n", "5", 2, "2"},
        {"#n", "5", 3, "35"},
        {"#n", "2", 4, "3"},
        {"#n", "2", 5, "1"},
        {"#n", "0", 4, "0"},
        {"#n", "0", 5, "0"},
        {"-2147483648", "-1", 4, "0"},
        {"-2147483648", "-1", 5, "0"},
        {"#n", "1", 6, "0"},
        {"#day", "86400", 1, "11-MAR-25"},  // a date plus seconds, as a date
        {"#day", "86400", 2, "09-MAR-25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " op" + std::to_string(c.op) + " " + c.b);
        const char* dest = std::string(c.a) == "#day" ? "#later" : "#d";
        addbtoa(s, c.a, c.b, dest, c.op);
        EXPECT_EQ(var(s, dest), c.expected);
        EXPECT_STREQ(VariableArrayValue(launch_variables(), dest), c.expected);
    }
    EXPECT_TRUE(enginetest::logged("Unknown case for addbtoa() 6"));
    // An undefined destination writes the result into A.
    addbtoa(s, "#n", "1", "#nowhere", 1);
    EXPECT_EQ(var(s, "#n"), "8");
    // A date that cannot be read has no sum (not a day of 1980): the
    // destination keeps its value and the line is logged.
    const std::string before = var(s, "#later");
    ASSERT_EQ(before, "09-MAR-25");
    for (const char* bad : {"32-MAR-25", "10-MAR-2025"}) {
        set_var(s, "#day", "#date", bad);
        addbtoa(s, "#day", "86400", "#later", 1);
        EXPECT_EQ(var(s, "#later"), before) << bad;
        EXPECT_TRUE(enginetest::logged(std::string("addbtoa() cannot read the date ") + bad));
    }
    platform::clock_use_real();
}

TEST_F(CommandLists, GlobalWithListNeedsGlobalScopeAndASecondList) {
    struct Case {
        const char* name;
        int scope;
        const char* second_list;
        int expected;
    };
    const Case cases[] = {
        {"#shift_lead", 2, "NIGHT CREW", 1},
        {"#floor_warden", 2, "", 0},         // global without a second list
        {"#local_note", 1, "NIGHT CREW", 0},  // a second list but local
        {"#my_greeting", 3, "NIGHT CREW", 0},
        {"#by_key", 4, "NIGHT CREW", 0},
    };
    for (const Case& c : cases) {
        _list* l = variable_definition(c.name, "#text", c.scope);
        string_copy_pad(l->dls_list2, c.second_list, sizeof l->dls_list2);
        ASSERT_GT(db_list_add(), 0);
    }
    for (const Case& c : cases) EXPECT_EQ(VariableIsGlobalWithList(c.name), c.expected) << c.name;
    EXPECT_EQ(VariableIsGlobalWithList("#not_defined"), 0);
    EXPECT_EQ(VariableIsGlobalWithList(""), 0);
    EXPECT_EQ(VariableIsGlobalWithList(nullptr), 0);
}

TEST_F(CommandLists, ExecutorRunsOnlyTheLinesOfTheMomentWhoseConditionHolds) {
    const long evacuate = file_message("EVACUATE", [](_bann& b) {
        std::memcpy(b.dbn_kind, "LF", 3);
        b.dbn_role = 'T';
        b.dbn_stream = 0;
    });
    const long s = instance("FIRE");
    define("#level", "#value");
    set_var(s, "#level", "#value", "3");
    line({.code = "LAUNCHL", .a = "ALERTS", .b = "EVACUATE"});
    line({.code = "LAUNCHL",
          .a = "ALERTS",
          .b = "NEVER",
          .condition = "A_GT_BL",
          .cond_a = "#level",
          .cond_b = "50"});
    line({.code = "LAUNCHT", .a = "ALERTS", .b = "CLOSED"});  // another moment
    line({.code = "CHGLOCL", .b = "LOBBY", .pin_a = "1001"});
    line({.code = "CHGLOCN", .b = "HALL", .pin_a = "1001"});
    line({.code = "MULBTAL", .a = "#level", .b = "2", .c = "#level"});
    line({.code = "EXECUTL", .a = "X", .b = "Y", .note = "~ not now"});
    line({.message = "OTHER", .code = "CHGLOCL", .b = "ELSEWHERE", .pin_a = "1001"});
    // Whoever ran before left key 2 selected: the walk selects key 1 itself.
    db_start_setkey(2);
    const int handled = CheckCommandList(1);
    // 1 launched; walk: CHGLOCL, MULBTAL, EXECUTL (counted, the comment not run).
    EXPECT_EQ(handled, 4);
    // The location change ran (no user 1001 here: refused with its log line).
    EXPECT_TRUE(enginetest::logged("IN execute_change_location PIN 1001 not valid"));
    const auto ll = answers("LL", "BB");  // the launch went through the launch road
    ASSERT_EQ(ll.size(), 1u);
    EXPECT_EQ(ll[0].dwc_record_num, evacuate);
    EXPECT_TRUE(enginetest::logged("CheckCommandList MULBTAL has no case."));
    EXPECT_EQ(var(s, "#level"), "6");  // the arithmetic step multiplied

    // An answer row runs only with its answer letter.
    const int refusals = enginetest::count_logged("IN execute_change_location PIN 1001 not valid");
    command_list_current().answer = 'Y';
    EXPECT_EQ(CheckCommandList(2), 1);
    EXPECT_EQ(enginetest::count_logged("IN execute_change_location PIN 1001 not valid"), refusals);
    command_list_current().answer = 'N';
    EXPECT_EQ(CheckCommandList(2), 1);
    EXPECT_EQ(enginetest::count_logged("IN execute_change_location PIN 1001 not valid"),
              refusals + 1);

    // Unknown moments touch nothing.
    EXPECT_EQ(CheckCommandList(5), 0);
    EXPECT_EQ(CheckCommandList(6), 0);
    EXPECT_TRUE(enginetest::logged("CheckCommandList unknown 6"));
}

// With the change reported (as the server's engine reports it), a launch
// runs its message's launch lines and a close its close lines: each with
// the context of its own message, whatever the command before it left. The
// close moves the person its line names to its sign group; the other
// message's person stays where it was.
TEST_F(CommandLists, TheLaunchAndCloseListsRunForTheirOwnMessage) {
    ASSERT_GT(ListCreateSignGroup("LOBBY", "test"), 0);
    ASSERT_GT(ListCreateSignGroup("HALL", "test"), 0);
    seed_user("1001", "CLARK");
    seed_user("2002", "BAKER");
    notify_message_added_register([](long record, int) { return record > 0 ? 1 : 0; });
    const long evacuate = file_message("EVACUATE", [](_bann& b) {
        std::memcpy(b.dbn_kind, "LF", 3);
        b.dbn_role = 'T';
        b.dbn_stream = 0;
    });
    const long fire = instance("FIRE", false);
    const long drill = instance("DRILL", false);
    line({.message = "DRILL", .code = "LAUNCHL", .a = "ALERTS", .b = "EVACUATE"});
    line({.message = "DRILL", .code = "CHGLOCT", .b = "HALL", .pin_a = "2002"});
    line({.message = "FIRE", .code = "CHGLOCT", .b = "LOBBY", .pin_a = "1001"});

    // The launch of DRILL: its launch line queues the launch of EVACUATE.
    const long bn = queue("BN", "BM", drill);
    ASSERT_EQ(db_wtc_setcur(int(bn)), bn);
    db_wtc_record()->dwc_operation = 'D';
    db_wtc_record()->dwc_flag = 1;
    ASSERT_GT(db_wtc_write(), 0);
    check_banner_commands();
    // The engine carries out the launch request in the same pass: EVACUATE
    // now has an instance beside its definition, and no request is left.
    EXPECT_TRUE(answers("LL", "BB").empty());
    EXPECT_EQ(named("EVACUATE"), 2) << evacuate;

    // The close of FIRE runs FIRE's close line, not DRILL's.
    EXPECT_EQ(field_text(person("1001").dsf_sign_group, 31), "OLD");
    queue("TT", "BB", fire);
    check_banner_commands();
    EXPECT_EQ(field_text(person("1001").dsf_sign_group, 31), "LOBBY");
    EXPECT_EQ(field_text(person("2002").dsf_sign_group, 31), "OLD");
    notify_message_added_register(nullptr);
}

TEST_F(CommandLists, TerminateQueuesTTAndTheLoopClosesTheTarget) {
    const long target = instance("FIRE DRILL", false);
    const long s = instance("ALL CLEAR");
    line({.message = "ALL CLEAR", .code = "TERMINT", .a = "ALERTS", .b = "FIRE DRILL"});
    line({.message = "ALL CLEAR", .code = "TERMINT", .a = "ALERTS", .b = "NO SUCH"});
    db_bann_setcur(int(s));
    EXPECT_EQ(CheckCommandList(4), 2);
    const auto tt = answers("TT", "BB");
    ASSERT_EQ(tt.size(), 1u);
    EXPECT_EQ(std::string(tt[0].dwc_msg_source, 2), "BB");
    EXPECT_EQ(tt[0].dwc_record_num, target);
    EXPECT_EQ(tt[0].dwc_stream_number, target);
    check_banner_commands();
    EXPECT_TRUE(answers("TT", "BB").empty());
    ASSERT_GT(db_bann_setcur(int(target)), 0);
    EXPECT_EQ(db_bann_record()->dbn_state[0], '1');  // closed
}

TEST_F(CommandLists, CloseLaunchLinesByTargetKindAndActivationControl) {
    auto target = [&](const char* name, const char* kind, const char* control = "") {
        return file_message(name, [&](_bann& b) {
            std::memcpy(b.dbn_kind, kind, 3);
            b.dbn_role = 'T';
            string_copy_pad(b.dbn_activation_control, control, sizeof b.dbn_activation_control);
            b.dbn_stream = 0;
        });
    };
    const long evac = target("EVAC", "LF");
    target("SCHED", "SC");
    instance("FIRE");
    line({.code = "LAUNCHT", .a = "ALERTS", .b = "MISSING"});
    line({.code = "LAUNCHT", .a = "ALERTS", .b = "SCHED", .kind = "SC"});
    line({.code = "LAUNCHT", .a = "ALERTS", .b = "EVAC"});
    EXPECT_EQ(check_chaining_launch_terminate(), 1);
    EXPECT_TRUE(enginetest::logged("Cannot launch MSG TYPE of SC"));
    const auto ll = answers("LL", "BB");
    ASSERT_EQ(ll.size(), 1u);
    EXPECT_EQ(ll[0].dwc_record_num, evac);
    EXPECT_EQ(std::string(ll[0].dwc_msg_source, 2), "BB");

    // A refused activation control ends the step: the next line is never looked at.
    define("#gate", "#text");
    target("GATED", "LF", "#gate");
    line({.code = "LAUNCHE", .a = "ALERTS", .b = "GATED"});
    line({.code = "LAUNCHE", .a = "ALERTS", .b = "EVAC"});
    EXPECT_EQ(check_chaining_launch_expire(), 0);
    EXPECT_TRUE(enginetest::logged("Activation Control prevented launch of type='LF' dir='ALERTS' "
                                   "msg='GATED'"));
    EXPECT_EQ(answers("LL", "BB").size(), 1u);
    // An answer step handles nothing under another answer letter.
    command_list_current().answer = 'N';
    line({.code = "LAUNCHY", .a = "ALERTS", .b = "EVAC"});
    EXPECT_EQ(check_chaining_launch_terminate_yes(), 0);
    // Under its own letter the target is formatted again with the answer and queued.
    command_list_current().answer = 'Y';
    EXPECT_EQ(check_chaining_launch_terminate_yes(), 1);
    EXPECT_EQ(answers("LL", "BB").size(), 2u);
    EXPECT_FALSE(enginetest::logged("IN UPDATE answer_decode_format_message_and_save"));
}

TEST_F(CommandLists, TelephoneCloseTerminatesTheClosedInstanceOrTheTargetsRunningOnes) {
    const long closed = instance("FIRE DRILL", false);  // the one the exchange closed
    const long running = instance("EVACUATE", false);
    const long s = instance("ALL CLEAR");
    line({.message = "ALL CLEAR", .code = "TERMINT", .a = "ALERTS", .b = "FIRE DRILL"});
    line({.message = "ALL CLEAR", .code = "TERMINT", .a = "ALERTS", .b = "EVACUATE"});
    line({.message = "ALL CLEAR", .code = "TERMINT", .a = "ALERTS", .b = "NOT LAUNCHED"});
    line({.message = "ALL CLEAR", .code = "TERMINY", .a = "ALERTS", .b = "FIRE DRILL"});
    command_list_context& c = command_list_current();
    string_copy_max(c.phone_directory, "ALERTS", sizeof c.phone_directory);
    string_copy_max(c.phone_message, "FIRE DRILL", sizeof c.phone_message);
    c.phone_instance = closed;
    auto stream_of_tt = [&](long record) {
        long stream = -1;
        for (const _wtc& w : answers("TT", "BB"))
            if (w.dwc_record_num == record) stream = w.dwc_stream_number;
        return stream;
    };
    EXPECT_EQ(check_chaining_terminate_pbx(CL_BLOCK_CLOSE + CL_TERMIN), 2);
    EXPECT_EQ(c.phone_result, closed);
    EXPECT_EQ(answers("TT", "BB").size(), 2u);
    // The closed instance goes with the variables of the instance whose list
    // runs; another target's running instance with its own.
    EXPECT_EQ(stream_of_tt(closed), s);
    EXPECT_EQ(stream_of_tt(running), running);

    // A closed instance that is gone: logged, not counted, nothing queued for it.
    c.phone_instance = 99999;
    c.phone_result = 0;
    EXPECT_EQ(check_chaining_terminate_pbx(CL_BLOCK_CLOSE + CL_TERMIN), 1);
    EXPECT_TRUE(enginetest::logged("check_chaining_terminate_pbx() record not found."));
    EXPECT_EQ(c.phone_result, 0);
    EXPECT_EQ(answers("TT", "BB").size(), 3u);
    // A row outside the table runs nothing.
    EXPECT_EQ(check_chaining_terminate_pbx(-1), 0);
    EXPECT_EQ(check_chaining_terminate_pbx(COMMAND_LIST_NONE_ROW), 0);
    EXPECT_EQ(answers("TT", "BB").size(), 3u);
}

TEST_F(CommandLists, BeforeLaunchTerminatesThenWaitsThroughTheSeam) {
    const long target = instance("FIRE DRILL", false);
    const long s = instance("ALL CLEAR");
    line({.message = "ALL CLEAR", .code = "TERMINB", .a = "ALERTS", .b = "FIRE DRILL"});
    db_bann_setcur(int(s));
    command_list_context_reset();
    const auto before = platform::clock_monotonic_ms();
    EXPECT_EQ(CheckCommandList(7), 1);
    EXPECT_LT(platform::clock_monotonic_ms() - before, 2000);  // no real sleep
    EXPECT_EQ(slept(), std::vector<int>{2100});
    EXPECT_TRUE(enginetest::logged(
        "check_chaining_terminate_before_launch() found dir='ALERTS' msg='FIRE DRILL'"));
    EXPECT_TRUE(enginetest::logged("banner_wait_for_all_terminate_events() terminate event"));
    // The wait carried out the "TT" itself; the message record is current again.
    EXPECT_TRUE(answers("TT", "BB").empty());
    EXPECT_EQ(db_bann_getcur(), s);
    ASSERT_GT(db_bann_setcur(int(target)), 0);
    EXPECT_EQ(db_bann_record()->dbn_state[0], '1');
    // Without a line handled there is no wait.
    slept().clear();
    db_bann_setcur(int(target));
    EXPECT_EQ(CheckCommandList(7), 0);
    EXPECT_TRUE(slept().empty());
}

TEST_F(CommandLists, CancelQueuesOneLTWithTheInstance) {
    const long target = instance("FIRE DRILL", false);
    instance("ALL CLEAR");
    line({.message = "ALL CLEAR", .code = "CANCL_L", .a = "ALERTS", .b = "FIRE DRILL"});
    line({.message = "ALL CLEAR", .code = "CANCL_L", .a = "ALERTS", .b = "NOT LAUNCHED"});
    EXPECT_EQ(CheckCommandList(1), 2);
    const auto lt = answers("LT", "BB");
    ASSERT_EQ(lt.size(), 1u);
    EXPECT_EQ(lt[0].dwc_record_num, target);
}

TEST_F(CommandLists, SetVariableLines) {
    const long s = instance("FIRE");
    define("#where", "#text");
    define("#who", "#text");
    define("#sender", "#sender");
    line({.code = "SETVARL", .a = "#where", .b = "LOBBY"});
    line({.code = "SETVARL", .a = "#who", .b = "#sender"});
    string_copy_pad(command_list_current().acting_pin, "4242", 11);
    EXPECT_EQ(check_chaining_setvar(0), 2);
    EXPECT_EQ(var(s, "#where"), "LOBBY");
    // A "#sender" value without a "#Launch Pin" in the stream: the acting
    // user is the sender; its PIN is the value and the variable's PIN.
    char value[64] = "", pin[12] = "";
    EXPECT_EQ(StreamReadLocalVariable(s, "#who", nullptr, value, sizeof value, pin), 1);
    EXPECT_EQ(std::string(value), "4242");
    EXPECT_EQ(std::string(pin).substr(0, 4), "4242");
    // Without an instance nothing is stored.
    command_list_current().instance = 0;
    EXPECT_EQ(check_chaining_setvar(0), 0);
    EXPECT_TRUE(enginetest::logged("SETVAR MESSAGE VARIABLE #where NOT FOUND"));
}

// The sender's PIN, not the recipient's of the message in the buffer, is the
// PIN of a variable set from "#sender": the launch PIN when the stream has
// one, else the acting user's.
TEST_F(CommandLists, SenderVariableKeepsTheSendersPin) {
    define("#sender", "#sender");
    define("#who", "#text");
    line({.code = "SETVARL", .a = "#who", .b = "#sender"});
    string_copy_pad(command_list_current().acting_pin, "4242", 11);
    for (const char* launched_by : {"", "5151"}) {
        SCOPED_TRACE(launched_by);
        const long s = instance("FIRE");
        _bann* b = db_bann_record();
        string_copy_pad(b->dbn_pin, "7777", sizeof b->dbn_pin);
        db_bann_write();
        if (*launched_by) {
            char tag[24];
            wtc_format_record_and_dtsec(tag, sizeof tag, s, " 1400000000");
            StreamAddLocalUpdateGlobal(tag, s, "#Launch Pin", "#pin", launched_by, launched_by,
                                       "");
        }
        EXPECT_EQ(check_chaining_setvar(0), 1);
        const std::string sender = *launched_by ? launched_by : "4242";
        char value[64] = "", pin[12] = "";
        ASSERT_EQ(StreamReadLocalVariable(s, "#who", nullptr, value, sizeof value, pin), 1);
        EXPECT_EQ(std::string(value), sender);
        EXPECT_EQ(std::string(pin).substr(0, 4), sender);
    }
}

TEST_F(CommandLists, RefreshMarksThePersonsPushedInboxPages) {
    _hardware* mine = device("PUSH INBOX", "P1", [](_hard& h) {
        string_copy_pad(h.device_owner, "1001", sizeof h.device_owner);
    });
    _hardware* other = device("PUSH INBOX", "P2", [](_hard& h) {
        string_copy_pad(h.device_owner, "1002", sizeof h.device_owner);
    });
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(other, nullptr);
    mine->update = other->update = 0;
    instance("FIRE");
    line({.code = "REFRESL", .pin_a = "1001"});
    EXPECT_EQ(CheckCommandList(1), 1);
    EXPECT_EQ(mine->update, 1);
    EXPECT_EQ(other->update, 0);
}

TEST_F(CommandLists, CheckIfDisplayedLooksAtSlotsAndFifo) {
    _hardware* d = device("VIRTL SIGN", "S1");
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->display_slots, nullptr);
    d->display_slots[0].record = 41;
    EXPECT_EQ(check_if_displayed(41), 1);
    d->fifo[HARDWARE_FIFO_COUNT - 1].record = 52;
    d->fifo[HARDWARE_FIFO_COUNT - 2].record = 53;
    EXPECT_EQ(check_if_displayed(53), 1);
    EXPECT_EQ(check_if_displayed(99), 0);
}

TEST_F(CommandLists, MaintenanceMovesRenamesAndPrintsTheTree) {
    line({.message = "FIRE", .code = "LAUNCHL", .a = "ALERTS", .b = "FIRE"});
    line({.message = "FIRE", .code = "SETVARL", .a = "#x", .b = "1"});
    line({.message = "FLOOD", .code = "TERMINT", .a = "ALERTS", .b = "FIRE"});
    line({.directory = "OTHER", .message = "AAA", .code = "SETVARL", .a = "#y", .b = "2"});
    EXPECT_EQ(command_list_message_has_lines("ALERTS", "FIRE"), 1);
    EXPECT_EQ(command_list_message_has_lines("ALERTS", "QUAKE"), 0);
    EXPECT_EQ(command_list_line_exists("ALERTS", "FIRE", "LAUNCH", "LNH", "ALERTS", "FIRE"), 1);
    EXPECT_EQ(command_list_line_exists("ALERTS", "FIRE", "LAUNCH", "LNH", "ALERTS", "X"), 0);
    EXPECT_EQ(command_list_line_exists("ALERTS", "FIRE", "LAUNCH", "LNH", nullptr, nullptr), 1);
    EXPECT_EQ(command_list_line_exists("ALERTS", "FIRE", "NOSUCH", "LNH", nullptr, nullptr), 0);

    // Move: every line goes; the one naming the message itself follows it.
    EXPECT_EQ(command_list_move_message("ALERTS", "FIRE", "DRILLS", "FIRE 2"), 2);
    EXPECT_EQ(command_list_message_has_lines("ALERTS", "FIRE"), 0);
    EXPECT_EQ(command_list_line_exists("DRILLS", "FIRE 2", "LAUNCH", "LNH", "DRILLS", "FIRE 2"), 1);
    EXPECT_EQ(command_list_line_exists("DRILLS", "FIRE 2", "SETVAR", "LNH", "#x", "1"), 1);
    EXPECT_EQ(command_list_move_message("ALERTS", "NOTHING", "A", "B"), 0);

    // Rename: lines of other messages that name the old one.
    EXPECT_EQ(command_list_rename_references("ALERTS", "FIRE", "ALERTS", "FIRE"), 0);
    command_list_rename_references("ALERTS", "FIRE", "DRILLS", "FIRE 2");
    EXPECT_EQ(command_list_line_exists("ALERTS", "FLOOD", "TERMIN", "TER", "DRILLS", "FIRE 2"), 1);

    // Delete.
    EXPECT_EQ(command_list_delete_message("DRILLS", "FIRE 2"), 0);
    EXPECT_EQ(command_list_message_has_lines("DRILLS", "FIRE 2"), 0);
    EXPECT_EQ(command_list_message_has_lines("ALERTS", "FLOOD"), 1);
}

TEST_F(CommandLists, PrintTreeMatchesItsFixture) {
    auto definition = [&](const char* name) {
        file_message(name, [](_bann& b) {
            b.dbn_role = 'T';
            std::memcpy(b.dbn_kind, "LF", 3);
        });
    };
    definition("FIRE");
    definition("FLOOD");
    line({.message = "FIRE", .code = "LAUNCHL", .a = "ALERTS", .b = "FLOOD"});
    line({.message = "FIRE", .code = "SETVARL", .a = "#x", .b = "1"});
    line({.message = "FLOOD", .code = "STOPLT", .a = "", .b = ""});
    testing::internal::CaptureStdout();
    command_list_print_tree("alerts");
    const std::string got = testing::internal::GetCapturedStdout();
    const std::string pad30 = "                              ";
    auto col = [&](std::string s) { return s + pad30.substr(s.size()); };
    const std::string expected = "Command List tree for directory " + col("ALERTS") + "\n" +
                                 col("FIRE") + "\n" + "        LAUNCH LNH " + col("ALERTS") + " " +
                                 col("FLOOD") + " \n" + "        SETVAR LNH " + col("#x") + " " +
                                 col("1") + " \n" + col("FLOOD") + "\n" + "        BREAK  TER " +
                                 col("") + " " + col("") + " \n";
    EXPECT_EQ(got, expected);
}

TEST_F(CommandLists, StepsToThePreviousAndNextMessage) {
    line({.directory = "AAA", .message = "Z", .code = "SETVARL"});
    const int first = line({.message = "FIRE", .code = "SETVARL"});
    line({.message = "FIRE", .code = "LAUNCHL"});
    const int flood = line({.message = "FLOOD", .code = "SETVARL"});
    line({.directory = "ZZZ", .message = "A", .code = "SETVARL"});
    db_start_setkey(1);
    char name[31] = "";
    command_list_prev_message(first, "ALERTS", "FIRE", name);
    EXPECT_EQ(std::string(name, 4), "FIRE");  // another directory before it: its own name
    command_list_next_message(first, "ALERTS", "FIRE", name);
    EXPECT_EQ(std::string(name, 5), "FLOOD");
    command_list_next_message(flood, "ALERTS", "FLOOD", name);
    EXPECT_EQ(std::string(name, 5), "FLOOD");
    command_list_prev_message(flood, "ALERTS", "FLOOD", name);
    EXPECT_EQ(std::string(name, 4), "FIRE");
}

TEST_F(CommandLists, FormRoundTripAndRefusals) {
    list(LIST_DIRECTORY, "ALERTS");
    list(LIST_SIGN_GROUP, "LOBBY");
    user("1001", "Doe", "Jane");
    struct Case {
        const char* base;
        const char* trigger;
        const char* a;
        const char* b;
        const char* c;
        const char* pin_a;
        const char* pin_b;
        // What comes back.
        const char* back_a;
        const char* back_b;
        const char* back_pin_a;
        int result;
    };
    const Case cases[] = {
        {"LAUNCH", "LNH", "alerts", "fire", "", "", "", "ALERTS", "FIRE", "", 0},
        {"LAUNCH", "LNH", "#dir", "fire", "", "", "", "#dir", "fire", "", 0},
        {"LAUNCH", "LNH", "LABEL:X", "", "", "", "", "LABEL:X", "", "", 0},
        {"LAUNCH", "LNH", "NOWHERE", "FIRE", "", "", "", "", "", "", 1},
        {"CHGDEL", "TER", "", "mobile on", "", "1001", "", "Doe, Jane", "MOBILE ON", "1001", 0},
        {"CHGDEL", "TER", "", "nonsense", "", "1001", "", "", "", "", 1},
        {"CHGLOC", "LNH", "", "lobby", "", "1001", "", "Doe, Jane", "LOBBY", "1001", 0},
        {"CHGLOC", "LNH", "", "nowhere", "", "1001", "", "", "", "", 1},
        {"REFRES", "EXP", "#who", "x", "", "1001", "", "#who", "", "", 0},
        {"EXECUT", "LNH", "ALERTS", "run", "", "", "", "ALERTS", "run", "", 0},
        {"EXECUT", "LNH", "NOWHERE", "run", "", "", "", "", "", "", 1},
        {"ADDBTA", "YES", "#a", "#b", "#c", "", "", "#a", "#b", "", 0},
        {"NOSUCH", "LNH", "", "", "", "", "", "", "", "", 2},
        {"SETVAR", "LNH", "BAD", "", "", "", "", "", "", "", 2},  // no such trigger text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.a + " " + c.b);
        std::memset(db_start_record(), 0, sizeof(_stst));
        const int r = command_list_form_to_line(
            "ALERTS", "FIRE", c.base,
            std::string(c.base) == "SETVAR" && std::string(c.a) == "BAD" ? "XXX" : c.trigger, c.a,
            c.b, c.c, c.pin_a, c.pin_b, "", nullptr, "note");
        EXPECT_EQ(r, c.result);
        if (r != 0) continue;
        char base[7], trigger[4], a[31], b[31], col_c[31], pa[11] = "", pb[11] = "", pc[11] = "",
                                                           note[71];
        command_list_line_to_form(base, trigger, a, b, col_c, pa, pb, pc, nullptr, note);
        EXPECT_STREQ(base, c.base);
        EXPECT_STREQ(trigger, c.trigger);
        auto trim = [](std::string s) {
            while (!s.empty() && s.back() == ' ') s.pop_back();
            return s;
        };
        EXPECT_EQ(trim(a), c.back_a);
        EXPECT_EQ(trim(b), c.back_b);
        EXPECT_EQ(trim(pa), c.back_pin_a);
        EXPECT_STREQ(note, "note");
    }
}

// An ADDLIS line on a list guarded by a further list (its header names
// EDITORS) is stored for an acting user who belongs to EDITORS and refused
// for one who does not; wherever a read of the distribution table fails
// while the form checks it, at each read in turn, the line is refused, for
// the member too: a guard that could not be read guards.
TEST_F(CommandLists, AFormWhoseListGuardCannotBeReadIsRefused) {
    user("1001", "Doe", "Jane");
    user("1002", "Roe", "Rick");
    list_header("CALL TREE", 0, "", "EDITORS");
    list_header("EDITORS", 8);  // explicit entries only
    dist_included("EDITORS", "1001");
    auto form = [] {
        std::memset(db_start_record(), 0, sizeof(_stst));
        return command_list_form_to_line("ALERTS", "FIRE", "ADDLIS", "LNH", "CALL TREE", "1002",
                                         "", "", "1002", "", nullptr, "");
    };
    for (const char* pin : {"1001", "1002", ""}) {
        SCOPED_TRACE(std::string("acting user '") + pin + "'");
        string_copy_pad(acting_user.pin, pin, sizeof acting_user.pin);
        const int stored = std::string(pin) == "1001" ? 0 : 1;
        EXPECT_EQ(form(), stored);
        int failed_reads = 0;
        for (int skip = 0; skip < 200; ++skip) {
            isam_sqlite_inject_error_on("DIST", ISAM_ERR_IO, 1, skip);
            const long before = db_read_failures();
            const int r = form();
            const bool consumed = isam_sqlite_injection_pending() == 0;
            const bool failed = db_read_failures() != before;
            isam_sqlite_inject_error_on("DIST", 0, 0);
            if (!consumed) {
                EXPECT_EQ(r, stored);
                break;
            }
            if (failed) ++failed_reads;
            EXPECT_EQ(r, failed ? 1 : stored) << "at call " << skip;
        }
        EXPECT_GT(failed_reads, 0);
    }
}

// An ADDLIS line on a list whose owners' list the acting user is not in is
// refused, and so it is when a read of the lists fails: a list not read may
// be that one. Each round fails one more read of the distribution table.
TEST_F(CommandLists, AListLineWhoseListCouldNotBeReadIsRefused) {
    user("1001", "Doe", "Jane");
    // Nobody is a member of either by the lists' own criteria.
    list_header("STAFF", 8, "", "OWNERS");
    list_header("OWNERS", 8);
    string_copy_pad(acting_user.pin, "1001", sizeof acting_user.pin);
    auto form = [] {
        std::memset(db_start_record(), 0, sizeof(_stst));
        return command_list_form_to_line("ALERTS", "FIRE", "ADDLIS", "LNH", "STAFF", "", "", "",
                                         "1001", "", nullptr, "");
    };
    ASSERT_EQ(form(), 1);
    for (int skip = 0; skip < 20; ++skip) {
        SCOPED_TRACE(skip);
        isam_sqlite_inject_error_on("DIST", ISAM_ERR_IO, 1, skip);
        const int r = form();
        const bool pending = isam_sqlite_injection_pending();
        isam_sqlite_inject_error(0, 0);
        EXPECT_NE(r, 0);
        if (pending) break;
    }
}

TEST_F(CommandLists, FormConditionsFieldsAndNote) {
    _stst cond{};
    string_copy_max(cond.dst_condition, "A_GT_B", sizeof cond.dst_condition);
    string_copy_max(cond.dst_condition_a, "#count", sizeof cond.dst_condition_a);
    string_copy_max(cond.dst_condition_b, "5", sizeof cond.dst_condition_b);
    std::memset(db_start_record(), 0, sizeof(_stst));
    const std::string long_note(100, 'n');
    const std::string long_a(40, 'a');
    EXPECT_EQ(command_list_form_to_line("ALERTS", "FIRE", "CHGDEL", "YES", long_a.c_str(),
                                        "mobile on", "", "1001", "", "", &cond, long_note.c_str()),
              0);
    const _stst& s = *db_start_record();
    EXPECT_EQ(std::string(s.dst_condition), "A_LG_BY");      // the stored code of that row
    EXPECT_EQ(std::string(s.dst_column_b, 9), "mobile on");  // no class rule under a condition
    EXPECT_EQ(std::string(s.dst_column_a), std::string(30, 'a'));  // cut to its field
    EXPECT_EQ(s.dst_column_a[30], 0);
    EXPECT_EQ(std::string(s.dst_note), std::string(70, 'n'));
    EXPECT_EQ(s.dst_note[70], 0);
    EXPECT_EQ(s.reserved_315[0], 0);  // the byte after the note is untouched
    _stst back{};
    char base[7], trigger[4], a[31], b[31], c[31], pa[11], pb[11], pc[11], note[71];
    command_list_line_to_form(base, trigger, a, b, c, pa, pb, pc, &back, note);
    EXPECT_STREQ(back.dst_condition, "A_GT_B");
    EXPECT_EQ(std::string(back.dst_condition_a, 6), "#count");
}

TEST_F(CommandLists, LineToFormShowsUnknownPersonsAsQuestionMarks) {
    line({.code = "ADDLISL", .a = "TEAM", .b = "", .pin_b = "9999"});
    db_start_setcur(db_start_getcur());
    char base[7], trigger[4], a[31], b[31], c[31], pa[11], pb[11], pc[11], note[71];
    command_list_line_to_form(base, trigger, a, b, c, pa, pb, pc, nullptr, note);
    EXPECT_STREQ(b, "???");
    EXPECT_EQ(std::string(pb, 4), "9999");
}

}  // namespace
}  // namespace commandstest
