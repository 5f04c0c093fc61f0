// The staff delivery rules over the current staff record. The device bits,
// call-at codes, critical-mode locations and pager-mode words are tables of
// rows; the routines walk them instead of chains of tests.
#include "database/tables/people/staff_delivery.h"

#include <cctype>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/devices/hard_table.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/people/staff_table.h"
#include "database/tables/system/small_tables.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"

namespace {

int mask() {
    const _staff* s = staff_record();
    return s ? s->dsf_device_mask : 0;
}
int has(int bit) {
    return (mask() & bit) != 0 ? 1 : 0;
}

// Switch words in the order they are tested: the first found wins.
struct switch_word {
    const char* word;
    const char* other_spelling;
    int bit;
};
constexpr switch_word kSwitchWords[] = {
    {"MOBILE", nullptr, STAFF_MOBILE},
    {"DEVICE1", "DEVICE 1", STAFF_DEVICE1},
    {"DEVICE2", "DEVICE 2", STAFF_DEVICE2},
    {"VANTREL", nullptr, STAFF_DESKTOP_ALERT},
    {"WORK", nullptr, STAFF_WORK},
    {"HOME", nullptr, STAFF_HOME},
    {"CELL", nullptr, STAFF_CELL},
    {"EMAIL", nullptr, STAFF_EMAIL},
    {"FAX", nullptr, STAFF_FAX},
    {"OTHER", nullptr, STAFF_OTHER},
    {"ACTIVE PHONE", nullptr, STAFF_ACTIVE_PHONE},
    {"PUSH TO PHONE", nullptr, STAFF_PUSH_TO_PHONE},
};

// The bits in the order of the editing screen's yes/no numbers.
constexpr int kFlagOrder[STAFF_DEVICE_FLAG_COUNT] = {
    STAFF_DEVICE1, STAFF_DEVICE2, STAFF_DESKTOP_ALERT, STAFF_MOBILE,
    STAFF_WORK,    STAFF_HOME,    STAFF_CELL,          STAFF_OTHER,
    STAFF_EMAIL,   STAFF_FAX,     STAFF_ACTIVE_PHONE,  STAFF_PUSH_TO_PHONE,
};

// A name in the delivery description: shown when its bit is set and the
// user has what it needs.
struct description_row {
    const char* name;
    int bit;
    bool (*reachable)(const _staff&);
};
bool always(const _staff&) {
    return true;
}
template <size_t N, char (_staff::*F)[N]>
bool filled(const _staff& s) {
    return string_has_text(s.*F, int(N)) != 0;
}
bool has_mobile_app(const _staff& s) {
    return db_hard_find_mobile_app_owner(field_text(s.dsf_pin, kCutNone).c_str()) > 0;
}
const description_row kDescription[] = {
    {"Mobile App", STAFF_MOBILE, has_mobile_app},
    {"Email", STAFF_EMAIL, filled<60, &_staff::dsf_email>},
    {"Vantrel", STAFF_DESKTOP_ALERT, always},
    {"Work Phone", STAFF_WORK, filled<16, &_staff::dsf_work_phone>},
    {"Cell Phone", STAFF_CELL, filled<11, &_staff::dsf_cell_phone>},
    {"Home Phone", STAFF_HOME, filled<11, &_staff::dsf_home_phone>},
    {"Other Phone", STAFF_OTHER, filled<11, &_staff::dsf_other_phone>},
    {"Text Device 1", STAFF_DEVICE1, filled<11, &_staff::dsf_device1>},
    {"Text Device 2", STAFF_DEVICE2, filled<11, &_staff::dsf_device2>},
};

// The phone locations: the call-at letter of each, where its phone and
// option letter are, and its place in the critical-mode order word.
enum class location { work, cell, home, other };
struct location_row {
    char letter;
    location where;
    char (_staff::*option)[2];
    int shift;  // bits of its position in the order word
};
constexpr location_row kLocations[] = {
    {'W', location::work, &_staff::dsf_work_option, 24},
    {'C', location::cell, &_staff::dsf_cell_option, 16},
    {'H', location::home, &_staff::dsf_home_option, 8},
    {'O', location::other, &_staff::dsf_other_option, 0},
};
constexpr int kLocationCount = 4;

// The call-at codes and the location each dials (-1: none).
struct call_at_row {
    char code;
    int location_index;
};
constexpr call_at_row kCallAt[] = {
    {'-', -1}, {'W', 0}, {'O', 3}, {'C', 1}, {'H', 2}, {'X', 0}, {'P', 3}, {'D', 1}, {'I', 2},
};

int location_index(int letter) {
    for (int i = 0; i < kLocationCount; ++i)
        if (kLocations[i].letter == letter) return i;
    return -1;
}

// The location's number: the work number for work, else the stored phone.
std::string location_number(const _staff& s, location where) {
    switch (where) {
        case location::work:
            return staff_work_number(field_text(s.dsf_work_phone, kCutNone).c_str(),
                                     field_text(s.dsf_work_addition, kCutNone).c_str());
        case location::cell:
            return field_text(s.dsf_cell_phone, kCutNone);
        case location::home:
            return field_text(s.dsf_home_phone, kCutNone);
        case location::other:
            return field_text(s.dsf_other_phone, kCutNone);
    }
    return "";
}

bool location_has_phone(const _staff& s, location where) {
    switch (where) {
        case location::work:
            return string_has_text(s.dsf_work_phone, sizeof s.dsf_work_phone);
        case location::cell:
            return string_has_text(s.dsf_cell_phone, sizeof s.dsf_cell_phone);
        case location::home:
            return string_has_text(s.dsf_home_phone, sizeof s.dsf_home_phone);
        case location::other:
            return string_has_text(s.dsf_other_phone, sizeof s.dsf_other_phone);
    }
    return false;
}

int position(int word, int i) {
    return (word >> kLocations[i].shift) & 7;
}

struct pager_mode {
    const char* word;
    int bits;
};
constexpr pager_mode kPagerModes[] = {
    {"PAGERS  ", 7}, {"NO MSGS ", 0}, {"COMM    ", 1}, {"INH     ", 2},
    {"VANTREL ", 4}, {"INH PC  ", 6}, {"COMM PC ", 5}, {"COMM INH", 3},
};
constexpr int kPagerModeUnknown = 4096;

char g_work_number[100];
char g_work_number_cut[100];
char g_shortened[16];

const char* keep(char* buffer, int size, const std::string& text) {
    string_copy_max(buffer, text.c_str(), size);
    return buffer;
}

}  // namespace

