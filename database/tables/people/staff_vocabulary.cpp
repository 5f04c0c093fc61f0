// The staff vocabulary tables and the display names of users. Codes are
// stored in the staff record; screens and messages show the names. Each
// table is a pair of arrays in the suite's own order, which callers rely on
// (class indexes are ranks, call-at indexes are list positions).
#include "database/tables/people/staff_vocabulary.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/people/staff_table.h"
#include "foundation/strings.h"

const char* const staff_class_codes[STAFF_CLASS_COUNT] = {
    "MGR", "AMG", "CL1", "CL2", "CL3", "CL4", "JOB", "CST", "GUC", "MUC", "LST",
    "QRV", "ROM", "STU", "GRD", "OCU", "OCR", "XPA", "OCS", "OBS", "SCH", "SGN",
    "KSK", "PAG", "UDM", "ADM", "SCR", "TAP", "OPT", "GPA", "PAT", "MOB", "DIR",
};
const char* const staff_class_names[STAFF_CLASS_COUNT] = {
    "Manager",
    "Assistant Manager",
    "General User 1",
    "General User 2",
    "General User 3",
    "General User 4",
    "Job",
    "Customer",
    "General User",
    "Message User",
    "Distribution List",
    "Distribution List Individual",
    "Room User",
    "Student",
    "Guardian",
    "Orbiton User",
    "Orbiton User View Only",
    "Orbiton and User Directory",
    "Orbiton Single User Mode",
    "Orbiton, Schedules and Messages",
    "Schedule Manager",
    "Sign User",
    "Kiosk User",
    "Page User",
    "User Database Manager",
    "Admin User",
    "Standard Change Record",
    "TAP for Paging",
    "Opt In or Out User",
    "Guest Messaging",
    "Patient User",
    "Mobile User",
    "User Directory",
};
const char* const staff_call_at_codes[STAFF_CALL_AT_COUNT] = {"-", "W", "O", "C", "H",
                                                              "X", "P", "D", "I"};
const char* const staff_call_at_names[STAFF_CALL_AT_COUNT] = {
    " ",
    "Work",
    "Other",
    "Cell",
    "Home",
    "Work Do No Disturb",
    "Other Do No Disturb",
    "Cell Do No Disturb",
    "Home Do No Disturb",
};
const char* const staff_system_users[STAFF_SYSTEM_USER_COUNT] = {
    "SYSALERT  ", "SYSADMIN", "System", "Admin", "SYS ADMIN LIST", "SYS STATUS CHANGE LIST",
};

