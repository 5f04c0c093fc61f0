// The dispatch table of the server command loop (see server_dispatch.h).
//
// One row per code, in the order the loop tests them. The rows whose
// handlers are built elsewhere carry no handler yet: the loop leaves such a
// record queued and passes over it, as it does the codes taken without
// action.
#include "commands/loop/server_dispatch.h"

#include <array>
#include <cstring>
#include <map>
#include <string>

#include "commands/clients/client_routing.h"
#include "commands/clients/client_sync.h"
#include "commands/clients/device_requests.h"
#include "commands/executors/call_executors.h"
#include "commands/executors/hardware_executors.h"
#include "commands/executors/list_actions.h"
#include "commands/executors/loop_steps.h"
#include "commands/executors/message_executors.h"
#include "commands/executors/message_hide_reply.h"
#include "commands/executors/record_followups.h"
#include "commands/executors/voice_executors.h"
#include "commands/launch/cap_events.h"
#include "commands/launch/message_events.h"
#include "commands/launch/message_launch_road.h"
#include "commands/launch/whiteboard_change.h"
#include "commands/loop/server_inline_handlers.h"
#include "commands/voice/device_files.h"
#include "commands/voice/voice_dispatch.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/staff_removal.h"
#include "database/tables/system/wtc.h"
#include "engine/hardware/ip_functions.h"
#include "engine/messaging/message_stop.h"
#include "engine/sign/sign_clock.h"
#include "engine/timers/engine_timers.h"
#include "foundation/log.h"
#include "foundation/strings.h"

