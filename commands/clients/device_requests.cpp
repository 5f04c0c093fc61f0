// Device-request executors of the server command loop (see
// device_requests.h). A request is forwarded only while the device's client
// is active, addressed to that client with the device's node name.
#include "commands/clients/device_requests.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/messages/bann.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/syspa.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/hardware_list.h"
#include "engine/sign/sign_clock.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/strings.h"

namespace {

// The node and message text of the next request.
void set_request(const char* node, const std::string& message) {
    string_copy_pad(wtc_pending_node, node, int(sizeof wtc_pending_node));
    string_copy_max(wtc_pending_text, message.c_str(), int(sizeof wtc_pending_text));
}

// Forwards the current record's command to the device's client, with the
// text as message text; a failed add is logged and gives false.
bool forward(WtcCommand command, _hardware* d, const std::string& message) {
    set_request(field_text(d->node_name, sizeof d->node_name).c_str(), message);
    if (command_wtc(WtcAction::add, command, WtcProcess::BB, WtcProcess::BB, d->banner_pid,
                    d->banner_wpid) != 0) {
        wtc_write_error_log("device_requests", __LINE__);
        return false;
    }
    return true;
}

std::string message_text() {
    const _wtc* w = db_wtc_record();
    return std::string(w->dwc_msg_buffer, strnlen(w->dwc_msg_buffer, sizeof w->dwc_msg_buffer));
}

// The device of the record's hardware record number (dwc_hard_recno).
_hardware* device_of_request() {
    return GetHardwareRecord(db_wtc_record()->dwc_hard_recno);
}

// Sends one "SI" answer to the requester.
void answer_sign(long pid, long record, int operation, int type, int baudrate, int flag) {
    _wtc* w = db_wtc_record();
    w->dwc_operation = uint8_t(operation);
    w->dwc_message_type = uint8_t(type);
    w->dwc_baudrate = baudrate;
    w->dwc_flag = flag;
    // "SI" takes its record number from the pending record of the request.
    wtc_pending_record = int32_t(record);
    if (command_wtc(WtcAction::add, WtcCommand::SI, WtcProcess::BB, WtcProcess::NS, pid, 0) != 0)
        wtc_write_error_log("device_requests", __LINE__);
}

}  // namespace

void execute_run_script(int command) {
    const _wtc* w = db_wtc_record();
    const std::string node = field_text(w->dwc_return_node, sizeof w->dwc_return_node);
    const std::string script = message_text();
    const char* result = "not found";
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (std::strncmp(d->node_name, w->dwc_return_node, sizeof d->node_name) != 0) continue;
        if (!banner_check_client_active(d) || flag_is_yes(d->decommissioned)) {
            result = "not active";
        } else {
            // "done" says the node has the request; one the queue refused
            // never reaches it.
            result = forward(WtcCommand(command), d, script) ? "done" : "not queued";
        }
        break;
    }
    log_printf(3, 3, "", "execute_run_script() on %s script %s. result: %s", node.c_str(),
               script.c_str(), result);
}

