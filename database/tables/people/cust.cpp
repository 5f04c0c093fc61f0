// The customer table module (see cust.h).
//
// Look-ups fill the key fields of the record buffer, find, and compare the
// record reached with what they searched, since a find stops on the first
// record at or after the key. Over the server link the record never comes
// back, so nothing could be compared: look-ups answer not found and the
// rename walk ends at once, without a request (lookup_possible).
#include "database/tables/people/cust.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_members.h"
#include "database/tables/core/table_template.h"
#include "database/tables/messages/bann.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"

namespace {

struct cust_table : table_traits {
    static constexpr int database = CUST_DATABASE;
    static constexpr int record_size = CUST_RECORD_SIZE;
    static constexpr const char* config_key = "CUSTISAM";
    static constexpr const char* prefix = "db_cust_";
    static inline table_state state{};
};
using cust = table_accessor<cust_table>;

// The stored width of every number field.
constexpr int kNumberSize = 11;
// Rows of the call-type list that the emergency test and the phone-group
// test name.
constexpr int kRowExtremeEmergency = 9;
constexpr int kRowCodedEmergency = 10;
constexpr int kRowEmergency = 11;
constexpr int kRowVoiceMail = 1;
constexpr int kPhoneGroupRows[] = {20, 18, 19};

// Placeholder addressees of a message that the customer's owner replaces.
constexpr const char* kSenderPlaceholders[] = {"SENDER    ", "AUTO ADDR ", "AUTOADDR  ",
                                               "CHOOSE    "};

cust_editing g_edit{};

_cust* R() {
    return static_cast<_cust*>(cust::st().record);
}

bool own(const _cust& c) {
    return std::strncmp(c.res_id, db_system_code, sizeof c.res_id) == 0;
}

void put_code(_cust& c) {
    std::memcpy(c.res_id, db_system_code, sizeof c.res_id);
}

// The first number (the first ten characters) and the extension (the text
// from its twelfth character on, leading blanks skipped) of a number text,
// both normalised.
void split_number_text(const char* text, char (&first)[kNumberSize], char (&third)[kNumberSize]) {
    const char* t = text ? text : "";
    char head[11];
    string_copy_max(head, t, sizeof head);
    normalize_dial_number(first, kNumberSize, head);
    const char* rest = std::strlen(t) > 11 ? string_skip_blanks(t + 11) : "";
    normalize_dial_number(third, kNumberSize, rest);
}

// One look-up: select the key, put the system code, fill the key fields,
// find and test the record reached. 1 found, 0 not.
template <class Fill, class Match>
int find_customer(int key, Fill fill, Match match) {
    if (!R() || !cust::lookup_possible()) return 0;
    // The key comes first: a failed selection restarts the table, which
    // moves a record into the buffer.
    cust::setkey(key);
    _cust& c = *R();
    put_code(c);
    fill(c);
    return cust::lookup([&](const char*) { return match(c); }) > 0 ? 1 : 0;
}

// Looks up the caller of two normalised numbers (key 2, the first number and
// the system code compared): false when unknown, else true with the
// emergency row of its call type in row (-1 for any other type).
bool emergency_class(const char (&first)[kNumberSize], const char (&second)[kNumberSize],
                     int& row) {
    row = -1;
    const int found = find_customer(
        2,
        [&](_cust& c) {
            std::memcpy(c.dcu_number1, first, sizeof first);
            std::memcpy(c.dcu_number2, second, sizeof second);
            c.dcu_last_upper[0] = 0;
        },
        [&](const _cust& c) { return own(c) && tables::same(c.dcu_number1, first); });
    if (!found) return false;
    for (int r : {kRowEmergency, kRowExtremeEmergency, kRowCodedEmergency})
        if (std::strncmp(R()->dcu_call_type, cust_call_types[r], 12) == 0) row = r;
    return true;
}

// Fields of the editing set that are copied as they stand, both ways.
struct copied_field {
    size_t edit;
    size_t record;
    int width;
};
#define TG_CUST_COPY(e, r) \
    { offsetof(cust_editing, e), offsetof(_cust, r), int(sizeof(_cust::r)) }
constexpr copied_field kCopied[] = {
    TG_CUST_COPY(text_53, dcu_text_53),     TG_CUST_COPY(text_105, dcu_text_105),
    TG_CUST_COPY(text_136, dcu_text_136),   TG_CUST_COPY(text_159, dcu_text_159),
    TG_CUST_COPY(text_162, dcu_text_162),   TG_CUST_COPY(text_173, dcu_text_173),
    TG_CUST_COPY(call_type, dcu_call_type), TG_CUST_COPY(text_286, dcu_text_286),
    TG_CUST_COPY(text_388, dcu_text_388),   TG_CUST_COPY(text_520, dcu_text_520),
    TG_CUST_COPY(text_552, dcu_text_552),
};
// Fields stored upper-cased and blank-padded to their width.
constexpr copied_field kUpper[] = {
    TG_CUST_COPY(message, dcu_message),
    TG_CUST_COPY(directory, dcu_directory),
    TG_CUST_COPY(emergency_directory, dcu_emergency_directory),
    TG_CUST_COPY(organisation, dcu_organisation),
    TG_CUST_COPY(site, dcu_site),
    TG_CUST_COPY(room, dcu_room),
};
#undef TG_CUST_COPY

char* edit_at(size_t offset) {
    return reinterpret_cast<char*>(&g_edit) + offset;
}
char* record_at(size_t offset) {
    return reinterpret_cast<char*>(R()) + offset;
}

// A stored number without its leading blanks.
template <size_t N>
void number_to_edit(char (&edit)[N], const char (&field)[kNumberSize]) {
    char copy[kNumberSize];
    string_copy_max(copy, field, sizeof copy);
    string_copy_max(edit, string_skip_blanks(copy), int(N));
}

}  // namespace

