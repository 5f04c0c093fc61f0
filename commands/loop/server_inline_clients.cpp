// The loop's own handlers for clients, cameras and settings (see
// server_inline_handlers.h): requests forwarded to a desktop client ("Sc"
// screen shot, "Ec" client command, "rC" console update), camera recording
// and the desktop-process restart ("SC"), the camera view ("pc"), the
// Orbiton video call ("vc"), single-user login ("ls"), removal of a user's
// mobile apps ("mD"), command-list chaining after a message change ("ac"),
// the DNIS regeneration request ("2f"), removal of an API input file ("Ca")
// and the reaction to changed system parameters ("SP").
//
// Every handler removes its record first and ends with outcome next. Outside
// text never reaches a command line: the set-up scripts take the NTP server,
// the backup device's address, node name and id as arguments of their own,
// and "Ca" deletes only a regular file inside the API input folder.
//
// Divisions:
//   the small helpers: the pending text and node of a request, requests added,
//     numbers in a text, scripts run with arguments;
//   "vc": the video call's devices and instance;
//   "Ca": the removal of a file inside the API input folder;
//   "SP": parameters sent to the clients, and the backup device;
//   the state, its reset, the sleep hook and the API input folder;
//   the handlers, one per command: "Sc", "Ec", "rC", "SC", "pc", "vc", "ls",
//     "mD", "ac", "2f", "Ca", "SP".
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "commands/clients/client_routing.h"
#include "commands/command_lists/command_list_chaining.h"
#include "commands/executors/loop_steps.h"
#include "commands/launch/message_events.h"
#include "commands/launch/message_launch_road.h"
#include "commands/loop/server_dispatch.h"
#include "commands/loop/server_housekeeping.h"
#include "commands/loop/server_inline_handlers.h"
#include "database/link/request.h"
#include "database/link/text_record.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/devices/signs.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/cust.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/syspa.h"
#include "database/tables/queue/wtc_request.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/inputs/server_monitors.h"
#include "engine/ports/start_services.h"
#include "engine/messaging/command_list_launch.h"
#include "engine/messaging/display_checks.h"
#include "engine/messaging/message_stop.h"
#include "engine/sign/message_slots.h"
#include "engine/sign/sign_clear.h"
#include "engine/sign/sign_clock.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/message_lookups.h"
#include "messages/record_accessors.h"
#include "messages/stream_fields.h"
#include "messages/variable_arrays.h"
#include "platform/paths.h"

