// Conference and dispatch calls of command-list lines (see
// conference_calls.h).
//
// A conference walks users through the staff and distribution tables while
// each call looks other users up: the logical walk finds its place again
// after every call, and each log line takes its names before the call moves
// the staff buffer. A refused call ends only that call, never the walk.
#include "commands/command_lists/conference_calls.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "commands/command_lists/line_operands.h"
#include "database/records/small_records.h"
#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/people/sort.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_delivery.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/syspa.h"
#include "engine/state/banner_config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/dialing_rules.h"
#include "messages/distribution.h"
#include "messages/distribution_file.h"
#include "messages/table_scopes.h"

namespace {

constexpr int kNumberSize = 100;
constexpr int kConferenceOperation = 18;
constexpr int kCallOperation = 10;
constexpr int kCommPortRequested = 3;
constexpr int kPersonEntryKey = 5;

// The PIN and the two typed names of the current user, for log lines.
struct user_names {
    std::string pin, first, last;
};
user_names current_names() {
    const _staff& s = *db_staff_record();
    return {command_line_trimmed(std::string(s.dsf_pin, strnlen(s.dsf_pin, 11)).c_str()),
            command_line_trimmed(
                std::string(s.dsf_first_name_typed, strnlen(s.dsf_first_name_typed, 18)).c_str()),
            command_line_trimmed(
                std::string(s.dsf_last_name_typed, strnlen(s.dsf_last_name_typed, 19)).c_str())};
}

bool is_list_class(const _staff& s) {
    return std::strncmp(s.dsf_class, "LST", 3) == 0 || std::strncmp(s.dsf_class, "QRV", 3) == 0;
}

// The current user's number for its call-at code, or false (logged) when the
// dialling rules refuse it; the rules may shorten the number.
bool allowed_number(char (&number)[kNumberSize]) {
    const _staff& s = *db_staff_record();
    staff_phone_for_call_at(number, kNumberSize, nullptr, s.dsf_call_at[0]);
    if (ListCheckDialingRule(number, kNumberSize, wtc_node_name, 1) >= 0) return true;
    log_printf(3, 1, "", "execute_dispatch_call() permission is denied to call %s", number);
    return false;
}

// False (logged) when the current user asks not to be disturbed.
bool may_disturb() {
    if (!staff_call_at_is_do_not_disturb(db_staff_record()->dsf_call_at[0])) return true;
    const user_names n = current_names();
    log_printf(3, 3, "", "execute_dispatch_call() pin=%s %s %s requests do not disturb.",
               n.pin.c_str(), n.first.c_str(), n.last.c_str());
    return false;
}

bool conference_possible() {
    if (SystemPagerOnly()) {
        log_printf(3, 0, "", "execute_conference() is not possible with PAG user system.");
        return false;
    }
    const _syspa* p = db_syspa_record();
    if (!p || p->record_at_launch <= 0 || SystemFileSize("/home/tollgar/.agi", "") <= 0) {
        log_printf(3, 0, "", "execute_conference() is not possible.");
        return false;
    }
    return true;
}

// One person of the line: the PIN its column gives (empty when a variable
// could not be read, which is logged).
std::string person(long instance, const char* column, const char* pin_field, const char* name) {
    char pin[12];
    if (command_line_person(instance, column, pin_field, pin) < 0)
        log_printf(3, 1, "", "execute_conference() did not resolve %s message variable '%s'.", name,
                   command_line_trimmed(column).c_str());
    return command_line_trimmed(pin);
}

// Calls the current user into the conference and logs the "Adding" line.
void add_to_conference(const std::string& conference, const std::string& person_a,
                       const std::string& person_c) {
    const user_names n = current_names();
    execute_dispatch_call(conference.c_str(), n.pin.c_str(), person_a.c_str(), 1, 1);
    log_printf(3, 4, "", "execute_conference() Adding pin=%s %s %s to conference %s", n.pin.c_str(),
               n.first.c_str(), n.last.c_str(), person_c.c_str());
}

// Users that a list's walk never calls: list-class users, deactivated users
// the system does not keep, users under a list supervisor. Reads the
// current user (the supervisor test reads it again).
bool never_called(const _staff& s) {
    return is_list_class(s) || DistributionUserDeactivated(s) || StaffTopSupervisorIsList() == 1;
}

void call_logical_members(const char (&list)[31], const std::string& conference,
                          const std::string& person_a, const std::string& person_c,
                          bool a_is_user) {
    const distribution_criteria c =
        DistributionReadCriteria(list, a_is_user ? person_a.c_str() : nullptr);
    DistributionWalkLogicalUsers(c, [&](const _staff& s) {
        if (never_called(s)) return;
        const std::string pin = command_line_trimmed(std::string(s.dsf_pin, 11).c_str());
        if (pin == person_a) {
            log_printf(3, 1, "", "execute_conference() user %s skipping conferencing",
                       person_a.c_str());
            return;
        }
        const int state = DistributionPersonState(pin.c_str(), list);
        if (state < 0) {
            // Whether an entry excludes the user is not known: the user is
            // called rather than left out of the conference unseen.
            log_printf(3, 1, "",
                       "execute_conference() entry of pin=%s in list %s could not be read: calling",
                       pin.c_str(), command_line_trimmed(list).c_str());
        }
        if (state <= 0) add_to_conference(conference, person_a, person_c);
    });
}

void call_person_entries(const char (&list)[31], const std::string& conference,
                         const std::string& person_a, const std::string& person_c) {
    _dist* d = db_dist_record();
    if (!d || !db_dist_lookup_possible()) return;
    messages_detail::dist_key_scope key(kPersonEntryKey);
    messages_detail::staff_batch_scope batch;
    std::memset(d, 0, sizeof *d);
    tables::put_raw(d->res_id, db_system_code);
    tables::put_raw(d->dds_kind, DIST_PERSON);
    std::memcpy(d->dds_list, list, sizeof d->dds_list);
    for (int r = db_dist_find(); r > 0; r = db_dist_next()) {
        if (std::strncmp(d->res_id, db_system_code, 4) != 0 ||
            !tables::same_as(d->dds_kind, DIST_PERSON) || !tables::same(d->dds_list, list))
            break;
        if (d->dds_state == DIST_STATE_EXCLUDED) continue;
        char pin[11];
        string_copy_max(pin, d->dds_person_pin, sizeof pin);
        // An entry of a user no longer in the staff table ends only itself:
        // the people after it in the list are still called.
        if (!db_staff_find_pin(pin)) {
            log_printf(3, 1, "", "execute_conference() pin %s of list %s not found.", pin, list);
            continue;
        }
        if (!never_called(*db_staff_record())) {
            if (command_line_trimmed(pin) == person_a)
                log_printf(3, 1, "",
                           "User skipping conferencing %s as they are included from field A.",
                           person_a.c_str());
            else
                add_to_conference(conference, person_a, person_c);
        }
    }
}

}  // namespace