const char* const cust_call_types[CUST_CALL_TYPE_COUNT + 1] = {
    "VOICE MENU  ", "VOICE MAIL  ", "DATA MODE   ", "LEAVE MESG  ", "LVMSG HANGUP", "MSG MENU    ",
    "MSG HANGUP  ", "HANGUP      ", "DONT ANSWER ", "EXTRM EMERG ", "CODED EMERG ", "EMERGENCY   ",
    "FAX MESSAGE ", "AUTO ATTEND ", "DID         ", "TAP         ", "REPORT OK   ", "REPORT HELP ",
    "PHONE GROUP ", "PHONE CONF  ", "PHONE TREE  ", "RECORD PLAY ", nullptr,
};

_cust* db_cust_record() {
    return R();
}

TG_DEFINE_MEMBERS(db_cust_, cust)

int db_cust_add() {
    return cust::add();
}
int db_cust_next_raw_local() {
    return cust::next_raw_local();
}
int db_cust_start_raw_local() {
    return cust::start_raw_local();
}

// ---- numbers ----

char* keep_dial_digits(char* output, int n, const char* text) {
    if (!output) return output;
    int kept = 0;
    for (const char* p = text ? text : ""; *p && kept < n; ++p)
        if ((*p >= '0' && *p <= '9') || *p == '*') output[kept++] = *p;
    output[kept] = 0;
    return output;
}

char* normalize_dial_number(char* output, int n, const char* text) {
    if (n < 1) return output;
    std::string kept(size_t(n) + 1, '\0');
    keep_dial_digits(kept.data(), n, text);
    char* to = output ? output : const_cast<char*>(text);
    if (!to) return to;
    return string_right_justify(to, kept.c_str(), n);
}

// ---- look-ups ----

int db_cust_pair_exists(const char* first_number, const char* second_number) {
    char first_cut[11], second_cut[11];
    string_copy_max(first_cut, first_number ? first_number : "", sizeof first_cut);
    string_copy_max(second_cut, second_number ? second_number : "", sizeof second_cut);
    char first[kNumberSize], second[kNumberSize];
    normalize_dial_number(first, kNumberSize, first_cut);
    normalize_dial_number(second, kNumberSize, second_cut);
    if (!string_has_text(first, kNumberSize)) return 0;
    return find_customer(
        2,
        [&](_cust& c) {
            std::memcpy(c.dcu_number1, first, sizeof first);
            std::memcpy(c.dcu_number2, second, sizeof second);
            c.dcu_last_upper[0] = 0;
        },
        [&](const _cust& c) {
            return own(c) && tables::same(c.dcu_number1, first) &&
                   tables::same(c.dcu_number2, second);
        });
}

