// The whole road of an alert, as a user sees it: a real tgserver process on
// loopback and the desktop client in this process as tgsign runs it (the main
// dialog with its real engine thread, drawing off screen), driven by a fake
// monitor over the datagram exchange. Alerts queued with the server's command
// line reach the ticker at once and the list sign when timer 101 flushes it,
// with their sounds; a server killed and started again is reconnected to
// without losing or repeating an alert; Stop, Start and Close come from the
// monitor. The last test runs the tgsign program itself.
//
// A real server means real time: every wait is for an event against a
// generous deadline, with the GUI thread's messages flowing meanwhile, and
// nothing asserts that something was quick.
#include "tests/support/fault_proxy.h"
#include "tests/whole_road/whole_road_fixture.h"

namespace {

using namespace wholeroad;

TEST_F(WholeRoad, AlertsReachTheTickerAtOnceAndTheListSignWhenTimer101Flushes) {
    ASSERT_NO_FATAL_FAILURE(start_client());
    ASSERT_NO_FATAL_FAILURE(wait_connected());

    struct Alert {
        const char* text;
        int slot;
        const char* sound;
        const char* wave;
    };
    const Alert alerts[] = {
        {"LOCKDOWN: stay in your room", 1, "Y", "name:APP_LOCKDOWN"},
        // Another slot: the display names only its own line.
        {"Hall B is clear", 2, "P", "name:APP_ALL_CLEAR"},
    };
    Strings sounds;
    for (const Alert& a : alerts) {
        SCOPED_TRACE(a.text);
        const int64_t queued_at = platform::clock_monotonic_ms();
        alert(a.text, a.slot, a.sound);
        int64_t ticker_at = 0, list_at = 0;
        ASSERT_TRUE(await([&] {
            const int64_t now = platform::clock_monotonic_ms();
            if (!ticker_at && ticker_text() == std::string(a.text) + "    ") ticker_at = now;
            if (!list_at && list_lines() == Strings{a.text}) list_at = now;
            return ticker_at && list_at;
        })) << "ticker '"
            << ticker_text() << "'";
        // The list sign is filled by timer 101, set when the alert was shown:
        // never before a second after the operator queued it, never before the ticker.
        EXPECT_GE(list_at, queued_at + 1000);
        EXPECT_LE(ticker_at, list_at);
        std::printf("%s: ticker after %lld ms, list sign after %lld ms\n", a.text,
                    static_cast<long long>(ticker_at - queued_at),
                    static_cast<long long>(list_at - queued_at));
        sounds.push_back(a.wave);
        EXPECT_EQ(played(), sounds);
    }
    EXPECT_EQ(ticker_texts(), 2);
    // Read by the client and so removed from the queue.
    EXPECT_TRUE(await([&] { return queued() == 0; }));
    // The colours of the alerts (red on black by default) reached the ticker.
    EXPECT_EQ(ticker()->ticker()->GetTextColor(), 255u);
    EXPECT_EQ(ticker()->ticker()->GetBackgroundColor(), 0u);
}

// "tgserver page" to a desktop with a virtual pager: the pager window comes
// up with the pager tone, holds the pages in the order they were sent, each
// with the date and time it was sent, and lists them once the user views
// them; the pages are read off the server's queue.
TEST_F(WholeRoad, PagesReachThePagerWindowWithTheirTimeInTheOrderSent) {
    ASSERT_NO_FATAL_FAILURE(
        tool({"device", "add", "--db", db_, "--node", kNode, "--kind", "VIRTL PAGE"}));
    ASSERT_NO_FATAL_FAILURE(start_client());
    ASSERT_NO_FATAL_FAILURE(wait_connected());
    const Strings texts = {"Call the front office", "Bus 12 is late"};
    for (const std::string& text : texts)
        ASSERT_NO_FATAL_FAILURE(
            tool({"page", "--db", db_, "--node", kNode, "--text", text, "--pin", "1001"}));
    const auto pager = [&]() -> CVPagerDlg* {
        CWindowThread* t = dlg_->window_thread(CTellmarDlg::kPager);
        return t ? static_cast<CVPagerDlg*>(t->window()) : nullptr;
    };
    ASSERT_TRUE(await([&] { return pager() && pager()->pages().size() == 2; }));
    ASSERT_TRUE(await([&] { return queued() == 0; }));
    EXPECT_TRUE(CSystemTray::ShownOnScreen(pager()->widget()));
    EXPECT_EQ(played(), (Strings{"name:PAGERTONE", "name:PAGERTONE"}));
    // Each page as the window lists it: the date and time it was sent, two
    // blanks, its text.
    const std::regex stamped("[0-9]{2}-[A-Z]{3}-[0-9]{2} [0-9]{2}:[0-9]{2} [ap]m  (.*)");
    for (size_t i = 0; i < texts.size(); ++i) {
        std::smatch m;
        const std::string page = utf8(pager()->pages()[i]);
        ASSERT_TRUE(std::regex_match(page, m, stamped)) << page;
        EXPECT_EQ(m[1].str(), texts[i]);
    }
    // The user views them: the list shows the viewed pages, newest first.
    const std::vector<std::u16string> pending = pager()->pages();
    pager()->post(desktop::kWmCommand, CVPagerDlg::kViewNew);
    ASSERT_TRUE(await([&] { return pager()->list()->count() == 2; }));
    EXPECT_EQ(pager()->list()->lines(),
              (std::vector<QString>{QString::fromStdU16String(pending[1]),
                                    QString::fromStdU16String(pending[0])}));
    EXPECT_TRUE(pager()->pages().empty());
}

// From a new database (init, the node and its sign, as SetUp made it), the
// README's message commands show a launched message on the client; a
// message for a sign group that does not exist is refused with a clear
// message.
TEST_F(WholeRoad, FromANewDatabaseALaunchedMessageIsShownAndAMissingGroupIsRefused) {
    ASSERT_NO_FATAL_FAILURE(start_client());
    ASSERT_NO_FATAL_FAILURE(wait_connected());
    ASSERT_NO_FATAL_FAILURE(wait_synced());
    ASSERT_NO_FATAL_FAILURE(tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name",
                                  "FIRE", "--text", "FIRE IN HALL B"}));
    const auto launched = command({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    ASSERT_EQ(launched.status, 0) << launched.err << server_.log();
    EXPECT_NE(launched.out.find("launched ALERTS/FIRE: instance "), std::string::npos)
        << launched.out;
    EXPECT_TRUE(await([&] { return ticker_text().find("FIRE IN HALL B") != std::string::npos; }))
        << ticker_text();

    const auto refused =
        servertest::run_tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "NOWHERE",
                              "--text", "x", "--signs", "NO SUCH GROUP"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("there is no sign group 'NO SUCH GROUP'"), std::string::npos)
        << refused.err;
}

