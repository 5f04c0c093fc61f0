// Server-side watches (see server_monitors.h).
//
// The switches live in reserved bytes of the system parameters record (the
// wireless supervision setting at offset 156, 32-bit; the Sonitor switch at
// 1273, a yes/no byte); they are read at their offsets so that the record's
// layout stays as it is stored. The last check-in of a transmitter is the
// time stamp of its input record of kind "02".
#include "engine/inputs/server_monitors.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/devices/input.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/syspa.h"
#include "database/tables/queue/wtc_request.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/ports/contact_outputs.h"
#include "engine/state/device_drivers.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/streams.h"
#include "messages/web_state.h"
#include "platform/paths.h"

namespace {

long g_next_checkin_run = 0;
long g_next_fantom_run = 0;
bool g_sonitor_pending = false;
bool g_sonitor_latched = false;

struct MonitorRound {
    bool started = false;  // the first call was made
    bool running = false;  // a round's end has not come back yet
    int connections = 1, asterisk = 0;
    int cameras = -1;  // -1 not yet counted
    long next_due = 0, next_probe = 0;
};
MonitorRound g_round;

bool monitor_labels() {
    return diagnostic_label_enabled("monitor_connection") ||
           diagnostic_label_enabled("monitor_connection_log_response");
}

bool relay_or_contact(int kind) {
    return kind == kinds::wired_contact_in || kind == kinds::wired_contact_out ||
           TypeIsNetworkContactUnit(kind);
}

}  // namespace

bool banner_monitor_watches_kind(const _hardware* d) {
    const int k = int(d->kind);
    if (TypeIsXMLInput(k) || TypeIsAlcatraz(k) || TypeIsSerialInput(k) || TypeIsEaCapOutput(k))
        return false;
    if (TypeIsACU(k)) {
        const _syspa* s = db_syspa_record();
        return !(s && string_has_text(s->ccu_name, int(sizeof s->ccu_name)));
    }
    // A sign family's row says whether its devices are watched.
    if (const SignFamily* family = sign_family_of(k); family && family->monitored) return true;
    return TypeIsCamera(k) || TypeIsEpsonProjector(k) || TypeIsPagingTransmitter(k) ||
           TypeIsAndIpContactUnit(k) || TypeIsLumicasterKeypad(k) || TypeIsWirelessReceiver(k) ||
           TypeIsContactDevice(k);
}

