// The loop's own handlers through the dispatch table: system alerts on
// devices and the server, the call dispatch with a busy intercom, the
// intercom's end and meet-me, call updates, the monitor round's end, stale
// contact responses; the requests forwarded to desktop clients, the camera
// restart, the video call, mobile-app removal, the input-file removal with
// its folder check and the reaction to changed system parameters with the
// argument vectors of its scripts.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/loop/server_housekeeping.h"
#include "commands/loop/server_inline_handlers.h"
#include "commands/voice/intercom_zones.h"
#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/core/field_util.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/people/cust.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/syspa.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/hardware_list.h"
#include "engine/inputs/server_monitors.h"
#include "engine/messaging/voice_to_phone.h"
#include "engine/state/device_drivers.h"
#include "engine/state/engine_clock.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/lists.h"
#include "messages/message_options.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tests/commands/commands_fixture.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/recording_spawner.h"
#include "tests/support/stand_in_process.h"

namespace commandstest {
namespace {

std::vector<int> g_states;  // the device states written, in order
int g_published = 0;
std::vector<long> g_sleeps;

// The voice dispatcher: the process it chooses and the line record it hands
// out; every query is counted.
struct FakeDispatcher {
    int pid = 0;
    long line = 0;
    int queries = 0;
    std::vector<long> handed;  // the process of each hand-over (mode 8)
};
FakeDispatcher g_dispatcher;
int fake_dispatch(long pid, int mode, const _hardware*, char*, int, char*, int, int, long* line) {
    ++g_dispatcher.queries;
    if (mode == 8) g_dispatcher.handed.push_back(pid);
    if (mode != 9) return 0;
    if (line) *line = g_dispatcher.line;
    return g_dispatcher.pid;
}

class InlineHandlers : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        inline_handlers_reset();
        g_dispatcher = FakeDispatcher{};
        BannerRegisterVoiceDispatcher(fake_dispatch);
        g_states.clear();
        g_published = 0;
        g_sleeps.clear();
        DeviceDrivers d{};
        d.write_device_state = [](int state) { g_states.push_back(state); };
        d.device_status_publish = [] { ++g_published; };
        device_drivers_register(d);
        inline_handlers_set_sleep([](long ms) { g_sleeps.push_back(ms); });
    }
    void TearDown() override {
        enginetest::reset_device_drivers();
        BannerRegisterVoiceDispatcher(nullptr);
        inline_handlers_reset();
        CommandsTest::TearDown();
    }

