// SAVEBH: the press history of a wireless button device (see
// button_history.h).
//
// The input table holds, per device, one definition record ("00") per
// button and, per button name, its press records ("01") whose number field
// is the value pressed. The first value of each button's rows decides
// whether the history is sound; a history that is not stores zeros, so a
// stale value never survives a bad reading.
#include "commands/command_lists/button_history.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/command_lists/command_list_operations.h"
#include "commands/command_lists/line_operands.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/devices/input.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/people/list.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/message_times.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"
#include "messages/variable_definitions.h"
#include "messages/variable_scope.h"

namespace {

constexpr int kMaxButtons = 4;
constexpr int kRows = 5;
constexpr int kColumns = 10;
constexpr int kValuesPerButton = 3;
constexpr int kOwnerKey = 6;
constexpr int kDefinitionKey = 4;
constexpr int kPressKey = 2;
constexpr int kScopePersonal = 3;
constexpr int kScopePersonalOther = 4;

// Receivers are wireless devices too, but hold no buttons of a person.
constexpr std::array<const char*, 4> kReceivers = {"FA403 RECV", "ECHOS RECV", "ECHOS 6040",
                                                   "ECHOS 6080"};

std::string name_of(const char* column) {
    char name[21] = {};
    string_copy_max(name, column ? column : "", sizeof name);
    return command_line_trimmed(name);
}

// The value of a chain variable of the running instance, or false.
bool chain_value(const char* name, char (&value)[52]) {
    char pin[12] = {};
    value[0] = 0;
    return StreamReadChainVariables(command_list_current().instance, name, value, sizeof value,
                                    pin) == 1;
}

long threshold_of(const char* column_b) {
    std::string text = command_line_trimmed(column_b);
    char value[52];
    if (column_b && column_b[0] == '#' && chain_value(column_b, value)) {
        if (ListFindVariable(column_b) > 0) VariableConvertDtsecText(value);
        text = value;
    }
    return std::atol(text.c_str());
}

bool is_button_device(const _hard& h) {
    char code[11] = {};
    std::memcpy(code, h.device_type, 10);
    if (!HardwareIsWirelessDevice(code)) return false;
    for (const char* receiver : kReceivers)
        if (std::strncmp(code, receiver, 10) == 0) return false;
    return true;
}

// The first button device that the person owns, current; its record number
// or 0.
int owned_button_device(const char* pin) {
    _hard* h = db_hard_record();
    if (!h) return 0;
    db_hard_setkey(kOwnerKey);
    std::memset(h, 0, sizeof *h);
    std::memcpy(h->res_id, db_system_code, sizeof h->res_id);
    string_copy_pad(h->device_owner, pin, sizeof h->device_owner);
    char owner[11];
    std::memcpy(owner, h->device_owner, sizeof owner);
    for (int r = db_hard_find(); r > 0; r = db_hard_next()) {
        if (std::strncmp(h->res_id, db_system_code, sizeof h->res_id) != 0 ||
            std::strncmp(h->device_owner, owner, sizeof owner) != 0)
            break;
        if (is_button_device(*h)) return r;
    }
    return 0;
}

// The record numbers of the device's button definitions, at most n.
int button_definitions(const char (&device_id)[31], int n, std::array<int, kMaxButtons>& out) {
    _input* in = db_input_record();
    if (!in) return 0;
    db_input_setkey(kDefinitionKey);
    std::memset(in, 0, sizeof *in);
    std::memcpy(in->res_id, db_system_code, sizeof in->res_id);
    std::memcpy(in->din_kind, "00", 3);
    std::memcpy(in->din_deviceid, device_id, sizeof in->din_deviceid);
    int count = 0;
    for (int r = db_input_find(); r > 0 && count < n; r = db_input_next()) {
        if (std::strncmp(in->res_id, db_system_code, sizeof in->res_id) != 0 ||
            std::strncmp(in->din_kind, "00", 3) != 0 ||
            std::strncmp(in->din_deviceid, device_id, sizeof in->din_deviceid) != 0)
            break;
        out[size_t(count++)] = r;
    }
    return count;
}

using history = std::array<std::array<long, kColumns>, kRows>;

// The first values pressed of each button into its row.
void read_history(const std::array<int, kMaxButtons>& definitions, int count, history& table) {
    _input* in = db_input_record();
    for (int b = 0; b < count; ++b) {
        db_input_setkey(kPressKey);
        if (db_input_setcur(definitions[size_t(b)]) <= 0) continue;
        char button[9];
        std::memcpy(button, in->din_id, sizeof button);
        std::memcpy(in->res_id, db_system_code, sizeof in->res_id);
        std::memcpy(in->din_kind, "01", 3);
        std::memset(in->din_sort, 0, sizeof in->din_sort);
        int taken = 0;
        for (int r = db_input_find(); r > 0 && taken < kValuesPerButton; r = db_input_next()) {
            if (std::strncmp(in->res_id, db_system_code, sizeof in->res_id) != 0 ||
                std::strncmp(in->din_kind, "01", 3) != 0 ||
                std::strncmp(in->din_id, button, sizeof button) != 0)
                break;
            char number[13] = {};
            std::memcpy(number, in->din_dtsec, sizeof in->din_dtsec);
            table[size_t(b)][size_t(taken++)] = std::atol(number);
        }
    }
}

}  // namespace

