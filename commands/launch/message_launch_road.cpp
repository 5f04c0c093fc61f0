// The launch road of messages started by devices, hot keys, work-queue
// commands and command lists, and the display step of a launched message
// (see message_launch_road.h).
//
// Every launch ends in one "LL" request for the banner process of the
// server's own node; the request carries the stream of the launch in the
// work queue's pending-stream value. A launch of a message whose earlier
// request still waits carries that request out first, so that each instance
// keeps the variables of its own launch. Fixed fields of the message record are
// always copied padded to their width so that a long argument never spills
// into the next field.
#include "commands/launch/message_launch_road.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "commands/command_lists/command_list_chaining.h"
#include "commands/command_lists/command_list_operations.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/syspa.h"
#include "database/tables/voice/voice.h"
#include "engine/hardware/hardware_list.h"
#include "engine/messaging/command_list_launch.h"
#include "engine/messaging/launch_hook.h"
#include "engine/messaging/message_display.h"
#include "engine/sign/sign_format.h"
#include "engine/state/node_identity.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/instance_prepare.h"
#include "messages/media_records.h"
#include "messages/message_launch.h"
#include "messages/message_lookups.h"
#include "messages/message_options.h"
#include "messages/record_accessors.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"
#include "messages/variable_scope.h"

namespace {

constexpr int kGlobalSize = 51;

std::string arg(const char* text, size_t size) {
    return text ? field_text(text, size) : std::string();
}

bool is_recipient_placeholder(const char* pin) {
    static const char* const kPlaceholders[] = {"SENDER    ", "AUTO ADDR ", "AUTOADDR  ",
                                                "CHOOSE    "};
    for (const char* p : kPlaceholders)
        if (std::memcmp(pin, p, 10) == 0) return true;
    return false;
}
bool reads_choose(const char* group) {
    return field_text(group, 30) == "CHOOSE";
}

// The "LL" requests the launch roads queued that the loop has not carried out
// yet, by message record. A request reads its launch's variables from the
// message's stream, and the launch rewrites the message record, when the loop
// carries it out: a second launch of the same message before then (two
// devices in alarm at once, two schedule rows of one minute) would replace
// both, and the first instance would show the second launch's device, node,
// person and label.
std::map<long, long> g_waiting_requests;

}  // namespace

void launch_note_waiting_request(long record) {
    const _wtc* w = db_wtc_record();
    const long request = db_wtc_getcur();
    if (record > 0 && w && request > 0 && std::strncmp(w->dwc_rec_type, "LL", 2) == 0 &&
        w->dwc_record_num == record)
        g_waiting_requests[record] = request;
}

void launch_carry_out_waiting_request(long record) {
    const auto it = g_waiting_requests.find(record);
    if (it == g_waiting_requests.end()) return;
    const long request = it->second;
    g_waiting_requests.erase(it);
    if (db_wtc_setcur(int(request)) != request) return;  // carried out or removed meanwhile
    const _wtc* w = db_wtc_record();
    if (!w || std::strncmp(w->dwc_rec_type, "LL", 2) != 0 || w->dwc_record_num != record) return;
    std::array<_msgvar, MSGVAR_COUNT> launch, answer, chain;
    std::memcpy(launch.data(), launch_variables(), sizeof launch);
    std::memcpy(answer.data(), answer_variables(), sizeof answer);
    std::memcpy(chain.data(), chain_variables(), sizeof chain);
    const command_list_context context = command_list_current();
    const int hardware = db_hard_getcur(), staff = db_staff_getcur();
    db_wtc_delete();  // removed before it runs, as the loop removes it
    BannerCarryOutLaunchRequest();
    std::memcpy(launch_variables(), launch.data(), sizeof launch);
    std::memcpy(answer_variables(), answer.data(), sizeof answer);
    std::memcpy(chain_variables(), chain.data(), sizeof chain);
    command_list_current() = context;
    if (hardware > 0) db_hard_setcur(hardware);
    if (staff > 0) db_staff_setcur(staff);
}

// Queues the "LL" request for the server's own banner process under the
// node name of the system parameters; the engine's node name is restored.
void queue_launch_request(long hardware_record, long flag_value) {
    char saved[sizeof wtc_node_name];
    std::memcpy(saved, wtc_node_name, sizeof saved);
    const _syspa* sys = db_syspa_record();
    if (sys && sys->node_name[0]) string_copy_pad(wtc_node_name, sys->node_name, 16);
    _wtc* w = db_wtc_record();
    if (w) {
        w->dwc_hard_recno = int32_t(hardware_record);
        w->dwc_flag = int32_t(flag_value);
        w->dwc_record_num = db_bann_getcur();
        const long record = w->dwc_record_num;
        if (command_wtc(WtcAction::add, WtcCommand::LL, WtcProcess::BB, WtcProcess::BB,
                        SystemGetBannerPid(), 0) != 0)
            wtc_write_error_log(__FILE__, __LINE__);
        else
            launch_note_waiting_request(record);
    }
    std::memcpy(wtc_node_name, saved, sizeof saved);
}

