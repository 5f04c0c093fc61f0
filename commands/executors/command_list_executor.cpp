// The command-list executor (see command_list_executor.h).
//
// Each moment's walk list and each operation's action are rows of tables:
// the walk looks a line's code up in the moment's list, then runs the action
// of the code's position in its block. Actions of other subsystems (calls,
// person and device changes, list membership) are called by name.
#include "commands/executors/command_list_executor.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_lists/button_history.h"
#include "commands/command_lists/command_list_chaining.h"
#include "commands/command_lists/command_list_condition.h"
#include "commands/command_lists/command_list_operations.h"
#include "commands/command_lists/conference_calls.h"
#include "commands/command_lists/list_membership.h"
#include "commands/command_lists/person_changes.h"
#include "commands/executors/message_executors.h"
#include "commands/launch/message_launch_road.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/messages/bann.h"
#include "database/tables/queue/wtc_request.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/instance_queries.h"
#include "messages/message_lookups.h"
#include "messages/responses.h"
#include "messages/streams.h"

namespace {

void real_sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
command_list_sleep_fn g_sleep = real_sleep;

// Operations of the walk lists, by position in their block.
constexpr int kWalkOperations[] = {
    CL_REFRES, CL_CANCL,  CL_LCHNA,  CL_ADDLIS, CL_REMLIS, CL_SETVMG, CL_CONFER, CL_FORWRD,
    CL_SAVEBH, CL_MULBTA, CL_CHGLOC, CL_CHGAUD, CL_CHGPGL, CL_CHGDEL, CL_CHGBUT, CL_CHGWHT,
    CL_CHGCAT, CL_CHGCPG, CL_CHGIPG, CL_CHGMAP, CL_TERMIN, CL_EXECUT,
};

// The rows of the moment's walk list.
std::vector<int> walk_rows(int moment) {
    std::vector<int> rows;
    auto block_rows = [&](int block, bool multiply, bool terminate) {
        for (int op : kWalkOperations) {
            if (op == CL_MULBTA && !multiply) continue;
            if (op == CL_TERMIN && !terminate) continue;
            rows.push_back(block + op);
        }
    };
    switch (moment) {
        case 1:
            block_rows(CL_BLOCK_LAUNCH, true, true), rows.push_back(CL_ROW_STOPLL);
            break;
        case 3:
            block_rows(CL_BLOCK_EXPIRE, false, true), rows.push_back(CL_ROW_STOPLE);
            break;
        case 4:
            block_rows(CL_BLOCK_CLOSE, false, true), rows.push_back(CL_ROW_STOPLT);
            break;
        case 2:
            for (int block : {CL_BLOCK_YES, CL_BLOCK_NO, CL_BLOCK_DONTKNOW})
                block_rows(block, false, false);
            break;
    }
    return rows;
}

int find_in(const std::vector<int>& rows, const char* code) {
    const command_list_operation* ops = command_list_operations();
    for (int row : rows)
        if (std::strncmp(code, ops[row].code, 8) == 0) return row;
    return -1;
}

bool answer_block(int row) {
    return row >= CL_BLOCK_YES && row < CL_BLOCK_DONTKNOW + 36;
}

// The label reply, else the instance state of the line's target: 0 none,
// else what BannerCheckInstanceState gave (the instance then current).
int target_state(const _stst& s, bool* labelled) {
    const command_list_context& c = command_list_current();
    *labelled = banner_find_terminate_label(s.dst_column_a, s.dst_message_kind, s.dst_column_b,
                                            c.stream_tag, c.instance) == 1;
    if (*labelled) return 0;
    return BannerCheckInstanceState(s.dst_column_a, s.dst_message_kind, s.dst_column_b,
                                    c.stream_tag, nullptr);
}

void cancel_line(const _stst& s) {
    bool labelled = false;
    if (target_state(s, &labelled) == 0) return;
    _wtc* w = db_wtc_record();
    if (!w) return;
    w->dwc_record_num = db_bann_getcur();
    if (command_wtc(WtcAction::add, WtcCommand::LT, WtcProcess::BB, WtcProcess::BB,
                    SystemGetBannerPid(), 0) != 0)
        wtc_write_error_log("support", __LINE__);
}

void launch_not_active_line(const _stst& s, int row) {
    bool labelled = false;
    if (target_state(s, &labelled) != 0 || labelled) return;
    BannerLaunchOnLaunch(s.dst_column_a, s.dst_message_kind, s.dst_column_b,
                         answer_block(row) ? 5 : 8, 0, 0, 0);
}

void terminate_line(const _stst& s) {
    bool labelled = false;
    if (target_state(s, &labelled) != 0) command_list_queue_terminate_running();
}

// Sets the loop-break flag of the message record current in the table.
void set_loop_break() {
    _bann* b = db_bann_record();
    if (!b) return;
    b->dbn_loop_break = 1;
    db_bann_write();
}

void run_line(const _stst& s, int row) {
    const command_list_context& c = command_list_current();
    if (row == CL_ROW_STOPLL || row == CL_ROW_STOPLE) {
        if (BannerFindMessage(s.dst_column_a, s.dst_message_kind, s.dst_column_b) > 0)
            set_loop_break();
        return;
    }
    if (row == CL_ROW_STOPLT) {
        const long record = db_bann_getcur();
        set_loop_break();
        if (record > 0 && check_if_displayed(record) == 1 && db_bann_setcur(int(record)) > 0)
            command_list_queue_terminate();
        return;
    }
    switch ((row < CL_BLOCK_UPDATE ? row : row - CL_BLOCK_UPDATE) % 36) {
        case CL_REFRES:
            command_list_refresh_inbox();
            break;
        case CL_CANCL:
            cancel_line(s);
            break;
        case CL_LCHNA:
            launch_not_active_line(s, row);
            break;
        case CL_TERMIN:
            terminate_line(s);
            break;
        case CL_ADDLIS:
            execute_include_in_list(s.dst_column_a, s.dst_column_b, s.dst_pin_b);
            break;
        case CL_REMLIS:
            execute_exclude_from_list(s.dst_column_a, s.dst_column_b, s.dst_pin_b);
            break;
        case CL_SAVEBH:
            execute_save_button_history(s.dst_column_a, s.dst_column_b, s.dst_column_c);
            break;
        case CL_EXECUT:
            execute_program(s.dst_column_a, s.dst_column_b);
            break;
        case CL_SETVMG:
            execute_set_voicemail_greeting(c.instance, s.dst_column_a, s.dst_pin_a, s.dst_column_b);
            break;
        case CL_CONFER:
            execute_conference(c.instance, s.dst_column_a, s.dst_pin_a, s.dst_column_b, s.dst_pin_b,
                               s.dst_column_c, s.dst_pin_c);
            break;
        case CL_FORWRD:
            execute_forward(c.instance, s.dst_column_a, s.dst_pin_a, s.dst_column_b, s.dst_pin_b);
            break;
        case CL_CHGLOC:
            execute_change_location(s.dst_pin_a, s.dst_column_b);
            break;
        case CL_CHGAUD:
            execute_change_audio_group(s.dst_pin_a, s.dst_column_b);
            break;
        case CL_CHGPGL:
            execute_change_pager_location(s.dst_column_a, s.dst_column_b);
            break;
        case CL_CHGDEL:
            execute_change_delivery(c.acting_pin, s.dst_pin_a, s.dst_column_b);
            break;
        case CL_CHGBUT:
            execute_change_button_message(s.dst_column_a, s.dst_column_b, s.dst_button, s.dst_key);
            break;
        case CL_CHGWHT:
            execute_change_whiteboard_status(s.dst_column_a, s.dst_pin_a, s.dst_column_b);
            break;
        case CL_CHGCAT:
            execute_change_call_at(s.dst_column_a, s.dst_pin_a, s.dst_column_b);
            break;
        case CL_CHGCPG:
        case CL_CHGIPG:
        case CL_CHGMAP:
            execute_change_text_device(s.dst_pin_a, s.dst_column_b, row);
            break;
        case CL_MULBTA:
            log_printf(3, 1, "", "CheckCommandList %s has no case. ",
                       std::string(s.dst_operation, strnlen(s.dst_operation, 8)).c_str());
            break;
    }
}

// The chaining steps of the moment; -1 for an unknown moment.
int chaining(int moment) {
    switch (moment) {
        case 1:
            return check_chaining_launch_launch();
        case 2: {
            int n = check_chaining_setvar(CL_BLOCK_YES) + check_chaining_setvar(CL_BLOCK_NO) +
                    check_chaining_setvar(CL_BLOCK_DONTKNOW) + check_chaining_arithmatic(2) +
                    check_chaining_launch_terminate_yes() + check_chaining_launch_terminate_no() +
                    check_chaining_launch_terminate_dontknow();
            check_chaining_terminate_yes();
            check_chaining_terminate_no();
            check_chaining_terminate_dontknow();
            return n;
        }
        case 3:
            return check_chaining_launch_expire();
        case 4:
            return check_chaining_launch_terminate();
        case 7:
            return check_chaining_terminate_before_launch();
    }
    return -1;
}

}  // namespace

