// The banner main, the body of the banner thread (see banner_main.h).
//
// Divisions, in order: the replaceable steps that tests fake; the pre-pass
// of options; the connect, engine-start and node-loop states; the monitor
// logs and the port services; tgbanner_main's state loop. The shared state it
// sets (server version, node name, sync request) and the pause other modules
// call live in state/node_state.h, below every part of the engine.
//
// Rule: only the banner thread runs this; every wait in it pairs with the
// stop event, and a failure of the link always goes back to state 1 through
// the same clean-up.
#include "engine/node/banner_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "database/link/client_sock.h"
#include "database/link/handshake.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/link/scrambler.h"
#include "database/link/tio.h"
#include "database/system_switches.h"
#include "database/tables/system/sign_settings.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/display/display_batch.h"
#include "engine/display/shown_slots.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/hardware/ip_functions.h"
#include "engine/hardware/node_sync.h"
#include "engine/media/announcements.h"
#include "engine/node/banner_init.h"
#include "engine/node/banner_options.h"
#include "engine/node/node_loop.h"
#include "engine/state/banner_config.h"
#include "engine/state/node_state.h"
#include "foundation/banner_events.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/port_services.h"
#include "foundation/strings.h"
#include "foundation/text.h"
#include "messages/message_services.h"
#include "platform/event.h"
#include "platform/paths.h"
#include "platform/wait.h"

BannerMainSteps& banner_main_steps() {
    static BannerMainSteps steps;
    return steps;
}

namespace {

// The display settings of the system parameters reach the desktop's signs.
int store_sign_settings(const char* font_name, int bold, int background, int text, int font_size,
                        int scroll_or_static, int speed, int lockout) {
    return GuiSignSettingsStore(font_name, bold, background, text, font_size, scroll_or_static,
                                speed, lockout);
}

int node_loop_step() {
    if (auto f = banner_main_steps().node_loop) return f();
    return check_banner_node_commands();
}

void client_sync_step(long sync_record, int flag) {
    if (auto f = banner_main_steps().client_sync)
        f(sync_record, flag);
    else
        banner_client_sync(sync_record, flag);
}

void show_lost_connection_step() {
    if (auto f = banner_main_steps().show_lost_connection)
        f();
    else
        banner_show_lost_connection();
}

void multicast_start_step(MulticastListener& listener) {
    if (auto f = banner_main_steps().multicast_start)
        f();
    else
        MulticastListenerStart(listener);
}

constexpr long kServerNodeProgramType = 1024;  // the banner program
constexpr int kReconnectDelaySeconds = 15;

// The node name that stands for the sync record's device: its id, blank-padded.
void sync_node_name(char (&name)[17]) {
    string_copy_pad(name, banner_sync_device_id, int(sizeof name));
}

// Removes what the update replaces in the program folder: the kiosk browser's
// folder and the downloaded archives. Done here rather than through a shell.
void remove_update_leftovers() {
    // The program folder is the install (home) directory unless configured.
    char folder[400] = "";
    if (config_get_key(nullptr, "VANTREL_PROGRAM_FOLDER", folder, int(sizeof folder)) != 0)
        get_home_directory(folder, int(sizeof folder));
    if (!folder[0]) return;
    const std::filesystem::path dir = platform::rooted(folder);
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        log_printf(3, 1, "", "Program folder %s not found.", folder);
        return;
    }
    std::filesystem::remove_all(dir / "electron-kiosk-win32-x64", ec);
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::error_code e;
        if (entry.path().extension() == ".tar" && entry.is_regular_file(e))
            std::filesystem::remove(entry.path(), e);
    }
}

