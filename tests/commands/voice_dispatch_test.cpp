// Voice dispatch and phone calls: dial requests with the number, caller id,
// port and process the (fake) voice dispatcher gives, the trailing-digit rule
// of a connection, the dial checks ("Allow PBX Dial", the message's dial
// schedule), the SIP dial list against a fixture and its refused names, the
// removal of a cancelled call, the wait for another close under the fake
// clock and the modem response on the earliest voice message.
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "commands/voice/voice_dispatch.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/schedules/date.h"
#include "database/tables/system/small_tables.h"
#include "engine/hardware/hardware_list.h"
#include "engine/messaging/voice_to_phone.h"
#include "engine/text/sign_buffers.h"
#include "foundation/strings.h"
#include "messages/message_options.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tests/commands/commands_fixture.h"
#include "tests/support/clock_driver.h"

namespace commandstest {
namespace {

// The fake dispatcher: lines busy or not, the process, port, trunk and line
// record it chooses, and what it answers to the hand-over.
struct FakeDispatcher {
    bool busy = false;
    int pid = 4321;
    int handover = 0;
    std::vector<int> modes;
    std::vector<long> handed_pids;
};
FakeDispatcher g_fake;

int fake_dispatch(long pid, int mode, const _hardware*, char* port, int port_size, char* trunk,
                  int trunk_size, int, long* line) {
    g_fake.modes.push_back(mode);
    switch (mode) {
        case 10:
            return g_fake.busy ? 1 : 0;
        case 9:
            if (port) string_copy_max(port, "SIP/7001", port_size);
            if (trunk) string_copy_max(trunk, "trunk-east", trunk_size);
            if (line) *line = 77;
            return g_fake.pid;
        case 8:
            g_fake.handed_pids.push_back(pid);
            return g_fake.handover;
    }
    return 0;
}

std::string text(const char* field, size_t size) {
    std::string s(field, strnlen(field, size));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class VoiceDispatch : public CommandsTest {
  protected:
    std::string extra_config() override { return "CONNISAM /home/tollgar/database/connisam\n"; }
    void SetUp() override {
        CommandsTest::SetUp();
        ASSERT_EQ(db_conn_init(), 0);
        g_fake = FakeDispatcher{};
        BannerRegisterVoiceDispatcher(fake_dispatch);
        voice_dispatch_reset();
        db_syspa_record()->allow_pbx_dial = 'Y';
    }
    void TearDown() override {
        BannerRegisterVoiceDispatcher(nullptr);
        platform::clock_use_real();
        db_conn_close();
        CommandsTest::TearDown();
    }
    static void user(const char* pin, const char* call_at, const char* work, const char* site,
                     const char* email = "") {
        _staff* s = db_staff_record();
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, db_system_code, 4);
        string_copy_pad(s->dsf_pin, pin, sizeof s->dsf_pin);
        string_copy_pad(s->dsf_last_name, "CALLER", sizeof s->dsf_last_name);
        string_copy_pad(s->dsf_work_phone, work, sizeof s->dsf_work_phone);
        string_copy_pad(s->dsf_work_addition, work, sizeof s->dsf_work_addition);
        string_copy_pad(s->dsf_connection, site, sizeof s->dsf_connection);
        string_copy_pad(s->dsf_email, email, sizeof s->dsf_email);
        s->dsf_call_at[0] = call_at[0];
        s->dsf_gender[0] = 'F';
        ASSERT_GT(db_staff_add(), 0);
    }
    static void connection(const char* site, const char* digits, const char* caller_id) {
        _conn* c = db_conn_record();
        std::memset(c, 0, sizeof *c);
        std::memcpy(c->res_id, db_system_code, 4);
        string_copy_pad(c->dcn_name1, site, sizeof c->dcn_name1);
        string_copy_pad(c->dcn_name2, site, sizeof c->dcn_name2);
        string_copy_pad(c->dcn_text, caller_id, sizeof c->dcn_text);
        string_copy_max(reinterpret_cast<char*>(c->reserved_66), digits, 10);
        ASSERT_GT(db_conn_add(), 0);
    }
    static long message(const char* name, const char* launched_by) {
        return file_message(name, [&](_bann& b) {
            string_copy_pad(b.dbn_launched_by, launched_by, sizeof b.dbn_launched_by);
            string_copy_pad(b.dbn_pin, "BOB", sizeof b.dbn_pin);
            string_copy_pad(b.dbn_launch_dtsec, " 1800000000", sizeof b.dbn_launch_dtsec);
            b.dbn_opt_1718 = 1;
        });
    }
};

TEST_F(VoiceDispatch, RecordAtLaunchQueuesTheDialRequestTheDispatcherChose) {
    user("ALICE", "W", "5551234567", "EAST");
    connection("EAST", "4", "Front Desk");
    const long m = message("FIRE DRILL", "ALICE");
    BannerRecordAtLaunch();

    const auto calls = answers("DS", "VA");
    ASSERT_EQ(calls.size(), 1u);
    const _wtc& w = calls[0];
    EXPECT_EQ(text(w.dwc_data, 31), "4567");  // the connection's four trailing digits
    EXPECT_EQ(text(w.dwc_dial_prefix, 30), "Front Desk");
    EXPECT_EQ(text(w.dwc_guon_table, 11), "BOB");
    EXPECT_EQ(text(w.dwc_from_pin, 11), "ALICE");
    EXPECT_EQ(w.dwc_operation, 4);
    EXPECT_EQ(w.dwc_flag, 4321);
    EXPECT_EQ(w.dwc_hard_recno, 77);
    EXPECT_EQ(w.dwc_record_num, m);
    EXPECT_EQ(std::string(w.dwc_dial_token, 3), "001");
    EXPECT_EQ(std::atol(std::string(w.dwc_pid, 10).c_str()), 4321);
    EXPECT_EQ(g_fake.modes, (std::vector<int>{10, 9, 8}));
    EXPECT_EQ(g_fake.handed_pids, std::vector<long>{4321});
    EXPECT_TRUE(enginetest::logged(
        "BannerGetDispatchPID() to pid=4321 asterisk_port=SIP/7001 voip_trunk=trunk-east"));
    EXPECT_TRUE(enginetest::logged("Requesting voice record message before launching message for "
                                   "ALICE from dir='ALERTS' msg='FIRE DRILL'."));
    // The number stays with the message, which does not ask again.
    ASSERT_GT(db_bann_setcur(int(m)), 0);
    EXPECT_EQ(text(db_bann_record()->dbn_pin_1707, 11), "4567");
    EXPECT_EQ(db_bann_record()->dbn_opt_1718, 0);
}

TEST_F(VoiceDispatch, NewMessageAsksItsLauncherForARecordingFirst) {
    user("ALICE", "H", "", "NOWHERE");
    const int32_t records_at_launch = 1;
    std::memcpy(reinterpret_cast<unsigned char*>(db_syspa_record()) + 216, &records_at_launch,
                sizeof records_at_launch);
    const long m = message("EVAC", "ALICE");
    const long c = queue("BN", "BM", m);
    check_banner_commands();
    EXPECT_FALSE(exists(c));
    const auto calls = answers("DS", "VA");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].dwc_operation, 4);
    EXPECT_EQ(calls[0].dwc_record_num, m);
    // Asked once: the message no longer asks for a recording.
    ASSERT_GT(db_bann_setcur(int(m)), 0);
    EXPECT_EQ(db_bann_record()->dbn_opt_1718, 0);
}