    // Runs the row of the code on the record; the loop's outcome.
    static DispatchOutcome run(const char* code, long record) {
        EXPECT_EQ(db_wtc_setcur(int(record)), record);
        return server_dispatch_run(*server_dispatch_row(code));
    }
    // Queues the code and lets the fill change the record before it is written.
    static long request(const char* code, const std::function<void(_wtc&)>& fill,
                        const char* source = "BM") {
        const long r = queue(code, source);
        fill(*db_wtc_record());
        db_wtc_write();
        return r;
    }
    // A system message ("LF" of SYSTEM.DEFAULT).
    static long system_message(const char* name, const std::function<void(_bann&)>& fill = {}) {
        return file_message(name, [&](_bann& b) {
            std::memcpy(b.dbn_kind, "LF", 3);
            devicetest::put(b.dbn_directory, int(sizeof b.dbn_directory), "SYSTEM.DEFAULT");
            if (fill) fill(b);
        });
    }
    static void ignore_alerts(bool on) { db_syspa_record()->ignore_system_alerts = on ? 'Y' : 0; }
    static _hard hard_of(long record) {
        EXPECT_EQ(db_hard_setcur(int(record)), record);
        return *db_hard_record();
    }
    static void active(_hardware* d, const char* node) {
        devicetest::put(d->node_name, 16, node);
        d->client_connected = 1;
        d->client_pid = d->banner_pid = 4000 + d->record_number;
        d->banner_wpid = 5000 + d->record_number;
    }
    static std::string text_of(const _wtc& w) { return w.dwc_msg_buffer; }
    static std::string node_of(const _wtc& w) {
        return stream_fields_trim(w.dwc_node_name, sizeof w.dwc_node_name);
    }
    static std::string stream_fields_trim(const char* f, size_t n) {
        std::string s(f, strnlen(f, n));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

// ---- "sA" ----

TEST_F(InlineHandlers, DeviceAlertsSetTheAlarmStatusAndAClearResetsItEvenWhenIgnored) {
    system_message("SYSTEM ALERT DOOR");
    _hardware* door = device("VIRTL SIGN", "DOOR-1");
    const long id = door->record_number;
    auto alert = [&](const char* name) {
        return run("sA", request("sA", [&](_wtc& w) {
                       w.dwc_record_num = int32_t(id);
                       std::strcpy(w.dwc_msg_buffer, name);
                   }));
    };
    struct Case {
        const char* name;
        bool ignored;
        int alarm;  // the record's alarm status after the alert
        std::vector<int> states;
        const char* log;
    };
    const Case cases[] = {
        {"SYSTEM ALERT DOOR",
         false,
         2,
         {2},
         "System Alert dir='SYSTEM.DEFAULT' msg='SYSTEM ALERT DOOR' received for device 'DOOR-1'"},
        {"SYSTEM ALERT DOOR CLEAR", true, 0, {0}, ""},
        {"SYSTEM ALERT DOOR",
         true,
         2,
         {2},
         "System Alert ignore messages set - DOOR-1 (see Ignore System Alerts on System "
         "Parameters)."},
        {"SYSTEM ALERT DOOR CLEAR", false, 0, {0}, ""},
        {"SYSTEM ALERT WINDOW",
         false,
         0,
         {},
         "No system alert message 'SYSTEM ALERT WINDOW' found for DOOR-1"},
    };
    for (const Case& c : cases) {
        g_states.clear();
        ignore_alerts(c.ignored);
        EXPECT_EQ(alert(c.name), DispatchOutcome::next) << c.name;
        EXPECT_EQ(hard_of(id).device_alarm_status, c.alarm) << c.name << " ignored " << c.ignored;
        EXPECT_EQ(g_states, c.states) << c.name;
        if (*c.log) {
            EXPECT_TRUE(enginetest::logged(c.log)) << c.log;
        }
    }
    EXPECT_EQ(hard_of(id).device_activity_state, 2);  // the ignored alert's second status
    EXPECT_TRUE(queued("sA").empty());
}

// A device's alert leaves the queue only once the device's status holds it:
// a launch's report, which reads both from another process while the engine
// handles the alert, finds it queued or recorded at every moment, never
// neither (the device then counted as showing the alert). Seen from the
// state file's write, which follows the status's: the alert still queued.
TEST_F(InlineHandlers, ADevicesAlertLeavesTheQueueOnlyOnceItsStatusIsRecorded) {
    system_message("SYSTEM ALERT SIGN");
    _hardware* sign = device("BROWSSIGNF", "HALL-1");
    static long s_device = 0;
    static std::vector<std::string> s_seen;  // at each state written: status, alerts queued
    s_device = sign->record_number;
    s_seen.clear();
    DeviceDrivers d{};
    d.write_device_state = [](int) {
        _wtc* w = db_wtc_record();
        const _wtc kept = *w;
        int alerts = 0;
        for (int r = db_wtc_start_raw(); r > 0; r = db_wtc_next_raw())
            alerts += std::strncmp(w->dwc_rec_type, "sA", 2) == 0 && w->dwc_record_num == s_device;
        *w = kept;
        s_seen.push_back(std::to_string(hard_of(s_device).device_alarm_status) + " " +
                         std::to_string(alerts));
    };
    device_drivers_register(d);
    for (const char* name : {"SYSTEM ALERT SIGN", "SYSTEM ALERT CLEAR"})
        EXPECT_EQ(run("sA", request("sA",
                                    [&](_wtc& w) {
                                        w.dwc_record_num = int32_t(s_device);
                                        std::strcpy(w.dwc_msg_buffer, name);
                                    })),
                  DispatchOutcome::next);
    EXPECT_EQ(s_seen, (std::vector<std::string>{"2 1", "0 1"}));
    EXPECT_TRUE(queued("sA").empty());
    EXPECT_EQ(hard_of(s_device).device_alarm_status, 0);
}

TEST_F(InlineHandlers, ADecommissionedDeviceAndACameraInItsGraceTimeChangeNothing) {
    system_message("SYSTEM ALERT MOTION");
    _hardware* gone = device("VIRTL SIGN", "GONE-1", [](_hard& h) { h.decommissioned = 1; });
    _hardware* camera = device(HardwareKindCode(nullptr, 56), "CAM-1");
    auto alert = [&](long record) {
        run("sA", request("sA", [&](_wtc& w) {
                w.dwc_record_num = int32_t(record);
                std::strcpy(w.dwc_msg_buffer, "SYSTEM ALERT MOTION");
            }));
    };
    alert(gone->record_number);
    EXPECT_TRUE(enginetest::logged("SYSTEM ALERT from device 'GONE-1' is decommissioned."));
    inline_handler_state().camera_grace = banner_update_current_time() + 30;
    alert(camera->record_number);
    EXPECT_TRUE(
        enginetest::logged("System Alert for camera skipping on restart 'SYSTEM ALERT MOTION' "
                           "received for device 'CAM-1'"));
    EXPECT_TRUE(g_states.empty());
    EXPECT_EQ(hard_of(camera->record_number).device_alarm_status, 0);
    platform::clock_advance_ms(31000);
    banner_update_current_time();
    alert(camera->record_number);
    EXPECT_EQ(hard_of(camera->record_number).device_alarm_status, 2);
    EXPECT_EQ(g_states, std::vector<int>{2});
}

TEST_F(InlineHandlers, AButtonReceiverFindsTheMessageNamedByItsDeviceIdInItsDirectory) {
    file_message("BTN-7", [](_bann& b) {
        std::memcpy(b.dbn_kind, "LF", 3);
        devicetest::put(b.dbn_directory, int(sizeof b.dbn_directory), "BUTTONS");
    });
    _hardware* button = device("VIRTL SIGN", "BTN-7", [](_hard& h) {
        devicetest::put(h.directory, int(sizeof h.directory), "BUTTONS");
    });
    const long before = db_bann_record() ? 0 : 0;
    (void)before;
    run("sA", request("sA", [&](_wtc& w) {
            w.dwc_record_num = button->record_number;
            std::strcpy(w.dwc_msg_buffer, "SYSTEM ALERT BUTTON RECEIVER");
        }));
    EXPECT_TRUE(
        enginetest::logged("System Alert dir='BUTTONS' msg='BTN-7' received for device 'BTN-7'"));
    EXPECT_EQ(hard_of(button->record_number).device_alarm_status, 2);
    EXPECT_TRUE(queued("BN").empty());  // nothing launched
}

// A server alert launches its system message: none without the message or
// while alerts are ignored, one launch of that message otherwise. The disk
// check's alert is one: it names no device (its device record stands for
// none), and as a device alert it was dropped.
TEST_F(InlineHandlers, ServerAlertsAreLaunchedOrIgnored) {
    size_t launches = 0;
    for (const char* name : {"SYSTEM ALERT TGEMAIL", "SYSTEM ALERT DISK SPACE"}) {
        SCOPED_TRACE(name);
        auto alert = [&] {
            run("sA", request("sA", [&](_wtc& w) { std::strcpy(w.dwc_msg_buffer, name); }));
        };
        alert();
        EXPECT_EQ(queued("LL").size(), launches);
        EXPECT_TRUE(
            enginetest::logged("No system alert message '" + std::string(name) + "' found"));
        const long message = system_message(name);
        ignore_alerts(true);
        alert();
        EXPECT_EQ(queued("LL").size(), launches);
        ignore_alerts(false);
        alert();
        const auto launched = queued("LL");
        ASSERT_EQ(launched.size(), ++launches);
        EXPECT_EQ(launched.back().dwc_record_num, message);
    }
}

// A server alert that is still active (an instance launched and not yet
// stopped, by this engine or one before it) is not launched again; once it
// has been stopped, the next alert launches it.
TEST_F(InlineHandlers, AServerAlertStillActiveIsNotLaunchedAgain) {
    const char* name = "SYSTEM ALERT DISK SPACE";
    const long message = system_message(name);
    const long instance = system_message(name, [](_bann& b) {
        std::memcpy(b.dbn_kind, "ZX", 3);
        devicetest::put(b.dbn_status, int(sizeof b.dbn_status), "ACTIVE");
    });
    auto alert = [&] {
        run("sA", request("sA", [&](_wtc& w) { std::strcpy(w.dwc_msg_buffer, name); }));
    };
    alert();
    alert();
    EXPECT_TRUE(queued("LL").empty());
    EXPECT_EQ(enginetest::count_logged("System Alert 'SYSTEM ALERT DISK SPACE' is still active"),
              2);
    ASSERT_EQ(db_bann_setcur(int(instance)), instance);
    devicetest::put(db_bann_record()->dbn_status, int(sizeof db_bann_record()->dbn_status),
                    "RETIRED");
    ASSERT_GT(db_bann_write(), 0);
    alert();
    const auto launched = queued("LL");
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched.back().dwc_record_num, message);
}

// ---- "DC" ----

int g_busy = 0;  // the busy check's answer (negative: busy)
std::vector<std::string> g_busy_asked;

class CallDispatch : public InlineHandlers {
  protected:
    void SetUp() override {
        InlineHandlers::SetUp();
        g_busy = 0;
        g_busy_asked.clear();
        inline_handlers_set_busy_check([](long group, long message, int priority, int) {
            g_busy_asked.push_back(std::to_string(group) + " " + std::to_string(message) + " " +
                                   std::to_string(priority));
            return g_busy;
        });
    }
    // A call for the user's intercom group: the message, the staff record
    // naming the audio group, the group; the call request's record number.
    long intercom_call(const char* source) {
        message_ = file_message("PAGE ALL", [](_bann& b) { b.dbn_limit_1196 = 7; });
        _list* l = db_list_record();
        std::memset(l, 0, sizeof *l);
        std::memcpy(l->res_id, db_system_code, 4);
        l->dls_kind = uint8_t(LIST_AUDIO_GROUP);
        string_copy_pad(l->dls_name, "ZONE A", sizeof l->dls_name);
        string_copy_pad(l->dls_name2, "ZONE A", sizeof l->dls_name2);
        EXPECT_GT(db_list_add(), 0);
        group_ = db_list_getcur();
        _staff* s = db_staff_record();
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, db_system_code, 4);
        string_copy_pad(s->dsf_pin, "1234", sizeof s->dsf_pin);
        string_copy_pad(s->dsf_group2, "ZONE A", sizeof s->dsf_group2);
        EXPECT_GT(db_staff_add(), 0);
        const long staff = db_staff_getcur();
        return request(
            "DC",
            [&](_wtc& w) {
                w.dwc_operation = 8;
                w.dwc_bann_recno = int32_t(message_);
                w.dwc_record_num = int32_t(staff);
                w.dwc_return_pid = 61;
                w.dwc_return_windows_pid = 62;
                devicetest::put(w.dwc_data, 31, "5551234");
            },
            source);
    }
    static int event(char type, long parent) {
        _event* e = db_event_record();
        std::memset(e, 0, sizeof *e);
        std::memcpy(e->res_id, db_system_code, 4);
        tables::put_recno(e->dev_due, 1900000000);
        tables::put_recno(e->dev_parent, parent);
        e->dev_type[0] = type;
        const int r = db_event_add();
        EXPECT_GT(r, 0);
        return r;
    }
    long message_ = 0, group_ = 0;
};

