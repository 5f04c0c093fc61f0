// The engine-to-window bridge: letter strings to lines and sounds, the joined
// ticker text, the one-second delivery of the last display command of a
// burst, the shared display settings and the forwarding to the windows.
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>
#include <cstring>

#include "desktop/log_view.h"
#include "desktop/port_windows.h"
#include "desktop/scrolling_vsign_dlg.h"
#include "desktop/sound_letters.h"
#include "desktop/sound_player_qt.h"
#include "desktop/system_tray.h"
#include "desktop/text_convert.h"
#include "desktop/vpager_dlg.h"
#include "desktop/vsign_dlg.h"
#include "desktop/window_thread.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/media/sound_queue.h"
#include "foundation/log.h"
#include "tests/desktop/desktop_fixture.h"

namespace {

class BridgeTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        device_ = hardware_test_device_new(1);
        quiet_ = hardware_test_device_new(0);
    }
    void TearDown() override {
        hardware_test_device_free(device_);
        hardware_test_device_free(quiet_);
        DesktopTest::TearDown();
    }
    CVSignDlg* list() const {
        CWindowThread* t = dlg_->window_thread(CTellmarDlg::kListSign);
        return t ? static_cast<CVSignDlg*>(t->window()) : nullptr;
    }
    CScrollingVSignDlg* scrolling() const {
        CWindowThread* t = dlg_->window_thread(CTellmarDlg::kScrollingSign);
        return t ? static_cast<CScrollingVSignDlg*>(t->window()) : nullptr;
    }
    _hardware* device_ = nullptr;
    _hardware* quiet_ = nullptr;
};

TEST_F(BridgeTest, OneLineReachesTheListSignOneSecondLater) {
    start({"-server_ip", "h"});
    GuiVirtualSignShow();
    ASSERT_NE(list(), nullptr);
    EXPECT_TRUE(list()->enabled());
    hardware_set_slot_line(device_, 0, "xHELLO");
    bridge::GuiVirtualSignDisplay(device_, "0", 4);
    bridge::PendingView v = bridge::pending_view();
    EXPECT_EQ(v.lines, 1);
    EXPECT_EQ(v.slot[0], u"HELLO");
    EXPECT_EQ(v.joined, u"HELLO    ");
    EXPECT_EQ(v.flags, 4);
    EXPECT_TRUE(dlg_->timer_active(101));
    platform::clock_advance_ms(999);
    desktop::pump_messages();
    EXPECT_EQ(list()->flag_messages(), 0);
    platform::clock_advance_ms(1);
    desktop::pump_messages();
    EXPECT_EQ(list()->flag_messages(), 1);
    EXPECT_EQ(list()->last_flags(), 4);
    ASSERT_EQ(list()->lines().size(), 1u);
    EXPECT_EQ(list()->lines()[0], u"HELLO");
    EXPECT_FALSE(dlg_->timer_active(101));
    EXPECT_EQ(bridge::pending_view().flags, 0);
}

TEST_F(BridgeTest, LinesAreJoinedWithBars) {
    start({});
    hardware_set_slot_line(device_, 0, ">first");
    hardware_set_slot_line(device_, 1, ">second");
    hardware_set_slot_line(device_, 2, ">\x80uro");  // Windows-1252 euro sign
    bridge::GuiVirtualSignDisplay(device_, "01", 0);
    EXPECT_EQ(bridge::pending_view().joined, u"first  |  second  |  ");
    bridge::GuiVirtualSignDisplay(device_, "2", 0);
    EXPECT_EQ(bridge::pending_view().slot[0], u"\u20ACuro");
    // Letters outside the line table are skipped, not read out of bounds.
    bridge::GuiVirtualSignDisplay(device_, "!~", 0);
    EXPECT_EQ(bridge::pending_view().lines, 0);
    EXPECT_FALSE(dlg_->timer_active(101));
}

