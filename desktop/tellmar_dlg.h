// The client's main dialog: command line, banner thread start and stop, the
// five window threads, the exchange with the monitor program and its watchdog,
// and the target of every message of the engine-to-window bridge. It stays
// hidden unless the debug tray icon brings it up.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/command_options.h"
#include "desktop/main_dialog_state.h"
#include "desktop/monitor_link.h"
#include "desktop/window_message.h"

class CWindowThread;
class CSystemTray;
class EndSignals;
class QString;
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
    // An end signal (SIGTERM, SIGHUP, SIGINT): logged, then the session end;
    // one that comes while the session end runs is logged and ignored.
    void OnEndSignal(int signal);
    // Called once, when the window is gone at the end of the close path: the
    // application quits its message loop there.
    void set_destroyed_handler(std::function<void()> handler) {
        destroyed_handler_ = std::move(handler);
    }
    int LoadState();
    int SaveState();

    QWidget* widget() const;
    bool window_destroyed() const { return state_.destroyed(); }
    bool start_enabled() const;
    bool stop_enabled() const;
    std::vector<std::string> banner_arguments() const;
    std::vector<std::string> sign_log() const;
    CWindowThread* window_thread(ThreadSlot slot) const { return threads_[slot]; }
    int64_t monitor_window() const { return monitor_window_; }
    pid_t monitor_process() const { return monitor_pid_; }
    int64_t own_window_handle() const { return own_handle_; }
    int list_sign_flag() const { return list_sign_; }
    bool restart_requested() const { return state_.restart_requested(); }
    bool stop_in_progress() const { return state_.stop_in_progress(); }
    const MainDialogState& state() const { return state_; }
    const std::string& home_page_link() const { return home_page_; }
    CSystemTray* tray() const { return tray_.get(); }
    CSignLogHistoryCtrl* sign_log_view() const;
    CPingLogHistoryCtrl* ping_log_view() const;
    PingRunner* ping_runner() const { return ping_.get(); }
    int resolve_name() const { return resolve_name_; }
    int window_may_show() const { return window_may_show_; }
    int last_ping_kind() const { return ping_kind_; }
    int last_ping_status() const { return ping_status_; }
    // The notice shown while no alert can reach the workstation (the server
    // cannot be reached or refused this node); empty when none is shown.
    std::string server_notice() const;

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
    // The messages for the window threads and the Sign Log; false for others.
    bool forward_to_windows(unsigned message, uintptr_t wparam, intptr_t lparam, intptr_t* result);
    void on_banner_version_mismatch();
    void close_window_thread(ThreadSlot slot);
    // A window thread just made takes what the dialog kept for it: the sign
    // windows the last title the engine sent, the pager the pages a closed
    // pager had not shown yet.
    void window_thread_made(ThreadSlot slot);
    void build_window();
    void apply_layout();
    void on_taskbar_created();
    void show_server_notice(const QString& text);

    std::unique_ptr<TellmarUi> ui_;                // the widgets (tellmar_ui.h)
    std::unique_ptr<CSystemTray> tray_;            // the tray icon, shown only with debug
    std::unique_ptr<PingRunner> ping_;             // the Ping button's runner and its thread
    std::unique_ptr<EndSignals> end_signals_;      // the end signals as a posted message
    bool end_signal_seen_ = false;                 // an end signal started the session end
    std::function<void()> destroyed_handler_;      // the application's quit
    COXCommandOptions options_;                    // the parsed command line
    Registered msg_{};                             // ids of the registered monitor messages
    std::vector<std::string> args_;                // the banner thread's entries, owned here
    std::array<char*, kArgumentRoom + 1> argv_{};  // pointers into args_, null-ended
    int argc_ = 0;                                 // entries in argv_
    std::array<CWindowThread*, 5> threads_{};      // by ThreadSlot; null while not running
    MainDialogState state_;                        // Start, Stop and close: the phase and its flags
    int settings_received_ = 0;                    // the engine has delivered the display settings
    bool server_notice_standing_ = false;          // a server notice stands: no alert comes
    // The last ticker text the engine sent and its flags, kept for a ticker
    // made after it (the list sign was the chosen sign); forgotten when the
    // sign windows close.
    std::u16string ticker_text_;
    int ticker_flags_ = 0;
    bool ticker_text_kept_ = false;
    // The last title the engine gave the sign windows, kept for a sign
    // window made after it (the engine names the workstation as it starts,
    // before either window may be made); a later title replaces it.
    std::u16string sign_title_;
    bool sign_title_kept_ = false;
    // The pages a pager window had received and the user had not viewed
    // when it closed (a Stop, its device removed), oldest first: the next
    // pager window holds them as unviewed pages again.
    std::vector<std::u16string> pager_pages_;
    int window_may_show_ = 0;  // the dialog may show: set by the tray, debug or system menu
    int list_sign_ = 0;        // 1 list sign, 0 scrolling sign: the one persistent value
    // Written on the GUI thread, polled by the ping thread.
    std::atomic<int> ping_stop_{0};
    int resolve_name_ = 0;  // the PING Log's "resolve names" switch
    int ping_kind_ = 0;     // the last ping notice: its kind and status
    int ping_status_ = 0;
    int64_t monitor_window_ = 0;        // the monitor's handle from "windowhandle"; 0: no monitor
    pid_t monitor_pid_ = 0;             // the monitor's process from "parent_process_id"
    int monitor_pidfd_ = -1;            // held on that process for the watchdog; -1 none
    int exit_code_ = 0;                 // reported in CLOSED: what the monitor's CLOSE asked for
    int64_t own_handle_ = 0;            // this client's handle: its process id
    std::string home_page_;             // the server's home-page link; empty when not valid
    desktop::MonitorEndpoint monitor_;  // this client's datagram socket
};

// The monitor window handle for the rest of the library (0 when none).
extern int64_t monitor_window_handle;
