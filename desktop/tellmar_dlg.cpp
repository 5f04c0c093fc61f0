// The client's main dialog: its life from start-up to close (see
// tellmar_dlg.h). Its widgets, the tray and the forwarding of the engine's
// messages to the window threads are in tellmar_window.cpp.
//
// Divisions, in order: construction and the home-page link; the command line
// and the banner thread's argument vector; start-up; the registry state; the
// window threads' stop; Start, Stop and Close; the monitor exchange and its
// watchdog; the window procedure.
//
// Rule: everything runs on the GUI thread. Start, Stop, Close, WM_CLOSE, the
// mismatch stop and the session end ask MainDialogState first and do what it
// answers; the waits inside a Stop or a close pump messages, so those
// handlers run inside each other and only the state object may decide.
#include "desktop/tellmar_dlg.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QHostAddress>
#include <QUrl>
#include <cstring>

#include "database/link/client_sock.h"
#include "desktop/bridge.h"
#include "desktop/end_signals.h"
#include "desktop/ping_client.h"
#include "desktop/port_windows.h"
#include "desktop/system_tray.h"
#include "desktop/tellmar_ui.h"
#include "desktop/text_convert.h"
#include "desktop/tgsign_options.h"
#include "drivers/drivers.h"
#include "engine/node/banner_thread.h"
#include "foundation/banner_events.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "platform/process.h"
#include "platform/registry.h"

using namespace bridge_msg;

int64_t monitor_window_handle = 0;

namespace {

using desktop::kWmSysCommand;

constexpr unsigned kButtonStart = 112;
constexpr unsigned kButtonStop = 114;
constexpr unsigned kButtonClose = 18;
constexpr unsigned kButtonPing = 17;
constexpr unsigned kTimerPending = 101;
constexpr unsigned kTimerWatchdog = 102;
// A caught end signal (wParam: the signal), posted by the signal pipe.
constexpr unsigned kEndSignal = desktop::kWmApp + 20;

// The value options that go to the banner thread, in the order they are passed.
constexpr const char* kVectorOptions[12] = {
    "server_ip",   "detect_ip",    "detect_port",       "detect_mode",
    "detect_font", "detect_color", "detect_pixels",     "detect_message",
    "detect_ams",  "port",         "send_data_timeout", "recv_data_timeout"};

int64_t parse_decimal(const std::string& text) {
    if (text.empty()) return 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0' ? int64_t(v) : 0;
}

int pidfd_open(pid_t pid) {
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

// The 8-bit form of a command-line word (UTF-8 in, the record code page out).
std::string to_ansi(const std::string& utf8) {
    return desktop::utf16_to_ansi(QString::fromUtf8(utf8.c_str()).toStdU16String());
}

}  // namespace

bool home_page_url(const std::string& server_ip, std::string* url) {
    // Only a host name or an IP address: the address comes from the command
    // line and must not be able to change what the link opens.
    if (server_ip.empty() || server_ip.size() > 253) return false;
    QHostAddress literal;
    const QString host = QString::fromUtf8(server_ip.c_str());
    bool ok = literal.setAddress(host);
    if (!ok) {
        ok = true;
        for (char c : server_ip)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) ok = false;
        if (server_ip.front() == '.' || server_ip.front() == '-') ok = false;
    }
    if (!ok) return false;
    QUrl u;
    u.setScheme(QStringLiteral("http"));
    u.setHost(host, QUrl::StrictMode);
    u.setPath(QStringLiteral("/~tollgar/"));
    if (!u.isValid() || u.host().isEmpty()) return false;
    if (url) *url = u.toString().toStdString();
    return true;
}