TEST_F(BridgeTest, SoundLettersPlayAtOnceAndShowNothing) {
    start({});
    GuiVirtualSignShow();
    struct Case {
        const char* letters;
        std::vector<std::string> played;
    } cases[] = {
        {"K", {"name:SPEAKERTONE1"}},         {"L", {"name:SPEAKERTONE2"}},
        {"N", {"name:APP_ACTIVE_THREAT"}},    {"[", {"name:APP_NOTIFICATION"}},
        {"a", {"name:APP_SITUATION_REPORT"}}, {"ZW", {"name:APP_LOCKOUT", "name:APP_GLASS_BREAK"}},
    };
    for (const Case& c : cases) {
        sound_.clear();
        bridge::GuiVirtualSignDisplay(device_, c.letters, 4);
        EXPECT_EQ(sound_.played(), c.played) << c.letters;
        EXPECT_EQ(bridge::pending_view().lines, 0);
        EXPECT_FALSE(dlg_->timer_active(101));
    }
    sound_.clear();
    char home[200];
    get_home_directory(home, sizeof home);
    bridge::GuiVirtualSignDisplay(device_, "M", 4);
    EXPECT_EQ(sound_.played(),
              std::vector<std::string>{std::string("file:") + home + "/tone3.wav"});
    // Sound option 0: no letter has an effect, "M" included.
    sound_.clear();
    bridge::GuiVirtualSignDisplay(quiet_, "KNaM", 4);
    EXPECT_TRUE(sound_.played().empty());
}

TEST_F(BridgeTest, OnlyTheLastCommandOfABurstReachesTheListSign) {
    start({});
    GuiScrollingSignShow();  // both windows: the list sign plays, the ticker shows
    ASSERT_NE(list(), nullptr);
    ASSERT_NE(scrolling(), nullptr);
    hardware_set_slot_line(device_, 0, ">one");
    hardware_set_slot_line(device_, 1, ">two");
    hardware_set_slot_line(device_, 2, ">three");
    bridge::GuiVirtualSignDisplay(device_, "0", 4);
    platform::clock_advance_ms(600);
    desktop::pump_messages();
    bridge::GuiVirtualSignDisplay(device_, "1", 4);
    platform::clock_advance_ms(600);
    desktop::pump_messages();
    bridge::GuiVirtualSignDisplay(device_, "2K", 2);
    EXPECT_EQ(scrolling()->texts_received(), 3);  // the ticker gets every command at once
    EXPECT_EQ(scrolling()->pending_text(), u"three    ");
    EXPECT_EQ(scrolling()->pending_flags(), 2);
    EXPECT_EQ(list()->flag_messages(), 0);
    platform::clock_advance_ms(1000);
    desktop::pump_messages();
    EXPECT_EQ(list()->flag_messages(), 1);
    EXPECT_EQ(list()->last_flags(), 2);
    ASSERT_EQ(list()->lines().size(), 1u);
    EXPECT_EQ(list()->lines()[0], u"three");
    EXPECT_EQ(sound_.played(), std::vector<std::string>{"name:SPEAKERTONE1"});
}

// A display that comes between timer 101's due check and its handler (the
// engine's thread kills and sets the timer again just then) is not delivered
// by that stale fire: it waits for its own second and arrives once.
_hardware* g_hook_device = nullptr;
TEST_F(BridgeTest, AStaleTimerFireDoesNotDeliverEarly) {
    start({"-server_ip", "h"});
    GuiVirtualSignShow();
    ASSERT_NE(list(), nullptr);
    hardware_set_slot_line(device_, 0, ">one");
    hardware_set_slot_line(device_, 1, ">two");
    bridge::GuiVirtualSignDisplay(device_, "0", 4);
    g_hook_device = device_;
    desktop::set_timer_fire_hook_for_tests([](unsigned id) {
        if (id != 101) return;
        desktop::set_timer_fire_hook_for_tests(nullptr);
        bridge::GuiVirtualSignDisplay(g_hook_device, "1", 4);
    });
    platform::clock_advance_ms(1000);
    desktop::pump_messages();
    desktop::set_timer_fire_hook_for_tests(nullptr);
    EXPECT_EQ(list()->flag_messages(), 0);
    EXPECT_TRUE(dlg_->timer_active(101));
    platform::clock_advance_ms(999);
    desktop::pump_messages();
    EXPECT_EQ(list()->flag_messages(), 0);
    platform::clock_advance_ms(1);
    desktop::pump_messages();
    EXPECT_EQ(list()->flag_messages(), 1);
    EXPECT_EQ(list()->lines(), std::vector<std::u16string>{u"two"});
    platform::clock_advance_ms(5000);
    desktop::pump_messages();
    EXPECT_EQ(list()->flag_messages(), 1);
}