// A sign group added while the engine runs counts at once: "ALL VANTRELS"
// (every desktop sign), made after the engine started, takes the node's
// virtual sign, and a message launched to it is shown on the ticker.
TEST_F(WholeRoad, ASignGroupAddedWhileTheEngineRunsReachesTheDesktopAtOnce) {
    ASSERT_NO_FATAL_FAILURE(start_client());
    ASSERT_NO_FATAL_FAILURE(wait_connected());
    ASSERT_NO_FATAL_FAILURE(wait_synced());
    ASSERT_TRUE(server_logged("engine: running on")) << server_.log();
    ASSERT_NO_FATAL_FAILURE(
        tool({"list", "add", "--db", db_, "--kind", "1", "--name", "ALL VANTRELS"}));
    ASSERT_TRUE(server_logged("add for sign group ALL VANTRELS")) << server_.log();
    ASSERT_NO_FATAL_FAILURE(tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name",
                                  "DESKS", "--text", "Desks", "--signs", "ALL VANTRELS"}));
    const auto launched = command({"launch", "--db", db_, "--dir", "ALERTS", "--name", "DESKS"});
    ASSERT_EQ(launched.status, 0) << launched.err << server_.log();
    EXPECT_TRUE(await([&] { return ticker_text().find("Desks") != std::string::npos; }))
        << ticker_text() << server_.log();
}