namespace {

// Queues "mC" with the record number for the node, to the banner process:
// true when it was queued.
bool queue_request(const char* node, long record, long pid, long wpid, int line) {
    string_copy_pad(wtc_pending_node, node, int(sizeof wtc_pending_node));
    _wtc* w = db_wtc_record();
    if (!w) return false;
    w->dwc_hard_recno = int32_t(record);
    w->dwc_record_num = int32_t(record);
    w->dwc_flag = 0;
    if (command_wtc(WtcAction::add, WtcCommand::mC, WtcProcess::BB, WtcProcess::BB, pid, wpid) == 0)
        return true;
    wtc_write_error_log("support", line);
    return false;
}

void monitor_one(_hardware* d, const char* node_filter) {
    if (d->skip || d->device_route == 3 || d->device_route == 4 || !banner_monitor_watches_kind(d))
        return;
    if (node_filter && node_filter[0] &&
        std::strncmp(d->node_name, node_filter, std::strlen(node_filter)) != 0)
        return;
    const bool monitored = (d->extra_flag & 1) || TypeIsWirelessReceiver(int(d->kind));
    if (!monitored || !banner_check_client_active(d) || d->decommissioned) return;
    char node[17] = {};
    std::memcpy(node, d->node_name, sizeof d->node_name);
    queue_request(node, d->record_number, d->banner_pid, d->banner_wpid, __LINE__);
    if (monitor_labels())
        log_printf(3, 1, "", "banner_monitor_devices() monitor request for %s", d->device_id);
    if (!relay_or_contact(int(d->kind))) return;
    for (_hardware* o = banner_get_hardware_list(); o; o = o->next) {
        if (!relay_or_contact(int(o->kind)) || !BannerSameEndpoint(d, o)) continue;
        o->skip = 1;
        if (monitor_labels())
            log_printf(3, 1, "",
                       "banner_monitor_devices() monitor skipping duplicate device for %s %s",
                       d->device_id, o->device_id);
    }
}

long now_dtsec() {
    long now = 0;
    banner_now_dtsec(&now, nullptr);
    return now;
}

int32_t supervision_setting() {
    const _syspa* s = db_syspa_record();
    if (!s) return 0;
    return s->wireless_supervision;
}

bool sonitor_switch() {
    const _syspa* s = db_syspa_record();
    return s && flag_is_yes(s->sonitor_switch);
}

// The newest time stamp of the input records of kind "02" with that id; 0 none.
long last_checkin(const char* id) {
    _input* in = db_input_record();
    if (!in) return 0;
    long newest = 0;
    for (int r = db_input_start_raw(); r > 0; r = db_input_next_raw()) {
        if (std::strncmp(in->din_kind, "02", 2) != 0) continue;
        char found[sizeof in->din_id + 1] = {};
        std::memcpy(found, in->din_id, sizeof in->din_id);
        string_trim_blanks(found);
        // The newest stamp counts, should the id have more than one record.
        if (std::strcmp(found, id) == 0) {
            char stamp[sizeof in->din_dtsec + 1] = {};
            std::memcpy(stamp, in->din_dtsec, sizeof in->din_dtsec);
            const long when = std::atol(stamp);
            if (when > newest) newest = when;
        }
    }
    return newest;
}

// The state of one transmitter record (current in the hardware table).
bool supervise(_hard& rec, int kind, long now) {
    const int interval = inovonics_checkin_seconds(rec.checkin_interval);
    if (interval == 0) return false;
    const int input_number =
        TypeIsNumberedWirelessButton(kind) ? kind - kinds::wireless_button_1 : 0;
    char id[10];
    input_format_transmitter_id(rec.transmitter_id, input_number, id, int(sizeof id), nullptr,
                                nullptr);
    string_trim_blanks(id);
    const long checkin = last_checkin(id);
    char device_id[32];
    string_copy_max(device_id, rec.deviceid, int(sizeof device_id));
    string_trim_blanks(device_id);
    const DeviceDrivers& drivers = device_drivers();
    if (checkin + interval < now) {
        if (rec.device_alarm_status == 1 || rec.device_alarm_status == 2) return false;
        rec.device_alarm_status = 2;
        rec.device_activity_state = 2;
        db_hard_write();
        drivers.write_device_state(2);
        drivers.device_status_publish();
        log_printf(3, 1, "",
                   "InovonicsCheckMissedCheckin() missed   deviceid=%s buttonnumber=%ld subid=%s "
                   "time_frame=%d dtsec=%ld cur_time=%ld",
                   device_id, long(rec.transmitter_id), id, interval, checkin, now);
        return true;
    }
    if (rec.device_alarm_status != 2) return false;
    rec.device_alarm_status = 0;
    rec.device_activity_state = 2;
    db_hard_write();
    drivers.write_device_state(0);
    drivers.device_status_publish();
    log_printf(3, 1, "",
               "InovonicsCheckMissedCheckin() clearing deviceid=%s buttonnumber=%ld time_frame=%d",
               device_id, long(rec.transmitter_id), interval);
    return true;
}

}  // namespace

