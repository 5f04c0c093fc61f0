// Tests of instance preparation, message launch, responses and label
// replies over real tables: the instance and its stream as stored, the
// "BN" and "BU" requests field by field, the "BP" wait driven by the fake
// clock through the wait's pause step, and the failures that must leave no
// instance behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/isam/sqlite_engine.h"
#include "database/tables/core/field_util.h"
#include "database/tables/queue/wtc_request.h"
#include "foundation/system.h"
#include "messages/instance_prepare.h"
#include "messages/message_launch.h"
#include "messages/message_options.h"
#include "messages/notes_tracking.h"
#include "messages/responses.h"
#include "messages/variable_arrays.h"
#include "messages/variable_scope.h"
#include "tests/messages/message_flow_fixture.h"

namespace {

using dbtest::fill;
using flowtest::MessageFlowTest;
using flowtest::text;

std::string text_of(const char* value) {
    std::string s = value;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The pause step of the answer wait: the fake clock moves 200 ms, and the
// answer arrives at the poll given (0: never).
int g_pauses = 0;
int g_answer_after = 0;
WtcProcess g_answer_to = WtcProcess::BM;

void add_answer() {
    _wtc* w = db_wtc_record();
    std::memset(w, 0, sizeof *w);
    string_copy_pad(w->dwc_return_node, wtc_node_name, sizeof w->dwc_return_node);
    command_wtc(WtcAction::add, WtcCommand::BP, WtcProcess::BB, g_answer_to,
                static_cast<long>(::getpid()), 0);
}

void test_pause(long milliseconds) {
    ++g_pauses;
    platform::clock_advance_ms(milliseconds);
    if (g_answer_after > 0 && g_pauses == g_answer_after) add_answer();
}

class LaunchTest : public MessageFlowTest {
  protected:
    void SetUp() override {
        MessageFlowTest::SetUp();
        g_pauses = 0;
        g_answer_after = 0;
        MessageSetAnswerPause(test_pause);
        add_user({"U1", "Lee", "Ann"});
        add_user({"L1", "Ray", "Bo"});
        define("#Sent To", "#pin");
        define("#Launch Pin", "#pin");
        define("#alpha", "#text");
        add_list({LIST_DIRECTORY, "FIRE"});
    }
    int definition(const char* owner = "SENDER") {
        message_fields m;
        m.pin = owner;
        m.text = "Fire in building A";
        return add_record(m);
    }
    int launch(int definition_record, const char* chosen = "U1", int flags = 0,
               const char* label = "LBL") {
        db_bann_setcur(definition_record);
        string_copy_max(chosen_, chosen, sizeof chosen_);
        return BannerLaunchNewMessage(0, chosen_, "L1", "FIRE", "FIRE DRILL NOW", label, flags,
                                      int(WtcProcess::BM));
    }
    static int message_count() {
        int n = 0;
        for (int r = db_bann_start_raw(); r > 0; r = db_bann_next_raw()) ++n;
        return n;
    }
    // name -> value of a stream's records.
    static std::vector<std::pair<std::string, std::string>> stream_of(long stream) {
        std::vector<std::pair<std::string, std::string>> out;
        db_forw_setkey(0);
        for (int r = db_forw_start(); r > 0; r = db_forw_next()) {
            const _forw* f = db_forw_record();
            if (std::atol(std::string(f->dfw_stream, 12).c_str()) == stream)
                out.emplace_back(text(f->dfw_name), text(f->dfw_value));
        }
        return out;
    }
    char chosen_[11] = "";
};

TEST_F(LaunchTest, InstanceStreamAndRequestAsStored) {
    add_list({LIST_SIGN_GROUP, "EXTRA SIGNS"});
    const int extra = db_list_getcur();
    const int def = definition();
    flowtest::write_file("/home/tollgar/record/message." + std::to_string(def),
                         "signgroup=EXTRA SIGNS\n");
    launch_decode_set("#alpha", "#text", "hello", "");
    ASSERT_EQ(launch(def), 1);

    const long instance = db_bann_getcur();
    ASSERT_NE(instance, def);
    const _bann* b = db_bann_record();
    EXPECT_EQ(text(b->dbn_kind), "ZX");
    EXPECT_EQ(text(b->dbn_status), "NOTACTIVE");
    EXPECT_EQ(text(b->dbn_state), "2");
    EXPECT_EQ(text(b->dbn_pin), "U1");  // the placeholder took the chosen PIN
    EXPECT_EQ(text(b->dbn_launched_by), "L1");
    EXPECT_EQ(text(b->dbn_label2), "LBL");
    EXPECT_EQ(b->dbn_flag_letter[0], 'D');
    EXPECT_EQ(b->dbn_source_record, def);
    EXPECT_EQ(b->dbn_stream, instance);
    EXPECT_EQ(b->dbn_num_1344, 2);
    EXPECT_EQ(text(b->dbn_dial), "3473 37455 669");
    char tag[24];
    wtc_format_record_and_dtsec(tag, sizeof tag, instance, nullptr);
    EXPECT_EQ(text(b->dbn_stream_tag), text(tag));

    char parent[51];
    std::snprintf(parent, sizeof parent, "%11d", def);
    char group[12];
    std::snprintf(group, sizeof group, "%11d", extra);
    EXPECT_EQ(stream_of(instance), (std::vector<std::pair<std::string, std::string>>{
                                       {"#Launch Pin", "L1"},
                                       {"#Sent To", "U1"},
                                       {"#alpha", "hello"},
                                       {">link_parent", text(parent)},
                                       {">multi_audio_sign", text(group)},
                                   }));

    ASSERT_TRUE(find_queued("BN"));
    const _wtc* w = db_wtc_record();
    char pid[11];
    wtc_format_pid(pid, sizeof pid, SystemGetBannerPid());
    EXPECT_EQ(std::string(w->dwc_msg_source, 2), "BM");
    EXPECT_EQ(std::string(w->dwc_msg_destin, 2), "BB");
    EXPECT_EQ(std::string(w->dwc_pid, 10), std::string(pid, 10));
    EXPECT_EQ(w->dwc_flag, 1);
    EXPECT_EQ(w->dwc_return_pid, ::getpid());
    EXPECT_EQ(w->dwc_return_windows_pid, 0);
    EXPECT_EQ(text(w->dwc_return_node), "SERVER1");
    EXPECT_EQ(w->dwc_expect_return, 0);
    EXPECT_EQ(w->dwc_operation, 'D');
    EXPECT_EQ(w->dwc_record_num, instance);
    EXPECT_EQ(w->dwc_stream_number, instance);
    EXPECT_EQ(w->dwc_message_type, 0);
    EXPECT_EQ(w->dwc_zone, 0);
    EXPECT_EQ(w->dwc_baudrate, 0);
    EXPECT_EQ(g_pauses, 0);  // flags 0: no wait
}

TEST_F(LaunchTest, PlaceholdersOnlyForAKnownPin) {
    struct Case {
        const char* owner;
        const char* chosen;
        const char* want_owner;
        const char* want_chosen;
    } cases[] = {
        {"SENDER", "U1", "U1", "U1"},       {"CHOOSE", "U1", "U1", "U1"},
        {"AUTO ADDR", "U1", "U1", "U1"},    {"AUTOADDR", "U1", "U1", "U1"},
        {"SENDER", "NOBODY", "SENDER", ""}, {"L1", "U1", "L1", "U1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        ASSERT_EQ(launch(definition(c.owner), c.chosen), 1);
        EXPECT_EQ(text(db_bann_record()->dbn_pin), c.want_owner);
        EXPECT_EQ(text(chosen_), c.want_chosen);
    }
}

TEST_F(LaunchTest, AnswerFoundAndDeletedOrFifteenSecondsOfFakeTime) {
    g_answer_after = 3;
    EXPECT_EQ(launch(definition(), "U1", 1), 1);
    EXPECT_EQ(g_pauses, 3);
    EXPECT_EQ(queued("BP"), 0);
    ASSERT_TRUE(find_queued("BN"));
    EXPECT_EQ(db_wtc_record()->dwc_expect_return, 1);

    g_pauses = 0;
    g_answer_after = 0;
    const int64_t start = platform::clock_monotonic_ms();
    EXPECT_EQ(launch(definition(), "U1", 1), -1);
    const int64_t waited = platform::clock_monotonic_ms() - start;
    EXPECT_GE(waited, 15000);
    EXPECT_LE(waited, 16200);
    EXPECT_TRUE(listtest::logged("BannerLaunchNewMessage() no return found in 15 seconds"));
    EXPECT_EQ(queued("BN"), 2);  // the request stays queued
}

// A launch that fails at any table call leaves no instance behind; one that
// succeeds has its instance and its request.
TEST_F(LaunchTest, NoOrphanedInstanceWhateverFails) {
    const int def = definition();
    bool add_failed = false, write_failed = false;
    for (int skip = 0; skip < 60; ++skip) {
        const int before = message_count();
        const int requests = queued("BN");
        isam_sqlite_inject_error_on("BANN", ISAM_ERR_IO, 1, skip);
        const int r = launch(def);
        const bool pending = isam_sqlite_injection_pending();
        isam_sqlite_inject_error(0, 0);
        if (r == 1) {
            EXPECT_EQ(message_count(), before + 1) << skip;
            EXPECT_EQ(queued("BN"), requests + 1) << skip;
        } else {
            EXPECT_EQ(message_count(), before) << skip;
            EXPECT_EQ(queued("BN"), requests) << skip;
        }
        if (pending) break;
    }
    add_failed = listtest::logged("BannerLaunchNewMessage() add error pin=L1");
    write_failed = listtest::logged("BannerLaunchNewMessage() write error pin=L1");
    EXPECT_TRUE(add_failed);
    EXPECT_TRUE(write_failed);
}

TEST_F(LaunchTest, FailedRequestDeletesTheInstanceAndDoesNotWait) {
    const int def = definition();
    const int before = message_count();
    db_wtc_close();
    EXPECT_EQ(launch(def, "U1", 1), -1);
    EXPECT_EQ(g_pauses, 0);
    ASSERT_EQ(db_wtc_init(), 0);
    EXPECT_EQ(message_count(), before);
}

TEST_F(LaunchTest, PreparationKindsAndLauncher) {
    struct Case {
        const char* kind;
        const char* pin;
        const char* want_kind;
        bool origin;
        const char* want_launcher;
    } cases[] = {
        {"sL", "L1", "sL", false, "L1"},
        {"SC", "L1", "ZX", true, "L1"},
        {"LF", "", "ZX", false, "SYSADMIN"},
        {"VL", "  ", "ZX", true, "SYSADMIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        message_fields m;
        m.kind = c.kind;
        const int r = add_record(m);
        EXPECT_EQ(BannerPrepareInstanceRecord(0, c.pin), 0);
        const _bann* b = db_bann_record();
        EXPECT_EQ(text(b->dbn_kind), c.want_kind);
        EXPECT_EQ(b->dbn_num_2672, c.origin ? r : 0);
        EXPECT_EQ(text(b->dbn_launched_by), c.want_launcher);
        EXPECT_EQ(text(b->dbn_status), "NOTACTIVE");
    }
}

TEST_F(LaunchTest, SupervisorChainAndPersonLocation) {
    add_user({"TOP"});
    add_user({"MID"});
    fill(db_staff_record()->dsf_reports_to, "TOP");
    db_staff_write();
    fill(db_staff_record()->dsf_sign_group, "LOBBY");
    db_staff_find_pin("U1");
    fill(db_staff_record()->dsf_reports_to, "MID");
    fill(db_staff_record()->dsf_sign_group, "EAST WING");
    db_staff_write();
    message_fields m;
    m.pin = "U1";
    add_record(m);
    db_bann_record()->dbn_supervisor = 'Y';
    BannerRouteToTopSupervisor(0);
    EXPECT_EQ(text(db_bann_record()->dbn_pin), "TOP");
    // A loop leaves the recipient alone.
    db_staff_find_pin("TOP");
    fill(db_staff_record()->dsf_reports_to, "U1");
    db_staff_write();
    fill(db_bann_record()->dbn_pin, "U1");
    BannerRouteToTopSupervisor(0);
    EXPECT_EQ(text(db_bann_record()->dbn_pin), "U1");

    EXPECT_EQ(VariableResolvePersonLocation("LOCATION OF PERSON IN MESSAGE ", "U1"), 1);
    EXPECT_EQ(text(db_bann_record()->dbn_sign_group), "EAST WING");
    const char* destin = VariableArrayValue(launch_variables(), "#destin");
    EXPECT_EQ(destin ? text_of(destin) : "", "EAST WING");
    VariableArraysClear();
    fill(db_bann_record()->dbn_sign_group, "KEEP");
    EXPECT_EQ(VariableResolvePersonLocation("LOCATION OF PERSON IN MESSAGE ", "NOBODY"), 0);
    EXPECT_EQ(text(db_bann_record()->dbn_sign_group), "KEEP");
    destin = VariableArrayValue(launch_variables(), "#destin");
    EXPECT_EQ(destin ? text_of(destin) : "", "");
}

TEST_F(LaunchTest, ForwardingNotices) {
    define("#forwardfrom", "#fullname");
    define("#forwardto", "#fullname");
    message_fields m;
    m.directory = "SYSTEM.DEFAULT";
    m.name = "FORWARDING CANCEL";
    m.pin = "SENDER";
    add_record(m);
    m.name = "FORWARDING CHANGE";
    add_record(m);
    const int before = message_count();
    lm_system_log_change_forwarding("U1", "U1", "L1");
    ASSERT_EQ(message_count(), before + 1);
    ASSERT_TRUE(find_queued("BN"));
    const long added = db_wtc_record()->dwc_record_num;
    db_bann_setcur(static_cast<int>(added));
    EXPECT_EQ(text(db_bann_record()->dbn_name), "FORWARDING CANCEL");
    EXPECT_EQ(text(db_bann_record()->dbn_pin), "U1");
    EXPECT_EQ(text(db_bann_record()->dbn_forward_pin), "U1");
    const auto stream = stream_of(added);
    EXPECT_NE(std::find(stream.begin(), stream.end(),
                        std::pair<std::string, std::string>{"#forwardfrom", "Ann Lee"}),
              stream.end());
    // A from PIN that is no user: no "#forwardfrom", the notice still goes.
    lm_system_log_change_forwarding("NOBODY", "U1", "L1");
    EXPECT_EQ(message_count(), before + 2);
    db_bann_setcur(message_count());
    for (const auto& [name, value] : stream_of(db_bann_getcur())) EXPECT_NE(name, "#forwardfrom");
}

TEST_F(LaunchTest, OptionRulesDelayedLaunchAndDefaults) {
    message_fields m;
    add_record(m);
    _bann* b = db_bann_record();
    auto* raw = reinterpret_cast<uint8_t*>(b);
    raw[1436] = '4';  // D in a rule-A field
    raw[1351] = 4;    // E
    raw[2644] = 'C';
    raw[284] = 'D';  // rule B
    raw[1168] = 'E';
    raw[2468] = 'C';
    BannerPrepareLaunchOptions();
    EXPECT_EQ(raw[1436], 'N');
    EXPECT_EQ(raw[1351], 'Y');
    EXPECT_EQ(raw[2644], '1');
    EXPECT_EQ(raw[284], 'Y');
    EXPECT_EQ(raw[1168], 'Y');
    EXPECT_EQ(raw[2468], '2');
    raw[1162] = 'Y';
    EXPECT_EQ(BannerApplyLaunchYesOption(), 'Y');
    EXPECT_EQ(raw[1158], 'Y');

    fill(b->dbn_kind, "LT");
    const _bann before = *b;
    BannerMakeDelayedLaunch();
    EXPECT_EQ(std::memcmp(&before, b, sizeof before), 0);
    fill(b->dbn_kind, "LF");
    fill(b->dbn_launched_by, "NOBODY");
    BannerMakeDelayedLaunch();
    EXPECT_EQ(text(b->dbn_kind), "ZL");
    EXPECT_EQ(text(b->dbn_status), "DELAYED");
    EXPECT_EQ(text(b->dbn_directory), "SYSTEM.DELAYED");
    EXPECT_EQ(raw[285], 'N');

    BannerNewRecordDefaults();
    EXPECT_EQ(std::string(b->res_id, 3), "  A");
    EXPECT_EQ(std::string(b->dbn_name, 30), std::string(29, ' ') + "A");
    EXPECT_EQ(b->dbn_role, 'T');
    EXPECT_EQ(text(b->dbn_label), "");  // archiving is on
    EXPECT_EQ(BannerIsTemplateKind("sC"), 1);
    EXPECT_EQ(BannerIsTemplateKind("SC"), 0);
}

TEST_F(LaunchTest, MPCommand) {
    BannerQueueMPCommand(7, "TABLE", 42, "DATA", "the text", " 1234567890");
    ASSERT_TRUE(find_queued("MP"));
    const _wtc* w = db_wtc_record();
    EXPECT_EQ(w->dwc_flag, 7);
    EXPECT_EQ(w->dwc_parent_recno, 42);
    EXPECT_STREQ(w->dwc_guon_table, "TABLE");
    EXPECT_STREQ(w->dwc_data, "DATA");
    EXPECT_STREQ(w->dwc_msg_buffer, "the text");
    EXPECT_EQ(std::string(w->dwc_msg_source, 2), "BB");
}

// The hooks are fixed points a build may add work at; this one's do nothing:
// the message, its place, the launch variables and the queue stay as they were.
TEST_F(LaunchTest, HooksOfTheLaunchAndResponsePathsChangeNothing) {
    const int record = definition();
    ASSERT_GT(db_bann_setcur(record), 0);
    launch_decode_set("#alpha", "#text", "Alarme incendie \xE0 l'entr\xE9" "e", "L1");
    const _bann before = *db_bann_record();
    const _msgvar variable = launch_variables()[0];
    launch_hook_begin();
    launch_hook_message(1, "L1", 0, record);
    launch_hook_end(1, 0);
    launch_hook_variables_read();
    respond_hook_begin();
    caller_announce_hook(1);
    caller_announce_hook(0);
    EXPECT_EQ(std::memcmp(db_bann_record(), &before, sizeof before), 0);
    EXPECT_EQ(db_bann_getcur(), record);
    EXPECT_EQ(std::memcmp(&launch_variables()[0], &variable, sizeof variable), 0);
    EXPECT_FALSE(find_queued("BN"));
}

// ---- responses ----

class RespondTest : public LaunchTest {
  protected:
    void SetUp() override {
        LaunchTest::SetUp();
        add_user({"R1", "Lee", "Ann"});
    }
    // A running instance addressed to R1, launched by L1; current.
    int instance(long seconds_ago = 100, int display = 0, char page_on_reply = 'Y') {
        message_fields m;
        m.kind = "ZX";
        m.status = "ACTIVE";
        m.pin = "R1";
        m.launched_by = "L1";
        m.text = "Fire in building A";
        const int r = add_record(m);
        _bann* b = db_bann_record();
        char dtsec[32];
        std::snprintf(dtsec, sizeof dtsec, "%11ld", msgtest::kNow - seconds_ago);
        std::memcpy(b->dbn_launch_dtsec, dtsec, sizeof b->dbn_launch_dtsec);
        tables::put(b->dbn_state, "2");
        b->dbn_stream = r;
        char tag[24];
        wtc_format_record_and_dtsec(tag, sizeof tag, r, nullptr);
        string_copy_pad(b->dbn_stream_tag, tag, sizeof b->dbn_stream_tag);
        std::memset(b->dbn_text2, 'R', 20);
        std::memset(b->dbn_attr1, 'F', 20);
        b->dbn_num_1192 = display;
        b->dbn_opt_1448[0] = static_cast<uint8_t>(page_on_reply);
        b->dbn_limit_1196 = 5;
        b->dbn_limit_1200 = 9;
        db_bann_write();
        return r;
    }
    // The records added after `after`, each read.
    static std::vector<_bann> added_since(int after) {
        std::vector<_bann> out;
        for (int r = after + 1; r < after + 10; ++r)
            if (db_bann_setcur(r) > 0) out.push_back(*db_bann_record());
        return out;
    }
};

TEST_F(RespondTest, FirstAnswerMakesTheResponseMessage) {
    const int i = instance();
    EXPECT_EQ(BannerRespondToMessage(0, 0, 'Y', 0, 4321, "R1", 0), 0);
    EXPECT_EQ(db_bann_getcur(), i);
    const _bann answered = *db_bann_record();
    EXPECT_EQ(answered.dbn_flag_letter[0], 'N');
    EXPECT_EQ(text(answered.dbn_state), "1");
    EXPECT_EQ(text(answered.dbn_pin_1283), "R1");
    EXPECT_EQ(answered.dbn_opt_1220[1], 'Y');
    EXPECT_EQ(answered.dbn_opt_1152[1], 1);
    EXPECT_EQ(tables::number(answered.dbn_reply_dtsec), msgtest::kNow);

    const std::vector<_bann> made = added_since(i);
    ASSERT_EQ(made.size(), 1u);
    const _bann& r = made[0];
    EXPECT_EQ(text(r.dbn_pin), "L1");
    EXPECT_EQ(text(r.dbn_launched_by), "R1");
    EXPECT_EQ(text(r.dbn_kind), "ZX");
    EXPECT_EQ(text(r.dbn_state), "2");
    EXPECT_EQ(r.dbn_flag_letter[0], 'D');
    EXPECT_EQ(r.dbn_opt_1436[0], 'Y');
    EXPECT_EQ(r.dbn_opt_1448[0], 'N');
    EXPECT_EQ(std::string(r.dbn_text, 26), "RCVD> AL: Fire in building");
    // The attributes move with the text: the prefix is ten characters.
    EXPECT_EQ(std::string(r.dbn_text2, 31), std::string(30, 'R') + '\0');
    EXPECT_EQ(std::string(r.dbn_attr1, 31), std::string(30, 'F') + '\0');
    EXPECT_EQ(queued("BU"), 1);
    EXPECT_EQ(queued("BN"), 1);
    ASSERT_TRUE(find_queued("BN"));
    EXPECT_EQ(db_wtc_record()->dwc_flag, 0);
    EXPECT_EQ(db_wtc_record()->dwc_record_num, i + 1);
    EXPECT_EQ(db_wtc_record()->dwc_return_pid, int32_t(getpid()));
    // The update goes back to the requester the caller names.
    ASSERT_TRUE(find_queued("BU"));
    EXPECT_EQ(db_wtc_record()->dwc_return_pid, 4321);
}

// The initials come from the names as typed, not from their upper-case
// copies kept for the keys.
TEST_F(RespondTest, InitialsAsTheResponderTypedTheirNames) {
    add_user({"R2", "van Dyke", "ella"});
    const int i = instance();
    BannerRespondToMessage(0, 0, 'Y', 0, 0, "R2", 0);
    const std::vector<_bann> made = added_since(i);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(std::string(made[0].dbn_text, 10), "RCVD> ev: ");
    // Without a requester the update answers this process.
    ASSERT_TRUE(find_queued("BU"));
    EXPECT_EQ(db_wtc_record()->dwc_return_pid, int32_t(getpid()));
}

TEST_F(RespondTest, ModesAndRepeats) {
    struct Case {
        int mode;
        int index;
        bool answered_before;
        char letter;
        int response_messages;
    } cases[] = {
        {1, 0, false, 'D', 1},
        {0, 0, true, 'N', 0},
        {3, 0, false, 'C', 0},
        {2, 1, false, 'S', 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const int i = instance();
        db_bann_record()->dbn_opt_1152[1] = c.answered_before ? 1 : 0;
        db_bann_write();
        const int before = message_count();
        BannerRespondToMessage(c.mode, c.index, 'Y', 0, 0, "R1", 0);
        db_bann_setcur(i);
        EXPECT_EQ(db_bann_record()->dbn_flag_letter[0], c.letter);
        EXPECT_EQ(message_count(), before + c.response_messages);
    }
}

TEST_F(RespondTest, UpdateOnlyChangesNothing) {
    const int i = instance();
    const _bann before = *db_bann_record();
    BannerRespondToMessage(4, 0, 'Y', 0, 0, "R1", 0);
    db_bann_setcur(i);
    EXPECT_EQ(std::memcmp(&before, db_bann_record(), sizeof before), 0);
    ASSERT_EQ(queued("BU"), 1);
    find_queued("BU");
    EXPECT_EQ(db_wtc_record()->dwc_operation, 'E');
    EXPECT_EQ(db_wtc_record()->dwc_record_num, i);
    EXPECT_EQ(queued("BN"), 0);
}

TEST_F(RespondTest, UnknownResponderAndDisplayTime) {
    const int i = instance(400, 300);
    BannerRespondToMessage(0, 0, 'Y', 0, 0, "NOBODY", 0);
    const std::vector<_bann> made = added_since(i);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(std::string(made[0].dbn_text, 8), "RCVD> : ");
    EXPECT_EQ(text(made[0].dbn_directory), "SYSTEM.DISPLAYED.RESPONSE");
    EXPECT_EQ(made[0].dbn_duration, 300);
    EXPECT_EQ(made[0].dbn_num_1204, 300);
    EXPECT_EQ(made[0].dbn_limit_1196, 9);  // launched more than 300 s ago
    const int j = instance(100, 300);
    BannerRespondToMessage(0, 0, 'Y', 0, 0, "R1", 0);
    EXPECT_EQ(added_since(j).at(0).dbn_limit_1196, 5);
    const int k = instance(100, 0, 'N');
    BannerRespondToMessage(0, 0, 'Y', 0, 0, "R1", 0);
    EXPECT_TRUE(added_since(k).empty());  // neither display time nor page on reply
}

TEST_F(RespondTest, LinkedRecordReceivesTheAnswer) {
    message_fields m;
    m.kind = "ZX";
    m.status = "ACTIVE";
    m.pin = "OWNER2";
    m.launched_by = "L1";
    const int linked = add_record(m);
    db_bann_record()->dbn_opt_1448[0] = 'Y';  // the linked record asks for the response
    db_bann_write();
    const int i = instance();
    db_bann_record()->dbn_list_record = linked;
    db_bann_write();
    BannerRespondToMessage(0, 0, 'Y', 0, 0, "R1", 0);
    db_bann_setcur(linked);
    EXPECT_EQ(db_bann_record()->dbn_flag_letter[0], 'N');
    EXPECT_EQ(std::string(db_bann_record()->dbn_text, 18), "Fire in building A");
    const std::vector<_bann> made = added_since(i);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(text(made[0].dbn_pin), "L1");
    EXPECT_EQ(text(made[1].dbn_pin), "OWNER2");
    EXPECT_EQ(text(made[1].dbn_directory), "SYSTEM.DEFAULT.ARCHIVE");
    EXPECT_EQ(queued("BN"), 2);
}

// Whichever table call fails, every response message added has its own
// "BN" request and no request names a message that was not added.
TEST_F(RespondTest, EveryAddedResponseHasItsRequestWhateverFails) {
    message_fields m;
    m.kind = "ZX";
    m.status = "ACTIVE";
    m.pin = "OWNER2";
    m.launched_by = "L1";
    const int linked = add_record(m);
    db_bann_record()->dbn_opt_1448[0] = 'Y';
    db_bann_write();
    bool failed_add = false;
    for (int skip = 0; skip < 80; ++skip) {
        const int i = instance();
        db_bann_record()->dbn_list_record = linked;
        db_bann_write();
        const int requests = queued("BN");
        isam_sqlite_inject_error_on("BANN", ISAM_ERR_IO, 1, skip);
        BannerRespondToMessage(0, 0, 'Y', 0, 0, "R1", 0);
        const bool pending = isam_sqlite_injection_pending();
        isam_sqlite_inject_error(0, 0);
        const int added = static_cast<int>(added_since(i).size());
        EXPECT_EQ(queued("BN") - requests, added) << skip;
        for (int r = db_wtc_start_raw(); r > 0; r = db_wtc_next_raw()) {
            if (std::strncmp(db_wtc_record()->dwc_rec_type, "BN", 2) == 0) {
                EXPECT_NE(db_wtc_record()->dwc_record_num, i) << skip;
            }
        }
        // The next round starts from a clean queue and table end.
        while (find_queued("BN")) db_wtc_delete();
        for (int r = i + 1; r < i + 4; ++r)
            if (db_bann_setcur(r) > 0) db_bann_delete();
        failed_add = failed_add || listtest::logged("BannerRespondToMessage db_bann_add() error");
        if (pending) break;
    }
    EXPECT_TRUE(failed_add);
}

TEST_F(RespondTest, ListModeClosesTheFirstMember) {
    message_fields m;
    m.kind = "ZX";
    m.status = "ACTIVE";
    const int member = add_record(m);
    const int i = instance(100, 0, 'N');
    db_bann_record()->dbn_opt_1762 = 2;
    db_bann_record()->dbn_list_record = 1;
    db_bann_write();
    WriteListStreamNumberData("T", i, member);
    BannerRespondToMessage(0, 0, 'Y', 0, 0, "R1", 0);
    db_bann_setcur(i);
    EXPECT_EQ(db_bann_record()->dbn_flag_letter[0], 'N');
    EXPECT_EQ(db_bann_setcur(member) > 0 ? text(db_bann_record()->dbn_status) : "archived",
              "archived");
}

TEST_F(RespondTest, WaitForTheUpdateAnswerIsBounded) {
    instance();
    BannerRespondToMessage(4, 0, 'Y', 0, 0, "R1", 1);
    EXPECT_GE(g_pauses, 75);
    EXPECT_TRUE(listtest::logged("BannerRespondToMessage() no return found in 15 seconds"));
    g_pauses = 0;
    g_answer_after = 2;
    BannerRespondToMessage(4, 0, 'Y', 0, 0, "R1", 1);
    EXPECT_EQ(g_pauses, 2);
    EXPECT_EQ(queued("BP"), 0);
}

TEST_F(RespondTest, TrackedAnswerWritesTheCode) {
    const int i = instance();
    BannerQRVStartTracking(0);
    db_bann_write();
    BannerQRVWriteTrackingLine(1, '0');
    BannerQRVStopTracking();
    const std::string path = text(db_voice_record()->dvc_directory);
    db_bann_setcur(i);
    BannerRespondToMessage(0, 2, 'Y', 0, 0, "R1", 0);
    EXPECT_EQ(flowtest::read_file(path).substr(0, 6), "1,Y,3,");
    db_bann_setcur(i);
    BannerRespondToMessage(3, 0, 0, 0, 0, "R1", 0);
    EXPECT_EQ(flowtest::read_file(path).substr(0, 4), "1,C,");
}

TEST_F(RespondTest, LabelRepliesAnswerEveryActiveInstance) {
    std::vector<int> three;
    for (int n = 0; n < 3; ++n) {
        three.push_back(instance(100, 0, 'N'));
        fill(db_bann_record()->dbn_label2, "BLDG A");
        db_bann_write();
    }
    message_fields other;
    other.kind = "ZX";
    other.status = "ACTIVE";
    other.label = "BLDG B";
    const int untouched = add_record(other);
    EXPECT_EQ(BannerReplyToLabel(1, "BLDG A", "", "R9"), 1);
    for (int r : three) {
        db_bann_setcur(r);
        EXPECT_EQ(db_bann_record()->dbn_flag_letter[0], 'S') << r;
        EXPECT_EQ(text(db_bann_record()->dbn_pin_1283), "R9");
    }
    db_bann_setcur(untouched);
    EXPECT_NE(db_bann_record()->dbn_flag_letter[0], 'S');
    EXPECT_EQ(BannerReplyToLabel(1, "", "", "R9"), 0);
    EXPECT_EQ(BannerReplyToLabel(1, "NO SUCH", "", "R9"), 0);
}

// Answering an instance adds its response message, a copy that keeps the
// label, the status and the launch time; the walk answers only the
// instances that were there when it began, whether they were launched in
// the same second (the copies then sort right behind them) or apart.
TEST_F(RespondTest, LabelRepliesAnswerEachInstanceOnce) {
    for (const long apart : {0L, 10L}) {
        SCOPED_TRACE(apart);
        const std::string label = "BLDG " + std::to_string(apart);
        std::vector<int> three;
        for (int n = 0; n < 3; ++n) {
            three.push_back(instance(100 - n * apart, 0, 'Y'));
            fill(db_bann_record()->dbn_label2, label.c_str());
            db_bann_write();
        }
        const int updates = queued("BU"), made = queued("BN");
        EXPECT_EQ(BannerReplyToLabel(1, label.c_str(), "", "R1"), 1);
        EXPECT_EQ(queued("BU") - updates, 3);
        EXPECT_EQ(queued("BN") - made, 3);
        const std::vector<_bann> copies = added_since(three.back());
        ASSERT_EQ(copies.size(), 3u);
        for (const _bann& c : copies) {
            EXPECT_EQ(std::string(c.dbn_text, 6), "RCVD> ");
            EXPECT_EQ(c.dbn_flag_letter[0], 'D');  // a response, not answered by the walk
        }
        for (int r : three) {
            db_bann_setcur(r);
            EXPECT_EQ(db_bann_record()->dbn_flag_letter[0], 'S') << r;
        }
    }
}

// An instance that an earlier answer of the walk closed (a list message
// closes its member) is passed over: the instances after it with the label
// are answered all the same.
TEST_F(RespondTest, LabelRepliesGoOnPastAnInstanceTheWalkClosed) {
    const int list = instance(300, 0, 'N');
    const int member = instance(200, 0, 'N');
    const int last = instance(100, 0, 'N');
    for (int r : {list, member, last}) {
        db_bann_setcur(r);
        fill(db_bann_record()->dbn_label2, "BLDG L");
        db_bann_write();
    }
    db_bann_setcur(list);
    db_bann_record()->dbn_opt_1762 = 2;
    db_bann_record()->dbn_list_record = 1;
    db_bann_write();
    WriteListStreamNumberData("T", list, member);
    const int updates = queued("BU");
    EXPECT_EQ(BannerReplyToLabel(1, "BLDG L", "", "R9"), 1);
    EXPECT_EQ(queued("BU") - updates, 2);  // the list and the last instance
    db_bann_setcur(last);
    EXPECT_EQ(db_bann_record()->dbn_flag_letter[0], 'S');
    EXPECT_EQ(text(db_bann_record()->dbn_pin_1283), "R9");
}

TEST_F(RespondTest, TerminateLabelReadsTheVariable) {
    define("#alarm", "#text");
    const int target = instance(100, 0, 'N');
    fill(db_bann_record()->dbn_label2, "BLDG A");
    db_bann_write();
    const int caller = add_record(message_fields{});
    StreamAddLocalUpdateGlobal("T", 500, "#alarm", "#text", "BLDG A", "", "");
    db_bann_setcur(caller);
    EXPECT_EQ(banner_find_terminate_label("TERMINATE", "", "#alarm", "", 500), 0);
    EXPECT_EQ(banner_find_terminate_label("TERMINATE LABEL:", "", "#alarm", "", 500), 1);
    EXPECT_EQ(db_bann_getcur(), caller);
    db_bann_setcur(target);
    EXPECT_EQ(db_bann_record()->dbn_flag_letter[0], 'S');
    EXPECT_EQ(banner_find_terminate_label("LABEL:", "", "#alarm", "", 501), 0);
    EXPECT_TRUE(listtest::logged("banner_find_terminate_label() NOT found #alarm"));
}

}  // namespace