TEST_F(WholeRoad, AKilledServerIsReconnectedToAndNoAlertIsLostOrShownTwice) {
    ASSERT_NO_FATAL_FAILURE(connect_and_show("Shelter in place", "N"));

    server_.kill_with(SIGKILL);
    alert("Stay away from windows", 1, "R");
    alert("Hall C is closed", 2, "U");
    EXPECT_EQ(queued(), 2);
    ASSERT_TRUE(server_.restart());

    // The client connects again by itself and gets both, in the order queued.
    ASSERT_NO_FATAL_FAILURE(wait_connected(2));
    ASSERT_TRUE(await([&] { return queued() == 0 && played().size() >= 3; }))
        << queued() << " queued, " << played().size() << " played\n"
        << server_.log();
    EXPECT_EQ(played(),
              (Strings{"name:APP_ACTIVE_THREAT", "name:APP_CLEAR", "name:APP_EMERGENCY"}));
    EXPECT_TRUE(ticker_shows("Hall C is closed"));
    EXPECT_TRUE(list_shows({"Hall C is closed"}));
    // The first alert is not shown again: the two queued meanwhile replaced
    // it before the node was quiet after its sync.
    EXPECT_EQ(ticker_texts(), 3);
    EXPECT_EQ(count_of(server_.log(), std::string("node ") + kNode + " connected"), 2);
}

// The server's engine killed twice while the node's sync waits for it: the
// first time an engine that hung (stopped) holding the node's sync, which
// the server then answers itself; the second time the next engine, killed
// once it was given the node's sync (before or after its answer: both must
// hold). Each new engine is given the node's sync, and every alert is shown
// exactly once, counted once the queue is empty and the last engine has
// answered.
TEST_F(WholeRoad, TheEngineKilledTwiceWhileTheNodeSyncsLosesAndRepeatsNoAlert) {
    ASSERT_NO_FATAL_FAILURE(connect_and_show("Shelter in place", "N"));
    const int64_t client = dlg_->own_window_handle();
    ASSERT_TRUE(server_logged("engine: running on"));
    // The engine that runs now: the last one the server started.
    const auto engine_pid = [&] { return server_.engine_pid(); };
    const auto kill_engine = [&](pid_t engine, int n) {
        ASSERT_GT(engine, 0) << server_.log();
        ASSERT_EQ(::kill(engine, SIGKILL), 0);
        ASSERT_TRUE(server_logged("ended by signal 9", n)) << server_.log();
    };
    const std::string node = std::string("node ") + kNode;

    // The engine hangs; the node syncs again (Stop, Start) with an alert
    // waiting, and its sync is queued for the hung engine.
    const pid_t first = engine_pid();
    ASSERT_GT(first, 0);
    ASSERT_EQ(::kill(first, SIGSTOP), 0);
    alert("Alert one", 1, "R");
    ASSERT_TRUE(monitor_->send(client, "_CORLIX_CLIENT_STOP_", 0, 0));
    ASSERT_TRUE(await([&] { return dlg_->start_enabled() && !dlg_->stop_in_progress(); }));
    const int queued_syncs =
        count_of(server_.log(), node + ": sync requested, queued for the engine");
    ASSERT_TRUE(monitor_->send(client, "_CORLIX_CLIENT_START_", 0, 0));
    ASSERT_TRUE(server_logged(node + ": sync requested, queued for the engine", queued_syncs + 1))
        << server_.log();
    // The first kill: the server answers the sync the engine held.
    kill_engine(first, 1);
    ASSERT_TRUE(server_logged(node + ": the engine is gone; the server answers the node's sync"))
        << server_.log();
    alert("Alert two", 2, "U");
    // The second kill: the new engine, once it was given the node's sync.
    ASSERT_TRUE(server_logged("a new engine; the node's sync goes to it")) << server_.log();
    const pid_t second = engine_pid();
    ASSERT_NE(second, first);
    kill_engine(second, 2);
    alert("Alert three", 3, "P");
    ASSERT_TRUE(server_logged("engine: running on", 3)) << server_.log();

    // Quiet: nothing queued, and every sync given to an engine answered by
    // it or by the server.
    const auto answered = [&] {
        const std::string log = server_.log();
        return count_of(log, "sync requested, queued for the engine") +
                   count_of(log, "a new engine; the node's sync goes to it") ==
               count_of(log, "the engine's sync is complete") +
                   count_of(log, "the server answers the node's sync");
    };
    ASSERT_TRUE(await([&] {
        return count_of(server_.log(), "a new engine; the node's sync goes to it") >= 2 &&
               answered() && queued() == 0 && played().size() >= 4;
    })) << server_.log();
    // Each alert's sound once (the sign windows were made anew by the
    // Start, so their own counts begin again there).
    EXPECT_EQ(played(), (Strings{"name:APP_ACTIVE_THREAT", "name:APP_CLEAR", "name:APP_EMERGENCY",
                                 "name:APP_ALL_CLEAR"}))
        << server_.log();
    EXPECT_TRUE(ticker_shows("Alert three")) << ticker_text();
    EXPECT_EQ(count_of(server_.log(), "ended by signal 9"), 2);
}