std::vector<std::string> script_words(const char* script) {
    std::vector<std::string> words = {platform::rooted(std::string("/home/tollgar/bin/") + script)};
    // The company option is configuration: one or more words.
    const std::string option = TimeShareGetCompanyOption() ? TimeShareGetCompanyOption() : "";
    for (size_t at = 0; at < option.size();) {
        const size_t end = option.find(' ', at);
        const std::string word = option.substr(at, end == std::string::npos ? end : end - at);
        if (!word.empty()) words.push_back(word);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return words;
}

int inovonics_checkin_seconds(int code) {
    static constexpr int kSeconds[] = {0, 70, 90, 120, 360, 660, 3660, 14460, 28860, 64860};
    return code >= 1 && code <= 9 ? kSeconds[code] : 0;
}

void InovonicsCheckMissedCheckin() {
    if (supervision_setting() <= 0) return;
    const long now = now_dtsec();
    if (now < g_next_checkin_run) return;
    g_next_checkin_run = now + 60;
    if (diagnostic_label_enabled("missed_checkin"))
        log_printf(3, 1, "", "InovonicsCheckMissedCheckin() ");
    _hard* rec = db_hard_record();
    if (!rec) return;
    bool changed = false;
    for (int r = db_hard_start_raw(); r > 0; r = db_hard_next_raw()) {
        const int kind = int(HardwareKindIndex(rec->device_type));
        if (!TypeIsWirelessTransmitter(kind)) continue;
        changed = supervise(*rec, kind, now) || changed;
    }
    if (changed) BannerWriteDeviceStateChange();
}

void BannerRunSonitor(int request, int clear) {
    if (!sonitor_switch()) return;
    if (request) g_sonitor_pending = true;
    if (clear) g_sonitor_latched = false;
    if (!g_sonitor_pending || g_sonitor_latched) return;
    const long now = now_dtsec();
    std::vector<std::string> words = script_words("tgsonitor.sh");
    const std::string option = TimeShareGetCompanyOption() ? TimeShareGetCompanyOption() : "";
    const char* extra = "";
    if (now >= g_next_fantom_run) {
        g_next_fantom_run = now + 86400;
        extra = " -RemoveFantomTags ";
        words.push_back("-RemoveFantomTags");
    }
    if (diagnostic_label_enabled("sonitor_location"))
        log_printf(3, 1, "", "BannerRunSonitor() running tgsonitor.sh %s%s", option.c_str(), extra);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    run_program(argv.data(), 0);
    g_sonitor_latched = true;
    g_sonitor_pending = false;
}

void banner_monitor_devices(int reload, const char* node_filter, long device_filter) {
    MonitorRound& r = g_round;
    const long now = now_dtsec();
    const long interval = monitor_labels() ? 60L : system_enq_timeout_minutes() * 60L;
    const bool first = !r.started;
    if (first) {
        r.started = true;
        r.next_due = now + 60;
    }
    if (reload || first) {
        r.connections = config_get_int(nullptr, "MONITOR_CONNECTIONS", 1);
        r.asterisk = config_get_int(nullptr, "MONITOR_ASTERISK_CONNECTIONS", 0);
    }
    if (reload || r.cameras < 0) {
        r.cameras = 0;
        for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
            r.cameras += TypeIsCamera(int(d->kind)) ? 1 : 0;
        r.next_due = now + interval;
    }
    if (now >= r.next_probe) {
        r.next_probe = now + 60;
        SystemVirtualMachineCheck(0);
    }
    if (r.connections == 0) return;
    if (r.running) {
        if (monitor_labels()) log_printf(3, 1, "", "Monitor group skipping as not done...");
        return;
    }
    const bool by_node = node_filter && node_filter[0];
    if (device_filter > 0) {
        _hardware* d = GetHardwareRecord(device_filter);
        if (!d) return;
        d->skip = 0;
        monitor_one(d, node_filter);
        return;
    }
    if (now < r.next_due && !by_node) return;
    r.next_due += interval;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) d->skip = 0;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) monitor_one(d, node_filter);
    // The round's end goes to this process's own banner process: the node
    // name its own read takes ("server__bclient" for a node engine serving
    // the server's node, the server's node name for the server's engine).
    // Under any other name no read would ever take it, and the round would
    // never end.
    char own[sizeof wtc_node_name + 1] = {};
    std::memcpy(own, wtc_node_name, sizeof wtc_node_name);
    string_trim_blanks(own);
    // Only an end that was queued can come back: without one the round is
    // not waited for, or no round would ever start again.
    const bool end_queued = queue_request(own, 0, SystemGetBannerPid(), 0, __LINE__);
    if (diagnostic_label_enabled("monitor_connection"))
        log_printf(3, 1, "", "Monitor sending end to '%s'...", own);
    r.running = end_queued;
}

void banner_monitor_round_done() {
    g_round.running = false;
}

void server_monitors_reset() {
    g_round = MonitorRound{};
    g_next_checkin_run = 0;
    g_next_fantom_run = 0;
    g_sonitor_pending = false;
    g_sonitor_latched = false;
}

namespace {

// The hardware record current at the call, made current again when the
// object ends (the message stop goes on with it).
class CurrentHardware {
  public:
    CurrentHardware() : record_(db_hard_getcur()) {}
    ~CurrentHardware() {
        if (record_ > 0) db_hard_setcur(record_);
    }
    CurrentHardware(const CurrentHardware&) = delete;
    CurrentHardware& operator=(const CurrentHardware&) = delete;

  private:
    int record_;
};

// The hardware record the look-up made current leaves its alarm: status 0,
// its state file written, the record rewritten.
void clear_alarm_of_current(int found) {
    _hard* rec = db_hard_record();
    if (found <= 0 || !rec) return;
    rec->device_alarm_status = 0;
    device_drivers().write_device_state(0);
    db_hard_write();
}

}  // namespace

void banner_stop_sonitor_test() {
    const _bann* b = db_bann_record();
    if (!b || std::strncmp(b->dbn_name, "SONITOR BUTTON TEST           ", 30) != 0) return;
    char device_id[32] = "", location[101] = "";
    StreamGetVariableText(b->dbn_stream, "#SonitorDeviceID", device_id, 31);
    StreamGetVariableText(b->dbn_stream, "#SonitorLocationID", location, 100);
    string_trim_blanks(device_id);
    string_trim_blanks(location);
    CurrentHardware keep;
    if (device_id[0]) clear_alarm_of_current(db_hard_find_deviceid(device_id, 0));
    if (location[0]) clear_alarm_of_current(db_hard_find_sonitor_location(location));
    if (device_id[0] && db_input_record()) {
        while (db_input_find_kind_device("60", device_id) > 0) {
            log_printf(3, 1, "", "banner_stop_sonitor_test() clearing old alarm for deviceid='%s'",
                       device_id);
            if (db_input_delete() < 0) break;
        }
    }
    log_printf(3, 1, "", "banner_stop_sonitor_test() Deviceid=%s", device_id);
    BannerWriteDeviceStateReload();
    BannerWriteDeviceStateChange();
}
