// The main dialog: start-up, the exchange with the monitor, Stop, Start and
// Close with their flags, the version-mismatch handling and the watchdog.
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QTimer>
#include <QWidget>

#include "desktop/system_tray.h"
#include "desktop/window_thread.h"
#include "engine/bridge/gui_bridge.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/support/fake_monitor.h"

namespace {

using MainDialogTest = DesktopTest;
using Args = std::vector<std::string>;

TEST_F(MainDialogTest, StartUpPostsReadyAndStartsTheEngine) {
    testsupport::FakeMonitor monitor(runtime(), 4242);
    CTellmarDlg& d = start({"-server_ip", "10.1.2.3", "-WindowHandle", "4242", "-port", "6520"});
    testsupport::MonitorDatagram m;
    ASSERT_TRUE(monitor.receive(m, 2000));
    EXPECT_EQ(m.name, "_CORLIX_CLIENT_READY_");
    EXPECT_EQ(m.wparam, ::getpid());
    EXPECT_EQ(m.lparam, d.own_window_handle());
    EXPECT_EQ(d.monitor_window(), 4242);
    EXPECT_EQ(monitor_window_handle, 4242);
    RecordingEngine e = recording_engine();
    EXPECT_EQ(e.created, 1);
    EXPECT_EQ(e.resumed, 1);
    ASSERT_EQ(e.starts.size(), 1u);
    EXPECT_EQ(e.starts[0], (Args{"-server_ip", "10.1.2.3", "-port", "6520"}));
    EXPECT_FALSE(d.start_enabled());
    EXPECT_TRUE(d.stop_enabled());
    EXPECT_NE(d.window_thread(CTellmarDlg::kPortError), nullptr);
    EXPECT_NE(d.window_thread(CTellmarDlg::kPortWarning), nullptr);
    EXPECT_FALSE(d.widget()->isVisible());
    EXPECT_EQ(d.home_page_link(), "http://10.1.2.3/~tollgar/");
}

TEST_F(MainDialogTest, WithoutOptionsNothingIsPostedAndTheEngineEndsAtOnce) {
    testsupport::FakeMonitor monitor(runtime(), 4242);
    CTellmarDlg& d = start({});
    testsupport::MonitorDatagram m;
    EXPECT_FALSE(monitor.receive(m, 0));
    EXPECT_EQ(recording_engine().created, 1);
    EXPECT_TRUE(recording_engine().starts[0].empty());
    EXPECT_TRUE(pump_until([] { return !recording_engine_running(); }));
    EXPECT_FALSE(d.timer_active(102));  // no process id: no watchdog
    // Closing still works; no CLOSED goes anywhere.
    d.OnClose();
    EXPECT_TRUE(d.window_destroyed());
    EXPECT_FALSE(monitor.receive(m, 0));
}

// 27 entries would be needed; the engine takes 19. Whole pairs are kept in
// order, and what does not fit is dropped (and logged), never overflowing.
TEST_F(MainDialogTest, ArgumentVectorNeverOverflows) {
    CTellmarDlg& d =
        start({"-server_ip",     "s",  "-detect_ip",         "a",  "-detect_port",       "b",
               "-detect_mode",   "c",  "-detect_font",       "d",  "-detect_color",      "e",
               "-detect_pixels", "f",  "-detect_message",    "g",  "-detect_ams",        "h",
               "-port",          "p",  "-send_data_timeout", "t1", "-recv_data_timeout", "t2",
               "-config",        "cf", "-tgupdate"});
    Args v = d.banner_arguments();
    ASSERT_EQ(v.size(), 19u);
    EXPECT_EQ(v[0], "-server_ip");
    EXPECT_EQ(v[16], "-detect_ams");
    EXPECT_EQ(v[17], "h");
    EXPECT_EQ(v[18], "-tgupdate");
    EXPECT_EQ(recording_engine().starts[0], v);
}

// The answer time-out reaches the engine, after the options before it.
TEST_F(MainDialogTest, TheAnswerTimeOutGoesToTheEngine) {
    CTellmarDlg& d = start({"-server_ip", "s", "-answer_timeout", "20", "-port", "p"});
    EXPECT_EQ(d.banner_arguments(),
              (Args{"-server_ip", "s", "-port", "p", "-answer_timeout", "20"}));
}

TEST_F(MainDialogTest, StopAndStartFromTheMonitor) {
    testsupport::FakeMonitor monitor(runtime(), 4242);
    CTellmarDlg& d = start({"-server_ip", "h", "-windowhandle", "4242"});
    ASSERT_TRUE(monitor.send(d.own_window_handle(), "_CORLIX_CLIENT_STOP_", 0, 0));
    ASSERT_TRUE(pump_until(
        [&] { return recording_engine().exit_requests == 1 && !d.stop_in_progress(); }));
    EXPECT_FALSE(recording_engine_running());
    EXPECT_TRUE(d.start_enabled());
    EXPECT_FALSE(d.stop_enabled());
    // The serial-port windows are not started again after a Stop.
    EXPECT_EQ(d.window_thread(CTellmarDlg::kPortError), nullptr);
    EXPECT_EQ(d.window_thread(CTellmarDlg::kPortWarning), nullptr);

    ASSERT_TRUE(monitor.send(d.own_window_handle(), "_CORLIX_CLIENT_START_", 0, 0));
    ASSERT_TRUE(pump_until([] { return recording_engine().created == 2; }));
    EXPECT_EQ(recording_engine().starts[1], (Args{"-server_ip", "h"}));
    EXPECT_TRUE(recording_engine_running());
    EXPECT_FALSE(d.start_enabled());
}

TEST_F(MainDialogTest, CloseFromTheMonitorReportsItsExitCode) {
    testsupport::FakeMonitor monitor(runtime(), 4242);
    CTellmarDlg& d = start({"-server_ip", "h", "-windowhandle", "4242"});
    testsupport::MonitorDatagram m;
    ASSERT_TRUE(monitor.receive(m, 2000));  // READY
    ASSERT_TRUE(monitor.send(d.own_window_handle(), "_CORLIX_CLIENT_CLOSE_", 7, 0));
    ASSERT_TRUE(pump_until([&] { return d.window_destroyed(); }));
    ASSERT_TRUE(monitor.receive(m, 2000));
    EXPECT_EQ(m.name, "_CORLIX_CLIENT_CLOSED_");
    EXPECT_EQ(m.wparam, 7);
    EXPECT_EQ(m.lparam, ::getpid());
    EXPECT_FALSE(recording_engine_running());
    // The bridge no longer reaches the dialog.
    EXPECT_FALSE(bridge::main_dialog().valid());
    EXPECT_EQ(bridge::GuiSignLogAppend("after close"), 0);
    // The registry record holds the list-sign flag.
    uint32_t type = 0;
    std::string data;
    ASSERT_TRUE(platform::registry_get(kTellmarStateKey, "Parameters", &type, &data));
    EXPECT_EQ(data.size(), 4u);
}

TEST_F(MainDialogTest, MessagesOfUnknownNamesAndBadFormsAreIgnored) {
    testsupport::FakeMonitor monitor(runtime(), 4242);
    CTellmarDlg& d = start({"-server_ip", "h", "-windowhandle", "4242"});
    monitor.send_raw(d.own_window_handle(), "_CORLIX_CLIENT_STOP_ x y");
    monitor.send(d.own_window_handle(), "SOMETHING_ELSE", 0, 0);
    pump_until([] { return false; }, 4);
    EXPECT_EQ(recording_engine().exit_requests, 0);
    EXPECT_TRUE(recording_engine_running());
}

// The engine reports the mismatch from its own thread; the handler stops that
// very thread, so the notice must not keep the engine waiting for the handler.
TEST_F(MainDialogTest, VersionMismatchStopsTheEngineWithoutWaitingForItself) {
    testsupport::FakeMonitor monitor(runtime(), 4242);
    CTellmarDlg& d = start({"-server_ip", "h", "-windowhandle", "4242"});
    testsupport::MonitorDatagram m;
    ASSERT_TRUE(monitor.receive(m, 2000));  // READY
    const int64_t before = platform::clock_monotonic_ms();
    ASSERT_TRUE(recording_engine_run([] { GuiBannerVersionMismatch(); }, false));
    ASSERT_TRUE(pump_until(
        [&] { return recording_engine().exit_requests == 1 && !d.stop_in_progress(); }));
    EXPECT_EQ(platform::clock_monotonic_ms(), before);  // no ten-second give-up
    EXPECT_FALSE(recording_engine_running());
    EXPECT_EQ(recording_engine().created, 1);  // no restart was asked for
    ASSERT_TRUE(monitor.receive(m, 2000));
    EXPECT_EQ(m.name, "_CORLIX_CLIENT_BANNER_SOFTWARE_VERSION_MISMATCH_");
    EXPECT_EQ(m.wparam, 0);
    EXPECT_EQ(m.lparam, 0);
}

// Start during a Stop restarts the engine once the old one has ended.
TEST_F(MainDialogTest, StartDuringStopRestartsAfterwards) {
    CTellmarDlg& d = start({"-server_ip", "h"});
    QTimer::singleShot(0, [&] { d.OnButtonStart(); });
    d.OnButtonStop();
    EXPECT_EQ(recording_engine().created, 2);
    EXPECT_TRUE(recording_engine_running());
    EXPECT_FALSE(d.restart_requested());
}

// A Stop that gave up after ten seconds with a restart pending leaves no
// restart request behind that would swallow every later Start.
TEST_F(MainDialogTest, TimedOutStopClearsThePendingRestart) {
    CTellmarDlg& d = start({"-server_ip", "h"});
    recording_engine_set_stubborn(true);
    QTimer::singleShot(0, [&] {
        d.OnButtonStart();
        EXPECT_TRUE(d.restart_requested());
        platform::clock_advance_ms(10001);
    });
    d.OnButtonStop();
    EXPECT_FALSE(d.restart_requested());
    EXPECT_FALSE(d.stop_in_progress());
    EXPECT_EQ(recording_engine().created, 1);
    // Once the engine lets go, Stop and Start work again.
    recording_engine_set_stubborn(false);
    d.OnButtonStop();
    EXPECT_FALSE(recording_engine_running());
    d.OnButtonStart();
    EXPECT_EQ(recording_engine().created, 2);
}

TEST_F(MainDialogTest, CloseDuringStopClosesWhenTheStopEnds) {
    testsupport::FakeMonitor monitor(runtime(), 4242);
    CTellmarDlg& d = start({"-server_ip", "h", "-windowhandle", "4242"});
    QTimer::singleShot(0, [&] {
        d.OnButtonStart();  // a restart request ...
        d.OnButtonClose();  // ... that the close drops
    });
    d.OnButtonStop();
    ASSERT_TRUE(pump_until([&] { return d.window_destroyed(); }));
    EXPECT_EQ(recording_engine().created, 1);
    testsupport::MonitorDatagram m;
    ASSERT_TRUE(monitor.receive(m, 2000));  // READY
    ASSERT_TRUE(monitor.receive(m, 2000));
    EXPECT_EQ(m.name, "_CORLIX_CLIENT_CLOSED_");
    EXPECT_EQ(m.wparam, 0);
}

TEST_F(MainDialogTest, WatchdogIgnoreKeepsTheWatchdogOff) {
    write_config("WATCHDOG_IGNORE 1\n");
    CTellmarDlg& d = start({"-parent_process_id", std::to_string(::getpid())});
    EXPECT_FALSE(d.timer_active(102));
}

int pidfd_of(pid_t pid) {
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

// The watchdog holds the monitor's process from the start; when it ends, the
// configured monitor program is started again and the client closes.
TEST_F(MainDialogTest, WatchdogStartsTheMonitorAgainWhenItDies) {
    testsupport::FakeMonitor notify(runtime(), 777);
    setenv("TG_FAKE_MONITOR_NOTIFY", notify.path().c_str(), 1);
    write_config(std::string("MONITOR_PROGRAM ") + TG_FAKE_MONITOR + "\n");
    platform::SpawnOptions o;
    const pid_t first = platform::spawn_process({TG_FAKE_MONITOR}, o);
    ASSERT_GT(first, 0);
    testsupport::MonitorDatagram m;
    ASSERT_TRUE(notify.receive(m, 10000));
    EXPECT_EQ(m.wparam, first);

    testsupport::FakeMonitor monitor(runtime(), 4242);
    CTellmarDlg& d = start(
        {"-server_ip", "h", "-windowhandle", "4242", "-parent_process_id", std::to_string(first)});
    EXPECT_TRUE(d.timer_active(102));
    platform::clock_advance_ms(500);
    desktop::pump_messages();
    EXPECT_FALSE(d.window_destroyed());  // still alive: nothing happens

    const int pidfd = pidfd_of(first);
    ::kill(first, SIGKILL);
    pollfd p{pidfd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    ::close(pidfd);
    platform::clock_advance_ms(500);
    ASSERT_TRUE(pump_until([&] { return d.window_destroyed(); }));
    ASSERT_TRUE(notify.receive(m, 10000));
    EXPECT_EQ(m.name, "FAKE_MONITOR_STARTED");
    EXPECT_NE(m.wparam, first);
    ::kill(pid_t(m.wparam), SIGKILL);
    unsetenv("TG_FAKE_MONITOR_NOTIFY");
}

TEST_F(MainDialogTest, ListSignFlagComesFromTheRegistry) {
    {
        CTellmarDlg& d = start({});
        EXPECT_EQ(d.list_sign_flag(), 1);  // no record: 1, and written at once
        uint32_t type = 0;
        std::string data;
        ASSERT_TRUE(platform::registry_get(kTellmarStateKey, "Parameters", &type, &data));
        EXPECT_EQ(type, uint32_t(platform::RegistryType::binary));
        EXPECT_EQ(data, std::string("\x01\0\0\0", 4));
    }
    ASSERT_TRUE(platform::registry_set(kTellmarStateKey, "Parameters",
                                       uint32_t(platform::RegistryType::binary),
                                       std::string("\0\0\0\0", 4)));
    dlg_.reset();
    recording_engine_reset();
    CTellmarDlg& d2 = start({});
    EXPECT_EQ(d2.list_sign_flag(), 0);
    EXPECT_EQ(GuiChosenSignIsList(), 0);
}

TEST(HomePage, OnlyPlainHostsMakeALink) {
    struct Case {
        const char* server;
        const char* link;
    } cases[] = {
        {"10.0.0.5", "http://10.0.0.5/~tollgar/"},
        {"server-1.example.org", "http://server-1.example.org/~tollgar/"},
        {"::1", "http://[::1]/~tollgar/"},
        {"", nullptr},
        {"host;xdg-open evil", nullptr},
        {"host/../../x", nullptr},
        {"user@host", nullptr},
        {"-rf", nullptr},
        {"h\"ost", nullptr},
    };
    for (const Case& c : cases) {
        std::string url;
        EXPECT_EQ(home_page_url(c.server, &url), c.link != nullptr) << c.server;
        if (c.link) {
            EXPECT_EQ(url, c.link);
        }
    }
}

}  // namespace

namespace {

TEST_F(MainDialogTest, DebugOptionShowsTheTrayIconAndADoubleClickTheWindow) {
    CSystemTray::set_tray_available_for_tests(1);
    CTellmarDlg& d = start({"-debug"});
    EXPECT_FALSE(d.tray()->hidden());
    EXPECT_FALSE(d.widget()->isVisible());
    d.post(desktop::kWmApp + 100, 14, kWmLButtonDblClk);
    desktop::pump_messages();
    EXPECT_TRUE(d.widget()->isVisible());
    d.post(desktop::kWmApp + 100, 14, 0x0202);  // a single click does nothing
    desktop::pump_messages();
    EXPECT_TRUE(d.widget()->isVisible());
    d.post(desktop::kWmApp + 100, 14, kWmLButtonDblClk);
    desktop::pump_messages();
    EXPECT_FALSE(d.widget()->isVisible());
    // The monitor's debug-off request removes the icon.
    d.send(desktop::register_window_message("_CORLIX_CLIENT_DEBUG_"), 0);
    EXPECT_TRUE(d.tray()->hidden());
    CSystemTray::set_tray_available_for_tests(-1);
}

// Without a notification area "-debug" shows the dialog itself, a minimise
// keeps it on the screen, and the monitor's debug switch hides and shows it.
TEST_F(MainDialogTest, WithoutATrayDebugShowsTheDialogAndItStaysReachable) {
    CSystemTray::set_tray_available_for_tests(0);
    CTellmarDlg& d = start({"-debug"});
    EXPECT_TRUE(d.widget()->isVisible());
    d.OnSysCommand(0xF020);  // SC_MINIMIZE
    desktop::pump_messages();
    EXPECT_TRUE(d.widget()->isVisible());
    EXPECT_TRUE(d.widget()->isMinimized());
    const unsigned debug = desktop::register_window_message("_CORLIX_CLIENT_DEBUG_");
    d.send(debug, 0);
    EXPECT_FALSE(d.widget()->isVisible());
    d.send(debug, 1);
    EXPECT_TRUE(d.widget()->isVisible());
    CSystemTray::set_tray_available_for_tests(-1);
}

TEST_F(MainDialogTest, WithoutDebugTheTrayIconStaysAway) {
    CSystemTray::set_tray_available_for_tests(1);
    CTellmarDlg& d = start({"-nodebug"});
    EXPECT_TRUE(d.tray()->hidden());
    EXPECT_FALSE(d.tray()->icon_visible());
    CSystemTray::set_tray_available_for_tests(-1);
}

}  // namespace

namespace {

// A session end runs the close path without telling the monitor.
TEST_F(MainDialogTest, SessionEndClosesWithoutPostingClosed) {
    testsupport::FakeMonitor monitor(runtime(), 4242);
    CTellmarDlg& d = start({"-server_ip", "h", "-windowhandle", "4242"});
    testsupport::MonitorDatagram m;
    ASSERT_TRUE(monitor.receive(m, 2000));  // READY
    d.post(desktop::kWmEndSession, 1);
    ASSERT_TRUE(pump_until([&] { return d.window_destroyed(); }));
    EXPECT_FALSE(recording_engine_running());
    EXPECT_FALSE(monitor.receive(m, 0));
}

}  // namespace

namespace {

// SIGTERM (a logout, a service stop, a script's kill) runs the session end:
// a log line, the settings saved, the engine stopped, the window gone; the
// signal's own handling is back once the dialog has gone.
TEST_F(MainDialogTest, SigtermRunsTheSessionEnd) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        CTellmarDlg& d = start({"-server_ip", "h"});
        EXPECT_TRUE(recording_engine_running());
        // The list sign chosen and not saved yet.
        GuiVirtualSignShow();
        ASSERT_EQ(d.list_sign_flag(), 1);
        platform::registry_delete(kTellmarStateKey, "Parameters");
        uint32_t type = 0;
        std::string data;
        ASSERT_EQ(::raise(signal), 0);
        ASSERT_TRUE(pump_until([&] { return d.window_destroyed(); }));
        EXPECT_FALSE(recording_engine_running());
        EXPECT_TRUE(platform::registry_get(kTellmarStateKey, "Parameters", &type, &data));
        EXPECT_EQ(data, std::string("\x01\x00\x00\x00", 4));
        bool logged = false;
        for (const std::string& line : d.sign_log())
            logged |= line.find(std::string("tgsign received SIG") + sigabbrev_np(signal)) !=
                      std::string::npos;
        EXPECT_TRUE(logged);
        dlg_.reset();
    }
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A signal to a script's process group and the script's own clean-up kill
// come together: the second arrives while the first one's session end waits
// for the threads. It is logged and ignored, and the application is told to
// quit once, after the end has saved the settings and stopped everything.
TEST_F(MainDialogTest, ASecondEndSignalDuringTheSessionEndIsIgnored) {
    CTellmarDlg& d = start({"-server_ip", "h"});
    GuiVirtualSignShow();
    ASSERT_TRUE(pump_until([&] { return d.window_thread(CTellmarDlg::kListSign) != nullptr; }));
    platform::registry_delete(kTellmarStateKey, "Parameters");
    int quits = 0;
    bool ended_first = false;
    d.set_destroyed_handler([&] {
        ++quits;
        std::string data;
        uint32_t type = 0;
        ended_first = !recording_engine_running() &&
                      d.window_thread(CTellmarDlg::kListSign) == nullptr &&
                      d.window_thread(CTellmarDlg::kPortError) == nullptr &&
                      platform::registry_get(kTellmarStateKey, "Parameters", &type, &data);
    });
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_TRUE(pump_until([&] { return d.window_destroyed(); }));
    desktop::pump_messages();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(ended_first);
    int received = 0, ignored = 0;
    for (const std::string& line : d.sign_log()) {
        received += line.find("tgsign received SIGTERM: saving") != std::string::npos;
        ignored += line.find("tgsign received SIGINT while ending: ignored.") != std::string::npos;
    }
    EXPECT_EQ(received, 1);
    EXPECT_EQ(ignored, 1);
}

// An end signal while a Stop waits: the session end waits for the Stop,
// then runs the close path whole before the application is told to quit.
TEST_F(MainDialogTest, AnEndSignalDuringAStopEndsTheSessionWhenTheStopIsDone) {
    CTellmarDlg& d = start({"-server_ip", "h"});
    int quits = 0;
    bool ended_first = false;
    d.set_destroyed_handler([&] {
        ++quits;
        ended_first = !d.stop_in_progress() && !recording_engine_running() &&
                      d.window_thread(CTellmarDlg::kPortWarning) == nullptr;
    });
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    d.OnButtonStop();
    ASSERT_TRUE(pump_until([&] { return d.window_destroyed(); }));
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(ended_first);
}

// A signal that whoever started the client ignored (nohup, a script's
// background job) stays ignored.
TEST_F(MainDialogTest, AnEndSignalIgnoredAtStartStaysIgnored) {
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGINT, &ignore, &before), 0);
    CTellmarDlg& d = start({"-server_ip", "h"});
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_DFL);  // the others are caught
    d.OnClose();
    dlg_.reset();
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    ::sigaction(SIGINT, &before, nullptr);
}

}  // namespace
