// Person and device changes of command-list lines (see person_changes.h).
#include "commands/command_lists/person_changes.h"

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "commands/command_lists/command_list_operations.h"
#include "commands/command_lists/line_operands.h"
#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/devices/input.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/people/sort.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_delivery.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/people/staff_removal.h"
#include "database/tables/people/staff_vocabulary.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/instance_prepare.h"
#include "messages/lists.h"
#include "messages/variable_scope.h"

namespace {

// The greeting names and their codes; code 35 has no name.
struct Greeting {
    const char* name;
    int code;
};
constexpr Greeting kGreetings[] = {
    {"Normal", 31},      {"Vacation", 32},    {"Weekend", 40},
    {"After Hours", 33}, {"Alternate 1", 34}, {"Alternate 3", 36},
    {"Traveling", 37},   {"Unavailable", 38}, {"Do not disturb", 39},
};

// CHGWHT and CHGCAT: a '#' column is read from the current message's
// stream; otherwise PIN A, the recipient placeholders meaning the current
// message's recipient. -1 when the variable could not be read.
int current_message_person(const char* a, const char* pin_a, char* pin) {
    std::memset(pin, 0, 12);
    const _bann* b = db_bann_record();
    if (a && a[0] == '#') {
        char value[100] = {};
        char found[12] = {};
        if (StreamReadVariable(b ? b->dbn_stream : 0, a, value, sizeof value, found) != 1)
            return -1;
        string_copy_pad(pin, found, 12);
        return 1;
    }
    const std::string p = command_line_trimmed(pin_a);
    if ((p == "SENDER" || p == "CHOOSE") && b)
        string_copy_pad(pin, field_text(b->dbn_pin, sizeof b->dbn_pin).c_str(), 12);
    else
        string_copy_pad(pin, pin_a ? pin_a : "", 12);
    return 0;
}

// The group change shared by CHGLOC and CHGAUD.
void change_group(const char* routine, const char* pin, const char* group, int (*find)(const char*),
                  char (_staff::*member)[31]) {
    const std::string p = command_line_trimmed(pin);
    if (db_staff_find_pin(pin) != 1) {
        log_printf(3, 2, "", "---> ERROR %d IN %s PIN %s not valid", db_engine_error, routine,
                   p.c_str());
        return;
    }
    if (find(group) <= 0) {
        log_printf(3, 2, "", "---> ERROR %s PIN %s INVALID LOCATION %s", routine, p.c_str(),
                   command_line_trimmed(group).c_str());
        return;
    }
    _staff* s = db_staff_record();
    char* field = s->*member;
    string_copy_pad(field, command_line_trimmed(group).c_str(), 31);
    if (db_staff_write() < 0) {
        log_printf(3, 2, "", "---> ERROR %d ON UPDATE IN %s PIN %s", db_engine_error, routine,
                   p.c_str());
        return;
    }
    log_printf(3, 2, "", "%s PIN=%s %s", routine, p.c_str(), command_line_trimmed(group).c_str());
}

}  // namespace

int voicemail_greeting_code(const char* greeting) {
    if (!greeting) return 0;
    for (const Greeting& g : kGreetings)
        if (strncasecmp(greeting, g.name, std::strlen(g.name)) == 0) return g.code;
    return 0;
}

void execute_set_voicemail_greeting(long instance, const char* a, const char* pin_a,
                                    const char* greeting) {
    const std::string wanted = command_line_trimmed(greeting);
    char pin[12];
    if (command_line_person(instance, a, pin_a, pin) < 0) {
        log_printf(3, 1, "",
                   "execute_set_voicemail_greeting did not resolve columnA message variable '%s'.",
                   command_line_trimmed(a).c_str());
        return;
    }
    const std::string p = command_line_trimmed(pin);
    if (db_staff_find_pin(pin) != 1) {
        log_printf(3, 1, "", "execute_set_voicemail_greeting error pin='%s' not found.", p.c_str());
        return;
    }
    const int code = voicemail_greeting_code(wanted.c_str());
    if (code == 0) {
        log_printf(3, 2, "", "execute_set_voicemail_greeting pin='%s' greeting='%s' not found",
                   p.c_str(), wanted.c_str());
        return;
    }
    db_staff_record()->dsf_greeting = uint8_t(code);
    if (db_staff_write() < 0) {
        log_printf(3, 1, "", "execute_set_voicemail_greeting pin='%s' greeting='%s' update failed",
                   p.c_str(), wanted.c_str());
        return;
    }
    log_printf(3, 2, "", "execute_set_voicemail_greeting pin='%s' greeting='%s'", p.c_str(),
               wanted.c_str());
}

