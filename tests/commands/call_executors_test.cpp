// The telephone, intercom, contact-closure and sign-verification executors
// through the command loop: "SE" launching its message once, caller
// announcements from the customer table and from a caller-id event, the
// redispatch of a call (skip file, call gone, stale call, voice-call event,
// intercom record present), the intercom replay of an expiring message, the
// preamble answer and the contact closure forwarded to the device's client
// (and not taken again by the engine).
#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/executors/call_executors.h"
#include "commands/voice/intercom_zones.h"
#include "database/tables/people/cust.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "engine/messaging/device_groups.h"
#include "engine/sign/message_slots.h"
#include "engine/state/device_drivers.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/instance_queries.h"
#include "messages/lists.h"
#include "messages/variable_arrays.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tests/commands/commands_fixture.h"
#include "tests/engine/engine_fixture.h"

namespace commandstest {
namespace {

// A fixed-width field as text, without its trailing blanks.
constexpr auto text = field_text;

class CallExecutors : public CommandsTest {
  protected:
    std::string extra_config() override { return "CUSTISAM /home/tollgar/database/custisam\n"; }
    void SetUp() override {
        CommandsTest::SetUp();
        ASSERT_EQ(db_cust_init(), 0);
        call_executors_reset();
        banner_timer_reload = 0;
    }
    void TearDown() override {
        enginetest::reset_device_drivers();
        db_cust_close();
        CommandsTest::TearDown();
    }
    // A system message definition of kind "LF".
    static long definition(const char* directory, const char* name) {
        return file_message(name, [&](_bann& b) {
            std::memcpy(b.dbn_kind, "LF", 3);
            string_copy_pad(b.dbn_directory, directory, sizeof b.dbn_directory);
            string_copy_pad(b.dbn_sign_group, "LOBBY", sizeof b.dbn_sign_group);
            string_copy_pad(b.dbn_pin, "SYSADMIN", sizeof b.dbn_pin);
        });
    }
    // The records of the message name, definitions and instances.
    static int copies(const char* name) {
        int n = 0;
        for (int r = db_bann_start_raw(); r > 0; r = db_bann_next_raw())
            if (text(db_bann_record()->dbn_name, 31) == name) ++n;
        return n;
    }
    // The newest record of the name.
    static long newest(const char* name) {
        long found = 0;
        for (int r = db_bann_start_raw(); r > 0; r = db_bann_next_raw())
            if (text(db_bann_record()->dbn_name, 31) == name) found = db_bann_getcur();
        if (found) db_bann_setcur(int(found));
        return found;
    }
    long command(const char* code, long record, const std::function<void(_wtc&)>& fill = {}) {
        const long r = queue(code, "VA", record);
        db_wtc_setcur(int(r));
        if (fill) fill(*db_wtc_record());
        db_wtc_write();
        return r;
    }
};

TEST_F(CallExecutors, SignVerificationErrorLaunchesItsMessageOnce) {
    definition("SYSTEM.DEFAULT", "SIGN VERIFICATION");
    const long c = command("SE", 0, [](_wtc& w) { string_copy_pad(w.dwc_data, "NODE7", 31); });
    check_banner_commands();
    check_banner_commands();
    EXPECT_FALSE(exists(c));
    EXPECT_EQ(copies("SIGN VERIFICATION"), 2);  // the definition and one instance
    const long instance = newest("SIGN VERIFICATION");
    EXPECT_GT(db_bann_record()->dbn_stream, 0);  // a stream of its own
    EXPECT_EQ(db_bann_record()->dbn_stream, instance);

    // Without the system message: the not-found line, nothing launched.
    db_bann_setcur(int(newest("SIGN VERIFICATION")));
    db_bann_delete();
    db_bann_setcur(int(newest("SIGN VERIFICATION")));
    db_bann_delete();
    command("SE", 0, [](_wtc& w) { string_copy_pad(w.dwc_data, "NODE8", 31); });
    check_banner_commands();
    EXPECT_TRUE(
        enginetest::logged("execute_sign_verify_error() NODE8 launch message not found"));
    EXPECT_EQ(copies("SIGN VERIFICATION"), 0);
}

// An announcement the display put on a sign runs: it counts among the
// active instances of its message (what a stop by name ends, and what the
// engine's next start shows again); one that reached no sign does not.
TEST_F(CallExecutors, AnAnnouncementShownOnASignIsActive) {
    _list* l = db_list_record();
    std::memset(l, 0, sizeof *l);
    std::memcpy(l->res_id, db_system_code, 4);
    l->dls_kind = LIST_SIGN_GROUP;
    string_copy_pad(l->dls_name, "ALL SIGNS", sizeof l->dls_name);
    string_copy_pad(l->dls_name2, "ALL SIGNS", sizeof l->dls_name2);
    ASSERT_GT(db_list_add(), 0);
    banner_load_default_groups();
    struct Case {
        const char* group;
        bool shown;
    };
    for (const Case& c : {Case{"ALL SIGNS", true}, Case{"LOBBY", false}}) {
        SCOPED_TRACE(c.group);
        const long definition = file_message("SIGN VERIFICATION", [&](_bann& b) {
            std::memcpy(b.dbn_kind, "LF", 3);
            string_copy_pad(b.dbn_directory, "SYSTEM.DEFAULT", sizeof b.dbn_directory);
            string_copy_pad(b.dbn_sign_group, c.group, sizeof b.dbn_sign_group);
            string_copy_pad(b.dbn_pin, "SYSADMIN", sizeof b.dbn_pin);
            b.dbn_display_flag = 1;
        });
        _hardware* sign = device("VIRTL SIGN", c.shown ? "DESK-A" : "DESK-B");
        command("SE", 0, [](_wtc& w) { string_copy_pad(w.dwc_data, "NODE7", 31); });
        check_banner_commands();
        const long instance = newest("SIGN VERIFICATION");
        ASSERT_NE(instance, definition);
        int slot = -1, fifo = -1;
        EXPECT_EQ(sched_find_record(instance, 0, &slot, &fifo) == sign, c.shown);
        const std::vector<long> running =
            BannerActiveInstances("SYSTEM.DEFAULT", "SIGN VERIFICATION");
        EXPECT_EQ(std::count(running.begin(), running.end(), instance), c.shown ? 1 : 0);
        ASSERT_EQ(db_bann_setcur(int(instance)), instance);
        EXPECT_EQ(text(db_bann_record()->dbn_status, 11), c.shown ? "ACTIVE" : "NOTACTIVE");
        db_bann_delete();
        ASSERT_EQ(db_bann_setcur(int(definition)), definition);
        db_bann_delete();
    }
}

TEST_F(CallExecutors, CallerAnnouncementsFromCustomerAndCallerId) {
    definition("ER.CALLS", "MEDIC NEEDED");
    definition("DESK", "VISITOR");
    auto customer = [](const char* service, const char* dir, const char* name) {
        _cust* c = db_cust_record();
        std::memset(c, 0, sizeof *c);
        std::memcpy(c->res_id, db_system_code, 4);
        string_copy_pad(c->dcu_last_upper, "SMITH", sizeof c->dcu_last_upper);
        string_copy_pad(c->dcu_first_upper, "ANN", sizeof c->dcu_first_upper);
        string_copy_pad(c->dcu_call_type, service, 13);
        string_copy_pad(c->dcu_directory, dir, sizeof c->dcu_directory);
        string_copy_pad(c->dcu_message, name, sizeof c->dcu_message);
        string_copy_pad(c->dcu_emergency_directory, "ER.CALLS", 31);
        const int r = db_cust_add();
        EXPECT_GT(r, 0);
        return r;
    };
    // An emergency customer: the message name from the command, the
    // emergency directory; the caller id becomes the empty label.
    const long er = customer("EMERGENCY", "DESK", "VISITOR");
    command("CA", er, [](_wtc& w) {
        string_copy_pad(w.dwc_data, "MEDIC NEEDED", 31);
        string_copy_max(w.dwc_msg_buffer, "5551230000", 31);
    });
    // An ordinary customer whose message is missing.
    const long missing = customer("VISIT", "DESK", "NO SUCH");
    command("CA", missing);
    check_banner_commands();
    EXPECT_EQ(copies("MEDIC NEEDED"), 2);
    newest("MEDIC NEEDED");
    EXPECT_EQ(text(db_bann_record()->dbn_directory, 31), "ER.CALLS");
    EXPECT_EQ(text(db_bann_record()->dbn_label, 31), "5551230000");
    // The stream takes the launch variables the system defines; these are
    // the ones the announcement set.
    for (const auto& [name, value] : {std::pair{"#callerid", "5551230000"},
                                      std::pair{"#destin", "LOBBY"}}) {
        const char* got = VariableArrayValue(launch_variables(), name);
        EXPECT_EQ(text(got ? got : "", 52), value) << name;
    }
    EXPECT_EQ(copies("VISITOR"), 1);
    EXPECT_TRUE(enginetest::logged(
        "execute_caller_announce() dir=ER.CALLS msg=MEDIC NEEDED service=EMERGENCY"));
    EXPECT_TRUE(enginetest::logged("CALLER ANNOUNCE SMITH, ANN. DESK, NO SUCH not found"));
    ASSERT_GT(db_cust_setcur(int(er)), 0);
    EXPECT_TRUE(string_has_text(db_cust_record()->dcu_last_call, 12));

    // A caller-id event launches its system message once.
    definition("SYSTEM.DEFAULT", "VANTREL CALLER ID ANNOUNCE");
    _staff* s = db_staff_record();
    std::memset(s, 0, sizeof *s);
    std::memcpy(s->res_id, db_system_code, 4);
    string_copy_pad(s->dsf_pin, "OPER7", sizeof s->dsf_pin);
    const int oper = db_staff_add();
    ASSERT_GT(oper, 0);
    const long id = command("iC", 0, [&](_wtc& w) {
        string_copy_pad(w.dwc_data, "5550001", 31);
        w.dwc_parent_recno = oper;
    });
    check_banner_commands();
    EXPECT_FALSE(exists(id));
    EXPECT_EQ(copies("VANTREL CALLER ID ANNOUNCE"), 2);
    newest("VANTREL CALLER ID ANNOUNCE");
    EXPECT_EQ(text(db_bann_record()->dbn_launched_by, 11), "OPER7");  // the user's PIN
}

TEST_F(CallExecutors, RedispatchOfACall) {
    const long m = file_message("VOICE ALERT", [](_bann& b) {
        string_copy_pad(b.dbn_pin, "BOB", sizeof b.dbn_pin);
    });
    auto call = [&](long message) {
        const long r = queue("DS", "BB", message);
        db_wtc_setcur(int(r));
        std::memcpy(db_wtc_record()->dwc_msg_destin, "VA", 3);
        string_copy_pad(db_wtc_record()->dwc_guon_table, "BOB", 11);
        string_copy_pad(db_wtc_record()->dwc_data, "5551234", 31);
        db_wtc_record()->dwc_pid_or_pin = 1;
        db_wtc_write();
        return r;
    };
    auto redispatch = [&](long call_record, int flags) {
        return command("rV", call_record, [&](_wtc& w) { w.dwc_undo_flag = uint8_t(flags); });
    };
    // A call that is still queued gets a voice-call event; the flags free
    // the intercom group.
    banner_intercom_zones_reset();
    const long group = ListCreateAudioGroup("ZONE A", 4, "zone");
    ASSERT_GT(group, 0);
    ASSERT_EQ(banner_load_intercom_zones(), 1);
    IntercomMarkBusy(group, m, 300, 0, nullptr);
    ASSERT_EQ(banner_intercom_zone_find(group)->message, m);
    const long live = call(m);
    redispatch(live, 1);
    check_banner_commands();
    EXPECT_TRUE(enginetest::logged("execute_redispatch_call() received for pin='BOB'"));
    EXPECT_EQ(banner_intercom_zone_find(group)->message, 0);
    banner_intercom_zones_reset();
    EXPECT_EQ(banner_timer_reload, 1);
    // Its intercom event is there now: a second redispatch only logs.
    redispatch(live, 0);
    check_banner_commands();
    EXPECT_TRUE(enginetest::logged("skipping as intercom record already present for dir=ALERTS "
                                   "msg=VOICE ALERT."));
    // The call record replaced by another command: gone, timers still reset.
    banner_timer_reload = 0;
    const long other = queue("IN", "BM");
    redispatch(other, 0);
    check_banner_commands();
    EXPECT_TRUE(enginetest::logged("received call already gone. no redispatch."));
    EXPECT_EQ(banner_timer_reload, 1);
    // A call whose message is gone is removed.
    const long stale = call(99999);
    redispatch(stale, 0);
    check_banner_commands();
    EXPECT_FALSE(exists(stale));
    EXPECT_TRUE(enginetest::logged(
        "execute_redispatch_call() removing stale call. pin='BOB' number='5551234'."));
}

TEST_F(CallExecutors, RedispatchSkipFileOnlyLogs) {
    const std::string dir = platform::rooted("/etc/tollgar");
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/use_skip_redispatch") << "1\n";
    const long r = command("rV", 1234);
    check_banner_commands();
    EXPECT_FALSE(exists(r));
    EXPECT_TRUE(enginetest::logged("execute_redispatch_call() skipping redispatch."));
    EXPECT_EQ(banner_timer_reload, 0);
}

TEST_F(CallExecutors, IntercomReplayAndPreamble) {
    const long now = banner_update_current_time();
    const long expiring = file_message("SHORT PA", [&](_bann& b) {
        b.dbn_duration = 10;
        std::snprintf(b.dbn_launch_dtsec, sizeof b.dbn_launch_dtsec, "%11ld", now - 8);
    });
    const long playing = file_message("LONG PA", [&](_bann& b) {
        b.dbn_duration = 600;
        std::snprintf(b.dbn_launch_dtsec, sizeof b.dbn_launch_dtsec, "%11ld", now);
    });
    command("IR", expiring);
    command("IR", playing);
    check_banner_commands();
    EXPECT_TRUE(enginetest::logged(
        "execute_intercom_replay() found message ready to expire so skip for dir=ALERTS "
        "msg=SHORT PA"));
    EXPECT_TRUE(enginetest::logged("Intercom replay dir=ALERTS msg=LONG PA"));
    EXPECT_FALSE(enginetest::logged("Intercom replay dir=ALERTS msg=SHORT PA"));

    // "pC" answers the dispatcher, with or without a readable message.
    command("pC", playing, [](_wtc& w) { w.dwc_return_pid = 4711; });
    command("pC", 88888, [](_wtc& w) { w.dwc_return_pid = 4712; });
    check_banner_commands();
    const auto answers_to_va = answers("pC", "VA");
    ASSERT_EQ(answers_to_va.size(), 2u);
    EXPECT_EQ(std::atol(std::string(answers_to_va[0].dwc_pid, 10).c_str()) +
                  std::atol(std::string(answers_to_va[1].dwc_pid, 10).c_str()),
              4711 + 4712);
    // Only the readable message looks for its preamble (none is filed here).
    EXPECT_EQ(enginetest::count_logged("BannerCheckAudioTranslatePreamble() not preamble file found."),
              1);
}

int g_states_written = 0;
int record_state(int) {
    return ++g_states_written;
}

TEST_F(CallExecutors, ContactClosureForwardedToTheDevicesClient) {
    g_states_written = 0;
    DeviceDrivers drivers{};
    drivers.write_device_state = [](int state) { record_state(state); };
    device_drivers_register(drivers);
    _hardware* contact = device("WIRED CC  ", "DOOR-1");
    contact->client_pid = 3333;
    contact->banner_wpid = 44;
    const long forward = command("RC", 0, [&](_wtc& w) {
        w.dwc_parent_recno = contact->record_number;
        w.dwc_flag = 1;
        w.dwc_expect_return = 1;
    });
    const long evac = command("RC", 0, [&](_wtc& w) {
        w.dwc_parent_recno = contact->record_number;
        w.dwc_flag = 0;
        w.dwc_zone = 1;
    });
    check_banner_commands();
    EXPECT_FALSE(exists(forward));
    EXPECT_FALSE(exists(evac));
    EXPECT_EQ(g_states_written, 2);
    EXPECT_TRUE(enginetest::logged(
        "Contact Closure forwarding request to [3333,44] flag=1 for 'DOOR-1'."));
    EXPECT_TRUE(enginetest::logged(
        "Contact Closure Voice Evac request to [3333,44] flag=0 for 'DOOR-1'."));
    const auto sent = queued("RC");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::atol(std::string(sent[0].dwc_pid, 10).c_str()), 3333);
    EXPECT_EQ(sent[0].dwc_expect_return, 1);
    EXPECT_EQ(std::string(sent[0].dwc_node_name, 16), std::string(contact->node_name, 16));
    EXPECT_EQ(std::string(sent[0].dwc_msg_source, 2), "VA");
    // The forwarded request is the client's: the engine leaves it alone.
    check_banner_commands();
    EXPECT_EQ(queued("RC").size(), 1u);
    EXPECT_EQ(g_states_written, 2);
}

TEST_F(CallExecutors, ContactClosureWithoutAClientIsNotForwarded) {
    _hardware* contact = device("WIRED CC  ", "DOOR-3");
    contact->client_pid = 0;
    const long c = command("RC", 0, [&](_wtc& w) { w.dwc_parent_recno = contact->record_number; });
    check_banner_commands();
    check_banner_commands();
    EXPECT_FALSE(exists(c));
    EXPECT_TRUE(queued("RC").empty());
    EXPECT_EQ(enginetest::count_logged(
                  "Contact Closure request for 'DOOR-3' not forwarded: no client."),
              1);
}

TEST_F(CallExecutors, ContactBehindADisplayDeviceIsNotFound) {
    // Input devices are linked in front of the displays; this one is put
    // behind the sign on purpose.
    _hardware* sign = device("VIRTL SIGN", "SIGN-1");
    const _hard h = devicetest::record("WIRED CC  ", "ROOM101", "DOOR-2");
    *db_hard_record() = h;
    const int r = db_hard_add();
    _hardware* contact = load_hardware_from(h, GetHardwareLastRecord(), r, 0, 0);
    ASSERT_NE(contact, nullptr);
    ASSERT_EQ(banner_get_hardware_list(), sign);
    ASSERT_EQ(sign->next, contact);
    EXPECT_EQ(BannerIsInputDevice(sign), 0);
    contact->client_pid = 3334;
    const long c = command("RC", 0, [&](_wtc& w) { w.dwc_parent_recno = contact->record_number; });
    check_banner_commands();
    EXPECT_FALSE(exists(c));
    EXPECT_TRUE(enginetest::logged(
        "execute_contact_closure_request not found " + std::to_string(contact->record_number) +
        "."));
    EXPECT_TRUE(queued("RC").empty());
}

}  // namespace
}  // namespace commandstest