// The version-mismatch tail: clean up for the update, disconnect, tell the
// desktop (posted: it answers with a stop of this thread) and wait for that stop.
void version_mismatch_tail(int& error) {
    remove_update_leftovers();
    talvik_client_disconnect();
    error = -1;
    GuiBannerVersionMismatch();
    const platform::Handle stop = GetBannerWaitEvent(kBannerStopEvent);
    if (stop == platform::kNoHandle) return;
    const platform::WaitItem item{stop, platform::WaitOn::stop};
    if (platform::wait_any(&item, 1, platform::kWaitForever) == 0) banner_stop_seen();
}

// The log file's name for this node; a name unfit for a file gives the plain name.
void set_node_log_name() {
    std::string name = std::string("tgbanner.") + banner_node_name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (string_has_text(banner_sync_device_id, int(sizeof banner_sync_device_id))) {
        name += '.';
        name += banner_sync_device_id;
    }
    if (name.size() > 990) name.resize(990);
    name += ".log";
    if (!platform::safe_file_name(name)) {
        log_printf(3, 1, "", "Node name '%s' unfit for a log file name.", banner_node_name);
        name = "tgbanner.log";
    }
    log_set_name(("log/" + name).c_str());
}

// Pre-pass: the options the rest of the start needs before the option table.
// False when an option lacked its value.
bool read_prepass(int argc, const char* const* argv) {
    for (int i = 1; i < argc && argv[i]; ++i) {
        auto is = [&](const char* name) { return std::strcmp(argv[i], name) == 0; };
        auto value = [&](char* output, int size) {
            const int next = argument_get_value(i, argc, argv, output, size);
            if (next < 0) return false;
            i = next;
            return true;
        };
        if (is("-syncrecord")) {
            char number[12];
            if (!value(number, int(sizeof number))) return false;
            banner_sync_record = std::atol(number);
            banner_set_sync_mode();
        }
        if (is("-tap_rs232_cache_generate") || is("-ProcessBACnet")) banner_exit_process(0);
        if (is("-syncdeviceid")) {
            if (!value(banner_sync_device_id, int(sizeof banner_sync_device_id))) return false;
            string_trim_blanks(banner_sync_device_id);
        }
        if (is("-syncdevicetype")) {
            char type[11];
            if (!value(type, int(sizeof type))) return false;
            string_copy_pad(banner_sync_device_type, type, int(sizeof banner_sync_device_type));
        }
        if (is("-company")) {
            char company[30];
            if (!value(company, int(sizeof company))) return false;
            TimeShareSetName(company);
        }
    }
    return true;
}

// The state of one run of the banner main. The multicast listener is the
// run's own: the run starts it after a connection and, as the run ends (also
// when the thread unwinds on its stop), stops and joins it.
struct Cycle {
    int state = 0;
    int error = 0;
    int reconnect = 0;
    MulticastListener multicast;
};

// What the screen tells of the server while no alert can reach this
// workstation: that the server cannot be reached, with the reason, or that
// it refused the node. A notice is told once, not at every attempt to
// connect again, and again only when what it says changes (another reason:
// the service behind the port changed); the notice goes when the server
// serves the node again.
bool g_server_notice_shown = false;
std::string g_server_notice;  // the line told last, while it stands

void tell_server_notice(const char* line) {
    if (g_server_notice_shown && g_server_notice == line) return;
    g_server_notice_shown = true;
    g_server_notice = line;
    GuiServerNotice(line);
}

// How far the link got before it failed.
enum class LinkStage {
    connecting,    // the connection itself
    first_packet,  // waiting for the server's first packet, its own short time-out
    exchanging,    // the exchange after it (the link's own time-out)
};

// Why the server cannot be reached, in the user's words, from what the link
// last met. After the connection, a peer that closes, sends what is no
// packet of the suite or stays silent where a suite server speaks at once
// is some other service on that port.
std::string unreachable_reason(LinkStage stage) {
    std::string words;
    switch (ClientSockLastFailure(&words)) {
        case ClientSockFailure::refused:
            return "the connection was refused";
        case ClientSockFailure::connect_error:
            return words;
        case ClientSockFailure::connect_timeout:
            return "no answer to the connection";
        case ClientSockFailure::read_timeout:
            if (stage == LinkStage::first_packet) break;
            return "no answer within " + std::to_string(int64_t(talvik_recv_timeout) * 2) +
                   " s, the link's time-out";
        case ClientSockFailure::closed:
        case ClientSockFailure::none:
            break;
    }
    return stage == LinkStage::connecting ? "the link could not be opened"
                                          : "it does not answer as a suite server";
}