// With LOST_CONNECTION_NOTIFY on (as run.sh runs the server), the sync gives
// the ticker its notice: a killed server shows it while the server is down.
// When the server is back the notice gives way to the alert the signs showed
// before (an alert sent once, which nothing on the server sends again): the
// ticker and the list sign show it again, once, without its tone; and the
// next alert is shown once.
TEST_F(WholeRoad, AKilledServerShowsTheNoticeThenTheAlertAgainAndTheNextAlertFollowsOnce) {
    // The server reads the notify key from this test's configuration file
    // (the harness runs it in this test's root).
    server_.kill_with(SIGTERM);
    root_->write("home/tollgar/tollgar.cfg", std::string("HOSTNAME ") + kNode +
                                                 "\nTGBANNER_ERROR_DELAY_RECONNECT 1"
                                                 "\nLOST_CONNECTION_NOTIFY 1\n");
    ASSERT_TRUE(server_.restart());
    ASSERT_NO_FATAL_FAILURE(connect_and_show("Shelter in place", "N"));
    const int shown = ticker_texts();

    server_.kill_with(SIGKILL);
    const int64_t killed_at = platform::clock_monotonic_ms();
    ASSERT_TRUE(ticker_shows("Connection to the server lost")) << ticker_text();
    std::printf("notice on the ticker %lld ms after the server was killed\n",
                static_cast<long long>(platform::clock_monotonic_ms() - killed_at));
    EXPECT_EQ(ticker_texts(), shown + 1);

    EXPECT_TRUE(list_shows({"Connection to the server lost"}));

    ASSERT_TRUE(server_.restart());
    ASSERT_NO_FATAL_FAILURE(wait_connected(2));
    // The link is back: the notice gives way to the alert shown before.
    ASSERT_TRUE(ticker_shows("Shelter in place")) << ticker_text();
    EXPECT_TRUE(list_shows({"Shelter in place"}));
    EXPECT_EQ(ticker_texts(), shown + 2);
    EXPECT_EQ(played(), (Strings{"name:APP_ACTIVE_THREAT"}));
    // The syncs went through the server's engine, whose answer carried the
    // notice (formatted from the system message init made).
    EXPECT_TRUE(
        server_logged(std::string("node ") + kNode + ": sync requested, queued for the engine"))
        << server_.log();

    alert("Stay away from windows", 1, "R");
    ASSERT_TRUE(ticker_shows("Stay away from windows")) << ticker_text();
    ASSERT_TRUE(await([&] { return queued() == 0; }));
    EXPECT_TRUE(list_shows({"Stay away from windows"}));
    EXPECT_EQ(ticker_texts(), shown + 3);
    EXPECT_EQ(played(), (Strings{"name:APP_ACTIVE_THREAT", "name:APP_CLEAR"}));
}

