// One page to a mobile app, a browser sign or a paging transmitter (see
// page_delivery.h).
//
// A push page fills the work-queue record for the SNPP daemon, writes the
// push file of every app it reaches ("QRVGroup:" reaches every mobile app of
// the system but the test ones) and wakes the daemon; a page to a
// transmitter goes to the transmitter's node as "VP", and to the sister
// transmitters of other nodes.
#include "engine/paging/page_delivery.h"

#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/syspa.h"
#include "database/tables/queue/wtc_request.h"
#include "devices/hardware_names.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/paging/driver_files.h"
#include "foundation/code_page.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/record_accessors.h"
#include "platform/paths.h"

namespace {

bool is_mobile_app(const _hard& h) {
    const std::string kind = trimmed(field_text(h.device_type, sizeof h.device_type, " \r\n"));
    return kind == "MOBILE APP" || kind == "MMPCMOBILE";
}

// The file of an app's e-page under the browser-sign folder; empty (and
// logged) when the e-page is not one plain file name.
std::string app_file(const _hard& h, const char* pattern) {
    const std::string epage = trimmed(field_text(h.epage, sizeof h.epage, " \r\n"));
    if (!platform::safe_file_name(epage)) {
        log_printf(3, 1, "", "Mobile app %s e-page '%s' is not a file name: no file written",
                   trimmed(field_text(h.deviceid, sizeof h.deviceid, " \r\n")).c_str(), epage.c_str());
        return "";
    }
    char path[300];
    std::snprintf(path, sizeof path, pattern, TimeShareGetSlashName(), epage.c_str());
    return path;
}

// The push file of one app: removed with delete, else the text (or the
// privacy notice), the record-and-time text and the launch PIN. The file is
// for the app, which reads it over the web as plain text with no character
// set named: it is written in UTF-8, the character set such a reader takes,
// as the records' Windows-1252 would reach it with every letter beyond ASCII
// not a character at all. A text in ASCII is the same bytes in either.
void write_push_file(const _hard& h, const std::string& text, int delete_flag) {
    if (!delete_flag) BannerBrowserSignDeviceFile();
    const std::string path = app_file(h, "/home/tollgar/public_html/browser_signs/%spush.%s");
    if (path.empty()) return;
    const std::string where = platform::rooted(path);
    if (delete_flag) {
        ::unlink(where.c_str());
        return;
    }
    const _bann* b = db_bann_record();
    char stamp[24] = "";
    wtc_format_record_and_dtsec(stamp, 24, db_bann_getcur(),
                                b ? std::string(b->dbn_launch_dtsec, 11).c_str() : nullptr);
    const std::string content = cp1252_to_utf8(
        text + "^" + stamp + "^" +
        (b ? std::string(b->dbn_launched_by, strnlen(b->dbn_launched_by, 11)) : ""));
    SystemWriteFile(content.c_str(), int(content.size()), path.c_str(), 0);
    SystemSetFileMode(path.c_str(), 0644);
}

bool privacy_on() {
    const _syspa* s = db_syspa_record();
    if (!s) return false;
    return flag_is_yes(s->page_option_a) || flag_is_yes(s->page_option_b);
}

int push_page(const char* pin, const char* text_device_id, const char* text, int delete_flag) {
    _wtc* w = db_wtc_record();
    const _hard* current = db_hard_record();
    if (!w || !current) return 0;
    const _hard h = *current;
    const long hard_record = db_hard_getcur();
    const int index = BannerNextRotatingIndex();
    const _wtc kept = *w;
    std::memset(w, 0, sizeof *w);
    w->dwc_hard_recno = w->dwc_parent_recno = int32_t(hard_record);
    w->dwc_record_num = int32_t(db_bann_getcur());
    w->dwc_flag = h.char_limit;
    w->dwc_undo_flag = uint8_t(delete_flag);
    w->dwc_return_pid =
        std::atoi(trimmed(field_text(h.terminal_server_port, sizeof h.terminal_server_port, " \r\n")).c_str());
    string_copy_max(w->dwc_data, pin ? pin : "", int(sizeof w->dwc_data));
    string_copy_max(w->dwc_guon_table, text_device_id, int(sizeof w->dwc_guon_table));
    const _bann* b = db_bann_record();
    if (b) {
        const std::string launch = trimmed(field_text(b->dbn_launch_dtsec, sizeof b->dbn_launch_dtsec, " \r\n"));
        string_copy_max(w->dwc_return_node, launch.c_str(), int(sizeof w->dwc_return_node));
        string_copy_max(w->dwc_from_pin, std::string(b->dbn_launched_by, 11).c_str(),
                        int(sizeof w->dwc_from_pin));
    }
    std::string sent = text ? text : "";

    if (is_mobile_app(h)) {
        if (privacy_on()) sent = "You have a new message";
        const std::string epage = trimmed(field_text(h.epage, sizeof h.epage, " \r\n"));
        if (epage.find("QRVGroup:") != std::string::npos) {
            // Every mobile app of the system but the groups and the test ones.
            for (int r = db_hard_start_raw(); r > 0; r = db_hard_next_raw()) {
                const _hard& other = *db_hard_record();
                const std::string page = trimmed(field_text(other.epage, sizeof other.epage, " \r\n"));
                if (trimmed(field_text(other.device_type, sizeof other.device_type, " \r\n")) != "MOBILE APP" ||
                    page.find("QRVGroup:") != std::string::npos ||
                    page.find("Test") != std::string::npos)
                    continue;
                write_push_file(other, sent, delete_flag);
            }
            db_hard_setcur(int(hard_record));
        } else {
            write_push_file(h, sent, delete_flag);
        }
    }
    if (trimmed(field_text(h.epage, sizeof h.epage, " \r\n")).find("Test") == std::string::npos &&
        BannerSnppRequestTaken(index)) {
        string_copy_max(wtc_pending_text, sent.c_str(), int(sizeof wtc_pending_text));
        if (command_wtc(WtcAction::add, WtcCommand::SN, WtcProcess::SN, WtcProcess::SN, index, 0) !=
            0)
            wtc_write_error_log("support", __LINE__);
        WakeUpTGSNPP(index);
    }
    *w = kept;
    return 0;
}

int transmitter_page(_hardware* device, const char* pin, const char* text_device_id,
                     const char* text, const BannerPageValues& v) {
    const int kind = int(device->kind);
    std::string sent = text ? text : "";
    if (kind == kinds::jtech_transmitter) {
        // The JTech head: the message's priority (1 to 3) and the pager's
        // number, before the text.
        const _bann* b = db_bann_record();
        int priority = b ? b->dbn_page_priority : 1;
        if (priority < 1 || priority > 3) priority = 1;
        char head[32];
        std::snprintf(head, sizeof head, "{%d%02d}", priority, std::atoi(text_device_id));
        sent = head + sent;
    }
    if (!TypeIsPagingTransmitter(kind)) {
        char code[16] = "";
        HardwareKindCode(code, kind);
        log_printf(3, 1, "", "NO TRANSMITTER FOUND TYPE %s COMM %d PIN=%s (%s)", code,
                   int(device->port_number), pin, sent.c_str());
        return -1;
    }
    const std::string node = trimmed(field_text(device->node_name, sizeof device->node_name, " \r\n"));
    _wtc* w = db_wtc_record();
    if (w && banner_check_client_active(device)) {
        const _wtc kept = *w;
        std::memset(w, 0, sizeof *w);
        string_copy_max(w->dwc_data, pin, int(sizeof w->dwc_data));
        string_copy_max(w->dwc_guon_table, text_device_id, int(sizeof w->dwc_guon_table));
        if (const _bann* b = db_bann_record())
            string_copy_max(w->dwc_from_pin, std::string(b->dbn_launched_by, 11).c_str(),
                            int(sizeof w->dwc_from_pin));
        w->dwc_comm_port = uint8_t(device->port_number);
        w->dwc_flag = int32_t(kind);
        w->dwc_undo_flag = uint8_t(v.p[1]);
        w->dwc_pid_or_pin = int32_t(v.p[3]);
        w->dwc_baudrate = int32_t(v.p[4]);
        w->dwc_sound_with_message = uint8_t(v.p[6]);
        w->dwc_zone = uint8_t(v.p[7]);
        w->dwc_message_type = uint8_t(v.p[8]);
        w->dwc_hard_recno = int32_t(v.p[9]);
        string_copy_max(wtc_pending_text, sent.c_str(), int(sizeof wtc_pending_text));
        string_copy_max(wtc_pending_node, device->node_name, int(sizeof wtc_pending_node));
        wtc_pending_record = device->record_number;
        wtc_pending_expect_return = uint8_t(v.p[2]);
        if (command_wtc(WtcAction::add, WtcCommand::VP, WtcProcess::BB, WtcProcess::BB,
                        device->banner_pid, device->banner_wpid) != 0)
            wtc_write_error_log("support", __LINE__);
        *w = kept;
    } else {
        log_printf(3, 1, "", "PAGE client %s not active PIN=%s (%s).", node.c_str(), pin,
                   sent.c_str());
    }
    banner_send_sister_page(device, sent.c_str(), pin, text_device_id, v.p[3], int(v.p[2]), 0,
                            v.p[4], 0, int(v.p[6]), int(v.p[7]), int(v.p[8]), v.p[9]);
    return 0;
}

}  // namespace