const char* device_alarm_status_name(int status) {
    static const char* const kNames[] = {"None",        "Alarm",   "Trouble",       "Clear",
                                         "Supervisory", "Offline", "Decommissioned"};
    return status >= 1 && status <= 6 ? kNames[status] : "None";
}

namespace {

const char* activity_state_name(int state) {
    static const char* const kNames[] = {"None", "Active", "Closed", "Decommissioned"};
    return state >= 1 && state <= 3 ? kNames[state] : "None";
}

// The device and node variables of a device-state launch, from the current
// hardware record.
void set_device_variables(const char* device_id, const char* node_name) {
    const _hard* h = db_hard_record();
    if (!arg(device_id, 31).empty() && h) {
        launch_decode_set("#deviceid", "", field_text(h->deviceid, sizeof h->deviceid).c_str(), "");
        launch_decode_set("#devicenote", "", field_text(h->note, sizeof h->note).c_str(), "");
        launch_decode_set("#devicestate", "", device_alarm_status_name(h->device_alarm_status), "");
        launch_decode_set("#devicestatus", "", activity_state_name(h->device_activity_state), "");
    }
    const std::string node = arg(node_name, 16);
    if (!node.empty()) launch_decode_set("#nodename", "", node.c_str(), "");
}

// Leaves exactly one media record (kind 51) for the message: the given path.
void replace_media_record(long record, const char* path, const char* name) {
    while (BannerFindMediaRecord(record, "") > 0) {
        if (db_voice_delete() != 0) break;  // unreported, as a failed add is
    }
    char number[16], now[16];
    std::snprintf(number, sizeof number, "%11ld", record);
    datetime_now_dtsec(now);
    voice_add_recording_kind("", "", number, now, 51, 5, path, "SYSADMIN", "", name);
}

}  // namespace

void message_launch_register_hook() {
    banner_register_launcher(BannerLaunchMessage);
}

long BannerLaunchMessage(const char* directory, const char* name, int device_flag,
                         const char* label, const char* launching_pin, const char* device_id,
                         const char* recipient_pin, const char* node_name, long hardware_record,
                         const char* media_path, const char* /*unused*/, const char* sign_group,
                         const char* audio_group) {
    char dir[31];
    string_copy_pad(dir, directory ? directory : "SYSTEM.DEFAULT", 31);
    char message[32];
    string_copy_pad(message, name ? name : "", 32);
    long record = BannerFindMessage(dir, "LF", message);
    if (record > 0 && g_waiting_requests.count(record)) {
        launch_carry_out_waiting_request(record);
        record = BannerFindMessage(dir, "LF", message);
    }
    command_list_context_reset();
    if (record <= 0) {
        log_printf(3, 2, "", "BannerLaunchMessage in dir='%s' msg='%s' not found",
                   field_text(dir, 30).c_str(), field_text(message, 31).c_str());
        return 0;
    }
    char pin[12];
    const std::string given_pin = arg(launching_pin, 11);
    string_copy_pad(pin,
                    !given_pin.empty() && db_staff_find_pin(given_pin.c_str()) > 0
                        ? given_pin.c_str()
                        : "SYSADMIN",
                    12);
    db_bann_setcur(int(record));
    _bann* b = db_bann_record();
    char global[kGlobalSize] = "";
    if (!MessageActivationControlPasses(b->dbn_source_record, b->dbn_activation_control,
                                        b->dbn_activation_value, global, kGlobalSize, pin)) {
        BannerReportActivationControl(global);
        return 0;
    }
    db_bann_setcur(int(record));
    b = db_bann_record();
    const std::string media = arg(media_path, 200);
    if (!media.empty()) {
        const std::string message_name = field_text(b->dbn_name, 31);
        replace_media_record(record, media.c_str(), message_name.c_str());
        db_bann_setcur(int(record));
        b = db_bann_record();
    }
    if (is_recipient_placeholder(b->dbn_pin)) {
        const std::string wanted = arg(recipient_pin, 11);
        char chosen[12] = "";
        if (!wanted.empty() && db_staff_find_pin(wanted.c_str()) > 0)
            string_copy_pad(chosen, wanted.c_str(), 11);
        else
            find_manager_pin(chosen);  // "SYSADMIN" when there is no manager
        db_bann_setcur(int(record));
        b = db_bann_record();
        string_copy_pad(b->dbn_pin, chosen, 11);
    }
    if (audio_group && reads_choose(b->dbn_audio_group))
        string_copy_pad(b->dbn_audio_group, audio_group, 31);
    if (sign_group && reads_choose(b->dbn_sign_group))
        string_copy_pad(b->dbn_sign_group, sign_group, 31);
    if (!arg(label, 31).empty()) string_copy_pad(b->dbn_label, label, 31);
    char action_pin[12];
    string_copy_pad(action_pin, field_text(b->dbn_pin, 11).c_str(), 11);
    BannerSetActionPin(action_pin);
    BannerRouteToTopSupervisor(0);
    BannerPreLaunchStub();
    BannerPrepareLaunchOptions();
    BannerApplyLaunchYesOption();
    // The steps above work on the record buffer: it is written as they left it.
    if (db_bann_getcur() == record) db_bann_write();
    wtc_pending_stream = 0;
    if (device_flag) {
        set_device_variables(device_id, node_name);
        b = db_bann_record();
        char stamp[25] = "", now[16];
        datetime_now_dtsec(now);
        wtc_format_record_and_dtsec(stamp, 24, record, now);
        BannerSetupStream(1, stamp, record);
        BannerOptions(b->dbn_source_record, 1);
        BannerLaunchCAPVariables();
        BannerWriteMultiAudioSignStreams();
        db_bann_setcur(int(record));
        b = db_bann_record();
        StreamWriteLaunchVariables(stamp, b->dbn_stream, 0);
        wtc_pending_stream = b->dbn_stream;
    }
    db_bann_setcur(int(record));
    queue_launch_request(hardware_record, 0);
    return record;
}