CTellmarDlg::CTellmarDlg()
    : ui_(std::make_unique<TellmarUi>(&window_may_show_)),
      tray_(std::make_unique<CSystemTray>()),
      ping_(std::make_unique<PingRunner>()),
      end_signals_(std::make_unique<EndSignals>()) {
    msg_.start = desktop::register_window_message("_CORLIX_CLIENT_START_");
    msg_.stop = desktop::register_window_message("_CORLIX_CLIENT_STOP_");
    msg_.close = desktop::register_window_message("_CORLIX_CLIENT_CLOSE_");
    msg_.ready = desktop::register_window_message("_CORLIX_CLIENT_READY_");
    msg_.closed = desktop::register_window_message("_CORLIX_CLIENT_CLOSED_");
    msg_.mismatch =
        desktop::register_window_message("_CORLIX_CLIENT_BANNER_SOFTWARE_VERSION_MISMATCH_");
    msg_.debug = desktop::register_window_message("_CORLIX_CLIENT_DEBUG_");
    msg_.taskbar = desktop::register_window_message("TaskbarCreated");
}

CTellmarDlg::~CTellmarDlg() {
    // Nobody may reach this dialog through the bridge once it starts to go.
    if (bridge::main_dialog().valid()) {
        bridge::clear_main_dialog();
        log_set_sign_log_sink(nullptr);
    }
    end_signals_.reset();
    // The ping thread ends before anything it reaches goes.
    ping_stop_ = 1;
    ping_.reset();
    ui_->dialog.set_changed_handler(nullptr);
    for (CWindowThread*& t : threads_) {
        delete t;
        t = nullptr;
    }
    ui_->monitor_note.reset();
    if (monitor_pidfd_ >= 0) ::close(monitor_pidfd_);
    free_arguments();
}

std::vector<std::string> CTellmarDlg::banner_arguments() const {
    std::vector<std::string> v;
    for (int i = 0; i < argc_; ++i) v.emplace_back(argv_[size_t(i)]);
    return v;
}

// --- command line and argument vector -----------------------------------

void CTellmarDlg::add_argument(const std::string& entry) {
    args_.push_back(entry);
}

// A pair that does not fit is dropped whole, with a log line, so that the
// banner thread never gets an option without its value.
void CTellmarDlg::add_argument_pair(const char* option, const std::string& value) {
    if (value.empty()) return;
    if (int(args_.size()) + 2 > kArgumentRoom) {
        char line[200];
        std::snprintf(line, sizeof line, "tgsign argument vector full: -%s dropped.", option);
        verbose_log_write(line);
        log_printf(3, 0, "", "argument vector full: -%s dropped", option);
        return;
    }
    add_argument(std::string("-") + option);
    add_argument(to_ansi(value));
}

void CTellmarDlg::build_arguments() {
    argc_ = 0;
    argv_.fill(nullptr);
    for (std::string& s : args_) {
        if (argc_ >= kArgumentRoom) break;
        argv_[size_t(argc_++)] = s.data();
    }
}

void CTellmarDlg::free_arguments() {
    args_.clear();
    argv_.fill(nullptr);
    argc_ = 0;
}

bool CTellmarDlg::create_banner_thread(const char* log_text) {
    verbose_log_write(log_text);
    const bool created = CreateBannerThread(argc_, argv_.data()) != 0;
    state_.thread_started(created);
    if (!created) return false;
    ResumeBannerThread();
    set_buttons(false, true);
    return true;
}

// --- start-up -------------------------------------------------------------