namespace {

constexpr int kClassDir = STAFF_CLASS_COUNT - 1;
constexpr int kClassList = 10;            // "LST"
constexpr int kClassListIndividual = 11;  // "QRV"

const char* const kListingCodes[] = {"0", "1", "2", "3"};
const char* const kListingNames[] = {"Unlisted Not Dialable", "Unlisted Dialable",
                                     "Listed Dialable", "Listed Not Dialable"};

struct code_name {
    const char* code;
    const char* name;
};

const code_name kTitles[] = {
    {"", ""},
    {"Mr.", "Mr."},
    {"Mrs.", "Mrs."},
    {"Ms.", "Ms."},
    {"RN.", "RN."},
    {"LPN.", "LPN."},
    {"Nurs.", "Nurse."},
    {"Dr.", "Dr."},
    {"Pat.", "Patient"},
    {"Prof.", "Prof."},
    {"Phd.", "Phd."},
    {"Sta.", "Staff"},
    {"Stu.", "Student"},
    {"Elop.", "Elopment"},
    {"SocW.", "Social Worker"},
    {"Staf.", "Staff/Other"},
    {"Tech.", "Tech"},
    {"Fr.", "Fr."},
    {"Sr.", "Sr."},
    {"Trans", "Transport"},
    {"Maint", "Maintenance/Offline"},
};

const code_name kAssets[] = {
    {"", ""},
    {"FEPUM", "Feeding Pump"},
    {"IVPUM", "IV Pump"},
    {"ROVER", "Rovers"},
    {"WCD", "WheelChair Dark"},
    {"WCL", "WheelChair Light"},
    {"US", "Ultrasound"},
    {"Bed", "Bed"},
    {"Cart", "Cart"},
    {"Other", "Other/Generic"},
};

// A text cut to n characters without its trailing blanks.
// Titles and asset codes compare over their 6 characters; either side may
// end early in blanks.
bool same_code(const char* a, const char* b) {
    return field_text(a, 6) == field_text(b, 6);
}

// The text with trailing blanks removed, or the name paired with it.
template <size_t N>
char* name_of(const code_name (&table)[N], const char* code, char* output, int size) {
    if (!output || size < 1) return output;
    string_copy_max(output, field_text(code, 6).c_str(), size);
    for (const code_name& row : table)
        if (same_code(code ? code : "", row.code)) {
            string_copy_max(output, row.name, size);
            break;
        }
    return output;
}

void append(char* output, int size, const std::string& text) {
    string_append_max(output, text.c_str(), size);
}

// The separator between last and first name: none for jobs, rooms and lists.
const char* name_separator(const _staff& s) {
    for (const char* code : {"JOB", "ROM", "LST", "QRV"})
        if (std::strncmp(s.dsf_class, code, sizeof s.dsf_class) == 0) return "";
    return ",";
}

// "title " when wanted and the title holds text, bounded to 15 characters.
std::string title_prefix(const _staff& s, int with_title) {
    if (!with_title) return "";
    std::string t = field_text(s.dsf_title, sizeof s.dsf_title) + " ";
    return t.substr(0, 15);
}

// The names as entered, trailing blanks removed.
struct names {
    std::string last, first;
    explicit names(const _staff& s)
        : last(field_text(s.dsf_last_name_typed, sizeof s.dsf_last_name_typed)),
          first(field_text(s.dsf_first_name_typed, sizeof s.dsf_first_name_typed)) {}
};

// Walks of a list (key 16) or by first name (key 5) show first names first.
bool first_name_first() {
    const int key = staff::st().key;
    return key == 5 || key == 16;
}

}  // namespace

int staff_class_index(const char* code) {
    if (!string_has_text(code, 4)) return kClassDir;
    for (int i = 0; i < STAFF_CLASS_COUNT; ++i)
        if (std::strncmp(code, staff_class_codes[i], 4) == 0) return i;
    return -1;
}

const char* staff_class_code_for_name(const char* text) {
    if (!text) return staff_class_codes[kClassDir];
    for (int i = 0; i < STAFF_CLASS_COUNT; ++i)
        if (std::strcmp(text, staff_class_names[i]) == 0) return staff_class_codes[i];
    const int i = staff_class_index(text);
    return staff_class_codes[i >= 0 ? i : kClassDir];
}

const char* staff_class_name(const char* code) {
    const int i = staff_class_index(code);
    return staff_class_names[i >= 0 ? i : kClassDir];
}

int staff_class_is_list(const char* code) {
    const int i = code && string_has_text(code, 4) ? staff_class_index(code) : -1;
    return i == kClassList || i == kClassListIndividual ? 1 : 0;
}

const char* staff_call_at_name(const char* code) {
    for (int i = 0; i < STAFF_CALL_AT_COUNT; ++i)
        if (code && std::strncmp(code, staff_call_at_codes[i], 2) == 0)
            return staff_call_at_names[i];
    return staff_call_at_names[1];
}

int staff_call_at_index(const char* name) {
    const std::string text = field_text(name, 49);
    if (text.empty()) return -1;
    for (int i = 0; i < STAFF_CALL_AT_COUNT; ++i)
        if (strncasecmp(staff_call_at_names[i], text.c_str(), text.size()) == 0) return i;
    return -1;
}

