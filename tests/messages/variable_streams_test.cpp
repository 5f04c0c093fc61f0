// Tests of the message-variable arrays, message streams (their loads, single
// reads by name, kind or stream tag, deletes), variable scopes, message
// times, multi-audio groups and dialling rules over real tables in a
// temporary root, with the fake clock behind every time.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/tables/messages/command_list.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/session_tables.h"
#include "database/tables/schedules/event.h"
#include "foundation/company.h"
#include "messages/dialing_rules.h"
#include "messages/message_times.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"
#include "messages/variable_scope.h"
#include "platform/clock.h"
#include "tests/messages/lists_fixture.h"

namespace {

using dbtest::fill;
using listtest::ListsTest;
using listtest::logged;

std::string text(const char* field, size_t width) {
    std::string s(field, strnlen(field, width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string read_file(const std::string& relative) {
    std::ifstream in(dbtest::root().file(relative));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every table of these tests is local.
constexpr const char* kConfig =
    "WTCISAM /home/tollgar/database/wtcisam\n"
    "SYSPISAM /home/tollgar/database/syspisam\n"
    "BANNISAM /home/tollgar/database/bannisam\n"
    "FORWISAM /home/tollgar/database/forwisam\n"
    "LISTISAM /home/tollgar/database/listisam\n"
    "DISTISAM /home/tollgar/database/distisam\n"
    "STAFISAM /home/tollgar/database/stafisam\n"
    "DATEISAM /home/tollgar/database/dateisam\n"
    "BVARISAM /home/tollgar/database/bvarisam\n"
    "PVARISAM /home/tollgar/database/pvarisam\n"
    "STSTISAM /home/tollgar/database/ststisam\n"
    "EVNTISAM /home/tollgar/database/evntisam\n";

class VariableStreamsTest : public ListsTest {
  protected:
    void SetUp() override {
        ListsTest::SetUp();
        dbtest::root().write("home/tollgar/tollgar.cfg", kConfig);
        ASSERT_EQ(db_bvar_init(), 0);
        ASSERT_EQ(db_pvar_init(), 0);
        ASSERT_EQ(db_start_init(), 0);
        ASSERT_EQ(db_event_init(), 0);
        VariableArraysClear();
        ChainVariablesClear();
        ChainSetAnswerLetter(0);
        ActivationOverrideReset();
        MessageTimesReset();
        listtest::make_dir("home/tollgar/public_html/global_variables");
        messages_register_table_services();
        streams_register_services();
    }
    void TearDown() override {
        db_register_table_services(nullptr);
        ListSetGroupNumberSinks(nullptr);
        VariableArraysClear();
        ChainVariablesClear();
        db_event_close();
        db_start_close();
        db_pvar_close();
        db_bvar_close();
        ListsTest::TearDown();
    }
    // A variable definition of a kind and scope; personal ones name their
    // PIN and key variables.
    static int define(const char* name, const char* kind, int scope = 1,
                      const char* pin_variable = "", const char* key_variable = "") {
        const int r = add_list({LIST_VARIABLE, name});
        _list* l = db_list_record();
        string_copy_pad(l->dls_var_kind, kind, sizeof l->dls_var_kind);
        l->dls_scope = static_cast<uint8_t>(scope);
        string_copy_pad(l->dls_pin, pin_variable, sizeof l->dls_pin);
        string_copy_pad(l->dls_text_636, key_variable, sizeof l->dls_text_636);
        db_list_write();
        return r;
    }
    // A raw stream record (no scope logic): name, value, kind, PIN, tag.
    static int add_record(long stream, const char* name, const char* value, const char* kind = "",
                          const char* pin = "", const char* tag = "T1") {
        _forw* f = db_forw_record();
        std::memset(f, 0, sizeof *f);
        std::memcpy(f->res_id, "ABC", 4);
        std::snprintf(f->dfw_stream, sizeof f->dfw_stream, "%11ld", stream);
        string_copy_pad(f->dfw_name, name, sizeof f->dfw_name);
        string_copy_max(f->dfw_value, value, sizeof f->dfw_value);
        string_copy_pad(f->dfw_kind, kind, sizeof f->dfw_kind);
        string_copy_pad(f->dfw_pin, pin, sizeof f->dfw_pin);
        string_copy_pad(f->dfw_label, tag, sizeof f->dfw_label);
        return db_forw_add() >= 0 ? db_forw_getcur() : -1;
    }
    static std::string local(long stream, const char* name, std::string* pin = nullptr) {
        char value[346] = "", p[11] = "";
        if (StreamReadLocalVariable(stream, name, nullptr, value, sizeof value, p) != 1)
            return "<none>";
        if (pin) *pin = text(p, sizeof p);
        return value;
    }
    static int count_records(long stream, const char* name) {
        int n = 0;
        db_forw_setkey(0);
        for (int r = db_forw_start(); r > 0; r = db_forw_next()) {
            const _forw* f = db_forw_record();
            if (std::atol(std::string(f->dfw_stream, 12).c_str()) == stream &&
                text(f->dfw_name, 20) == name)
                ++n;
        }
        return n;
    }
};

// ---- arrays ----

TEST_F(VariableStreamsTest, ArrayAddReplaceAndFreeSlots) {
    _msgvar* a = launch_variables();
    launch_decode_set("#alpha", "#text20", "one", "1111");
    launch_decode_set("#beta", "#text20", "two", "2222");
    launch_decode_set("#alpha", "#text30", "uno", "3333");  // replaced in place
    EXPECT_EQ(VariableArrayFreeSlot(a, "#gamma"), 2);
    EXPECT_EQ(text(a[0].kind, 20), "#text30");
    EXPECT_STREQ(a[0].value, "uno");
    EXPECT_EQ(text(a[0].pin, 11), "3333");
    // 19 characters kept; a later add with the same 19 replaces it.
    launch_decode_set("#abcdefghijklmnopqrstuvwxyz", "", "long", "");
    EXPECT_EQ(std::string(a[2].name), "#abcdefghijklmnopqr");
    launch_decode_set("#abcdefghijklmnopqrXYZ", "", "again", "");
    EXPECT_STREQ(a[2].value, "again");
    EXPECT_EQ(VariableArrayFreeSlot(a, "#new"), 3);
    // After a clear the lowest free entry is taken although old bytes stay.
    VariableArraysClear();
    launch_decode_set("#fresh", "", "v", "");
    EXPECT_EQ(text(a[0].name, 20), "#fresh");
    EXPECT_STREQ(a[1].value, "two");
    // The 51st name is refused with its log line; the array is unchanged.
    VariableArraysClear();
    for (int i = 0; i < MSGVAR_COUNT; ++i) {
        char n[20];
        std::snprintf(n, sizeof n, "?v%02d", i);
        answer_decode_set(n, "", "x", "");
    }
    answer_decode_set("?one_too_many", "", "y", "");
    EXPECT_TRUE(logged("answer_decode_set() no locations available."));
    EXPECT_EQ(VariableArrayFind(answer_variables(), "?one_too_many"), -1);
    VariableArraySetValue(answer_variables(), "#v07", "set");  // the mark is ignored
    EXPECT_STREQ(VariableArrayValue(answer_variables(), "?v07"), "set");
}

TEST_F(VariableStreamsTest, FindComparesTheWholeNameAndExpandsLongValuesOnce) {
    launch_decode_set("#pinsilent", "", "quiet", "");
    launch_decode_set("#pin", "#pin", "1234", "");
    EXPECT_STREQ(LaunchVariablePin(), "1234");  // not the value of "#pinsilent"
    EXPECT_STREQ(VariableArrayValue(launch_variables(), "#pi"), "");

    define("#story", "#text");
    _bvar* b = db_bvar_record();
    std::memset(b, 0, sizeof *b);
    std::memcpy(b->res_id, "ABC", 4);
    const std::string long_text(300, 'L');
    string_copy_max(b->dbv_value, long_text.c_str(), sizeof b->dbv_value);
    ASSERT_GE(db_bvar_add(), 0);
    char ref[20];
    std::snprintf(ref, sizeof ref, "%c%d", 1, db_bvar_getcur());
    launch_decode_set("#story", "#text", ref, "");
    EXPECT_EQ(std::string(VariableArrayValue(launch_variables(), "#story")), long_text);
    const int i = VariableArrayFind(launch_variables(), "#story");
    EXPECT_EQ(std::string(launch_variables()[i].value), long_text);  // held expanded
}

TEST_F(VariableStreamsTest, GlobalsLoadIntoTheFirstFreeEntryAndDestinCuts) {
    define("#weather", "#text", 2);
    ASSERT_GE(StreamStoreGlobalVariable("#weather", "sunny"), 0);
    launch_decode_set("#a", "", "1", "");
    EXPECT_STREQ(VariableArrayValue(launch_variables(), "#weather"), "sunny");
    EXPECT_EQ(text(launch_variables()[1].name, 20), "#weather");

    const std::string sixty(60, 'D');
    LaunchVariableSetDestin(sixty.c_str());  // added: kept whole
    EXPECT_EQ(std::string(VariableArrayValue(launch_variables(), "#destin")).size(), 60u);
    LaunchVariableSetDestin(sixty.c_str());  // exists: cut to 50
    EXPECT_EQ(std::string(VariableArrayValue(launch_variables(), "#destin")).size(), 50u);
    LaunchVariableSetPin("777");
    EXPECT_STREQ(LaunchVariablePin(), "777");
    LaunchVariableDelete("#pin");
    EXPECT_STREQ(LaunchVariablePin(), "");

    // A full array cannot take the global: the empty text.
    VariableArraysClear();
    for (int i = 0; i < MSGVAR_COUNT; ++i) {
        char n[20];
        std::snprintf(n, sizeof n, "#f%02d", i);
        launch_decode_set(n, "", "x", "");
    }
    EXPECT_STREQ(VariableArrayValue(launch_variables(), "#weather"), "");
}

TEST_F(VariableStreamsTest, ResetDestinEmptiesTheArraysAndSetsTheSignGroup) {
    const int message = add_message({"FIRE", "LF", "EVAC"});
    fill(db_bann_record()->dbn_sign_group, "NORTH WING LOBBY");
    ASSERT_GT(db_bann_write(), 0);
    launch_decode_set("#destin", "#destin", "OLD", "1234");
    launch_decode_set("#city", "#text20", "Montr\xE9" "al", "");
    answer_decode_set("?ok", "?yesno", "Y", "");
    chain_decode_set("#kept", "#text20", "chain", "");
    ASSERT_GT(db_bann_setcur(message), 0);
    LaunchVariablesResetDestin();
    const _msgvar* a = launch_variables();
    EXPECT_EQ(text(a[0].name, 20), "#destin");
    EXPECT_EQ(text(a[0].kind, 20), "#destin");
    EXPECT_STREQ(a[0].value, "NORTH WING LOBBY");  // the field's text, no padding
    EXPECT_EQ(text(a[0].pin, 11), "");
    EXPECT_EQ(VariableArrayFind(launch_variables(), "#city"), -1);
    EXPECT_EQ(VariableArrayFind(answer_variables(), "?ok"), -1);
    EXPECT_STREQ(VariableArrayValue(chain_variables(), "#kept"), "chain");  // not a working array
}

// ---- streams ----

TEST_F(VariableStreamsTest, InlineAndLongValues) {
    define("#note", "#text");
    const std::string v51(51, 'a'), v52(52, 'b');
    ASSERT_GE(StreamAddLocalUpdateGlobal("T1", 10, "#note", "#text", v51.c_str(), "", ""), 0);
    ASSERT_TRUE(StreamGetVariableText(10, "#note", nullptr, 0));
    EXPECT_EQ(std::string(db_forw_record()->dfw_value), v51);
    ASSERT_GE(StreamAddLocalUpdateGlobal("T2", 11, "#note", "#text", v52.c_str(), "", ""), 0);
    char raw[52];
    ASSERT_TRUE(StreamGetVariableText(11, "#note", raw, sizeof raw));
    EXPECT_EQ(raw[0], 1);
    EXPECT_GT(std::atol(raw + 1), 0);
    EXPECT_EQ(local(11, "#note"), v52);
    // Without the long-value table a long value is an error, not a crash.
    db_bvar_close();
    EXPECT_EQ(StreamAddLocalUpdateGlobal("T3", 12, "#note", "#text", v52.c_str(), "", ""), -1);
    EXPECT_FALSE(StreamGetVariableText(12, "#note", nullptr, 0));
    ASSERT_EQ(db_bvar_init(), 0);
    // Undefined variables and stream 0 store nothing.
    EXPECT_EQ(StreamAddLocalUpdateGlobal("T1", 10, "#undefined", "", "x", "", ""), 0);
    EXPECT_EQ(StreamAddLocalUpdateGlobal("T1", 0, "#note", "", "x", "", ""), 0);
    EXPECT_EQ(count_records(10, "#undefined"), 0);
}

TEST_F(VariableStreamsTest, LoadersStopWhereTheirMarkEnds) {
    define("#a", "#text");
    define("#whole", "#wholemsg");
    define("?ans", "?text");
    const int message = add_message({"FIRE", "SC", "DRILL"});
    ASSERT_GT(db_bann_setcur(message), 0);
    launch_decode_set("#a", "#text", "alpha", "11");
    launch_decode_set("#whole", "#wholemsg", "", "");
    StreamWriteLaunchVariables("TAG", 20, 0);
    char number[12];
    std::snprintf(number, sizeof number, "%11d", message);
    EXPECT_STREQ(VariableArrayValue(launch_variables(), "#whole"), number);
    WriteLinkStreamNumberData("TAG", 20, 0);  // nothing for parent 0
    WriteLinkStreamNumberData("TAG", 20, 42);
    WriteListStreamNumberData("TAG", 20, 7);
    add_record(20, "?ans", "yes");
    EXPECT_EQ(StreamGetLinkParent(20, nullptr), 42);

    VariableArraysClear();
    // "#Launch Pin", "#Sent To", "#a", "#whole": the '>' records end the load.
    EXPECT_EQ(StreamReadLaunchVariables(20, nullptr, nullptr, 0, nullptr), 4);
    EXPECT_STREQ(VariableArrayValue(launch_variables(), "#whole"), number);
    EXPECT_EQ(VariableArrayFind(launch_variables(), ">list_record"), -1);
    EXPECT_EQ(StreamReadAnswerVariables(20, nullptr, nullptr, 0), 1);
    EXPECT_STREQ(VariableArrayValue(answer_variables(), "?ans"), "yes");
    EXPECT_EQ(StreamReadLaunchVariables(0, nullptr, nullptr, 0, nullptr), 0);
    // A '#' read finds the '?' record when only that one exists.
    EXPECT_EQ(local(20, "#ans"), "yes");
}

TEST_F(VariableStreamsTest, ChainLoadKeepsItsPlaceAndTakesTheLastAnswerLetter) {
    define("#who", "#pin");
    define("#key", "#text");
    define("#mood", "#text", 3, "#who", "#key");
    define("#q1", "#yesno");
    define("?q2", "?yesno");
    define("?q3", "?yesno");
    add_record(30, "#who", "4321", "#pin", "4321");
    add_record(30, "#key", "home");
    // The person's value lives in the personal table.
    ASSERT_GE(StreamAddLocalUpdateGlobal("T1", 30, "#mood", "#text", "calm", "4321", ""), 0);
    add_record(30, "#q1", "yes");
    add_record(30, "?q2", "No");
    add_record(30, "?q3", "dunno");
    const int n = StreamReadChainVariables(30, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(n, 6);
    EXPECT_STREQ(VariableArrayValue(chain_variables(), "#mood"), "calm");
    EXPECT_STREQ(VariableArrayValue(chain_variables(), "#q1"), "yes");  // after the personal one
    EXPECT_EQ(ChainAnswerLetter(), 'D');
}

// ---- scope ----

TEST_F(VariableStreamsTest, GlobalsStoreWithWebFiles) {
    define("#level", "#text", 2);
    const std::string file = "home/tollgar/public_html/global_variables/Global.#level";
    // First store adds the record: result 0, no stream record, and the web
    // file is written at once.
    EXPECT_EQ(StreamAddLocalUpdateGlobal("T1", 5, "#level", "#text", "low", "", ""), 0);
    EXPECT_TRUE(logged("StreamAddLocalUpdateGlobal global not found (adding) #level low"));
    EXPECT_EQ(count_records(5, "#level"), 0);
    EXPECT_EQ(read_file(file), "low");
    const std::string sixty(60, 'x');
    EXPECT_GE(StreamAddLocalUpdateGlobal("T1", 5, "#level", "#text", sixty.c_str(), "", ""), 0);
    char value[60];
    ASSERT_EQ(StreamReadGlobalVariable("#level", nullptr, value, sizeof value, nullptr), 1);
    EXPECT_EQ(std::string(value).size(), 50u);
    EXPECT_EQ(read_file(file), std::string(49, 'x'));
    EXPECT_EQ(std::filesystem::status(dbtest::root().file(file)).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms(0644));

    // With a company the file lies in its subfolder.
    TimeShareSetName("ACME");
    listtest::make_dir("home/tollgar/public_html/global_variables/ACME");
    EXPECT_GE(StreamStoreGlobalVariable("#level", "high"), 0);
    EXPECT_EQ(read_file("home/tollgar/public_html/global_variables/ACME/Global.#level"), "high");
    // A name holding a separator writes no file and is logged.
    define("#a/b", "#text", 2);
    StreamStoreGlobalVariable("#a/b", "v");
    EXPECT_TRUE(logged("GlobalVariableWriteWebFile() refused for variable '#a/b'"));
}

TEST_F(VariableStreamsTest, StoreReachesTheTwinInStreamsSharingTheTag) {
    define("#status", "#text");
    add_record(40, "#status", "old", "", "", "SHARED");
    add_record(41, "?status", "old", "", "", "SHARED");
    add_record(42, "#status", "old", "", "", "OTHER");
    ASSERT_GE(StreamAddLocalUpdateGlobal("SHARED", 43, "#status", "#text", "new", "", ""), 0);
    EXPECT_EQ(local(40, "#status"), "new");
    EXPECT_EQ(local(41, "?status"), "new");
    EXPECT_EQ(local(42, "#status"), "old");
    EXPECT_EQ(local(43, "#status"), "new");
}

TEST_F(VariableStreamsTest, SenderReadsTheLaunchPinAndPersonalNeedsAPin) {
    add_record(50, "#Launch Pin", "9999", "#pin", "9999");
    std::string pin;
    EXPECT_EQ(local(50, "#sender", &pin), "9999");
    EXPECT_EQ(pin, "9999");
    // A personal variable without a readable PIN variable is stored locally only.
    define("#who", "#pin");
    define("#key", "#text");
    define("#mood", "#text", 3, "#who", "#key");
    ASSERT_GE(StreamAddLocalUpdateGlobal("T1", 50, "#mood", "#text", "ok", "1", ""), 0);
    EXPECT_EQ(local(50, "#mood"), "ok");
    EXPECT_EQ(PersonalVariableFind("1", "#mood", ""), 0);
    char value[51];
    EXPECT_EQ(StreamGetVariableOrCopy("50", value, sizeof value, "#mood", nullptr), 0);
    add_record(50, "Send To", "copy");
    EXPECT_EQ(StreamGetVariableOrCopy("50", value, sizeof value, "Send To", nullptr), 1);
    EXPECT_STREQ(value, "copy");
}

TEST_F(VariableStreamsTest, ActivationControl) {
    EXPECT_EQ(MessageActivationControlPasses(1, "plain", "x", nullptr, 0, "1"), 1);
    define("#never", "#text", 4);
    EXPECT_EQ(MessageActivationControlPasses(1, "#never", nullptr, nullptr, 0, "1"), 0);
    define("#gate", "#text", 2);
    StreamStoreGlobalVariable("#gate", "open");
    EXPECT_EQ(MessageActivationControlPasses(1, "#gate", "open", nullptr, 0, "1"), 1);
    EXPECT_EQ(MessageActivationControlPasses(1, "#gate", "shut", nullptr, 0, "1"), 0);

    // A personal control: the person's record with a blank key.
    define("#duty", "#text", 3, "#duty", "");
    _pvar* p = db_pvar_record();
    std::memset(p, 0, sizeof *p);
    std::memcpy(p->res_id, "ABC", 4);
    string_copy_pad(p->dpv_code1, " ", sizeof p->dpv_code1);
    string_copy_pad(p->dpv_code2, "UU", sizeof p->dpv_code2);
    string_copy_pad(p->dpv_pin, "1234", sizeof p->dpv_pin);
    string_copy_pad(p->dpv_name, "#duty", sizeof p->dpv_name);
    string_copy_pad(p->dpv_text_40, "", sizeof p->dpv_text_40);
    string_copy_max(p->dpv_text_91, "on", sizeof p->dpv_text_91);
    ASSERT_GE(db_pvar_add(), 0);
    char value[51];
    EXPECT_EQ(MessageActivationControlPasses(1, "#duty", "on", value, sizeof value, "1234"), 1);
    EXPECT_STREQ(value, "on");
    // The override file with all three keys decides against another person.
    dbtest::root().write("etc/tollgar/use_override_run_local",
                         "PIN=5555\nActivationControl=#duty\nActivationValue=on\n");
    ActivationOverrideReset();
    EXPECT_EQ(MessageActivationControlPasses(1, "#duty", "on", value, sizeof value, "1234"), 0);
    EXPECT_TRUE(logged("PIN 5555"));
    EXPECT_TRUE(logged("VALUE on"));
    EXPECT_TRUE(logged("CONTROL #duty"));
    EXPECT_TRUE(logged("GlobalMessageVariableCompare() OVERRIDE mode ret=0"));
    // Matching all three passes; a file lacking a key is not an override.
    dbtest::root().write("etc/tollgar/use_override_run_local",
                         "PIN=1234\nActivationControl=#duty\nActivationValue=on\n");
    EXPECT_EQ(MessageActivationControlPasses(1, "#duty", "on", nullptr, 0, "1234"), 1);
    dbtest::root().write("etc/tollgar/use_override_run_local", "PIN=5555\n");
    EXPECT_EQ(MessageActivationControlPasses(1, "#duty", "on", nullptr, 0, "1234"), 1);
}

TEST_F(VariableStreamsTest, CommandListGivesTheSetvarlValue) {
    define("#zone", "#text", 2);
    StreamStoreGlobalVariable("#zone", "north");
    const int message = add_message({"FIRE", "LF", "DRILL"});
    ASSERT_GT(db_bann_setcur(message), 0);
    for (const auto& [column_a, column_b] :
         {std::pair{"#area", "#zone"}, std::pair{"#floor", "third"}}) {
        _stst* l = db_start_record();
        std::memset(l, 0, sizeof *l);
        std::memcpy(l->res_id, "ABC", 4);
        string_copy_pad(l->dst_directory, "FIRE", sizeof l->dst_directory);
        string_copy_pad(l->dst_message, "DRILL", sizeof l->dst_message);
        string_copy_pad(l->dst_operation, "SETVARL", sizeof l->dst_operation);
        string_copy_pad(l->dst_column_a, column_a, sizeof l->dst_column_a);
        string_copy_pad(l->dst_column_b, column_b, sizeof l->dst_column_b);
        string_copy_pad(l->dst_pin_b, "22", sizeof l->dst_pin_b);
        ASSERT_GE(db_start_add(), 0);
    }
    char value[51], pin[11];
    ASSERT_EQ(CommandListSetVarValue("#area", value, sizeof value, pin), 1);
    EXPECT_STREQ(value, "north");
    ASSERT_EQ(CommandListSetVarValue("#floor", value, sizeof value, pin), 1);
    EXPECT_STREQ(value, "third");
    EXPECT_STREQ(pin, "22");
    EXPECT_EQ(CommandListSetVarValue("#none", value, sizeof value, pin), 0);
}

// ---- list members, deletes ----

TEST_F(VariableStreamsTest, UpdateListRecordsClosesOnceOrAll) {
    const int m1 = add_message({"FIRE", "LF", "ONE"});
    const int m2 = add_message({"FIRE", "LF", "TWO"});
    for (int m : {m1, m2}) {
        _event* e = db_event_record();
        std::memset(e, 0, sizeof *e);
        std::memcpy(e->res_id, "ABC", 4);
        std::snprintf(e->dev_parent, sizeof e->dev_parent, "%11d", m);
        string_copy_pad(e->dev_type, "B", sizeof e->dev_type);
        ASSERT_GE(db_event_add(), 0);
    }
    const int list = add_message({"FIRE", "LF", "LIST"});
    WriteListStreamNumberData("L", 60, m1);
    WriteListStreamNumberData("L", 60, m2);
    WriteListStreamNumberData("L", 60, 99999);  // gone: skipped, its record deleted
    ASSERT_GT(db_bann_setcur(list), 0);
    EXPECT_EQ(StreamUpdateListRecords(60, 1), 1);
    EXPECT_EQ(db_bann_getcur(), list);
    ASSERT_GT(db_bann_setcur(m1), 0);
    EXPECT_EQ(text(db_bann_record()->dbn_status, 12), "NOTACTIVE");
    ASSERT_GT(db_bann_setcur(m2), 0);
    EXPECT_EQ(text(db_bann_record()->dbn_status, 12), "ACTIVE");
    EXPECT_EQ(count_records(60, ">list_record"), 2);
    ASSERT_GT(db_bann_setcur(list), 0);
    EXPECT_EQ(table_stream_update_list_records(60, 0), 2);  // through the services
    EXPECT_EQ(count_records(60, ">list_record"), 0);
    ASSERT_GT(db_bann_setcur(m2), 0);
    EXPECT_EQ(text(db_bann_record()->dbn_status, 12), "NOTACTIVE");
    EXPECT_EQ(EventDeleteByParentRecord(m2, "B"), 0);  // already gone

    add_record(61, "#x", "1");
    add_record(61, "?y", "2");
    EXPECT_EQ(table_stream_delete_records(61), 0);
    EXPECT_EQ(count_records(61, "#x") + count_records(61, "?y"), 0);
}

TEST_F(VariableStreamsTest, LaunchVariableByNameOrByItsDefinitionsKind) {
    define("#who", "#pin");
    define("#room", "#text20");
    define("#story", "#text");
    const std::string long_text =
        std::string("Fuite de gaz au sous-sol, b\xE2timent C: ") + std::string(60, '!');
    ASSERT_GE(StreamAddLocalUpdateGlobal("T1", 40, "#story", "#text", long_text.c_str(), "", ""),
              0);
    add_record(40, "#Sent To", "9999", "#pin", "9999");  // no definition of its own
    add_record(40, "#room", "B-204");
    add_record(40, "#who", "4321", "#pin", "4321");
    add_record(40, ">link_parent", "7");
    add_record(40, "?room", "answered");
    add_record(41, "#room", "other stream");
    struct Case {
        const char* name;
        const char* kind;
        int found;
        std::string value;
    };
    const Case cases[] = {
        {"#room", nullptr, 1, "B-204"},
        {"#who", "#date", 1, "4321"},     // the name is enough
        // "#Sent To" comes first, but it has no definition and so no kind.
        {nullptr, "#text20", 1, "B-204"},  // the first '#' record of the kind
        {nullptr, "#pin", 1, "4321"},      // not "#Sent To", stored with kind "#pin"
        {"#story", nullptr, 1, long_text},  // a long value as its text
        {"#zone", nullptr, 0, ""},
        {"?room", nullptr, 0, ""},  // the answers are no launch variables
        {nullptr, "#date", 0, ""},
        {nullptr, nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "-") + "/" + (c.kind ? c.kind : "-"));
        char value[346] = "unchanged";
        EXPECT_EQ(StreamFindLaunchVariable(40, c.name, c.kind, value, sizeof value), c.found);
        if (c.found) {
            EXPECT_EQ(std::string(value), c.value);
        }
    }
    char small[5];
    EXPECT_EQ(StreamFindLaunchVariable(40, "#room", nullptr, small, sizeof small), 1);
    EXPECT_STREQ(small, "B-20");
    EXPECT_EQ(StreamFindLaunchVariable(42, "#room", nullptr, nullptr, 0), 0);  // an empty stream
}

TEST_F(VariableStreamsTest, VariableByStreamTagTriesTheOtherMarkSecond) {
    // Tags as the instances store them: the record number, a blank, a dtsec.
    char first[24], second[24];
    string_copy_pad(first, "         50 1700000000", sizeof first);
    string_copy_pad(second, "         51 1700000060", sizeof second);
    add_record(50, "#colour", "red", "", "", first);
    add_record(50, "?answer", "yes", "", "", first);
    add_record(51, "#colour", "blue", "", "", second);
    define("#story", "#text");
    const std::string long_text = "Incendie d\xE9" "clar\xE9 au 3e \xE9tage, aile nord: " +
                                  std::string(80, '.');
    ASSERT_GE(StreamAddLocalUpdateGlobal(first, 50, "#story", "#text", long_text.c_str(), "", ""),
              0);
    struct Case {
        const char* tag;
        const char* name;
        int found;
        std::string value;
    };
    const Case cases[] = {
        {first, "#colour", 1, "red"},   {second, "#colour", 1, "blue"},
        {first, "?colour", 1, "red"},   {first, "#answer", 1, "yes"},
        {second, "#answer", 0, ""},     {first, "#nothing", 0, ""},
        {"         52", "#colour", 0, ""}, {first, "#story", 1, long_text},  // as its text
    };
    db_forw_setkey(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + "/" + c.name);
        char value[346] = "unchanged";
        EXPECT_EQ(StreamReadVariableByTag(c.tag, c.name, value, sizeof value), c.found);
        if (c.found) {
            EXPECT_EQ(std::string(value), c.value);
        }
    }
    EXPECT_EQ(StreamReadVariableByTag(nullptr, "#colour", nullptr, 0), 0);
}

TEST_F(VariableStreamsTest, OnlyAnSCMessagesStreamIsDeletedAndTheKeyIsReset) {
    const int sc = add_message({"FIRE", "SC", "DRILL"});
    db_bann_record()->dbn_stream = 80;
    ASSERT_GT(db_bann_write(), 0);
    const int lf = add_message({"FIRE", "LF", "EVAC"});
    db_bann_record()->dbn_stream = 81;
    ASSERT_GT(db_bann_write(), 0);
    for (long stream : {80L, 81L}) {
        add_record(stream, "#x", "1");
        add_record(stream, "?y", "2");
    }
    EXPECT_EQ(BannerDeleteSCStream(lf), 0);
    EXPECT_EQ(count_records(81, "#x") + count_records(81, "?y"), 2);
    EXPECT_EQ(BannerDeleteSCStream(sc), 0);
    EXPECT_EQ(count_records(80, "#x") + count_records(80, "?y"), 0);
    EXPECT_EQ(count_records(81, "#x") + count_records(81, "?y"), 2);
    EXPECT_EQ(BannerDeleteSCStream(0), 0);
    EXPECT_EQ(BannerDeleteSCStream(99999), 0);

    _forw* f = db_forw_record();
    std::memset(f, 'z', sizeof *f);
    StreamRecordResetKey();
    EXPECT_EQ(std::string(f->res_id, 4), std::string("  A", 4));
    EXPECT_EQ(std::string(f->dfw_stream), std::string(11, ' '));
    EXPECT_EQ(std::string(f->dfw_name), std::string(19, ' '));
    EXPECT_EQ(std::string(f->dfw_pin), std::string(10, ' '));
    EXPECT_EQ(f->dfw_value[0], 'z');  // the other fields stay
}

// ---- multi-audio groups ----

TEST_F(VariableStreamsTest, MultiAudioGroupsIterate) {
    EXPECT_EQ(StreamFirstMultiAudioSignGroup(70, 18), 0);
    const int sign = add_list({LIST_SIGN_GROUP, "SIGNS"});
    const int audio = add_list({LIST_AUDIO_GROUP, "SPEAKERS"});
    const int audio2 = add_list({LIST_AUDIO_GROUP, "HALL"});
    const int grouping = add_list({23, "GROUPING", "DIR", "", "", "HALL"});
    for (int r : {sign, audio, grouping, 99999}) WriteMultiAudioSignStreamNumberData("M", 70, r);
    EXPECT_EQ(StreamFirstMultiAudioSignGroup(70, 18), audio);
    EXPECT_EQ(StreamNextMultiAudioSignGroup(70, 18), audio2);
    EXPECT_EQ(StreamNextMultiAudioSignGroup(70, 18), 0);
    EXPECT_EQ(StreamFirstMultiAudioSignGroup(70, 1), sign);
    EXPECT_EQ(StreamNextMultiAudioSignGroup(70, 1), 0);
    EXPECT_EQ(StreamFirstMultiAudioSignGroup(70, 0), sign);
    EXPECT_EQ(StreamNextMultiAudioSignGroup(70, 0), audio);
    EXPECT_EQ(StreamNextMultiAudioSignGroup(70, 0), grouping);
    EXPECT_EQ(StreamNextMultiAudioSignGroup(70, 0), 99999);
    EXPECT_EQ(StreamNextMultiAudioSignGroup(70, 0), 0);
}

TEST_F(VariableStreamsTest, GroupNumbersOfMode0ReachTheStream) {
    const int extra = add_list({LIST_SIGN_GROUP, "EXTRA"});
    const int message = add_message({"FIRE", "LF", "DRILL"});
    ASSERT_GT(db_bann_setcur(message), 0);
    _bann* b = db_bann_record();
    b->dbn_stream = 80;
    string_copy_pad(b->dbn_stream_tag, "TAG80", sizeof b->dbn_stream_tag);
    ASSERT_GE(db_bann_write(), 0);
    char list[20];
    std::snprintf(list, sizeof list, "%d,", extra);
    ListApplyGroupNumbers(list, 0);
    EXPECT_EQ(StreamFirstMultiAudioSignGroup(80, 0), extra);
}

// ---- times ----

TEST_F(VariableStreamsTest, MessageTimes) {
    define("?dtsec_launch", "?dtsec");
    define("?dtsec_reply", "?dtsec");
    define("?dtsec_expire", "?dtsec");
    define("#msg_lifetime", "#text");
    define("?msg_lifetime", "?text");
    const int message = add_message({"FIRE", "LF", "DRILL"});
    ASSERT_GT(db_bann_setcur(message), 0);
    _bann* b = db_bann_record();
    string_copy_pad(b->dbn_launch_dtsec, "       1000", sizeof b->dbn_launch_dtsec);
    string_copy_pad(b->dbn_reply_dtsec, "       1300", sizeof b->dbn_reply_dtsec);
    ASSERT_GE(db_bann_write(), 0);
    StreamAddMessageTimes("T", 90);  // switch absent: nothing
    EXPECT_EQ(count_records(90, "?dtsec_launch"), 0);

    dbtest::root().write("home/tollgar/tollgar.cfg",
                         std::string(kConfig) + "TGBANNER_USE_TIMETIME 1\n");
    MessageTimesReset();
    StreamAddMessageTimes("T", 90);
    EXPECT_EQ(std::atol(local(90, "?dtsec_reply").c_str()), 1300);
    EXPECT_EQ(std::atol(local(90, "?dtsec_launch").c_str()), 1000);
    EXPECT_EQ(local(90, "?dtsec_expire"), "0");
    EXPECT_EQ(local(90, "?msg_lifetime"), "300");
    EXPECT_EQ(local(90, "#msg_lifetime"), "300");
    char status[16], date[16], time[16], day[16];
    EXPECT_EQ(BannerReplyStatusText(status, date, time, day), 15);
    EXPECT_STREQ(status, "Replied");

    // Not replied, response state not "1": lifetime "??" only.
    string_copy_pad(b->dbn_reply_dtsec, "", sizeof b->dbn_reply_dtsec);
    string_copy_pad(b->dbn_state, "2", sizeof b->dbn_state);
    ASSERT_GE(db_bann_write(), 0);
    StreamAddMessageTimes("T", 91);
    EXPECT_EQ(local(91, "?msg_lifetime"), "??");
    EXPECT_EQ(local(91, "?dtsec_reply"), "<none>");
    EXPECT_EQ(BannerReplyStatusText(status, date, time, day), 45);
    EXPECT_STREQ(status, "Need Reply");
}

TEST_F(VariableStreamsTest, CurrentTimeValues) {
    char a[16], b[16];
    ASSERT_EQ(VariableCurrentTimeValue("#cur_dtsec", a, sizeof a), 1);
    ASSERT_EQ(VariableCurrentTimeValue("?cur_dtsec", b, sizeof b), 1);
    EXPECT_STREQ(a, b);
    EXPECT_EQ(VariableCurrentTimeValue("#CUR_DTSEC", a, sizeof a), 0);
    platform::clock_set_fake(1704067200 + 3600);  // 1 January 2024
    ASSERT_EQ(VariableCurrentTimeValue("#cur_dayofyear", a, sizeof a), 1);
    EXPECT_STREQ(a, "000");
    ASSERT_EQ(VariableCurrentTimeValue("?cur_year", a, sizeof a), 1);
    EXPECT_STREQ(a, "2024");
    platform::clock_set_fake(1735603200 + 3600);  // 31 December 2024
    ASSERT_EQ(VariableCurrentTimeValue("#cur_dayofyear", a, sizeof a), 1);
    EXPECT_STREQ(a, "365");

    define("#when", "#dtsec");
    char plain[32] = "tomorrow";
    EXPECT_EQ(VariableConvertDtsecText(plain), 0);
    EXPECT_STREQ(plain, "tomorrow");
    char bad[32] = "14-NOV-23 99:99 zz";  // a time, but none the clock shows
    EXPECT_EQ(VariableConvertDtsecText(bad), 0);
    EXPECT_STREQ(bad, "14-NOV-23 99:99 zz");
}

// ---- dialling rules ----

TEST_F(VariableStreamsTest, DialingRules) {
    struct rule {
        const char* pattern;
        const char* node;
        int allowed, as_is, keep;
    };
    const rule rules[] = {
        {"XXXXXXXXXX", "NODE1", 1, 0, 0}, {"555123XXXX", "NODE1", 1, 1, 0},
        {"5551234567", "NODE1", 0, 0, 0}, {"800XXXXXXX", "NODE1", 1, 0, 7},
        {"999XXXX", "NODE1", 0, 0, 0},    {"777XXXXXXX", "NODE2", 1, 1, 0},
    };
    for (const rule& r : rules) {
        add_list({13, r.pattern, "DIR", "", "", "", "ABC", r.node});
        _list* l = db_list_record();
        l->dls_opt_539 = r.allowed ? 'Y' : 'N';
        l->dls_opt_186 = r.as_is ? '1' : 0;
        reinterpret_cast<uint8_t*>(l)[228] = static_cast<uint8_t>(r.keep);
        ASSERT_GE(db_list_write(), 0);
    }
    struct call {
        const char* number;
        int any_node;
        int result;
        const char* after;
        const char* node = "NODE1";
    } calls[] = {
        {"5551239999", 0, 1, "5551239999"},            // six digits and XXXX
        {"5551234567", 0, -1, "5551234567"},           // the whole number wins
        {"2125550000", 0, 0, "2125550000"},            // the catch-all
        {"8005551212", 0, 0, "5551212"},               // kept 7 digits
        {"~8005551212", 0, 0, "5551212"},              // matched without the '~'
        {"80055512", 0, 0, "80055512"},                // eight digits: the catch-all
        {"9991234", 0, -1, "9991234"},                 // short number refused by rule
        {"1234567", 0, 0, "1234567"},                  // short without rule
        {"#5551239", 0, 1, "#5551239"},                // 8 characters: long, "555123XXXX"
        {"7771234567", 0, 0, "7771234567"},            // another node's rule: the catch-all
        {"7771234567", 1, 1, "7771234567"},            // any node
        {"2125550000", 0, -1, "2125550000", "NODE3"},  // long, no rule: refused
        {"2125550", 0, 0, "2125550", "NODE3"},         // short, no rule: allowed
    };
    for (const call& c : calls) {
        char number[50];
        string_copy_max(number, c.number, sizeof number);
        EXPECT_EQ(ListCheckDialingRule(number, sizeof number, c.node, c.any_node), c.result)
            << c.number;
        EXPECT_STREQ(number, c.after) << c.number;
    }
    EXPECT_TRUE(logged("Truncating number from '8005551212' to '5551212'"));
    char through[50] = "2125550000";
    EXPECT_EQ(table_check_dialing_rule(through, sizeof through, "NODE3", 0), -1);
}

}  // namespace