void tell_unreachable(LinkStage stage) {
    char server[81] = "";
    int port = 0;
    ClientSockLastServer(server, int(sizeof server), &port);
    char line[400];
    std::snprintf(line, sizeof line,
                  "Cannot reach the server %s:%d (%s): no alert reaches this workstation until "
                  "it can be reached.",
                  server, port, unreachable_reason(stage).c_str());
    tell_server_notice(line);
}

void tell_refusal(const char* node) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "The server does not know node %s: no alert reaches this workstation until "
                  "the node is added on the server.",
                  node);
    tell_server_notice(line);
}

void withdraw_server_notice() {
    if (!g_server_notice_shown) return;
    g_server_notice_shown = false;
    g_server_notice.clear();
    log_printf(3, 1, "", "The server serves this workstation again.");
    GuiServerNotice("");
}

// State 1: connect and exchange the first packets.
void connect_step(Cycle& c, int argc, const char* const* argv) {
    if (talvik_client_connect(argc, argv) != 0) {
        tell_unreachable(LinkStage::connecting);
        c.error = -1;
        return;
    }
    banner_dump_monitor_logs();
    system_get_name(banner_node_name, int(sizeof banner_node_name), nullptr, 0, 0);
    log_printf(3, 2, "", "tgbanner version %s (started on %s)", kBannerSoftwareVersion,
               banner_node_name);
    set_node_log_name();

    long server_pid = 0, server_wpid = 0;
    if (talvik_link_mode != 0) {
        // A port that takes the connection is not yet a server: only its
        // first packet says so. One that closes, answers in another
        // protocol or stays silent is told as a server that cannot be
        // reached.
        char version[1000] = "";
        char server_time[12] = "";
        if (talvik_client_recv_first_packet(version, int(sizeof version), &server_pid, &server_wpid,
                                            server_time, int(sizeof server_time)) < 0) {
            tell_unreachable(LinkStage::first_packet);
            c.error = -1;
            return;
        }
        string_copy_max(banner_server_version, version, int(sizeof banner_server_version));
        if (banner_version_mismatch_mode != 0 ||
            system_version_differs(banner_server_version, kBannerSoftwareVersion)) {
            log_printf(3, 2, "", "tgbanner software versions do not match '%s' and '%s'.",
                       banner_server_version, kBannerSoftwareVersion);
            char packet[1000] = "-1 TGUPDATE=1 ";
            const int used = int(std::strlen(packet));
            talvik_format_name_and_ip(packet + used, int(sizeof packet) - used, nullptr);
            banner_version_mismatch_mode = 1;
            // One packet that is the whole message: flagged as the last.
            tio_send_packet(packet, int(std::strlen(packet)) + 1, 1);
            version_mismatch_tail(c.error);
            return;
        }
        system_set_server_time(server_time);
        if (talvik_client_send_first_packet(talvik_compression) < 0) c.error = -1;
        char answer[1000] = "";
        int last = 0;
        char refused_node[16] = "";
        const int n = tio_recv_packet(answer, int(sizeof answer), &last);
        const int sync = n <= 0 ? -1 : talvik_client_check_sync(answer, n, refused_node);
        if (sync == -2)
            tell_refusal(refused_node);
        else if (sync != 0)
            tell_unreachable(LinkStage::exchanging);
        if (sync != 0) {
            c.error = -1;
        } else {
            // Only the sync says the server took the node: a refusal or a
            // server gone before it leaves the user its notice alone.
            log_printf(3, 1, "", "tgbanner connected to the server; starting the node engine.");
            withdraw_server_notice();
            talvik_client_read_timeouts(answer, n);
            if (talvik_current_head) {
                wtc_format_pid(talvik_current_head->pid_text,
                               int(sizeof talvik_current_head->pid_text), server_pid);
                wtc_format_pid(talvik_current_head->wpid_text,
                               int(sizeof talvik_current_head->wpid_text), server_wpid);
            }
        }
    } else {
        log_printf(3, 1, "", "tgbanner connected to the server; starting the node engine.");
        if (talvik_get_head() != 0) c.error = -1;
        if (_talvik_head* head = talvik_current_head) {
            char name[17] = "server__bclient";
            if (banner_sync_record > 0)
                sync_node_name(name);
            else
                string_copy_pad(name, "server__bclient", int(sizeof name));
            string_copy_max(head->node_name, name, int(sizeof head->node_name));
            wtc_format_pid(head->pid_text, int(sizeof head->pid_text), server_pid);
            string_copy_max(head->wpid_text, "0", int(sizeof head->wpid_text));
        }
    }

    banner_load_config();
    char multicast[10];
    if (config_get_key(nullptr, "MULTICAST_ENABLE", multicast, int(sizeof multicast)) == 0 ||
        banner_multicast_enable)
        multicast_start_step(c.multicast);
    c.state = 2;
}