TEST_F(VoiceDispatch, DispatchErrorsAndRefusals) {
    user("ALICE", "W", "5551234567", "NOWHERE");
    message("CALL ME", "ALICE");
    // A refused hand-over marks the request just queued.
    g_fake.handover = -1;
    BannerDispatchCallToLauncher();
    auto calls = answers("DS", "VA");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].dwc_flag, -1);
    EXPECT_EQ(calls[0].dwc_operation, 17);
    EXPECT_EQ(calls[0].dwc_zone, 'W');
    EXPECT_EQ(text(calls[0].dwc_dial_prefix, 30), "");  // no connection: no caller id
    EXPECT_TRUE(enginetest::logged("BannerTgvoiceDeliveryError() resetting PID delivery 4321."));
    EXPECT_TRUE(enginetest::logged("BannerLogPhoneCall for pin=BOB callat='W' phone="));
    // Every line busy, and mode 2: no dispatcher.
    g_fake.busy = true;
    char port[20], trunk[60];
    long line = 5;
    EXPECT_EQ(BannerGetDispatchPID(nullptr, port, 20, trunk, 60, 1, &line, 0, 0), -1);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(port[0], 0);
    g_fake.busy = false;
    EXPECT_EQ(BannerGetDispatchPID(nullptr, port, 20, trunk, 60, 1, &line, 0, 2), -1);
    // A launcher who is no user gets no call.
    message("NOBODY", "GHOST");
    BannerRecordAtLaunch();
    EXPECT_TRUE(enginetest::logged("BannerRecordAtLaunch() did not find PIN=GHOST"));
    EXPECT_EQ(answers("DS", "VA").size(), 1u);
}