bool CTellmarDlg::Create(const std::vector<std::string>& words) {
    program_type = 1024;
    verbose_log_write("tgsign OnInitDialog()");

    build_window();
    QDialog& d = ui_->dialog;
    desktop::WindowRef self = ref();
    QObject::connect(ui_->start, &QPushButton::clicked,
                     [self] { self.post(desktop::kWmCommand, kButtonStart); });
    QObject::connect(ui_->stop, &QPushButton::clicked,
                     [self] { self.post(desktop::kWmCommand, kButtonStop); });
    QObject::connect(ui_->close, &QPushButton::clicked,
                     [self] { self.post(desktop::kWmCommand, kButtonClose); });
    QObject::connect(ui_->ping, &QPushButton::clicked,
                     [self] { self.post(desktop::kWmCommand, kButtonPing); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::commitDataRequest, &d,
                         [self](QSessionManager&) { self.post(desktop::kWmEndSession, 1); });

    // A logout, a service stop, a script's kill or Ctrl-C ends the session cleanly.
    if (!end_signals_->install([self](int signal) { self.post(kEndSignal, uintptr_t(signal)); }))
        log_printf(3, 0, "",
                   "SIGTERM, SIGHUP and SIGINT cannot be caught: they end tgsign at once.");

    CreateBannerEvents();
    CreateBannerMutex();
    desktop::set_send_stop_event(GetBannerEvent(8));
    // The engine and the port layer reach the windows through these, and the
    // engine the devices through the drivers (its own sign, too): both before
    // the banner thread can run.
    bridge::register_services();
    devices_register_drivers();

    tgsign_declare_options(options_);
    std::vector<std::string> errors;
    options_.ParseCommandLine(words, &errors);
    for (const std::string& e : errors) log_printf(3, 0, "", "command line: %s", e.c_str());

    for (const char* name : kVectorOptions) add_argument_pair(name, options_.GetOptionValue(name));
    monitor_window_ = parse_decimal(options_.GetOptionValue("windowhandle"));
    if (monitor_window_ < 0) monitor_window_ = 0;
    monitor_window_handle = monitor_window_;
    add_argument_pair("config", options_.GetOptionValue("config"));
    const int64_t pid = parse_decimal(options_.GetOptionValue("parent_process_id"));
    if (pid > 0 && pid <= 0x7FFFFFFF) {
        monitor_pid_ = pid_t(pid);
        if (config_get_int(nullptr, "WATCHDOG_IGNORE", 0) != 0) {
            verbose_log_write("tgsign did NOT start watchdog for tgmon.");
        } else {
            verbose_log_write("tgsign started watchdog for tgmon.");
            // Held from now on, so the watchdog watches this very process even
            // when its number is later given to another one.
            monitor_pidfd_ = pidfd_open(monitor_pid_);
            set_timer(kTimerWatchdog, 500);
        }
    }

    if (!LoadState()) {
        list_sign_ = 1;
        SaveState();
    }
    bridge::set_list_sign_flag(list_sign_);
    // From now on every change of place, size or visibility re-lays the
    // window out and saves the sign choice.
    ui_->dialog.set_changed_handler([this] {
        apply_layout();
        SaveState();
    });

    if (options_.HasOption("tgupdate")) {
        if (int(args_.size()) < kArgumentRoom) {
            add_argument("-tgupdate");
        } else {
            verbose_log_write("tgsign argument vector full: -tgupdate dropped.");
            log_printf(3, 0, "", "argument vector full: -tgupdate dropped");
        }
    }
    build_arguments();

    bridge::set_main_dialog(ref());
    log_set_sign_log_sink(bridge::sign_log_sink);

    tray_->Create(this, kTrayNotify, "Virtual Sign Control", 14, true);
    if (options_.HasOption("debug")) {
        tray_->ShowTrayIcon();
        // No tray icon to open the dialog from: debug shows it at once.
        if (!CSystemTray::TrayAvailable()) {
            window_may_show_ = 1;
            CSystemTray::RestoreFromTray(&ui_->dialog);
        }
    } else {
        tray_->HideTrayIcon();
    }

    if (!home_page_url(options_.GetOptionValue("server_ip"), &home_page_)) home_page_.clear();

    // The monitor exchange: our own socket, named by our process id.
    own_handle_ = ::getpid();
    if (monitor_.open(own_handle_)) {
        ui_->monitor_note = std::make_unique<QSocketNotifier>(monitor_.fd(), QSocketNotifier::Read);
        QObject::connect(ui_->monitor_note.get(), &QSocketNotifier::activated,
                         [this] { read_monitor(); });
    } else {
        std::string why;
        desktop::monitor_runtime_dir(&why);
        log_printf(3, 0, "", "monitor socket not available %s", why.c_str());
    }
    ClientSockCreateNotifyWindow();
    set_buttons(true, false);

    verbose_log_write("CreateBannerThread for OnInitDialog()");
    const bool created = CreateBannerThread(argc_, argv_.data()) != 0;

    ping_->set_owner(ref(), &ping_stop_);
    ensure_thread<CPortErrThread>(kPortError);
    ensure_thread<CPortWarnThread>(kPortWarning);

    post_to_monitor(msg_.ready, ::getpid(), own_handle_);

    if (created) {
        ResumeBannerThread();
        set_buttons(false, true);
    }
    return true;
}

// --- registry state ---------------------------------------------------------

int CTellmarDlg::LoadState() {
    uint32_t type = 0;
    std::string data;
    if (!platform::registry_get(kTellmarStateKey, "Parameters", &type, &data)) return 0;
    if (type != uint32_t(platform::RegistryType::binary) || data.size() != 4) return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[size_t(i)]);
    list_sign_ = int32_t(v);
    return 1;
}

