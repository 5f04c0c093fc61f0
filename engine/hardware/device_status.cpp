// Device connection state and system alerts (see device_status.h).
#include "engine/hardware/device_status.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "database/link/tio.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/people/list.h"
#include "database/records/list_record.h"
#include "database/tables/system/syspa.h"
#include "devices/type_predicates.h"
#include "database/tables/queue/wtc_request.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/state/device_drivers.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/serial.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/clock.h"

namespace {

// The alert names of the kind classes (KindAlert) that a family's row does
// not name; most are 30 characters, a few 23, blanks included.
struct AlertName {
    KindAlert alert;
    const char* name;
};
constexpr AlertName kAlertNames[] = {
    {KindAlert::sign, kSignSystemAlert},
    {KindAlert::pa_ip, kPaIpSystemAlert},
    {KindAlert::digital_relay, "SYSTEM ALERT DIGITAL RELAY    "},
    {KindAlert::projector, "SYSTEM ALERT PROJECTOR "},
    {KindAlert::camera, "SYSTEM ALERT CAMERA           "},
    {KindAlert::audio_visual_pa, "SYSTEM ALERT AUDIO VISUAL PA  "},
    {KindAlert::two_way_radio, "SYSTEM ALERT TWOWAY RADIO     "},
    {KindAlert::fire_panel_control, "SYSTEM ALERT FIREPANEL CTRL   "},
    {KindAlert::contact_closure, "SYSTEM ALERT CONTACT CLOSURE  "},
    {KindAlert::lumicaster, "SYSTEM ALERT LUMICASTER       "},
    {KindAlert::lumicast_control_pad, "SYSTEM ALERT LUMICAST CTL PAD "},
    {KindAlert::audio_streaming, "SYSTEM ALERT AUDIO STREAMING  "},
    {KindAlert::acu_or_ccu, "SYSTEM ALERT ACU OR CCU       "},
    {KindAlert::school_messenger, "SYSTEM ALERT SCHOOL M  "},
    {KindAlert::alcatraz, "SYSTEM ALERT ALCATRAZ  "},
    {KindAlert::eagl_detector, "SYSTEM ALERT EAGL TECH DETECT "},
    {KindAlert::iboot, "SYSTEM ALERT IBOOT            "},
    {KindAlert::sound_meter, "SYSTEM ALERT SOUND METER      "},
    {KindAlert::mutualink, "SYSTEM ALERT MUTUALINK        "},
    {KindAlert::rapid_response, "SYSTEM ALERT RAPID RESPONSE   "},
    {KindAlert::xml_input, "SYSTEM ALERT XML INPUT        "},
    {KindAlert::rs232_input, "SYSTEM ALERT RS232 INPUT      "},
    {KindAlert::fire_panel_input, "SYSTEM ALERT FIREPANEL INPUT  "},
    {KindAlert::line_printer, kLinePrinterSystemAlert},
    {KindAlert::smdr, "SYSTEM ALERT SMDR             "},
    {KindAlert::shooter_detect, "SYSTEM ALERT SHOOTER DETECT   "},
    {KindAlert::sonitor, "SYSTEM ALERT SONITOR          "},
    {KindAlert::trinity_sound, "SYSTEM ALERT TRINITY SOUND    "},
    {KindAlert::omnilert, "SYSTEM ALERT OMNILERT         "},
    {KindAlert::transmitter, "SYSTEM ALERT TRANSMITTER      "},
    {KindAlert::button_receiver, "SYSTEM ALERT BUTTON RECEIVER  "},
    {KindAlert::lumicaster_lcd, "SYSTEM ALERT LUMICASTER LCD   "},
};

// Contact, relay and fire-panel input kinds: only the interval limits their alerts.
bool alert_gate_exempt(int kind) {
    return TypeIsAlertIntervalOnly(kind);
}

// The alert interval in seconds, read once per process (minutes in the file).
int g_interval = -1;  // -1: not read yet
int alert_interval_seconds() {
    if (g_interval < 0)
        g_interval = config_get_int(nullptr, "TGBANNER_CONNECTION_ALERT_INTERVAL", 60) * 60;
    return g_interval;
}

// Another device of the list holding the same descriptor (a shared port).
bool handle_shared(const _hardware* device) {
    for (const _hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (d != device && d->port_handle == device->port_handle) return true;
    return false;
}

// Another device of the list holding a duplicate of the device's socket
// (devices behind one address and port share one connection, each through a
// copy of its descriptor): one socket, one file.
bool socket_duplicated(const _hardware* device) {
    struct stat own {};
    if (::fstat(device->port_handle, &own) != 0) return false;
    for (const _hardware* d = banner_get_hardware_list(); d; d = d->next) {
        struct stat other {};
        if (d != device && d->port_handle >= 0 && ::fstat(d->port_handle, &other) == 0 &&
            other.st_dev == own.st_dev && other.st_ino == own.st_ino)
            return true;
    }
    return false;
}

bool local_never_answered(const _hardware* device) {
    return HardwareDeviceIsLocalPort(device) && device->last_checkin == 0;
}

// Queues a request of this node's banner process to itself from the filled
// record buffer, then makes the work queue's current record current again
// (`always`, or only on local tables). The caller restores the buffer. False
// when the queue refused the request (logged): the server learns nothing.
bool queue_request(WtcCommand command, bool always) {
    const int kept = db_wtc_getcur();
    const bool queued = command_wtc(WtcAction::add, command, WtcProcess::BB, WtcProcess::BB,
                                    SystemGetBannerPid(), 0) == 0;
    if (!queued) wtc_write_error_log("device_status", int(command));
    if ((always || talvik_link_mode == 0) && kept > 0) db_wtc_setcur(kept);
    return queued;
}

// The alert that takes a device out of trouble: the server gives the device
// an alert names alarm status 0 when the name holds "CLEAR".
constexpr char kClearAlertName[] = "SYSTEM ALERT CLEAR            ";

// The devices, by hardware record, that the server shows in trouble (alarm
// status 2): their alert went, or the record they were loaded from said so.
// The next clear of such a device tells the server it is out of it. Kept by
// record number, so that a device a sync rebuilds keeps its place here.
std::set<long>& in_trouble() {
    static std::set<long> records;
    return records;
}

unsigned long g_trouble_reports = 0;  // see hardware_trouble_reports

// Queues the alert `name` about the device; the record buffer and the work
// queue's current record are given back as they were. False when the queue
// refused it.
bool queue_device_alert(_hardware* device, const char* name) {
    _wtc* w = db_wtc_record();
    const _wtc before = *w;
    banner_address_to_database_node();
    string_copy_max(wtc_pending_text, name, int(sizeof wtc_pending_text));
    std::memset(w->dwc_data, 0, sizeof w->dwc_data);
    w->dwc_record_num = device->record_number;
    w->dwc_parent_recno = 0;
    const bool queued = queue_request(WtcCommand::sA, true);
    *w = before;
    return queued;
}

}  // namespace

const char* HardwareReportPort(_hardware* device) {
    return hardware_report_port(device);
}

int HardwareDeviceIsLocalPort(const _hardware* device) {
    return device && device->port_number > 0 &&
                   !string_has_text(device->ip_address, int(sizeof device->ip_address))
               ? 1
               : 0;
}

int HardwareDisablePort(_hardware* device, int log, int report) {
    if (!device) return 0;
    if (diagnostic_label_enabled("device_status"))
        log_printf(3, 1, "", "HardwareDisablePort() deviceid=%s ip=%s fd=%d", device->device_id,
                   device->ip_address, device->port_handle);
    if (device->port_handle >= 0) {
        if (log) log_printf(3, 1, "", "HardwareDisablePort %s", HardwareReportPort(device));
        // A port opened once and shared by several devices of one line stays
        // open for the others: closing it would leave them a stale descriptor.
        // A copy of a shared socket is closed alone: shutting the socket
        // down would end the connection of every device that shares it.
        if (!handle_shared(device)) {
            if (!string_has_text(device->ip_address, int(sizeof device->ip_address)))
                commport_close(device->port_handle);
            else if (socket_duplicated(device))
                ::close(device->port_handle);
            else
                SystemSocketClose(device->port_handle);
        }
    }
    device->port_handle = -1;
    device->async_read_pending = 0;
    device->connection_state = 0;
    device->next_connect = int32_t(platform::clock_time() + 60);
    if (report) HardwareUpdateDeviceStatus(device, 2);
    return 0;
}

int HardwareUpdateDeviceStatus(_hardware* device, int code) {
    if (!device || !db_wtc_record()) return 0;
    char kind_code[11];
    HardwareKindCode(kind_code, int(device->kind));
    if (!HardwareHasConnectionStatus(kind_code)) return 0;
    // A local serial device that never answered is not reported as lost,
    // unless the server was told it is connected (a sign, which never checks
    // in, once its port opened): left so, an unplugged sign would stay shown
    // connected.
    if (code == 2 && local_never_answered(device) && device->reported_state != 1) return 0;
    // A record standing for a group of devices on one module: the group's
    // first device reports for it.
    if (device->group_member) {
        if (diagnostic_label_enabled("device_status"))
            log_printf(3, 1, "",
                       "HardwareUpdateDeviceStatus() (group device) deviceid=%s ip=%s fd=%d "
                       "open_or_close=%d",
                       device->device_id, device->ip_address, device->port_handle, code);
        return 0;
    }
    if (device->record_number <= 0) return 0;
    const int state = code == 5 || device->port_handle >= 0 ? 1 : 2;
    if (diagnostic_label_enabled("device_status"))
        log_printf(3, 1, "",
                   "HardwareUpdateDeviceStatus() deviceid=%s ip=%s fd=%d connection_state=%d "
                   "open_or_close=%d",
                   device->device_id, device->ip_address, device->port_handle, state, code);
    if (state == device->reported_state) return 0;

    // The lookups run in this order, so the external player is the last one
    // found (the fallback player when none is); the viewers' results are
    // not reported.
    const DeviceDrivers& drivers = device_drivers();
    drivers.find_vnc_viewer();
    drivers.find_windows_media_player();
    drivers.find_powerpoint_viewer();
    const int vlc = drivers.find_vlc_player();
    const int gstreamer = drivers.find_gstreamer();
    const int mplayer = drivers.find_mplayer();
    const int kiosk = drivers.find_electron_kiosk();
    _wtc* w = db_wtc_record();
    const _wtc before = *w;
    banner_address_to_database_node();
    const uint8_t operation = wtc_pending_operation;
    wtc_pending_operation = uint8_t(mplayer);
    w->dwc_flag = state;
    w->dwc_hard_recno = device->record_number;
    w->dwc_zone = uint8_t(vlc);
    w->dwc_pid_or_pin = gstreamer;
    w->dwc_comm_port = uint8_t(kiosk);
    const bool queued = queue_request(WtcCommand::us, false);
    *w = before;
    wtc_pending_operation = operation;
    // A report the queue refused never reached the server: the state stays
    // unreported, so that the next report of it is sent.
    if (!queued) return 0;
    device->reported_state = uint8_t(state);
    return 1;
}

const char* HardwareSystemAlertName(int kind) {
    // A sign family's row names its kinds' alert, a module's kind too.
    if (const SignFamily* family = sign_family_of(kind); family && family->system_alert)
        return family->system_alert;
    const KindAlert alert = KindAlertOf(kind);
    for (const AlertName& a : kAlertNames)
        if (a.alert == alert) return a.name;
    return nullptr;
}

TroubleEnd HardwareTroubleEnd(const _hardware* device) {
    const SignFamily* family = device ? sign_family_of(int(device->kind)) : nullptr;
    return family && family->trouble_end ? family->trouble_end(device) : TroubleEnd::by_open;
}

std::vector<const char*> HardwareSystemAlertNames() {
    std::vector<const char*> names;
    for (const AlertName& a : kAlertNames) names.push_back(a.name);
    return names;
}

int HardwareClearSystemAlert(_hardware* device) {
    if (!device) return 0;
    device->alert_raised = 0;
    device->last_alert = 0;
    // The server shows the device in trouble until it is told otherwise:
    // told once, when the device first answers or opens again, not on every
    // exchange that goes well.
    if (in_trouble().count(device->record_number) && db_wtc_record() && db_syspa_record()) {
        log_printf(3, 1, "", "HardwareClearSystemAlert for device='%s'", device->device_id);
        // A clear the queue refused leaves the server showing the device in
        // trouble: the next clear tries again.
        if (queue_device_alert(device, kClearAlertName)) in_trouble().erase(device->record_number);
    }
    return 0;
}

void HardwareLoadedAlarmStatus(const _hardware* device, int alarm_status) {
    if (!device || device->record_number <= 0) return;
    // An alarm of another origin (a missed check-in, a hot key) is not the
    // device's system alert: only a kind that raises one is cleared by it.
    if (!HardwareSystemAlertName(int(device->kind))) {
        in_trouble().erase(device->record_number);
        return;
    }
    // The record a sync hands over need not show an alert this node raised
    // and has not cleared (the server had not recorded it yet, or reads its
    // records afresh after a restart): the device stays in trouble until its
    // first answer or open clears it.
    if (alarm_status == 2) in_trouble().insert(device->record_number);
}

int HardwareSystemAlert(_hardware* device, const char* name, long extension) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "HardwareSystemAlert", "%s", name ? name : "");
    if (!name) name = "";
    int result = 0;
    if (device && !device->alert_raised) {
        // A device on the machine's own loopback service never alerts.
        if (device->port_number == 1 && std::strstr(device->ip_address, "localhost")) return 0;
        long now = 0;
        banner_now_dtsec(&now, nullptr);
        // A local serial device that never answered skips both the interval
        // and the raised flag: it alerts on each attempt.
        if (!local_never_answered(device)) {
            const int interval = alert_interval_seconds();
            if (interval > 0 && now < long(device->last_alert) + interval) {
                log_printf(5, 1, "system_alert",
                           "HardwareSystemAlert() deviceid=%s connection alert interval",
                           device->device_id);
                return 0;
            }
            device->alert_raised = alert_gate_exempt(int(device->kind)) ? 0 : 1;
        }
        device->contact_startup = 0;
        if (device->decommissioned) {
            log_printf(3, 1, "", "HardwareSystemAlert decommissioned for %s", device->device_id);
        } else if (db_wtc_record() && db_syspa_record()) {
            log_printf(3, 1, "", "HardwareSystemAlert for device='%s' msg='%s'", device->device_id,
                       name);
            if (queue_device_alert(device, name)) {
                device->last_alert = int32_t(now);
                if (device->record_number > 0) in_trouble().insert(device->record_number);
                result = 1;
            } else {
                // The queue refused the alert: nobody heard of the trouble,
                // so the next failure raises it again, without waiting for
                // the interval.
                device->alert_raised = 0;
            }
        }
    } else if (_wtc* w = db_wtc_record(); extension > 0 && w && db_syspa_record()) {
        // An alert about a telephone extension (a list record) rather than a
        // device: the list table's current record names it.
        const _list* list = db_list_record();
        char list_name[32] = "";
        if (list) string_copy_max(list_name, std::string(list->dls_name, 31).c_str(), 32);
        log_printf(3, 1, "", "HardwareSystemAlert for extension='%s' msg='%s'", list_name, name);
        banner_address_to_database_node();
        string_copy_max(wtc_pending_text, name, int(sizeof wtc_pending_text));
        w->dwc_record_num = 0;
        w->dwc_parent_recno = int32_t(extension);
        command_wtc(WtcAction::add, WtcCommand::sA, WtcProcess::BB, WtcProcess::BB, SystemGetBannerPid(), 0);
        result = 1;
    }
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "HardwareSystemAlert", "%d", result);
    return result;
}

