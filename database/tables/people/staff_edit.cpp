// The staff editing field set, user creation and the password log-in (see
// staff_edit.h).
//
// The text fields that the set moves one to one are rows of kTextRows: the
// editing item, the record field, the change made on store and the step of
// the store that writes them. Load and store walk the same rows, so one
// table says how a field travels both ways; the names, PIN and password,
// which also fill keypad-digit copies, are moved by hand beside them.
#include "database/tables/people/staff_edit.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>

#include "database/records/syspa_record.h"
#include "database/system_switches.h"
#include "database/tables/core/field_util.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_support.h"
#include "database/tables/people/sort.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/people/staff_vocabulary.h"
#include "database/tables/system/syspa.h"
#include "database/tables/voice/voice.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"

namespace {

staff_editing g_edit{};
// The device letter of staff_edit_device_id; nothing in this library sets it.
char g_device_letter = 0;

// The failed log-in count is one byte: it stops at its largest value, and a
// limit above it locks there.
constexpr int kMaxFailedLogins = 255;
constexpr long long kSecondsPerDay = 86400;
// A password time of 2 marks a password that has to be changed.
constexpr int32_t kPasswordExpiredMark = 2;
// The SYSADMIN user's creation value is copied for these copy modes.
constexpr int kCopyModes[] = {1, 2};

// How a field changes on its way into the record.
enum class on_store { as_entered, upper, upper_in_mode, strip_one, email };
// The step of StaffStoreEditFields that writes a row: always (the first
// step), or with the full store when the quick flag is clear.
enum class step { always, full };

struct text_row {
    size_t edit;
    size_t record;
    int width;  // the record field's width
    on_store change;
    step when;
    bool load;  // the editing item is loaded from this field
};
#define TG_ROW(e, r, c, w, l)                                                                 \
    {                                                                                         \
        offsetof(staff_editing, e), offsetof(_staff, r), int(sizeof(_staff::r)), on_store::c, \
            step::w, l                                                                        \
    }
constexpr text_row kTextRows[] = {
    TG_ROW(short_name, dsf_short_name_typed, as_entered, always, true),
    TG_ROW(short_name, dsf_short_name, upper, always, false),
    TG_ROW(name_addition, dsf_name_addition, upper, always, true),
    TG_ROW(device1, dsf_device1, upper, always, true),
    TG_ROW(device2, dsf_device2, upper, always, true),
    TG_ROW(text_875, dsf_text_875, upper, always, true),
    TG_ROW(text_442, dsf_text_442, upper, always, true),
    TG_ROW(text_535, dsf_text_535, upper, always, true),
    TG_ROW(text_136, dsf_text_136, as_entered, always, true),
    TG_ROW(home_phone, dsf_home_phone, strip_one, always, true),
    TG_ROW(work_phone, dsf_work_phone, strip_one, always, true),
    TG_ROW(text_280, dsf_text_280, as_entered, always, true),
    TG_ROW(text_303, dsf_text_303, as_entered, always, true),
    TG_ROW(text_306, dsf_text_306, as_entered, always, true),
    TG_ROW(work_addition, dsf_work_addition, upper, always, true),
    TG_ROW(text_388, dsf_text_388, upper_in_mode, always, true),
    TG_ROW(text_90, dsf_text_90, as_entered, full, true),
    TG_ROW(alt_id, dsf_alt_id, as_entered, full, true),
    TG_ROW(text_116, dsf_text_116, as_entered, full, true),
    TG_ROW(text_581, dsf_text_581, as_entered, full, true),
    TG_ROW(cell_phone, dsf_cell_phone, strip_one, full, true),
    TG_ROW(email, dsf_email, email, full, true),
    TG_ROW(class_code, dsf_class, upper, full, true),
    TG_ROW(message_group, dsf_message_group, upper, full, true),
    TG_ROW(text_732, dsf_text_732, upper, full, true),
    TG_ROW(text_194, dsf_text_194, upper, full, true),
    TG_ROW(membership, dsf_membership, upper, full, true),
    TG_ROW(text_592, dsf_text_592, upper, full, true),
    TG_ROW(connection, dsf_connection, upper, full, true),
    TG_ROW(class_list, dsf_class_list, upper, full, true),
    TG_ROW(text_1000, dsf_text_1000, upper, full, true),
    TG_ROW(text_1031, dsf_text_1031, upper, full, true),
    TG_ROW(text_1068, dsf_text_1068, upper, full, true),
};
#undef TG_ROW

// The fields of the contact store, by record offset (their rows say how).
constexpr size_t kContactFields[] = {
    offsetof(_staff, dsf_class_list), offsetof(_staff, dsf_text_1000),
    offsetof(_staff, dsf_text_1031),  offsetof(_staff, dsf_text_1068),
    offsetof(_staff, dsf_email),      offsetof(_staff, dsf_text_90),
    offsetof(_staff, dsf_alt_id),     offsetof(_staff, dsf_text_116),
    offsetof(_staff, dsf_text_136),   offsetof(_staff, dsf_text_581),
    offsetof(_staff, dsf_cell_phone), offsetof(_staff, dsf_home_phone),
    offsetof(_staff, dsf_work_phone), offsetof(_staff, dsf_text_280),
    offsetof(_staff, dsf_text_303),   offsetof(_staff, dsf_text_306),
};

// Texts the options store writes whatever its flag, as entered.
struct short_row {
    size_t edit;
    size_t record;
    int width;
};
#define TG_SHORT(e, r) \
    { offsetof(staff_editing, e), offsetof(_staff, r), int(sizeof(_staff::r)) }
constexpr short_row kOptionTexts[] = {
    TG_SHORT(title, dsf_title),
    TG_SHORT(gender, dsf_gender),
    TG_SHORT(whiteboard, dsf_whiteboard),
    TG_SHORT(call_at, dsf_call_at),
    TG_SHORT(cell_option, dsf_cell_option),
    TG_SHORT(home_option, dsf_home_option),
    TG_SHORT(work_option, dsf_work_option),
    TG_SHORT(other_option, dsf_other_option),
    TG_SHORT(other_phone, dsf_other_phone),
};
#undef TG_SHORT

// The record bytes of the twenty editing option bytes, in their order.
constexpr size_t kOptionBytes[20] = {
    offsetof(_staff, dsf_opt_812[0]), offsetof(_staff, dsf_opt_920[3]),
    offsetof(_staff, dsf_opt_955),    offsetof(_staff, dsf_opt_987),
    offsetof(_staff, dsf_opt_812[1]), offsetof(_staff, dsf_opt_886[1]),
    offsetof(_staff, dsf_opt_812[2]), offsetof(_staff, dsf_opt_812[3]),
    offsetof(_staff, dsf_opt_896[0]), offsetof(_staff, dsf_opt_896[1]),
    offsetof(_staff, dsf_opt_896[2]), offsetof(_staff, dsf_opt_886[0]),
    offsetof(_staff, dsf_opt_920[0]), offsetof(_staff, dsf_opt_920[1]),
    offsetof(_staff, dsf_opt_920[2]), offsetof(_staff, dsf_opt_807),
    offsetof(_staff, dsf_opt_763),    offsetof(_staff, dsf_opt_886[2]),
    offsetof(_staff, dsf_opt_896[3]), offsetof(_staff, dsf_opt_1099),
};

// The text fields the blank-pad pass pads: the field and the width padded.
struct padded_field {
    size_t record;
    int width;
};
constexpr padded_field kPaddedFields[] = {
    {offsetof(_staff, dsf_password), 11},
    {offsetof(_staff, dsf_short_name), 11},
    {offsetof(_staff, dsf_device1), 11},
    {offsetof(_staff, dsf_pin), 11},
    {offsetof(_staff, dsf_last_name), 19},
    {offsetof(_staff, dsf_first_name), 18},
    {offsetof(_staff, dsf_text_90), 12},
    {offsetof(_staff, dsf_class), 4},
    {offsetof(_staff, dsf_home_phone), 11},
    {offsetof(_staff, dsf_work_phone), 16},
    {offsetof(_staff, dsf_text_194), 16},
    {offsetof(_staff, dsf_password_keys), 11},
    {offsetof(_staff, dsf_pin_keys), 11},
    {offsetof(_staff, dsf_last_name_keys), 19},
    {offsetof(_staff, dsf_first_name_keys), 18},
    {offsetof(_staff, dsf_sign_group), 31},
    {offsetof(_staff, dsf_reports_to), 11},
    {offsetof(_staff, dsf_work_addition), 16},
    {offsetof(_staff, dsf_text_388), 11},
    {offsetof(_staff, dsf_group2), 31},
    {offsetof(_staff, dsf_message_group), 31},
    {offsetof(_staff, dsf_text_535), 31},
    {offsetof(_staff, dsf_first_name_typed), 18},
    {offsetof(_staff, dsf_last_name_typed), 19},
    {offsetof(_staff, dsf_short_name_typed), 11},
    {offsetof(_staff, dsf_text_732), 31},
    {offsetof(_staff, dsf_device2), 11},
    {offsetof(_staff, dsf_text_875), 11},
    {offsetof(_staff, dsf_alt_id), 21},
    {offsetof(_staff, dsf_membership), 31},
};

_staff* S() {
    return db_staff_record();
}
char* edit_at(size_t offset) {
    return reinterpret_cast<char*>(&g_edit) + offset;
}
char* record_at(size_t offset) {
    return reinterpret_cast<char*>(S()) + offset;
}

// Writes a text into a record field with the row's change, blank-padded.
void store_text(char* field, int width, const char* text, on_store change) {
    switch (change) {
        case on_store::as_entered:
            string_copy_pad(field, text, width);
            break;
        case on_store::upper:
            string_copy_pad_upper(field, text, width);
            break;
        case on_store::upper_in_mode:
            if (system_use_upper_case())
                string_copy_pad_upper(field, text, width);
            else
                string_copy_pad(field, text, width);
            break;
        case on_store::strip_one:
            string_copy_pad(field, staff_strip_leading_one(text), width);
            break;
        case on_store::email: {
            std::string e(text);
            std::erase_if(e, [](char c) { return c == '"' || c == '`' || c == '\''; });
            string_copy_pad_lower(field, e.c_str(), width);
            break;
        }
    }
}

void store_row(const text_row& r) {
    store_text(record_at(r.record), r.width, edit_at(r.edit), r.change);
}

// A text field and its keypad-digit copy.
template <size_t N, size_t M>
void store_keys(char (&keys)[M], const char (&field)[N]) {
    char text[N + 1];
    string_copy_max(text, field, int(N));
    char digits[N + 1];
    phone_letters_to_digits(text, digits, sizeof digits);
    string_copy_pad(keys, digits, int(M));
}

// The password as it is stored: blank-padded, upper case in upper-case mode.
void stored_password(char (&out)[11], const char* text) {
    store_text(out, sizeof out, text, on_store::upper_in_mode);
}

void first_letter_upper(char* text) {
    text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
}

// Two texts of at most n bytes are equal up to their NUL: compared in time
// that does not depend on where they differ.
bool same_secret(const char* a, const char* b, size_t n) {
    unsigned char diff = 0;
    bool a_ended = false, b_ended = false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = a_ended ? 0 : static_cast<unsigned char>(a[i]);
        const unsigned char y = b_ended ? 0 : static_cast<unsigned char>(b[i]);
        diff |= x ^ y;
        a_ended = a_ended || x == 0;
        b_ended = b_ended || y == 0;
    }
    return diff == 0;
}