TEST_F(CallDispatch, ABusyIntercomCallFromTheDirectoryIsAnsweredWithZeroAndRemovedWithItsEvents) {
    g_busy = -1;
    const long call = intercom_call("NS");
    const int a = event('A', call), i = event('I', call), other = event('A', call + 100);
    EXPECT_EQ(run("DC", call), DispatchOutcome::next);
    EXPECT_EQ(g_busy_asked, std::vector<std::string>{std::to_string(group_) + " " +
                                                     std::to_string(message_) + " 7"});
    EXPECT_EQ(g_dispatcher.queries, 0);
    const auto answers_ns = answers("DC", "NS");
    ASSERT_EQ(answers_ns.size(), 1u);
    EXPECT_EQ(answers_ns[0].dwc_flag, 0);
    EXPECT_EQ(answers_ns[0].dwc_undo_flag, 0);
    EXPECT_EQ(std::atol(std::string(answers_ns[0].dwc_pid, 10).c_str()), 61);
    EXPECT_FALSE(exists(call));
    EXPECT_TRUE(
        enginetest::logged("User Directory call - intercom busy. Removing call for phone 5551234"));
    EXPECT_NE(db_event_setcur(a), a);
    EXPECT_NE(db_event_setcur(i), i);
    EXPECT_EQ(db_event_setcur(other), other);
}

TEST_F(CallDispatch, ABusyIntercomCallFromAnotherSourceWaitsUnchanged) {
    g_busy = -1;
    const long call = intercom_call("BM");
    EXPECT_EQ(run("DC", call), DispatchOutcome::stay_queued);
    ASSERT_TRUE(exists(call));
    EXPECT_EQ(std::string(db_wtc_record()->dwc_msg_destin, 2), "BB");
    EXPECT_TRUE(answers("DC", "NS").empty());
}

// In a pass the waiting call is passed over, logged once, and holds back
// nothing behind it.
TEST_F(CallDispatch, AWaitingCallDoesNotHoldTheLoop) {
    g_busy = -1;
    const long call = intercom_call("BM");
    const long after = queue("IN");
    check_banner_commands();
    check_banner_commands();
    EXPECT_TRUE(exists(call));
    EXPECT_FALSE(exists(after));
    EXPECT_EQ(enginetest::count_logged("(DC) left queued: kept by its handler"), 1);
}

