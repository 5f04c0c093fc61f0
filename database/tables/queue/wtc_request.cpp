// The requests of the work queue: command_wtc, the one way the suite's
// processes send each other commands, fills a work-queue record for a command
// and adds it or finds the next one addressed to the caller; a failed page
// goes back to the queue or out of it. A request names the current message,
// device and date records, so this stands above those families and the work
// queue's table module (system/wtc.h), which all of them may use.
//
// Divisions, in order: the shared values and small field helpers; the
// records a request names (the device kind, the launch variables, the date's
// and the message's numbers) and the commands whose finds are special; the
// filling by command (the field settings, the routines of single commands,
// and the table that says for each command number what it fills and its
// priority); command_wtc with its common filling, its add and its find; the
// failed page and its retries.
//
// Only the banner thread (or the server's own loop) uses the module: the
// record buffer and the pending values are shared state without a lock, and
// every request overwrites the record. Command and process numbers are named
// by WtcCommand and WtcProcess (wtc_record.h).
#include "database/tables/queue/wtc_request.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/schedules/date.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "database/tables/system/wtc_fields.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/text.h"

namespace {

int32_t g_return_pid = 0;  // the return pid asked for by the request being filled

using namespace wtc_fields;
void message(const char* text) {
    string_copy_max(W().dwc_msg_buffer, text, sizeof W().dwc_msg_buffer);
}
void pending_message() {
    message(wtc_pending_text);
}

// The 10-character code of the device kind named by dwc_flag, padded.
void kind_code_as_second_node() {
    const char* code = HardwareKindCode(nullptr, W().dwc_flag);
    padded(W().dwc_return_node, sizeof W().dwc_return_node, code ? code : "");
}

// The launch variables as one text: name 0x03 kind 0x03 value (trailing
// blanks of the whole cut) 0x03 PIN 0x03, at most 5999 characters.
void launch_variables_message() {
    const _msgvar* vars = table_launch_variable_array();
    std::string out;
    if (vars) {
        for (int i = 0; i < 50; ++i) {
            auto field = [](const char* f, size_t w) { return std::string(f, strnlen(f, w)); };
            out += field(vars[i].name, sizeof vars[i].name);
            out += '\x03';
            out += field(vars[i].kind, sizeof vars[i].kind);
            out += '\x03';
            out += field(vars[i].value, sizeof vars[i].value);
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out += '\x03';
            out += field(vars[i].pin, sizeof vars[i].pin);
            out += '\x03';
        }
    }
    message(out.c_str());
}

// The message record number a date record belongs to (0 while the table is closed).
long date_record_number() {
    const _date* d = db_date_record();
    return d ? tables::number(d->ddt_record) : 0;
}

// The message number of the current message record (0 while the table is closed).
long message_number() {
    const _bann* b = db_bann_record();
    return b ? tables::number(b->dbn_number) : 0;
}

// A find of these keeps the process ids even when it is addressed to the node engine.
bool keeps_pids(WtcCommand command) {
    using enum WtcCommand;
    for (WtcCommand c : {Idle, DS, RC, RR, RT, df})
        if (command == c) return true;
    return false;
}

// Finds of these go to the server as vectored finds.
bool found_vectored(WtcCommand command) {
    using enum WtcCommand;
    for (WtcCommand c : {VB, VP, Idle, CS, VM})
        if (command == c) return true;
    return false;
}

// ---- filling by command ----
//
// Beyond the common filling, each command sets some fields for a find and an
// add alike ("always") and some only for an add, and gives an add its
// priority. Most of it is a choice among the field settings below; what only
// one or two commands do is a small routine of its own.

enum Field : uint32_t {
    kRecordPending = 1u << 0,           // dwc_record_num = wtc_pending_record
    kRecordPending2 = 1u << 1,          // dwc_record_num = wtc_pending_record2
    kRecordMessage = 1u << 2,           // dwc_record_num = the message table's current record
    kExpectReturn = 1u << 3,            // dwc_expect_return = wtc_pending_expect_return
    kOperation = 1u << 4,               // dwc_operation = wtc_pending_operation
    kMessage = 1u << 5,                 // message buffer = wtc_pending_text
    kNodePending = 1u << 6,             // node name = wtc_pending_node, blank-padded
    kNodePendingAsIs = 1u << 7,         // node name = wtc_pending_node as it is
    kNodeSystem = 1u << 8,              // node name = the system node name, padded
    kReturnNodePending = 1u << 9,       // second node name = wtc_pending_node, padded
    kReturnNodePendingAsIs = 1u << 10,  // second node name = wtc_pending_node as it is
    kReturnNodeKind = 1u << 11,        // second node name = the code of the device kind in dwc_flag
    kReturnPidOwn = 1u << 12,          // dwc_return_pid = this process (or the one asked for)
    kReturnWindowsPidNone = 1u << 13,  // dwc_return_windows_pid = 0
    kDialToken = 1u << 14,             // dwc_dial_token = wtc_pending_dial_token
    kDataEmptied = 1u << 15,           // dwc_data zeroed
};

void set_fields(_wtc& w, uint32_t fields) {
    if (fields & kRecordPending) w.dwc_record_num = wtc_pending_record;
    if (fields & kRecordPending2) w.dwc_record_num = wtc_pending_record2;
    if (fields & kRecordMessage) w.dwc_record_num = db_bann_getcur();
    if (fields & kExpectReturn) w.dwc_expect_return = wtc_pending_expect_return;
    if (fields & kOperation) w.dwc_operation = wtc_pending_operation;
    if (fields & kMessage) pending_message();
    if (fields & kNodePending) padded(w.dwc_node_name, sizeof w.dwc_node_name, wtc_pending_node);
    if (fields & kNodePendingAsIs) as_is(w.dwc_node_name, sizeof w.dwc_node_name, wtc_pending_node);
    if (fields & kNodeSystem) system_node_padded(w.dwc_node_name, sizeof w.dwc_node_name);
    if (fields & kReturnNodePending)
        padded(w.dwc_return_node, sizeof w.dwc_return_node, wtc_pending_node);
    if (fields & kReturnNodePendingAsIs)
        as_is(w.dwc_return_node, sizeof w.dwc_return_node, wtc_pending_node);
    if (fields & kReturnNodeKind) kind_code_as_second_node();
    if (fields & kReturnPidOwn)
        w.dwc_return_pid = g_return_pid > 0 ? g_return_pid : static_cast<int32_t>(getpid());
    if (fields & kReturnWindowsPidNone) w.dwc_return_windows_pid = 0;
    if (fields & kDialToken)
        as_is(w.dwc_dial_token, sizeof w.dwc_dial_token, wtc_pending_dial_token);
    if (fields & kDataEmptied) std::memset(w.dwc_data, 0, sizeof w.dwc_data);
}

// ---- the routines of single commands ----

// "ND", "DD", "UD": the source code as data and the date record's message as parent.
void date_command(_wtc& w, bool, long) {
    as_is(w.dwc_data, sizeof w.dwc_data, w.dwc_msg_source);
    w.dwc_parent_recno = static_cast<int32_t>(date_record_number());
}

// "BE", "BP": an add goes to the node named as second node.
void node_from_second_node(_wtc& w, bool add, long) {
    if (add) std::memcpy(w.dwc_node_name, w.dwc_return_node, sizeof w.dwc_node_name);
}

void launch_variables(_wtc&, bool add, long) {
    if (add) launch_variables_message();
}

// "SY": this node answers; the system node carries the request.
void sync_nodes(_wtc& w, bool add, long) {
    if (add) padded(w.dwc_return_node, sizeof w.dwc_return_node, wtc_node_name);
}

// "HS": the hardware record travels in the message buffer; a media PC that
// shows a desktop client is marked for its virtual screen.
void hardware_record(_wtc& w, bool add, long) {
    if (!add) return;
    w.dwc_parent_recno = wtc_pending_record2;
    const _hard* hard = db_hard_record();
    w.dwc_virtual_screen = 0;
    if (!hard) return;
    const char* mmpc = HardwareKindCode(nullptr, 145);
    if (w.dwc_flag > 0 && flag_is_yes(hard->winclient) && mmpc &&
        std::strncmp(hard->device_type, mmpc, 10) == 0)
        w.dwc_virtual_screen = 1;
    static_assert(sizeof w.dwc_msg_buffer >= sizeof(_hard));
    std::memcpy(w.dwc_msg_buffer, hard, sizeof(_hard));
}

// "WB": only the first 60 bytes of the pending text.
void message_head(_wtc& w, bool, long) {
    std::memcpy(w.dwc_msg_buffer, wtc_pending_text, 60);
}

// "DS": the message's number goes with the call.
void call_message_number(_wtc& w, bool add, long) {
    if (add) w.dwc_return_windows_pid = static_cast<int32_t>(message_number());
}

void server_client_node(_wtc& w, bool, long) {
    padded(w.dwc_node_name, sizeof w.dwc_node_name, "server__bclient");
}

// "FU", "sm": the dump tool files under its own node; others under the
// pending node when they name a process.
void file_update_node(_wtc& w, bool, long pid) {
    if (program_type == 32)
        padded(w.dwc_node_name, sizeof w.dwc_node_name, wtc_node_name);
    else if (pid > 0)
        padded(w.dwc_node_name, sizeof w.dwc_node_name, wtc_pending_node);
}

// "sA": the alert text, at most 30 characters.
void short_message(_wtc& w, bool add, long) {
    if (add) string_copy_max(w.dwc_msg_buffer, wtc_pending_text, 31);
}

// "us": the remembered socket address as data.
void socket_address(_wtc& w, bool, long) {
    char address[64];
    SystemGetSocketAddress(address, sizeof address);
    string_copy_pad(w.dwc_data, address, sizeof w.dwc_data);
}

// "RL": the short pending data as message.
void data_message(_wtc& w, bool, long) {
    string_copy_max(w.dwc_msg_buffer, wtc_pending_data, 31);
}

// "mo": all 6000 bytes of the pending text, NULs and all.
void whole_pending_text(_wtc& w, bool add, long) {
    if (add) std::memcpy(w.dwc_msg_buffer, wtc_pending_text, sizeof w.dwc_msg_buffer);
}

// ---- the filling table ----

struct Filling {
    uint32_t always = 0;                                     // fields set for a find and an add
    uint32_t add_only = 0;                                   // fields set only for an add
    int priority = 1;                                        // the priority of an add
    void (*routine)(_wtc& w, bool add, long pid) = nullptr;  // what no field says, run last
};

// The filling of every command number; commands not named fill nothing more
// and add with priority 1.
constexpr std::array<Filling, WTC_COMMAND_COUNT> kFilling = [] {
    using enum WtcCommand;
    std::array<Filling, WTC_COMMAND_COUNT> t{};
    std::array<bool, WTC_COMMAND_COUNT> named{};
    auto rows = [&](std::initializer_list<WtcCommand> commands, Filling filling) {
        for (WtcCommand c : commands) {
            if (named[size_t(c)]) throw "a command in two rows";  // stops the compile
            named[size_t(c)] = true;
            t[size_t(c)] = filling;
        }
    };
    constexpr uint32_t kPendingTriple = kExpectReturn | kRecordPending2 | kOperation;
    rows({TA}, {.always = kReturnPidOwn | kReturnWindowsPidNone});
    rows({AC, EN, PP, SI, rV}, {.always = kRecordPending});
    rows({DP, DR, RD, RU, RN, MD, MN, MU}, {.always = kPendingTriple});
    rows({ND, DD, UD}, {.always = kRecordPending,
                        .add_only = kNodeSystem,
                        .priority = 999,
                        .routine = date_command});
    rows({BD, BU, BN},
         {.always = kPendingTriple, .add_only = kReturnPidOwn | kNodeSystem, .priority = 999});
    rows({BE, BP}, {.add_only = kDataEmptied, .routine = node_from_second_node});
    rows({LL}, {.always = kRecordMessage, .priority = 999});
    rows({TT}, {.always = kRecordMessage, .routine = launch_variables});
    rows({PG, ZV, RB, CI}, {.always = kMessage});
    rows({MP, CA, TM}, {.always = kMessage, .add_only = kNodeSystem});
    rows({SY}, {.add_only = kNodeSystem | kMessage, .routine = sync_nodes});
    rows({VB, VP, CS, Idle, VM}, {.always = kRecordPending | kExpectReturn | kMessage,
                                  .add_only = kNodePendingAsIs | kReturnNodeKind});
    rows({SE}, {.add_only = kNodeSystem});
    rows({ZP}, {.always = kMessage, .add_only = kNodePendingAsIs});
    rows({HU, HN, hD}, {.always = kRecordPending2, .priority = 999});
    rows({HD},
         {.always = kRecordPending2, .add_only = kReturnNodePending | kMessage, .priority = 999});
    rows({ZC, ZD, ZF, SN, DC, VS, OC, sc, ef, mk, ms, VT, TW, ti, iC}, {.add_only = kMessage});
    rows({HS}, {.add_only = kNodePending, .priority = 2, .routine = hardware_record});
    rows({HV, MS, Ms}, {.add_only = kNodePending});
    rows({ES, pS, md, sh, cp, rs, Rs, rC, sP, sR}, {.add_only = kNodePendingAsIs | kMessage});
    rows({LD}, {.always = kMessage, .priority = 999});
    rows({id}, {.priority = 999});
    rows({WB}, {.always = kNodePending, .routine = message_head});
    rows({RS, SM, cu, tr, tw, lc, en, eN}, {.always = kNodePending | kMessage});
    rows({NC, Em}, {.add_only = kReturnNodePending | kMessage});
    rows({DS}, {.add_only = kDialToken | kReturnNodePending | kMessage,
                .priority = 0,
                .routine = call_message_number});
    rows({df}, {.add_only = kDialToken | kReturnNodePending | kMessage});
    rows({CM, CR}, {.priority = 10000});
    rows({a1}, {.priority = 10000, .routine = server_client_node});
    rows({a2}, {.always = kNodeSystem, .priority = 10000});
    rows({SC}, {.add_only = kExpectReturn | kMessage, .priority = 999});
    rows({ID}, {.add_only = kNodeSystem | kReturnNodePending, .priority = 400});
    rows({RC}, {.add_only = kReturnPidOwn | kExpectReturn | kNodePending, .priority = 999});
    rows({RR, RT}, {.add_only = kNodePending, .priority = 999});
    rows({IN, UA, ls, rc, Ca}, {.add_only = kMessage, .priority = 999});
    rows({WS, gc, gd}, {.add_only = kNodePending | kMessage});
    rows({pc}, {.always = kNodePending, .add_only = kMessage});
    rows({FU, sm}, {.always = kReturnNodePending, .routine = file_update_node});
    rows({sA}, {.always = kNodePending, .routine = short_message});
    rows({mC}, {.add_only = kDataEmptied | kNodePending | kReturnPidOwn});
    rows({tP}, {.add_only = kDialToken | kMessage});
    rows({Sc, Ec}, {.add_only = kNodePendingAsIs | kMessage, .priority = 999});
    rows({sd}, {.always = kRecordPending | kNodePending});
    rows({us}, {.always = kNodePending | kOperation, .routine = socket_address});
    rows({mm}, {.add_only = kExpectReturn | kMessage});
    rows({mc}, {.always = kRecordPending2});
    rows({RL}, {.routine = data_message});
    rows({Tw}, {.add_only = kNodeSystem | kReturnNodePendingAsIs});
    rows({mo}, {.add_only = kExpectReturn, .routine = whole_pending_text});
    rows({ce, vh}, {.add_only = kNodeSystem | kMessage});
    rows({ve}, {.always = kRecordMessage, .add_only = kMessage});
    rows({fs}, {.add_only = kNodeSystem, .priority = 999});
    rows({vc}, {.add_only = kReturnPidOwn | kReturnWindowsPidNone | kExpectReturn | kNodeSystem |
                            kMessage});
    return t;
}();

// Fills the command-specific fields; returns the priority of an add.
int fill_by_command(int command, bool add, long pid) {
    const Filling& f = kFilling[size_t(command)];
    _wtc& w = W();
    set_fields(w, f.always | (add ? f.add_only : 0));
    if (f.routine) f.routine(w, add, pid);
    return f.priority;
}

int trace_return(int result) {
    if (diagnostic_label_enabled("function_return")) log_printf(4, 0, "command_wtc", "%d", result);
    return result;
}

}  // namespace