bool own(const _staff& s) {
    return std::strncmp(s.res_id, db_system_code, sizeof s.res_id) == 0;
}

void stamp_now(char (&field)[12]) {
    datetime_now_dtsec(field);
}

}  // namespace

staff_editing& staff_edit_fields() {
    return g_edit;
}

uint8_t* staff_edit_option(int record_byte) {
    for (int i = 0; i < 20; ++i)
        if (kOptionBytes[i] == size_t(record_byte)) return &g_edit.options[i];
    return nullptr;
}

int StaffLoadEditFields(int keep_voice, char* reports_to) {
    const _staff* s = S();
    if (!s) return 0;
    string_copy_max(g_edit.last_name, s->dsf_last_name_typed, sizeof g_edit.last_name);
    string_copy_max(g_edit.first_name, s->dsf_first_name_typed, sizeof g_edit.first_name);
    string_copy_max(g_edit.pin, s->dsf_pin, sizeof g_edit.pin);
    string_copy_max(g_edit.password, s->dsf_password, sizeof g_edit.password);
    string_copy_max(g_edit.sign_group, s->dsf_sign_group, sizeof g_edit.sign_group);
    string_copy_max(g_edit.group2, s->dsf_group2, sizeof g_edit.group2);
    for (const text_row& r : kTextRows)
        if (r.load) string_copy_max(edit_at(r.edit), record_at(r.record), r.width);
    for (const short_row& r : kOptionTexts)
        string_copy_max(edit_at(r.edit), record_at(r.record), r.width);
    for (int i = 0; i < 20; ++i)
        g_edit.options[i] = reinterpret_cast<const uint8_t*>(s)[kOptionBytes[i]];
    g_edit.int_568 = s->dsf_int_568;
    g_edit.user_limit = s->dsf_user_limit;
    g_edit.int_808 = s->dsf_int_808;
    staff_flags_from_mask(s->dsf_device_mask, g_edit.flags);
    if (reports_to) string_copy_max(reports_to, s->dsf_reports_to, 11);
    if (keep_voice == 0) {
        g_edit.max_voice_seconds = s->dsf_max_voice_seconds;
        g_edit.max_voice_messages = s->dsf_max_voice_messages;
        char pin[11];
        string_copy_max(pin, s->dsf_pin, sizeof pin);
        g_edit.voice_new = voice_count_user_messages(1, pin);
        g_edit.voice_saved = voice_count_user_messages(2, pin);
    }
    return db_staff_getcur();
}