TEST_F(CallDispatch, AFreeIntercomIsTakenAndTheCallHandedToTheDispatcher) {
    g_busy = 1;
    g_dispatcher.pid = 3131;
    const long call = intercom_call("NS");
    EXPECT_EQ(run("DC", call), DispatchOutcome::next);
    EXPECT_EQ(g_busy_asked.size(), 1u);
    EXPECT_EQ(g_dispatcher.handed, std::vector<long>{3131});
    ASSERT_TRUE(exists(call));
    const _wtc& w = *db_wtc_record();
    EXPECT_EQ(std::string(w.dwc_msg_destin, 2), "VA");
    EXPECT_EQ(std::string(w.dwc_msg_source, 2), "BB");
    EXPECT_EQ(w.dwc_flag, 3131);
    EXPECT_EQ(std::string(w.dwc_pid, 10), "      3131");
    // The hook's -1 is not "no line": the directory hears -1, the call stays.
    const auto out = answers("DC", "NS");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].dwc_flag, -1);
}

// ---- "id", "SS", "rc", "mC", "RR" ----

TEST_F(InlineHandlers, IntercomDoneStopsThePublicAddressMessageUnlessItsAudioStreamGoesOn) {
    const long pa =
        file_message("PA CALL", [](_bann& b) { reinterpret_cast<unsigned char*>(&b)[268] = '1'; });
    const long done = request("id", [&](_wtc& w) { w.dwc_record_num = int32_t(pa); });
    run("id", done);
    EXPECT_FALSE(exists(done));
    EXPECT_TRUE(
        enginetest::logged("Public Address done, stopping message dir='ALERTS' msg='PA CALL'"));

    run("id", request("id", [&](_wtc& w) { w.dwc_record_num = 99999; }));
    EXPECT_TRUE(
        enginetest::logged("check_banner_commands() no record found for WTC_INTERCOM_DONE."));
    EXPECT_TRUE(enginetest::logged(
        "check_banner_commands() no record found after stop for WTC_INTERCOM_DONE."));

    // An audio stream of the group goes on: nothing is stopped.
    const long streaming = file_message("STREAM CALL", [](_bann& b) {
        reinterpret_cast<unsigned char*>(&b)[268] = '1';
        devicetest::put(b.dbn_audio_group, int(sizeof b.dbn_audio_group), "ZONE A");
    });
    _bann* b = db_bann_record();
    b->dbn_source_record = int32_t(streaming);
    db_bann_write();
    std::filesystem::create_directories(platform::rooted("/home/tollgar/record"));
    message_options() = message_option_block{};
    devicetest::put(message_options().audio_stream_deviceid, 31, "STREAMER");
    BannerOptions(streaming, 0);
    run("id", request("id", [&](_wtc& w) { w.dwc_record_num = int32_t(streaming); }));
    EXPECT_FALSE(enginetest::logged("msg='STREAM CALL'"));
}

TEST_F(InlineHandlers, ACallUpdateTakesTheDispatcherAndTheMessageWaitingIndicator) {
    g_dispatcher.pid = 77;
    g_dispatcher.line = 12;
    // The person's work phone is a known extension: the lamp's script runs.
    _list* l = db_list_record();
    std::memset(l, 0, sizeof *l);
    std::memcpy(l->res_id, db_system_code, 4);
    l->dls_kind = LIST_EXTENSION;
    string_copy_pad(l->dls_name, "2001", sizeof l->dls_name);
    ASSERT_GT(db_list_add(), 0);
    _staff* s = db_staff_record();
    std::memset(s, 0, sizeof *s);
    std::memcpy(s->res_id, db_system_code, 4);
    string_copy_pad(s->dsf_pin, "1234", sizeof s->dsf_pin);
    string_copy_pad(s->dsf_work_phone, "2001", sizeof s->dsf_work_phone);
    ASSERT_GT(db_staff_add(), 0);
    testsupport::RecordingSpawner spawner;
    const long call = request("df", [](_wtc&) {});
    run("SS", request("SS", [&](_wtc& w) {
            w.dwc_operation = 21;
            w.dwc_record_num = int32_t(call);
            devicetest::put(w.dwc_from_pin, 11, "1234");
        }));
    ASSERT_TRUE(exists(call));
    EXPECT_EQ(db_wtc_record()->dwc_flag, 77);
    EXPECT_EQ(db_wtc_record()->dwc_hard_recno, 12);
    EXPECT_EQ(std::string(db_wtc_record()->dwc_dial_token, 3), "001");
    const auto starts = spawner.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].argv,
              (std::vector<std::string>{platform::rooted("/home/tollgar/bin/tgset_mwi.sh"), "1234",
                                        "2001", "0", "0"}));
    EXPECT_TRUE(queued("SS").empty());
}

TEST_F(InlineHandlers, MeetMeAsksForTheNumberWithTheCallRequestOrSpeaksLive) {
    std::ofstream(platform::rooted("/home/tollgar/tgbanner.diagnostic.level"))
        << "LABEL=intercom\n";
    diagnostic_level_load("tgbanner", "");
    const long message = file_message("INTERCOM");
    const long call = request("df", [](_wtc&) {});
    run("rc", request("rc", [&](_wtc& w) {
            w.dwc_record_num = int32_t(message);
            w.dwc_stream_number = int32_t(call);
            w.dwc_return_pid = 88;
        }));
    run("rc", request("rc", [&](_wtc& w) { w.dwc_record_num = int32_t(message); }));
    run("rc", request("rc", [&](_wtc& w) { w.dwc_record_num = 99999; }));
    diagnostic_level_load(nullptr, nullptr);
    EXPECT_EQ(enginetest::count_logged("speak_live=0 for wtc_recno=" + std::to_string(call)), 2);
    EXPECT_EQ(enginetest::count_logged("speak_live=1"), 2);          // no call request: live
    EXPECT_EQ(enginetest::count_logged("IntercomSetMeetMe() "), 4);  // the third finds no message
    ASSERT_TRUE(exists(call));
    EXPECT_EQ(db_wtc_record()->dwc_return_pid, 0);  // the call request is not rewritten
}

