// Small steps of the server command loop and its executors (see loop_steps.h).
//
// The ADC export is the one step that writes a file from outside text: the
// node name of a hardware record names the export. The table tool runs with
// an argument vector, its output goes through a descriptor into a temporary
// file in the export folder, and only a finished export is renamed over the
// old one, so a reader never sees half a file. A node name that is not a
// plain file-name part is refused and logged. The exports of one call run on
// a worker thread of their own, so that the loop never waits for the tool;
// a later call first lets the earlier exports finish, so they land in order.
#include "commands/executors/loop_steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_delivery.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/syspa.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/voice/voice.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/messaging/message_stop.h"
#include "engine/state/device_drivers.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/lists.h"
#include "messages/notes_tracking.h"
#include "messages/web_state.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

constexpr int kExportLimitMs = 60 * 1000;  // an export still running then is given up

int g_auto_stop = -1;  // TGBANNER_AUTO_STOP_MESSAGE, -1 until read

// The worker of the running ADC exports; joined before the next exports and
// at the end of the program.
struct ExportWorker {
    std::thread thread;
    void wait() {
        if (thread.joinable()) thread.join();
    }
    ~ExportWorker() { wait(); }
};
ExportWorker g_exports;
EscalationTexts g_escalation;

bool current_hard_kind(const char* code) {
    const _hard* h = db_hard_record();
    return h && db_hard_getcur() > 0 && tables::same_as(h->device_type, code);
}

// The hardware records of a kind code in key order (key 5: code, kind).
template <typename Visit>
void walk_hard_kind(const char* code, Visit visit) {
    _hard* h = db_hard_record();
    if (!h) return;
    std::memset(h, 0, sizeof *h);
    std::memcpy(h->res_id, db_system_code, sizeof h->res_id);
    tables::put(h->device_type, code);
    db_hard_setkey(5);
    for (int r = db_hard_find(); r > 0; r = db_hard_next()) {
        if (std::memcmp(h->res_id, db_system_code, sizeof h->res_id) != 0 ||
            !tables::same_as(h->device_type, code))
            break;
        visit(*h);
    }
    db_hard_setkey(0);
}

// One node's export: the table tool into a temporary file of the folder,
// renamed over the export once the tool has finished well.
void export_adc_node(const std::string& node) {
    const std::string folder = platform::rooted("/home/tollgar/public_html");
    const std::string target = folder + "/adc." + node + ".csv";
    std::string temp = folder + "/.adc." + node + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back(0);
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        log_printf(3, 0, "", "BannerExportAdcDevices() error %d creating %s", errno, temp.c_str());
        return;
    }
    temp = name.data();
    fchmod(fd, 0644);
    const std::vector<std::string> argv = {
        "/home/tollgar/bin/dbsift", "-nodename", node, "-columns",
        "NODENAME,DEVICETYPE,DEVICEID,CONTACTNUMBER,COMMPORT,IP,IPPORT,LFID,DESCRIPTION",
        "-csvformat", "hard"};
    log_printf(3, 0, "", "/home/tollgar/bin/dbsift -nodename \"%s\" -csvformat hard > %s",
               node.c_str(), target.c_str());
    platform::SpawnOptions o;
    o.wait = true;
    o.wait_limit_ms = kExportLimitMs;
    o.stdout_fd = fd;
    int status = -1;
    const bool started = platform::spawn_process(argv, o, &status) != 0;
    close(fd);
    if (!started || status != 0) {
        log_printf(3, 0, "", "BannerExportAdcDevices() export of '%s' failed (%d)", node.c_str(),
                   started ? status : -1);
        unlink(temp.c_str());
        return;
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
        log_printf(3, 0, "", "BannerExportAdcDevices() error %d renaming %s", errno,
                   target.c_str());
        unlink(temp.c_str());
    }
}

// Reads a note of the message when its note state says it has one.
std::string load_note(int32_t voice_record, int note_kind) {
    const _bann* b = db_bann_record();
    if (!b) return "";
    const unsigned char state = b->dbn_note_state;
    if (state < 1 || state > 3 || voice_record <= 0 || db_voice_setcur(voice_record) != voice_record)
        return "";
    std::vector<char> text(65537, 0);
    BannerCheckNotes(1, voice_record, note_kind, text.data(), 65536);
    return field_text(text.data(), 65536, kCutWhite);
}

// "br" for a user list of the PIN.
void notify_user_list(const std::string& pin) {
    if (pin.empty() || ListFindUserList(pin.c_str()) <= 0) return;
    _wtc* w = db_wtc_record();
    if (w) string_copy_pad(w->dwc_from_pin, pin.c_str(), int(sizeof w->dwc_from_pin));
    if (command_wtc(WtcAction::add, WtcCommand::br, WtcProcess::BB, WtcProcess::BB,
                    SystemGetBannerPid(), 0) != 0)
        wtc_write_error_log("loop_steps", __LINE__);
}

}  // namespace

