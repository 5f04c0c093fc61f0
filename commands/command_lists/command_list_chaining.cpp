// Chaining steps of command lists (see command_list_chaining.h).
//
// One walk serves every step: it positions on the first line of the context's
// message (and code), hands each line to the step, then makes that line
// current again before it reads the next, because the steps' look-ups move
// the command-list table themselves (the set-variable values are read back
// through it). Queued requests name their target both by record number and
// by stream, so the executors find the very instance that was checked.
//
// Divisions, in order: the walk and the line steps it runs (the LAUNCH
// lines of expire, close and the answers, the TERMIN lines of an answer
// row); launch permission and the queued terminations; the set-variable and
// arithmetic steps; the launch and terminate checks of each moment (launch,
// expire, the answers, before a launch, the telephone exchange); whether a
// message is displayed and the activation-control report; launches on a
// launch, an answer and no answer; the voice launch (spawn_vl).
#include "commands/command_lists/command_list_chaining.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commands/command_lists/command_list_arithmetic.h"
#include "commands/command_lists/command_list_condition.h"
#include "commands/command_lists/command_list_operations.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/devices/hard_utility.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/queue/wtc_request.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/messaging/command_list_launch.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/instance_queries.h"
#include "messages/message_lookups.h"
#include "messages/message_times.h"
#include "messages/person_names.h"
#include "messages/responses.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"
#include "messages/variable_definitions.h"
#include "messages/variable_scope.h"