namespace {

using O = DispatchOutcome;

constexpr const char* kSystemDefault = "SYSTEM.DEFAULT                ";

int next() {
    return int(O::next);
}

std::string buffer_text(const _wtc& w, size_t limit) {
    return std::string(w.dwc_msg_buffer, strnlen(w.dwc_msg_buffer, limit));
}

void put_pending_text(const std::string& text) {
    string_copy_max(wtc_pending_text, text.c_str(), int(sizeof wtc_pending_text));
}

void put_pending_node(const char* node) {
    string_copy_max(wtc_pending_node, node, int(sizeof wtc_pending_node));
}

// Adds the request from "BB" to the process; false, and logged, when the
// work queue refused it.
bool add_request(WtcCommand command, WtcProcess destination, long pid, long windows_pid) {
    if (command_wtc(WtcAction::add, command, WtcProcess::BB, destination, pid, windows_pid) == 0)
        return true;
    wtc_write_error_log("server_inline_clients", __LINE__);
    return false;
}

// The device of the record's hardware record number when its client is
// active; a log line (the format takes the device id) when it is not.
_hardware* active_client(long record, const char* not_active_format) {
    _hardware* d = GetHardwareRecord(record);
    if (!d) return nullptr;
    if (!banner_check_client_active(d)) {
        log_printf(3, 1, "", not_active_format, field_text(d->device_id, sizeof d->device_id).c_str());
        return nullptr;
    }
    return d;
}

// The number written after a word of a command line, up to the next blank.
long number_after(const std::string& text, std::string_view word) {
    const size_t at = text.find(word);
    return at == std::string::npos ? 0 : std::atol(text.c_str() + at + word.size());
}

// Starts a script of the suite's bin folder with its own arguments, one
// value per argument; the company option's words come first when asked.
void run_script(const char* script, std::vector<std::string> arguments, bool company) {
    std::vector<std::string> words = company ? script_words(script)
                                             : std::vector<std::string>{platform::rooted(
                                                   std::string("/home/tollgar/bin/") + script)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    run_program(argv.data(), 0);
}

// ---- "vc" ----

struct VideoCall {
    long instance = 0;
    int priority = 0;
    std::string address;      // the call's video address: the instance's text
    bool single = false;      // one device id and no sign list
    bool one_device = false;  // no comma in the device list
};

_hardware* device_by_id(const std::string& id) {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (field_text(d->device_id, sizeof d->device_id) == id) return d;
    return nullptr;
}

bool shows_kind_33(const _hardware* d) {
    if (!d->display_slots) return false;
    for (int s = 0; s < HARDWARE_SLOT_COUNT; ++s)
        if (d->display_slots[s].record > 0 && d->display_slots[s].media_kind == 33) return true;
    return false;
}

void video_device(VideoCall& call, const std::string& id, bool kind_33_test) {
    _hardware* d = device_by_id(id);
    if (!d || (d->kind != kinds::virtual_sign && d->kind != kinds::lumicaster) ||
        d->record_number <= 0 || db_hard_setcur(d->record_number) != d->record_number) {
        log_printf(3, 1, "",
                   "check_banner_commands() Orbiton Video Call unknown device deviceid='%s'",
                   id.c_str());
        return;
    }
    InlineDeviceState& state = inline_device_state(d->record_number);
    if (state.video_on) {
        log_printf(3, 2, "",
                   "check_banner_commands() Orbiton Video Call duplicate deviceid='%s' url=%s",
                   id.c_str(), call.address.c_str());
        return;
    }
    if (kind_33_test && call.one_device && d->kind == kinds::lumicaster && shows_kind_33(d)) return;
    log_printf(3, 2, "", "check_banner_commands() Orbiton Video Call using deviceid='%s' url=%s",
               id.c_str(), call.address.c_str());
    if (BannerVideoCallHook() != 0) return;
    if (state.video_allowed < 1) {
        log_printf(3, 1, "",
                   "check_banner_commands() Orbiton Video Call Video Not Allowed for deviceid='%s'",
                   id.c_str());
        return;
    }
    log_printf(3, 1, "",
               "check_banner_commands() Orbiton Video Call Video Allowed for deviceid='%s'",
               id.c_str());
    state.video_on = true;
    const int slot = assign_seq_number(d, call.priority);
    if (slot < 0 || db_bann_setcur(int(call.instance)) != call.instance) return;
    load_banner_data(d, slot, 0, -1, 0);
    device_drivers().send_to_virtual(d, call.address.c_str(), 0, kDeliverDirect);
}

std::vector<std::string> split_commas(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= text.size() && !text.empty()) {
        const size_t comma = text.find(',', at);
        std::string item = text.substr(at, comma == std::string::npos ? comma : comma - at);
        item = field_text(item.c_str(), std::min<size_t>(item.size(), 31));
        if (!item.empty()) out.push_back(item);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

// The call instance from the system message: 0 when none was made.
long add_video_instance(const char* pin, const std::string& user) {
    _bann* b = db_bann_record();
    log_printf(3, 5, "", "New Message: dir='%s' msg='%s' pin='%s' from='%s' conf='%s' (Orbiton)",
               field_text(b->dbn_directory, sizeof b->dbn_directory).c_str(),
               field_text(b->dbn_name, sizeof b->dbn_name).c_str(),
               field_text(b->dbn_pin, sizeof b->dbn_pin).c_str(),
               field_text(b->dbn_launched_by, sizeof b->dbn_launched_by).c_str(), user.c_str());
    static constexpr std::string_view kCallerPins[] = {"SENDER", "AUTO ADDR", "AUTOADDR", "CHOOSE"};
    const std::string recipient = field_text(b->dbn_pin, sizeof b->dbn_pin);
    for (std::string_view p : kCallerPins)
        if (recipient == p) string_copy_pad(b->dbn_pin, pin, sizeof b->dbn_pin);
    string_copy_pad(b->dbn_launched_by, pin, sizeof b->dbn_launched_by);
    string_copy_pad(b->dbn_sign_group, "NO SIGNS", sizeof b->dbn_sign_group);
    std::memcpy(b->dbn_kind, "ZX", 3);
    const int instance = db_bann_add();
    if (instance <= 0) return 0;
    BannerMarkAsActive();
    banner_event_add_normal_stop(0);
    return instance;
}

// ---- "Ca" ----

// True when the path lies inside the folder (both resolved).
bool inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *p != *f) return false;
    return p != path.end();
}

// Deletes the file the text names when, resolved, it is a regular file inside
// the API input folder; anything else is refused and logged.
void remove_api_input(const std::string& text) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(inline_api_input_folder(), ec);
    // The text names the file as the suite sees it: try it as given, then
    // under the path root.
    for (const std::string& candidate : {text, platform::rooted(text)}) {
        const fs::path resolved = fs::canonical(candidate, ec);
        if (ec || !inside(resolved, folder)) continue;
        if (!fs::is_regular_file(fs::symlink_status(resolved, ec))) break;
        if (fs::remove(resolved, ec)) {
            log_printf(3, 2, "", "check_banner_commands() removed input file %s", resolved.c_str());
            return;
        }
        log_printf(3, 1, "", "check_banner_commands() cannot remove input file %s",
                   resolved.c_str());
        return;
    }
    log_printf(3, 1, "", "check_banner_commands() input file refused (not a file in %s): %s",
               folder.c_str(), text.c_str());
}