namespace {

int execute_bann_new_row(int) {
    execute_bann_new();
    return 0;
}
int execute_bann_update_row(int) {
    execute_bann_update();
    return 0;
}
int execute_bann_delete_row(int) {
    execute_bann_delete();
    return 0;
}
int execute_cancel_message_row(int) {
    execute_cancel_message();
    return 0;
}
int execute_terminate_row(int) {
    execute_terminate();
    return 0;
}
// "ER": every timer kind due again, then the record goes.
int reset_timers_row(int) {
    EventResetTimers(-1);
    db_wtc_delete();
    return 0;
}
// "us": a device's connection report, for a status display of the suite
// that this system does not run. It is logged and removed, as tgserver logs
// the reports of the nodes: the engine's own (the devices of a client that
// went away, a port of its own closed) would otherwise pile up on the queue.
int device_status_report_row(int) {
    const _wtc w = *db_wtc_record();
    db_wtc_delete();
    log_printf(3, 2, "", "Device record %ld of node %s reported %s", long(w.dwc_hard_recno),
               field_text(w.dwc_return_node, sizeof w.dwc_return_node).c_str(),
               w.dwc_flag == 1 ? "connected" : "disconnected");
    return 0;
}
int board_time_row(int) {
    set_board_time_reset();
    return 0;
}
int voice_translations_row(int) {
    log_printf(3, 0, "", "Loading new voice translations based on Pronunciation Manager.");
    return 0;
}
int staff_request_row(int) {
    const _wtc* w = db_wtc_record();
    StaffQueueRequestHook(w->dwc_msg_buffer, w->dwc_flag);
    return 0;
}
int operator_consoles_row(int) {
    BannerUpdateOperatorConsoles(nullptr);
    log_printf(3, 0, "", "Force console update");
    return 0;
}
int waiting_indicator_row(int) {
    const _wtc* w = db_wtc_record();
    char pin[12] = {};
    std::memcpy(pin, w->dwc_from_pin, sizeof w->dwc_from_pin);
    BannerSetMessageWaitingIndicator(pin, 0);
    return 0;
}
int record_voice_done_row(int) {
    execute_record_voice_done();
    return 0;
}
int launch_record_voice_done_row(int) {
    execute_launch_record_voice_done();
    return 0;
}
int page_status_row(int) {
    execute_snpp_wctp_page_status();
    return 0;
}
int temperature_warning_row(int) {
    execute_temperature_warning();
    return 0;
}
int twitter_status_row(int) {
    execute_twitter_page_status();
    return 0;
}
int cap_event_row(int) {
    BannerCommonAlertProtocolEvent(db_wtc_record()->dwc_hard_recno, 203);
    return 0;
}
int force_stop_tgmon_row(int) {
    execute_force_stop_tgmon();
    return 0;
}
int force_update_row(int) {
    execute_force_update();
    return 0;
}
// "ef": the escalation's comment note, send note and sender's phone.
int escalation_notes_row(int) {
    BannerLoadCommentNote();
    BannerLoadSendNote();
    BannerLoadSenderPhone();
    return 0;
}
int print_priorities_row(int) {
    BannerPrintPriorities();
    return 0;
}
// Telephone, intercom and sign executors that remove their own record.
template <void (*executor)()>
int executor_row(int) {
    executor();
    return 0;
}
// "IR": the loop makes the message current; a message that exists is replayed.
int intercom_replay_row(int) {
    const long record = db_wtc_record()->dwc_record_num;
    if (record > 0 && db_bann_setcur(int(record)) > 0) execute_intercom_replay(0);
    return 0;
}
// The codes whose record is only removed.
int nothing_row(int) {
    return 0;
}

using C = WtcCommand;
using A = DispatchArgument;
using O = DispatchOutcome;

// clang-format off
const DispatchRow kRows[] = {
    {"ND", C::ND, record_followup_rows::date_new, false, A::source_is_so, 0, O::next},
    {"DD", C::DD, record_followup_rows::date_delete, false, A::source_is_so, 0, O::next},
    {"mC", C::mC, server_inline_rows::monitor_group_done, false, A::none, 0, O::by_handler},
    {"Ts", C::Ts, twitter_status_row, false, A::none, 0, O::next},
    {"re", C::re, nullptr, false, A::none, 0, O::stay_queued},
    {"Rs", C::Rs, nullptr, false, A::none, 0, O::stay_queued},
    {"Tw", C::Tw, temperature_warning_row, false, A::none, 0, O::next},
    {"ve", C::ve, nullptr, false, A::none, 0, O::stay_queued},
    {"fs", C::fs, forked_process_in_sync_row, false, A::none, 0, O::next},
    {"vs", C::vs, page_status_row, false, A::none, 0, O::next},
    {"ss", C::ss, page_status_row, false, A::none, 0, O::next},
    {"mo", C::mo, nullptr, false, A::none, 0, O::stay_leave},
    {"cp", C::cp, device_request_rows::lcd_control_pad, false, A::none, 0, O::next},
    {"RR", C::RR, server_inline_rows::stale_contact, false, A::none, 0, O::by_handler},
    {"UD", C::UD, record_followup_rows::date_update, false, A::source_is_so, 0, O::next},
    {"IN", C::IN, nothing_row, true, A::none, 0, O::next},
    {"CU", C::CU, board_time_row, true, A::none, 0, O::next},
    {"id", C::id, server_inline_rows::intercom_done, false, A::none, 0, O::next},
    {"DC", C::DC, server_inline_rows::call_dispatch, false, A::none, 0, O::by_handler},
    {"UA", C::UA, staff_request_row, true, A::none, 0, O::next},
    {"sA", C::sA, server_inline_rows::system_alert, false, A::none, 0, O::next},
    {"CM", C::CM, nothing_row, true, A::none, 0, O::next},
    {"tr", C::tr, device_request_rows::camera_read, true, A::none, 0, O::next},
    {"tw", C::tw, device_request_rows::camera_write, true, A::none, 0, O::next},
    {"lc", C::lc, device_request_rows::lcd_ir_command, true, A::none, 0, O::next},
    {"LD", C::LD, launch_queued_message_row, true, A::none, 0, O::next},
    {"cu", C::cu, nullptr, false, A::none, 0, O::stay_leave},
    {"Ca", C::Ca, server_inline_rows::remove_input, false, A::none, 0, O::next},
    {"Sc", C::Sc, server_inline_rows::screen_shot, false, A::none, 0, O::next},
    {"rC", C::rC, server_inline_rows::console_update, false, A::none, 0, O::next},
    {"fC", C::fC, operator_consoles_row, true, A::none, 0, O::next},
    {"Pc", C::Pc, nullptr, false, A::none, 0, O::stay_leave},
    {"dF", C::dF, nullptr, false, A::none, 0, O::stay_leave},
    {"OC", C::OC, nullptr, false, A::none, 0, O::stay_leave},
    {"SM", C::SM, nullptr, false, A::none, 0, O::stay_leave},
    {"sh", C::sh, nullptr, false, A::none, 0, O::stay_leave},
    {"RS", C::RS, nullptr, false, A::none, 0, O::stay_leave},
    {"e5", C::e5, nullptr, false, A::none, 0, O::stay_leave},
    {"WB", C::WB, nullptr, false, A::none, 0, O::stay_leave},
    {"bd", C::bd, nullptr, false, A::none, 0, O::stay_leave},
    {"e4", C::e4, nullptr, false, A::none, 0, O::stay_leave},
    {"eN", C::eN, nullptr, false, A::none, 0, O::stay_leave},
    {"en", C::en, nullptr, false, A::none, 0, O::stay_leave},
    {"mD", C::mD, server_inline_rows::mobile_delete, false, A::none, 0, O::next},
    {"mm", C::mm, nullptr, false, A::none, 0, O::stay_queued},
    {"SI", C::SI, device_request_rows::sign_messages, false, A::none, 0, O::next},
    {"HI", C::HI, message_hide_reply_rows::message_hide, false, A::none, 0, O::next},
    {"ID", C::ID, mark_client_not_active_row, false, A::none, 0, O::next},
    {"iF", C::iF, nullptr, false, A::none, 0, O::stay_queued},
    {"me", C::me, nothing_row, true, A::none, 0, O::next},
    {"sR", C::sR, device_request_rows::run_script, true, A::command_number, 0, O::next},
    {"sP", C::sP, device_request_rows::run_script, true, A::command_number, 0, O::next},
    {"rs", C::rs, device_request_rows::run_script, true, A::command_number, 0, O::next},
    {"ac", C::ac, server_inline_rows::message_changed, false, A::none, 0, O::next},
    {"mc", C::mc, device_request_rows::lumicaster_messages, false, A::none, 0, O::next},
    {"hD", C::hD, record_followup_rows::device_owner, false, A::none, 0, O::next},
    {"HU", C::HU, hardware_executor_rows::hardware_update, false, A::none, 0, O::next},
    {"HN", C::HN, hardware_executor_rows::hardware_new, false, A::none, 0, O::next},
    {"HD", C::HD, hardware_executor_rows::hardware_delete, false, A::none, 0, O::next},
    {"ms", C::ms, device_file_rows::lumicaster_menu, false, A::none, 0, O::next},
    {"WC", C::WC, whiteboard_change_row, false, A::none, 0, O::next},
    {"Ec", C::Ec, server_inline_rows::client_command, false, A::none, 0, O::next},
    {"SC", C::SC, server_inline_rows::camera_restart, false, A::none, 0, O::next},
    {"BU", C::BU, execute_bann_update_row, false, A::none, 0, O::next},
    {"ER", C::ER, reset_timers_row, false, A::none, 0, O::next},
    {"Su", C::Su, nullptr, false, A::none, 0, O::stay_queued},
    {"2a", C::n2a, nothing_row, true, A::none, 0, O::next},
    {"2b", C::n2b, nothing_row, true, A::none, 0, O::next},
    {"2f", C::n2f, server_inline_rows::regenerate_dnis, false, A::none, 0, O::next},
    {"2c", C::n2c, nothing_row, true, A::none, 0, O::next},
    {"2d", C::n2d, nothing_row, true, A::none, 0, O::next},
    {"2e", C::n2e, nothing_row, true, A::none, 0, O::next},
    {"sm", C::sm, force_stop_tgmon_row, false, A::none, 0, O::next},
    {"FU", C::FU, force_update_row, false, A::none, 0, O::next},
    {"rc", C::rc, server_inline_rows::intercom_meet_me, false, A::none, 0, O::next},
    {"ti", C::ti, nullptr, false, A::none, 0, O::stay_queued},
    {"mk", C::mk, nullptr, false, A::none, 0, O::stay_queued},
    {"la", C::la, list_action_rows::list_database_action, false, A::value, 0, O::next},
    {"lu", C::lu, list_action_rows::list_database_action, false, A::value, 2, O::next},
    {"MW", C::MW, waiting_indicator_row, true, A::none, 0, O::next},
    {"vh", C::vh, nothing_row, true, A::none, 0, O::next},
    {"vc", C::vc, server_inline_rows::video_call, false, A::none, 0, O::next},
    {"BN", C::BN, execute_bann_new_row, false, A::none, 0, O::next},
    {"sc", C::sc, nothing_row, true, A::none, 0, O::next},
    {"ls", C::ls, server_inline_rows::single_user_login, false, A::none, 0, O::next},
    {"bn", C::bn, nothing_row, true, A::none, 0, O::next},
    {"br", C::br, nothing_row, true, A::none, 0, O::next},
    {"ce", C::ce, cap_event_row, true, A::none, 0, O::next},
    {"ef", C::ef, escalation_notes_row, true, A::none, 0, O::next},
    {"Ms", C::Ms, device_file_rows::stop_recording, true, A::none, 0, O::next},
    {"IR", C::IR, intercom_replay_row, true, A::none, 0, O::next},
    {"BD", C::BD, execute_bann_delete_row, false, A::none, 0, O::next},
    {"SY", C::SY, bann_sync_row, false, A::none, 0, O::next},
    {"us", C::us, device_status_report_row, false, A::none, 0, O::next},
    {"NT", C::NT, device_request_rows::ntp_new_time, false, A::none, 0, O::next},
    {"VD", C::VD, launch_record_voice_done_row, false, A::none, 0, O::next},
    {"RV", C::RV, record_voice_done_row, false, A::none, 0, O::next},
    {"MP", C::MP, nullptr, false, A::none, 0, O::stay_queued},
    {"pC", C::pC, executor_row<execute_preamble_create>, false, A::none, 0, O::next},
    {"TM", C::TM, nullptr, false, A::none, 0, O::stay_queued},
    {"MR", C::MR, executor_row<execute_modem_respond>, false, A::none, 0, O::next},
    {"LL", C::LL, launch_request_row, true, A::none, 0, O::next},
    {"LT", C::LT, execute_cancel_message_row, false, A::none, 0, O::next},
    {"TT", C::TT, execute_terminate_row, false, A::none, 0, O::next},
    {"iC", C::iC, executor_row<execute_caller_id_announce>, false, A::none, 0, O::next},
    {"CA", C::CA, executor_row<execute_caller_announce>, false, A::none, 0, O::next},
    {"TA", C::TA, nullptr, false, A::none, 0, O::stay_leave},
    {"SS", C::SS, server_inline_rows::call_update, false, A::none, 0, O::next},
    {"SE", C::SE, executor_row<execute_sign_verify_error>, false, A::none, 0, O::next},
    {"SB", C::SB, print_priorities_row, false, A::none, 0, O::next},
    {"rV", C::rV, executor_row<execute_redispatch_call>, false, A::none, 0, O::next},
    {"RC", C::RC, executor_row<execute_contact_closure_request>, false, A::none, 0, O::next},
    {"gc", C::gc, nullptr, false, A::none, 0, O::stay_queued},
    {"NC", C::NC, nullptr, false, A::none, 0, O::stay_queued},
    {"RL", C::RL, message_hide_reply_rows::label_reply, true, A::none, 0, O::next},
    {"em", C::em, message_hide_reply_rows::inbox_escalation, true, A::none, 0, O::next},
    {"pc", C::pc, server_inline_rows::camera_view, false, A::none, 0, O::next},
    {"VT", C::VT, voice_translations_row, true, A::none, 0, O::stop_read},
    {"SP", C::SP, server_inline_rows::parameters_changed, false, A::none, 0, O::next},
    {"PG", C::PG, server_paging_step, false, A::command_number, 0, O::paging},
    {"ZC", C::ZC, server_paging_step, false, A::command_number, 0, O::paging},
    {"ZD", C::ZD, server_paging_step, false, A::command_number, 0, O::paging},
};
// clang-format on

std::map<std::string, DispatchHandler>& overrides() {
    static std::map<std::string, DispatchHandler> m;
    return m;
}

DispatchHandler handler_of(const DispatchRow& row) {
    const auto& m = overrides();
    if (!m.empty())
        if (auto it = m.find(row.code); it != m.end()) return it->second;
    return row.handler;
}

}  // namespace