void execute_dispatch_call(const char* called_pin, const char* calling_pin, const char* sequence,
                           int comm_port, int conference) {
    if (!db_staff_record() || !db_wtc_record()) return;
    if (!db_staff_find_pin(called_pin)) {
        log_printf(3, 1, "", "execute_dispatch_call() to not found %s", called_pin);
        return;
    }
    const long called_record = db_staff_getcur();
    if (!may_disturb()) return;
    char number[kNumberSize] = "";
    if (!allowed_number(number)) return;

    if (!db_staff_find_pin(calling_pin)) {
        log_printf(3, 1, "", "execute_dispatch_call() from not found %s", calling_pin);
        return;
    }
    // In a conference the calling user's own telephone rings: its
    // do-not-disturb wish holds as much as the called user's.
    if (conference && !may_disturb()) return;
    const long calling_record = db_staff_getcur();
    const _staff& caller = *db_staff_record();
    const char call_at = caller.dsf_call_at[0];
    char extension[17] = "";
    std::memcpy(extension, caller.dsf_connection, sizeof caller.dsf_connection);
    if (!allowed_number(number)) return;
    const long connection = db_conn_find_pair(extension, extension);
    if (staff_call_at_is_work(call_at) && connection > 0)
        string_copy_max(number, staff_shorten_number(number, extension), sizeof number);

    _wtc* w = db_wtc_record();
    std::memset(w, 0, sizeof *w);
    w->dwc_record_num = int32_t(called_record);
    w->dwc_parent_recno = int32_t(calling_record);
    string_copy_max(w->dwc_data, number, sizeof w->dwc_data);
    string_copy_pad(w->dwc_guon_table, called_pin, 11);
    w->dwc_zone = uint8_t(call_at);
    w->dwc_operation = uint8_t(conference ? kConferenceOperation : kCallOperation);
    string_copy_pad(w->dwc_from_pin, calling_pin, sizeof w->dwc_from_pin);
    w->dwc_comm_port = uint8_t(comm_port ? kCommPortRequested : 0);
    string_copy_max(w->dwc_sequence, sequence ? sequence : "", sizeof w->dwc_sequence);
    wtc_pending_text[0] = 0;
    wtc_pending_stream = int32_t(connection);
    if (command_wtc(WtcAction::add, WtcCommand::DC, WtcProcess::BM, WtcProcess::BB,
                    SystemGetBannerPid(), 0) != 0)
        wtc_write_error_log("db_start", 5061);
}