TEST_F(VoiceDispatch, DialChecks) {
    const long m = message("SCHEDULED", "ALICE");
    // A dial schedule that allows only a window long past.
    _date* d = db_date_record();
    std::memset(d, 0, sizeof *d);
    std::memcpy(d->res_id, db_system_code, 4);
    std::memcpy(d->ddt_kind, "d", 2);
    std::memcpy(d->ddt_code, "P", 2);
    std::snprintf(d->ddt_record, sizeof d->ddt_record, "%11ld", m);
    std::memcpy(d->ddt_start_dtsec, " 1000000000", 12);
    std::memcpy(d->ddt_end_dtsec, " 1000000100", 12);
    ASSERT_GT(db_date_add(), 0);

    auto request = [&](const char* code, int stream) {
        _wtc* w = db_wtc_record();
        std::memset(w, 0, sizeof *w);
        std::memcpy(w->dwc_rec_type, code, 3);
        string_copy_pad(w->dwc_from_pin, "ALICE", 11);
        string_copy_pad(w->dwc_guon_table, "BOB", 11);
        string_copy_pad(w->dwc_data, "5551234", 31);
        w->dwc_record_num = int32_t(m);
        w->dwc_stream_number = stream;
    };
    const struct {
        const char* code;
        int stream;
        char allow;
        int expected;
    } cases[] = {
        {"DS", 0, 'Y', 0},  // the schedule refuses
        {"DS", 5, 'Y', 1},  // a stream number: no schedule asked
        {"df", 0, 'Y', 1},  // not a dial request of the schedule
        {"DS", 5, 'N', 0},  // "Allow PBX Dial" off refuses every request
        {"df", 0, 'N', 0},
    };
    for (const auto& c : cases) {
        db_syspa_record()->allow_pbx_dial = c.allow;
        request(c.code, c.stream);
        EXPECT_EQ(BannerCheckMessageDialSchedule(), c.expected) << c.code << c.stream << c.allow;
    }
    EXPECT_TRUE(enginetest::logged("BannerCheckMessageDialSchedule() 'dial schedule' prevents "
                                   "dialing from ALICE to BOB for '5551234'"));
    EXPECT_TRUE(enginetest::logged("has 'Allow PBX Dial' turned off. from ALICE to BOB"));
}

TEST_F(VoiceDispatch, SipDialListMatchesTheFixture) {
    user("ALICE", "W", "5551234567", "NOWHERE", "alice@example.org");
    user("CAROL", "W", "5550000000", "NOWHERE", "carol@example.org");
    const long m = message("SIP CALL", "ALICE");
    db_bann_setcur(int(m));
    db_bann_record()->dbn_opt_1168[0] = 'Y';
    db_bann_record()->dbn_email_option = 'Y';  // the e-mail option
    string_copy_max(message_options().callerid, "Main Office", sizeof message_options().callerid);
    string_copy_max(sign_text_buffers().plain, "Fire drill\nRECORD=N", SIGN_TEXT_SIZE);

    std::filesystem::create_directories(platform::rooted("/home/tollgar/record"));
    ASSERT_GT(db_staff_find_pin("CAROL"), 0);
    EXPECT_EQ(BannerAddSipDialLine("CAROL", "5550000000", "N"), 0);
    EXPECT_EQ(BannerAddSipDialLine("DAVE", "5559999999", "Y"), 0);
    EXPECT_EQ(banner_sip_dial_lines(), 2);
    // The staff record current before the header stays current.
    EXPECT_EQ(text(db_staff_record()->dsf_pin, 11), "CAROL");

    std::ifstream in(platform::rooted("/home/tollgar/record/tgsipdial.1800000000.list"));
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(),
              "FROMPIN=ALICE\n"
              "FROMEMAIL=alice@example.org\n"
              "GENDER=F\n"
              "CALLNUMBER=5551234567\n"
              "CALLERID=Main Office\n"
              "MESSAGE=Fire drill RECORD=N\n"  // a line end cannot forge a header line
              "RECORD=Y\n"
              "PIN,EMAIL,WORKPHONE,WORKDIRECTLYTOVOICEMAIL\n"
              "CAROL,carol@example.org,5550000000,N\n"
              "DAVE,carol@example.org,5559999999,Y\n");  // the current user's e-mail
}

