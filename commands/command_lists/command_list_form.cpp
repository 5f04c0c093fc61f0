// The command-line form (see command_list_form.h).
//
// The normalisation of each operation class is a row of a table: what
// becomes of each column and PIN, and which check may refuse the line. The
// checks ask the list, distribution and staff look-ups for the acting user,
// whose class is that of the acting PIN's staff record; a check during which
// a read of the tables failed refuses the line.
#include "commands/command_lists/command_list_form.h"

#include <cctype>
#include <cstring>
#include <string>

#include "commands/command_lists/command_list_operations.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_delivery.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/small_tables.h"
#include "foundation/strings.h"
#include "messages/acting_user.h"
#include "messages/distribution.h"
#include "messages/lists.h"
#include "messages/person_names.h"
#include "messages/variable_definitions.h"

namespace {

enum class col {
    given,          // stored as given, blank padded
    blank,          // blank padded from an empty text
    upper,          // upper-cased
    upper_no_hash,  // upper-cased unless it begins with "#"
    unchanged,      // the buffer keeps what it held
    pin_no_var,     // as given, unchanged when column A begins with "#" or "?"
    other_a,        // upper unless A begins with "#"
    other_b,        // upper unless A or B begins with "#"
    setvar_b,       // the set-variable rule of column B and PIN B
};

enum class check {
    none,
    device_switch,
    list_header,
    variable_list,
    sign_group,
    audio_group,
    directory,
    other_directory
};

struct form_class {
    bool (*is)(const char* code);
    col a, pin_a, b, pin_b, c, pin_c;
    check refuse;
};

bool is_list_class(const char* c) {
    return command_list_is_include(c) || command_list_is_exclude(c);
}
bool is_step_class(const char* c) {
    return command_list_is_next(c) || command_list_is_previous(c);
}
bool is_call_class(const char* c) {
    return command_list_is_set_greeting(c) || command_list_is_conference(c) ||
           command_list_is_forward(c);
}
bool is_any(const char*) {
    return true;
}

// In the order the classes are tried; the last row takes every other code.
const form_class kClasses[] = {
    {command_list_is_refresh, col::given, col::pin_no_var, col::blank, col::blank, col::blank,
     col::blank, check::none},
    {command_list_is_set_variable, col::given, col::unchanged, col::setvar_b, col::setvar_b,
     col::given, col::given, check::none},
    {command_list_is_change_delivery, col::blank, col::given, col::upper, col::blank, col::given,
     col::given, check::device_switch},
    {is_list_class, col::upper, col::blank, col::given, col::given, col::given, col::given,
     check::list_header},
    {is_step_class, col::given, col::blank, col::given, col::blank, col::given, col::given,
     check::variable_list},
    {command_list_is_change_call_at, col::upper_no_hash, col::given, col::upper, col::blank,
     col::blank, col::blank, check::none},
    {command_list_is_change_whiteboard, col::upper_no_hash, col::given, col::upper_no_hash,
     col::blank, col::blank, col::blank, check::none},
    {command_list_is_change_button, col::upper, col::blank, col::upper, col::blank, col::given,
     col::given, check::none},
    {command_list_is_change_location, col::blank, col::given, col::upper, col::given, col::given,
     col::given, check::sign_group},
    {command_list_is_change_audio_group, col::blank, col::given, col::upper, col::given, col::given,
     col::given, check::audio_group},
    {command_list_is_change_text_device, col::blank, col::given, col::upper, col::given, col::given,
     col::given, check::none},
    {command_list_is_execute, col::given, col::unchanged, col::given, col::unchanged, col::given,
     col::given, check::directory},
    {command_list_is_arithmetic, col::given, col::unchanged, col::given, col::unchanged, col::given,
     col::given, check::none},
    {is_call_class, col::given, col::given, col::given, col::given, col::given, col::given,
     check::none},
    {command_list_is_transfer, col::given, col::given, col::given, col::blank, col::given,
     col::blank, check::none},
    {is_any, col::other_a, col::unchanged, col::other_b, col::unchanged, col::given, col::given,
     check::other_directory},
};

std::string upper(std::string s) {
    for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

std::string safe(const char* s) {
    return s ? s : "";
}

// Applies a column rule into the field (of any width).
void apply(col rule, char* field, int size, const std::string& value, const std::string& a,
           const std::string& b) {
    const bool a_var = !a.empty() && a[0] == '#';
    switch (rule) {
        case col::given:
            string_copy_pad(field, value.c_str(), size);
            break;
        case col::blank:
            string_copy_pad(field, "", size);
            break;
        case col::upper:
            string_copy_pad(field, upper(value).c_str(), size);
            break;
        case col::upper_no_hash:
            string_copy_pad(
                field, (!value.empty() && value[0] == '#' ? value : upper(value)).c_str(), size);
            break;
        case col::unchanged:
            break;
        case col::pin_no_var:
            if (a.empty() || (a[0] != '#' && a[0] != '?'))
                string_copy_pad(field, value.c_str(), size);
            break;
        case col::other_a:
            string_copy_pad(field, (a_var ? value : upper(value)).c_str(), size);
            break;
        case col::other_b: {
            const bool b_var = !b.empty() && b[0] == '#';
            string_copy_pad(field, (a_var || b_var ? value : upper(value)).c_str(), size);
            break;
        }
        case col::setvar_b:
            break;  // set by the caller
    }
}

// The acting user's class code (blank when the acting PIN names no user).
std::string acting_class() {
    if (!string_has_text(acting_user.pin, 10) || db_staff_find_pin(acting_user.pin) <= 0 ||
        !db_staff_record())
        return "";
    return std::string(db_staff_record()->dsf_class, strnlen(db_staff_record()->dsf_class, 4));
}

// True when the acting user is no member of the list (a blank list refuses no one).
bool not_member(const char* list, int size) {
    char name[32] = "";
    string_copy_max(name, list, size < int(sizeof name) ? size + 1 : int(sizeof name));
    return DistributionIsMember(acting_user.pin, name) == 2;
}

bool refused(check c, const _stst& s) {
    const std::string a = std::string(s.dst_column_a, strnlen(s.dst_column_a, 31));
    switch (c) {
        case check::none:
            return false;
        case check::device_switch:
            return staff_apply_device_switch(s.dst_column_b, 0) < 0;
        case check::list_header: {
            // A list that could not be read may be one the user may not change.
            const int header = DistributionListLookup(s.dst_column_a);
            return header < 0 || (header == 1 && db_dist_record() &&
                                  not_member(db_dist_record()->dds_text_196, 31));
        }
        case check::variable_list: {
            char value[64] = "";
            char name[32] = "";
            string_copy_max(name, s.dst_column_a, sizeof name);
            string_trim_blanks(name);
            return ListVariableDefinition(name, value) > 0 && db_dist_record() &&
                   not_member(db_dist_record()->dds_text_165, 31);
        }
        case check::sign_group:
            return ListFindSignGroupForClass(s.dst_column_b, acting_class().c_str()) <= 0;
        case check::audio_group:
            return ListFindAudioGroupForClass(s.dst_column_b, acting_class().c_str()) <= 0;
        case check::directory:
            return ListFindDirectoryForUser(s.dst_column_a, acting_class().c_str()) <= 0;
        case check::other_directory:
            if (!a.empty() && a[0] == '#') return false;
            if (a.find("LABEL:") != std::string::npos) return false;
            return ListFindDirectoryForUser(s.dst_column_a, acting_class().c_str()) <= 0;
    }
    return false;
}

// A user's name as "last, first" into out; false when the PIN names no user.
bool staff_name(const char* pin, char* out, int size) {
    if (!string_has_text(pin, 10) || db_staff_find_pin(pin) <= 0) return false;
    StaffNameLastFirst(out, size);
    return true;
}

template <size_t N>
void copy_field(char* out, int size, const char (&field)[N]) {
    string_copy_max(out, field, size < int(N) ? size : int(N));
}

}  // namespace

int command_list_form_to_line(const char* directory, const char* message, const char* base,
                              const char* trigger, const char* column_a, const char* column_b,
                              const char* column_c, const char* pin_a, const char* pin_b,
                              const char* pin_c, const _stst* condition, const char* note) {
    _stst* s = db_start_record();
    if (!s) return 2;
    string_copy_max(s->res_id, db_system_code, sizeof s->res_id);
    string_copy_pad(s->dst_message, safe(message).c_str(), sizeof s->dst_message);
    const int row = command_list_find_row(safe(base).c_str(), safe(trigger).c_str());
    if (row < 0) return 2;
    const command_list_operation& o = command_list_operations()[row];
    string_copy_max(s->dst_operation_number, o.number, sizeof s->dst_operation_number);
    string_copy_pad(s->dst_operation, o.code, sizeof s->dst_operation);
    const std::string a = safe(column_a), b = safe(column_b), c = safe(column_c);

    bool conditioned = false;
    if (condition) {
        char cbase[8] = "";
        string_copy_max(cbase, condition->dst_condition, sizeof cbase);
        if (command_list_pair_is_condition(cbase, "LNH")) {
            const int crow = command_list_find_row(cbase, safe(trigger).c_str());
            string_copy_pad(s->dst_condition, crow >= 0 ? command_list_operations()[crow].code : "",
                            sizeof s->dst_condition);
            string_copy_pad(s->dst_condition_a, condition->dst_condition_a,
                            sizeof s->dst_condition_a);
            string_copy_pad(s->dst_condition_b, condition->dst_condition_b,
                            sizeof s->dst_condition_b);
            conditioned = true;
        } else {
            string_copy_pad(s->dst_condition, "", sizeof s->dst_condition);
            string_copy_pad(s->dst_condition_a, "", sizeof s->dst_condition_a);
            string_copy_pad(s->dst_condition_b, "", sizeof s->dst_condition_b);
        }
    }
    if (conditioned) {
        string_copy_pad(s->dst_column_a, a.c_str(), sizeof s->dst_column_a);
        string_copy_pad(s->dst_column_b, b.c_str(), sizeof s->dst_column_b);
        string_copy_pad(s->dst_column_c, c.c_str(), sizeof s->dst_column_c);
        string_copy_pad(s->dst_pin_a, safe(pin_a).c_str(), sizeof s->dst_pin_a);
        string_copy_pad(s->dst_pin_b, safe(pin_b).c_str(), sizeof s->dst_pin_b);
        string_copy_pad(s->dst_pin_c, safe(pin_c).c_str(), sizeof s->dst_pin_c);
    } else {
        const form_class* k = kClasses;
        while (!k->is(o.code)) ++k;
        apply(k->a, s->dst_column_a, sizeof s->dst_column_a, a, a, b);
        apply(k->pin_a, s->dst_pin_a, sizeof s->dst_pin_a, safe(pin_a), a, b);
        apply(k->b, s->dst_column_b, sizeof s->dst_column_b, b, a, b);
        apply(k->pin_b, s->dst_pin_b, sizeof s->dst_pin_b, safe(pin_b), a, b);
        apply(k->c, s->dst_column_c, sizeof s->dst_column_c, c, a, b);
        apply(k->pin_c, s->dst_pin_c, sizeof s->dst_pin_c, safe(pin_c), a, b);
        if (k->b == col::setvar_b) {
            std::string value = b, person;
            const std::string pb = safe(pin_b);
            char formatted[101] = "";
            if (!b.empty() && (b[0] == '#' || b[0] == '?')) {
            } else if (char padded_pin[11]; string_copy_pad(padded_pin, pb.c_str(), 11),
                                            std::strcmp(padded_pin, "SENDER    ") == 0) {
                value = person = "SENDER    ";
            } else if (VariableFormatStaffName(a.c_str(), formatted, 100) &&
                       string_has_text(pb.c_str(), int(pb.size())) &&
                       db_staff_find_pin(pb.c_str()) > 0) {
                VariableFormatStaffName(a.c_str(), formatted, 100);
                value = formatted;
                person = pb;
            }
            string_copy_pad(s->dst_column_b, value.c_str(), sizeof s->dst_column_b);
            string_copy_pad(s->dst_pin_b, person.c_str(), sizeof s->dst_pin_b);
        }
        if (k->is == command_list_is_change_button && condition) {
            s->dst_button = condition->dst_button;
            s->dst_key = condition->dst_key;
        }
        // A check whose look-ups could not be read refuses the line: its
        // "no such list" would store a line the acting user may not make.
        const db_read_watch reads;
        if (refused(k->refuse, *s) || reads.failed()) return 1;
    }
    // The note is cut to its 70 characters; the NUL of its field stays.
    string_copy_max(s->dst_note, safe(note).c_str(), sizeof s->dst_note);
    string_copy_pad(s->dst_directory, safe(directory).c_str(), sizeof s->dst_directory);
    string_copy_pad(s->dst_message_kind, "", sizeof s->dst_message_kind);
    return 0;
}

void command_list_line_to_form(char* base, char* trigger, char* column_a, char* column_b,
                               char* column_c, char* pin_a, char* pin_b, char* pin_c,
                               _stst* condition, char* note) {
    const _stst* line = db_start_record();
    if (!line) return;
    const _stst s = *line;
    const command_list_operation& o =
        command_list_operations()[command_list_code_row(s.dst_operation)];
    string_copy_max(base, o.base, 7);
    string_copy_max(trigger, o.trigger, 4);
    if (condition) {
        const bool has = command_list_is_condition(s.dst_condition);
        const command_list_operation& c =
            command_list_operations()[command_list_code_row(s.dst_condition)];
        string_copy_max(condition->dst_condition, has ? c.base : "",
                        sizeof condition->dst_condition);
        if (has) {
            copy_field(condition->dst_condition_a, 31, s.dst_condition_a);
            copy_field(condition->dst_condition_b, 31, s.dst_condition_b);
        } else {
            condition->dst_condition_a[0] = 0;
            condition->dst_condition_b[0] = 0;
        }
    }
    copy_field(note, 71, s.dst_note);
    const char* code = s.dst_operation;
    auto empty = [](char* out) { out[0] = 0; };
    auto stored = [](char* out, int size, const char* field, int width) {
        string_copy_max(out, field, size < width + 1 ? size : width + 1);
    };
    // Defaults: A, B and C as stored, PINs empty.
    stored(column_a, 31, s.dst_column_a, 30);
    stored(column_b, 31, s.dst_column_b, 30);
    stored(column_c, 31, s.dst_column_c, 30);
    const bool sender_a = std::strncmp(s.dst_pin_a, "SENDER    ", 10) == 0;
    const bool sender_b = std::strncmp(s.dst_pin_b, "SENDER    ", 10) == 0;
    if (command_list_is_set_variable(code)) {
        empty(pin_a);
        empty(column_c), empty(pin_c);
        char formatted[101] = "";
        if (VariableFormatStaffName(s.dst_column_a, formatted, 100)) {
            stored(pin_b, 11, s.dst_column_b, 10);
            if (db_staff_find_pin(pin_b) > 0 &&
                VariableFormatStaffName(s.dst_column_a, formatted, 100))
                string_copy_max(column_b, formatted, 31);
        } else {
            empty(pin_b);
        }
    } else if (command_list_is_refresh(code)) {
        stored(pin_a, 11, s.dst_pin_a, 10);
        empty(column_b), empty(column_c), empty(pin_b), empty(pin_c);
    } else if (command_list_is_include(code) || command_list_is_exclude(code)) {
        empty(pin_a), empty(column_c), empty(pin_c);
        stored(pin_b, 11, s.dst_pin_b, 10);
        if (s.dst_column_b[0] != '#' && s.dst_column_b[0] != '?') {
            if (sender_b)
                string_copy_max(column_b, "SENDER    ", 31);
            else if (!staff_name(s.dst_pin_b, column_b, 31))
                string_copy_max(column_b, "???", 31);
        }
    } else if (command_list_is_change_delivery(code) || command_list_is_change_location(code) ||
               command_list_is_change_audio_group(code) ||
               command_list_is_change_text_device(code)) {
        stored(pin_a, 11, s.dst_pin_a, 10);
        if (sender_a)
            string_copy_max(column_a, "SENDER    ", 31);
        else if (!staff_name(s.dst_pin_a, column_a, 31))
            empty(pin_a);
        empty(pin_b), empty(column_c), empty(pin_c);
    } else if (command_list_is_change_whiteboard(code)) {
        stored(pin_a, 11, s.dst_pin_a, 10);
        empty(pin_b), empty(column_c), empty(pin_c);
    } else if (command_list_is_change_button(code)) {
        empty(pin_a), empty(pin_b), empty(column_c), empty(pin_c);
        if (condition) {
            condition->dst_button = s.dst_button;
            condition->dst_key = s.dst_key;
        }
    } else if (command_list_is_execute(code)) {
        empty(pin_a), empty(pin_b), empty(column_c), empty(pin_c);
    } else if (command_list_is_change_call_at(code)) {
        stored(pin_a, 11, s.dst_pin_a, 10);
        empty(pin_b), empty(pin_c);
    } else if (command_list_is_set_greeting(code)) {
        stored(pin_a, 11, s.dst_pin_a, 10);
        staff_name(s.dst_pin_a, column_a, 31);
        empty(column_c);
    } else if (command_list_is_conference(code) || command_list_is_forward(code)) {
        stored(pin_a, 11, s.dst_pin_a, 10);
        stored(pin_b, 11, s.dst_pin_b, 10);
        staff_name(s.dst_pin_a, column_a, 31);
        staff_name(s.dst_pin_b, column_b, 31);
        if (command_list_is_conference(code)) {
            stored(pin_c, 11, s.dst_pin_c, 10);
            staff_name(s.dst_pin_c, column_c, 31);
        } else {
            empty(column_c), empty(pin_c);
        }
    } else if (command_list_is_transfer(code)) {
        empty(pin_b), empty(column_c), empty(pin_c);
    } else {
        empty(pin_a), empty(pin_b), empty(pin_c);
    }
}