// ---- "SP" ----

// An "HS" with the device's hardware record embedded, for its client; true
// when it was queued.
bool send_hardware(const _hardware* d, long parent, const char* guon) {
    if (db_hard_setcur(d->record_number) != d->record_number) return false;
    const _hard copy = *db_hard_record();
    const long transmitter = db_hard_find_deviceid(copy.transmitter, 1);
    if (db_hard_setcur(d->record_number) != d->record_number) return false;
    _hard* h = db_hard_record();
    string_copy_max(h->multicast_ip, d->multicast_address, int(sizeof h->multicast_ip));
    _wtc* w = db_wtc_record();
    w->dwc_zone = 0;
    w->dwc_flag = 72;
    w->dwc_record_num = int32_t(transmitter > 0 ? transmitter : 0);
    std::memset(w->dwc_guon_table, 0, sizeof w->dwc_guon_table);
    if (guon) string_copy_max(w->dwc_guon_table, guon, int(sizeof w->dwc_guon_table));
    wtc_pending_record2 = int32_t(parent);
    put_pending_node(d->node_name);
    return add_request(WtcCommand::HS, WtcProcess::BB, d->banner_pid, d->banner_wpid);
}

void send_parameters_to_clients(bool address_changed) {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (address_changed) banner_check_server_address(d, 0);
        BannerSendLostConnectionSign(d);
        const bool active = banner_check_client_active(d) != 0;
        if (active && TypeIsServerAddressClient(int(d->kind)) && !flag_is_yes(d->decommissioned)) {
            put_pending_node(d->node_name);
            add_request(WtcCommand::pS, WtcProcess::BB, d->banner_pid, d->banner_wpid);
        }
        if (address_changed && active && TypeIsLumicaster(int(d->kind)) &&
            !flag_is_yes(d->decommissioned))
            send_hardware(d, 0, nullptr);
    }
}

void backup_device() {
    const _syspa* s = db_syspa_record();
    if (!s || !string_has_text(s->backup_deviceid, 30)) return;
    const int record = db_hard_find_deviceid(s->backup_deviceid, 0);
    if (record <= 0 || db_hard_setcur(record) != record) return;
    const _hard h = *db_hard_record();
    _hardware* d = GetHardwareRecord(record);
    if (d && banner_check_client_active(d)) {
        char kind[12] = {};
        std::memcpy(kind, h.device_type, sizeof h.device_type);
        // Marked only once its record is queued: a refused one leaves it
        // unmarked, as not sent.
        if (send_hardware(d, record, kind)) inline_device_state(record).backup_sent = true;
    }
    run_script("tgfunctions",
               {"-backup_deviceid_setup", field_text(h.client_ip, sizeof h.client_ip),
                field_text(h.node_name, sizeof h.node_name), field_text(h.deviceid, sizeof h.deviceid)},
               false);
}

InlineHandlerState g_state;
std::map<long, InlineDeviceState> g_devices;
void (*g_sleep)(long) = process_sleep_ms;

}  // namespace

InlineHandlerState& inline_handler_state() {
    return g_state;
}

InlineDeviceState& inline_device_state(long device_record) {
    return g_devices[device_record];
}