void staff_store_edit_options(int store_bytes) {
    _staff* s = S();
    if (!s) return;
    if (store_bytes)
        for (int i = 0; i < 20; ++i)
            reinterpret_cast<uint8_t*>(s)[kOptionBytes[i]] = g_edit.options[i];
    for (const short_row& r : kOptionTexts)
        string_copy_max(record_at(r.record), edit_at(r.edit), r.width);
    s->dsf_device_mask = staff_mask_from_flags(g_edit.flags);
}

void staff_pad_text_fields() {
    if (!S()) return;
    for (const padded_field& f : kPaddedFields) string_pad_blanks(record_at(f.record), f.width);
}

void StaffStoreEditFields(int action, int reset, const char* reports_to, int quick, int full) {
    _staff* s = S();
    if (!s) return;
    std::memcpy(s->res_id, db_system_code, sizeof s->res_id);
    first_letter_upper(g_edit.last_name);
    first_letter_upper(g_edit.first_name);
    store_text(s->dsf_last_name_typed, sizeof s->dsf_last_name_typed, g_edit.last_name,
               on_store::as_entered);
    store_text(s->dsf_last_name, sizeof s->dsf_last_name, g_edit.last_name, on_store::upper);
    store_keys(s->dsf_last_name_keys, s->dsf_last_name);
    store_text(s->dsf_first_name_typed, sizeof s->dsf_first_name_typed, g_edit.first_name,
               on_store::as_entered);
    store_text(s->dsf_first_name, sizeof s->dsf_first_name, g_edit.first_name, on_store::upper);
    store_keys(s->dsf_first_name_keys, s->dsf_first_name);
    for (const text_row& r : kTextRows)
        if (r.when == step::always) store_row(r);
    store_text(s->dsf_pin, sizeof s->dsf_pin, g_edit.pin, on_store::upper_in_mode);
    store_keys(s->dsf_pin_keys, s->dsf_pin);
    string_copy_pad(s->dsf_reports_to, reports_to ? reports_to : "", sizeof s->dsf_reports_to);

    if (reset) {
        stamp_now(s->dsf_date_stamp);
        tables::put(s->dsf_text_473, "");
    } else if (action == 0 || action == 2) {
        stamp_now(s->dsf_date_stamp);
    }

    if (full == 1) {
        char password[11];
        stored_password(password, g_edit.password);
        if (action == 0) {
            s->dsf_status = 0;
            s->dsf_opt_889 = 3;
            s->dsf_opt_860 = 3;
            s->dsf_int_848 = 0;
            s->dsf_int_996 = 0;
            tables::empty(s->dsf_access_dtsec);
            const _syspa* sp = db_syspa_record();
            const bool copy = sp && std::find(std::begin(kCopyModes), std::end(kCopyModes),
                                              int(sp->staff_copy_mode)) != std::end(kCopyModes);
            s->dsf_sysadmin_value = copy ? staff_sysadmin_value() : STAFF_SYSADMIN_DEFAULT;
            s->dsf_opt_807 = 1;
            string_copy_max(s->dsf_call_at, "W", sizeof s->dsf_call_at);
            tables::empty(s->dsf_reports_to);
            StaffSetPassword(nullptr, 0);
            s->dsf_opt_861 = 0;
            s->dsf_opt_863 = 0;
        } else if (std::strncmp(s->dsf_password, password, sizeof password) != 0) {
            s->dsf_password_time = int32_t(tables::now_seconds());
        }
        s->dsf_failed_logins = 0;
        if (quick) {
            if (action == 0) {
                string_copy_max(s->dsf_class, "CST", sizeof s->dsf_class);
                for (char* f : {s->dsf_text_90, s->dsf_message_group, s->dsf_text_116,
                                s->dsf_text_194, s->dsf_text_581, s->dsf_cell_phone,
                                s->dsf_text_592, s->dsf_connection, s->dsf_text_732})
                    f[0] = 0;
                tables::put(s->dsf_alt_id, "");
                tables::put(s->dsf_membership, "");
                tables::put(s->dsf_email, "");
                tables::put(s->dsf_class_list, "");
                tables::put(s->dsf_text_1000, "");
                tables::put(s->dsf_text_1068, "");
                tables::put(s->dsf_text_1031, "");
                s->dsf_int_568 = 0;
                s->dsf_user_limit = 0;
                staff_default_voice_limits();
            }
        } else {
            for (const text_row& r : kTextRows)
                if (r.when == step::full) store_row(r);
            s->dsf_max_voice_seconds = g_edit.max_voice_seconds;
            s->dsf_max_voice_messages = g_edit.max_voice_messages;
            s->dsf_int_568 = g_edit.int_568;
            s->dsf_user_limit = g_edit.user_limit;
            s->dsf_int_808 = g_edit.int_808;
        }
        std::memcpy(s->dsf_password, password, sizeof password);
        store_keys(s->dsf_password_keys, s->dsf_password);
        string_to_upper(g_edit.sign_group);
        string_copy_pad(s->dsf_sign_group, g_edit.sign_group, sizeof s->dsf_sign_group);
        string_copy_pad(s->dsf_group2, g_edit.group2, sizeof s->dsf_group2);
        staff_store_edit_options(1);
    }
    staff_pad_text_fields();
    staff_gender_from_title();
}

