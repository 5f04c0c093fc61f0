// A desk that hangs while it is connected (a frozen PC: the tgsign program
// stopped with SIGSTOP), as the operator meets it: tgserver on loopback with
// its engine, the tgsign program as a process of its own, the operator's
// launch, send and stop as their output says. What a desk took is "shown";
// what the hung desk did not take is named as its node not taking it (exit
// 1), however connected the server's rows say it is. Once it runs again it
// shows each alert once, also when its link was lost meanwhile and its sync
// gives its signs what they show (the alert the queue still owes it is not
// shown by the sync a second time).
//
// Every wait is for a line of the desk's log, the server's log or the
// queue, against a generous bound; the node wait of a command to the hung
// desk is made small, that of one the desk is to take ends when it took it,
// and nothing asserts that something was quick.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/server/server_harness.h"
#include "tests/support/eventually.h"
#include "tests/support/fault_proxy.h"
#include "tests/support/temp_root.h"
#include "tests/whole_road/tgsign_child.h"
#include "tests/whole_road/whole_road_fixture.h"

namespace {

using Strings = std::vector<std::string>;
using servertest::run_tool;
using wholeroad::count_of;

constexpr const char* kNode = "ROOM7";
constexpr const char* kSign = "ROOM7_VIRTL_SIGN_1";
// The accented alert as the desk's log writes it: the text as the sign
// holds it (Windows-1252), each byte beyond ASCII as an escape.
constexpr const char* kGasShown = "Gas leak in the caf[\\xe9]teria: keep the doors shut";

class FrozenDesk : public ::testing::Test {
  protected:
    void SetUp() override {
        db_ = root_.file("suite.db");
        for (const Strings& args :
             {Strings{"init", "--db", db_}, Strings{"node", "add", "--db", db_, kNode},
              Strings{"device", "add", "--db", db_, "--node", kNode, "--kind", "VIRTL SIGN"},
              Strings{"display", "--db", db_, "--sign", "scrolling"},
              Strings{"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
                      "Fire in hall B: leave by the north stairs"},
              Strings{"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "GAS", "--text",
                      "Gas leak in the caf\xC3\xA9teria: keep the doors shut"},
              Strings{"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "EVACUATE",
                      "--text", "Evacuate the east wing now"}})
            ASSERT_EQ(run_tool(args).status, 0) << args[0];
        // Silent clients are dropped only long after any test is done: the
        // link is lost when the test says so (the proxy's cut).
        ASSERT_TRUE(server_.start(db_, root_.file("server.log"), {"--idle-timeout", "600"}));
        ASSERT_TRUE(server_.wait_log("engine: running on", 1, 60000)) << server_.log();
        proxy_ = std::make_unique<testsupport::FaultProxy>(server_.port());
        root_.write("client/home/tollgar/tollgar.cfg",
                    std::string("HOSTNAME ") + kNode + "\nTGBANNER_ERROR_DELAY_RECONNECT 1\n");
        const std::string client = root_.file("client");
        // The client's runtime folder must be private, or Qt makes one of its
        // own in the system temp folder and leaves it there.
        std::filesystem::permissions(client, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        desk_ = std::make_unique<wholeroad::Child>(
            Strings{"-server_ip", "127.0.0.1", "-port", std::to_string(proxy_->port())},
            Strings{"TOLLGAR_ROOT=" + client, "XDG_CONFIG_HOME=" + client + "/config",
                    "XDG_RUNTIME_DIR=" + client, "QT_QPA_PLATFORM=offscreen"},
            root_.file("desk.out"));
        ASSERT_GT(desk_->pid(), 0);
        ASSERT_TRUE(synced(1)) << server_.log();
    }
    void TearDown() override {
        if (desk_ && frozen_) ::kill(desk_->pid(), SIGCONT);
        desk_.reset();
    }

    // The desk's log: one "New message" line for each display it carried out.
    std::string desk() const { return root_.read("desk.out"); }
    int shown_lines(const std::string& text) const {
        return count_of(desk(), "ENCRYPTED '" + text + "'");
    }
    bool desk_shows(const std::string& text) {
        return testsupport::eventually([&] { return shown_lines(text) >= 1; });
    }
    bool synced(int n) {
        return server_.wait_log(std::string("node ") + kNode +
                                    ": the engine's sync is complete, held deliveries go out",
                                n, 60000);
    }
    bool queue_empty() {
        return testsupport::eventually([&] {
            return run_tool({"queue", "--db", db_}).out.find("\n0 record(s) queued") !=
                   std::string::npos;
        });
    }
    void freeze() {
        ASSERT_EQ(::kill(desk_->pid(), SIGSTOP), 0);
        frozen_ = true;
    }
    void thaw() {
        ASSERT_EQ(::kill(desk_->pid(), SIGCONT), 0);
        frozen_ = false;
    }
    // Everything the desk was sent before is carried out: an alert queued now
    // comes after it, so its line in the desk's log comes after theirs.
    void settled(const std::string& sentinel) {
        ASSERT_TRUE(queue_empty());
        ASSERT_EQ(run_tool({"alert", "--db", db_, "--node", kNode, "--text", sentinel}).status, 0);
        ASSERT_TRUE(desk_shows(sentinel)) << desk();
    }
    servertest::ToolResult launch(const char* name, const Strings& more = {}) {
        Strings args = {"launch", "--db", db_, "--dir", "ALERTS", "--name", name};
        args.insert(args.end(), more.begin(), more.end());
        return run_tool(servertest::waiting_for_the_node(args));
    }

    testsupport::TempRoot root_;
    std::string db_;
    servertest::ServerProcess server_;
    std::unique_ptr<testsupport::FaultProxy> proxy_;
    std::unique_ptr<wholeroad::Child> desk_;
    bool frozen_ = false;
};

// The desk that takes its records is reported shown (launch, send) and the
// alert taken off (stop), exit 0. Frozen, it is still connected as the
// server's rows go, but it takes nothing: each command names its node as not
// taking its record and exits 1, never "shown". Thawed, it takes what was
// queued and shows each alert once.
TEST_F(FrozenDesk, WhatTheDeskTookIsShownAndWhatTheHungDeskDidNotTakeIsNamed) {
    const std::string columns =
        "1        VIRTL SIGN " + std::string(kSign) + "             -                     ";
    const auto fire = launch("FIRE");
    EXPECT_EQ(fire.status, 0) << fire.out << fire.err;
    EXPECT_NE(fire.out.find(", shown on 1 device of sign group ALL SIGNS:\n"), std::string::npos)
        << fire.out;
    EXPECT_NE(fire.out.find(std::string(kNode) + "           " + columns + "shown\n"),
              std::string::npos)
        << fire.out;
    EXPECT_TRUE(desk_shows("Fire in hall B: leave by the north stairs")) << desk();
    const auto sent =
        run_tool(servertest::waiting_for_the_node({"send", "--db", db_, "--code", "VB", "--device",
                                                   kSign, "--text", "3Doors close at noon"}));
    EXPECT_EQ(sent.status, 0) << sent.out << sent.err;
    EXPECT_NE(sent.out.find(columns + "shown\n"), std::string::npos) << sent.out;

    ASSERT_NO_FATAL_FAILURE(freeze());
    const std::string not_taken = "sent to node ROOM7, not taken (no answer for 1 s)\n";
    const struct {
        const char* what;
        Strings args;
    } commands[] = {
        {"launch", {"launch", "--db", db_, "--dir", "ALERTS", "--name", "GAS", "--node-wait", "1"}},
        {"launch --by-name",
         {"launch", "--db", db_, "--by-name", "SYSTEM ALERT DISK SPACE", "--node-wait", "1"}},
        {"send",
         {"send", "--db", db_, "--code", "VB", "--device", kSign, "--text", "4Use the west door",
          "--node-wait", "1"}},
        {"stop", {"stop", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--node-wait", "1"}},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        const auto r = run_tool(c.args);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find(columns + not_taken), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(" shown\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(" taken off\n"), std::string::npos) << r.out;
    }
    // Connected all the while, as the server's rows say.
    EXPECT_NE(run_tool({"nodes", "--db", db_}).out.find("127.0.0.1"), std::string::npos);

    ASSERT_NO_FATAL_FAILURE(thaw());
    ASSERT_TRUE(desk_shows("Use the west door")) << desk();
    ASSERT_NO_FATAL_FAILURE(settled("Quiet after the thaw"));
    const std::string log = desk();
    EXPECT_EQ(shown_lines(kGasShown), 1) << log;
    EXPECT_EQ(shown_lines("Use the west door"), 1) << log;
    EXPECT_EQ(shown_lines("Fire in hall B: leave by the north stairs"), 1) << log;
    EXPECT_EQ(count_of(server_.log(), std::string("node ") + kNode + " connected"), 1)
        << server_.log();
}

// The hung desk's link is lost while alerts wait for it (the server drops a
// silent client; here the network goes). When the desk runs again it
// connects anew and syncs: the sync gives its sign what it shows, and the
// alerts the queue still owes it come once each, never a second time from
// the sync.
TEST_F(FrozenDesk, AHungDeskWhoseLinkWasLostShowsEachAlertOnceWhenItRunsAgain) {
    ASSERT_EQ(launch("FIRE").status, 0);
    ASSERT_TRUE(desk_shows("Fire in hall B: leave by the north stairs")) << desk();
    ASSERT_NO_FATAL_FAILURE(freeze());
    for (const char* name : {"GAS", "EVACUATE"}) {
        const auto r = launch(name, {"--node-wait", "1"});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("sent to node ROOM7, not taken (no answer for 1 s)\n"),
                  std::string::npos)
            << r.out;
    }
    proxy_->cut();
    ASSERT_TRUE(server_.wait_log(
        std::string("node ") + kNode + ": the node's client ended; its engine is told", 1,
        60000))
        << server_.log();

    ASSERT_NO_FATAL_FAILURE(thaw());
    ASSERT_TRUE(synced(2)) << server_.log();
    ASSERT_TRUE(desk_shows("Evacuate the east wing now")) << desk();
    ASSERT_NO_FATAL_FAILURE(settled("Quiet after the sync"));
    const std::string log = desk();
    EXPECT_EQ(shown_lines(kGasShown), 1) << log;
    EXPECT_EQ(shown_lines("Evacuate the east wing now"), 1) << log;
    EXPECT_EQ(proxy_->connections(), 2);
}

}  // namespace