void execute_forward(long instance, const char* a, const char* pin_a, const char* b,
                     const char* pin_b) {
    char from[12];
    char to[12];
    if (command_line_person(instance, a, pin_a, from) < 0) {
        log_printf(3, 1, "", "execute_forward() did not resolve from_msg_var %s.",
                   command_line_trimmed(a).c_str());
        return;
    }
    if (command_line_person(instance, b, pin_b, to) < 0) {
        log_printf(3, 1, "", "execute_forward() did not resolve to_msg_var %s.",
                   command_line_trimmed(b).c_str());
        return;
    }
    const _stst* line = db_start_record();
    const std::string dir = line ? field_text(line->dst_directory, 31) : "";
    const std::string list = line ? field_text(line->dst_message, 31) : "";
    const std::string f = command_line_trimmed(from);
    std::string t = command_line_trimmed(to);
    if (db_staff_find_pin(from) != 1) {
        log_printf(3, 3, "", "execute_forward() WARNING for dir=%s list=%s FROM PIN %s not valid",
                   dir.c_str(), list.c_str(), f.c_str());
        return;
    }
    if (db_staff_find_pin(to) != 1) {
        log_printf(3, 3, "", "execute_forward() WARNING for dir=%s list=%s TO PIN %s not valid",
                   dir.c_str(), list.c_str(), t.c_str());
        return;
    }
    if (f == t) t.clear();  // forwarding to oneself cancels the forward
    db_staff_find_pin(from);
    const int from_record = db_staff_getcur();
    int depth = 0;
    if (StaffFindTopSupervisor(from_record, &depth) == 1) {
        log_printf(3, 2, "", "execute_forward() WARNING LOOPING FOUND %s to %s", f.c_str(),
                   t.c_str());
        return;
    }
    if (db_staff_setcur(from_record) != from_record) {
        log_printf(3, 2, "", "---> ERROR %d in execute_forward() for db_staff_write() %s",
                   db_engine_error, f.c_str());
        return;
    }
    tables::put(db_staff_record()->dsf_reports_to, t.c_str());
    if (db_staff_write() < 0) {
        log_printf(3, 2, "", "---> ERROR %d in execute_forward() for db_staff_write() %s",
                   db_engine_error, f.c_str());
        return;
    }
    log_printf(3, 2, "", "execute_forward() FROM %s to %s", f.c_str(), t.c_str());
    lm_system_log_change_forwarding(f.c_str(), t.c_str(), f.c_str());
}

void execute_change_delivery(const char* acting_pin, const char* pin, const char* switch_text) {
    const std::string given = command_line_trimmed(pin);
    const char* person = given == "SENDER" ? acting_pin : pin;
    const std::string use = command_line_trimmed(person);
    if (db_staff_find_pin(person) != 1) {
        log_printf(3, 3, "", "execute_change_delivery SENDER=%s PIN=%s USE=%s not valid",
                   command_line_trimmed(acting_pin).c_str(), given.c_str(), use.c_str());
        return;
    }
    _staff* s = db_staff_record();
    const std::string sw = command_line_trimmed(switch_text);
    const int mask = staff_apply_device_switch(sw.c_str(), s->dsf_device_mask);
    if (mask < 0) {
        log_printf(3, 2, "", "---> ERROR execute_change_delivery PIN %s INVALID %s", use.c_str(),
                   sw.c_str());
        return;
    }
    s->dsf_device_mask = mask;
    if (db_staff_write() < 0) {
        log_printf(3, 2, "", "---> ERROR %d ON UPDATE IN execute_change_delivery PIN %s",
                   db_engine_error, use.c_str());
        return;
    }
    log_printf(3, 2, "", "execute_change_delivery PIN=%s TO %s", use.c_str(), sw.c_str());
}