TEST_F(InlineHandlers, MonitorAnswersOfDevicesStayAndStaleResponsesOfOthersToo) {
    const long device_answer = request("mC", [](_wtc& w) { w.dwc_hard_recno = 5; });
    EXPECT_EQ(run("mC", device_answer), DispatchOutcome::stay_queued);
    EXPECT_TRUE(exists(device_answer));
    const long round_end = request("mC", [](_wtc&) {});
    EXPECT_EQ(run("mC", round_end), DispatchOutcome::next);
    EXPECT_FALSE(exists(round_end));

    const long other = request("RR", [](_wtc& w) { wtc_format_pid(w.dwc_pid, 11, 1); });
    EXPECT_EQ(run("RR", other), DispatchOutcome::stay_leave);
    EXPECT_TRUE(exists(other));
    const long own = request("RR", [](_wtc& w) { wtc_format_pid(w.dwc_pid, 11, long(getpid())); });
    EXPECT_EQ(run("RR", own), DispatchOutcome::next);
    EXPECT_FALSE(exists(own));
    EXPECT_TRUE(enginetest::logged("Removing stale WTC_CONTACT_RESPONSE for pid="));
}

// The round's end that the connection monitor queues is read by this
// engine's own pass: the round ends and the next one can start.
TEST_F(InlineHandlers, TheMonitorRoundsEndReachesThisEnginesOwnRead) {
    server_monitors_reset();
    banner_monitor_devices(0, nullptr, 0);  // the first call only schedules
    banner_monitor_devices(0, "NODE7", 0);  // a node filter runs at once
    ASSERT_EQ(queued("mC").size(), 1u);
    check_banner_commands();
    EXPECT_TRUE(queued("mC").empty());
    banner_monitor_devices(0, "NODE7", 0);
    EXPECT_EQ(queued("mC").size(), 1u);
    server_monitors_reset();
}

// ---- requests for desktop clients ----

TEST_F(InlineHandlers, AScreenShotNamesItsFileAndGoesToTheActiveClientOnly) {
    _hardware* desk = device("VIRTL SIGN", "DESK-SCREEN");
    devicetest::put(desk->node_name, 16, "DESK 1");
    auto shot = [&] {
        run("Sc", request("Sc", [&](_wtc& w) {
                w.dwc_hard_recno = desk->record_number;
                devicetest::put(w.dwc_from_pin, 11, "1234");
                w.dwc_return_pid = 77;
                std::memcpy(w.dwc_updated, "  12345", 8);
            }));
    };
    shot();
    EXPECT_TRUE(enginetest::logged("Screen shot request found client not active: DESK-SCREEN"));
    EXPECT_TRUE(queued("Sc").empty());
    active(desk, "DESK 1");
    shot();
    const auto out = queued("Sc");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(text_of(out[0]), "DESK+1,1234.77.12345.screen.png");
    EXPECT_EQ(node_of(out[0]), "DESK 1");
    EXPECT_EQ(out[0].dwc_hard_recno, desk->record_number);
    EXPECT_EQ(std::atol(std::string(out[0].dwc_pid, 10).c_str()), desk->banner_pid);
}

TEST_F(InlineHandlers, AClientCommandAndAConsoleUpdateAreForwarded) {
    _hardware* desk = device("VIRTL SIGN", "DESK-EC");
    auto command = [&] {
        run("Ec", request("Ec", [&](_wtc& w) {
                w.dwc_hard_recno = desk->record_number;
                std::strcpy(w.dwc_msg_buffer, "notepad");
            }));
    };
    command();
    EXPECT_TRUE(
        enginetest::logged("Execute Client Command request found client not active: DESK-EC"));
    active(desk, "DESK2");
    command();
    const auto out = queued("Ec");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(text_of(out[0]), "notepad");
    EXPECT_EQ(node_of(out[0]), "DESK2");

    run("rC", request(
                  "rC",
                  [](_wtc& w) {
                      devicetest::put(w.dwc_from_pin, 11, "4321");
                      w.dwc_return_pid = 9;
                  },
                  "NS"));
    EXPECT_TRUE(enginetest::logged("Request console update PIN=4321"));
    const auto update = answers("rC", "NS");
    ASSERT_EQ(update.size(), 1u);
    EXPECT_EQ(std::atol(std::string(update[0].dwc_pid, 10).c_str()), 9);
}

TEST_F(InlineHandlers, TheDesktopRestartSetsTheGraceTimeWaitsAndLaunchesTheRestartMessage) {
    system_message("VANTREL PROCESS RESTART");
    _hardware* camera = device(HardwareKindCode(nullptr, 56), "CAM-9");
    const std::string line = "/home/tollgar/bin/tghlssink.sh -record " +
                             std::to_string(camera->record_number) +
                             " -camera_type 1 -view_camera_duration 600 ";
    auto restart = [&](const char* source) {
        run("SC", request(
                      "SC", [&](_wtc& w) { std::strcpy(w.dwc_msg_buffer, line.c_str()); }, source));
    };
    const long now = banner_update_current_time();
    restart("KE");
    EXPECT_TRUE(enginetest::logged("Starting tghlssink camera (not active) CAM-9"));
    EXPECT_EQ(inline_handler_state().camera_grace, now + 30);
    EXPECT_EQ(g_sleeps, std::vector<long>{1100});
    EXPECT_EQ(inline_device_state(camera->record_number).camera_view, now);
    EXPECT_EQ(queued("LL").size(), 1u);  // the restart message launched
    // Another source: the camera part only.
    restart("BM");
    EXPECT_EQ(g_sleeps.size(), 1u);
    EXPECT_EQ(queued("LL").size(), 1u);
    EXPECT_TRUE(queued("SC").empty());
}

// With the server's process look-ups: a camera process running for the
// camera (its command line tagged with the record and "-camera_type") is
// started again only once its view time is over; within it the restart
// message is not launched.
TEST_F(InlineHandlers, ARunningCameraWithinItsViewTimeSkipsTheRestart) {
    struct Lookups {
        Lookups() { SystemProcessLookupsEnable(1); }
        ~Lookups() { SystemProcessLookupsEnable(0); }
    } server_side;
    const testsupport::OnlyStandInsSeen only_this_tests_camera;
    system_message("VANTREL PROCESS RESTART");
    _hardware* camera = device(HardwareKindCode(nullptr, 56), "CAM-9");
    const std::string record = std::to_string(camera->record_number);
    testsupport::StandInProcess running(platform::rooted("/home/tollgar"),
                                        "tghlssink." + std::to_string(::getpid()),
                                        {"-record", record, "-camera_type", "1"});
    ASSERT_TRUE(running.said("ready"));
    const std::string line = "/home/tollgar/bin/tghlssink.sh -record " + record +
                             " -camera_type 1 -view_camera_duration 600 ";
    auto restart = [&] {
        run("SC", request(
                      "SC", [&](_wtc& w) { std::strcpy(w.dwc_msg_buffer, line.c_str()); }, "KE"));
    };
    restart();  // found, but never viewed: its view time is over
    EXPECT_TRUE(enginetest::logged("Starting tghlssink camera (past last view) CAM-9"));
    EXPECT_EQ(queued("LL").size(), 1u);
    restart();  // found within its view time
    EXPECT_TRUE(enginetest::logged("Skipping tghlssink camera (already active) CAM-9"));
    EXPECT_EQ(queued("LL").size(), 1u);
}