namespace {

constexpr int kValueSize = 51;

template <size_t N>
std::string text(const char (&f)[N]) {
    std::string s(f, strnlen(f, N));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void trace_step(const char* step) {
    if (diagnostic_label_enabled("tgbanner"))
        log_printf(3, 1, "", "%s %s", step, command_list_current().message);
}

// Walks the lines of the context's message (of the code when given); the
// step sees each line in the record buffer. Returns what the step counted.
int walk(const char* code, const std::function<int()>& step) {
    const command_list_context& c = command_list_current();
    int count = 0;
    if (!command_list_first_line(c.directory, c.message, code)) return 0;
    do {
        const int here = db_start_getcur();
        count += step();
        db_start_setkey(1);
        if (db_start_setcur(here) <= 0) break;
    } while (db_start_next() > 0 && command_list_line_of(c.directory, c.message, code));
    return count;
}

// Makes the remembered command-list line current again at a step's end.
class keep_line {
  public:
    keep_line() : here_(db_start_getcur()) {}
    ~keep_line() {
        if (here_ > 0) db_start_setcur(here_);
    }

  private:
    int here_;
};

char row_letter(int row) {
    return command_list_operations()[row].code[6];
}
bool answer_row(int row) {
    return (row >= CL_BLOCK_YES && row < CL_BLOCK_DONTKNOW + 36);
}

// The "#Launch Pin" of the current message's stream into value and pin.
bool launch_pin(char* value, char* pin) {
    const _bann* b = db_bann_record();
    return b && StreamReadChainVariables(b->dbn_stream, "#Launch Pin", value, kValueSize, pin) == 1;
}

int queue_launch() {
    _wtc* w = db_wtc_record();
    if (!w) return 1;
    w->dwc_hard_recno = 0;
    w->dwc_flag = 0;
    w->dwc_record_num = db_bann_getcur();
    if (command_wtc(WtcAction::add, WtcCommand::LL, WtcProcess::BB, WtcProcess::BB,
                    SystemGetBannerPid(), 0) != 0) {
        wtc_write_error_log("support", __LINE__);
        return 1;
    }
    return 0;
}

// The label reply of the current TERMIN line: true when it handled the line.
bool label_reply(const _stst& s, const command_list_context& c) {
    return banner_find_terminate_label(s.dst_column_a, s.dst_message_kind, s.dst_column_b,
                                       c.stream_tag, c.instance) == 1;
}

// "TT" for the launched instances of the current TERMIN line's target: 1
// when BannerCheckInstanceState found one and every request was queued.
int terminate_running(const _stst& s, const command_list_context& c) {
    if (BannerCheckInstanceState(s.dst_column_a, s.dst_message_kind, s.dst_column_b, c.stream_tag,
                                 nullptr) == 0)
        return 0;
    return command_list_queue_terminate_running() == 0 ? 1 : 0;
}

// Label replies and terminations of the current TERMIN line: 1 when the
// label reply handled it or "TT" was queued for the launched instances.
int terminate_line() {
    const _stst& s = *db_start_record();
    const command_list_context& c = command_list_current();
    return label_reply(s, c) ? 1 : terminate_running(s, c);
}

// Queues "TT" from "BB" to "BB" for the current message record with the
// stream given; 0 queued, 1 failed (logged).
int queue_terminate(long stream) {
    _wtc* w = db_wtc_record();
    if (!w) return 1;
    wtc_pending_stream = int32_t(stream);
    w->dwc_record_num = db_bann_getcur();
    // The work queue gives "TT" its priority itself.
    if (command_wtc(WtcAction::add, WtcCommand::TT, WtcProcess::BB, WtcProcess::BB,
                    SystemGetBannerPid(), 0) != 0) {
        wtc_write_error_log("support", __LINE__);
        return 1;
    }
    return 0;
}

// The LAUNCH lines of Expire, Close and the answers.
struct launch_step {
    const char* name;
    const char* code;
    int setvar_row;  // -1: none
    int arithmetic;  // 0: none
    char answer;     // NUL: any
    int answer_row;  // row passed to the answer formatting; 0 none
    bool closing;    // SL and VL targets take the chain variables of the instance
};

int launch_lines(const launch_step& st) {
    command_list_context& c = command_list_current();
    if (st.answer && c.answer != st.answer) return 0;
    trace_step(st.name);
    if (st.setvar_row >= 0) {
        check_chaining_setvar(st.setvar_row);
        check_chaining_arithmatic(st.arithmetic);
    }
    int count = 0, queued = 0;
    bool refused = false;
    walk(st.code, [&]() -> int {
        if (refused) return 0;
        const _stst s = *db_start_record();
        if (!CheckLogical(c.instance)) return 0;
        const int target = BannerFindMessage(s.dst_column_a, s.dst_message_kind, s.dst_column_b);
        if (target <= 0) return 0;
        _bann* b = db_bann_record();
        char global[kValueSize] = "";
        if (!MessageActivationControlPasses(b->dbn_source_record, b->dbn_activation_control,
                                            b->dbn_activation_value, global, kValueSize, "")) {
            BannerReportActivationControl(global);
            refused = true;
            return 0;
        }
        const std::string kind(b->dbn_kind, 2);
        if (kind == "SL" || kind == "VL") {
            if (kind == "SL")
                spawn_command_list_message();
            else
                spawn_vl();
            if (st.closing) StreamAddChainVariables(c.stream_tag, c.instance);
            return ++count, 0;
        }
        if (kind == "SC") {
            report_cannot_launch_sc();
            return 0;
        }
        if (command_list_message_active() || check_if_displayed(target) == 1 ||
            command_list_launch_permission(0, 1, b->dbn_kind, c.acting_pin, 0, 0) < 0)
            return 0;
        db_bann_setcur(target);
        b = db_bann_record();
        const long stream = b->dbn_stream;
        StreamAddChainVariables(c.stream_tag, stream);
        if (st.answer_row) {
            answer_decode_format_message_and_save(st.answer_row);
            db_bann_setcur(target);
        }
        wtc_pending_stream = int32_t(stream);
        if (queue_launch() == 0) ++queued;
        return ++count, 0;
    });
    if (refused) return 0;
    if (st.setvar_row == CL_BLOCK_CLOSE && queued > 0) update_seq_numbers(nullptr);
    return count;
}

// TERMIN lines of one answer row, taken only while the answer letter is the
// row's.
void terminate_answer(const char* name, int row) {
    if (command_list_current().answer != row_letter(row)) return;
    trace_step(name);
    walk(command_list_operations()[row].code,
         [] { return CheckLogical(command_list_current().instance) ? terminate_line() : 0; });
}

}  // namespace

int command_list_launch_permission(int, int, const char*, const char*, int, int) {
    return 0;
}

int command_list_queue_terminate() {
    const _bann* b = db_bann_record();
    return b ? queue_terminate(b->dbn_stream) : 1;
}

int command_list_queue_terminate_running() {
    const _bann* b = db_bann_record();
    if (!b) return 1;
    const long current = db_bann_getcur();
    const std::string directory = text(b->dbn_directory), name = text(b->dbn_name);
    std::vector<long> running = BannerActiveInstances(directory.c_str(), name.c_str());
    if (running.empty()) running.push_back(current);
    int failed = 0;
    for (long r : running)
        if (db_bann_setcur(int(r)) != r || command_list_queue_terminate() != 0) failed = 1;
    if (current > 0) db_bann_setcur(int(current));
    return failed;
}

// The stream table stamps a variable it adds with the PIN of the message in
// the record buffer. A SETVAR line names its own PIN (the sender's, the
// person's of column B): the record it has just added keeps that one.
static void keep_setvar_pin(long instance, const char* name, const char* pin) {
    if (!string_has_text(pin, 11)) return;
    _forw* f = db_forw_record();
    if (!f || std::atol(f->dfw_stream) != instance) return;
    std::string stored_name(name, strnlen(name, sizeof f->dfw_name - 1));
    while (!stored_name.empty() && stored_name.back() == ' ') stored_name.pop_back();
    if (text(f->dfw_name) != stored_name) return;
    string_copy_pad(f->dfw_pin, pin, sizeof f->dfw_pin);
    db_forw_write();
}

// The kind text of a name's definition (empty when it has none).
static std::string definition_kind(const char* name) {
    char kind[21] = "";
    if (ListFindVariable(name) > 0 && db_list_record()) {
        string_copy_max(kind, db_list_record()->dls_var_kind, sizeof kind);
        string_trim_blanks(kind);
    }
    return kind;
}

int check_chaining_setvar(int row) {
    if (row < 0 || row >= COMMAND_LIST_NONE_ROW) return 0;
    keep_line keep;
    trace_step("check_chaining_setvar");
    const command_list_context& c = command_list_current();
    return walk(command_list_operations()[row].code, [&]() -> int {
        const _stst s = *db_start_record();
        char name[32] = "", value[kValueSize] = "", pin[12] = "";
        string_copy_max(name, s.dst_column_a, sizeof s.dst_column_a);
        string_trim_blanks(name);
        string_copy_max(value, s.dst_column_b, sizeof s.dst_column_b);
        string_trim_blanks(value);
        if (!CheckLogical(c.instance)) return 0;
        if (c.instance <= 0) {
            log_printf(3, 1, "", "SETVAR MESSAGE VARIABLE %s NOT FOUND", name);
            return 0;
        }
        VariableArraysClear();
        string_copy_max(pin, s.dst_pin_b, 11);
        bool person_step = true;
        if (value[0] == '#' || value[0] == '?') {
            // The value is another variable.
            const std::string kind = definition_kind(value);
            char now[kValueSize];
            if (!kind.empty() && VariableCurrentTimeValue(kind.c_str(), now, kValueSize) == 1) {
                string_copy_max(value, now, kValueSize);
                pin[0] = 0;
                chain_decode_set(name, kind.c_str(), value, "");
                launch_decode_set(name, kind.c_str(), value, "");
                person_step = false;
            } else if (kind == "#sender" || kind == "#sender_room") {
                const char* stored = kind == "#sender" ? "#pin" : "#sender_room";
                if (launch_pin(value, pin)) {
                    chain_decode_set(name, stored, value, pin);
                } else {
                    // No launch PIN in the stream: the acting user is the
                    // sender, and its PIN is the value the launch PIN gives.
                    string_copy_max(pin, c.acting_pin, 11);
                    string_trim_blanks(pin);
                    string_copy_max(value, pin, kValueSize);
                    chain_decode_set(name, kind == "#sender" ? kind.c_str() : stored, value, pin);
                }
            } else {
                char read[kValueSize] = "";
                if (StreamReadChainVariables(c.instance, value, read, kValueSize, pin) == 1) {
                    string_copy_max(value, read, kValueSize);
                    chain_decode_set(name, "", value, pin);
                }
            }
        } else if (std::strncmp(s.dst_pin_b, "SENDER    ", 10) == 0) {
            if (launch_pin(value, pin)) chain_decode_set(name, "#pin", value, pin);
        } else if (db_hard_find_deviceid(s.dst_column_a, 0) > 0 && db_hard_record() &&
                   (HardwareIsAvigilonDoor(db_hard_record()->device_type) ||
                    HardwareIsDoorMatchGroup(db_hard_record()->device_type))) {
            HardwareDoorSenderVariables(s.dst_column_a, 0, s.dst_column_b);
            return 1;
        }
        if (person_step) {
            const bool found = string_has_text(pin, 11) && db_staff_find_pin(pin) > 0;
            char formatted[101] = "";
            const int format = VariableFormatStaffName(name, formatted, 100);
            const std::string kind = definition_kind(name);
            if (format) {
                if (!found) {
                    log_printf(3, 1, "", "check_chaining_setvar PIN %s not found", value);
                } else {
                    string_copy_max(value, formatted, kValueSize);
                    launch_decode_set(name, kind.c_str(), value, pin);
                    chain_decode_set(name, kind.c_str(), value, pin);
                }
            } else {
                launch_decode_set(name, kind.c_str(), value, "");
                chain_decode_set(name, kind.c_str(), value, "");
            }
        }
        StreamAddLocalUpdateGlobal(c.stream_tag, c.instance, name, definition_kind(name).c_str(),
                                   value, pin, "");
        keep_setvar_pin(c.instance, name, pin);
        return 1;
    });
}

int check_chaining_arithmatic(int moment) {
    static constexpr int kBlocks[][3] = {
        {CL_BLOCK_LAUNCH, -1, -1},
        {CL_BLOCK_YES, CL_BLOCK_NO, CL_BLOCK_DONTKNOW},
        {CL_BLOCK_EXPIRE, -1, -1},
        {CL_BLOCK_CLOSE, -1, -1},
    };
    if (moment < 1 || moment > 4) return 0;
    keep_line keep;
    trace_step("check_chaining_arithmatic");
    const command_list_context& c = command_list_current();
    const command_list_operation* ops = command_list_operations();
    return walk(nullptr, [&]() -> int {
        const _stst s = *db_start_record();
        for (int block : kBlocks[moment - 1]) {
            if (block < 0) continue;
            for (int op = CL_ADDBTA; op <= CL_MODBTA; ++op) {
                const int row = block + op;
                if (std::strncmp(s.dst_operation, ops[row].code, 8) != 0) continue;
                if (answer_row(row) && c.answer != row_letter(row)) return 1;
                if (!CheckLogical(c.instance)) return 1;
                char a[20] = "";
                string_copy_max(a, s.dst_column_a, sizeof a);
                addbtoa(c.instance, a, s.dst_column_b, s.dst_column_c, op - CL_ADDBTA + 1);
                return 1;
            }
        }
        return 0;
    });
}

int check_chaining_launch_launch() {
    trace_step("check_chaining_launch_launch");
    check_chaining_setvar(CL_BLOCK_LAUNCH + CL_SETVAR);
    check_chaining_arithmatic(1);
    const command_list_context& c = command_list_current();
    return walk(command_list_operations()[CL_BLOCK_LAUNCH + CL_LAUNCH].code, [&]() -> int {
        const _stst s = *db_start_record();
        if (!CheckLogical(c.instance)) return 0;
        return BannerLaunchOnLaunch(s.dst_column_a, s.dst_message_kind, s.dst_column_b, 5, 0, 0,
                                    0) > 0
                   ? 1
                   : 0;
    });
}

int check_chaining_launch_expire() {
    return launch_lines(
        {"check_chaining_launch_expire", "LAUNCHE", CL_BLOCK_EXPIRE, 3, 0, 0, false});
}
int check_chaining_launch_terminate() {
    return launch_lines(
        {"check_chaining_launch_terminate", "LAUNCHT", CL_BLOCK_CLOSE, 4, 0, 0, true});
}
int check_chaining_launch_terminate_yes() {
    return launch_lines({"check_chaining_launch_terminate_yes", "LAUNCHY", -1, 0, 'Y',
                         CL_BLOCK_YES + CL_LAUNCH, true});
}
int check_chaining_launch_terminate_no() {
    return launch_lines({"check_chaining_launch_terminate_no", "LAUNCHN", -1, 0, 'N',
                         CL_BLOCK_NO + CL_LAUNCH, true});
}
int check_chaining_launch_terminate_dontknow() {
    return launch_lines({"check_chaining_launch_terminate_dontknow", "LAUNCHD", -1, 0, 'D',
                         CL_BLOCK_DONTKNOW + CL_LAUNCH, true});
}

int check_chaining_terminate_before_launch() {
    _bann* b = db_bann_record();
    if (!b) return 0;
    const int remembered = db_bann_getcur();
    command_list_context& c = command_list_current();
    string_copy_max(c.message, b->dbn_name, sizeof c.message);
    string_copy_max(c.directory, b->dbn_directory, sizeof c.directory);
    trace_step("check_chaining_terminate_before_launch");
    const int count = walk("TERMINB", [&]() -> int {
        const _stst& s = *db_start_record();
        log_printf(3, 2, "", "check_chaining_terminate_before_launch() found dir='%s' msg='%s'",
                   text(s.dst_column_a).c_str(), text(s.dst_column_b).c_str());
        return CheckLogical(c.instance) ? terminate_line() : 0;
    });
    if (remembered > 0) db_bann_setcur(remembered);
    return count;
}

void check_chaining_terminate_yes() {
    terminate_answer("check_chaining_terminate_yes", CL_BLOCK_YES + CL_TERMIN);
}
void check_chaining_terminate_no() {
    terminate_answer("check_chaining_terminate_no", CL_BLOCK_NO + CL_TERMIN);
}
void check_chaining_terminate_dontknow() {
    terminate_answer("check_chaining_terminate_dontknow", CL_BLOCK_DONTKNOW + CL_TERMIN);
}

int check_chaining_terminate_pbx(int row) {
    if (row < 0 || row >= COMMAND_LIST_NONE_ROW) return 0;
    command_list_context& c = command_list_current();
    if (diagnostic_label_enabled("tgbanner"))
        log_printf(3, 2, "", "check_chaining_terminate_pbx() %s command=%d", c.message, row);
    return walk(command_list_operations()[row].code, [&]() -> int {
        const _stst s = *db_start_record();
        if (!CheckLogical(c.instance) || label_reply(s, c)) return 0;
        char dir[sizeof s.dst_column_a], msg[sizeof s.dst_column_b];
        string_copy_pad(dir, c.phone_directory, sizeof dir);
        string_copy_pad(msg, c.phone_message, sizeof msg);
        if (std::strncmp(s.dst_column_a, dir, sizeof dir) != 0 ||
            std::strncmp(s.dst_column_b, msg, sizeof msg) != 0)
            return terminate_running(s, c);
        // The line names the message the exchange closed: that instance
        // is terminated, with the variables of the instance whose list runs.
        if (c.phone_instance <= 0 || db_bann_setcur(int(c.phone_instance)) <= 0) {
            log_printf(3, 0, "", "check_chaining_terminate_pbx() record not found.");
            return 0;
        }
        c.phone_result = db_bann_getcur();
        return queue_terminate(c.instance) == 0 ? 1 : 0;
    });
}

int check_if_displayed(long record) {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!d->display_slots) continue;
        for (int i = 0; i < d->slot_count && i < HARDWARE_SLOT_COUNT; ++i)
            if (d->display_slots[i].record == record) return 1;
        if (!d->fifo) continue;
        for (int i = HARDWARE_FIFO_COUNT - 1; i >= 0 && d->fifo[i].record != 0; --i)
            if (d->fifo[i].record == record) return 1;
    }
    if (diagnostic_label_enabled("tgbanner"))
        log_printf(3, 1, "", "CHECK_IF_DISPLAYED NOT FOUND %ld", record);
    return 0;
}