int staff_listing_index(int c) {
    if (c == 1 || c == '1' || c == 'Y' || c == 'y') return 1;
    if (c == 2 || c == '2' || c == 'U' || c == 'u') return 2;
    if (c == 3 || c == '3') return 3;
    return 0;
}
const char* staff_listing_code(int character) {
    return kListingCodes[staff_listing_index(character)];
}
const char* staff_listing_name(int character) {
    return kListingNames[staff_listing_index(character)];
}
int staff_listing_index_of_name(const char* text) {
    if (!text) return 0;
    for (int i = 0; i < 4; ++i)
        if (strncasecmp(text, kListingNames[i], std::strlen(kListingNames[i])) == 0) return i;
    return 0;
}

char* staff_title_full_name(const char* title, char* output, int size) {
    return name_of(kTitles, title, output, size);
}
char* staff_asset_name(const char* code, char* output, int size) {
    return name_of(kAssets, code, output, size);
}
int staff_asset_index(const char* code) {
    for (int i = 0; i < int(std::size(kAssets)); ++i)
        if (code && std::strcmp(code, kAssets[i].code) == 0) return i;
    return 0;
}

int staff_gender_from_title() {
    _staff* s = staff_record();
    if (!s) return 1;
    if (same_code(s->dsf_title, "Mr.")) {
        string_copy_max(s->dsf_gender, "M", sizeof s->dsf_gender);
        return 'M';
    }
    if (same_code(s->dsf_title, "Mrs.") || same_code(s->dsf_title, "Ms.")) {
        string_copy_max(s->dsf_gender, "F", sizeof s->dsf_gender);
        return 'F';
    }
    return 1;
}

void staff_split_full_name(char* full_name, char* first_part, char* last_word) {
    constexpr int kOut = 19;
    if (first_part) first_part[0] = 0;
    if (last_word) last_word[0] = 0;
    if (!full_name) return;
    string_trim_blanks(full_name);
    char* blank = std::strrchr(full_name, ' ');
    if (!blank) return;
    if (last_word) string_copy_max(last_word, blank + 1, kOut);
    if (first_part) {
        const std::string before(full_name, size_t(blank - full_name));
        string_copy_max(first_part, before.c_str(), kOut);
    }
}

int staff_display_name(void* record_copy, int record_number, char* output, int size,
                       const char* chain_text, const char* deep_chain_text, int long_form, int mode,
                       int reread, int with_title) {
    _staff* s = staff_record();
    if (!s || !output || size < 1) return 0;
    const names user(*s);
    const std::string addition = field_text(s->dsf_name_addition, sizeof s->dsf_name_addition);
    const std::string prefix = title_prefix(*s, with_title);
    const std::string plain = first_name_first()
                                  ? prefix + user.first + " " + user.last
                                  : prefix + user.last + name_separator(*s) + " " + user.first;
    const std::string long_name = addition.empty() ? plain : plain + ", " + addition;
    string_copy_max(output, plain.c_str(), size);

    int depth = 0;
    bool reached_top = false;
    if (mode == 'C' || mode == 'D' || mode == 'E' || mode == 'Y') {
        reached_top = StaffFindTopSupervisor(record_number, &depth) == 0;
        if (reached_top) {
            if (chain_text)
                append(output, size, depth >= 2 && deep_chain_text ? deep_chain_text : chain_text);
            else
                append(output, size, "=" + std::string(size_t(std::min(depth, 10)), '>'));
            const names top(*s);
            std::string name = title_prefix(*s, with_title);
            name += first_name_first() ? top.first + " " + top.last : top.last + ", " + top.first;
            append(output, size, name);
        }
    }
    if (!reached_top && long_form) string_copy_max(output, long_name.c_str(), size);
    if (record_copy) std::memcpy(record_copy, s, sizeof *s);
    if (reread) db_staff_setcur(record_number);
    return depth;
}
