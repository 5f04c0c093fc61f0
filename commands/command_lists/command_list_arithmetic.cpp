// Command-list arithmetic and answer formatting (see
// command_list_arithmetic.h).
//
// Operands are read once into small records (value, conversion code, where it
// came from) so that the date cases of each operation are one table of rows.
// Integer work is done on the 32-bit values the stored lines have always
// meant, in 64 bits, and cut back to 32 bits: an overflowing sum wraps as it
// did, and no division can trap.
#include "commands/command_lists/command_list_arithmetic.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/list.h"
#include "database/tables/system/wtc.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/message_launch.h"
#include "messages/message_times.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"
#include "messages/variable_definitions.h"
#include "messages/variable_references.h"
#include "messages/variable_scope.h"

namespace {

constexpr int kValueSize = 51;
constexpr int kDate = 12, kTime = 13, kDateTime = 14, kNumber = 15;

struct operand {
    char value[kValueSize] = "";
    char name[21] = "";
    char kind[21] = "";
    char pin[12] = "";
    int code = 0;  // conversion code of its kind, 0 for a literal
    bool defined = false;
    bool personal = false;
    long stream_record = 0;  // the stream record that holds it, 0 when none
    bool converted = false;  // a date-time text turned into dtsec
};

// The definition of the name into the operand; false when it has none.
bool define(operand& o, const char* name) {
    if (ListFindVariable(name) <= 0 || !db_list_record()) return false;
    const _list* l = db_list_record();
    string_copy_max(o.name, name, sizeof o.name);
    string_copy_max(o.kind, l->dls_var_kind, sizeof o.kind);
    string_trim_blanks(o.kind);
    o.code = ListVariableConversionCode(o.kind);
    o.personal = l->dls_scope == 3 || l->dls_scope == 4;
    o.defined = true;
    return true;
}

// Reads a defined operand's value: personal values from their store, others
// from the stream's chain variables, else from the chain array.
void read_defined(operand& o, long stream, bool use_array) {
    if (o.personal) {
        StreamReadVariable(stream, o.name, o.value, kValueSize, o.pin);
        return;
    }
    if (StreamReadChainVariables(stream, o.name, o.value, kValueSize, o.pin) == 1) {
        o.stream_record = db_forw_getcur();
    } else if (use_array) {
        string_copy_max(o.value, VariableArrayValue(chain_variables(), o.name), kValueSize);
    }
    if (o.code == kDateTime && std::strchr(o.value, ':')) {
        ListFindVariable(o.name);  // the conversion reads the definition in the buffer
        o.converted = VariableConvertDtsecText(o.value) == 1;
    }
}

// The 32-bit value of a text's leading number.
int32_t number(const char* text) {
    return int32_t(std::strtol(text, nullptr, 10));
}

// The dtsec of a "DD-SSS-YY" date at a "HH:MM am" time (null: now); false
// when the date or the time cannot be read, which no number stands for (0
// would be 1980).
bool dtsec_at(const char* date, const char* time, long& value) {
    char out[12] = "";
    char now[16] = "";
    if (!time) {
        datetime_format_now(now, "HH:MM am");
        time = now;
    }
    if (!datetime_to_dtsec("DD-SSS-YY", "HH:MM am", date, time, out)) return false;
    value = std::atol(out);
    return true;
}

void date_text(long dtsec, char* out, int size, bool with_time) {
    char value[12], day[16] = "", date[16] = "", time[16] = "";
    std::snprintf(value, sizeof value, "%11ld", dtsec);
    datetime_from_dtsec("DD-SSS-YY", "HH:MM am", day, date, time, value);
    if (with_time)
        std::snprintf(out, size_t(size), "%s %s", date, time);
    else
        string_copy_max(out, date, size);
}

}  // namespace

long command_list_integer_operation(long a, long b, int operation) {
    const int64_t x = int32_t(a), y = int32_t(b);
    int64_t r = 0;
    switch (operation) {
        case 1:
            r = x + y;
            break;
        case 2:
            r = x - y;
            break;
        case 3:
            r = x * y;
            break;
        // Division and remainder in 64 bits: -2147483648 / -1 fits there, and
        // its quotient has no 32-bit answer, so it gives 0 like a division by 0.
        case 4:
            r = y == 0 ? 0 : x / y;
            break;
        case 5:
            r = y == 0 ? 0 : x % y;
            break;
        default:
            return 0;
    }
    if (operation == 4 && (r > INT32_MAX || r < INT32_MIN)) return 0;
    return int32_t(uint32_t(uint64_t(r)));  // sums and products wrap in 32 bits
}

