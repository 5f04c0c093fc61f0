// Telephone, intercom, contact-closure and sign-verification executors of the
// server command loop (see call_executors.h).
//
// The announcement launch turns the message definition in the record buffer
// into a new instance with a stream of its own and hands it to the display
// step. A sign's verification error sets up the stream of its own instance
// too, so that its launch variables never land in the stream of whatever
// command list ran before.
#include "commands/executors/call_executors.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "commands/clients/client_routing.h"
#include "commands/executors/command_list_executor.h"
#include "commands/executors/message_executors.h"
#include "commands/launch/message_launch_road.h"
#include "commands/voice/preamble_speech.h"
#include "commands/voice/voice_dispatch.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/cust.h"
#include "database/tables/people/staff.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/syspa.h"
#include "database/tables/queue/wtc_request.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/messaging/command_list_launch.h"
#include "engine/messaging/intercom_zones.h"
#include "engine/sign/delivery_support.h"
#include "engine/sign/message_slots.h"
#include "engine/state/device_drivers.h"
#include "engine/state/server_message_fields.h"
#include "engine/text/text_macros.h"
#include "engine/timers/engine_timers.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/instance_prepare.h"
#include "messages/message_launch.h"
#include "messages/message_lookups.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"
#include "messages/variable_references.h"
#include "messages/web_state.h"

namespace {

// The definition of a system message, made current; 0 when none.
long find_definition(const char* directory, const char* name) {
    char dir[32], message[32];
    string_copy_pad(dir, directory, 31);
    string_copy_pad(message, name, 31);
    const long record = BannerFindMessage(dir, "LF", message);
    if (record > 0) db_bann_setcur(int(record));
    return record;
}

// How one announcement differs from the others.
struct Announcement {
    std::string launching_pin;  // of the instance
    std::string sender_pin;     // replaces "SENDER" and answers; empty: the recipient
    std::function<void()> before_hook;  // launch variables and their like
    std::function<void()> after_end;    // text changes before the add
    const char* add_error;              // "%d" of the database error
    std::string add_error_argument;
    long change_stream = 0;  // asked of the change hook; 0: the new record
};

// The announcement launch of the current definition; the new record, or 0
// when the add failed.
long announce(const Announcement& a) {
    VariableArraysClear();
    BannerPrepareInstanceRecord(0, a.launching_pin.c_str());
    if (a.before_hook) a.before_hook();
    launch_hook_begin();
    _bann* b = db_bann_record();
    char sender[12];
    string_copy_pad(
        sender, a.sender_pin.empty() ? field_text(b->dbn_pin, 11).c_str() : a.sender_pin.c_str(),
        11);
    if (a.sender_pin.empty())
        VariableResolveSender(b->dbn_pin);
    else
        VariableResolveSender(sender);
    VariableSetResponderPin(a.sender_pin.empty() ? b->dbn_pin : sender);
    BannerApplySetVarCommands();
    launch_hook_message(0, a.launching_pin.c_str(), 0, 0);
    BannerStoreMessageText(nullptr, nullptr, nullptr, nullptr);
    launch_hook_end(1, 0);
    if (a.after_end) a.after_end();
    if (db_bann_add() <= 0) {
        log_printf(3, 1, "", a.add_error, db_engine_error, a.add_error_argument.c_str());
        return 0;
    }
    const long record = db_bann_getcur();
    char stamp[25] = "", now[16];
    datetime_now_dtsec(now);
    wtc_format_record_and_dtsec(stamp, 24, record, now);
    BannerSetupStream(1, stamp, record);
    StreamWriteLaunchVariables(stamp, record, 1);
    db_bann_setcur(int(record));
    display_new_message(nullptr, -1, record, 0, 0, 0, 0, nullptr, 0);
    // Marked running where it was shown, as a launch's instance is: left
    // "NOTACTIVE" it would be on the signs, yet no stop by name would find
    // it and the engine's next start would not show it again.
    message_instance_displayed(record);
    if (notify_message_added(a.change_stream ? a.change_stream : record, 0)) CheckCommandList(1);
    return record;
}

// The launch variable of a customer field, trailing blanks removed.
void set_variable(const char* name, const char* text, size_t size) {
    launch_decode_set(name, "", field_text(text, size).c_str(), "");
}

// The device-state file writer of the drivers library, registered at start-up.

bool g_skip_noted = false;
bool g_skip_redispatch = false;

void reset_call_timers() {
    EventResetTimers(7);
    EventResetTimers(8);
}

}  // namespace

