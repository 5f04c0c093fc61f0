// The whole road's fixture: a real tgserver process on loopback and the
// desktop client in this process as tgsign runs it (the main dialog with its
// real engine thread), driven by a fake monitor over the datagram exchange.
// whole_road_test.cpp runs it off screen and reads the windows' texts; the
// screen tests (tests/screen/) run it on a real X server and read what the
// windows draw.
//
// A real server means real time: every wait is for an event against a
// generous deadline, with the GUI thread's messages flowing meanwhile, and
// nothing asserts that something was quick.
//
// Threads: the test's main thread, which is the GUI thread.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "desktop/bridge.h"
#include "desktop/monitor_link.h"
#include "desktop/scrolling_vsign_dlg.h"
#include "desktop/system_tray.h"
#include "desktop/tellmar_dlg.h"
#include "desktop/vpager_dlg.h"
#include "desktop/vsign_dlg.h"
#include "desktop/window_thread.h"
#include "engine/node/delivery_memory.h"
#include "foundation/config.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/sound.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/server/server_harness.h"
#include "tests/support/alert_texts.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_monitor.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_root.h"

namespace wholeroad {

using std::chrono::seconds;
using Strings = std::vector<std::string>;

inline constexpr int64_t kMonitorHandle = 7001;
inline constexpr const char* kNode = "ROOM101";

// Handles the GUI thread's messages until the condition holds; false when it
// did not within the limit (a bound on waiting for other processes only).
inline bool await(const std::function<bool()>& done, seconds limit = testsupport::kWaitLimit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return done();
        pump_until(done, 1);  // one round: blocks at most a moment for new events
    }
    return true;
}

inline int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

inline std::string utf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}

// The root of a client run in this process as the node, on real time; it
// tries the server again a second after a failure (the road waits for that
// after a lost server).
inline std::unique_ptr<testsupport::TempRoot> client_root(const std::string& node) {
    qt_app();
    auto root = make_desktop_root();
    forget_node_name();
    root->write("home/tollgar/tollgar.cfg",
                "HOSTNAME " + node + "\nTGBANNER_ERROR_DELAY_RECONNECT 1\n");
    platform::clock_use_real();
    bridge::reset();
    // A new client run remembers no work-queue record, as a new tgsign does:
    // the last test's server (a database of its own, its record numbers
    // from 1) may have queued the same records in the same second, which
    // would be skipped as repeats.
    delivery_memory_reset();
    return root;
}