namespace {

// ---- command_wtc: the common filling, the add and the find ----

// What every request fills before its command's own fields.
void fill_common(_wtc& w, WtcCommand command, int source, int destination, long pid,
                 long windows_pid) {
    string_copy_max(w.res_id, db_system_code, sizeof w.res_id);
    as_is(w.dwc_msg_source, sizeof w.dwc_msg_source, wtc_process_codes[source]);
    as_is(w.dwc_msg_destin, sizeof w.dwc_msg_destin, wtc_process_codes[destination]);
    as_is(w.dwc_rec_type, sizeof w.dwc_rec_type, wtc_command_codes[int(command)]);
    std::memset(w.dwc_dtsec, 0, sizeof w.dwc_dtsec);
    as_is(w.dwc_dial_token, sizeof w.dwc_dial_token, "   ");
    w.dwc_expect_return = 0;
    wtc_set_priority(1);
    wtc_format_pid(w.dwc_pid, sizeof w.dwc_pid, pid);
    wtc_format_pid(w.dwc_windows_pid, sizeof w.dwc_windows_pid, windows_pid);
    std::memcpy(w.dwc_node_name, wtc_node_name, sizeof w.dwc_node_name);
    w.dwc_stream_number = wtc_pending_stream;
    wtc_pending_stream = 0;
    g_return_pid = wtc_pending_return_pid;
    wtc_pending_return_pid = 0;
    std::memset(w.dwc_msg_buffer, 0, sizeof w.dwc_msg_buffer);
}

// Stamps the time and the priority and adds: 0 added, 1 failed.
int add_request(_wtc& w, WtcCommand command, int priority) {
    if (command == WtcCommand::MA)
        as_is(w.dwc_dtsec, sizeof w.dwc_dtsec, " 1999999999");  // never ages
    else
        datetime_now_dtsec(w.dwc_dtsec);
    wtc_set_priority(priority);
    if (db_wtc_add() < 1) {
        log_printf(3, 1, nullptr, "command_wtc() add error errno=%d", errno);
        return 1;
    }
    return 0;
}

// Finds the next record of the request: 1 when the record reached matches.
int find_request(_wtc& w, WtcCommand command, int source, int destination, long pid,
                 long windows_pid) {
    using P = WtcProcess;
    const P to = P(destination);
    const bool bb = to == P::BB;
    const bool ignore_pids = bb && !keeps_pids(command);
    if (ignore_pids) {
        std::memset(w.dwc_pid, 0, sizeof w.dwc_pid);
        std::memset(w.dwc_windows_pid, 0, sizeof w.dwc_windows_pid);
    }
    if (command == WtcCommand::MA) system_node_padded(w.dwc_node_name, sizeof w.dwc_node_name);
    wtc_set_priority(10001);  // the lowest text: the find starts before every record

    // What the record reached must match, taken before the find overwrites it.
    _wtc want{};
    std::memcpy(&want, &w, offsetof(_wtc, dwc_msg_buffer));

    int r;
    int remembered_key = -1;
    if (found_vectored(command)) {
        r = db_wtc_find_vectored();
    } else {
        // Key 2 for the server monitor and for a process of the node engine
        // named by its own id; key 6 for these four processes.
        const bool key2 = to == P::SM || (bb && pid > 0 && windows_pid == 0);
        const bool key6 = !key2 && (to == P::NS || to == P::VA || to == P::ZP || to == P::DU);
        if (key2 || key6) {
            remembered_key = db_wtc_getkey();
            db_wtc_setkey(key2 ? 2 : 6);
            string_copy_max(w.res_id, db_system_code, sizeof w.res_id);
            if (key6) {
                as_is(w.dwc_msg_source, sizeof w.dwc_msg_source, wtc_process_codes[source]);
                as_is(w.dwc_msg_destin, sizeof w.dwc_msg_destin, wtc_process_codes[destination]);
                as_is(w.dwc_rec_type, sizeof w.dwc_rec_type, wtc_command_codes[int(command)]);
            }
            wtc_format_pid(w.dwc_pid, sizeof w.dwc_pid, pid);
            wtc_format_pid(w.dwc_windows_pid, sizeof w.dwc_windows_pid, windows_pid);
            std::memset(w.dwc_priority, 0, sizeof w.dwc_priority);
            std::memset(w.dwc_dtsec, 0, sizeof w.dwc_dtsec);
        }
        r = db_wtc_find();
    }

    int found = 0;
    if (r > 0) {
        char system_node[17];
        system_node_name(system_node, sizeof system_node);
        const bool any = command == WtcCommand::Any || command == WtcCommand::Idle;
        found = std::strncmp(w.res_id, db_system_code, sizeof w.res_id) == 0 &&
                code_is(w.dwc_msg_destin, want.dwc_msg_destin) &&
                (ignore_pids || (std::strncmp(w.dwc_pid, want.dwc_pid, sizeof w.dwc_pid) == 0 &&
                                 std::strncmp(w.dwc_windows_pid, want.dwc_windows_pid,
                                              sizeof w.dwc_windows_pid) == 0)) &&
                (!string_has_text(system_node, sizeof system_node) ||
                 std::strncmp(w.dwc_node_name, wtc_node_name, sizeof w.dwc_node_name) == 0) &&
                (any || (code_is(w.dwc_msg_source, want.dwc_msg_source) &&
                         code_is(w.dwc_rec_type, want.dwc_rec_type)));
    }
    if (remembered_key >= 0) db_wtc_setkey(remembered_key);
    return found ? 1 : 0;
}

}  // namespace