void execute_sign_messages() {
    const long pid = std::atol(std::string(db_wtc_record()->dwc_pid, 11).c_str());
    const long sign = db_wtc_record()->dwc_record_num;
    db_wtc_delete();
    int result = 2;
    int operation = 0, type = 0, baudrate = 0;
    if (db_hard_setcur(int(sign)) != sign) {
        log_printf(3, 1, "", "execute_sign_messages() no hardare record found %ld", sign);
    } else {
        for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
            char code[16] = {};
            HardwareKindCode(code, int(d->kind));
            const bool the_sign = d->record_number == sign && HardwareIsSign(code);
            if (!the_sign && d->sign_link != sign) continue;
            result = 1;
            const bool player = TypeIsLumicaster(int(d->kind)) != 0;
            for (int i = 0; d->display_slots && i < d->slot_count && i < HARDWARE_SLOT_COUNT; ++i) {
                const _board& b = d->display_slots[i];
                if (b.record <= 0 || b.display_state != 0 || db_bann_setcur(b.record) <= 0) continue;
                operation = 0, type = 1, baudrate = (player && i == d->current_slot) ? 1 : 0;
                answer_sign(pid, b.record, operation, type, baudrate, 0);
            }
            // The fifo from its end, twice: waiting entries shown, then the others.
            for (int pass = 0; pass < 2 && d->fifo; ++pass) {
                for (int i = HARDWARE_FIFO_COUNT - 1; i >= 0 && d->fifo[i].record != 0; --i) {
                    const _board& b = d->fifo[i];
                    const bool shown = b.display_state == 0;
                    if (b.record <= 0 || (pass == 0) != shown) continue;
                    if (pass == 1 && b.display_state != 1 && b.display_state != 2) continue;
                    operation = pass, type = pass == 0 ? 2 : 3, baudrate = 0;
                    answer_sign(pid, b.record, operation, type, baudrate, 0);
                }
            }
        }
    }
    answer_sign(pid, db_wtc_record()->dwc_record_num, operation, type, baudrate, result);
}

void execute_lcd_control_pad() {
    _hardware* d = device_of_request();
    const std::string command = message_text();
    db_wtc_delete();
    if (!d) return;
    if (banner_check_client_active(d))
        forward(WtcCommand::cp, d, command);
    else
        log_printf(3, 2, "", "execute_lcd_control_pad() for %s not active for command %s",
                   field_text(d->device_id, sizeof d->device_id).c_str(), command.c_str());
}

void execute_lcd_ir_command() {
    _hardware* d = device_of_request();
    if (d && banner_check_client_active(d)) forward(WtcCommand::lc, d, message_text());
}

void execute_camera_controls_read() {
    _hardware* d = device_of_request();
    if (!d) return;
    if (banner_check_client_active(d)) {
        forward(WtcCommand::tr, d, "");
        return;
    }
    // No client: the answer "off" goes back to the requester at once.
    const _wtc* w = db_wtc_record();
    char node[17] = {};
    system_node_name(node, sizeof node);
    set_request(node, "off");
    command_wtc(WtcAction::add, WtcCommand::tr, WtcProcess::BB, WtcProcess::BB, w->dwc_return_pid,
                w->dwc_return_windows_pid);
}

void execute_camera_controls_write() {
    _hardware* d = device_of_request();
    if (d && banner_check_client_active(d)) forward(WtcCommand::tw, d, message_text());
}

void execute_lumicaster_messages() {
    const long record = db_wtc_record()->dwc_record_num;
    db_wtc_delete();
    if (db_hard_setcur(int(record)) != record) return;
    const _hard* h = db_hard_record();
    log_printf(3, 1, "", "execute_lumicaster_messages() %s",
               field_text(h->deviceid, sizeof h->deviceid).c_str());
    if (_hardware* d = BannerFindDeviceById(h->deviceid))
        banner_lumicaster_input_names(d, nullptr, 1);
}

void execute_ntp_new_time() {
    log_printf(3, 0, "", "NTPDATE new time");
    set_board_time_reset();
    db_wtc_delete();
}

// ---- rows of the dispatch table ----
namespace device_request_rows {
int run_script(int command) {
    execute_run_script(command);
    return 0;
}
#define TG_ROW(name, routine) \
    int name(int) {           \
        routine();            \
        return 0;             \
    }
TG_ROW(sign_messages, execute_sign_messages)
TG_ROW(lcd_control_pad, execute_lcd_control_pad)
TG_ROW(lcd_ir_command, execute_lcd_ir_command)
TG_ROW(camera_read, execute_camera_controls_read)
TG_ROW(camera_write, execute_camera_controls_write)
TG_ROW(lumicaster_messages, execute_lumicaster_messages)
TG_ROW(ntp_new_time, execute_ntp_new_time)
#undef TG_ROW
}  // namespace device_request_rows