int StaffStoreContactFields(const char* reports_to) {
    _staff* s = S();
    if (!s) return 0;
    string_copy_pad(s->dsf_reports_to, reports_to ? reports_to : "", sizeof s->dsf_reports_to);
    for (size_t field : kContactFields)
        for (const text_row& r : kTextRows)
            if (r.record == field) store_row(r);
    store_text(s->dsf_password, sizeof s->dsf_password, g_edit.password, on_store::upper_in_mode);
    store_text(s->dsf_sign_group, sizeof s->dsf_sign_group, g_edit.sign_group, on_store::upper);
    store_text(s->dsf_group2, sizeof s->dsf_group2, g_edit.group2, on_store::upper);
    s->dsf_int_568 = g_edit.int_568;
    s->dsf_user_limit = g_edit.user_limit;
    return s->dsf_user_limit;
}

int staff_edit_room_defaults() {
    const _staff* s = S();
    const int room = s ? std::strncmp(s->dsf_class, "ROM", 3) : 1;
    *staff_edit_option(int(offsetof(_staff, dsf_opt_763))) = 2;
    for (size_t byte : {offsetof(_staff, dsf_opt_886[2]), offsetof(_staff, dsf_opt_896[3]),
                        offsetof(_staff, dsf_opt_1099)})
        *staff_edit_option(int(byte)) = room == 0 ? 2 : 0;
    return room;
}