void BannerLaunchQueuedMessage() {
    const _wtc* w = db_wtc_record();
    if (!w) return;
    const std::string name = field_text(w->dwc_msg_buffer, 31);
    const std::string from = field_text(w->dwc_from_pin, 11);
    const std::string to = field_text(w->dwc_guon_table, 11);
    BannerLaunchMessage(nullptr, name.c_str(), 0, "", from.c_str(), "", to.c_str(), "", 0, "", "",
                        nullptr, nullptr);
}

int launch_queued_message_row(int) {
    BannerLaunchQueuedMessage();
    return 0;
}

void BannerCarryOutLaunchRequest() {
    const _wtc* w = db_wtc_record();
    if (!w) return;
    const long record = w->dwc_record_num;
    const long stream = w->dwc_stream_number;
    const auto waiting = g_waiting_requests.find(record);
    if (waiting != g_waiting_requests.end() && waiting->second == db_wtc_getcur())
        g_waiting_requests.erase(waiting);
    if (record <= 0 || db_bann_setcur(int(record)) <= 0) {
        log_printf(3, 1, "", "BannerCarryOutLaunchRequest() message record %ld not found", record);
        return;
    }
    // The launch variables written for this launch travel in its stream;
    // the instance keeps them in a stream of its own.
    VariableArraysClear();
    if (stream > 0) StreamReadLaunchVariables(stream, nullptr, nullptr, 0, nullptr);
    db_bann_setcur(int(record));
    const _bann* b = db_bann_record();
    const std::string dir = field_text(b->dbn_directory, sizeof b->dbn_directory);
    const std::string name = field_text(b->dbn_name, sizeof b->dbn_name);
    if (BannerLaunchNewMessage(1, nullptr, nullptr, dir.c_str(), name.c_str(), nullptr, 0,
                               int(WtcProcess::BB)) != 1)
        log_printf(3, 1, "", "BannerCarryOutLaunchRequest() dir='%s' msg='%s' not launched",
                   dir.c_str(), name.c_str());
}

int launch_request_row(int) {
    BannerCarryOutLaunchRequest();
    return 0;
}

int display_new_message(_hardware* device, int slot, long /*stream*/, int load_a, int load_b,
                        int /*expiry*/, int /*message_type*/, char* /*operation*/, int fifo) {
    // The message's own sign group, unless it names a variable, the sender
    // or the recipient, which the resolution puts in its place.
    char destination[31] = "";
    if (const _bann* b = db_bann_record())
        string_copy_max(destination, field_text(b->dbn_sign_group, 30).c_str(), sizeof destination);
    display_resolve_destination(destination);
    // The sign texts of this message: the display step hands them to the
    // devices as they stand, so they are formatted from the current record
    // first (otherwise a device gets what the last clear or clock left).
    if (_hardware* first = device ? device : banner_get_hardware_list()) {
        sign_format_input_from_record();
        init_text_buffers(first);
        format_message();
        terminate_text_buffers();
    }
    int displayed = 0;
    display_message(1, device, slot, 0, 0, destination, 0, 0, 0, load_a, load_b, &displayed, "", 0,
                    fifo, 0, 0);
    return 1;
}