void execute_change_location(const char* pin, const char* sign_group) {
    change_group("execute_change_location", pin, sign_group, ListFindSignGroup,
                 &_staff::dsf_sign_group);
}

void execute_change_audio_group(const char* pin, const char* audio_group) {
    change_group("execute_change_audio_group", pin, audio_group, ListFindAudioGroup,
                 &_staff::dsf_group2);
}

void execute_change_pager_location(const char* pager_name, const char* transmitter) {
    char id[31];
    string_copy_pad(id, command_line_trimmed(transmitter).c_str(), 31);
    char node[17] = {};
    int port = 0;
    if (db_hard_get_transmitter(id, node, nullptr, &port, nullptr, 1, nullptr, nullptr, nullptr) <=
        0) {
        log_printf(3, 1, "", "execute_change_pager_location DEVICEID %s not valid",
                   command_line_trimmed(id).c_str());
        return;
    }
    const std::string pager = command_line_trimmed(pager_name);
    if (db_hard_find_pager_name(pager_name) != 1) {
        log_printf(3, 1, "", "execute_change_pager_location PAGER %s not valid", pager.c_str());
        return;
    }
    tables::put(db_hard_record()->transmitter, command_line_trimmed(id).c_str());
    db_hard_write();
    log_printf(3, 3, "", "execute_change_pager_location PAGER %s changed to %s %d", pager.c_str(),
               command_line_trimmed(node).c_str(), port);
}

void execute_change_text_device(const char* pin, const char* device, int row) {
    char name[11];
    string_copy_pad(name, command_line_trimmed(device).substr(0, 10).c_str(), 11);
    const std::string p = command_line_trimmed(pin);
    const std::string d = command_line_trimmed(name);
    // The user's own record is the one being edited: its own device is no clash.
    const int user_record = db_staff_find_pin(pin) == 1 ? db_staff_getcur() : -1;
    char other[12] = {};
    if (db_staff_pager_in_use(name, other, user_record) == 1) {
        log_printf(3, 2, "", "---> ERROR execute_change_text_device() PIN %s text device %s IN USE",
                   p.c_str(), d.c_str());
        return;
    }
    if (db_staff_find_pin(pin) != 1) {
        log_printf(3, 2, "", "---> ERROR %d IN execute_change_text_device() PIN %s not valid",
                   db_engine_error, p.c_str());
        return;
    }
    if (db_hard_find_pager_name(name) != 1) {
        log_printf(3, 2, "",
                   "---> ERROR execute_change_text_device() PIN %s INVALID text device %s",
                   p.c_str(), d.c_str());
        return;
    }
    const _hard* h = db_hard_record();
    if (!tables::is_blank(h->device_owner) && !tables::same_as(h->device_owner, p.c_str())) {
        log_printf(3, 2, "",
                   "---> ERROR execute_change_text_device() PIN %s NOT OWNER OF text device %s",
                   p.c_str(), d.c_str());
        return;
    }
    const command_list_operation* ops = command_list_operations();
    const bool known = row >= 0 && row < COMMAND_LIST_OPERATION_ROWS;
    const std::string base = known ? std::string(ops[row].base, 6) : "";
    _staff* s = db_staff_record();
    if (base == "CHGCPG") {
        std::memcpy(s->dsf_device1, h->pager_name, sizeof s->dsf_device1);
    } else if (base == "CHGIPG") {
        std::memcpy(s->dsf_device2, h->pager_name, sizeof s->dsf_device2);
    } else if (base != "CHGMAP") {
        log_printf(3, 3, "", "---> ERROR execute_change_text_device() PIN %s text device %s wrong type %d",
                   p.c_str(), d.c_str(), row);
        return;
    }
    if (db_staff_write() < 0)
        log_printf(3, 2, "", "---> ERROR %d ON UPDATE IN execute_change_text_device() PIN %s",
                   db_engine_error, p.c_str());
}