// An operator alert (`tgserver alert`: the server keeps no message of it)
// is on the desk again when its client starts again (the PC restarted),
// also over a launched message the server shows again at the sync, and
// after the server's engine is killed (-9; serve gives the node's sync to
// the next engine, which shows the launched message again): the ticker and
// the list sign show it again, without its tone.
TEST_F(WholeRoad, AnOperatorAlertIsShownAgainAfterTheClientRestartsAndTheEngineIsKilled) {
    const std::string text =
        "\xC3\x89vacuez l'aile est par l'escalier nord, pas par la caf\xC3\xA9t\xC3\xA9ria";
    ASSERT_NO_FATAL_FAILURE(start_client());
    ASSERT_NO_FATAL_FAILURE(wait_connected());
    ASSERT_NO_FATAL_FAILURE(wait_synced());
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "DRILL", "--text",
          "Fire drill at noon"});
    tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "DRILL"});
    ASSERT_TRUE(ticker_shows("Fire drill at noon")) << ticker_text();
    ASSERT_NO_FATAL_FAILURE(alert(text, 1, "N"));
    ASSERT_TRUE(ticker_shows(text));
    ASSERT_TRUE(list_shows({text}));
    ASSERT_TRUE(await([&] { return queued() == 0; }));

    // The client restarted: the drill comes again with the sync, then the
    // alert over it.
    ASSERT_NO_FATAL_FAILURE(close_client());
    ASSERT_NO_FATAL_FAILURE(start_client());
    ASSERT_NO_FATAL_FAILURE(wait_connected(2));
    EXPECT_TRUE(await([&] { return ticker_texts() == 2 && ticker_text() == text + "    "; }))
        << ticker_texts() << " [" << ticker_text() << "]\n" << server_.log();
    EXPECT_TRUE(list_shows({text}));

    // The engine killed: the next one is given the node's sync and shows the
    // drill again; the alert goes over it again.
    const int texts = ticker_texts();
    const pid_t engine = server_.engine_pid();
    ASSERT_GT(engine, 0) << server_.log();
    ASSERT_EQ(::kill(engine, SIGKILL), 0);
    ASSERT_TRUE(server_logged("engine: running on", 2)) << server_.log();
    EXPECT_TRUE(
        await([&] { return ticker_texts() == texts + 2 && ticker_text() == text + "    "; }))
        << ticker_texts() << " [" << ticker_text() << "]\n" << server_.log();
    EXPECT_TRUE(list_shows({text}));
    EXPECT_EQ(played(), (Strings{"name:APP_ACTIVE_THREAT"}));
}

// An operator alert the operator cleared while the desk's client was down
// does not come back, not even for a moment: once the client is served
// again and quiet (two of its polls answered with a keep-alive after the
// queue emptied), the ticker got the clear alone and never showed the
// alert.
TEST_F(WholeRoad, AnOperatorAlertClearedWhileTheClientWasDownDoesNotComeBack) {
    testsupport::FaultProxy proxy(server_.port());
    const auto keep_alives = [&] { return count_of(proxy.trace(), " dwc_rec_type=\"BK"); };
    const std::string text = "Lockdown: stay in your room, lock the door and keep away from it";
    ASSERT_NO_FATAL_FAILURE(start_client(proxy.port()));
    ASSERT_NO_FATAL_FAILURE(wait_connected());
    ASSERT_NO_FATAL_FAILURE(alert(text, 1, "N"));
    ASSERT_TRUE(ticker_shows(text));
    ASSERT_TRUE(await([&] { return queued() == 0; }));

    ASSERT_NO_FATAL_FAILURE(close_client());
    const std::string id = std::string(kNode) + "_VIRTL_SIGN_1";
    // Queued for the node, which is gone (or going: the server may not have
    // read the close yet): no device took it (exit 1).
    const auto cleared = servertest::run_tool(
        {"send", "--db", db_, "--code", "VB", "--device", id, "--set", "dwc_message_type=2"});
    EXPECT_EQ(cleared.status, 1) << cleared.out << cleared.err;
    EXPECT_NE(cleared.err.find("send: device " + id + " is not known to have taken it"),
              std::string::npos)
        << cleared.err;

    ASSERT_NO_FATAL_FAILURE(start_client(proxy.port()));
    bool shown = false;
    const auto watch = [&] {
        shown = shown || ticker_text().find("Lockdown") != std::string::npos;
        for (const std::string& line : list_lines())
            shown = shown || line.find("Lockdown") != std::string::npos;
    };
    ASSERT_NO_FATAL_FAILURE(wait_connected(2));
    ASSERT_TRUE(await([&] {
        watch();
        return ticker_texts() >= 1 && queued() == 0;
    }));
    const int idle = keep_alives();
    ASSERT_TRUE(await([&] {
        watch();
        return keep_alives() >= idle + 2;
    })) << proxy.trace();
    EXPECT_FALSE(shown) << "[" << ticker_text() << "]";
    EXPECT_EQ(ticker_texts(), 1);
    EXPECT_EQ(played(), (Strings{"name:APP_ACTIVE_THREAT"}));
}

