// tgserver's database and message commands as an operator meets them: init
// makes what an installation starts with, every other command refuses a
// database that is not there (and makes none), a message goes only to a
// sign group that exists, a launch that reaches no device or whose group is
// gone says so, a launch nobody answers is withdrawn, and the server's node
// file lies with its data.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "database/isam/sqlite_engine.h"
#include "database/tables/core/table_support.h"
#include "database/tables/people/list.h"
#include "foundation/config.h"
#include "messages/lists.h"
#include "messages/message_requests.h"
#include "platform/clock.h"
#include "server/launch_report.h"
#include "server/message_commands.h"
#include "server/store.h"
#include "tests/server/server_harness.h"
#include "tests/support/alert_texts.h"
#include "tests/support/temp_root.h"

namespace {

using servertest::rows_holding;
using servertest::run_tool;
using Strings = std::vector<std::string>;

// Removes a sign group through the library's own list table (its indexes are
// the table engine's), as an installation without it would be.
void remove_sign_group(const testsupport::TempRoot& root, const std::string& db, const char* name) {
    isam_sqlite_set_path(db.c_str());
    root.write("lists.cfg", "LISTISAM LISTISAM\n");
    config_set_file(root.file("lists.cfg").c_str());
    for (int i = 0; i < 4; ++i) db_system_code[i] = 0;
    ASSERT_EQ(db_list_init(), 0);
    ASSERT_GT(ListFindSignGroup(name), 0);
    EXPECT_GE(db_list_delete(), 0);
    db_list_close();
    config_set_file(nullptr);
}

// The server's programs write their files under this test's root.
struct RootForChildren {
    explicit RootForChildren(const std::string& root) { setenv("TOLLGAR_ROOT", root.c_str(), 1); }
    ~RootForChildren() { unsetenv("TOLLGAR_ROOT"); }
};

class MessageCommands : public ::testing::Test {
  protected:
    void SetUp() override { db_ = root_.file("suite.db"); }
    std::string ok(const Strings& args) {
        const auto r = run_tool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    int queued() {
        ServerStore store;
        std::string error;
        EXPECT_TRUE(store.open(db_, &error)) << error;
        return int(store.queue_list().size());
    }
    // The node DESK1 with the one device (its kind, then --set fields), the
    // message ALERTS/FIRE ("FIRE IN HALL B") to ALL SIGNS, the server with its
    // engine (and the extra arguments), and the message launched: the engine
    // has answered, and the launch names the device with what became of it
    // there (`state`). No client connects as DESK1: a device only its node
    // shows waits for it (exit code 1), one the server serves itself (a
    // mobile player's push page) is shown. The server's programs write
    // under the root.
    void launch_fire_to(servertest::ServerProcess& server, const Strings& device,
                        const std::string& state, const Strings& serve = {},
                        const std::string& text = "FIRE IN HALL B") {
        root_.write("home/tollgar/public_html/browser_signs/.keep", "");
        ok({"init", "--db", db_});
        ok({"node", "add", "--db", db_, "DESK1"});
        Strings add = {"device", "add", "--db", db_, "--node", "DESK1", "--kind"};
        add.insert(add.end(), device.begin(), device.end());
        ok(add);
        ok({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text", text});
        ASSERT_TRUE(server.start(db_, root_.file("server.log"), serve));
        ASSERT_TRUE(server.wait_log("engine: running on", 1, 20000)) << server.log();
        const auto r = run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
        ASSERT_EQ(r.status, state == "shown" ? 0 : 1) << r.out << r.err << server.log();
        ASSERT_NE(r.out.rfind("launched ALERTS/FIRE: instance ", 0), std::string::npos) << r.out;
        ASSERT_NE(r.out.find(" " + state + "\n"), std::string::npos) << r.out;
    }
    testsupport::TempRoot root_;
    std::string db_;
};

TEST_F(MessageCommands, InitMakesWhatAnInstallationStartsWithOnce) {
    EXPECT_NE(ok({"init", "--db", db_}).find("sign group ALL SIGNS"), std::string::npos);
    // The sign group every sign is in, the system message of the
    // lost-connection notice with its text, and one message for every alert
    // the code raises: a server alert, a device alert of each kind that has
    // one, the lost clients.
    EXPECT_EQ(rows_holding(db_, "LISTISAM", "ALL SIGNS"), 1);
    EXPECT_EQ(rows_holding(db_, "BANNISAM", "CLIENT LOST SERVER CONNECTION"), 1);
    EXPECT_EQ(rows_holding(db_, "BANNISAM", "Connection to the server lost"), 1);
    for (const char* name :
         {"SYSTEM ALERT DISK SPACE", "SYSTEM ALERT RAID ARRAY", "SYSTEM ALERT SIGN      ",
          "SYSTEM ALERT PROJECTOR  ", "SYSTEM ALERT LUMICASTER LCD", "SYSTEM ALERT WCTP ",
          "SERVER LOST CLIENT CONNECTION", "SERVER LOST VANTREL CONNECTION"})
        EXPECT_EQ(rows_holding(db_, "BANNISAM", name), 1) << name;
    // A second init changes nothing.
    const auto again = run_tool({"init", "--db", db_});
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
    EXPECT_EQ(rows_holding(db_, "LISTISAM", "ALL SIGNS"), 1);
    // A message goes to ALL SIGNS unless it names another group.
    ok({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text", "Fire"});
}

// A mistyped --db names no database: each command says so, exits non-zero
// and leaves no file behind (no empty database that looks like a healthy,
// quiet system).
TEST_F(MessageCommands, EveryCommandButInitRefusesAMissingDatabaseAndMakesNothing) {
    const std::string missing = root_.file("sute.db");
    const std::vector<Strings> commands = servertest::commands_on(missing);
    for (const Strings& c : commands) {
        SCOPED_TRACE(c[0]);
        const auto r = run_tool(c);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("no database " + missing), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("tgserver init --db"), std::string::npos) << r.err;
    }
    for (const auto& e : std::filesystem::directory_iterator(root_.path()))
        ADD_FAILURE() << "left behind: " << e.path();
}

// The sign group of a message must be a sign group; a launch whose group is
// gone launches nothing, and one whose group holds no device says so.
TEST_F(MessageCommands, AMessageGoesOnlyToASignGroupAndALaunchSaysWhenItReachesNoDevice) {
    ok({"init", "--db", db_});
    ok({"node", "add", "--db", db_, "DESK1"});
    ok({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN"});
    for (const char* group : {"NO SUCH GROUP", "ALERTS"}) {
        // ALERTS is a message directory, not a sign group.
        if (std::string(group) == "ALERTS")
            ok({"list", "add", "--db", db_, "--kind", "2", "--name", "ALERTS"});
        const auto r = run_tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "X",
                                 "--text", "x", "--signs", group});
        EXPECT_EQ(r.status, 2) << group;
        EXPECT_NE(r.err.find(std::string("there is no sign group '") + group + "'"),
                  std::string::npos)
            << r.err;
    }
    ok({"list", "add", "--db", db_, "--kind", "1", "--name", "LOBBY"});
    ok({"list", "add", "--db", db_, "--kind", "1", "--name", "GYM"});
    ok({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "LOBBY DRILL", "--text",
        "Drill", "--signs", "LOBBY"});
    ok({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "GYM DRILL", "--text", "Drill",
        "--signs", "GYM"});

    servertest::ServerProcess server;
    ASSERT_TRUE(server.start(db_, root_.file("server.log"), {"--hold-ms", "100"}));
    ASSERT_TRUE(server.wait_log("engine: running on", 1, 20000)) << server.log();
    // No sign is in LOBBY: shown nowhere, and the operator is told.
    const auto nowhere =
        run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "LOBBY DRILL"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_NE(nowhere.err.find("reached no device: no sign is in its group 'LOBBY'"),
              std::string::npos)
        << nowhere.err;
    // The group of GYM DRILL is gone (a database of an older installation):
    // nothing is launched.
    remove_sign_group(root_, db_, "GYM");
    const int instances = rows_holding(db_, "BANNISAM", "GYM DRILL");
    const auto gone = run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "GYM DRILL"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find("the sign group 'GYM' of ALERTS/GYM DRILL does not exist; nothing "
                            "was launched"),
              std::string::npos)
        << gone.err;
    EXPECT_EQ(rows_holding(db_, "BANNISAM", "GYM DRILL"), instances);
    EXPECT_EQ(queued(), 0);
}

// The tools of the server keep the node file of the server's own node beside
// the database, whether or not the suite's home folder exists.
TEST_F(MessageCommands, TheServersNodeFileLiesWithItsData) {
    ASSERT_FALSE(std::filesystem::exists(root_.file("home/tollgar")));
    ok({"init", "--db", db_});
    const auto r = run_tool(
        {"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text", "Fire"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("SystemWriteNodeFile"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(root_.file("TGSERVER.dat")));
}

// A text alert launched to a mobile player (reached as a phone app, by its
// push file): the push page holds the alert's text, and no request is left
// in the queue for an SNPP daemon that does not run (logged instead).
TEST_F(MessageCommands, ALaunchGivesAMobilePlayerItsTextAndLeavesNothingQueued) {
    RootForChildren child_root(root_.path());
    servertest::ServerProcess server;
    ASSERT_NO_FATAL_FAILURE(launch_fire_to(
        server, {"MMPCMOBILE", "--set", "dhc_deviceid=PHONE1", "--set", "dhc_epage=carol"},
        "shown"));
    const std::string push = "home/tollgar/public_html/browser_signs/push.carol";
    EXPECT_EQ(root_.read(push).substr(0, 15), "FIRE IN HALL B^") << root_.read(push);
    EXPECT_EQ(queued(), 0);
    EXPECT_NE(server.log().find("No SNPP daemon (tgsnpp.0) runs"), std::string::npos)
        << server.log();
}

// What a launch says of a device whose system alert the engine queued for
// itself and has not recorded yet: the display that failed on it (a browser
// sign whose page could not be written) raised the alert and answered the
// launch before the engine's loop recorded it in the device's alarm status.
// The newest alert queued for a device decides, over its recorded status;
// a clear takes it out of trouble. Each case a mobile player (the server
// reaches it itself, so it is shown unless in trouble) and an instance of
// its own.
TEST_F(MessageCommands, ALaunchCountsADevicesAlertTheEngineHasNotRecordedYet) {
    ok({"init", "--db", db_});
    ok({"node", "add", "--db", db_, "DESK1"});
    const std::string alert = "SYSTEM ALERT SIGN", clear = "SYSTEM ALERT CLEAR";
    const struct Case {
        const char* id;
        int recorded;  // the device's alarm status
        Strings queued;  // the alerts queued about it, oldest first
        const char* state;
    } cases[] = {
        {"QUIET", 0, {}, "shown"},
        {"RAISED", 0, {alert}, "in trouble: 2 Trouble (raised, not recorded yet)"},
        {"RECORDED", 2, {}, "in trouble: 2 Trouble"},
        {"CLEARING", 2, {clear}, "shown"},
        {"OVER", 0, {alert, clear}, "shown"},
        {"AGAIN", 2, {clear, alert}, "in trouble: 2 Trouble (raised, not recorded yet)"},
    };
    std::vector<long> instances;
    {
        ServerStore store;
        std::string error;
        ASSERT_TRUE(store.open(db_, &error)) << error;
        long instance = 100;
        for (const Case& c : cases) {
            ServerDevice d;
            ASSERT_TRUE(store.add_device("DESK1", "MMPCMOBILE", &d, &error,
                                         [&](_hard& h, std::string*) {
                                             std::snprintf(h.deviceid, sizeof h.deviceid, "%-30s",
                                                           c.id);
                                             h.device_alarm_status = static_cast<signed char>(
                                                 c.recorded);
                                             return true;
                                         }))
                << error;
            for (const std::string& name : c.queued) {
                _wtc w{};
                std::memcpy(w.dwc_rec_type, "sA", 2);
                std::memcpy(w.dwc_msg_destin, "BB", 2);
                w.dwc_record_num = int32_t(d.recno);
                std::snprintf(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer, "%-30s", name.c_str());
                ASSERT_GT(store.queue(w), 0);
            }
            ASSERT_TRUE(store.note_reached(++instance, {d.recno}));
            // The server writes a mobile player's page itself: nothing was
            // queued for its node.
            ASSERT_TRUE(store.note_deliveries(instance, "BN", {}));
            instances.push_back(instance);
        }
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].id);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int rc = launch_report(db_, "ALERTS/FIRE", instances[i], "ALL SIGNS", 0);
        const std::string out = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        const bool shown = std::string(cases[i].state) == "shown";
        EXPECT_EQ(rc, shown ? 0 : 1) << out;
        EXPECT_NE(out.find(shown ? "shown on 1 device" : "shown on 0 devices"), std::string::npos)
            << out;
        EXPECT_NE(out.find(std::string(cases[i].id) + " "), std::string::npos) << out;
        EXPECT_NE(out.find(std::string(" ") + cases[i].state + "\n"), std::string::npos) << out;
    }
}

// A browser sign's page names the server by its own address when the
// configuration gives none (no TGBANNER_HYPERLINK_ADDRESS): with the sign's
// node not connected, the address serve listens on, never "UNKNOWN_IP".
TEST_F(MessageCommands, ABrowserSignsPageNamesTheAddressTheServerListensOn) {
    RootForChildren child_root(root_.path());
    servertest::ServerProcess server;
    ASSERT_NO_FATAL_FAILURE(
        launch_fire_to(server, {"BROWSSIGNF", "--set", "dhc_deviceid=HALLSCREEN"},
                       "queued: node DESK1 not connected", {"--listen", "127.0.0.1"}));
    const std::string page =
        root_.read("home/tollgar/public_html/browser_signs/BROWSER_SIGN_1.0.html");
    EXPECT_NE(page.find("FIRE IN HALL B"), std::string::npos) << page;
    // A text alert's page asks for no picture, so the address shows in
    // none of it; it is found all the same.
    EXPECT_EQ(page.find("UNKNOWN_IP"), std::string::npos) << page;
    EXPECT_EQ(server.log().find("cannot find servers address"), std::string::npos) << server.log();
}

// A message's text is kept whole, line by line as the record holds it (69
// characters and a NUL a line, the further lines in the second area), in
// the records' Windows-1252; the command refuses only what the record
// cannot hold, saying the limit, and a character Windows-1252 has not, with
// its position.
TEST_F(MessageCommands, AMessagesTextIsKeptWholeInTheRecordsLinesAndCharacterSet) {
    using testsupport::kLongAlertCp1252;
    ok({"init", "--db", db_});
    ok({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "GAS", "--text",
        testsupport::kLongAlertUtf8});
    const std::string text = kLongAlertCp1252;
    ASSERT_EQ(text.size(), size_t(testsupport::kLongAlertLength));
    for (size_t at = 0; at + 69 <= text.size(); at += 69) {
        SCOPED_TRACE(at);
        EXPECT_EQ(rows_holding(db_, "BANNISAM", text.substr(at, 69) + '\0'), 1);
    }
    // Not one C string over the lines' ends (the 70th character there).
    EXPECT_EQ(rows_holding(db_, "BANNISAM", text.substr(60, 20)), 0);
    EXPECT_EQ(rows_holding(db_, "BANNISAM", testsupport::kLongAlertUtf8), 0);

    // Five lines: 345 characters, and not one more.
    ok({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FULL", "--text",
        std::string(344, 'A') + "Z"});
    EXPECT_EQ(rows_holding(db_, "BANNISAM", std::string(68, 'A') + "Z"), 1);
    struct Refused {
        std::string text;
        const char* says;
    };
    const Refused refused[] = {
        {std::string(346, 'A'), "the text is longer than 345 characters (346)"},
        {"FIRE \xCE\xA9 HALL",
         "message add: character 6 ('\xCE\xA9', U+03A9) is not one of "
         "Windows-1252"},
        {"CAF\xC9", "message add: the text is not valid UTF-8: byte 4 (0xC9, character 4)"},
    };
    for (const Refused& r : refused) {
        const auto result = run_tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name",
                                      "REFUSED", "--text", r.text});
        EXPECT_EQ(result.status, 2) << r.says;
        EXPECT_NE(result.err.find(r.says), std::string::npos) << result.err;
    }
    EXPECT_EQ(rows_holding(db_, "BANNISAM", "REFUSED"), 0);
}

// The long text launched reaches a phone app's push page and a browser
// sign's page whole, each in the character set it names or is read in (the
// push page names none: UTF-8, as the operator typed it; the browser page
// says Windows-1252); the browser page of a text alert asks for no picture.
TEST_F(MessageCommands, ALongTextReachesThePushPageAndTheBrowserPageWhole) {
    RootForChildren child_root(root_.path());
    const std::string text = testsupport::kLongAlertCp1252;
    {
        servertest::ServerProcess server;
        ASSERT_NO_FATAL_FAILURE(launch_fire_to(
            server, {"MMPCMOBILE", "--set", "dhc_deviceid=PHONE1", "--set", "dhc_epage=carol"},
            "shown", {}, testsupport::kLongAlertUtf8));
        const std::string push = root_.read("home/tollgar/public_html/browser_signs/push.carol");
        const std::string typed = testsupport::kLongAlertUtf8;
        EXPECT_EQ(push.substr(0, typed.size() + 1), typed + "^") << push;
    }
    std::filesystem::remove_all(root_.file("home"));
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db_ + suffix);
    servertest::ServerProcess server;
    ASSERT_NO_FATAL_FAILURE(launch_fire_to(server, {"BROWSSIGNF", "--set", "dhc_deviceid=HALL"},
                                           "queued: node DESK1 not connected", {},
                                           testsupport::kLongAlertUtf8));
    const std::string page =
        root_.read("home/tollgar/public_html/browser_signs/BROWSER_SIGN_1.0.html");
    EXPECT_NE(page.find(">" + text + "</DIV>"), std::string::npos) << page;
    EXPECT_NE(page.find("charset='windows-1252'"), std::string::npos) << page;
    EXPECT_EQ(page.find("url("), std::string::npos) << page;
    EXPECT_EQ(page.find("/multimedia"), std::string::npos) << page;
}

// A launch nobody answers within its 15 seconds (no engine runs; the clock
// is driven by the answer's own pauses) is withdrawn: no request and no
// instance are left for an engine to show later.
TEST_F(MessageCommands, ALaunchNobodyAnswersIsWithdrawn) {
    ok({"init", "--db", db_});
    ok({"node", "add", "--db", db_, "DESK1"});
    ok({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN"});
    ok({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text", "Fire"});
    const int records = rows_holding(db_, "BANNISAM", "FIRE");
    platform::clock_set_fake(1800000000);
    MessageSetAnswerPause([](long ms) { platform::clock_advance_ms(ms); });
    std::vector<std::string> words = {"tgserver", "launch", "--db",   db_,
                                      "--dir",    "ALERTS", "--name", "FIRE"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    const int rc = tgserver_launch_command(int(words.size()), argv.data());
    const std::string err = testing::internal::GetCapturedStderr();
    MessageSetAnswerPause(nullptr);
    platform::clock_use_real();
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.find("the launch was withdrawn, nothing is shown"), std::string::npos) << err;
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(rows_holding(db_, "BANNISAM", "FIRE"), records);
}

}  // namespace