void execute_change_button_message(const char* directory, const char* message, int button,
                                   int key) {
    const int input = input_clamp_index(key - 1) + 1;
    char id[32] = {};
    input_format_transmitter_id(button, input - 1, id, sizeof id, nullptr, nullptr);
    if (db_input_find_id(id) != 1) {
        log_printf(3, 2, "", "execute_change_button_message button=%d and key=%d not found.",
                   button, input);
        return;
    }
    _input* in = db_input_record();
    tables::put(in->din_label, command_line_trimmed(directory).c_str());
    tables::put(in->din_location, command_line_trimmed(message).c_str());
    if (db_input_write() < 0) {
        log_printf(3, 4, "",
                   "Error %d %d execute_change_button_message button=%d and key=%d NOT updated.",
                   errno, db_engine_error, button, input);
        return;
    }
    log_printf(3, 4, "", "execute_change_button_message button=%d and key=%d updated dir=%s msg=%s.",
               button, input, command_line_trimmed(directory).c_str(),
               command_line_trimmed(message).c_str());
}

void execute_change_whiteboard_status(const char* a, const char* pin_a, const char* status) {
    std::string st = command_line_trimmed(status);
    char pin[12];
    if (current_message_person(a, pin_a, pin) < 0) {
        log_printf(3, 1, "",
                   "execute_change_whiteboard_status() stream error finding message variable '%s'.",
                   command_line_trimmed(a).c_str());
        return;
    }
    if (!st.empty() && st[0] == '#') {
        const _bann* b = db_bann_record();
        char value[100] = {};
        if (StreamReadVariable(b ? b->dbn_stream : 0, st.c_str(), value, sizeof value, nullptr) !=
            1) {
            log_printf(3, 1, "",
                       "execute_change_whiteboard_status() stream error finding message variable '%s'.",
                       st.c_str());
            return;
        }
        st = command_line_trimmed(value);
    }
    const std::string p = command_line_trimmed(pin);
    if (db_staff_find_pin(pin) != 1) {
        log_printf(3, 2, "", "execute_change_whiteboard_status() error pin='%s' not found status was '%s'.",
                   p.c_str(), st.c_str());
        return;
    }
    char code[8] = {};
    string_copy_max(code, st.c_str(), sizeof code);
    if (StaffFindWhiteboardStatus(pin, code, nullptr, nullptr, nullptr) < 0) {
        log_printf(3, 2, "", "execute_change_whiteboard_status() error pin='%s' status NOT found '%s'.",
                   p.c_str(), st.c_str());
        return;
    }
    StaffSetWhiteboardStatus(pin, st.c_str());
}

void execute_change_call_at(const char* a, const char* pin_a, const char* name) {
    const std::string wanted = command_line_trimmed(name);
    char pin[12];
    if (current_message_person(a, pin_a, pin) < 0) {
        log_printf(3, 2, "", "execute_change_call_at() stream error finding message variable '%s'.",
                   command_line_trimmed(a).c_str());
        return;
    }
    const std::string p = command_line_trimmed(pin);
    if (db_staff_find_pin(pin) != 1) {
        log_printf(3, 2, "", "execute_change_call_at() error pin='%s' NOT found.", p.c_str());
        return;
    }
    const int index = staff_call_at_index(wanted.c_str());
    if (index < 0) {
        log_printf(3, 2, "", "execute_change_call_at() error pin='%s' status NOT found '%s'.",
                   p.c_str(), wanted.c_str());
        return;
    }
    StaffSetCallAt(pin, staff_call_at_codes[index]);
    log_printf(3, 2, "", "execute_change_call_at() pin='%s' to '%s'.", p.c_str(),
               staff_call_at_names[index]);
}
