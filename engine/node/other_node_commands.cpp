// The smaller node commands (see other_node_commands.h).
//
// Divisions, in order: helpers (program starts, comma fields, name checks);
// each command's handler; the table of codes with their outcome and
// deletion rule; the entry point.
//
// Server text never becomes a shell line here: each program starts from an
// argument vector, with DISPLAY in its environment through env(1) where it
// needs the display. Key names, control settings and channel numbers are
// checked before they become arguments. "Ec" and "sm" do what a server may
// ask of its nodes, each behind its own switch (TGBANNER_ALLOW_EC,
// TGBANNER_ALLOW_SM, default 1), and are logged when refused.
#include "engine/node/other_node_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/system_switches.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/sign_settings.h"
#include "database/tables/system/syspa.h"
#include "devices/hardware_names.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_lookups.h"
#include "engine/hardware/hardware_list.h"
#include "engine/inputs/input_reader.h"
#include "engine/inputs/input_test_sources.h"
#include "engine/media/media_drivers.h"
#include "engine/media/multimedia_command.h"
#include "engine/media/player_files.h"
#include "engine/node/node_loop.h"
#include "engine/ports/contact_outputs.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_state.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

// The video controls' lister is killed after this long.
constexpr int kListingLimitMs = 10000;
// The monitor program's "-delete_service" is killed after this long.
constexpr int kRemoveServiceLimitMs = 60000;

// The relay module takes the command's number as its command letter: 118 is
// "v" ("RT"), 116 is "t" ("RC").
void switch_contact_output(int command, int initial) {
    const char letter[2] = {char(command), 0};
    BannerContactClosureOutput(letter, initial);
}

ContactOutputSwitch g_contact_switch = switch_contact_output;

NodeDispatch handled(int value = 1) {
    return {NodeDispatch::status, value};
}

std::string message_of(const _wtc& w) {
    char text[sizeof w.dwc_msg_buffer + 1] = {};
    std::memcpy(text, w.dwc_msg_buffer, sizeof w.dwc_msg_buffer);
    return text;
}

int start(const std::vector<std::string>& argv) {
    std::vector<const char*> v;
    for (const std::string& a : argv) v.push_back(a.c_str());
    v.push_back(nullptr);
    return run_program(v.data(), 0);
}

int run_suite(const char* program, std::vector<std::string> args) {
    args.insert(args.begin(), appliance_program(program));
    return start(args);
}

int run_on_display(const char* program, std::vector<std::string> args) {
    args.insert(args.begin(), appliance_program(program));
    args.insert(args.begin(), "DISPLAY=:0.0");
    args.insert(args.begin(), "/usr/bin/env");
    return start(args);
}

// The comma-separated fields of the message (each at most 200 characters);
// an empty field ends them.
std::vector<std::string> fields(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        std::string f = text.substr(at, std::min<size_t>(comma - at, 200));
        if (f.empty()) break;
        out.push_back(f);
        at = comma + 1;
    }
    return out;
}

// A key or button name: letters, digits, "_", "+", "." and "-", not
// beginning with "-" (a program would take it for an option).
bool key_name(const std::string& name) {
    if (name.empty() || name[0] == '-' || name.size() > 100) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && !std::strchr("_+.-", c)) return false;
    return true;
}

// A video control setting "name=value": a control name and a whole number.
bool control_setting(const std::string& setting) {
    const size_t eq = setting.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    for (size_t i = 0; i < eq; ++i)
        if (!std::isalnum(static_cast<unsigned char>(setting[i])) && setting[i] != '_')
            return false;
    size_t i = eq + 1;
    if (i < setting.size() && setting[i] == '-') ++i;
    if (i == setting.size()) return false;
    for (; i < setting.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(setting[i]))) return false;
    return true;
}

void delete_on_server_node() {
    if (banner_check_is_server()) db_wtc_delete();
}

// Queues an answer with this node's system name as the node of the command.
int queue_answer(WtcCommand command, int source, int destination, const _wtc& w) {
    char node[40] = {};
    system_node_name(node, sizeof node);
    string_copy_pad(wtc_pending_node, node, int(sizeof wtc_pending_node));
    return command_wtc(0, int(command), source, destination, w.dwc_return_pid,
                       w.dwc_return_windows_pid);
}