void BannerReportActivationControl(const char* global_value) {
    const _bann* b = db_bann_record();
    if (!b) return;
    log_printf(3, 7, "",
               "Activation Control prevented launch of type='%s' dir='%s' msg='%s' pin='%s' due "
               "to Var:%s Value:'%s' and Global:'%s'",
               field_text(b->dbn_kind, 2).c_str(), field_text(b->dbn_directory, 31).c_str(),
               field_text(b->dbn_name, 31).c_str(), field_text(b->dbn_pin, 11).c_str(),
               field_text(b->dbn_activation_control, 20).c_str(),
               field_text(b->dbn_activation_value, 51).c_str(), global_value ? global_value : "");
}

namespace {

constexpr int kGlobalSize = 51;

std::string arg(const char* text, size_t size) {
    return text ? field_text(text, size) : std::string();
}

long launch_on(const char* label, const char* directory, const char* kind, const char* name,
               int caller_kind, int no_queue, int api, long flag_value) {
    const std::string what = api ? "API Launch" : label;
    char message[32];
    string_copy_pad(message, name ? name : "", 31);
    const std::string given = field_text(message, 31);
    if (message[0] == '#') {
        char variable[21];
        string_copy_pad(variable, message, 20);
        const char* value = VariableArrayValue(chain_variables(), field_text(variable, 20).c_str());
        while (value && *value == ' ') ++value;
        string_copy_pad(message, value ? value : "", 31);
    }
    const long record = BannerFindMessage(directory, kind, message);
    if (record <= 0) {
        log_printf(3, 4, "", "Warning! %s msg not found dir='%s' %s msg='%s'", what.c_str(),
                   arg(directory, 31).c_str(), arg(kind, 2).c_str(), given.c_str());
        return 0;
    }
    db_bann_setcur(int(record));
    _bann* b = db_bann_record();
    char global[kGlobalSize] = "";
    if (!MessageActivationControlPasses(b->dbn_source_record, b->dbn_activation_control,
                                        b->dbn_activation_value, global, kGlobalSize, "")) {
        BannerReportActivationControl(global);
        return record;
    }
    const command_list_context& c = command_list_current();
    if (caller_kind != 8 && caller_kind != 26 && c.instance > 0 && record == c.instance) {
        log_printf(3, 4, "", "Warning! %s ignored cannot launch on launch of parent %s %s %s",
                   what.c_str(), arg(directory, 31).c_str(), arg(kind, 2).c_str(),
                   field_text(message, 31).c_str());
        return record;
    }
    db_bann_setcur(int(record));
    b = db_bann_record();
    const std::string k = field_text(b->dbn_kind, 2);
    if (k == "SL") return spawn_command_list_message(), record;
    if (k == "VL") return spawn_vl(), record;
    if (k == "SC") return report_cannot_launch_sc(), record;
    if (command_list_message_active()) return 0;
    if (check_if_displayed(record) == 1) return record;
    db_bann_setcur(int(record));
    b = db_bann_record();
    if (command_list_launch_permission(0, 1, b->dbn_kind, c.acting_pin, 0, 0) < 0) return record;
    db_bann_setcur(int(record));
    b = db_bann_record();
    if (caller_kind == 26) {
        wtc_pending_stream = int32_t(record);
    } else {
        wtc_pending_stream = b->dbn_stream;
        char stamp[25] = "";
        wtc_format_record_and_dtsec(stamp, 24, record,
                                    std::string(b->dbn_launch_dtsec, 11).c_str());
        StreamAddChainVariables(stamp, b->dbn_stream);
    }
    db_bann_setcur(int(record));
    if (!no_queue) {
        _wtc* w = db_wtc_record();
        if (w) {
            w->dwc_hard_recno = 0;
            w->dwc_flag = int32_t(flag_value);
            w->dwc_record_num = int32_t(record);
            if (command_wtc(WtcAction::add, WtcCommand::LL, WtcProcess::BB, WtcProcess::BB,
                            SystemGetBannerPid(), 0) != 0)
                wtc_write_error_log(__FILE__, __LINE__);
        }
    }
    return record;
}

}  // namespace