void execute_conference(long instance, const char* column_a, const char* pin_a,
                        const char* column_b, const char* pin_b, const char* column_c,
                        const char* pin_c) {
    if (banner_debug_level)
        log_printf(3, 3, "", "execute_conference() %s %s %s", command_line_trimmed(pin_a).c_str(),
                   command_line_trimmed(pin_b).c_str(), command_line_trimmed(pin_c).c_str());
    if (!conference_possible() || !db_staff_record()) return;
    const std::string person_a = person(instance, column_a, pin_a, "columnA");
    const std::string conference = person(instance, column_b, pin_b, "columnB");
    const std::string person_c = person(instance, column_c, pin_c, "columnC");

    const bool a_is_user = db_staff_find_pin(person_a.c_str()) != 0;
    if (a_is_user && db_sort_record() && db_sort_find_pin(person_a.c_str())) {
        string_copy_pad(db_sort_record()->dst_conference, conference.c_str(), 11);
        db_sort_write();
    }
    execute_dispatch_call(conference.c_str(), person_a.c_str(), person_a.c_str(), 0, 1);
    log_printf(3, 2, "", "execute_conference() calling %s into conference %s", person_a.c_str(),
               conference.c_str());

    if (!db_staff_find_pin(person_c.c_str())) {
        // Nobody to add: a call to whichever user the failed look-up left
        // in the buffer would ring a stranger.
        log_printf(3, 1, "", "execute_conference() columnC pin='%s' is no user, no call placed.",
                   person_c.c_str());
    } else if (!is_list_class(*db_staff_record())) {
        add_to_conference(conference, person_a, person_c);
    } else {
        char list[31];
        string_copy_pad(list, db_staff_record()->dsf_class_list, sizeof list);
        if (!DistributionListExists(list)) {
            log_printf(3, 2, "", "execute_conference() ColumnC is not a conference %s pin=%s",
                       command_line_trimmed(column_b).c_str(), conference.c_str());
            log_printf(3, 0, "", "execute_conference complete ");
            return;
        }
        call_logical_members(list, conference, person_a, person_c, a_is_user);
        call_person_entries(list, conference, person_a, person_c);
    }
    log_printf(3, 0, "", "execute_conference complete ");
}