TEST_F(WholeRoad, StopStartAndCloseFromTheMonitor) {
    ASSERT_NO_FATAL_FAILURE(connect_and_show("Drill at ten", "["));
    const int64_t client = dlg_->own_window_handle();

    // Stop: the engine lets go of the server and the sign windows close.
    ASSERT_TRUE(monitor_->send(client, "_CORLIX_CLIENT_STOP_", 0, 0));
    ASSERT_TRUE(await([&] {
        return dlg_->start_enabled() && !dlg_->stop_in_progress() && ticker() == nullptr &&
               list_sign() == nullptr;
    }));
    EXPECT_TRUE(server_logged(std::string("node ") + kNode + ": closed"));
    // The node's last session ended: serve queued its engine an "ID", which
    // the engine takes in its own time. Only the alert below may be left.
    ASSERT_TRUE(await([&] { return queued() == 0; }));
    // The client closed its connection itself: its engine logs a leave,
    // never a client that stopped answering.
    EXPECT_TRUE(server_logged(std::string("Client '") + kNode + "' left")) << server_.log();
    EXPECT_EQ(count_of(server_.log(), "not responding"), 0) << server_.log();
    // Its devices are reported as what happened to them, not as a fault.
    EXPECT_TRUE(
        server_logged(std::string("Device record 1 of node ") + kNode + " reported disconnected"))
        << server_.log();
    EXPECT_EQ(count_of(server_.log(), "is not connected"), 0) << server_.log();

    // An alert queued while stopped waits on the server ...
    alert("Drill is over", 1, "P");
    EXPECT_EQ(queued(), 1);
    // ... and is shown once Start has connected again.
    ASSERT_TRUE(monitor_->send(client, "_CORLIX_CLIENT_START_", 0, 0));
    ASSERT_NO_FATAL_FAILURE(wait_connected(2));
    ASSERT_TRUE(ticker_shows("Drill is over"));
    EXPECT_TRUE(list_shows({"Drill is over"}));
    EXPECT_TRUE(await([&] { return queued() == 0; }));
    EXPECT_EQ(played(), (Strings{"name:APP_NOTIFICATION", "name:APP_ALL_CLEAR"}));

    // Close: CLOSED comes back with the exit code the monitor gave.
    ASSERT_TRUE(monitor_->send(client, "_CORLIX_CLIENT_CLOSE_", 7, 0));
    ASSERT_TRUE(await([&] { return dlg_->window_destroyed(); }));
    testsupport::MonitorDatagram m;
    ASSERT_TRUE(monitor_->receive(m, 10000));
    EXPECT_EQ(m.name, "_CORLIX_CLIENT_CLOSED_");
    EXPECT_EQ(m.wparam, 7);
    EXPECT_EQ(m.lparam, ::getpid());
    EXPECT_TRUE(server_logged(std::string("node ") + kNode + ": closed", 2));
}