void BannerUpdateLumicasterShowing(long record) {
    if (record <= 0) return;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!d->display_slots) continue;
        if (!TypeIsLumicaster(d->kind)) continue;
        for (int i = 0; i < d->slot_count && i < HARDWARE_SLOT_COUNT; ++i)
            if (d->display_slots[i].record == record) {
                BannerSetDeviceUpdate(d);
                break;
            }
    }
}

int banner_is_chat_message() {
    const _bann* b = db_bann_record();
    const int compared = b ? std::strncmp(b->dbn_pin, "QRVCHAT   ", 10) : 1;
    if (compared != 0) return compared;
    BannerStampStopChangeTime();
    BannerWriteDeviceStateChange();
    return 0;
}

void BannerNotifyUserListOwners() {
    _bann* b = db_bann_record();
    if (!b || !flag_is_yes(b->dbn_user_list_option)) return;
    const int message = db_bann_getcur();
    const int staff = db_staff_getcur();
    const _bann kept = *b;
    const std::string recipient = field_text(kept.dbn_pin, sizeof kept.dbn_pin, kCutWhite);
    const std::string acting =
        field_text(kept.dbn_launched_by, sizeof kept.dbn_launched_by, kCutWhite);
    notify_user_list(recipient);
    if (acting != recipient) notify_user_list(acting);
    if (message > 0) db_bann_setcur(message);
    if (staff > 0) db_staff_setcur(staff);
}

void BannerPrintPriorities() {
    db_wtc_delete();
    for (const char* format : {"Priority = %d\n", "priority = %d\n"})
        for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
            if (d->display_slots) std::printf(format, d->priority_level);
    std::fflush(stdout);
}

void BannerExportAdcDevices() {
    if (syspa_field(&_syspa::door_check) <= 0) return;
    std::vector<std::string> nodes;
    walk_hard_kind("ADC", [&](const _hard& h) {
        const std::string node = field_text(h.node_name, 16, kCutWhite);
        if (platform::safe_file_name(node))
            nodes.push_back(node);
        else
            log_printf(3, 0, "", "BannerExportAdcDevices() refused the node name '%s'",
                       node.c_str());
    });
    if (nodes.empty()) return;
    g_exports.wait();
    g_exports.thread = std::thread([nodes] {
        for (const std::string& node : nodes) export_adc_node(node);
    });
}

void loop_steps_wait_exports() {
    g_exports.wait();
}

void BannerExportAdcStaff() {
    if (syspa_field(&_syspa::door_check) <= 0) return;
    char line[512];
    std::snprintf(line, sizeof line, "/home/tollgar/bin/tgfunctions %s -ADCExportStaff &",
                  TimeShareGetCompanyOption());
    run_command(line, 0);
}

int BannerTextIsDialString(const char* text) {
    for (const char* p = text ? text : ""; *p; ++p)
        if (!(*p == ' ' || *p == '-' || *p == '[' || *p == ']' || (*p >= '0' && *p <= '9')))
            return 0;
    return 1;
}

int BannerUserDirectoryCallHook() {
    return -1;
}
int BannerVideoCallHook() {
    return 0;
}

void BannerAutoStopMessages() {
    if (g_auto_stop < 0) {
        g_auto_stop = config_get_int(nullptr, "TGBANNER_AUTO_STOP_MESSAGE", 0);
        if (g_auto_stop) log_printf(3, 1, "", "TGBANNER_AUTO_STOP_MESSAGE mode %d", g_auto_stop);
    }
    _bann* b = db_bann_record();
    if (!g_auto_stop || !b) return;
    const std::string directory = field_text(b->dbn_directory, 31, kCutWhite),
                      name = field_text(b->dbn_name, 31, kCutWhite);
    std::string destination = field_text(b->dbn_sign_group, 31, kCutWhite);
    if (tables::same_as(b->dbn_sign_group, "ALL SIGNS")) return;
    if (tables::same_as(b->dbn_sign_group, "LOCATION OF PERSON SENDING TO")) {
        _staff* s = db_staff_record();
        destination = s && db_staff_find_pin(field_text(b->dbn_pin, 11, kCutWhite).c_str()) > 0
                          ? field_text(s->dsf_sign_group, sizeof s->dsf_sign_group, kCutWhite)
                          : "";
    }
    const int current = db_bann_getcur();
    char id[31];
    string_copy_pad(id, destination.c_str(), int(sizeof id));
    const int record = destination.empty() ? 0 : db_hard_find_deviceid(id, 1);
    if (record <= 0) {
        log_printf(3, 3, "", "TGBANNER_AUTO_STOP_MESSAGE not found dir='%s' msg='%s' destin='%s'",
                   directory.c_str(), name.c_str(), destination.c_str());
        return;
    }
    _hardware* d = GetHardwareRecord(record);
    if (!d) {
        log_printf(3, 1, "", "TGBANNER_AUTO_STOP_MESSAGE hardware not found deviceid='%s'",
                   destination.c_str());
        return;
    }
    for (int slot = 0; d->display_slots && slot < d->slot_count && slot < HARDWARE_SLOT_COUNT;
         ++slot) {
        const long shown = d->display_slots[slot].record;
        if (shown <= 0 || shown == current || db_bann_setcur(int(shown)) != shown) continue;
        log_printf(3, 3, "", "TGBANNER_AUTO_STOP_MESSAGE stopping dir='%s' msg='%s' destin='%s'",
                   field_text(b->dbn_directory, 31, kCutWhite).c_str(),
                   field_text(b->dbn_name, 31, kCutWhite).c_str(), destination.c_str());
        stop_message(shown, d, slot, -1, 0, 1, 0);
    }
    if (current > 0) db_bann_setcur(current);
}