int db_cust_number_exists(const char* number_text) {
    char first[kNumberSize], third[kNumberSize];
    split_number_text(number_text, first, third);
    if (!string_has_text(first, kNumberSize)) return 0;
    return find_customer(
        4,
        [&](_cust& c) {
            std::memcpy(c.dcu_number1, first, sizeof first);
            std::memcpy(c.dcu_number3, third, sizeof third);
        },
        [&](const _cust& c) {
            return tables::same(c.dcu_number1, first) && tables::same(c.dcu_number3, third);
        });
}

int db_cust_find_number(const char* number) {
    if (!number || !string_has_text(number, int(std::strlen(number)) + 1)) return 0;
    char second[kNumberSize], first[kNumberSize];
    normalize_dial_number(second, kNumberSize, number);
    string_copy_pad(first, "", sizeof first);
    return find_customer(
        3,
        [&](_cust& c) {
            std::memcpy(c.dcu_number2, second, sizeof second);
            std::memcpy(c.dcu_number1, first, sizeof first);
            c.dcu_last_upper[0] = 0;
        },
        [&](const _cust& c) {
            return own(c) && tables::same(c.dcu_number2, second) &&
                   tables::same(c.dcu_number1, first);
        });
}

int CustomerEmergencyNumber(const char* first_number, const char* second_number) {
    char first[kNumberSize], second[kNumberSize];
    normalize_dial_number(first, kNumberSize, first_number);
    normalize_dial_number(second, kNumberSize, second_number);
    log_printf(3, 2, "", "CustomerEmergencyNumber %s %s", first, second);
    int row = -1;
    if (emergency_class(first, second, row)) return row;
    // An unknown caller takes the class of the configured stand-in for
    // callers without a caller id, when one is configured.
    char unknown[11];
    if (config_get_key(nullptr, "CALLERID_UNKNOWN_NUMBER", unknown, sizeof unknown) != 0) return -1;
    normalize_dial_number(first, kNumberSize, unknown);
    string_copy_pad(second, "", sizeof second);
    emergency_class(first, second, row);
    return row;
}

int db_cust_phone_group_exists(int trace) {
    if (!R()) return 0;
    for (int row : kPhoneGroupRows) {
        const char* type = cust_call_types[row];
        if (trace) std::printf("Searching for %s\n", type);
        if (find_customer(
                5, [&](_cust& c) { tables::put(c.dcu_call_type, type); },
                [&](const _cust& c) { return own(c) && tables::same_as(c.dcu_call_type, type); }))
            return 1;
        if (trace) std::printf("Currency %ld\n", long(db_cust_getcur()));
    }
    return 0;
}

// ---- maintenance ----

int db_cust_add_voice_mail(const char* last_name, const char* first_name, const char* number_text,
                           const char* owner_pin) {
    if (!R()) return 0;
    _cust& c = *R();
    put_code(c);
    string_copy_pad_upper(c.dcu_last_upper, last_name ? last_name : "", sizeof c.dcu_last_upper);
    string_copy_pad_upper(c.dcu_first_upper, first_name ? first_name : "",
                          sizeof c.dcu_first_upper);
    split_number_text(number_text, c.dcu_number1, c.dcu_number3);
    string_copy_max(c.dcu_voice_owner, owner_pin ? owner_pin : "", sizeof c.dcu_voice_owner);
    string_copy_max(c.dcu_owner_pin, owner_pin ? owner_pin : "", sizeof c.dcu_owner_pin);
    tables::put(c.dcu_last_call, "");
    tables::put(c.dcu_number2, "");
    tables::put(c.dcu_call_type, cust_call_types[kRowVoiceMail]);
    return db_cust_add();
}

