// Requests to the server's banner program on the work queue: the "SC"
// command lines and what they refuse, the "mo" request and its answer wait
// (answered by a thread while the caller sleeps on the fake clock), the
// multifactor code file, the mobile-app removal and the default input rules.
#include "drivers/links/script_requests.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "database/tables/devices/hard.h"
#include "database/tables/devices/input.h"
#include "database/tables/devices/signs.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/queue/wtc_request.h"
#include "foundation/company.h"
#include "foundation/strings.h"
#include "messages/acting_user.h"
#include "messages/lists.h"
#include "messages/message_lookups.h"
#include "platform/clock.h"
#include "tests/engine/server_engine_fixture.h"
#include "tests/support/recording_spawner.h"

namespace {

class ScriptRequests : public servertest::ServerEngineTest {
  protected:
    void SetUp() override {
        ServerEngineTest::SetUp();
        configure(
            "INPTISAM /home/tollgar/database/inptisam\n"
            "LISTISAM /home/tollgar/database/listisam\n"
            "SIGNISAM /home/tollgar/database/signisam\n"
            "EVNTISAM /home/tollgar/database/evntisam\n"
            "DATEISAM /home/tollgar/database/dateisam\n"
            "STAFISAM /home/tollgar/database/stafisam\n"
            "FORWISAM /home/tollgar/database/forwisam\n"
            "DISTISAM /home/tollgar/database/distisam\n"
            "HARDWARE_ANSWER_TIMEOUT 5\n");
        ASSERT_EQ(db_input_init(), 0);
        std::filesystem::create_directories(root.file("home/tollgar/record/Users"));
        std::filesystem::create_directories(root.file("tmp"));
    }
    void TearDown() override {
        platform::clock_use_real();
        db_input_close();
        ServerEngineTest::TearDown();
    }
    static _hard& current(const char* kind, const char* id) {
        _hard& r = *db_hard_record();
        r = devicetest::record(kind, "ROOM101", id);
        return r;
    }
    std::string file(const std::string& path) const {
        return std::filesystem::exists(root.file(path)) ? root.read(path) : "<none>";
    }
    int mode(const std::string& path) const {
        struct stat st {};
        return stat(root.file(path).c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
    // The message texts of the queued records of the command.
    std::vector<std::string> lines(const char* code) {
        std::vector<std::string> out;
        for (const _wtc& w : queued(code)) out.push_back(w.dwc_msg_buffer);
        return out;
    }
    // Answers the caller's next wait: once it sleeps, the answer is queued
    // and the fake clock moved on (or, with answer false, moved past the wait).
    static std::thread answer(WtcCommand command, bool give) {
        platform::clock_set_fake(1700000000);
        return std::thread([command, give] {
            while (platform::clock_watch_count() == 0) std::this_thread::yield();
            if (give) {
                command_wtc(WtcAction::add, command, WtcProcess::BB, WtcProcess::NS, long(getpid()),
                            0);
                platform::clock_advance_ms(600);
            } else {
                platform::clock_advance_ms(6000);
            }
        });
    }
};

TEST_F(ScriptRequests, MoQueuesItsFieldsAndWaitsForTheAnswer) {
    EXPECT_EQ(HardwareRequestWithReply(std::string(60, ' ').c_str(), 'Q', "P1", "D", "T", "S"), 0);
    EXPECT_TRUE(lines("mo").empty());

    std::thread t = answer(WtcCommand::mo, true);
    EXPECT_EQ(HardwareRequestWithReply("LOOKUP 42", 'Q', "1234", "DATA", "TABLE", "SEQ"), 1);
    t.join();
    const std::vector<_wtc> q = queued("mo");
    ASSERT_EQ(q.size(), 1u);  // the answer was taken away
    EXPECT_STREQ(q[0].dwc_msg_buffer, "LOOKUP 42");
    EXPECT_EQ(std::string(q[0].dwc_msg_source, 2), "NS");
    EXPECT_EQ(std::string(q[0].dwc_msg_destin, 2), "BB");
    EXPECT_EQ(q[0].dwc_expect_return, 1);
    EXPECT_EQ(q[0].dwc_baudrate, 'Q');
    EXPECT_EQ(q[0].dwc_return_pid, getpid());
    EXPECT_STREQ(q[0].dwc_sequence, "SEQ");
    EXPECT_EQ(std::string(q[0].dwc_from_pin, 4), "1234");
}

TEST_F(ScriptRequests, AnAnswerThatNeverComesEndsTheWaitWithZero) {
    std::thread t = answer(WtcCommand::mo, false);
    EXPECT_EQ(HardwareRequestWithReply("LOOKUP 43", 'Q', "", "", "", ""), 0);
    t.join();
    EXPECT_TRUE(enginetest::logged("HardwareRequestWithReply() no answer within 5 seconds"));
}

TEST_F(ScriptRequests, TapCacheLinesEscapeBlanksAndRefuseAPath) {
    HardwareRemoveTapCache("PAGER ONE");
    HardwareRemoveTapCache("                              ");
    HardwareRemoveTapCache("../etc");
    HardwareRemoveTapCache("A/B");
    const std::vector<std::string> l = lines("SC");
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0], std::string("/usr/bin/rm /home/tollgar/record/tap_rs232_cache/PAGER\\ ONE.*.") +
                        TimeShareGetNameDot() + "txt &");
    EXPECT_EQ(enginetest::count_logged("HardwareRemoveTapCache() refused"), 2);
    HardwareRequestIdCardImport();
    EXPECT_EQ(lines("SC").back(), "/home/tollgar/bin/tgfunctions -identicard &");
    EXPECT_EQ(queued("SC").back().dwc_priority[0], '0');  // priority 999
}

// The device reference list is asked of the functions program for the
// acting user, with the company's option when a company is set.
TEST_F(ScriptRequests, TheDeviceReferenceListIsAskedForTheActingUser) {
    string_copy_pad(acting_user.pin, "7731", int(sizeof acting_user.pin));
    HardwareRequestDeviceReferenceList();
    TimeShareSetName("acme");
    HardwareRequestDeviceReferenceList();
    TimeShareSetName("");
    const std::vector<_wtc> q = queued("SC");
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(std::string(q[0].dwc_msg_buffer),
              "/home/tollgar/bin/tgfunctions  -device_reference_list &");
    EXPECT_EQ(std::string(q[1].dwc_msg_buffer), std::string("/home/tollgar/bin/tgfunctions ") +
                                                    "-company acme  -device_reference_list &");
    for (const _wtc& w : q) {
        EXPECT_EQ(std::string(w.dwc_from_pin, 4), "7731");
        EXPECT_EQ(std::string(w.dwc_msg_source, 2), "NS");
        EXPECT_EQ(std::string(w.dwc_msg_destin, 2), "BB");
        EXPECT_EQ(w.dwc_return_pid, getpid());
    }
    acting_user = acting_user_state{};
}

// A deleted speaker's extension leaves the lists with the device's sign
// memberships and its own sign and audio groups; other kinds, and an
// extension that is not listed, leave everything as it was.
TEST_F(ScriptRequests, ARemovedSpeakerExtensionLeavesTheLists) {
    auto listed = [](int kind, const char* name) {
        _list* l = db_list_record();
        std::memset(l, 0, sizeof *l);
        std::memcpy(l->res_id, "ABC", 4);
        l->dls_kind = std::uint8_t(kind);
        string_copy_pad(l->dls_name, name, int(sizeof l->dls_name));
        EXPECT_GT(db_list_add(), 0);
    };
    const char* speakers[] = {"SPEAKER HALL \xC9", "SPEAKER GYM", "SIGN LOBBY"};
    for (const char* id : speakers) {
        listed(LIST_SIGN_GROUP, id);
        listed(LIST_AUDIO_GROUP, id);
        member(id, "ALL SPEAKERS");
    }
    listed(LIST_EXTENSION, "2001");
    listed(LIST_EXTENSION, "3003");
    const struct {
        const char* kind;
        const char* id;
        const char* extension;
        int removed;
        bool kept;            // the device's memberships and groups after the call
        const char* logged;   // the id as the log shows it (bytes above 127 escaped)
    } cases[] = {
        {"BETA-BRITE", "SIGN LOBBY", "3003", 0, true, nullptr},     // not a speaker
        {"CYBERD SPK", "SPEAKER GYM", "4004", 0, true, nullptr},    // extension not listed
        {"AND IP SGN", "SPEAKER HALL \xC9", "2001", 1, false,
         "SPEAKER HALL [\\xc9]"},                                    // the AND speaker sign
        {"CYBERD SPK", "SPEAKER GYM", "3003", 1, false, "SPEAKER GYM"},  // an IP speaker
        {"AND IP SGN", "SPEAKER HALL \xC9", "2001", 0, false, nullptr},  // gone already
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.id);
        const int extension_before = ListFindExtension(c.extension) > 0;
        EXPECT_EQ(HardwareCheckRemoveExtension(c.kind, c.id, c.extension), c.removed);
        EXPECT_EQ(ListFindExtension(c.extension) > 0, extension_before && !c.removed);
        EXPECT_EQ(db_signs_device_has_group(c.id), c.kept ? 1 : 0);
        EXPECT_EQ(ListFindSignGroup(c.id) > 0, c.kept);
        EXPECT_EQ(ListFindAudioGroup(c.id) > 0, c.kept);
        if (c.logged) {
            EXPECT_TRUE(enginetest::logged(std::string("HardwareCheckRemoveExtension() for "
                                                       "deviceid='") +
                                           c.logged + "' and extension=" + c.extension));
        }
    }
    // The sign keeps its lists and memberships through every call.
    EXPECT_EQ(db_signs_device_has_group("SIGN LOBBY"), 1);
    EXPECT_GT(ListFindSignGroup("SIGN LOBBY"), 0);
    EXPECT_EQ(HardwareCheckRemoveExtension(nullptr, "SIGN LOBBY", "3003"), 0);
}