NodeDispatch remove_service(_wtc&) {
    if (config_get_int(nullptr, "TGBANNER_ALLOW_SM", 1) == 0) {
        log_printf(3, 1, "", "Remove service refused (TGBANNER_ALLOW_SM is 0).");
        return handled();
    }
    char home[400] = {};
    get_home_directory(home, sizeof home);
    log_printf(3, 1, "", "Running tgmon -delete_service");
    // The monitor program the desktop's watchdog starts (MONITOR_PROGRAM).
    char monitor[420] = {};
    if (config_get_key(nullptr, "MONITOR_PROGRAM", monitor, sizeof monitor) != 0 || !monitor[0])
        std::snprintf(monitor, sizeof monitor, "%s/tgmon", home);
    const char* argv[] = {monitor, "-delete_service", nullptr};
    run_program_wait_limit(argv, nullptr, kRemoveServiceLimitMs);
    std::remove((std::string(home) + "/tollgar.cfg").c_str());
    banner_version_mismatch_mode = 2;
    return {NodeDispatch::end_with, -1};
}

NodeDispatch forced_update(_wtc&) {
    banner_version_mismatch_mode = 1;
    return {NodeDispatch::end_with, -1};
}

NodeDispatch download_notice(_wtc& w) {
    log_printf(3, 1, "", "ignore multimedia download %s", message_of(w).c_str());
    return handled();
}

NodeDispatch sound_meter_mark(_wtc& w) {
    BannerSoundMeterMark(w.dwc_record_num);
    delete_on_server_node();
    return handled();
}

NodeDispatch client_command(_wtc& w) {
    const std::string text = message_of(w);
    delete_on_server_node();
    if (text.rfind("EN6040DATA ", 0) == 0 || text.find("EN6040DATA ") != std::string::npos) {
        const size_t at = text.find("EN6040DATA ");
        string_copy_max(en6040_data.text, text.substr(at + 11).c_str(), sizeof en6040_data.text);
        log_printf(3, 1, "", "Client Command data for EN6040 '%s'", text.c_str());
        en6040_data.ready = 1;
        en6040_data.position = 0;
        return handled();
    }
    if (config_get_int(nullptr, "TGBANNER_ALLOW_EC", 1) == 0) {
        log_printf(3, 1, "", "Client Command refused (TGBANNER_ALLOW_EC is 0): %s", text.c_str());
        return handled();
    }
    // The words of the command line run as the program and its arguments;
    // quotes group words, and anything only a shell could mean is refused.
    log_printf(3, 1, "", "Execute Client Command %s", text.c_str());
    platform::CommandLine line;
    std::string error;
    if (!platform::parse_command_line(text, line, error) || line.argv.empty()) {
        log_printf(3, 1, "", "Client Command not started: %s", error.c_str());
        return handled();
    }
    start(line.argv);
    return handled();
}

NodeDispatch ir_remote(_wtc& w) {
    delete_on_server_node();
    _hardware* device = GetHardwareRecord(w.dwc_hard_recno);
    if (!device) return handled();
    const char* model = HardwareLCDModelName(device->display_model);
    for (const std::string& f : fields(message_of(w))) {
        if (!key_name(f)) {
            log_printf(3, 1, "", "IR remote key refused '%s'", f.c_str());
            continue;
        }
        run_suite("/home/tollgar/bin/tgbanner",
                  {"-ir_remote", model ? model : "", "-ir_command", f});
    }
    return handled();
}

// The listing of the video controls: the program's output through a pipe
// (at most 6000 bytes), the program waited for at most 10 seconds and killed
// then, or at once on the stop. A listing is far smaller than the pipe.
std::string video_controls_listing() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return "";
    platform::SpawnOptions o;
    o.stdout_fd = fds[1];
    o.wait = true;
    o.wait_limit_ms = kListingLimitMs;
    // Closed on every way out, also when a stop ends the thread in the wait.
    struct Pipe {
        int fds[2];
        ~Pipe() {
            for (int fd : fds)
                if (fd >= 0) ::close(fd);
        }
    } pipe{{fds[0], fds[1]}};
    process_spawn({appliance_program("/usr/local/bin/v4l2-ctl"), "-l"}, o);
    ::close(pipe.fds[1]);
    pipe.fds[1] = -1;
    std::string out(5999, '\0');
    const ssize_t n = ::read(pipe.fds[0], out.data(), out.size());
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