void execute_caller_announce() {
    const _wtc w = *db_wtc_record();
    db_wtc_delete();
    _cust* c = db_cust_record();
    if (!c || w.dwc_record_num <= 0 || db_cust_setcur(w.dwc_record_num) <= 0) return;
    caller_announce_hook(1);
    datetime_now_dtsec(c->dcu_last_call);
    if (db_cust_write() < 0)
        log_printf(3, 1, "", "---> ERROR %d customer announce UPDATE", db_engine_error);
    const _cust cust = *c;
    const bool emergency = std::strncmp(cust.dcu_call_type, "EMERGENCY   ", 12) == 0;
    const std::string name =
        emergency ? field_text(w.dwc_data, sizeof w.dwc_data) : field_text(cust.dcu_message, 31);
    const std::string dir =
        field_text(emergency ? cust.dcu_emergency_directory : cust.dcu_directory, 31);
    const std::string service = field_text(cust.dcu_call_type, 12);
    const std::string caller = field_text(w.dwc_msg_buffer, 31);
    if (find_definition(dir.c_str(), name.c_str()) <= 0) {
        if (!dir.empty())
            log_printf(3, 4, "", "CALLER ANNOUNCE %s, %s. %s, %s not found",
                       field_text(cust.dcu_last_upper, 19).c_str(),
                       field_text(cust.dcu_first_upper, 18).c_str(), dir.c_str(), name.c_str());
        caller_announce_hook(0);
        return;
    }
    Announcement a;
    a.launching_pin = field_text(cust.dcu_voice_owner, 11);
    a.before_hook = [&] {
        const _bann* b = db_bann_record();
        banner_decode_person_variables(field_text(cust.dcu_first, 18).c_str(),
                                       field_text(cust.dcu_last, 19).c_str(), "", "", 0);
        launch_decode_set("#callerid", "", caller.c_str(), "");
        set_variable("#destin", b->dbn_sign_group, 31);
        set_variable("#emergencyloc", cust.dcu_text_388, 31);
        set_variable("#organization", cust.dcu_organisation, 31);
        set_variable("#site", cust.dcu_site, 16);
        set_variable("#room", cust.dcu_room, 11);
        db_cust_apply_sender_default();
        _bann* instance = db_bann_record();
        if (field_text(instance->dbn_label, 31).empty())
            string_copy_pad(instance->dbn_label, caller.c_str(), 31);
    };
    a.add_error = "---> ERROR %d IN ADD FOR CALLER ANNOUNCE%s";
    a.change_stream = w.dwc_stream_number;
    if (announce(a) > 0)
        log_printf(3, 3, "", "execute_caller_announce() dir=%s msg=%s service=%s", dir.c_str(),
                   name.c_str(), service.c_str());
    caller_announce_hook(0);
}

void execute_caller_id_announce() {
    const _wtc w = *db_wtc_record();
    db_wtc_delete();
    if (find_definition("SYSTEM.DEFAULT", "VANTREL CALLER ID ANNOUNCE") <= 0) return;
    const long definition = db_bann_getcur();
    std::string pin;
    if (w.dwc_parent_recno > 0 && db_staff_setcur(w.dwc_parent_recno) > 0)
        pin = field_text(db_staff_record()->dsf_pin, 11);
    db_bann_setcur(int(definition));
    Announcement a;
    a.launching_pin = pin;
    a.sender_pin = field_text(w.dwc_from_pin, 11);
    a.before_hook = [&] {
        launch_decode_set("#callerid", "", field_text(w.dwc_data, sizeof w.dwc_data).c_str(), "");
        launch_decode_set("#calleriddnis", "",
                          field_text(w.dwc_sequence, sizeof w.dwc_sequence).c_str(), "");
        launch_decode_set("#calleridname", "", field_text(w.dwc_msg_buffer, 200).c_str(), "");
        set_variable("#destin", db_bann_record()->dbn_sign_group, 31);
    };
    a.add_error = "---> ERROR %d IN ADD FOR CALLER ANNOUNCE%s";
    announce(a);
}