// ---- "vc" ----

class VideoCall : public InlineHandlers {
  protected:
    void SetUp() override {
        InlineHandlers::SetUp();
        _staff* s = db_staff_record();
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, db_system_code, 4);
        string_copy_pad(s->dsf_pin, "1234", sizeof s->dsf_pin);
        ASSERT_GT(db_staff_add(), 0);
        system_message("ORBITON VIDEO CALL", [](_bann& b) {
            devicetest::put(b.dbn_pin, int(sizeof b.dbn_pin), "SENDER");
            devicetest::put(b.dbn_text, int(sizeof b.dbn_text), "rtsp://video/call");
            b.dbn_limit_1196 = 5;
        });
    }
    // The answer with its stop address shortened to "stop" (an empty one stays).
    static std::string answered(const std::string& text) {
        const size_t comma = text.find(',');
        if (comma == std::string::npos || comma + 1 == text.size()) return text;
        const std::string address = text.substr(comma + 1);
        const bool stop = address.rfind("https://", 0) == 0 &&
                          address.find("qrv-stop_03D_1_023_qrv-id_03D_Name-") != std::string::npos;
        return text.substr(0, comma + 1) + (stop ? "stop" : address);
    }
    std::string call(const char* pin, const char* text) {
        run("vc", request("vc", [&](_wtc& w) {
                devicetest::put(w.dwc_from_pin, 11, pin);
                std::strcpy(w.dwc_msg_buffer, text);
                w.dwc_return_pid = 66;
            }));
        const auto out = answers("vc", "NS");
        EXPECT_FALSE(out.empty());
        return out.empty() ? "" : text_of(out.back());
    }
    // Whether a slot of the device holds a call instance.
    static bool shows_call(const _hardware* d) {
        for (int s = 0; d && d->display_slots && s < HARDWARE_SLOT_COUNT; ++s) {
            const long r = d->display_slots[s].record;
            if (r > 0 && db_bann_setcur(int(r)) == r &&
                std::strncmp(db_bann_record()->dbn_kind, "ZX", 2) == 0)
                return true;
        }
        return false;
    }
};