void inline_handlers_reset() {
    g_state = InlineHandlerState{};
    g_devices.clear();
    g_sleep = process_sleep_ms;
}

void inline_handlers_set_sleep(void (*sleep_ms)(long milliseconds)) {
    g_sleep = sleep_ms ? sleep_ms : process_sleep_ms;
}

std::string inline_api_input_folder() {
    return platform::rooted("/home/tollgar/api_input");
}

namespace server_inline_rows {

int screen_shot(int) {
    const _wtc request = *db_wtc_record();
    db_wtc_delete();
    _hardware* d =
        active_client(request.dwc_hard_recno, "Screen shot request found client not active: %s");
    if (!d) return next();
    std::string updated = field_text(request.dwc_updated, sizeof request.dwc_updated);
    updated.erase(0, updated.find_first_not_of(' ') == std::string::npos
                         ? updated.size()
                         : updated.find_first_not_of(' '));
    std::string text = field_text(d->node_name, sizeof d->node_name) + "," +
                       field_text(request.dwc_from_pin, sizeof request.dwc_from_pin) + "." +
                       std::to_string(request.dwc_return_pid) + "." + updated + ".screen.png";
    std::replace(text.begin(), text.end(), ' ', '+');
    put_pending_node(d->node_name);
    put_pending_text(text);
    db_wtc_record()->dwc_hard_recno = d->record_number;
    add_request(WtcCommand::Sc, WtcProcess::BB, d->banner_pid, d->banner_wpid);
    return next();
}

int client_command(int) {
    const _wtc request = *db_wtc_record();
    db_wtc_delete();
    _hardware* d = active_client(request.dwc_hard_recno,
                                 "Execute Client Command request found client not active: %s");
    if (!d) return next();
    const std::string text = buffer_text(request, sizeof request.dwc_msg_buffer);
    log_printf(3, 4, "", "Execute Client Command request (%ld, %ld): %s, %s", long(d->banner_pid),
               long(d->banner_wpid), field_text(d->device_id, sizeof d->device_id).c_str(),
               text.c_str());
    put_pending_node(d->node_name);
    put_pending_text(text);
    add_request(WtcCommand::Ec, WtcProcess::BB, d->banner_pid, d->banner_wpid);
    return next();
}

int console_update(int) {
    const _wtc request = *db_wtc_record();
    db_wtc_delete();
    log_printf(3, 1, "", "Request console update PIN=%s",
               field_text(request.dwc_from_pin, sizeof request.dwc_from_pin).c_str());
    const _syspa* s = db_syspa_record();
    put_pending_node(s ? field_text(s->node_name, sizeof s->node_name).c_str() : "");
    put_pending_text("");
    char source[3] = {};
    std::memcpy(source, request.dwc_msg_source, 2);
    add_request(WtcCommand::rC, WtcProcess(wtc_process_index(source)), request.dwc_return_pid,
                request.dwc_return_windows_pid);
    return next();
}

int camera_restart(int) {
    const _wtc request = *db_wtc_record();
    db_wtc_delete();
    const std::string text = buffer_text(request, sizeof request.dwc_msg_buffer);
    if (text.find("tghlssink.sh") != std::string::npos &&
        text.find(" -record ") != std::string::npos &&
        text.find(" -camera_type ") != std::string::npos &&
        text.find("-stop ") == std::string::npos) {
        const long camera = number_after(text, "-record ");
        const long duration = number_after(text, "-view_camera_duration ");
        _hardware* d = camera > 0 ? GetHardwareRecord(camera) : nullptr;
        if (d && TypeIsCamera(int(d->kind))) {
            const std::string id = field_text(d->device_id, sizeof d->device_id);
            InlineDeviceState& state = inline_device_state(camera);
            const long now = banner_current_time();
            if (SystemFindTaggedProcess(0, camera, "camera", TimeShareGetCompanyOption(), nullptr,
                                        nullptr) <= 0) {
                state.camera_view = now;
                log_printf(3, 1, "", "Starting tghlssink camera (not active) %s", id.c_str());
            } else if (state.camera_view + duration < now) {
                state.camera_view = now;
                log_printf(3, 1, "", "Starting tghlssink camera (past last view) %s", id.c_str());
            } else {
                log_printf(3, 2, "", "Skipping tghlssink camera (already active) %s %s", id.c_str(),
                           text.c_str());
                return next();
            }
        }
    }
    if (std::strncmp(request.dwc_msg_source, "KE", 2) != 0) return next();
    // The desktop process restarted: its cameras' alerts are passed over for
    // a while, and the restart message goes out once it is up again.
    inline_handler_state().camera_grace = banner_current_time() + 30;
    g_sleep(1100);
    VariableArraysClear();
    BannerLaunchMessage(kSystemDefault, "VANTREL PROCESS RESTART       ", 1, nullptr, nullptr,
                        nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    return next();
}

int camera_view(int) {
    const _wtc request = *db_wtc_record();
    _hardware* d = GetHardwareRecord(request.dwc_hard_recno);
    db_wtc_delete();
    // What a camera view should start is not settled: the look-ups are made
    // and nothing more.
    if (d && request.dwc_parent_recno > 0 &&
        db_hard_setcur(request.dwc_parent_recno) == request.dwc_parent_recno)
        BannerFindMessage(kSystemDefault, "LF", "CAMERA VIEW                   ");
    return next();
}

int video_call(int) {
    const _wtc request = *db_wtc_record();
    db_wtc_delete();
    char pin[12];
    string_copy_pad(pin, field_text(request.dwc_from_pin, sizeof request.dwc_from_pin).c_str(), 11);
    const std::string text = buffer_text(request, 1000);
    const size_t caret = text.find('^');
    const std::string devices = text.substr(0, caret);
    const std::string signs = caret == std::string::npos ? "" : text.substr(caret + 1);

    VideoCall call;
    call.one_device = devices.find(',') == std::string::npos;
    call.single = call.one_device && field_text(signs.c_str(), signs.size()).empty();
    std::string source = "0", user;
    if (!call.single) {
        int& counter = inline_handler_state().video_counter;
        char name[32];
        std::snprintf(name, sizeof name, "VideoConfSource%02d", counter);
        source = name;
        std::snprintf(name, sizeof name, "VideoConfUser%02d", counter);
        user = name;
        counter = counter >= 25 ? 1 : counter + 1;
    }
    std::string stop_address;
    if (!db_staff_find_pin(pin)) {
        log_printf(3, 1, "", "check_banner_commands() Orbiton Video Call invalid pin=%s",
                   field_text(pin, 11).c_str());
    } else if (BannerFindMessage(kSystemDefault, "LF", "ORBITON VIDEO CALL            ") <= 0) {
        log_printf(3, 1, "",
                   "check_banner_commands() Orbiton Video Call error no default message found for "
                   "msg=%s",
                   "ORBITON VIDEO CALL");
    } else if ((call.instance = add_video_instance(pin, user)) > 0) {
        const _bann* b = db_bann_record();
        call.priority = b->dbn_limit_1196;
        call.address = field_text(b->dbn_text, sizeof b->dbn_text);
        char url[200] = "";
        banner_live_video_stop_url(url, sizeof url);
        stop_address = url;
        for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
            InlineDeviceState& state = inline_device_state(d->record_number);
            state.video_on = state.video_in_use = false;
        }
        for (const std::string& id : split_commas(devices)) video_device(call, id, true);
        for (const std::string& sign : split_commas(signs)) {
            std::vector<std::string> ids;
            _signs* s = db_signs_record();
            db_signs_setkey(1);
            std::memset(s, 0, sizeof *s);
            std::memcpy(s->res_id, db_system_code, 4);
            string_copy_pad(s->dsg_group, sign.c_str(), sizeof s->dsg_group);
            for (int r = db_signs_find(); r > 0; r = db_signs_next()) {
                if (std::strncmp(s->res_id, db_system_code, 4) != 0 ||
                    field_text(s->dsg_group, sizeof s->dsg_group) != sign)
                    break;
                if (string_has_text(s->dsg_deviceid, 30))
                    ids.push_back(field_text(s->dsg_deviceid, sizeof s->dsg_deviceid));
            }
            for (const std::string& id : ids) video_device(call, id, false);
        }
    }
    put_pending_text(source + "," + stop_address);
    add_request(WtcCommand::vc, WtcProcess::NS, request.dwc_return_pid, 0);
    return next();
}

int single_user_login(int) {
    const _wtc request = *db_wtc_record();
    db_wtc_delete();
    const int stop = BannerSingleUserStopStub();
    execute_route_vantrel(request.dwc_flag, nullptr, nullptr);
    if (!stop || config_get_int(nullptr, "TGBANNER_SINGLE_USER_STOP_ACTIVE_MESSAGES", 1) == 0)
        return next();
    log_printf(3, 0, "", "Single User login stopping all active messages.");
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!d->display_slots) continue;
        for (int s = 0; s < HARDWARE_SLOT_COUNT; ++s)
            if (d->display_slots[s].record > 0)
                stop_message(d->display_slots[s].record, d, s, -1, 0, 1, 0);
        // Every waiting entry goes too, wherever it sits in the fifo.
        for (int f = HARDWARE_FIFO_COUNT - 1; d->fifo && f >= 0; --f)
            if (d->fifo[f].record > 0) stop_message(d->fifo[f].record, d, -1, f, 0, 1, 0);
    }
    return next();
}