void execute_sign_verify_error() {
    const _wtc w = *db_wtc_record();
    db_wtc_delete();
    const std::string node = field_text(w.dwc_data, sizeof w.dwc_data);
    if (find_definition("SYSTEM.DEFAULT", "SIGN VERIFICATION") <= 0) {
        log_printf(3, 1, "", "execute_sign_verify_error() %s launch message not found",
                   node.c_str());
        return;
    }
    Announcement a;
    a.launching_pin = "SYSADMIN  ";
    a.before_hook = [] {
        LaunchVariableSetDestin(field_text(db_bann_record()->dbn_sign_group, 31).c_str());
    };
    a.after_end = [&] { BannerSubstituteTextVariable(node.c_str(), "#nodename"); };
    a.add_error = "---> ERROR %d IN ADD FOR execute_sign_verify_error() node %s";
    a.add_error_argument = node;
    announce(a);
}

void execute_redispatch_call() {
    const _wtc command = *db_wtc_record();
    const int flags = command.dwc_undo_flag;
    if (!g_skip_noted) {
        g_skip_redispatch = SystemFileSize("/etc/tollgar/use_skip_redispatch", nullptr) > 0;
        g_skip_noted = true;
    }
    db_wtc_delete();
    if (g_skip_redispatch) {
        log_printf(3, 0, "", "execute_redispatch_call() skipping redispatch.");
        return;
    }
    const long call = command.dwc_record_num;
    if (call <= 0 || db_wtc_setcur(int(call)) != call ||
        !wtc_check_call_record("execute_redispatch_call()")) {
        log_printf(3, 0, "", "execute_redispatch_call() received call already gone. no redispatch.");
        reset_call_timers();
        return;
    }
    const _wtc c = *db_wtc_record();
    const std::string pin = field_text(c.dwc_guon_table, 11), number = field_text(c.dwc_data, 31);
    if (c.dwc_record_num <= 0 || db_bann_setcur(c.dwc_record_num) <= 0) {
        log_printf(3, 2, "", "execute_redispatch_call() removing stale call. pin='%s' number='%s'.",
                   pin.c_str(), number.c_str());
        db_wtc_delete();
        reset_call_timers();
        return;
    }
    const long message = c.dwc_record_num;
    const std::string dir = field_text(db_bann_record()->dbn_directory, 31);
    const std::string name = field_text(db_bann_record()->dbn_name, 31);
    const std::string recipient = field_text(db_bann_record()->dbn_pin, 11);
    if (EventExistsForCall("I", recipient.c_str(), message)) {
        log_printf(3, 0, "",
                   "execute_redispatch_call() skipping as intercom record already present for "
                   "dir=%s msg=%s.",
                   dir.c_str(), name.c_str());
    } else {
        if (flags) IntercomMarkAvailable(message);
        db_bann_setcur(int(message));
        log_printf(3, 6, "",
                   "execute_redispatch_call() %sreceived for pin='%s' (seconds=%d) number='%s' "
                   "dir=%s msg=%s",
                   report_msgnum(), pin.c_str(), system_redispatch_seconds(), number.c_str(),
                   dir.c_str(), name.c_str());
        db_wtc_setcur(int(call));
        char token[4] = "";
        std::memcpy(token, c.dwc_dial_token, 3);
        EventVoiceCallAdd(c.dwc_pid_or_pin, token, flags, 0);
    }
    reset_call_timers();
}