int BannerSendPageToDevice(_hardware* device, const char* pin, const char* text_device_id,
                           const char* text, int push, const BannerPageValues& values,
                           int delete_flag) {
    pin = pin ? pin : "";
    if (const _hard* h = db_hard_record())
        banner_last_used(pin, trimmed(field_text(h->deviceid, sizeof h->deviceid, " \r\n")).c_str(),
                         banner_current_dtsec_text());
    if (!text_device_id || !trimmed(field_text(text_device_id, 12, " \r\n")).size()) {
        log_printf(3, 1, "", "Error No TEXT DEVICE ID data for pin=%s", pin);
        return 0;
    }
    if (push) return push_page(pin, text_device_id, text, delete_flag);
    if (device) return transmitter_page(device, pin, text_device_id, text, values);
    log_printf(3, 1, "", "DATA NOT FOUND FOR TRANSMITTER %s", pin);
    return 0;
}

int BannerPageHyperlink(_hardware*, const char* text, const char* epage, const char* pin,
                        int push, int) {
    const std::string address = trimmed(field_text(epage ? epage : "", 60, " \r\n"));
    return BannerSendPageToDevice(nullptr, pin, address.c_str(), text, push, BannerPageValues{}, 0);
}

void BannerBrowserSignDeviceFile() {
    const _hard* h = db_hard_record();
    if (!h || !is_mobile_app(*h)) return;
    const std::string epage = trimmed(field_text(h->epage, sizeof h->epage, " \r\n"));
    if (epage.empty() || epage.find('/') != std::string::npos) return;
    char path[300];
    std::snprintf(path, sizeof path, "/home/tollgar/public_html/%s/%sdevice.%s", "browser_signs",
                  TimeShareGetSlashName(), epage.c_str());
    if (!platform::safe_file_name(epage)) return;
    SystemWriteFile("0", 1, path, 0);
}