// The display command comes from the engine's thread while the GUI thread
// runs its timer: sounds are sent outside the pending-text lock.
TEST_F(BridgeTest, DisplayFromTheEngineThread) {
    start({"-server_ip", "h"});
    GuiVirtualSignShow();
    hardware_set_slot_line(device_, 3, ">engine line");
    _hardware* dev = device_;
    ASSERT_TRUE(recording_engine_run([dev] { GuiVirtualSignDisplay(dev, "3N", 4); }));
    EXPECT_EQ(sound_.played(), std::vector<std::string>{"name:APP_ACTIVE_THREAT"});
    platform::clock_advance_ms(1000);
    desktop::pump_messages();
    ASSERT_EQ(list()->lines().size(), 1u);
    EXPECT_EQ(list()->lines()[0], u"engine line");
}

TEST_F(BridgeTest, JoinedTextStaysWithinItsRoom) {
    start({});
    std::string long_line = ">" + std::string(510, 'x');
    for (int i = 0; i < 27; ++i) hardware_set_slot_line(device_, i, long_line.c_str());
    std::string letters;
    for (int i = 0; i < 27; ++i) letters.push_back(char('0' + i));
    letters += letters;  // 54 line letters: only 31 slots
    bridge::GuiVirtualSignDisplay(device_, letters.c_str(), 4);
    bridge::PendingView v = bridge::pending_view();
    EXPECT_EQ(v.lines, 31);
    EXPECT_LE(v.joined.size(), size_t(bridge::kJoinedUnits - 1));
    EXPECT_EQ(v.slot[0].size(), 510u);
}

TEST_F(BridgeTest, SignLogReceivesLogLinesFromEveryThread) {
    CTellmarDlg& d = start({"-server_ip", "h"});
    log_printf(3, 0, "", "gui line %d", 1);
    ASSERT_TRUE(recording_engine_run([] { log_printf(3, 0, "", "engine line %d", 2); }));
    bool gui = false, engine = false;
    for (const std::string& l : d.sign_log()) {
        gui |= l.find("gui line 1") != std::string::npos;
        engine |= l.find("engine line 2") != std::string::npos;
    }
    EXPECT_TRUE(gui);
    EXPECT_TRUE(engine);
}

// An alert line of the engine lands in the Sign Log in the alert colours and
// keeps them when the user gives the log other colours.
TEST_F(BridgeTest, AlertLinesKeepTheirColoursInTheSignLog) {
    CTellmarDlg& d = start({"-server_ip", "h"});
    ASSERT_EQ(bridge::GuiSignLogAppend("plain line"), 1);
    const char* notice = "An alert arrived that could not be read (device DESK SIGN)";
    ASSERT_TRUE(recording_engine_run([notice] { GuiSignLogAlert(notice); }));
    CSignLogHistoryCtrl* log = d.sign_log_view();
    ASSERT_GE(log->count(), 2);
    const int last = log->count() - 1;
    EXPECT_EQ(log->lines()[size_t(last)].toStdString(), notice);
    EXPECT_EQ(log->line_text_color(last), COXHistoryCtrl::kAlertText);
    EXPECT_EQ(log->line_background_color(last), COXHistoryCtrl::kAlertBackground);
    log->SetLogColors(0x000000, 0xFFFFFF);
    EXPECT_EQ(log->line_background_color(last), COXHistoryCtrl::kAlertBackground);
    EXPECT_EQ(log->line_background_color(last - 1), 0xFFFFFFu);
}

TEST_F(BridgeTest, DebugIsSentOnlyWhenItChanges) {
    CSystemTray::set_tray_available_for_tests(1);
    CTellmarDlg& d = start({});
    EXPECT_TRUE(d.tray()->hidden());
    bridge::GuiSetDebug(0);
    EXPECT_TRUE(d.tray()->hidden());
    bridge::GuiSetDebug(1);
    EXPECT_FALSE(d.tray()->hidden());
    d.tray()->HideTrayIcon();
    bridge::GuiSetDebug(1);  // same value: nothing sent
    EXPECT_TRUE(d.tray()->hidden());
    bridge::GuiSetDebug(0);
    EXPECT_TRUE(d.tray()->hidden());
    CSystemTray::set_tray_available_for_tests(-1);
}