void execute_program(const char*, const char*) {}

void command_list_refresh_inbox() {
    const _stst& s = *db_start_record();
    const command_list_context& c = command_list_current();
    char pin[12] = "";
    if (s.dst_column_a[0] == '#' || s.dst_column_a[0] == '?') {
        char name[32] = "", value[100] = "";
        string_copy_max(name, s.dst_column_a, sizeof s.dst_column_a);
        string_trim_blanks(name);
        StreamReadLaunchVariables(c.instance, name, value, sizeof value, pin);
    } else if (string_has_text(s.dst_pin_a, 11)) {
        string_copy_max(pin, s.dst_pin_a, 11);
    } else {
        string_copy_pad(pin, s.dst_column_a, 11);
    }
    if (!string_has_text(pin, 11)) return;
    char padded[11];
    string_copy_pad(padded, pin, sizeof padded);
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (d->kind == kinds::push_inbox && std::strncmp(d->owner, padded, 10) == 0) d->update = 1;
}

int CheckCommandList(int moment) {
    const int chained = chaining(moment);
    if (chained < 0) {
        log_printf(3, 1, "", "CheckCommandList unknown %d", moment);
        return 0;
    }
    int count = chained;
    if (moment == 7) {
        if (count > 0) banner_wait_for_all_terminate_events();
        return count;
    }
    const std::vector<int> rows = walk_rows(moment);
    command_list_context& c = command_list_current();
    if (!command_list_first_line(c.directory, c.message, nullptr)) return count;
    do {
        const _stst s = *db_start_record();
        const int row = find_in(rows, s.dst_operation);
        if (row < 0) continue;
        ++count;
        if (answer_block(row) && c.answer != command_list_operations()[row].code[6]) continue;
        const int here = db_start_getcur();
        if (row != CL_ROW_STOPLT && row != CL_BLOCK_LAUNCH + CL_MULBTA && !CheckLogical(c.instance))
            continue;
        run_line(s, row);
        // The actions move the command-list table: back to the line walked.
        db_start_setkey(1);
        if (db_start_setcur(here) <= 0) break;
    } while (db_start_next() > 0 && command_list_line_of(c.directory, c.message, nullptr));
    return count;
}