int mobile_delete(int) {
    char pin[12];
    const _wtc* w = db_wtc_record();
    string_copy_pad(pin, field_text(w->dwc_from_pin, sizeof w->dwc_from_pin).c_str(), 11);
    db_wtc_delete();
    while (db_hard_find_mobile_app_owner(pin) > 0) {
        const _hard* h = db_hard_record();
        const std::string owner = field_text(h->device_owner, sizeof h->device_owner);
        const std::string id = field_text(h->deviceid, sizeof h->deviceid);
        if (db_hard_delete() < 0) break;
        log_printf(3, 2, "", "execute_mobile_delete() user '%s' device '%s'", owner.c_str(),
                   id.c_str());
    }
    return next();
}

int message_changed(int) {
    const long message = db_wtc_record()->dwc_record_num;
    db_wtc_delete();
    if (message <= 0 || db_bann_setcur(int(message)) != message) return next();
    if (notify_message_added(message, 0)) {
        check_chaining_setvar(0);
        check_chaining_arithmatic(1);
    }
    return next();
}

int regenerate_dnis(int) {
    db_wtc_delete();
    if (!db_cust_phone_group_exists(0)) return next();
    db_wtc_record()->dwc_flag = 19;
    put_pending_text("");
    add_request(WtcCommand::dF, WtcProcess::BB, SystemGetBannerPid(), 0);
    log_printf(3, 0, "",
               "User List Manager - Request to regenerate DNIS From Phone Tree, Phone Group or "
               "Phone Conf");
    return next();
}