TEST_F(VideoCall, OneDeviceUsesSourceZeroAndSendsTheVideoAddress) {
    _hardware* sign = device("VIRTL SIGN", "VS-1");
    EXPECT_EQ(answered(call("1234", "VS-1")), "0,stop");
    EXPECT_EQ(inline_handler_state().video_counter, 1);
    EXPECT_TRUE(shows_call(sign));
    EXPECT_TRUE(inline_device_state(sign->record_number).video_on);
    EXPECT_TRUE(enginetest::logged("Orbiton Video Call Video Allowed for deviceid='VS-1'"));
    // The call instance: kind ZX for the caller, no signs.
    bool found = false;
    for (int r = db_bann_start(); r > 0; r = db_bann_next()) {
        const _bann* b = db_bann_record();
        if (std::strncmp(b->dbn_kind, "ZX", 2) == 0 &&
            std::strncmp(b->dbn_name, "ORBITON", 7) == 0) {
            found = true;
            EXPECT_EQ(std::string(b->dbn_pin, 4), "1234");
            EXPECT_EQ(std::string(b->dbn_sign_group, 8), "NO SIGNS");
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(VideoCall, SeveralDevicesTakeTheCounterAndUnknownOrDisallowedDevicesAreSkipped) {
    _hardware* a = device("VIRTL SIGN", "VS-A");
    device("VIRTL PAGE", "VP-B");
    _hardware* c = device("VIRTL SIGN", "VS-C");
    inline_device_state(c->record_number).video_allowed = 0;
    EXPECT_EQ(answered(call("1234", "VS-A,VP-B,VS-C,NOPE")), "VideoConfSource01,stop");
    EXPECT_EQ(inline_handler_state().video_counter, 2);
    EXPECT_TRUE(enginetest::logged("Orbiton Video Call unknown device deviceid='VP-B'"));
    EXPECT_TRUE(enginetest::logged("Orbiton Video Call unknown device deviceid='NOPE'"));
    EXPECT_TRUE(enginetest::logged("Orbiton Video Call Video Not Allowed for deviceid='VS-C'"));
    EXPECT_TRUE(shows_call(a));
    EXPECT_FALSE(shows_call(c));
    EXPECT_TRUE(inline_device_state(a->record_number).video_on);
    inline_handler_state().video_counter = 25;
    EXPECT_EQ(answered(call("1234", "VS-A,VS-C")), "VideoConfSource25,stop");
    EXPECT_EQ(inline_handler_state().video_counter, 1);
}

TEST_F(VideoCall, AnUnknownPinStillAnswersTheConferenceName) {
    device("VIRTL SIGN", "VS-1");
    EXPECT_EQ(call("9999", "VS-1"), "0,");
    EXPECT_EQ(call("9999", "VS-1^LOBBY"), "VideoConfSource01,");
    EXPECT_TRUE(enginetest::logged("check_banner_commands() Orbiton Video Call invalid pin=9999"));
    EXPECT_FALSE(shows_call(banner_get_hardware_list()));
}

TEST_F(VideoCall, ASignListReachesItsMembersAndABusyLumicasterIsSkippedAlone) {
    _hardware* a = device("VIRTL SIGN", "VS-A");
    _hardware* b = device("VIRTL SIGN", "VS-B");
    member("VS-A", "LOBBY");
    member("VS-B", "LOBBY");
    EXPECT_EQ(answered(call("1234", "^LOBBY")), "VideoConfSource01,stop");
    EXPECT_TRUE(shows_call(a));
    EXPECT_TRUE(shows_call(b));
    // A Lumicaster that shows a kind-33 slot is left alone when it is the
    // only device named.
    _hardware* lumi = device(HardwareKindCode(nullptr, 145), "LUMI-1");
    ASSERT_NE(lumi->display_slots, nullptr);
    lumi->display_slots[0].record = 1;
    lumi->display_slots[0].media_kind = 33;
    call("1234", "LUMI-1");
    EXPECT_FALSE(inline_device_state(lumi->record_number).video_on);
    call("1234", "LUMI-1,VS-A");
    EXPECT_TRUE(inline_device_state(lumi->record_number).video_on);
}

// ---- "mD", "2f", "ac", "ls", "pc" ----

TEST_F(InlineHandlers, EveryMobileAppOfTheUserIsRemovedAndNoOtherDevice) {
    auto app = [](const char* id, const char* owner) {
        return hardware("MOBILE APP", id, [&](_hard& h) {
            devicetest::put(h.device_owner, int(sizeof h.device_owner), owner);
        });
    };
    app("APP-1", "1234");
    app("APP-2", "1234");
    app("APP-3", "1234");
    const int other = app("APP-9", "5678");
    run("mD", request("mD", [](_wtc& w) { devicetest::put(w.dwc_from_pin, 11, "1234"); }));
    EXPECT_EQ(db_hard_find_mobile_app_owner("1234      "), 0);
    EXPECT_EQ(db_hard_find_mobile_app_owner("5678      "), other);
    for (const char* id : {"APP-1", "APP-2", "APP-3"})
        EXPECT_TRUE(enginetest::logged(std::string("execute_mobile_delete() user '1234' device '") +
                                       id + "'"));
}

TEST_F(InlineHandlers, SmallRequestsAreRemovedAndDoTheirStep) {
    // Without a phone-tree customer "2f" only removes its record.
    const long dnis = request("2f", [](_wtc&) {});
    run("2f", dnis);
    EXPECT_FALSE(exists(dnis));
    EXPECT_TRUE(queued("dF").empty());
    EXPECT_FALSE(enginetest::logged("User List Manager"));
    const long message = file_message("CHANGED");
    for (const char* code : {"ac", "ls", "pc"}) {
        const long r = request(code, [&](_wtc& w) {
            w.dwc_record_num = int32_t(message);
            w.dwc_flag = 1;
        });
        EXPECT_EQ(run(code, r), DispatchOutcome::next) << code;
        EXPECT_FALSE(exists(r)) << code;
    }
}

class PhoneTrees : public InlineHandlers {
  protected:
    std::string extra_config() override { return "CUSTISAM /home/tollgar/database/custisam\n"; }
    void SetUp() override {
        InlineHandlers::SetUp();
        ASSERT_EQ(db_cust_init(), 0);
    }
    void TearDown() override {
        db_cust_close();
        InlineHandlers::TearDown();
    }
};

TEST_F(PhoneTrees, ARegenerationRequestGoesToTheListManagerWhenAPhoneTreeExists) {
    _cust* c = db_cust_record();
    std::memset(c, 0, sizeof *c);
    std::memcpy(c->res_id, db_system_code, 4);
    string_copy_pad(c->dcu_call_type, cust_call_types[18], sizeof c->dcu_call_type);
    ASSERT_GT(db_cust_add(), 0);
    const long r = request("2f", [](_wtc&) {});
    run("2f", r);
    EXPECT_FALSE(exists(r));
    const auto out = answers("dF", "BB");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].dwc_flag, 19);
    EXPECT_TRUE(
        enginetest::logged("User List Manager - Request to regenerate DNIS From Phone Tree, Phone "
                           "Group or Phone Conf"));
}

// ---- "Ca" ----

TEST_F(InlineHandlers, OnlyARegularFileInsideTheApiInputFolderIsDeleted) {
    namespace fs = std::filesystem;
    const fs::path folder = inline_api_input_folder();
    fs::create_directories(folder / "sub");
    const fs::path outside = platform::rooted("/home/tollgar/secret_api_input.txt");
    auto make = [](const fs::path& p) { std::ofstream(p) << "x"; };
    make(folder / "a.txt");
    make(folder / "sub" / "b.txt");
    make(outside);
    fs::create_symlink(outside, folder / "link.txt");
    auto remove = [&](const std::string& text) {
        run("Ca", request("Ca", [&](_wtc& w) { std::strcpy(w.dwc_msg_buffer, text.c_str()); }));
    };
    remove("/home/tollgar/api_input/a.txt");
    EXPECT_FALSE(fs::exists(folder / "a.txt"));
    remove((folder / "sub" / "b.txt").string());
    EXPECT_FALSE(fs::exists(folder / "sub" / "b.txt"));
    // Out of the folder, through a link, the folder itself, a folder inside:
    // refused and logged, nothing removed.
    for (const std::string& text :
         {std::string("/home/tollgar/api_input/../secret_api_input.txt"),
          std::string("/home/tollgar/api_input/link.txt"), std::string("/home/tollgar/api_input"),
          std::string("/home/tollgar/api_input/sub"), outside.string()}) {
        remove(text);
        EXPECT_TRUE(enginetest::logged("input file refused (not a file in")) << text;
    }
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(folder / "sub"));
    EXPECT_EQ(enginetest::count_logged("input file refused"), 5);
    // A text without "api_input" is not a path this request may name.
    remove(outside.string().substr(0, outside.string().find("secret")) + "other.txt");
    EXPECT_EQ(enginetest::count_logged("input file refused"), 5);
}

// ---- "SP" ----

class ParametersChanged : public InlineHandlers {
  protected:
    static std::vector<std::vector<std::string>> scripts(const testsupport::RecordingSpawner& s) {
        std::vector<std::vector<std::string>> out;
        for (const auto& r : s.starts()) out.push_back(r.argv);
        return out;
    }
    static std::string bin(const char* name) {
        return platform::rooted(std::string("/home/tollgar/bin/") + name);
    }
};