int StaffCreateUser(const char* pin, const char* password, const char* first_name,
                    const char* last_name, const char* class_code, int option_value,
                    const char* class_list, const char* work_addition, const char* membership,
                    const char* email) {
    if (table_find_owner_group("ADMINISTRATION") <= 0)
        table_create_list_type(5, "ADMINISTRATION", "", 31, "ADMINISTRATION", 32);
    _staff* s = S();
    if (!s || db_staff_find_pin(pin) > 0) return 0;
    std::memset(s, 0, sizeof *s);
    g_edit = staff_editing{};
    auto set = [](auto& field, const char* text) {
        string_copy_max(field, text ? text : "", int(sizeof field));
    };
    set(g_edit.class_code, class_code);
    set(g_edit.pin, pin);
    set(g_edit.email, email);
    set(g_edit.work_addition, work_addition);
    set(g_edit.password, password);
    set(g_edit.last_name, last_name);
    set(g_edit.first_name, first_name);
    string_copy_max(g_edit.short_name, first_name ? first_name : "", 11);
    tables::put(g_edit.sign_group, "NO SIGNS");
    tables::put(g_edit.message_group, "SAMPLE MESSAGES");
    if (membership) set(g_edit.membership, membership);
    set(g_edit.class_list, class_list);
    staff_flags_from_mask(0, g_edit.flags);
    *staff_edit_option(int(offsetof(_staff, dsf_opt_896[2]))) = uint8_t(option_value);
    for (size_t byte : {offsetof(_staff, dsf_opt_920[0]), offsetof(_staff, dsf_opt_920[1]),
                        offsetof(_staff, dsf_opt_920[2])})
        *staff_edit_option(int(byte)) = 1;
    StaffStoreEditFields(0, 1, "", 0, 1);
    staff_pad_text_fields();
    // A user that was not filed is not reported as created.
    if (db_staff_add() <= 0) return 0;
    db_sort_add_update_delete(SORT_KIND_STAFF, 0);
    return 1;
}