int remove_input(int) {
    const std::string path = buffer_text(*db_wtc_record(), 200);
    db_wtc_delete();
    if (path.find("api_input") != std::string::npos) remove_api_input(path);
    return next();
}

int parameters_changed(int) {
    const _wtc request = *db_wtc_record();
    const _syspa* s = db_syspa_record();
    const int vocera_before = s ? s->vocera_use_ssl : 0;
    db_wtc_delete();
    HousekeepingState& hk = housekeeping_state();
    hk.rss = 0;
    hk.auto_detect = 0;

    db_syspa_start();
    BannerReadIntervals();
    s = db_syspa_record();
    if (system_is_database_node()) {
        run_script("tgfunctions", {"-setup_fetchmail"}, false);
        run_script("tgfunctions", {"-weather_template"}, false);
        if (s && BannerFindMessage(s->default_message_directory, "LF", s->default_message_name) > 0)
            check_resend_current_message();
        set_board_time_reset();
    }
    banner_load_config();
    // The parameters in text form travel with every "pS".
    const int database = tio_request_database;
    tio_request_database = 5;
    wtc_pending_text[0] = 0;
    tio_format_text_record(wtc_pending_text, int(sizeof wtc_pending_text));
    tio_request_database = database;

    send_parameters_to_clients(banner_check_server_address(nullptr, 1) != 0);

    s = db_syspa_record();
    if (s && s->vocera_use_ssl != vocera_before) {
        log_printf(3, 0, "", "Vocera Use SSL option changed, restarting.");
        run_script("strtvocera.sh", {}, false);
    }
    if (request.dwc_flag != 0) {
        log_printf(3, 0, "", "NTP source changed, regenerate config files.");
        if (!TimeShareActive() && s)
            run_script("tgfunctions", {"-setup_chrony", field_text(s->ntp, sizeof s->ntp)}, false);
    }
    backup_device();
    run_script("tgfunctions", {"-ADCConvertWave"}, true);
    hk.reader_list_sync = 1;
    hk.hallbeck_hourly = 0;
    return next();
}

}  // namespace server_inline_rows