class WholeRoad : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = client_root(kNode);
        platform::sound_set_player(&sound_);

        db_ = root_->file("suite.db");
        ASSERT_NO_FATAL_FAILURE(tool({"init", "--db", db_}));
        ASSERT_NO_FATAL_FAILURE(tool({"node", "add", "--db", db_, kNode}));
        ASSERT_NO_FATAL_FAILURE(
            tool({"device", "add", "--db", db_, "--node", kNode, "--kind", "VIRTL SIGN"}));
        // The server has the clients show the scrolling sign: the ticker gets
        // every alert at once and the (hidden) list sign its lines a second later.
        ASSERT_NO_FATAL_FAILURE(tool({"display", "--db", db_, "--sign", "scrolling"}));
        // The server as scripts/run.sh runs it: with its engine, which
        // answers the node's syncs.
        ASSERT_TRUE(server_.start(db_, root_->file("server.log")));
        const std::string folder = desktop::monitor_runtime_dir();
        ASSERT_FALSE(folder.empty());
        monitor_ = std::make_unique<testsupport::FakeMonitor>(folder, kMonitorHandle);
    }

    void TearDown() override {
        if (child_ > 0) ::kill(child_, SIGKILL);
        if (dlg_ && !dlg_->window_destroyed()) dlg_->OnClose();
        dlg_.reset();
        monitor_.reset();
        server_.kill_with(SIGTERM);
        platform::sound_set_player(nullptr);
        forget_desktop_root();
        forget_node_name();
        root_.reset();
    }

    // An operator's command, run while the GUI thread's messages flow: a
    // launch, stop or send waits for the node to take its record, which the
    // client in this process does only once its windows took the display.
    // One that gives no node wait waits for that event (waiting_for_the_node).
    servertest::ToolResult command(const Strings& args) {
        auto run = std::async(std::launch::async, [words = servertest::waiting_for_the_node(args)] {
            return servertest::run_tool(words);
        });
        // run_tool's own bound ends it: no second limit here.
        await([&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
              seconds(120));
        return run.get();
    }
    void tool(const Strings& args) {
        const auto r = command(args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    void alert(const std::string& text, int slot, const std::string& sound) {
        tool({"alert", "--db", db_, "--node", kNode, "--text", text, "--slot", std::to_string(slot),
              "--sound", sound});
    }
    // Records still on the server's work queue (-1 when it cannot be read).
    int queued() {
        const auto r = servertest::run_tool({"queue", "--db", db_});
        const size_t at = r.out.rfind('\n', r.out.size() - 2);
        return r.status == 0 ? std::atoi(r.out.c_str() + (at == std::string::npos ? 0 : at + 1))
                             : -1;
    }
    bool server_logged(const std::string& text, int n = 1) {
        return await([&] { return count_of(server_.log(), text) >= n; });
    }

    // The client as tgsign's main starts it, with this test's monitor;
    // against the server, or another port (a proxy).
    void start_client(int port = 0) {
        dlg_ = std::make_unique<CTellmarDlg>();
        dlg_->Create({"-server_ip", "127.0.0.1", "-port",
                      std::to_string(port ? port : server_.port()), "-windowhandle",
                      std::to_string(kMonitorHandle)});
        testsupport::MonitorDatagram m;
        ASSERT_TRUE(monitor_->receive(m, 10000));
        EXPECT_EQ(m.name, "_CORLIX_CLIENT_READY_");
        EXPECT_EQ(m.wparam, ::getpid());
    }
    // The client closed from its monitor, as a PC shut down closes it.
    void close_client() {
        ASSERT_TRUE(monitor_->send(dlg_->own_window_handle(), "_CORLIX_CLIENT_CLOSE_", 0, 0));
        ASSERT_TRUE(await([&] { return dlg_->window_destroyed(); }));
        testsupport::MonitorDatagram m;
        ASSERT_TRUE(monitor_->receive(m, 10000));
        ASSERT_EQ(m.name, "_CORLIX_CLIENT_CLOSED_");
        dlg_.reset();
    }
    // Connected, synced, and the scrolling sign up.
    void wait_connected(int connection = 1) {
        const std::string node = std::string("node ") + kNode;
        ASSERT_TRUE(server_logged(node + ": sync requested", connection)) << server_.log();
        ASSERT_TRUE(await([&] { return ticker() != nullptr; }));
    }
    // The engine answered the node's sync (the nth): a launch from now on is
    // handed to the node, not left to the sync, and is reported shown once
    // the node took it.
    void wait_synced(int sync = 1) {
        ASSERT_TRUE(server_logged(std::string("node ") + kNode +
                                      ": the engine's sync is complete, held deliveries go out",
                                  sync))
            << server_.log();
    }

    // The client connected, and a first alert shown and confirmed: once the
    // client's next poll has told the server it read the record, nothing is
    // in flight.
    void connect_and_show(const std::string& text, const std::string& sound) {
        ASSERT_NO_FATAL_FAILURE(start_client());
        ASSERT_NO_FATAL_FAILURE(wait_connected());
        ASSERT_NO_FATAL_FAILURE(alert(text, 1, sound));
        ASSERT_TRUE(ticker_shows(text));
        ASSERT_TRUE(await([&] { return queued() == 0; }));
    }

    CScrollingVSignDlg* ticker() const {
        CWindowThread* t = dlg_->window_thread(CTellmarDlg::kScrollingSign);
        return t ? static_cast<CScrollingVSignDlg*>(t->window()) : nullptr;
    }
    CVSignDlg* list_sign() const {
        CWindowThread* t = dlg_->window_thread(CTellmarDlg::kListSign);
        return t ? static_cast<CVSignDlg*>(t->window()) : nullptr;
    }
    std::string ticker_text() const {
        CScrollingVSignDlg* s = ticker();
        return s ? utf8(s->ticker()->GetScrollText()) : std::string();
    }
    Strings list_lines() const {
        Strings lines;
        if (CVSignDlg* l = list_sign())
            for (const std::u16string& line : l->lines()) lines.push_back(utf8(line));
        return lines;
    }
    // Displays that reached the ticker (each alert once).
    int ticker_texts() const {
        CScrollingVSignDlg* s = ticker();
        return s ? s->texts_received() : 0;
    }
    bool ticker_shows(const std::string& text) {
        return await([&] { return ticker_text() == text + "    "; });
    }
    bool list_shows(const Strings& lines) {
        return await([&] { return list_lines() == lines; });
    }
    Strings played() const { return sound_.played(); }

    std::unique_ptr<testsupport::TempRoot> root_;
    platform::RecordingSoundSink sound_;
    servertest::ServerProcess server_;
    std::string db_;
    std::unique_ptr<testsupport::FakeMonitor> monitor_;
    std::unique_ptr<CTellmarDlg> dlg_;
    pid_t child_ = 0;
};

}  // namespace wholeroad