int staff_delivers_device1() {
    return has(STAFF_DEVICE1);
}
int staff_delivers_device2() {
    return has(STAFF_DEVICE2);
}
int staff_flag_bit2() {
    return has(STAFF_DESKTOP_ALERT);
}
int staff_delivers_cell() {
    return has(STAFF_CELL);
}
int staff_delivers_other() {
    return has(STAFF_OTHER);
}
int staff_delivers_email() {
    return has(STAFF_EMAIL);
}
int staff_delivers_work() {
    return has(STAFF_WORK);
}
int staff_delivers_home() {
    return has(STAFF_HOME);
}
int staff_delivers_active_phone() {
    return has(STAFF_ACTIVE_PHONE);
}
int staff_delivers_fax() {
    return has(STAFF_FAX);
}
int staff_delivers_push_to_phone() {
    return has(STAFF_PUSH_TO_PHONE);
}
int staff_delivers_mobile() {
    return has(STAFF_MOBILE);
}
int staff_has_no_device() {
    return mask() == 0 ? 1 : 0;
}

void staff_flags_from_mask(int mask_value, int* flags) {
    if (!flags) return;
    for (int i = 0; i < STAFF_DEVICE_FLAG_COUNT; ++i)
        flags[i] = (mask_value & kFlagOrder[i]) ? 1 : 0;
}

int staff_mask_from_flags(const int* flags) {
    int m = 0;
    if (!flags) return m;
    for (int i = 0; i < STAFF_DEVICE_FLAG_COUNT; ++i)
        if (flags[i] > 0) m += kFlagOrder[i];
    return m;
}