// State 2: start the engine and announce the node.
void engine_start_step(Cycle& c, const BannerOptions& o) {
    if (banner_init(o.ignore_delete_broadcast, o.purge, banner_sync_record, o.api_only) != 0)
        c.error = -1;
    if (!system_is_database_node())
        client_sync_step(banner_sync_record, 10);
    else if (!o.skip_active)
        board_init();
    c.state = 3;
}

}  // namespace

void banner_dump_monitor_logs() {
    const char* home = get_home_directory(nullptr, 0);
    for (const char* name : {"tgmon.txt", "tgsign.txt"}) {
        char path[200];
        std::snprintf(path, sizeof path, "%s/%s", home ? home : "", name);
        // The verbose log appends every line logged here to tgsign.txt: the
        // leftover log is read under another name, so the reading ends and
        // the lines of this run start a new file.
        const std::string leftover = std::string(path) + ".dump";
        if (std::rename(path, leftover.c_str()) != 0) continue;
        std::FILE* file = std::fopen(leftover.c_str(), "rb");
        if (!file) continue;
        log_printf(3, 1, "", "- %s", path);
        // Lines are read in pieces of up to 499 characters, as a 500-byte line buffer takes them.
        char piece[500];
        while (std::fgets(piece, sizeof piece, file)) {
            std::string line = piece;
            while (!line.empty() && std::strchr(" \t\r\n", line.back())) line.pop_back();
            if (!line.empty()) log_printf(3, 1, "", "- %s", line.c_str());
        }
        std::fclose(file);
        std::remove(leftover.c_str());
    }
}

void banner_register_port_services() {
    // The link registers its own services with every connect
    // (link_register_port_services); the engine's part is the device record.
    PortServices services{};
    services.hardware_report_port = hardware_report_port;
    services.hardware_ip_address = hardware_ip_address;
    services.hardware_port_handle = hardware_port_handle;
    // A serial port that cannot be written (its line stalled or went) raises
    // its device's system alert, once while the server shows it in trouble.
    services.device_write_failed = [](_hardware* device) { HardwareReportLineDown(device); };
    port_services_register(services);
}