int HardwareReportSystemAlerts(_hardware* device) {
    if (!device || device->kind == kinds::lumicaster_virtual) return 0;
    ++g_trouble_reports;
    const char* name = HardwareSystemAlertName(int(device->kind));
    if (!name) {
        log_printf(3, 1, "", "HardwareReportSystemAlerts() for unknown device '%s'",
                   device->device_id);
        return 0;
    }
    return HardwareSystemAlert(device, name, 0);
}

int HardwareReportLineDown(_hardware* device) {
    if (!device || device->record_number <= 0) return 0;
    // A kind without an alert has nothing to raise (and nothing to log at
    // every try of the walk).
    if (in_trouble().count(device->record_number) ||
        !HardwareSystemAlertName(int(device->kind))) {
        ++g_trouble_reports;
        return 0;
    }
    return HardwareReportSystemAlerts(device);
}

unsigned long hardware_trouble_reports() {
    return g_trouble_reports;
}

void hardware_status_reset_options() {
    g_interval = -1;
    in_trouble().clear();
}

const char* HardwareErrnoText(_hardware* device) {
    const int error = errno;  // before anything else can change it
    static char text[200];
    if (device)
        std::snprintf(text, sizeof text, "%s errno=%d", HardwareReportPort(device), error);
    else
        std::snprintf(text, sizeof text, "errno=%d", error);
    return text;
}

// Device reports go to the banner program of the node that keeps the tables
// (the system record's node name), which records them for the whole suite.
void banner_address_to_database_node() {
    char name[17];
    system_node_name(name, int(sizeof name));
    string_copy_pad(wtc_pending_node, name, int(sizeof wtc_pending_node));
}