int staff_apply_device_switch(const char* text, int mask_value) {
    if (!text) return -1;
    const switch_word* found = nullptr;
    for (const switch_word& w : kSwitchWords)
        if (std::strstr(text, w.word) ||
            (w.other_spelling && std::strstr(text, w.other_spelling))) {
            found = &w;
            break;
        }
    if (!found) return -1;
    if (mask_value < 0) return mask_value;
    if (std::strstr(text, " ON")) return mask_value | found->bit;
    if (std::strstr(text, " OFF")) return mask_value & ~found->bit;
    return -1;
}

void staff_delivery_description(char* output, int size) {
    const _staff* s = staff_record();
    if (!s || !output || size < 1) return;
    const char* separator = "";
    for (const description_row& row : kDescription) {
        // The reachability test may move other tables; the record stays.
        if (!(s->dsf_device_mask & row.bit) || !row.reachable(*s)) continue;
        string_append_max(output, separator, size);
        string_append_max(output, row.name, size);
        separator = ", ";
    }
}

int staff_pin_may_receive(const char* pin) {
    return db_staff_find_pin(pin) && staff_record()->dsf_device_mask == 0 ? 0 : 1;
}

int staff_phone_for_call_at(char* output, int size, char* option, int code) {
    if (output && size > 0) output[0] = 0;
    if (option) option[0] = 0;
    const _staff* s = staff_record();
    if (!s) return -1;
    if (code == 'A') code = static_cast<unsigned char>(s->dsf_call_at[0]);
    for (const call_at_row& row : kCallAt) {
        if (row.code != code) continue;
        if (row.location_index < 0) return -1;
        const location_row& at = kLocations[row.location_index];
        if (output && size > 0)
            string_copy_max(output, trimmed_end(location_number(*s, at.where), kCutSpace).c_str(),
                            size);
        if (option) string_copy_max(option, field_text(s->*at.option, kCutNone).c_str(), 2);
        return at.where == location::work ? 1 : 0;
    }
    return -1;
}

int staff_call_at_is_do_not_disturb(int code) {
    return code == 'D' || code == 'I' || code == 'P' || code == 'X' ? 1 : 0;
}
int staff_call_at_is_work(int code) {
    return code == 'W' || code == 'X' ? 1 : 0;
}

const char* staff_work_number(const char* work_phone, const char* work_addition) {
    const char* addition = work_addition ? work_addition : "";
    std::string number =
        trimmed_end(trimmed_start(work_phone ? work_phone : "").substr(0, 99), kCutSpace);
    if (trimmed_end(work_phone ? work_phone : "", kCutSpace) != trimmed_end(addition, kCutSpace) &&
        number.size() == 10 && std::isdigit(static_cast<unsigned char>(addition[0])))
        number = trimmed_end(number + " " + trimmed_start(addition), kCutSpace);
    return keep(g_work_number, sizeof g_work_number, number);
}

const char* staff_work_number_cut(const char* work_phone, const char* work_addition) {
    const std::string phone = work_phone ? work_phone : "";
    const char* addition = work_addition ? work_addition : "";
    std::string number;
    if (trimmed_end(phone, kCutSpace) == trimmed_end(addition, kCutSpace))
        number = trimmed_start(phone.c_str()).substr(0, 10);
    else if (std::isdigit(static_cast<unsigned char>(addition[0])))
        number = trimmed_end(phone.substr(0, 10), kCutSpace) + " " + trimmed_start(addition);
    else
        number = trimmed_start(phone.c_str());
    return keep(g_work_number_cut, sizeof g_work_number_cut, trimmed_end(number, kCutSpace));
}

const char* staff_shorten_number(const char* number, const char* connection_name) {
    std::string text = number ? number : "";
    text = text.substr(0, 99);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // The dialling connection's count is the number its text holds; a pair
    // without one (or none at all) leaves the longest count.
    size_t count = 16;
    if (db_conn_find_pair(connection_name, connection_name) > 0)
        if (const _conn* c = db_conn_record()) {
            const long n = std::atol(field_text(c->dcn_text, kCutNone).c_str());
            if (n > 0) count = size_t(n);
        }
    if (text.size() > count) text.erase(0, text.size() - count);
    return keep(g_shortened, sizeof g_shortened, text);
}

const char* staff_strip_leading_one(const char* number) {
    if (!number || number[0] != '1') return number;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(number[1 + digits]))) ++digits;
    return digits >= 9 ? number + 1 : number;
}