long BannerLaunchOnLaunch(const char* directory, const char* kind, const char* name,
                          int caller_kind, int no_queue, int api, long flag_value) {
    return launch_on("Launch on Launch", directory, kind, name, caller_kind, no_queue, api,
                     flag_value);
}
long BannerLaunchOnAnswer(const char* directory, const char* kind, const char* name,
                          int caller_kind, int no_queue, int api) {
    return launch_on("Launch on Answer", directory, kind, name, caller_kind, no_queue, api, 0);
}
long BannerLaunchOnNoAnswer(const char* directory, const char* kind, const char* name,
                            int caller_kind, int no_queue, int api) {
    return launch_on("Launch on No Answer", directory, kind, name, caller_kind, no_queue, api, 0);
}

void spawn_vl() {
    const _bann* b = db_bann_record();
    if (!b) return;
    const std::string sender = field_text(b->dbn_launched_by, 11);
    const std::string recipient = field_text(b->dbn_pin, 11);
    // The staff layout of this system keeps no voice record of its own for a
    // user; without the sender's staff record there is nothing to launch.
    if (sender.empty() || db_staff_find_pin(sender.c_str()) <= 0) {
        log_printf(3, 0, "", "spawn_vl() error in voice setcur");
        return;
    }
    distribution_spawn_voice_launch(1, sender.c_str(), recipient.c_str(), "", 0);
}