int StaffCheckLogin(const char* pin, const char* password) {
    if (db_staff_find_pin(pin) <= 0) return 0;
    _staff& s = *S();
    const _syspa* sp = db_syspa_record();
    const int32_t limit = sp ? sp->failed_login_limit : 0;
    const int lock_at = int(std::min<int32_t>(limit, kMaxFailedLogins));
    if (limit > 0 && s.dsf_failed_logins >= lock_at) return -1;
    const bool same_pin = std::strncmp(s.dsf_pin, pin ? pin : "", sizeof s.dsf_pin) == 0;
    const bool same_password =
        same_secret(s.dsf_password, password ? password : "", sizeof s.dsf_password);
    if (own(s) && same_pin && same_password &&
        string_has_text(s.dsf_password, sizeof s.dsf_password)) {
        s.dsf_failed_logins = 0;
        db_staff_write();
        return 1;
    }
    if (limit > 0) {
        if (s.dsf_failed_logins < kMaxFailedLogins) ++s.dsf_failed_logins;
        db_staff_write();
    }
    return 0;
}

int StaffPasswordExpired(const char* pin) {
    if (db_staff_find_pin(pin) <= 0) return 0;
    const _staff& s = *S();
    if (s.dsf_password_time == kPasswordExpiredMark) return 1;
    const _syspa* sp = db_syspa_record();
    const long long lifetime = sp ? sp->password_lifetime_days : 0;
    if (lifetime == 0) return 0;
    return lifetime * kSecondsPerDay + s.dsf_password_time < tables::now_seconds() ? 1 : 0;
}

void StaffSetPassword(const char* password, int write) {
    _staff* s = S();
    if (!s) return;
    if (password) {
        staff_set_password_field(password);
        // The keypad copy follows, or the old password would still open
        // the keypad log-in.
        store_keys(s->dsf_password_keys, s->dsf_password);
    }
    s->dsf_password_time = int32_t(tables::now_seconds());
    if (write) db_staff_write();
}

int StaffStampAccess(const char* pin) {
    if (db_staff_find_pin(pin) <= 0) return 0;
    stamp_now(S()->dsf_access_dtsec);
    return db_staff_write();
}

int db_staff_write_dated(int status) {
    _staff* s = S();
    if (!s) return 0;
    stamp_now(s->dsf_date_stamp);
    s->dsf_status = status;
    return db_staff_write();
}

int db_staff_write_quiet() {
    return db_staff_write();
}

char* staff_password_field() {
    return S() ? S()->dsf_password : nullptr;
}

char* staff_set_password_field(const char* text) {
    _staff* s = S();
    if (!s) return nullptr;
    string_copy_pad(s->dsf_password, text ? text : "", sizeof s->dsf_password);
    return s->dsf_password;
}

char* staff_trimmed_password() {
    _staff* s = S();
    if (!s) return nullptr;
    string_trim_blanks(s->dsf_password);
    return s->dsf_password;
}

void staff_default_voice_limits() {
    g_edit.max_voice_seconds = config_get_int(nullptr, "DEFAULT_MAX_VOICE_MESSAGE_LENGTH", 120);
    g_edit.max_voice_messages = config_get_int(nullptr, "DEFAULT_MAX_VOICE_MESSAGE_NUMBER", 10);
    if (_staff* s = S()) {
        s->dsf_max_voice_seconds = g_edit.max_voice_seconds;
        s->dsf_max_voice_messages = g_edit.max_voice_messages;
    }
}

void* staff_set_marker(int value) {
    _staff* s = S();
    if (!s) return nullptr;
    s->dsf_marker = uint8_t(value);
    s->dsf_marker_set = 1;
    return s;
}

const char* staff_edit_device_id() {
    if (g_device_letter == 'e') return g_edit.device1;
    if (g_device_letter == 'f') return g_edit.device2;
    return "";
}