int CTellmarDlg::SaveState() {
    const uint32_t v = uint32_t(list_sign_);
    char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    return platform::registry_set(kTellmarStateKey, "Parameters",
                                  uint32_t(platform::RegistryType::binary),
                                  std::string_view(bytes, 4))
               ? 1
               : 0;
}

// --- window threads -----------------------------------------------------------

void CTellmarDlg::stop_window_threads() {
    for (ThreadSlot s : {kScrollingSign, kListSign, kPager, kPortError, kPortWarning})
        close_window_thread(s);
}

// --- start, stop, close -------------------------------------------------------

// Each of these asks the state object first (main_dialog_state.h): it
// decides, from the phase and the requests that came during a Stop, whether
// the action runs now, waits for the end of the Stop or is dropped.

void CTellmarDlg::OnButtonStart() {
    if (state_.start()) create_banner_thread("CreateBannerThread for OnButtonStart()");
}

void CTellmarDlg::stop_sequence(const char* restart_log_text) {
    const bool ended = RequestBannerThreadExit(GetBannerEvent(8), this) != 0;
    stop_window_threads();
    switch (state_.stop_ended(ended)) {
        case MainDialogState::AfterStop::close:
            post(desktop::kWmClose);
            break;
        case MainDialogState::AfterStop::restart:
            create_banner_thread(restart_log_text);
            break;
        case MainDialogState::AfterStop::nothing:
            break;
    }
}

void CTellmarDlg::OnButtonStop() {
    if (!state_.stop()) return;
    set_buttons(true, false);
    stop_sequence("CreateBannerThread for OnButtonStop()");
}

void CTellmarDlg::on_banner_version_mismatch() {
    if (state_.mismatch_stop()) stop_sequence("CreateBannerThread for mismatch");
    post_to_monitor(msg_.mismatch, 0, 0);
}

void CTellmarDlg::OnButtonClose() {
    if (state_.close_button()) post(desktop::kWmClose);
}

void CTellmarDlg::OnButtonPing() {
    // A running run sees the flag before its next echo and ends; its thread
    // is joined before the new run starts.
    ping_stop_ = 1;
    ping_->WaitForThreadPumping();
    ping_stop_ = 0;
    post(kPing, 0, 0);
}

void CTellmarDlg::OnPing(int kind, int status) {
    ping_kind_ = kind;
    ping_status_ = status;
    if (kind == 1) {
        // Every result notice takes its own line, also when it is not shown.
        std::u16string line;
        const bool have = ping_->TakeResult(&line);
        if (have && !ping_stop_ && ui_->ping_log)
            ui_->ping_log->AddStampedLine(QString::fromStdU16String(line));
        return;
    }
    if (ping_stop_ || kind != 0) return;
    const std::string host = to_ansi(options_.GetOptionValue("server_ip"));
    ping_->StartPing(host.c_str(), 1500, 32, 500, 5, resolve_name_);
}