int StaffCriticalModeNext(int letter, char* output, int size, int include) {
    const _staff* s = staff_record();
    if (!s) return letter;
    const int word = s->dsf_critical_order;
    const int start = location_index(letter);
    int sought = start >= 0 ? position(word, start) + (include ? 0 : 1) : 0;
    int result = letter;
    // Two rounds over the four locations: the position sought wraps after 4.
    for (int entry = 0; entry < 2 * kLocationCount; ++entry) {
        if (sought >= 5) sought = 1;
        const int i = entry % kLocationCount;
        if (position(word, i) != sought) continue;
        if (!location_has_phone(*s, kLocations[i].where)) {
            ++sought;
            continue;
        }
        result = kLocations[i].letter;
        if (output && size > 0) {
            const std::string number = location_number(*s, kLocations[i].where);
            if (kLocations[i].where == location::work)
                string_copy_pad(output, number.c_str(), size);
            else
                string_copy_max(output, number.c_str(), size);
        }
        break;
    }
    if (diagnostic_label_enabled("critical_mode_next"))
        log_printf(3, 3, "", "StaffCriticalModeNext %s change_from=%c ret=%c.",
                   field_text(s->dsf_pin, kCutNone).c_str(), letter, result);
    return result;
}

int StaffCriticalModeMoveFirst(int letter) {
    _staff* s = staff_record();
    if (!s) return 0;
    const int i = location_index(letter);
    const int word = s->dsf_critical_order;
    if (i < 0 || position(word, i) == 0) {
        s->dsf_critical_order = STAFF_CRITICAL_DEFAULT;
    } else {
        const int first = position(word, i);
        int next = 0;
        for (int j = 0; j < kLocationCount; ++j) {
            int p = j == i ? 0 : position(word, j);
            if (p < first) p = p + 1 > 4 ? 4 : p + 1;
            next |= p << kLocations[j].shift;
        }
        s->dsf_critical_order = next;
    }
    db_staff_write();
    return 0;
}

int StaffCriticalModeReset() {
    if (_staff* s = staff_record()) s->dsf_critical_order = STAFF_CRITICAL_DEFAULT;
    return 0;
}

int db_staff_pager_in_use(const char* identity, char* pin, int edited_record) {
    if (config_get_int(nullptr, "TGCGI_SKIP_PAGER_ALREADY_IN_USE", 0) != 0) return 0;
    _staff* s = staff_record();
    if (!s) return 0;
    const int hardware_key = hard::st().key;
    const int hardware_record = db_hard_getcur();
    db_staff_setcur(edited_record);
    const _staff edited = *s;
    if (pin) pin[0] = 0;

    char want[11];
    string_copy_pad(want, identity ? identity : "", sizeof want);
    const std::string edited_pin = field_text(edited.dsf_pin, kCutNone);
    int answer = 0;
    if (string_has_text(want, sizeof want) && db_staff_device_owner_known(want)) {
        const _hard& device = *hard_record();
        const bool same_name = tables::same(device.pager_name, want);
        if (!same_name || staff::getcur() == edited_record) {
            answer = db_hard_check_owner(edited_pin.c_str(), want, pin);
        } else if (tables::same(s->dsf_device1, want) || tables::same(s->dsf_device2, want)) {
            if (pin) string_copy_max(pin, s->dsf_pin, 11);
            answer = 1;
        } else {
            answer = db_hard_check_owner(edited_pin.c_str(), want, pin);
        }
    }

    hard::setkey(hardware_key);
    if (hardware_record > 0) db_hard_setcur(hardware_record);
    db_staff_setcur(edited_record);
    *s = edited;
    return answer;
}

int db_staff_device_owner_known(const char* identity) {
    if (!db_hard_find_pager_name(identity)) return 0;
    return db_staff_find_pin(field_text(hard_record()->device_owner, kCutNone).c_str());
}

int staff_pager_mode_bits(const char* word) {
    char padded[9];
    string_copy_pad(padded, word ? word : "", sizeof padded);
    for (const pager_mode& mode : kPagerModes)
        if (std::memcmp(padded, mode.word, sizeof padded) == 0) return mode.bits;
    return kPagerModeUnknown;
}
