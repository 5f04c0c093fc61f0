// The client's main dialog: command line, banner thread start and stop, the
// five window threads, the exchange with the monitor program and its watchdog,
// and the target of every message of the engine-to-window bridge. It stays
// hidden unless the debug tray icon brings it up.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "desktop/command_options.h"
#include "desktop/monitor_link.h"
#include "desktop/window_message.h"

class CWindowThread;
class CSystemTray;
class EndSignals;
class QWidget;
class PingRunner;
class CSignLogHistoryCtrl;
class CPingLogHistoryCtrl;
struct TellmarUi;

// The registry record of the main dialog: the list-sign flag.
inline constexpr const char* kTellmarStateKey =
    "Software\\Quorvane, Inc.\\tgsign\\Virtual Sign Control";

// The home-page link for a server address; false (and no link) when the
// address is not a plain host name or IP address.
bool home_page_url(const std::string& server_ip, std::string* url);

class CTellmarDlg : public desktop::MessageWindow {
  public:
    enum ThreadSlot { kScrollingSign, kListSign, kPager, kPortError, kPortWarning };
    // Most entries that reach the banner thread.
    static constexpr int kArgumentRoom = 19;

    CTellmarDlg();
    ~CTellmarDlg() override;

    // The start-up, with the words of the command line after the program name.
    bool Create(const std::vector<std::string>& words);
    intptr_t window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) override;

    void OnButtonStart();
    void OnButtonStop();
    void OnButtonClose();
    void OnButtonPing();
    // WM_USER+1: a ping notice (0 start a run, 1 a result line, 2 run ended).
    void OnPing(int kind, int status);
    // WM_SYSCOMMAND: 16 the About box, SC_MAXIMIZE and SC_MINIMIZE through the tray.
    void OnSysCommand(unsigned command);
    void OnClose();
    void OnEndSession();
    // SIGTERM or SIGHUP: logged, then the session end.
    void OnEndSignal(int signal);
    int LoadState();
    int SaveState();

    QWidget* widget() const;
    bool window_destroyed() const { return destroyed_; }
    bool start_enabled() const;
    bool stop_enabled() const;
    std::vector<std::string> banner_arguments() const;
    std::vector<std::string> sign_log() const;
    CWindowThread* window_thread(ThreadSlot slot) const { return threads_[slot]; }
    int64_t monitor_window() const { return monitor_window_; }
    pid_t monitor_process() const { return monitor_pid_; }
    int64_t own_window_handle() const { return own_handle_; }
    int list_sign_flag() const { return list_sign_; }
    bool restart_requested() const { return restart_requested_; }
    bool stop_in_progress() const { return stop_in_progress_; }
    const std::string& home_page_link() const { return home_page_; }
    CSystemTray* tray() const { return tray_.get(); }
    CSignLogHistoryCtrl* sign_log_view() const;
    CPingLogHistoryCtrl* ping_log_view() const;
    PingRunner* ping_runner() const { return ping_.get(); }
    int resolve_name() const { return resolve_name_; }
    int window_may_show() const { return window_may_show_; }
    int last_ping_kind() const { return ping_kind_; }
    int last_ping_status() const { return ping_status_; }

  private:
    struct Registered {
        unsigned start, stop, close, ready, closed, mismatch, debug, taskbar;
    };
    void build_arguments();
    void add_argument_pair(const char* option, const std::string& value);
    void add_argument(const std::string& entry);
    void free_arguments();
    bool create_banner_thread(const char* log_text);
    void stop_sequence(const char* restart_log_text);
    void stop_window_threads();
    template <typename T>
    CWindowThread* ensure_thread(ThreadSlot slot);
    void post_to_monitor(unsigned which, int64_t wparam, int64_t lparam);
    void read_monitor();
    void watchdog_tick();
    void destroy_window();
    void set_buttons(bool start, bool stop);
    void on_debug_window(uintptr_t value);
    void on_tray_notify(intptr_t lparam);
    void on_banner_version_mismatch();
    void build_window();
    void apply_layout();
    void on_taskbar_created();

    std::unique_ptr<TellmarUi> ui_;
    std::unique_ptr<CSystemTray> tray_;
    std::unique_ptr<PingRunner> ping_;
    std::unique_ptr<EndSignals> end_signals_;
    COXCommandOptions options_;
    Registered msg_{};
    std::vector<std::string> args_;
    std::array<char*, kArgumentRoom + 1> argv_{};
    int argc_ = 0;
    std::array<CWindowThread*, 5> threads_{};
    bool restart_requested_ = false;
    bool stop_in_progress_ = false;
    bool close_requested_ = false;
    bool session_ending_ = false;
    bool destroyed_ = false;
    int settings_received_ = 0;
    int window_may_show_ = 0;
    int list_sign_ = 0;
    // Written on the GUI thread, polled by the ping thread.
    std::atomic<int> ping_stop_{0};
    int resolve_name_ = 0;
    int ping_kind_ = 0;
    int ping_status_ = 0;
    int64_t monitor_window_ = 0;
    pid_t monitor_pid_ = 0;
    int monitor_pidfd_ = -1;
    int exit_code_ = 0;
    int64_t own_handle_ = 0;
    std::string home_page_;
    desktop::MonitorEndpoint monitor_;
};

// The monitor window handle for the rest of the library (0 when none).
extern int64_t monitor_window_handle;
