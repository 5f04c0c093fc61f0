// Command-list conditions (see command_list_condition.h). Every read goes
// through the stream, list, staff and distribution look-ups of the message
// support; the evaluation itself keeps its working values on the stack and
// never changes the line or the message.
#include "commands/command_lists/command_list_condition.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/command_lists/command_list_operations.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/wtc.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/distribution.h"
#include "messages/message_times.h"
#include "messages/variable_definitions.h"
#include "messages/variable_scope.h"

namespace {

constexpr int kValueSize = 51;

struct operand_flags {
    bool date = false;
    bool number = false;
};

// Raises the flags from the definition the name has, if any; the definition
// stays in the list buffer.
bool note_definition(const char* name, operand_flags& flags) {
    if (ListFindVariable(name) <= 0) return false;
    if (ListVariableIsDate()) flags.date = true;
    if (ListVariableIsValue()) flags.number = true;
    return true;
}

// A date text as dtsec: what the date conversion gives (the empty dtsec of
// eleven blanks, read as 0, for a date that does not parse).
long date_value(const char* text) {
    char dtsec[12] = "";
    datetime_to_dtsec("DD-SSS-YY", nullptr, text, nullptr, dtsec);
    return std::atol(dtsec);
}

// -1, 0 or 1 as A compares with B under the flags (the number flag wins).
int compare(const char* a, const char* b, const operand_flags& flags) {
    if (flags.number || flags.date) {
        const long x = flags.number ? std::atol(a) : date_value(a);
        const long y = flags.number ? std::atol(b) : date_value(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const int c = std::strcmp(a, b);  // unsigned byte order, shorter prefix first
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The comparisons by base code of the condition's row; persons compare by PIN
// and are never less or greater than one another.
struct comparison {
    const char* base;
    bool (*holds)(int order);
    bool for_persons;  // the result for two persons when the PINs are equal
};
constexpr comparison kComparisons[] = {
    {"A_EQ_B", [](int o) { return o == 0; }, true}, {"A_NE_B", [](int o) { return o != 0; }, false},
    {"A_LT_B", [](int o) { return o < 0; }, false}, {"A_GT_B", [](int o) { return o > 0; }, false},
    {"A_LE_B", [](int o) { return o <= 0; }, true}, {"A_GE_B", [](int o) { return o >= 0; }, true},
};

}  // namespace

int check_logical_list_member(const char* list_pin, const char* person_pin) {
    if (!list_pin || !person_pin || db_staff_pin_is_list_class(list_pin) != 1) return 0;
    if (db_staff_find_pin(list_pin) <= 0 || !db_staff_record()) return 0;
    char list[32] = "";
    string_copy_max(list, db_staff_record()->dsf_class_list,
                    sizeof db_staff_record()->dsf_class_list);
    return DistributionIsMember(person_pin, list) == 1 ? 1 : 0;
}

int check_logical_current_time(const char* name, char* value, int size) {
    if (ListFindVariable(name) <= 0) return 0;
    const _list* l = db_list_record();
    if (!l) return 0;
    char kind[21] = "";
    string_copy_max(kind, l->dls_var_kind, sizeof kind);
    string_trim_blanks(kind);
    return VariableCurrentTimeValue(kind, value, size);
}

int CheckLogical(long instance) {
    const _stst* s = db_start_record();
    if (!s) return 0;
    if (s->dst_note[0] == '~') {
        log_printf(3, 3, "",
                   "CheckLogical() skipping comment line in command list for command='%s' "
                   "columnA='%s' columnB='%s'",
                   field_text(s->dst_operation, kCutNone).c_str(),
                   field_text(s->dst_column_a, kCutNone).c_str(),
                   field_text(s->dst_column_b, kCutNone).c_str());
        return 0;
    }
    if (!string_has_text(s->dst_condition, 8)) return 1;

    char record[12];
    wtc_format_recordnumber(record, sizeof record, instance);
    const std::string condition = field_text(s->dst_condition, kCutNone);
    const std::string name_a = field_text(s->dst_condition_a, kCutNone),
                      name_b = field_text(s->dst_condition_b, kCutNone);
    char a[kValueSize] = "", b[kValueSize] = "";
    char pin_a[12] = "", pin_b[12] = "";
    string_copy_max(pin_a, s->dst_pin_a, 11);
    string_copy_max(pin_b, s->dst_pin_b, 11);
    operand_flags flags;
    int result = 0;
    bool persons = false;

    auto trace = [&](int r) {
        if (diagnostic_label_enabled("command_list"))
            log_printf(3, 7, "",
                       "CheckLogical() ret=%d OPER='%s' RECORD='%s' PINA'=%s' A='%s'  PINB='%s' "
                       "B='%s'",
                       r, condition.c_str(), record, pin_a, a, pin_b, b);
        return r;
    };

    // Operand A: a person, a stream variable or a current-time variable.
    if (!string_has_text(pin_a, 11)) {
        if (StreamGetVariableOrCopy(record, a, kValueSize, name_a.c_str(), pin_a) != 1 &&
            check_logical_current_time(name_a.c_str(), a, kValueSize) != 1)
            return trace(0);
    }
    const int row = command_list_code_row(condition.c_str());
    string_trim_blanks(a);
    if (note_definition(name_a.c_str(), flags)) VariableConvertDtsecText(a);

    // Operand B: a person, a variable, a current-time variable or a literal.
    if (!string_has_text(pin_b, 11)) {
        if (StreamGetVariableOrCopy(record, b, kValueSize, name_b.c_str(), pin_b) != 1 &&
            check_logical_current_time(name_b.c_str(), b, kValueSize) != 1) {
            string_copy_max(b, name_b.c_str(), kValueSize);
            if (note_definition(name_b.c_str(), flags))
                check_logical_current_time(name_b.c_str(), b, kValueSize);
        }
    }
    string_trim_blanks(b);

    const std::string base = command_list_operations()[row].base;
    if (string_has_text(pin_a, 11) && string_has_text(pin_b, 11)) {
        const bool list_a = db_staff_pin_is_list_class(pin_a) == 1;
        const bool list_b = db_staff_pin_is_list_class(pin_b) == 1;
        if (list_a != list_b) {
            const int member = list_a ? check_logical_list_member(pin_a, pin_b)
                                      : check_logical_list_member(pin_b, pin_a);
            result = base == "A_EQ_B" ? member : base == "A_NE_B" ? !member : 0;
            return trace(result);
        }
        // The operands become the two PINs.
        string_copy_pad(a, pin_a, 11);
        string_copy_pad(b, pin_b, 11);
        persons = true;
    }

    result = 1;  // a code that is no condition row holds
    for (const comparison& c : kComparisons) {
        if (base != c.base) continue;
        if (persons)
            result = (c.for_persons && std::strcmp(a, b) == 0) ||
                     (base == "A_NE_B" && std::strcmp(a, b) != 0);
        else
            result = c.holds(compare(a, b, flags)) ? 1 : 0;
        break;
    }
    return trace(result);
}