int command_wtc(int action, int command, int source, int destination, long pid, long windows_pid) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "command_wtc", "%d %d", action, command);
    _wtc* w = db_wtc_record();
    if (!w || command < 0 || command >= WTC_COMMAND_COUNT || source < 0 ||
        source >= WTC_PROCESS_COUNT || destination < 0 || destination >= WTC_PROCESS_COUNT) {
        // Nothing to fill: the table is closed or the numbers are not in the tables.
        log_printf(3, 1, nullptr,
                   "command_wtc() invalid request action=%d command=%d src=%d dst=%d", action,
                   command, source, destination);
        wtc_pending_return_pid = 0;
        return trace_return(action == 1 ? 0 : 1);
    }
    const bool add = action != 1;
    const WtcCommand named = WtcCommand(command);
    fill_common(*w, named, source, destination, pid, windows_pid);
    const int priority = fill_by_command(command, add, pid);
    if (add) return trace_return(add_request(*w, named, priority));
    return trace_return(find_request(*w, named, source, destination, pid, windows_pid));
}

namespace {
int default_attempt_count() {
    return 1;
}
int (*g_attempt_count)() = default_attempt_count;
}  // namespace

void wtc_register_message_attempt_count(int (*attempt_count)()) {
    g_attempt_count = attempt_count ? attempt_count : default_attempt_count;
}