TEST_F(BridgeTest, SettingsStoreAndFetch) {
    start({});
    SignDisplaySettings s;
    std::memset(&s, 0x55, sizeof s);
    EXPECT_EQ(GuiSignSettingsFetch(nullptr), 0);
    EXPECT_EQ(GuiSignSettingsFetch(&s), 1);
    EXPECT_EQ(s.face_name[0], 0);  // never stored: all zeros
    EXPECT_EQ(s.lockout, 0);
    GuiVirtualSignShow();
    CVSignDlg* l = list();
    ASSERT_NE(l, nullptr);
    const int applied = l->settings_applied();
    std::string face(100, 'F');
    EXPECT_EQ(bridge::GuiSignSettingsStore(face.c_str(), 1, 0xFF, 0x00FF00, 24, 1, 50, 1), 1);
    EXPECT_EQ(l->settings_applied(), applied + 1);
    ASSERT_EQ(GuiSignSettingsFetch(&s), 1);
    EXPECT_EQ(desktop::u16_length(s.face_name, 80), 79u);
    EXPECT_EQ(s.style, 1);
    EXPECT_EQ(s.background_colour, 0xFFu);
    EXPECT_EQ(s.text_colour, 0x00FF00u);
    EXPECT_EQ(s.point_size, 24);
    EXPECT_EQ(s.scrolling_mode, 1);
    EXPECT_EQ(s.speed, 50);
    EXPECT_EQ(s.lockout, 1);
    bridge::GuiSignSettingsStore(nullptr, 0, 0, 0, 0, 0, 0, 0);
    GuiSignSettingsFetch(&s);
    EXPECT_EQ(s.face_name[0], 0);
}

TEST_F(BridgeTest, WindowThreadsComeAndGo) {
    CTellmarDlg& d = start({"-server_ip", "h"});
    bridge::GuiSignSettingsStore("Arial", 0, 0, 0, 12, 1, 10, 0);  // the scrolling sign wanted
    GuiScrollingSignShow();
    ASSERT_NE(scrolling(), nullptr);
    EXPECT_TRUE(scrolling()->enabled());
    EXPECT_GE(scrolling()->settings_applied(), 1);
    EXPECT_EQ(d.list_sign_flag(), 0);
    EXPECT_EQ(GuiChosenSignIsList(), 0);
    GuiScrollingSignHide();
    EXPECT_FALSE(scrolling()->enabled());
    bridge::GuiSignSetTitle("Lobby \xE9");
    EXPECT_EQ(list()->widget()->windowTitle(), QString::fromUtf8("Lobby \xC3\xA9"));
    EXPECT_EQ(scrolling()->widget()->windowTitle(), QString::fromUtf8("Lobby \xC3\xA9"));

    bridge::GuiVirtualPagerShow();
    CWindowThread* pager = d.window_thread(CTellmarDlg::kPager);
    ASSERT_NE(pager, nullptr);
    GuiVirtualPagerAddPage(0, u"PAGE 1");
    auto* p = static_cast<CVPagerDlg*>(pager->window());
    ASSERT_EQ(p->pages().size(), 1u);
    EXPECT_EQ(p->pages()[0], u"PAGE 1");
    EXPECT_EQ(sound_.played(), std::vector<std::string>{"name:PAGERTONE"});

    d.OnButtonStop();
    for (auto slot : {CTellmarDlg::kScrollingSign, CTellmarDlg::kListSign, CTellmarDlg::kPager,
                      CTellmarDlg::kPortError, CTellmarDlg::kPortWarning})
        EXPECT_EQ(d.window_thread(slot), nullptr);
    // Messages for windows that are gone are dropped quietly.
    bridge::GuiVirtualSignDisplay(device_, "K", 4);
    GuiVirtualSignHide();
    GuiScrollingSignHide();
    // The sign windows come back when asked for.
    bridge::GuiShowChosenSign();
    EXPECT_NE(d.window_thread(CTellmarDlg::kScrollingSign), nullptr);
}