void BannerBacnetNewServer() {
    if (syspa_field(&_syspa::bacnet) < 1 || !current_hard_kind("BACNET")) return;
    const _syspa* s = db_syspa_record();
    const _hard* h = db_hard_record();
    if (!s || std::strncmp(h->node_name, s->node_name, 15) != 0) return;
    run_command("/home/tollgar/bin/tgbacnet.sh -NewServer &", 0);
}

void BannerWriteAlcatrazDevices() {
    if (!current_hard_kind("ALCATRAZ")) return;
    const int current = db_hard_getcur();
    const std::string path =
        std::string("/etc/tollgar/alcatraz_devices") + TimeShareGetDotName() + ".txt";
    bool first = true;
    walk_hard_kind("ALCATRAZ", [&](const _hard& h) {
        const std::string epage = field_text(h.epage, sizeof h.epage, kCutWhite);
        if (epage.empty()) return;
        char line[100];
        std::snprintf(line, sizeof line, "%s,%s\n", field_text(h.deviceid, 31, kCutWhite).c_str(),
                      epage.c_str());
        SystemWriteFile(line, -1, path.c_str(), first ? 0 : 1);
        first = false;
    });
    if (!first) chmod(platform::rooted(path).c_str(), 0644);
    if (current > 0) db_hard_setcur(current);
}

void BannerMonitorExtensionsChanged(_hardware* device) {
    if (!device) return;
    // The IP speakers, the SIP voice evacuation panels and the SIP phones.
    switch (device->kind) {
    case kinds::and_ip_speaker_sign: case kinds::and_ip_speaker: case kinds::algo_speaker:
    case kinds::algo_sign_speaker: case kinds::snom_pa1_speaker: case kinds::pa_ip_sip:
    case kinds::toa_ip_sip: case kinds::axis_speaker: case kinds::cyberdata_speaker:
    case kinds::fire_panel_evac_sip: case kinds::fire_panel_evac_and_sip: case kinds::sip_phone:
    case kinds::video_sip_phone:
        break;
    default:
        return;
    }
    const long pid = SystemFindProgramPid("tgwatch");
    string_copy_max(wtc_pending_text, "monitor extensions", int(sizeof wtc_pending_text));
    if (command_wtc(WtcAction::add, WtcCommand::RB, WtcProcess::SM, WtcProcess::SM, pid, 0) != 0)
        wtc_write_error_log("loop_steps", __LINE__);
    if (pid > 0) SystemSignalProgram(pid, SIGINT);
}

void BannerActivateSonitor() {
    if (!current_hard_kind("SONITOR")) return;
    _hard* h = db_hard_record();
    h->device_activity_state = 1;
    h->device_alarm_status = 3;
    device_drivers().device_status_publish();
    device_drivers().write_device_state(1);
    db_hard_write();
}

void BannerLoadCommentNote() {
    const _bann* b = db_bann_record();
    g_escalation.comment_note = b ? load_note(b->dbn_num_2528, 18) : "";
}

void BannerLoadSendNote() {
    const _bann* b = db_bann_record();
    g_escalation.send_note = b ? load_note(b->dbn_num_2520, 16) : "";
}

void BannerLoadSenderPhone() {
    g_escalation.sender_phone[0] = 0;
    const _bann* b = db_bann_record();
    if (!b || db_staff_find_pin(field_text(b->dbn_launched_by, 11, kCutWhite).c_str()) <= 0) return;
    staff_phone_for_call_at(g_escalation.sender_phone, int(sizeof g_escalation.sender_phone),
                            nullptr, 'A');
}

void BannerMarkAsActive() {
    _bann* b = db_bann_record();
    if (!b) return;
    tables::put(b->dbn_status, "ACTIVE");
    b->dbn_flag_letter[0] = 'N';
    b->dbn_role = tables::same_as(b->dbn_kind, "SC") ? 'T' : 'O';
    const int r = db_bann_write();
    if (r <= 0)
        log_printf(3, 3, "", "---> BannerMarkAsActive() WRITE ERROR %d dir=%s msg=%s", r,
                   field_text(b->dbn_directory, 31, kCutWhite).c_str(),
                   field_text(b->dbn_name, 31, kCutWhite).c_str());
}

long BannerNowPlusSeconds(long seconds) {
    return banner_current_time() + seconds;
}

void loop_steps_reset() {
    g_exports.wait();
    g_auto_stop = -1;
    g_escalation = EscalationTexts{};
}