void command_list_set_sleep(command_list_sleep_fn fn) {
    g_sleep = fn ? fn : real_sleep;
}

void banner_wait_for_all_terminate_events() {
    const int remembered = db_bann_getcur();
    struct pending {
        WtcCommand command;
        WtcProcess source;
        const char* line;
        void (*run)();
    };
    const long pid = SystemGetBannerPid();
    auto serve = [&](const pending& p) {
        // Each run deletes its request, so the find moves on to the next one.
        for (int guard = 0; guard < 10000; ++guard) {
            if (command_wtc(WtcAction::find, p.command, p.source, WtcProcess::BB, pid, 0) != 1)
                break;
            log_printf(3, 0, "", "banner_wait_for_all_terminate_events() %s", p.line);
            p.run();
        }
    };
    serve({WtcCommand::BU, WtcProcess::BM, "update event", execute_bann_update});
    serve({WtcCommand::TT, WtcProcess::BB, "terminate event", execute_terminate});
    SystemGuardBegin();
    g_sleep(2100);
    SystemGuardEnd();
    log_printf(3, 0, "", "banner_wait_for_all_terminate_events() delay before tgvoice");
    serve({WtcCommand::id, WtcProcess::VA, "tgvoice event", execute_terminate});
    if (remembered > 0) db_bann_setcur(remembered);
}