// The engine names the workstation in the sign windows' titles as it starts,
// which may be before either window is made: a window made later, or made
// again after a Stop, carries the last title sent all the same.
TEST_F(BridgeTest, ATitleSentBeforeTheSignWindowsIsTheirsWhenTheyAreMade) {
    CTellmarDlg& d = start({"-server_ip", "h"});
    ASSERT_EQ(d.window_thread(CTellmarDlg::kListSign), nullptr);
    ASSERT_EQ(d.window_thread(CTellmarDlg::kScrollingSign), nullptr);
    bridge::GuiSignSetTitle("Accueil \xE9tage 2 - PC: TICKER-7");
    const QString title = QString::fromUtf8("Accueil \xC3\xA9tage 2 - PC: TICKER-7");
    GuiScrollingSignShow();
    ASSERT_NE(scrolling(), nullptr);
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(scrolling()->widget()->windowTitle(), title);
    EXPECT_EQ(list()->widget()->windowTitle(), title);

    d.OnButtonStop();
    ASSERT_EQ(d.window_thread(CTellmarDlg::kScrollingSign), nullptr);
    bridge::GuiSignSetTitle("Lobby - PC: TICKER-8");
    GuiVirtualSignShow();
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->widget()->windowTitle(), QString::fromUtf8("Lobby - PC: TICKER-8"));
}

// Pages the user has not viewed yet outlive a Stop of the engine: the pager
// window its restart makes holds them as unviewed pages, before any page
// that comes after, and viewing them lists them whole.
TEST_F(BridgeTest, UnviewedPagesOutliveAStopAndStart) {
    CTellmarDlg& d = start({"-server_ip", "h"});
    const auto pager = [&] {
        CWindowThread* t = d.window_thread(CTellmarDlg::kPager);
        return t ? static_cast<CVPagerDlg*>(t->window()) : nullptr;
    };
    bridge::GuiVirtualPagerShow();
    ASSERT_NE(pager(), nullptr);
    const std::string long_page =
        "12/17 16:40  \xC9vacuez le b\xE2timent C par l'escalier nord. " + std::string(300, 'x');
    EXPECT_EQ(bridge::GuiVirtualPagerPage("12/17 16:39  FIRE IN HALL B"), 1);
    EXPECT_EQ(bridge::GuiVirtualPagerPage(long_page.c_str()), 1);
    ASSERT_EQ(pager()->pages().size(), 2u);

    d.OnButtonStop();
    ASSERT_EQ(pager(), nullptr);
    // A page with no pager window to take it is not taken: the engine's
    // node does not count it carried out.
    EXPECT_EQ(bridge::GuiVirtualPagerPage("12/17 16:40  NOBODY TOOK THIS"), 0);
    // The engine's next start opens its pager again, and a page follows.
    bridge::GuiVirtualPagerShow();
    ASSERT_NE(pager(), nullptr);
    bridge::GuiVirtualPagerPage("12/17 16:41  ALL CLEAR");
    const std::vector<std::u16string> expected = {u"12/17 16:39  FIRE IN HALL B",
                                                  desktop::ansi_to_utf16(long_page.c_str()),
                                                  u"12/17 16:41  ALL CLEAR"};
    EXPECT_EQ(pager()->pages(), expected);
    EXPECT_TRUE(pager()->button(CVPagerDlg::kViewNew)->isEnabled());
    pager()->OnFlushPages();
    const std::vector<QString> lines = pager()->list()->lines();
    ASSERT_EQ(lines.size(), 3u);
    // Newest first, as one view lists them.
    EXPECT_EQ(lines[0], QString::fromStdU16String(expected[2]));
    EXPECT_EQ(lines[1], QString::fromStdU16String(expected[1]));
    EXPECT_EQ(lines[2], QString::fromStdU16String(expected[0]));
}