void CTellmarDlg::OnClose() {
    if (!state_.close()) return;
    verbose_log_write("tgsign OnClose().");
    if (ui_->close) ui_->close->setEnabled(false);
    if (ui_->stop) ui_->stop->setEnabled(false);
    ping_stop_ = 1;
    ping_->WaitForThreadPumping();
    RequestBannerThreadExit(GetBannerEvent(8), this);
    stop_window_threads();
    free_arguments();
    if (!state_.session_ending()) post_to_monitor(msg_.closed, exit_code_, ::getpid());
    SaveState();
    // A session end destroys the window here too, once everything above is
    // done: never earlier, so the process cannot end with the engine or the
    // settings half way.
    destroy_window();
}

void CTellmarDlg::OnEndSignal(int signal) {
    const char* name = signal == SIGTERM  ? "SIGTERM"
                       : signal == SIGHUP ? "SIGHUP"
                       : signal == SIGINT ? "SIGINT"
                                          : "a signal";
    char line[120];
    // The first signal runs the session end; it pumps messages while it
    // waits for the threads, so a second one (a script's clean-up after a
    // signal to its whole process group) arrives inside it and must not
    // start another end there.
    if (end_signal_seen_ || state_.destroyed()) {
        std::snprintf(line, sizeof line, "tgsign received %s while ending: ignored.", name);
        verbose_log_write(line);
        log_printf(3, 0, "", "%s", line);
        return;
    }
    end_signal_seen_ = true;
    std::snprintf(line, sizeof line, "tgsign received %s: saving and stopping before it ends.",
                  name);
    verbose_log_write(line);
    log_printf(3, 0, "", "%s", line);
    OnEndSession();
}

// A close path that cannot run now (a Stop is waiting, or a close runs
// already) destroys the window when it does run.
void CTellmarDlg::OnEndSession() {
    state_.end_session();
    OnClose();
}

void CTellmarDlg::destroy_window() {
    if (!state_.destroy()) return;
    kill_timer(kTimerPending);
    kill_timer(kTimerWatchdog);
    bridge::clear_main_dialog();
    log_set_sign_log_sink(nullptr);
    tray_->RemoveTrayIcon();
    ui_->monitor_note.reset();
    monitor_.close();
    if (ui_->server_notice) ui_->server_notice->hide();
    ui_->dialog.hide();
    if (destroyed_handler_) destroyed_handler_();
}

// --- monitor exchange ----------------------------------------------------------

void CTellmarDlg::post_to_monitor(unsigned which, int64_t wparam, int64_t lparam) {
    if (monitor_window_ == 0) return;
    desktop::MonitorMessage m;
    if (which == msg_.ready)
        m.name = "_CORLIX_CLIENT_READY_";
    else if (which == msg_.closed)
        m.name = "_CORLIX_CLIENT_CLOSED_";
    else if (which == msg_.mismatch)
        m.name = "_CORLIX_CLIENT_BANNER_SOFTWARE_VERSION_MISMATCH_";
    else
        return;
    m.wparam = wparam;
    m.lparam = lparam;
    if (!monitor_.send_to(monitor_window_, m))
        log_printf(3, 0, "", "monitor message %s not delivered", m.name.c_str());
}

