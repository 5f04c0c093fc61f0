// The loop's own handlers for calls, intercom and alerts (see
// server_inline_handlers.h): the end of a connection-monitor round ("mC"),
// stale contact responses ("RR"), the end of an intercom call ("id"), the
// dispatch of a user-directory or intercom call ("DC"), system alerts ("sA"),
// the update of a call request ("SS") and the meet-me set-up of an intercom
// call ("rc").
//
// A handler removes its record before it acts, so a missing message, staff,
// group, device or call record only ends it. Three cases leave the record
// queued on purpose: a monitor answer of one device ("mC": the monitor round
// takes it), another process's stale contact response ("RR") and a busy
// intercom call that did not come from the user directory ("DC": it is tried
// again when the intercom is free). The loop passes over such a record for
// the rest of the pass.
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "commands/executors/loop_steps.h"
#include "commands/launch/message_launch_road.h"
#include "commands/loop/server_dispatch.h"
#include "commands/loop/server_inline_handlers.h"
#include "commands/voice/intercom_zones.h"
#include "commands/voice/voice_dispatch.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_utility.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/syspa.h"
#include "database/tables/queue/wtc_request.h"
#include "engine/hardware/ip_functions.h"
#include "engine/state/engine_clock.h"
#include "engine/inputs/server_monitors.h"
#include "engine/messaging/message_stop.h"
#include "engine/messaging/voice_to_phone.h"
#include "engine/state/device_drivers.h"
#include "engine/timers/engine_timers.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/instance_queries.h"
#include "messages/lists.h"
#include "messages/message_lookups.h"
#include "messages/message_options.h"
#include "messages/stream_fields.h"
#include "messages/web_state.h"