void execute_save_button_history(const char* column_a, const char* column_b, const char* column_c) {
    const std::string variable = name_of(column_a);
    const long threshold = threshold_of(column_b);
    const std::string c_text = command_line_trimmed(column_c);
    std::string pin, kind;
    int device = 0;
    if (!c_text.empty()) {
        std::string id = c_text;
        char value[52];
        if (column_c[0] == '#')
            id = chain_value(column_c, value) ? command_line_trimmed(value) : "";
        // The named device is taken whoever owns it; an id that names no
        // device ends the step rather than falling back to some other one.
        if (db_hard_find_deviceid(id.c_str(), 0) <= 0) {
            log_printf(3, 1, "", "execute_save_button_history device '%s' not found.", id.c_str());
            return;
        }
        device = is_button_device(*db_hard_record()) ? db_hard_getcur() : 0;
    } else {
        if (ListFindVariable(variable.c_str()) <= 0) {
            log_printf(3, 1, "", "execute_save_button_history columnA data is not found '%s'.",
                       variable.c_str());
            return;
        }
        const _list* l = db_list_record();
        if (l->dls_scope != kScopePersonal && l->dls_scope != kScopePersonalOther) {
            log_printf(3, 1, "",
                       "execute_save_button_history columnA data is not a personal variable '%s'.",
                       variable.c_str());
            return;
        }
        kind = std::string(l->dls_var_kind, strnlen(l->dls_var_kind, sizeof l->dls_var_kind));
        char pin_variable[12] = {};
        std::memcpy(pin_variable, l->dls_pin, 11);
        const char* launch_pin = VariableArrayPin(launch_variables(), pin_variable);
        pin = command_line_trimmed(launch_pin ? launch_pin : "");
        device = owned_button_device(pin.c_str());
    }
    if (device <= 0) {
        log_printf(3, 4, "", "execute_save_button_history no button device found. PIN=%s %s %s %s.",
                   pin.c_str(), variable.c_str(), command_line_trimmed(column_b).c_str(),
                   c_text.c_str());
        return;
    }
    const _hard& h = *db_hard_record();
    char id[31];
    std::memcpy(id, h.deviceid, sizeof id);
    const unsigned kind_index = HardwareKindIndex(h.device_type);
    const device_kind_row* kind_row = device_kind_row_of(int(kind_index));
    int n = kind_index && kind_row ? kind_row->capacity : 0;
    if (n < 0) n = 0;
    if (n > kMaxButtons) n = kMaxButtons;

    std::array<int, kMaxButtons> definitions{};
    const int count = button_definitions(id, n, definitions);
    history table{};
    read_history(definitions, count, table);

    const long f = threshold;
    const long e = table[0][0], i = table[1][0], hh = table[2][0], g = table[3][0], r = table[4][0];
    std::array<long, kMaxButtons> store{};
    if (e >= f && e <= i && i <= hh && (hh <= g || n > 2) && (g <= r || n > 2)) {
        log_printf(3, 1, "", "execute_save_button_history DATA good %s.", pin.c_str());
        store = {e, i, hh, g};
    } else if (e > f || i > f || (hh > f && n <= 2) || (g > f && n <= 2)) {
        log_printf(3, 6, "",
                   "execute_save_button_history DATA found was bad for %s, button number %d. %ld "
                   "%ld %ld %ld",
                   pin.c_str(), n, e, i, hh, g);
    } else {
        log_printf(3, 1, "", "execute_save_button_history no keys pressed, so zero %s.",
                   pin.c_str());
    }
    const command_list_context& c = command_list_current();
    for (int b = 1; b <= n; ++b) {
        char value[24], key[12];
        std::snprintf(value, sizeof value, "%ld", store[size_t(b - 1)]);
        std::snprintf(key, sizeof key, "%d", b);
        StreamAddLocalUpdateGlobal(c.stream_tag, c.instance, variable.c_str(), kind.c_str(), value,
                                   pin.c_str(), key);
    }
}