// Every waiting datagram is queued to this dialog in order; those from
// another user, or that cannot be read, are dropped.
void CTellmarDlg::read_monitor() {
    for (;;) {
        desktop::MonitorMessage m;
        ucred who{};
        desktop::MonitorReceive r = monitor_.receive(m, &who);
        if (r == desktop::MonitorReceive::nothing) return;
        if (r == desktop::MonitorReceive::dropped) {
            log_printf(3, 0, "", "monitor message dropped (sender uid %u)", unsigned(who.uid));
            continue;
        }
        // Only the four names the client answers to; others are not even registered.
        unsigned id = 0;
        if (m.name == "_CORLIX_CLIENT_START_")
            id = msg_.start;
        else if (m.name == "_CORLIX_CLIENT_STOP_")
            id = msg_.stop;
        else if (m.name == "_CORLIX_CLIENT_CLOSE_")
            id = msg_.close;
        else if (m.name == "_CORLIX_CLIENT_DEBUG_")
            id = msg_.debug;
        if (id) post(id, uintptr_t(m.wparam), intptr_t(m.lparam));
    }
}

void CTellmarDlg::watchdog_tick() {
    if (monitor_pidfd_ >= 0) {
        pollfd p{monitor_pidfd_, POLLIN, 0};
        if (::poll(&p, 1, 0) == 0) return;  // still running; the timer goes on
    }
    verbose_log_write("tgsign detected tgmon watchdog timeout - starting tgmon.");
    kill_timer(kTimerWatchdog);
    if (monitor_pidfd_ >= 0) ::close(monitor_pidfd_);
    monitor_pidfd_ = -1;
    char program[512];
    if (config_get_key(nullptr, "MONITOR_PROGRAM", program, sizeof program) != 0 || !program[0]) {
        char home[200];
        get_home_directory(home, sizeof home);
        std::snprintf(program, sizeof program, "%s/tgmon", home);
    }
    platform::SpawnOptions options;
    if (platform::spawn_process({program}, options) == 0)
        log_printf(3, 0, "", "cannot start %s", program);
    post(desktop::kWmClose);
}

// --- messages ----------------------------------------------------------------

intptr_t CTellmarDlg::window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) {
    intptr_t forwarded = 0;
    if (forward_to_windows(message, wparam, lparam, &forwarded)) return forwarded;
    switch (message) {
        case desktop::kWmTimer:
            if (wparam == kTimerPending) bridge::deliver_pending(*this);
            if (wparam == kTimerWatchdog) watchdog_tick();
            return 0;
        case desktop::kWmCommand:
            switch (wparam & 0xFFFF) {
                case kButtonStart:
                    OnButtonStart();
                    break;
                case kButtonStop:
                    OnButtonStop();
                    break;
                case kButtonClose:
                    OnButtonClose();
                    break;
                case kButtonPing:
                    OnButtonPing();
                    break;
            }
            return 0;
        case desktop::kWmClose:
            OnClose();
            return 0;
        case desktop::kWmEndSession:
            OnEndSession();
            return 0;
        case kEndSignal:
            OnEndSignal(int(wparam));
            return 0;
        case kPing:
            OnPing(int(wparam), int(lparam));
            return 1;
        case kWmSysCommand:
            OnSysCommand(unsigned(wparam));
            return 0;
        case kDebugWindow:
            on_debug_window(wparam);
            return 1;
        case kBannerVersionMismatch:
            on_banner_version_mismatch();
            return 1;
        case kLaunchServerHomePage:
            if (home_page_.empty())
                log_printf(3, 0, "", "no valid server address for the home page");
            else
                QDesktopServices::openUrl(QUrl(QString::fromStdString(home_page_)));
            return 1;
        case kTrayNotify:
            on_tray_notify(lparam);
            return 0;
        default:
            break;
    }
    if (message == msg_.start) {
        OnButtonStart();
        return 1;
    }
    if (message == msg_.stop) {
        OnButtonStop();
        return 1;
    }
    if (message == msg_.close) {
        exit_code_ = int(wparam);
        post(desktop::kWmClose);
        return 1;
    }
    if (message == msg_.debug) {
        on_debug_window(wparam);
        return 1;
    }
    if (message == msg_.taskbar) {
        on_taskbar_created();
        return 1;
    }
    return 0;
}