void banner_send_sister_page(_hardware* device, const char* text, const char* pin,
                             const char* pager_id, long pager_kind, int limit, long extra1,
                             long rate, long extra2, int function, int zone, int message_type,
                             long hardware_record) {
    if (!device || device->device_address <= 0) return;
    _wtc* w = db_wtc_record();
    if (!w) return;
    const _bann* message = db_bann_record();
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        const char* code = HardwareKindCode(nullptr, int(d->kind));
        if (d->kind != kinds::dial_out_modem && d->kind != kinds::forked_pid &&
            !HardwareIsPagingTransmitter(code))
            break;
        if (d == device || !TypeIsPagingTransmitter(int(d->kind))) continue;
        if (string_compare_n_trimmed(d->node_name, device->node_name, 16) == 0) continue;
        if (d->device_address != device->device_address) continue;
        const std::string node = field_text(d->node_name, sizeof d->node_name);
        if (!banner_check_client_active(d)) {
            log_printf(3, 1, "", "banner_send_sister_page client %s not active PIN=%s (%s)",
                       node.c_str(), pin, text);
            continue;
        }
        string_copy_max(w->dwc_data, pin, int(sizeof w->dwc_data));
        string_copy_max(w->dwc_guon_table, pager_id, int(sizeof w->dwc_guon_table));
        if (message)
            string_copy_max(w->dwc_from_pin, message->dbn_launched_by, int(sizeof w->dwc_from_pin));
        w->dwc_comm_port = uint8_t(d->port_number);
        w->dwc_pid_or_pin = int32_t(pager_kind);
        w->dwc_flag = int32_t(d->kind);
        w->dwc_baudrate = int32_t(rate);
        w->dwc_undo_flag = uint8_t(limit);
        w->dwc_sound_with_message = uint8_t(function);
        w->dwc_zone = uint8_t(zone);
        w->dwc_message_type = uint8_t(message_type);
        w->dwc_hard_recno = int32_t(hardware_record);
        string_copy_max(wtc_pending_text, text, int(sizeof wtc_pending_text));
        string_copy_max(wtc_pending_node, node.c_str(), int(sizeof wtc_pending_node));
        wtc_pending_record = d->record_number;
        // The receiving page call reads its limit from dwc_expect_return.
        wtc_pending_expect_return = uint8_t(limit);
        wtc_pending_record2 = int32_t(extra1);
        wtc_pending_stream = int32_t(extra2);
        if (command_wtc(WtcAction::add, WtcCommand::VP, WtcProcess::BB, WtcProcess::BB,
                        d->banner_pid, d->banner_wpid) != 0)
            wtc_write_error_log("support", __LINE__);
    }
}

bool BannerSnppRequestTaken(int process_number) {
    if (!SystemProcessLookupsEnabled()) return true;
    static bool s_told = false;  // the missing daemon logged since it was last found
    const int first = process_number < 0 ? 0 : process_number;
    const int last = process_number < 0 ? system_rotation_limit() - 1 : process_number;
    for (int n = first; n <= last; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "tgsnpp.%d", n);
        if (SystemFindProgramPid(name) > 0) {
            s_told = false;
            return true;
        }
    }
    if (!s_told)
        log_printf(3, 1, "",
                   "No SNPP daemon (tgsnpp.%d) runs: pages for it are not queued (\"SN\"); "
                   "a push page is kept in its push file",
                   first);
    s_told = true;
    return false;
}

void WakeUpTGSNPP(int process_number) {
    char name[32];
    std::snprintf(name, sizeof name, "tgsnpp.%d", process_number);
    const long pid = SystemFindProgramPid(name);
    if (pid <= 0 || SystemSignalProgram(pid, SIGINT) < 0)
        log_printf(3, 1, "", "WakeUpTGSNPP() unable to deliver wakeup to pid=%ld virtual_pid=%d",
                   pid, process_number);
}