int db_cust_rename_message(const char* old_directory, const char* old_name,
                           const char* new_directory, const char* new_name) {
    const char* od = old_directory ? old_directory : "";
    const char* on = old_name ? old_name : "";
    const char* nd = new_directory ? new_directory : "";
    const char* nn = new_name ? new_name : "";
    // Each rewrite would match again: nothing to do for the same pair.
    if (std::strcmp(od, nd) == 0 && std::strcmp(on, nn) == 0) return 0;
    if (!R() || !cust::lookup_possible()) return 0;
    _cust& c = *R();
    std::memset(&c, 0, sizeof c);
    put_code(c);
    int r = db_cust_find();
    while (r > 0) {
        if (!own(c)) return std::strncmp(c.res_id, db_system_code, sizeof c.res_id) < 0 ? -1 : 1;
        if (std::strncmp(c.dcu_directory, od, sizeof c.dcu_directory) == 0 &&
            std::strncmp(c.dcu_message, on, sizeof c.dcu_message) == 0) {
            string_copy_max(c.dcu_directory, nd, sizeof c.dcu_directory);
            string_copy_max(c.dcu_message, nn, sizeof c.dcu_message);
            db_cust_write();
        }
        r = db_cust_next();
    }
    return r;
}

int db_cust_apply_sender_default() {
    _bann* m = db_bann_record();
    if (!m || !R()) return 0;
    for (const char* placeholder : kSenderPlaceholders) {
        if (std::strncmp(m->dbn_pin, placeholder, sizeof m->dbn_pin) != 0) continue;
        std::memcpy(m->dbn_pin, R()->dcu_owner_pin, sizeof m->dbn_pin);
        return 1;
    }
    return 0;
}

// ---- editing field set ----

cust_editing& cust_editing_fields() {
    return g_edit;
}

void cust_fields_from_record() {
    if (!R()) return;
    const _cust& c = *R();
    string_copy_max(g_edit.last_name, c.dcu_last, sizeof g_edit.last_name);
    string_copy_max(g_edit.first_name, c.dcu_first, sizeof g_edit.first_name);
    number_to_edit(g_edit.number1, c.dcu_number1);
    number_to_edit(g_edit.number2, c.dcu_number2);
    number_to_edit(g_edit.number3, c.dcu_number3);
    string_copy_max(g_edit.owner_pin, c.dcu_owner_pin, sizeof g_edit.owner_pin);
    string_copy_max(g_edit.voice_owner, c.dcu_voice_owner, sizeof g_edit.voice_owner);
    for (const copied_field& f : kCopied)
        string_copy_max(edit_at(f.edit), record_at(f.record), f.width);
    for (const copied_field& f : kUpper)
        string_copy_max(edit_at(f.edit), record_at(f.record), f.width);
    g_edit.last_call[0] = 0;
    if (string_has_text(c.dcu_last_call, sizeof c.dcu_last_call)) {
        char date[16] = "", time[16] = "";
        datetime_from_dtsec("DD-SSS-YY", "HH:MM am", nullptr, date, time, c.dcu_last_call);
        std::snprintf(g_edit.last_call, sizeof g_edit.last_call, "%s %s", date, time);
    }
}

void cust_fields_to_record() {
    if (!R()) return;
    _cust& c = *R();
    put_code(c);
    string_copy_pad(c.dcu_last, g_edit.last_name, sizeof c.dcu_last);
    string_copy_pad_upper(c.dcu_last_upper, g_edit.last_name, sizeof c.dcu_last_upper);
    string_copy_pad(c.dcu_first, g_edit.first_name, sizeof c.dcu_first);
    string_copy_pad_upper(c.dcu_first_upper, g_edit.first_name, sizeof c.dcu_first_upper);
    for (char* number : {g_edit.number1, g_edit.number2, g_edit.number3})
        normalize_dial_number(nullptr, kNumberSize, number);
    std::memcpy(c.dcu_number1, g_edit.number1, kNumberSize);
    std::memcpy(c.dcu_number2, g_edit.number2, kNumberSize);
    std::memcpy(c.dcu_number3, g_edit.number3, kNumberSize);
    for (const copied_field& f : kUpper) {
        string_copy_pad_upper(record_at(f.record), edit_at(f.edit), f.width);
        string_copy_max(edit_at(f.edit), record_at(f.record), f.width);
    }
    string_copy_pad(c.dcu_voice_owner, g_edit.voice_owner, sizeof c.dcu_voice_owner);
    string_copy_pad(c.dcu_owner_pin, g_edit.owner_pin, sizeof c.dcu_owner_pin);
    for (const copied_field& f : kCopied)
        string_copy_max(record_at(f.record), edit_at(f.edit), f.width);
}