NodeDispatch video_listing(_wtc& w) {
    const std::string listing = video_controls_listing();
    string_copy_max(wtc_pending_text, listing.c_str(), sizeof wtc_pending_text);
    delete_on_server_node();
    const int bb = int(WtcProcess::BB);
    if (queue_answer(WtcCommand::tr, bb, bb, w) != 0) wtc_write_error_log("support", 97190);
    return handled();
}

NodeDispatch video_settings(_wtc& w) {
    delete_on_server_node();
    for (const std::string& f : fields(message_of(w))) {
        if (!control_setting(f)) {
            log_printf(3, 1, "", "Video control setting refused '%s'", f.c_str());
            continue;
        }
        run_suite("/usr/local/bin/v4l2-ctl", {"--set-ctrl=" + f});
    }
    return handled();
}

NodeDispatch system_parameters(_wtc&) {
    delete_on_server_node();
    system_apply_vantrel_display();
    return handled();
}

NodeDispatch external_strobe(_wtc& w) {
    log_printf(3, 1, "", "External strobes not supported on windows %s.", message_of(w).c_str());
    return handled();
}

// The player option of a seek request, first match wins.
const char* seek_option(const std::string& text) {
    struct Row {
        const char* part;
        const char* option;
    };
    static constexpr Row kRows[] = {{"-600", "--previous"}, {"600", "--next"},
                                    {"-10", "--seek-bwd"},  {"-60", "--seek-bwd"},
                                    {"10", "--seek-fwd"},   {"60", "--seek-fwd"}};
    for (const Row& r : kRows)
        if (text.find(r.part) != std::string::npos) return r.option;
    return nullptr;
}

NodeDispatch player_keys(_wtc& w) {
    const std::string text = message_of(w);
    if (text.find("keyboard-") != std::string::npos) {
        const std::string key = text.substr(text.find('-') + 1);
        if (!key_name(key))
            log_printf(3, 1, "", "Keyboard key refused '%s'", key.c_str());
        else
            run_on_display("/usr/local/bin/xdotool", {"key", key});
        return handled();
    }
    if (SystemFileSize(appliance_program("/usr/local/bin/QV_totem").c_str(), "") > 0) {
        const char* option = nullptr;
        if (text.find("seek") != std::string::npos)
            option = seek_option(text);
        else if (text.find("play") != std::string::npos)
            option = "--play";
        else if (text.find("pause") != std::string::npos)
            option = "--pause";
        if (option) run_on_display("/usr/local/bin/QV_totem", {option});
    } else if (text == "nosubcc") {
        BannerWritePlayerFile("totem_subcc", " ");
    } else if (text == "subcc") {
        BannerWritePlayerFile("totem_subcc", "-subcc");
    }
    BannerWritePlayerFile("totem_keyboard_command", text);
    log_printf(3, 1, "", "Command %s", text.c_str());
    return handled();
}

NodeDispatch contact_output(_wtc& w, int command) {
    delete_on_server_node();
    if (g_contact_switch) g_contact_switch(command, 0);
    node_loop_state.contact_skip = 1;
    if (command != int(WtcCommand::RC) || w.dwc_expect_return == 0) return handled();
    if (queue_answer(WtcCommand::RR, wtc_process_index(w.dwc_msg_destin),
                     wtc_process_index(w.dwc_msg_source), w) != 0)
        wtc_write_error_log("support", 97190);
    return handled();
}

NodeDispatch relay_output(_wtc& w) {
    return contact_output(w, int(WtcCommand::RT));
}
NodeDispatch contact_closure(_wtc& w) {
    return contact_output(w, int(WtcCommand::RC));
}

bool media_device_on_node(bool ticker) {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (TypeIsLumicasterMachine(int(d->kind)) ||
            (ticker && d->kind == kinds::lumicaster_ticker))
            return true;
    return false;
}