TEST_F(VoiceDispatch, SipDialListRefusesAStampThatIsNoPlainName) {
    for (const char* stamp : {"../../etc/x", "a/b", "12;rm", ".."}) {
        file_message("ODD", [&](_bann& b) { string_copy_pad(b.dbn_launch_dtsec, stamp, 12); });
        EXPECT_STREQ(BannerSipDialListPath(), "") << stamp;
        EXPECT_EQ(BannerAddSipDialLine("CAROL", "1", "N"), -1) << stamp;
    }
    EXPECT_EQ(banner_sip_dial_lines(), 0);
}

TEST_F(VoiceDispatch, CancelledMessageLosesItsQueuedCall) {
    auto ds = [](long message) {
        const long r = queue("DS", "BB", message);
        db_wtc_setcur(int(r));
        std::memcpy(db_wtc_record()->dwc_msg_destin, "VA", 3);
        db_wtc_write();
        return r;
    };
    const long other = ds(11), first = ds(12), second = ds(12);
    db_wtc_setkey(3);
    BannerCheckRemoveCall(12);
    EXPECT_EQ(db_wtc_getkey(), 3);  // the caller's key is kept
    db_wtc_setkey(0);
    EXPECT_TRUE(exists(other));
    EXPECT_NE(exists(first), exists(second));  // exactly one of the two goes
    EXPECT_TRUE(enginetest::logged("removing dispatched call due to message cancelled"));
}

TEST_F(VoiceDispatch, WaitForAnotherCloseSleepsTenTimesThenFindsNone) {
    platform::clock_set_fake(1800000000);
    const int64_t start = platform::clock_monotonic_ms();
    // Each of the routine's sleeps is a wait that moves the clock to its end.
    int sleeps = 0;
    int found = -1;
    {
        testsupport::ClockDriver clock([&] {
            ++sleeps;
            return true;
        });
        found = BannerWaitForAnotherClose(900, 901);
    }
    EXPECT_EQ(found, 0);
    EXPECT_EQ(sleeps, 10);
    EXPECT_EQ(platform::clock_monotonic_ms() - start, 2000);

    // A second close of the same requester is found at once.
    const long r = queue("BU", "BM", 5);
    db_wtc_setcur(int(r));
    db_wtc_record()->dwc_return_pid = 900;
    db_wtc_record()->dwc_return_windows_pid = 901;
    db_wtc_write();
    EXPECT_EQ(BannerWaitForAnotherClose(900, 901), 1);
    EXPECT_EQ(db_wtc_getcur(), r);
    EXPECT_EQ(platform::clock_monotonic_ms() - start, 2000);
}

TEST_F(VoiceDispatch, ModemResponseAnswersTheEarliestVoiceMessage) {
    auto voice = [](const char* name, const char* launched) {
        return file_message(name, [&](_bann& b) {
            string_copy_pad(b.dbn_pin, "BOB", sizeof b.dbn_pin);
            std::memcpy(b.dbn_status, "ACTIVE     ", 12);
            string_copy_pad(b.dbn_launch_dtsec, launched, sizeof b.dbn_launch_dtsec);
        });
    };
    const long later = voice("VOICE MESSAGE", " 1800000500");
    const long earlier = voice("VOICE MESSAGE", " 1800000100");
    const long other = voice("FIRE DRILL", " 1800000000");
    const long c = queue("MR", "VA");
    db_wtc_setcur(int(c));
    string_copy_pad(db_wtc_record()->dwc_guon_table, "BOB", 11);
    db_wtc_write();
    check_banner_commands();
    EXPECT_FALSE(exists(c));
    for (long m : {later, other}) {
        ASSERT_GT(db_bann_setcur(int(m)), 0);
        EXPECT_NE(db_bann_record()->dbn_flag_letter[0], 'S') << m;
    }
    ASSERT_GT(db_bann_setcur(int(earlier)), 0);
    EXPECT_EQ(db_bann_record()->dbn_flag_letter[0], 'S');
    EXPECT_EQ(db_bann_record()->dbn_opt_1220[1], '1');
    const auto updates = queued("BU");
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back().dwc_record_num, earlier);
    EXPECT_EQ(updates.back().dwc_operation, 'S');
    EXPECT_EQ(updates.back().dwc_flag, 1);
}

}  // namespace
}  // namespace commandstest