TEST_F(ParametersChanged, ClientsGetTheParametersAndLumicastersTheirNewAddress) {
    _hardware* sign = device("VIRTL SIGN", "SIGN-1");
    active(sign, "NODE1");
    _hardware* idle = device("VIRTL SIGN", "SIGN-2");
    devicetest::put(idle->node_name, 16, "NODE2");
    _hardware* gone = device("VIRTL SIGN", "SIGN-3");
    active(gone, "NODE3");
    gone->decommissioned = 'Y';
    _hardware* lumi = device(HardwareKindCode(nullptr, 145), "LUMI-1");
    active(lumi, "NODE4");
    _hardware* page = device("VIRTL PAGE", "PAGE-1");
    active(page, "NODE5");
    // The base address changes after the engine took it.
    banner_check_server_address(nullptr, 1);
    unsigned char* base = reinterpret_cast<unsigned char*>(db_syspa_record()) + 1072;
    const unsigned char address[4] = {239, 1, 2, 3};
    std::memcpy(base, address, 4);
    // This node keeps the tables.
    std::memcpy(db_syspa_record()->node_name, wtc_node_name, sizeof wtc_node_name);
    system_forget_database_node();
    ASSERT_GT(db_syspa_add(), 0);

    testsupport::RecordingSpawner spawner;
    run("SP", request("SP", [](_wtc&) {}));
    std::vector<std::string> ps_nodes;
    for (const _wtc& w : queued("pS")) ps_nodes.push_back(node_of(w));
    std::sort(ps_nodes.begin(), ps_nodes.end());
    EXPECT_EQ(ps_nodes, (std::vector<std::string>{"NODE1", "NODE4"}));
    for (const _wtc& w : queued("pS")) EXPECT_NE(text_of(w).find("dsy_"), std::string::npos);
    const auto hs = queued("HS");
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_EQ(node_of(hs[0]), "NODE4");
    EXPECT_EQ(hs[0].dwc_flag, 72);
    EXPECT_EQ(hs[0].dwc_parent_recno, 0);
    _hard embedded;
    std::memcpy(&embedded, hs[0].dwc_msg_buffer, sizeof embedded);
    EXPECT_EQ(std::string(embedded.multicast_ip), "239.1.2.3");
    EXPECT_EQ(housekeeping_state().reader_list_sync, 1);
    const auto started = scripts(spawner);
    EXPECT_NE(std::find(started.begin(), started.end(),
                        std::vector<std::string>{bin("tgfunctions"), "-setup_fetchmail"}),
              started.end());
    EXPECT_NE(std::find(started.begin(), started.end(),
                        std::vector<std::string>{bin("tgfunctions"), "-ADCConvertWave"}),
              started.end());
}

TEST_F(ParametersChanged, RecordTextReachesTheSetUpScriptsAsSingleArguments) {
    _hardware* backup = device("VIRTL SIGN", "BACKUP 1", [](_hard& h) {
        devicetest::put(h.client_ip, int(sizeof h.client_ip), "10.0.0.9;reboot");
        devicetest::put(h.node_name, int(sizeof h.node_name), "NODE \"X\"");
    });
    active(backup, "NODE \"X\"");
    _syspa* s = db_syspa_record();
    devicetest::put(s->ntp, int(sizeof s->ntp), "pool.ntp.org'; rm -rf /");
    devicetest::put(s->backup_deviceid, int(sizeof s->backup_deviceid), "BACKUP 1");
    ASSERT_GT(db_syspa_add(), 0);

    testsupport::RecordingSpawner spawner;
    run("SP", request("SP", [](_wtc& w) { w.dwc_flag = 1; }));
    const auto started = scripts(spawner);
    EXPECT_NE(std::find(started.begin(), started.end(),
                        std::vector<std::string>{bin("tgfunctions"), "-setup_chrony",
                                                 "pool.ntp.org'; rm -rf /"}),
              started.end());
    EXPECT_NE(std::find(started.begin(), started.end(),
                        std::vector<std::string>{bin("tgfunctions"), "-backup_deviceid_setup",
                                                 "10.0.0.9;reboot", "NODE \"X\"", "BACKUP 1"}),
              started.end());
    EXPECT_TRUE(enginetest::logged("NTP source changed, regenerate config files."));
    // The backup device's client gets its record, with its kind code.
    const auto hs = queued("HS");
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_EQ(hs[0].dwc_parent_recno, backup->record_number);
    EXPECT_EQ(std::string(hs[0].dwc_guon_table, 10), "VIRTL SIGN");
    EXPECT_TRUE(inline_device_state(backup->record_number).backup_sent);
}

// The backup device is marked sent only when its record went out to its
// client: an "HS" that the work queue refused leaves it unmarked, whichever
// of the queue's calls fails, and a later change of the parameters sends it.
TEST_F(ParametersChanged, TheBackupIsMarkedSentOnlyWhenItsRecordWasQueued) {
    _hardware* backup = device("VIRTL SIGN", "BACKUP Salle Médicale");
    active(backup, "NODE 7");
    _syspa* s = db_syspa_record();
    devicetest::put(s->backup_deviceid, int(sizeof s->backup_deviceid), "BACKUP Salle Médicale");
    ASSERT_GT(db_syspa_add(), 0);
    testsupport::RecordingSpawner spawner;
    const long record = backup->record_number;
    auto records_sent = [&] {
        size_t n = 0;
        for (const _wtc& w : queued("HS")) n += w.dwc_parent_recno == record;
        return n;
    };
    bool refused = false, sent = false;
    for (int skip = 0; skip < 100; ++skip) {
        SCOPED_TRACE(skip);
        inline_device_state(record).backup_sent = false;
        const size_t before = records_sent();
        const long r = request("SP", [](_wtc&) {});
        ASSERT_EQ(db_wtc_setcur(int(r)), r);
        isam_sqlite_inject_error_on("_WTC", ISAM_ERR_IO, 1, skip);
        server_dispatch_run(*server_dispatch_row("SP"));
        const bool failed_a_call = isam_sqlite_injection_pending() == 0;
        isam_sqlite_inject_error_on("_WTC", 0, 0);
        const bool went = records_sent() > before;
        EXPECT_EQ(inline_device_state(record).backup_sent, went);
        (went ? sent : refused) = true;
        if (!failed_a_call) break;
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(sent);
}

}  // namespace
}  // namespace commandstest