namespace {

using O = DispatchOutcome;

int (*g_busy_check)(long, long, int, int) = IntercomCheckBusy;

constexpr const char* kSystemDefault = "SYSTEM.DEFAULT                ";

int done(O outcome) {
    return int(outcome);
}

bool alerts_ignored() {
    const _syspa* s = db_syspa_record();
    return s && flag_is_yes(s->ignore_system_alerts);
}

void log_ignored(const std::string& what) {
    log_printf(3, 1, "",
               "System Alert ignore messages set - %s (see Ignore System Alerts on System "
               "Parameters).",
               what.c_str());
}

// The alert names of the server itself: launched from the system messages.
// The disk check's alert is one: it comes with a device record that stands
// for no device, so as a device alert it would find none and be lost.
constexpr std::array<std::string_view, 7> kServerAlerts = {
    "SYSTEM ALERT RAID ARRAY", "SYSTEM ALERT SNPP QUEUE", "SYSTEM ALERT TGEMAIL",
    "SYSTEM ALERT TGWATCH",    "SYSTEM ALERT SENDMAIL",   "SYSTEM ALERT T1 LINE STATUS",
    "SYSTEM ALERT DISK SPACE"};

bool is_server_alert(const std::string& name) {
    for (std::string_view n : kServerAlerts)
        if (name == n) return true;
    return false;
}

// The current hardware record takes the alarm status (and, when given, the
// second status byte); its state file, status file and the change stamp
// follow.
void write_alarm(int status, int second_status) {
    _hard* h = db_hard_record();
    h->device_alarm_status = static_cast<signed char>(status);
    if (second_status >= 0) h->device_activity_state = static_cast<signed char>(second_status);
    db_hard_write();
    device_drivers().write_device_state(status);
    device_drivers().device_status_publish();
    BannerWriteDeviceStateChange();
}

// A server alert is shown until it is stopped: one that is still active is
// not launched again (the disk check of a restarted engine finds the disk
// as low as the engine before it did).
void server_alert(const std::string& name) {
    char padded[31];
    string_copy_pad(padded, name.c_str(), sizeof padded);
    if (alerts_ignored()) {
        log_ignored(name);
    } else if (!BannerActiveInstances(kSystemDefault, padded).empty()) {
        log_printf(3, 1, "", "System Alert '%s' is still active: not launched again.",
                   name.c_str());
    } else if (BannerFindMessage(kSystemDefault, "LF", padded) > 0) {
        log_printf(3, 1, "", "System Alert '%s' received.", name.c_str());
        BannerLaunchMessage(kSystemDefault, padded, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                            0, nullptr, nullptr, nullptr, nullptr);
    } else {
        log_printf(3, 1, "", "No system alert message '%s' found", name.c_str());
    }
}

// The alert for the current hardware record.
void device_alert(const std::string& name) {
    _hard* h = db_hard_record();
    const std::string id = field_text(h->deviceid, sizeof h->deviceid);
    char directory[31], message[31];
    string_copy_pad(directory, "", sizeof directory);
    string_copy_pad(message, name.c_str(), sizeof message);
    // A button receiver names its message by the device id, in its directory.
    if (name == "SYSTEM ALERT BUTTON RECEIVER") {
        string_copy_pad(directory, field_text(h->directory, sizeof h->directory).c_str(),
                        sizeof directory);
        string_copy_pad(message, id.c_str(), sizeof message);
    }
    if (name.find("CLEAR") != std::string::npos) {
        // A clear always resets the device, alerts ignored or not.
        write_alarm(0, -1);
        return;
    }
    if (flag_is_yes(h->decommissioned)) {
        log_printf(3, 1, "", "SYSTEM ALERT from device '%s' is decommissioned.", id.c_str());
        return;
    }
    if (alerts_ignored()) {
        log_ignored(id);
        write_alarm(2, 2);
        return;
    }
    const long hard_record = db_hard_getcur();
    char alert[31];
    string_copy_pad(alert, name.c_str(), sizeof alert);
    const int found = string_has_text(directory, 30) && string_has_text(message, 30)
                          ? BannerFindMessage(directory, "LF", message)
                          : BannerFindMessage(kSystemDefault, "LF", alert);
    if (found <= 0) {
        log_printf(3, 2, "", "No system alert message '%s' found for %s", name.c_str(), id.c_str());
        return;
    }
    const _bann* b = db_bann_record();
    log_printf(3, 3, "", "System Alert dir='%s' msg='%s' received for device '%s'",
               field_text(b->dbn_directory, sizeof b->dbn_directory).c_str(),
               field_text(b->dbn_name, sizeof b->dbn_name).c_str(), id.c_str());
    // A camera restarting with the desktop process raises alerts that mean
    // nothing: they are passed over during the grace time.
    if (db_hard_setcur(int(hard_record)) != hard_record) return;
    h = db_hard_record();
    if (HardwareIsCamera(h->device_type) &&
        inline_handler_state().camera_grace > banner_current_time()) {
        log_printf(3, 2, "",
                   "System Alert for camera skipping on restart '%s' received for device '%s'",
                   name.c_str(), id.c_str());
        return;
    }
    write_alarm(2, -1);
}

void extension_alert(const std::string& name, const std::string& extension) {
    const int device = HardwareFindExtensionDevice(extension.c_str());
    if (device > 0 && db_hard_setcur(device) == device) {
        device_alert("SYSTEM ALERT FIREPANEL CTRL");
        return;
    }
    char alert[31];
    string_copy_pad(alert, name.c_str(), sizeof alert);
    if (alerts_ignored())
        log_ignored(extension);
    else if (BannerFindMessage(kSystemDefault, "LF", alert) > 0)
        log_printf(3, 2, "", "System Alert '%s' received for extension '%s'", name.c_str(),
                   extension.c_str());
    else
        log_printf(3, 2, "", "No system alert message '%s' found for extension %s", name.c_str(),
                   extension.c_str());
}

// The dispatcher's process for a call: its id, with the port and trunk texts
// and the hardware record of the port.
struct Dispatch {
    long pid = 0;
    long port_record = 0;
    char port[20] = "";
    char trunk[60] = "";
};
Dispatch dispatch_pid() {
    Dispatch d;
    d.pid = BannerGetDispatchPID(nullptr, d.port, sizeof d.port, d.trunk, sizeof d.trunk, 0,
                                 &d.port_record, 0, 0);
    return d;
}

// The intercom step of "DC": -1 busy, 1 the group was taken, 0 otherwise.
int intercom_mark(const _wtc& request, long message) {
    if (message <= 0 || db_bann_setcur(int(message)) != message) return 0;
    const _bann b = *db_bann_record();
    if (request.dwc_record_num <= 0 ||
        db_staff_setcur(request.dwc_record_num) != request.dwc_record_num)
        return 0;
    const _staff* s = db_staff_record();
    char group_name[31];
    string_copy_pad(group_name, field_text(s->dsf_group2, sizeof s->dsf_group2).c_str(),
                    sizeof group_name);
    const int group = ListFindAudioGroup(group_name);
    if (group <= 0) return 0;
    const long priority = b.dbn_limit_1196;
    const int busy = g_busy_check(group, message, int(priority), 0);
    if (busy < 0) return -1;
    IntercomMarkBusy(group, message, int(priority), b.dbn_retry_option, nullptr);
    return busy > 0 ? 1 : 0;
}

}  // namespace