// The program itself, in a process of its own (off screen): it reports to
// its monitor, connects and syncs, handles an alert, and closes on request.
TEST_F(WholeRoad, TheTgsignProgramRunsTheRoadAndClosesOnRequest) {
    const std::string child_root = root_->path() + "/client";
    testsupport::TempRoot* r = root_.get();
    r->write("client/home/tollgar/tollgar.cfg", std::string("HOSTNAME ") + kNode + "\n");
    setenv("XDG_CONFIG_HOME", (child_root + "/config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::SpawnOptions options;
    options.stdout_path = root_->file("tgsign.out");
    options.stderr_to_stdout = true;
    {
        const testsupport::ScopedEnv client_root("TOLLGAR_ROOT", child_root);
        child_ = platform::spawn_process(
            {TGSIGN_PATH, "-server_ip", "127.0.0.1", "-port", std::to_string(server_.port()),
             "-windowhandle", std::to_string(kMonitorHandle)},
            options);
    }
    ASSERT_GT(child_, 0);

    testsupport::MonitorDatagram m;
    ASSERT_TRUE(monitor_->receive(m, 30000));
    EXPECT_EQ(m.name, "_CORLIX_CLIENT_READY_");
    EXPECT_EQ(m.wparam, child_);
    const int64_t client = m.lparam;
    const std::string node = std::string("node ") + kNode;
    ASSERT_TRUE(server_logged(node + " connected")) << server_.log() << r->read("tgsign.out");
    ASSERT_TRUE(server_logged(node + ": sync requested")) << server_.log();

    alert("Fire drill in five minutes", 1, "U");
    // Delivered (the client's next poll confirmed it) and handled: the
    // program's log lines go to its standard error too.
    EXPECT_TRUE(await([&] { return queued() == 0; }));
    EXPECT_TRUE(await([&] {
        return r->read("tgsign.out").find("New message 'VIRTL SIGN'") != std::string::npos;
    })) << r->read("tgsign.out");

    ASSERT_TRUE(monitor_->send(client, "_CORLIX_CLIENT_CLOSE_", 9, 0));
    ASSERT_TRUE(monitor_->receive(m, 30000)) << r->read("tgsign.out");
    EXPECT_EQ(m.name, "_CORLIX_CLIENT_CLOSED_");
    EXPECT_EQ(m.wparam, 9);
    EXPECT_EQ(m.lparam, child_);
    EXPECT_TRUE(await([&] { return !platform::process_alive(child_); }));
    EXPECT_TRUE(server_logged(node + ": closed"));
    child_ = 0;
}

// A device the operator removes is gone from the workstation's screen: its
// window closes and the Sign Log says which device went; a sign added again
// brings its window back. (The engine tells the node: the node's sync went
// through it.)
TEST_F(WholeRoad, ARemovedDevicesWindowClosesAndTheLogSaysSo) {
    ASSERT_NO_FATAL_FAILURE(
        tool({"device", "add", "--db", db_, "--node", kNode, "--kind", "VIRTL PAGE"}));
    ASSERT_NO_FATAL_FAILURE(start_client());
    ASSERT_NO_FATAL_FAILURE(wait_connected());
    auto pager = [&] { return dlg_->window_thread(CTellmarDlg::kPager); };
    ASSERT_TRUE(await([&] { return pager() != nullptr; }));
    auto logged = [&](const std::string& text) {
        for (const std::string& line : dlg_->sign_log())
            if (line.find(text) != std::string::npos) return true;
        return false;
    };

    const std::string sign_id = std::string(kNode) + "_VIRTL_SIGN_1";
    ASSERT_NO_FATAL_FAILURE(tool({"device", "remove", "--db", db_, "--device", sign_id}));
    EXPECT_TRUE(await([&] { return ticker() == nullptr && list_sign() == nullptr; }));
    EXPECT_TRUE(await([&] {
        return logged("Device " + sign_id + " removed by the server: the sign window is closed.");
    }));
    EXPECT_NE(pager(), nullptr);  // the pager stays

    // A sign given to the node again shows its window and its alerts.
    ASSERT_NO_FATAL_FAILURE(
        tool({"device", "add", "--db", db_, "--node", kNode, "--kind", "VIRTL SIGN"}));
    EXPECT_TRUE(await([&] { return ticker() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(alert("Back on the sign", 1, "P"));
    EXPECT_TRUE(ticker_shows("Back on the sign")) << ticker_text();

    const std::string page_id = std::string(kNode) + "_VIRTL_PAGE_2";
    ASSERT_NO_FATAL_FAILURE(tool({"device", "remove", "--db", db_, "--device", page_id}));
    EXPECT_TRUE(await([&] { return pager() == nullptr; }));
    EXPECT_TRUE(await([&] {
        return logged("Device " + page_id + " removed by the server: the pager window is closed.");
    }));
    EXPECT_NE(ticker(), nullptr);  // the sign stays
}

// The server's commands that the road leans on: the display command knows
// only the two signs, and an alert takes every sound letter, 'K' to 'a' (six
// of them are no letters), and nothing else: a digit would name a line.
// Texts beyond ASCII, as the operator types them (UTF-8), show in the
// windows as written: a launched message of 209 characters (its 70th and
// 140th too), an alert on the ticker and the list sign, and a page in the
// pager window, each read from its widget.
TEST_F(WholeRoad, TextsBeyondASCIIShowInTheWindowsAsWritten) {
    ASSERT_NO_FATAL_FAILURE(
        tool({"device", "add", "--db", db_, "--node", kNode, "--kind", "VIRTL PAGE"}));
    ASSERT_NO_FATAL_FAILURE(start_client());
    ASSERT_NO_FATAL_FAILURE(wait_connected());
    const std::string text = testsupport::kLongAlertUtf8;
    ASSERT_NO_FATAL_FAILURE(
        tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "GAS", "--text", text}));
    ASSERT_NO_FATAL_FAILURE(wait_synced());
    const auto launched = command({"launch", "--db", db_, "--dir", "ALERTS", "--name", "GAS"});
    ASSERT_EQ(launched.status, 0) << launched.err << server_.log();
    EXPECT_TRUE(await([&] { return ticker_text().find(text) != std::string::npos; }))
        << ticker_text();

    const std::string alert_text =
        "CAF\xC3\x89 20\xC2\xB0"
        "C \xC3\x9C"
        "BER \xE2\x82\xAC 5";
    ASSERT_NO_FATAL_FAILURE(alert(alert_text, 1, "N"));
    EXPECT_TRUE(ticker_shows(alert_text)) << ticker_text();
    EXPECT_TRUE(list_shows({alert_text}));

    ASSERT_NO_FATAL_FAILURE(
        tool({"page", "--db", db_, "--node", kNode, "--text", alert_text, "--pin", "1001"}));
    const auto pager = [&]() -> CVPagerDlg* {
        CWindowThread* t = dlg_->window_thread(CTellmarDlg::kPager);
        return t ? static_cast<CVPagerDlg*>(t->window()) : nullptr;
    };
    ASSERT_TRUE(await([&] { return pager() && pager()->pages().size() == 1; }));
    const std::string page = utf8(pager()->pages()[0]);
    EXPECT_EQ(page.substr(page.size() - alert_text.size()), alert_text) << page;
}

TEST_F(WholeRoad, TheServerCommandsOfTheRoadCheckTheirArguments) {
    for (const char* sign : {"scrolling", "list"})
        EXPECT_EQ(servertest::run_tool({"display", "--db", db_, "--sign", sign}).status, 0) << sign;
    for (const Strings& bad :
         {Strings{"display", "--db", db_, "--sign", "ticker"}, Strings{"display", "--db", db_},
          Strings{"display", "--sign", "list"},
          Strings{"display", "--db", db_, "--sign", "list", "extra"}})
        EXPECT_EQ(servertest::run_tool(bad).status, 2) << bad.back();

    auto sound = [&](const std::string& letter) {
        return servertest::run_tool(
                   {"alert", "--db", db_, "--node", kNode, "--text", "t", "--sound", letter})
            .status;
    };
    for (const char* letter : {"K", "M", "N", "[", "\\", "`", "a"})
        EXPECT_EQ(sound(letter), 0) << letter;
    for (const char* letter : {"J", "b", "1", "z", "KL", ""}) EXPECT_EQ(sound(letter), 2) << letter;
    EXPECT_EQ(queued(), 7);
}

}  // namespace