TEST_F(ScriptRequests, TheMultifactorCodeIsSixDigitsInAPrivateFileAndNeverLogged) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        char code[7];
        HardwareMultifactorCode(code);
        ASSERT_EQ(std::strlen(code), 6u);
        for (char c : std::string(code)) ASSERT_TRUE(c >= '0' && c <= '9');
        seen.insert(code);
    }
    EXPECT_GT(seen.size(), 190u);

    _staff* s = db_staff_record();
    std::memset(s, 0, sizeof *s);
    string_copy_pad(s->dsf_pin, "1234", sizeof s->dsf_pin);
    string_copy_pad(s->dsf_email, "ann@example.org", sizeof s->dsf_email);
    HardwareSendMultifactorCode("login");
    const std::string file =
        "home/tollgar/record/Users/mf" + std::string(TimeShareGetName()) + ".1234.login.txt";
    const std::string code = this->file(file);
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(mode(file), 0600);
    ASSERT_EQ(lines("SC").size(), 1u);
    EXPECT_EQ(lines("SC")[0], "/home/tollgar/bin/tgmultifactor 'ann@example.org' '" + code + "' &");
    EXPECT_FALSE(enginetest::logged(code));
    // A contact that could leave its quotes is refused.
    string_copy_pad(s->dsf_email, "a'; rm -rf /", sizeof s->dsf_email);
    HardwareSendMultifactorCode("login");
    EXPECT_EQ(lines("SC").size(), 1u);
    EXPECT_TRUE(enginetest::logged("HardwareSendMultifactorCode() refused"));
}