std::span<const std::string_view> server_alert_names() {
    return kServerAlerts;
}

void inline_handlers_set_busy_check(int (*check)(long group, long message, int priority, int)) {
    g_busy_check = check ? check : IntercomCheckBusy;
}

namespace server_inline_rows {

int monitor_group_done(int) {
    // A device's own answer belongs to the monitor round; it stays queued.
    if (db_wtc_record()->dwc_hard_recno != 0) return done(O::stay_queued);
    db_wtc_delete();
    banner_monitor_round_done();
    if (diagnostic_label_enabled("monitor_connection") ||
        diagnostic_label_enabled("monitor_connection_log_response"))
        log_printf(3, 0, "", "Monitor group complete, next...");
    return done(O::next);
}

int stale_contact(int) {
    const _wtc* w = db_wtc_record();
    const std::string pid = field_text(w->dwc_pid, sizeof w->dwc_pid);
    // Another process's response is not this loop's: it counts as unmatched.
    if (std::atol(pid.c_str()) != long(getpid())) return done(O::stay_leave);
    log_printf(3, 1, "", "Removing stale WTC_CONTACT_RESPONSE for pid=%s ",
               std::string(w->dwc_pid, strnlen(w->dwc_pid, sizeof w->dwc_pid)).c_str());
    db_wtc_delete();
    return done(O::next);
}

int intercom_done(int) {
    const long message = db_wtc_record()->dwc_record_num;
    db_wtc_delete();
    if (message > 0 && db_bann_setcur(int(message)) == message) {
        const _bann b = *db_bann_record();
        if (diagnostic_label_enabled("intercom") || diagnostic_label_enabled("intercom_done"))
            log_printf(3, 2, "",
                       "check_banner_commands() found WTC_INTERCOM_DONE for dir='%s' msg='%s'",
                       field_text(b.dbn_directory, sizeof b.dbn_directory).c_str(),
                       field_text(b.dbn_name, sizeof b.dbn_name).c_str());
        message_options().audio_stream_deviceid[0] = 0;
        BannerOptions(b.dbn_source_record, 1);
        // An audio stream of the group goes on after the call.
        if (string_has_text(b.dbn_audio_group, sizeof b.dbn_audio_group) &&
            string_has_text(message_options().audio_stream_deviceid,
                            sizeof message_options().audio_stream_deviceid))
            return done(O::next);
    } else {
        log_printf(3, 0, "", "check_banner_commands() no record found for WTC_INTERCOM_DONE.");
    }
    IntercomStopMessage(message);
    IntercomMarkAvailable(message);
    EventResetTimers(7);
    EventResetTimers(8);
    if (message <= 0 || db_bann_setcur(int(message)) != message) {
        log_printf(3, 0, "",
                   "check_banner_commands() no record found after stop for WTC_INTERCOM_DONE.");
        return done(O::next);
    }
    const _bann* b = db_bann_record();
    if (b->dbn_audio_source == '1') {
        log_printf(3, 2, "", "Public Address done, stopping message dir='%s' msg='%s'",
                   field_text(b->dbn_directory, sizeof b->dbn_directory).c_str(),
                   field_text(b->dbn_name, sizeof b->dbn_name).c_str());
        stop_message(message, nullptr, -1, -1, 0, 1, 0);
    }
    return done(O::next);
}

int call_dispatch(int) {
    _wtc* w = db_wtc_record();
    const _wtc request = *w;
    const long kept = db_wtc_getcur();
    const long message = request.dwc_bann_recno;
    const bool from_directory = std::strncmp(request.dwc_msg_source, "NS", 2) == 0;
    const std::string phone = field_text(request.dwc_data, sizeof request.dwc_data);

    const int intercom = request.dwc_operation == 8 ? intercom_mark(request, message) : 0;
    const bool busy = intercom < 0;
    int result = 0;
    long rewritten = kept;
    if (busy) {
        // Another source's call waits, unchanged, for the intercom.
        if (!from_directory) return done(O::stay_queued);
    } else {
        Dispatch d = dispatch_pid();
        if (db_wtc_setcur(int(kept)) == kept) {
            std::memcpy(w->dwc_msg_destin, "VA", 3);
            std::memcpy(w->dwc_msg_source, "BB", 3);
            w->dwc_flag = int32_t(d.pid);
            w->dwc_bann_recno = int32_t(message);
            wtc_format_pid(w->dwc_pid, sizeof w->dwc_pid, d.pid);
            db_wtc_write();
            rewritten = db_wtc_getcur();
        }
        // The dispatcher takes the call just addressed to it.
        if (BannerVoiceDispatchQuery(d.pid, 8, nullptr, d.port, sizeof d.port, d.trunk,
                                     sizeof d.trunk, 0, nullptr) < 0)
            BannerTgvoiceDeliveryError();
        // The hook would weigh the line, the trunk and the group taken; in
        // this system it always answers -1.
        result = BannerUserDirectoryCallHook();
    }
    if (!from_directory) return done(O::next);

    // The user directory hears how its call went.
    w->dwc_flag = result;
    w->dwc_undo_flag = 0;
    wtc_pending_text[0] = 0;
    if (command_wtc(WtcAction::add, WtcCommand::DC, WtcProcess::BB, WtcProcess::NS,
                    request.dwc_return_pid, request.dwc_return_windows_pid) != 0)
        wtc_write_error_log("server_inline_calls", __LINE__);
    if (result != 0) return done(O::next);
    log_printf(3, 1, "",
               busy ? "User Directory call - intercom busy. Removing call for phone %s"
                    : "User Directory call - no lines available. Removing call for phone %s",
               phone.c_str());
    const long call = busy ? kept : rewritten;
    if (call > 0 && db_wtc_setcur(int(call)) == call) {
        EventDeleteByParentRecord(call, "A");
        EventDeleteByParentRecord(call, "I");
        db_wtc_delete();
    }
    return done(O::next);
}

int system_alert(int) {
    const _wtc request = *db_wtc_record();
    const int queued = db_wtc_getcur();
    const std::string name = field_text(request.dwc_msg_buffer, 30);
    if (request.dwc_record_num > 0 && !is_server_alert(name) &&
        db_hard_setcur(request.dwc_record_num) == request.dwc_record_num) {
        // A device's alert leaves the queue once its status holds it: a
        // reader (a launch's report of the devices it reached) finds the
        // alert queued or recorded, never neither while it is handled.
        device_alert(name);
        if (db_wtc_setcur(queued) == queued) db_wtc_delete();
        return done(O::next);
    }
    db_wtc_delete();
    if (is_server_alert(name)) {
        server_alert(name);
        return done(O::next);
    }
    if (request.dwc_parent_recno > 0 &&
        db_list_setcur(request.dwc_parent_recno) == request.dwc_parent_recno) {
        const _list* l = db_list_record();
        extension_alert(name, field_text(l->dls_name, 16));
    }
    return done(O::next);
}

int call_update(int) {
    const _wtc request = *db_wtc_record();
    db_wtc_delete();
    if (request.dwc_operation == 21) {
        char pin[12] = {};
        std::memcpy(pin, request.dwc_from_pin, sizeof request.dwc_from_pin);
        BannerSetMessageWaitingIndicator(pin, 0);
    }
    const long call = request.dwc_record_num;
    if (call <= 0 || db_wtc_setcur(int(call)) != call) return done(O::next);
    const Dispatch d = dispatch_pid();
    _wtc* w = db_wtc_record();
    w->dwc_flag = int32_t(d.pid);
    w->dwc_hard_recno = int32_t(d.port_record);
    wtc_format_pid(w->dwc_pid, sizeof w->dwc_pid, d.pid);
    BannerSetDialToken(1);
    db_wtc_write();
    return done(O::next);
}

int intercom_meet_me(int) {
    const _wtc request = *db_wtc_record();
    db_wtc_delete();
    const long message = request.dwc_record_num;
    if (message <= 0 || db_bann_setcur(int(message)) != message) return done(O::next);
    const long call = request.dwc_stream_number;
    const bool call_found = call > 0 && db_wtc_setcur(int(call)) == call;
    // The meet-me answer goes to the voice process that asked; the call
    // request itself is not rewritten.
    _wtc* w = db_wtc_record();
    if (!call_found) *w = request;
    w->dwc_return_pid = request.dwc_return_pid;
    w->dwc_return_windows_pid = request.dwc_return_windows_pid;
    IntercomSetMeetMe(BannerGetMeetMeNumber(0), call_found ? 0 : 1);
    return done(O::next);
}

}  // namespace server_inline_rows