int tgbanner_main(int argc, const char* const* argv) {
    if (argc < 0 || !argv) argc = 0;
    banner_register_port_services();
    // The message support's services: the table layer's rights filter, the
    // stream routines, the options block, the person-name join, the speech voice.
    messages_register_all();
    scrambler_register_system();
    system_register_sign_settings_store(store_sign_settings);
    if (!read_prepass(argc, argv)) {
        log_printf(3, 1, "", "tgbanner exiting: an option was given without its value.");
        return -1;
    }
    diagnostic_level_load("tgbanner", nullptr);
    // The window thread's log reads the program type: it is written only
    // when it changes (a desktop client has set it already).
    if (program_type != int(kServerNodeProgramType)) program_type = int(kServerNodeProgramType);
    if (banner_sync_record > 0) {
        char name[17];
        sync_node_name(name);
        system_set_node_name(name);
    }

    BannerOptions options;
    Cycle c;
    // What the virtual signs showed when the last run ended is shown again
    // once this run's sync is done, as after a lost connection: an alert the
    // server keeps no message of would be gone from the desk otherwise.
    banner_load_virtual_shown();
    // Records of a run that ended (its thread stopped mid-batch) are not
    // written by the next.
    display_batch_reset();
    for (;;) {
        if (c.state >= 4 && !tio_link_failed()) break;

        const platform::Handle stop = GetBannerWaitEvent(kBannerStopEvent);
        if (stop == platform::kNoHandle) {
            log_printf(3, 1, "", "Error %d polling for end tgbanner thread notification.", -1);
            banner_log_with_last_line("Error -1");
            ExitBannerThread();
            break;  // the end was already under way
        }
        if (platform::event_is_set(stop)) {
            banner_stop_seen();
            break;
        }

        if (banner_version_mismatch_mode == 2) {
            if (talvik_link_mode != 0) {
                banner_free_hardware();
                banner_close_databases();
                talvik_client_disconnect();
                talvik_link_mode = 0;
            }
            version_mismatch_tail(c.error);
            continue;
        }

        if (c.error < 0 || c.reconnect || tio_link_failed() > 0) {
            c.state = 1;
            banner_hold_virtual_shown();
            show_lost_connection_step();
            banner_free_hardware();
            banner_close_databases();
            talvik_client_disconnect();
            if (c.error < 0) {
                int seconds = config_get_int(nullptr, "TGBANNER_ERROR_DELAY_RECONNECT",
                                             kReconnectDelaySeconds);
                if (seconds < 0) seconds = 0;
                banner_pause_ms(int64_t(seconds) * 1000 + 100);
            }
            c.error = 0;
            c.reconnect = 0;
        }

        switch (c.state) {
            case 0: {
                const int r = banner_read_options(argc, argv, &options);
                if (r == kOptionsReturn) return 0;
                if (r == kOptionsFailed) {
                    log_printf(3, 1, "",
                               "tgbanner exiting: an option was given without its value.");
                    return -1;
                }
                if (options.serial_debug_port != 0) {
                    banner_serial_debug_reader(options.serial_debug_port);
                    return 0;
                }
                c.state = 1;
                break;
            }
            case 1:
                connect_step(c, argc, argv);
                break;
            case 2:
                engine_start_step(c, options);
                break;
            case 3:
                if (!system_is_database_node()) {
                    if (node_loop_step() < 0)
                        c.reconnect = 1;
                    else if (!tio_link_failed()) {
                        // The pass found nothing more queued: whatever the
                        // server sent after the loss has been shown, and a
                        // virtual sign it left alone shows what it showed;
                        // a run that waited for pages that never came runs.
                        banner_show_virtual_held();
                        banner_run_waiting();
                    }
                } else {
                    banner_pause_ms(1000);  // nothing to poll here: don't spin
                }
                break;
            default:
                log_printf(3, 1, "", "tgbanner %s exiting due to error", banner_node_name);
                break;
        }
    }

    char line[200];
    std::snprintf(line, sizeof line, "tgbanner exiting state=%d talvik=%d error=%d reconnect=%d",
                  c.state, tio_link_failed(), c.error, c.reconnect);
    banner_log_with_last_line(line);
    banner_free_hardware();
    banner_close_databases();
    talvik_client_disconnect();
    return 0;
}
