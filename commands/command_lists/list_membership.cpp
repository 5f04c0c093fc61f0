// Distribution-list membership actions of command-list lines (see
// list_membership.h).
#include "commands/command_lists/list_membership.h"

#include <cstring>
#include <string>

#include "commands/command_lists/line_operands.h"
#include "database/records/small_records.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/small_tables.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/distribution.h"
#include "messages/variable_arrays.h"
#include "messages/variable_definitions.h"

namespace {

// The header's sort kinds that take members only by person entries.
bool entries_only(int sort_kind) {
    return sort_kind == 0 || sort_kind == 1 || sort_kind == 8;
}

// The list check and the person of both actions: the header (copied) and
// the user (current in the staff buffer), or false after the log line.
bool list_and_person(const char* routine, const char* list, const char* column_b,
                     const char* pin_field, char (&name)[31], char (&pin)[11], _dist& header) {
    string_copy_pad(name, command_line_trimmed(list).c_str(), sizeof name);
    std::string p = command_line_trimmed(pin_field);
    if (column_b && (column_b[0] == '#' || column_b[0] == '?')) {
        char variable[21] = {};
        string_copy_max(variable, column_b, sizeof variable);
        const char* value = VariableArrayPin(launch_variables(), variable);
        p = value ? value : "";
        p.erase(0, p.find_first_not_of(' ') == std::string::npos ? p.size()
                                                                  : p.find_first_not_of(' '));
        p = command_line_trimmed(p.c_str());
        if (p == "SENDER") {
            const char* sender =
                VariableArrayValue(launch_variables(), system_message_variables::launch_pin);
            p = command_line_trimmed(sender);
        }
    }
    string_copy_pad(pin, p.c_str(), sizeof pin);
    const std::string n = command_line_trimmed(name);
    if (DistributionListExists(name) != 1) {
        log_printf(3, 2, "", "%s() list does not exist LIST=%s PIN=%s", routine, n.c_str(),
                   p.c_str());
        return false;
    }
    header = *db_dist_record();
    if (db_staff_find_pin(pin) != 1) {
        log_printf(3, 2, "", "%s() LIST=%s unknown PIN=%s", routine, n.c_str(), p.c_str());
        return false;
    }
    return true;
}

// Adds a person entry of the state for the user in the staff buffer.
bool add_entry(const char (&name)[31], const char (&pin)[11], int state) {
    DistributionFillPersonEntry(*db_dist_record(), name, pin, *db_staff_record(), state);
    return db_distr_add() > 0;
}

// The line of a change of the person entry that the table refused (or of a
// read of the entry that failed, before any change): the entry stays as it
// was, and no line says it changed.
void log_refused(const char* routine, const char* change, const std::string& list,
                 const std::string& pin) {
    log_printf(3, 1, "", "%s() %s failed for LIST=%s PIN=%s", routine, change, list.c_str(),
               pin.c_str());
}

std::string names(const _staff& u) {
    return command_line_trimmed(std::string(u.dsf_first_name, strnlen(u.dsf_first_name, 18)).c_str()) +
           " " +
           command_line_trimmed(std::string(u.dsf_last_name, strnlen(u.dsf_last_name, 19)).c_str());
}

}  // namespace

void execute_include_in_list(const char* list, const char* column_b, const char* pin_field) {
    char name[31], pin[11];
    _dist header;
    if (!list_and_person("execute_include_in_list", list, column_b, pin_field, name, pin, header))
        return;
    const _staff user = *db_staff_record();
    const std::string n = command_line_trimmed(name);
    const std::string p = command_line_trimmed(pin);
    const int kind = header.dds_sort_kind;
    const bool logical =
        !entries_only(kind) && DistributionLogicalMember(header, user) == DIST_MEMBER;
    const int entry = DistributionFindPerson(name, pin);
    if (entry < 0) {
        log_refused("execute_include_in_list", "entry read", n, p);
        return;
    }
    if (entry == 0) {
        if (logical) {
            log_printf(3, 4, "",
                       "execute_include_in_list() logicially already in list for LIST=%s PIN=%s %s",
                       n.c_str(), p.c_str(), names(user).c_str());
            return;
        }
        db_staff_find_pin(pin);
        if (add_entry(name, pin, DIST_STATE_INCLUDED))
            log_printf(3, 4, "", "execute_include_in_list() INCLUDE added for LIST=%s PIN=%s %s",
                       n.c_str(), p.c_str(), names(user).c_str());
        else
            log_refused("execute_include_in_list", "INCLUDE add", n, p);
        return;
    }
    _dist* d = db_dist_record();
    if (d->dds_state == DIST_STATE_EXCLUDED && logical) {
        log_printf(3, 2, "",
                   "execute_include_in_list() EXCLUDE found and logicically in list so delete "
                   "DL_EXCLUDE for list LIST=%s PIN=%s",
                   n.c_str(), p.c_str());
        if (db_dist_delete() < 0) log_refused("execute_include_in_list", "EXCLUDE delete", n, p);
        return;
    }
    d->dds_state = DIST_STATE_INCLUDED;
    if (db_dist_write() < 0) {
        log_refused("execute_include_in_list", "INCLUDE update", n, p);
        return;
    }
    log_printf(3, 2, "", "execute_include_in_list() INCLUDE updated for list LIST=%s PIN=%s",
               n.c_str(), p.c_str());
}

void execute_exclude_from_list(const char* list, const char* column_b, const char* pin_field) {
    char name[31], pin[11];
    _dist header;
    if (!list_and_person("execute_exclude_from_list", list, column_b, pin_field, name, pin,
                         header))
        return;
    const _staff user = *db_staff_record();
    const std::string n = command_line_trimmed(name);
    const std::string p = command_line_trimmed(pin);
    const int entry = DistributionFindPerson(name, pin);
    if (entry < 0) {
        log_refused("execute_exclude_from_list", "entry read", n, p);
        return;
    }
    if (entry == 0) {
        if (add_entry(name, pin, DIST_STATE_EXCLUDED))
            log_printf(3, 4, "", "execute_exclude_from_list() EXCLUDE added for LIST=%s PIN=%s %s",
                       n.c_str(), p.c_str(), names(user).c_str());
        else
            log_refused("execute_exclude_from_list", "EXCLUDE add", n, p);
        return;
    }
    _dist* d = db_dist_record();
    d->dds_state = DIST_STATE_EXCLUDED;
    if (db_dist_write() < 0) {
        log_refused("execute_exclude_from_list", "EXCLUDE update", n, p);
        return;
    }
    log_printf(3, 2, "", "execute_exclude_from_list() EXCLUDED updated for LIST=%s PIN=%s",
               n.c_str(), p.c_str());
}