int wtc_call_pager_failed(int command, int mode, const char* number, const char* reason, int flag1,
                          int flag2) {
    _wtc* w = db_wtc_record();
    if (!w) return 0;
    if (!number) number = "";
    if (!reason) reason = "";
    int attempts = ++w->dwc_parent_recno;
    const WtcCommand named = WtcCommand(command);
    bool delete_now = mode == 1;
    if (!delete_now) {
        const bool call = named == WtcCommand::DS || named == WtcCommand::df;
        int allowed;
        if (flag1 || flag2) {
            allowed = 10;
        } else if (call) {
            const _bann* bann = db_bann_record();
            // Option 2468 'N': the message allows no retry of a call.
            if (w->dwc_pid_or_pin != 0 && bann && bann->dbn_opt_2460[8] == 'N')
                allowed = 0;
            else
                allowed = g_attempt_count() - 1;
        } else {
            allowed = config_get_int(nullptr, "PAGER_DIALOUT_RETRY", 0);
        }
        // For a voice call or fax, 0 attempts left means none: the message
        // asked for no retry (or has a single attempt), never for endless ones.
        // The other pages keep 0 as "no limit", as configured.
        const bool unlimited = allowed == 0 && !call;
        if (unlimited || attempts < allowed) {
            w->dwc_flag = -1;
            datetime_now_dtsec(w->dwc_dtsec);
            std::memset(w->dwc_return_node, 0, sizeof w->dwc_return_node);
            int r = db_wtc_write();
            if (r < 0)
                log_printf(3, 1, nullptr,
                           "wtc_call_pager_failed() error on retry db_wtc_write() %d %d", r,
                           db_engine_error);
            return 1;
        }
        if (named == WtcCommand::DS || named == WtcCommand::df || named == WtcCommand::tP) {
            const char* what = named == WtcCommand::DS   ? "WTC_DIAL_PHONE_AND_SPEAK"
                               : named == WtcCommand::df ? "WTC_DIAL_FAX"
                                                         : "WTC_TEXT_IP_PAGE";
            log_printf(
                3, 1, nullptr,
                "wtc_call_pager_failed() %s for %s cannot be delivered due to DialAttempts=%d [%s]",
                what, number, allowed, reason);
        } else if (std::strncmp(w->dwc_node_name, "RETRY QUEUE    ", 16) != 0 &&
                   config_get_int(nullptr, "PAGER_PHANTOM_NODE", 1) != 0) {
            string_copy_max(w->dwc_node_name, "RETRY QUEUE    ", sizeof w->dwc_node_name);
            std::memset(w->dwc_return_node, 0, sizeof w->dwc_return_node);
            w->dwc_parent_recno = 0;
            w->dwc_flag = -1;
            log_printf(
                3, 1, nullptr,
                "wtc_call_pager_failed() Reassigning page for %s due to PAGER_DIALOUT_RETRY [%s]",
                number, reason);
            int r = db_wtc_write();
            if (r < 0)
                log_printf(3, 1, nullptr,
                           "wtc_call_pager_failed() error on reassign db_wtc_write() %d %d", r,
                           db_engine_error);
            return 1;
        } else {
            log_printf(
                3, 1, nullptr,
                "wtc_call_pager_failed() Error in page for %s due to PAGER_DIALOUT_RETRY [%s]",
                number, reason);
        }
    }
    int r = db_wtc_delete();
    if (r < 0)
        log_printf(3, 1, nullptr, "wtc_call_pager_failed() error on db_wtc_delete() %d %d", r,
                   db_engine_error);
    return 0;
}