NodeDispatch camera_view(_wtc& w) {
    const std::string text = message_of(w);
    if (w.dwc_undo_flag == 0) {
        log_printf(3, 1, "", "Request kill camera: recno=%ld", long(w.dwc_record_num));
        for (camera_view_slot& s : camera_view_table) {
            if (s.record_number > 0 && s.record_number == w.dwc_record_num) {
                s.stop_time = 1;
                break;
            }
        }
        return handled();
    }
    if (!media_device_on_node(true)) {
        delete_on_server_node();
        log_printf(3, 1, "", "Server Request show camera (skipping): %s", text.c_str());
        return handled();
    }
    log_printf(3, 1, "", "Request show camera: sound=%d multicast=%d duration=%d recno=%ld %s",
               int(w.dwc_sound_with_message), int(w.dwc_flag), int(w.dwc_pid_or_pin),
               long(w.dwc_record_num), text.c_str());
    // Only the video player runs, with the stream address (the text after
    // the first blank, else the whole text) as one argument.
    MediaPlayerRow player{};
    media_drivers().player_row(3, &player);
    const size_t blank = text.find(' ');
    const std::string address = blank == std::string::npos ? text : text.substr(blank + 1, 499);
    int pid = 0;
    if (!player.program[0] || address.empty() || address[0] == '-') {
        log_printf(3, 1, "", "Camera view not started: no video player or no address");
    } else {
        std::vector<std::string> argv = {player.program};
        if (w.dwc_operation == 25) argv.push_back("--fullscreen");
        std::string options = player.options;
        for (size_t at = 0; at < options.size();) {
            const size_t end = std::min(options.find(' ', at), options.size());
            if (end > at) argv.push_back(options.substr(at, end - at));
            at = end + 1;
        }
        argv.push_back(address);
        pid = start(argv);
    }
    if (pid > 0) {
        const long now = long(platform::clock_time());
        const long stop = now + (w.dwc_pid_or_pin ? w.dwc_pid_or_pin : 3600);
        for (int i = 0; i < kCameraViewSlots; ++i) {
            camera_view_slot& s = camera_view_table[i];
            if (s.pid > 0) continue;
            s = {pid, std::int32_t(stop), w.dwc_record_num};
            if (diagnostic_label_enabled("camera"))
                log_printf(3, 1, "",
                           "Camera add count=%d cur_time=%ld pid=%d recno=%ld stop_time=%ld", i,
                           now, pid, long(w.dwc_record_num), stop);
            break;
        }
    }
    if (w.dwc_zone != 0) {
        if (_hardware* d = BannerFindLumicaster()) {
            const MediaDrivers& md = media_drivers();
            md.set_power_on_block(0);
            md.check_power(d, 0, 0);
            char source[20] = {};
            md.tv_input_source(d, source, sizeof source);
            const char* model = HardwareLCDModelName(d->display_model);
            device_drivers().display_apply_settings(d, model ? model : "", source);
            d->display_state = 2;
        }
    }
    return handled();
}

NodeDispatch package_script(_wtc& w, const char* option) {
    run_suite("/home/tollgar/bin/tgdrivers.sh", {option, message_of(w).substr(0, 150)});
    return handled();
}
NodeDispatch sync_package_reboot(_wtc& w) {
    return package_script(w, "-sync_package_reboot");
}
NodeDispatch sync_package(_wtc& w) {
    return package_script(w, "-sync_package");
}
NodeDispatch server_script(_wtc& w) {
    return package_script(w, "-script_server");
}

struct CommandRow {
    const char* code;
    NodeDispatch (*handler)(_wtc& w);
};

// The codes of this module; each handler gives the dispatch's outcome and
// deletes the record where the server's own node does.
constexpr CommandRow kCommands[] = {
    {"sm", remove_service},   {"FU", forced_update},  {"md", download_notice},
    {"sd", sound_meter_mark}, {"Ec", client_command}, {"lc", ir_remote},
    {"tr", video_listing},    {"tw", video_settings}, {"pS", system_parameters},
    {"ES", external_strobe},  {"cp", player_keys},    {"RT", relay_output},
    {"RC", contact_closure},  {"pc", camera_view},    {"sR", sync_package_reboot},
    {"sP", sync_package},     {"rs", server_script},
};

}  // namespace

bool banner_other_node_command(NodeDispatch* out) {
    _wtc* w = db_wtc_record();
    if (!w) return false;
    for (const CommandRow& row : kCommands) {
        if (std::strncmp(w->dwc_rec_type, row.code, 3) != 0) continue;
        *out = row.handler(*w);
        return true;
    }
    return false;
}

void banner_set_contact_output_switch(ContactOutputSwitch output_switch) {
    g_contact_switch = output_switch ? output_switch : switch_contact_output;
}