TEST_F(BridgeTest, SerialPortReports) {
    write_config("POST_PORT_ERROR_MESSAGES 1\n");
    CTellmarDlg& d = start({});
    auto* err = static_cast<CPortErrDlg*>(d.window_thread(CTellmarDlg::kPortError)->window());
    auto* warn = static_cast<CPortWarnDlg*>(d.window_thread(CTellmarDlg::kPortWarning)->window());
    EXPECT_FALSE(err->shown());
    GuiPortError(1, 5);
    desktop::pump_messages();
    EXPECT_TRUE(err->shown());
    EXPECT_EQ(err->message_text(), std::string("Quorvane Error - COM2 : ") + std::strerror(5));
    EXPECT_EQ(err->message_text().find('\n'), std::string::npos);
    GuiPortError(0, 0);
    desktop::pump_messages();
    EXPECT_EQ(err->message_text(), "COM1 : Only COM1 and COM2 are currently supported.");

    GuiPortWarning(2, 2);  // unknown warning: nothing shown
    desktop::pump_messages();
    EXPECT_FALSE(warn->shown());
    GuiPortWarning(2, 1);
    desktop::pump_messages();
    EXPECT_TRUE(warn->shown());
    EXPECT_EQ(warn->message_text(), "COM3 : Last byte transmitted indication not received.");

    // Enter and Escape do not close the window.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(err->widget(), &press);
    }
    desktop::pump_messages();
    EXPECT_TRUE(err->shown());
    EXPECT_TRUE(err->widget()->close() == false || err->shown());
}

TEST_F(BridgeTest, PortErrorsWithoutTheKeyAreDropped) {
    CTellmarDlg& d = start({});
    auto* err = static_cast<CPortErrDlg*>(d.window_thread(CTellmarDlg::kPortError)->window());
    GuiPortError(0, 5);
    desktop::pump_messages();
    EXPECT_FALSE(err->shown());
    EXPECT_EQ(err->message_text(), "");
}

TEST(PortTexts, ErrorTextIsOneLine) {
    EXPECT_EQ(port_error_text(1, 5), std::string("Quorvane Error - COM2 : ") + std::strerror(5));
    EXPECT_EQ(port_warning_text(0, 0), "COM1 : Communications port write notification timeout.");
    EXPECT_EQ(port_warning_text(0, -1), "");
}

TEST(Sounds, EveryNamedSoundIsBuiltIn) {
    qt_app();
    int found = 0;
    for (int code = 'K'; code <= 'a'; ++code) {
        const char* name = desktop::sound_letter_name(code);
        if (code == 'M') {
            EXPECT_EQ(name, nullptr);
            continue;
        }
        ASSERT_NE(name, nullptr) << char(code);
        EXPECT_TRUE(sound_resource_exists(name)) << name;
        ++found;
    }
    EXPECT_EQ(found, 22);
    EXPECT_TRUE(sound_resource_exists("PAGERTONE"));
    EXPECT_FALSE(sound_resource_exists("NO_SUCH_SOUND"));
    EXPECT_EQ(desktop::sound_letter_name('J'), nullptr);
}

// Records what the player starts and stops instead of sounding it; a sound
// "ends" when the test deletes its object.
struct RecordingSoundOutput : SoundOutput {
    QObject* start(const QUrl& url) override {
        auto* playing = new QObject;
        playing->setObjectName(url.fileName());
        events.push_back("start:" + url.fileName().toStdString());
        live.push_back(playing);
        return playing;
    }
    void stop(QObject* playing) override {
        events.push_back("stop:" + playing->objectName().toStdString());
    }
    std::vector<std::string> events;
    std::vector<QPointer<QObject>> live;
    ~RecordingSoundOutput() override {
        for (auto& p : live) delete p.data();
    }
};