int addbtoa(long stream, const char* a_text, const char* b_text, const char* d_text,
            int operation) {
    const std::string a_name = field_text(a_text, std::string_view::npos), b_name = field_text(b_text, std::string_view::npos), d_name = field_text(d_text, std::string_view::npos);
    operand a, b;
    if (define(a, a_name.c_str()))
        read_defined(a, stream, true);
    else
        string_copy_max(a.value, a_name.c_str(), kValueSize);
    if (define(b, b_name.c_str()))
        read_defined(b, stream, false);
    else
        string_copy_max(b.value, b_name.c_str(), kValueSize);

    // The destination: D when it is defined, else A itself.
    operand d;
    bool add_new = false;
    bool personal = a.personal;
    if (define(d, d_name.c_str())) {
        personal = d.personal;
        if (!d.personal) {
            char value[kValueSize], pin[12];
            if (StreamReadChainVariables(stream, d.name, value, kValueSize, pin) == 1)
                d.stream_record = db_forw_getcur();
            else
                add_new = true;
        }
    } else {
        d = a;
        d.code = 0;
    }
    const int ca = a.code, cb = b.code, cd = d.code;
    const bool a_plain = ca == 0 || ca == kNumber, b_plain = cb == 0 || cb == kNumber;

    char result[kValueSize] = "0";
    long r = 0;
    bool as_date = false;
    if (operation == 1 || operation == 2) {
        const int sign = operation == 1 ? 1 : -1;
        // A date (or its time) that cannot be read has no sum: the
        // destination keeps its value rather than take one from 1980.
        const char* unread = nullptr;
        auto at = [&](const char* date, const char* time) {
            long value = 0;
            if (!dtsec_at(date, time, value)) unread = date;
            return value;
        };
        if (ca == kDate && b_plain) {
            r = at(a.value, nullptr) + sign * number(b.value);
            as_date = cd == kDate;
        } else if (ca == kDate && cb == kTime) {
            r = cd == kDateTime
                    ? at(a.value, b.value)
                    : command_list_integer_operation(number(a.value), number(b.value), operation);
        } else if (ca == kTime && cb == kDate) {
            r = cd == kDateTime
                    ? at(b.value, a.value)
                    : command_list_integer_operation(number(a.value), number(b.value), operation);
        } else if (cb == kDate && a_plain) {
            r = operation == 1 ? at(b.value, nullptr) + number(a.value)
                               : at(b.value, nullptr) - number(a.value);
        } else {
            r = command_list_integer_operation(number(a.value), number(b.value), operation);
        }
        if (unread) {
            log_printf(3, 1, "", "addbtoa() cannot read the date %s for %s", unread,
                       d.name[0] ? d.name : a.name);
            return 0;
        }
        if (as_date)
            date_text(r, result, sizeof result, false);
        else
            std::snprintf(result, sizeof result, "%ld", r);
    } else if (operation >= 3 && operation <= 5) {
        r = command_list_integer_operation(number(a.value), number(b.value), operation);
        std::snprintf(result, sizeof result, "%ld", r);
    } else {
        log_printf(3, 1, "", "Unknown case for addbtoa() %d", operation);
    }
    if (a.converted) date_text(std::atol(result), result, sizeof result, true);

    // Store the result.
    if (add_new) {
        StreamAddLocalUpdateGlobal("", stream, d.name, d.kind, result, a.pin, "");
        launch_decode_set(d.name, d.kind, result, a.pin);
        chain_decode_set(d.name, d.kind, result, a.pin);
    } else if (personal) {
        StreamAddLocalUpdateGlobal("", stream, d.name, d.kind, result, a.pin, "");
    } else if (d.stream_record > 0 && db_forw_setcur(int(d.stream_record)) > 0) {
        _forw* f = db_forw_record();
        std::memset(f->dfw_value, ' ', sizeof f->dfw_value - 1);
        std::memcpy(f->dfw_value, result, std::min(std::strlen(result), size_t(50)));
        f->dfw_value[sizeof f->dfw_value - 1] = 0;
        db_forw_write();
    }
    VariableArraySetValue(launch_variables(), d.name, result);
    VariableArraySetValue(chain_variables(), d.name, result);
    return 0;
}

int VariableIsGlobalWithList(const char* name) {
    if (ListFindVariable(name) <= 0 || !db_list_record()) return 0;
    const _list* l = db_list_record();
    return l->dls_scope == 2 && string_has_text(l->dls_list2, sizeof l->dls_list2) ? 1 : 0;
}

void answer_decode_format_message_and_save(int command) {
    _bann* b = db_bann_record();
    if (!b) return;
    const long stream = b->dbn_stream;
    VariableArraysClear();
    StreamReadLaunchVariables(stream, nullptr, nullptr, 0, nullptr);
    StreamReadAnswerVariables(stream, nullptr, nullptr, 0);
    char recipient[12] = "";
    string_copy_max(recipient, b->dbn_pin, sizeof recipient);
    VariableResolveSender(recipient);
    VariableSetResponderPin(recipient);
    char group[32] = "";
    string_copy_max(group, b->dbn_sign_group, sizeof b->dbn_sign_group);
    LaunchVariableSetDestin(group);
    char launched_by[12] = "";
    string_copy_max(launched_by, b->dbn_launched_by, sizeof launched_by);
    launch_hook_message(0, launched_by, 0, stream);
    BannerStoreMessageText(nullptr, nullptr, nullptr, nullptr);
    // "WS", "df" and "re" format once.
    static const int kOnce[] = {int(WtcCommand::WS), int(WtcCommand::df), int(WtcCommand::re)};
    bool once = false;
    for (int c : kOnce) once = once || c == command;
    if (!once) {
        launch_hook_message(1, launched_by, 0, stream);
        BannerStoreMessageText(nullptr, nullptr, nullptr, nullptr);
    }
    launch_hook_end(1, 0);
    if (db_bann_write() <= 0)
        log_printf(3, 2, "", "---> ERROR %d %d IN UPDATE answer_decode_format_message_and_save",
                   db_bann_seterror(), errno);
}