std::span<const DispatchRow> server_dispatch_table() {
    return kRows;
}

const DispatchRow* server_dispatch_row(const char* code) {
    if (!code) return nullptr;
    for (const DispatchRow& r : kRows)
        if (std::strncmp(r.code, code, 3) == 0) return &r;
    return nullptr;
}

int server_dispatch_argument(const DispatchRow& row, const _wtc& record) {
    switch (row.argument) {
        case A::source_is_so:
            return std::strncmp(record.dwc_msg_source, "SO", 3) == 0 ? 1 : 0;
        case A::command_number:
            return int(row.number);
        case A::value:
            return row.value;
        case A::none:
            break;
    }
    return 0;
}

DispatchOutcome server_dispatch_effective(const DispatchRow& row) {
    if (row.outcome == O::stay_leave) return O::stay_leave;
    if (!handler_of(row)) return O::stay_queued;
    return row.outcome;
}

DispatchOutcome server_dispatch_run(const DispatchRow& row) {
    const DispatchOutcome outcome = server_dispatch_effective(row);
    if (outcome == O::stay_leave || outcome == O::stay_queued) return outcome;
    const DispatchHandler handler = handler_of(row);
    _wtc* w = db_wtc_record();
    const int argument = w ? server_dispatch_argument(row, *w) : 0;
    if (row.delete_first) db_wtc_delete();
    const int result = handler(argument);
    if (outcome == O::paging) return result == 0 ? O::stay_leave : O::stay_queued;
    if (outcome == O::by_handler) return DispatchOutcome(result);
    return outcome;
}

void server_dispatch_override(const char* code, DispatchHandler handler) {
    if (handler)
        overrides()[code] = handler;
    else
        overrides().erase(code);
}

void server_dispatch_reset() {
    overrides().clear();
}

int server_paging_step(int) {
    return 1;
}