// Two alert sounds in a row: the first is stopped before the second starts,
// for named sounds and files alike; a sound that has ended is not stopped.
// Queued files keep their own channel and its busy rule.
TEST(Sounds, ANewAlertSoundStopsTheOneStillPlaying) {
    qt_app();
    auto out = std::make_shared<RecordingSoundOutput>();
    QtSoundPlayer player(out);
    const auto root = make_desktop_root();
    root->write("alarm.wav", "RIFF");
    const std::string file = root->file("alarm.wav");

    ASSERT_TRUE(player.play_named("APP_LOCKDOWN"));
    ASSERT_TRUE(player.play_named("APP_ALL_CLEAR"));
    ASSERT_TRUE(player.play_file(file));
    EXPECT_EQ(out->events,
              (std::vector<std::string>{"start:APP_LOCKDOWN.wav", "stop:APP_LOCKDOWN.wav",
                                        "start:APP_ALL_CLEAR.wav", "stop:APP_ALL_CLEAR.wav",
                                        "start:alarm.wav"}));
    out->events.clear();
    delete out->live.back().data();  // the file has ended
    ASSERT_TRUE(player.play_named("PAGERTONE"));
    EXPECT_EQ(out->events, std::vector<std::string>{"start:PAGERTONE.wav"});

    // Queued files: a second one waits while the first plays, an
    // interrupting one stops it; neither touches the alert sound.
    out->events.clear();
    ASSERT_TRUE(player.play_queued_file(file, false));
    EXPECT_FALSE(player.play_queued_file(file, false));
    ASSERT_TRUE(player.play_queued_file(file, true));
    EXPECT_EQ(out->events,
              (std::vector<std::string>{"start:alarm.wav", "stop:alarm.wav", "start:alarm.wav"}));
    delete out->live.back().data();
    EXPECT_TRUE(player.play_queued_file(file, false));
    forget_desktop_root();
}

// The node loop's sound queue through the client's player: an alert sound
// whose file is missing (the transfer failed, the name was bad) cannot hold
// back the alert sounds queued behind it. The player refuses it as it
// refuses a file while another still plays; the queue must tell the two
// apart, or the missing file would wait at the head of the queue for ever.
TEST(Sounds, AQueuedSoundWhoseFileIsMissingDoesNotHoldBackTheNext) {
    qt_app();
    auto out = std::make_shared<RecordingSoundOutput>();
    QtSoundPlayer player(out);
    platform::sound_set_player(&player);
    const auto root = make_desktop_root();
    root->write("evacuate.wav", "RIFF");
    root->write("all_clear.wav", "RIFF");
    BannerClearSoundQueue();
    const std::string first = root->file("evacuate.wav");
    const std::string missing = root->file("never_arrived.wav");
    const std::string last = root->file("all_clear.wav");
    ASSERT_EQ(sound_queue_add(first.c_str(), 3, 1, 11, 0), 0);
    ASSERT_EQ(sound_queue_add(missing.c_str(), 3, 1, 12, 0), 1);
    ASSERT_EQ(sound_queue_add(last.c_str(), 3, 1, 13, 0), 2);
    sound_interrupt_flag = 1;  // as the "WS" command sets it on an idle queue

    sound_queue_play_step(1);  // the first starts, cutting in
    EXPECT_EQ(out->events, std::vector<std::string>{"start:evacuate.wav"});
    delete out->live.back().data();  // and ends
    for (int pass = 0; pass < 3; ++pass) sound_queue_play_step(1);
    EXPECT_EQ(out->events, (std::vector<std::string>{"start:evacuate.wav", "start:all_clear.wav"}));
    EXPECT_FALSE(sound_queue_playing());

    BannerClearSoundQueue();
    platform::sound_set_player(nullptr);
    forget_desktop_root();
}

}  // namespace

namespace {

// A player that looks at the pending content while a sound is being handled
// on the GUI thread, as timer 101 would: it needs the pending-text lock.
struct LockProbe : platform::SoundPlayer {
    bool play_named(std::string_view) override {
        seen_lines = bridge::pending_view().lines;
        ++calls;
        return true;
    }
    bool play_file(std::string_view) override { return true; }
    int seen_lines = -1;
    int calls = 0;
};

// The sound letters are sent after the pending-text lock is released, so the
// GUI thread can take that lock while the engine waits for the sound.
TEST_F(BridgeTest, SoundsAreSentOutsideThePendingTextLock) {
    start({"-server_ip", "h"});
    GuiVirtualSignShow();
    LockProbe probe;
    platform::sound_set_player(&probe);
    hardware_set_slot_line(device_, 0, ">text");
    _hardware* dev = device_;
    ASSERT_TRUE(recording_engine_run([dev] { GuiVirtualSignDisplay(dev, "0K", 4); }));
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.seen_lines, 1);  // the new content is in place, the lock free
    platform::sound_set_player(&sound_);
}

}  // namespace