TEST_F(ScriptRequests, MobileAppRemovalSkipsTestAppsAndReadsItsAnswer) {
    testsupport::RecordingSpawner spawner;
    _hard& h = current("MOBILE APP", "APP1");
    string_copy_pad(h.epage, "user@Test.example", sizeof h.epage);
    HardwareMobileDeleteFromDatabase();
    EXPECT_TRUE(spawner.starts().empty());
    string_copy_pad(h.epage, "user@example.org", sizeof h.epage);
    HardwareMobileDeleteFromDatabase();
    ASSERT_EQ(spawner.starts().size(), 1u);
    const std::vector<std::string> argv = spawner.starts()[0].argv;
    ASSERT_GE(argv.size(), 6u);
    EXPECT_EQ(argv[0], "/home/tollgar/bin/tgmobileapp");
    EXPECT_EQ(argv[1], "-delete");
    EXPECT_EQ(argv[3], "user@example.org");
    EXPECT_EQ(argv[4].rfind(root.path() + "/tmp/tgappery.", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(argv[4]));  // the answer file is gone again
    EXPECT_TRUE(enginetest::logged("Mobile Delete from Database response=Done."));
}

TEST_F(ScriptRequests, DefaultRulesAreAddedOnceAndOnlyForTheirKinds) {
    current("XML       ", "PANEL1");
    EXPECT_GT(HardwareCreateDefaultInputRules(), 0);
    auto rules = [] {
        std::vector<std::string> out;
        _input* in = db_input_record();
        for (int r = db_input_start_raw(); r > 0; r = db_input_next_raw())
            if (std::string(in->din_kind, 2) == "20")
                out.push_back(std::string(in->din_long_text) + " -> " +
                              std::string(in->din_location, 11));
        return out;
    };
    EXPECT_EQ(rules(), (std::vector<std::string>{
                           "*Restore * -> RESTORE    ", "*Alarm * -> ALARM      ",
                           "*Supervisory * -> SUPERVISORY", "*Trouble * -> TROUBLE    "}));
    current("XML       ", "PANEL1");
    EXPECT_NE(HardwareCreateDefaultInputRules(), 0);
    EXPECT_EQ(rules().size(), 4u);
    current("VIRTL SIGN", "SIGN1");
    EXPECT_NE(HardwareCreateDefaultInputRules(), 0);
    EXPECT_EQ(rules().size(), 4u);
    EXPECT_EQ(default_rules_kind("TGSA      "), 1);
    EXPECT_EQ(default_rules_kind("VIRTL SIGN"), 0);

    current("SOUNDINTEL", "SI1");
    HardwareCreateDefaultInputRules();
    EXPECT_EQ(rules().size(), 7u);
    EXPECT_GT(BannerFindMessage("SYSTEM.SOUND.INTELLIGENCE     ", "LF", "GLASS BREAK DETECTED"), 0);
    const _bann* b = db_bann_record();
    EXPECT_EQ(std::string(b->dbn_pin, 10), "SDS       ");
    EXPECT_EQ(b->dbn_duration, 300);
    EXPECT_EQ(b->dbn_limit_1196, 999);
    EXPECT_EQ(std::string(b->dbn_text, 44), "ACTIVE GLASS BREAK DETECTED: #lifesafetynote");
    EXPECT_GT(ListFindDirectory("SYSTEM.SOUND.INTELLIGENCE     "), 0);
}

}  // namespace