void execute_intercom_replay(int flag) {
    const _bann* b = db_bann_record();
    const std::string dir = field_text(b->dbn_directory, 31), name = field_text(b->dbn_name, 31);
    if (b->dbn_duration > 0 &&
        std::atol(field_text(b->dbn_launch_dtsec, 12).c_str()) + b->dbn_duration <
            banner_current_time() + 5) {
        log_printf(3, 2, "",
                   "execute_intercom_replay() found message ready to expire so skip for dir=%s "
                   "msg=%s",
                   dir.c_str(), name.c_str());
        return;
    }
    if (_hardware* first = banner_get_hardware_list()) BannerCreateDisplayText(first);
    log_printf(3, 3, "", flag ? "Intercom redispatching %sdir=%s msg=%s" : "Intercom replay %sdir=%s msg=%s",
               report_msgnum(), dir.c_str(), name.c_str());
    display_new_message(nullptr, -1, db_bann_record()->dbn_stream, 1, 1, 0, 0, nullptr, 0);
}

void execute_preamble_create() {
    const _wtc command = *db_wtc_record();
    db_wtc_delete();
    if (command.dwc_record_num > 0 && db_bann_setcur(command.dwc_record_num) > 0) {
        BannerSetVoiceGender();
        char path[200] = "";
        BannerCheckAudioTranslatePreamble(path, sizeof path, nullptr);
    }
    _wtc* w = db_wtc_record();
    std::memset(w, 0, sizeof *w);
    if (command_wtc(WtcAction::add, WtcCommand::pC, WtcProcess::BB, WtcProcess::VA,
                    command.dwc_return_pid, 0) != 0)
        wtc_write_error_log(__FILE__, __LINE__);
}

void execute_contact_closure_request() {
    const _wtc command = *db_wtc_record();
    // A request forwarded to a device's client carries that client's process
    // id: it is the client's to take. Taken here (the device's node is the
    // engine's own) it would be forwarded again on every pass.
    const long addressed = std::atol(std::string(command.dwc_pid, strnlen(command.dwc_pid, 11)).c_str());
    if (addressed > 0 && addressed != SystemGetBannerPid() && addressed != long(getpid())) return;
    db_wtc_delete();
    const long wanted = command.dwc_parent_recno;
    _hardware* device = nullptr;
    for (_hardware* d = banner_get_hardware_list(); d && BannerIsInputDevice(d); d = d->next)
        if (wanted > 0 && d->record_number == wanted) {
            device = d;
            break;
        }
    if (device && db_hard_setcur(int(wanted)) <= 0) {
        log_printf(3, 2, "", "execute_contact_closure_request() flag=%d hardware setcur error %ld.",
                   command.dwc_flag, wanted);
        device = nullptr;
    }
    if (!device) {
        log_printf(3, 1, "", "execute_contact_closure_request not found %ld.", wanted);
        return;
    }
    device_drivers().write_device_state(command.dwc_flag);
    const std::string id = field_text(device->device_id, sizeof device->device_id);
    if (command.dwc_zone) {
        log_printf(3, 4, "", "Contact Closure Voice Evac request to [%d,%d] flag=%d for '%s'.",
                   device->client_pid, device->banner_wpid, command.dwc_flag, id.c_str());
    } else {
        log_printf(3, 4, "", "Contact Closure forwarding request to [%d,%d] flag=%d for '%s'.",
                   device->client_pid, device->banner_wpid, command.dwc_flag, id.c_str());
        // Without a client process nobody takes the request but this loop,
        // which would forward it again for ever.
        if (device->client_pid <= 0) {
            log_printf(3, 1, "", "Contact Closure request for '%s' not forwarded: no client.",
                       id.c_str());
            BannerWriteDeviceStateChange();
            return;
        }
        _wtc* w = db_wtc_record();
        *w = command;
        wtc_set_priority(999);
        wtc_pending_expect_return = command.dwc_expect_return;
        string_copy_max(wtc_pending_node, device->node_name, sizeof wtc_pending_node);
        char source[3] = {command.dwc_msg_source[0], command.dwc_msg_source[1], 0};
        const int from = wtc_process_index(source);
        if (command_wtc(WtcAction::add, WtcCommand::RC, WtcProcess(from), WtcProcess::BB,
                        device->client_pid, device->banner_wpid) != 0)
            wtc_write_error_log(__FILE__, __LINE__);
    }
    BannerWriteDeviceStateChange();
}

void call_executors_reset() {
    g_skip_noted = false;
    g_skip_redispatch = false;
}
