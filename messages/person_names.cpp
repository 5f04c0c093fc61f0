// Person-name formats (see person_names.h): the two entry points, one by
// the definition's format code and one by its kind word, and the small
// formatters they share. Format choices are tables of rows.
#include "messages/person_names.h"

#include <cstring>
#include <string>

#include "database/tables/core/table_services.h"
#include "database/tables/people/cust.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "foundation/strings.h"
#include "messages/variable_definitions.h"
#include "messages/variable_references.h"

namespace {

constexpr int kUnsized = 100;  // the bound of the formatters without a size
constexpr int kStaffNameCut = 30;

// A title counts when it holds text and is not the single letter M or F.
bool usable_title(const char* title) {
    if (!title) return false;
    const std::string t = trimmed(title);
    return !t.empty() && t != "M" && t != "F";
}

void put(char* out, int size, const std::string& text) {
    if (out && size > 0) string_copy_max(out, text.c_str(), size);
}

std::string first_char(const char* text) {
    return text && *text ? std::string(1, *text) : "";
}

struct person {
    std::string first, last, short_name, middle, title;
};

// A formatter of the format-code entry point.
using code_format = std::string (*)(const person&, int size);

std::string join(const person& p, int size) {
    std::string out(size_t(size), 0);
    PersonNameJoin(out.data(), size, p.first.c_str(), p.last.c_str());
    return out.c_str();
}

struct code_row {
    int code;
    code_format format;
};

constexpr code_row kByCode[] = {
    {1,
     [](const person& p, int size) {
         std::string out(size_t(size), 0);
         PersonNameFirstLastInitial(out.data(), size, p.first.c_str(), p.last.c_str());
         return std::string(out.c_str());
     }},
    {2,
     [](const person& p, int size) {
         std::string out(size_t(size), 0);
         PersonNameLastFirstInitial(out.data(), size, p.first.c_str(), p.last.c_str());
         return std::string(out.c_str());
     }},
    {3, [](const person& p, int) { return trimmed(p.first); }},
    {4, [](const person& p, int) { return trimmed(p.short_name); }},
    {5,
     [](const person& p, int) {
         char out[kUnsized] = "";
         PersonNameInitials(out, p.first.c_str(), p.last.c_str(), p.middle.c_str());
         return std::string(out);
     }},
    {8, [](const person& p, int) { return trimmed(p.last); }},
    {10,
     [](const person& p, int) {
         char out[kUnsized] = "";
         PersonNameTitleLast(out, p.title.c_str(), p.last.c_str());
         return std::string(out);
     }},
    {11,
     [](const person& p, int size) {
         std::string out(size_t(size), 0);
         PersonNameTitleFull(out.data(), size, p.title.c_str(), p.first.c_str(), p.last.c_str());
         return std::string(out.c_str());
     }},
};

// The kind words of the staff-name entry point and the formatter of each
// (the format codes above stand for the same forms).
struct word_row {
    const char* word;
    int code;
};
constexpr word_row kByWord[] = {
    {"firstname", 3}, {"dnis_firstname", 3}, {"lastname", 8},   {"dnis_lastname", 8},
    {"shortname", 4}, {"firstlasti", 1},     {"lastfirsti", 2}, {"lastfirst", 2},
    {"fullname", 0},  {"deviceowner", 0},    {"pin", 0}};

std::string by_code(int code, const person& p, int size) {
    for (const code_row& r : kByCode)
        if (r.code == code) return r.format(p, size);
    return join(p, size);
}

person staff_person(const _staff& s) {
    return {field_text(s.dsf_first_name_typed, kCutNone),
            field_text(s.dsf_last_name_typed, kCutNone),
            field_text(s.dsf_short_name_typed, kCutNone), field_text(s.dsf_name_addition, kCutNone),
            field_text(s.dsf_title, kCutNone)};
}

std::string last_first(const _staff& s) {
    return field_text(s.dsf_last_name_typed) + ", " + field_text(s.dsf_first_name_typed, kCutNone);
}

}  // namespace

void VariableFormatPersonName(const char* pin, char* out, int size, int customer_flag) {
    if (out && size > 0) out[0] = 0;
    variable_value_buffer[0] = 0;
    if (!out || size < 1) return;
    const bool user = db_staff_find_pin(pin) > 0;
    person p;
    if (user && !customer_flag) {
        p = staff_person(*db_staff_record());
    } else if (customer_flag) {
        const _cust* c = db_cust_record();
        if (c && db_cust_getcur() > 0)
            p = {field_text(c->dcu_first, kCutNone), field_text(c->dcu_last, kCutNone), "", "", ""};
    } else {
        return;
    }
    const _list* l = db_list_record();
    put(out, size, by_code(l ? l->dls_opt_502 : 0, p, size));
}

int VariableFormatStaffName(const char* name, char* out, int size) {
    const _staff* s = db_staff_record();
    if (!s) {
        put(out, size, "");
        return 0;
    }
    const bool defined = !name || ListVariableDefinition(name, nullptr) > 0;
    if (defined && db_list_record()) {
        const std::string kind = field_text(db_list_record()->dls_var_kind);
        const std::string word = kind.empty() ? "" : kind.substr(1);
        for (const word_row& r : kByWord) {
            if (word != r.word) continue;
            put(out, size, by_code(r.code, staff_person(*s), kUnsized).substr(0, kStaffNameCut));
            return 1;
        }
    }
    put(out, size, last_first(*s).substr(0, kStaffNameCut));
    return 0;
}

int StaffNameLastFirst(char* out, int size) {
    const _staff* s = db_staff_record();
    put(out, size, s ? last_first(*s) : "");
    return 0;
}

char* PersonNameJoin(char* out, int size, const char* first, const char* last) {
    if (!out || size < 1) return out;
    string_copy_max(out, first ? first : "", size);
    string_trim_blanks(out);
    string_append_max(out, " ", size);
    string_append_max(out, last ? last : "", size);
    string_trim_blanks(out);
    return out;
}

void PersonNameFirstLastInitial(char* out, int size, const char* first, const char* last) {
    if (!out || size < 1) return;
    string_copy_max(out, first ? first : "", size);
    string_trim_blanks(out);
    string_append_max(out, " ", size);
    string_append_max(out, first_char(last).c_str(), size);
    string_append_max(out, ".", size);
}

void PersonNameLastFirstInitial(char* out, int size, const char* first, const char* last) {
    if (!out || size < 1) return;
    string_copy_max(out, last ? last : "", size);
    string_trim_blanks(out);
    string_append_max(out, ", ", size);
    string_append_max(out, first_char(first).c_str(), size);
    string_append_max(out, ". ", size);
}

void PersonNameInitials(char* out, const char* first, const char* last, const char* middle) {
    if (!out) return;
    std::string s = first_char(first);
    if (middle && string_has_text(middle, 2)) s += first_char(middle);
    s += first_char(last);
    put(out, kUnsized, s);
}

void PersonNameTitleLast(char* out, const char* title, const char* last) {
    if (!out) return;
    const std::string t = usable_title(title) ? trimmed_end(title) : "";
    put(out, kUnsized, trimmed_end(t + " " + (last ? last : "")));
}

void PersonNameTitleFull(char* out, int size, const char* title, const char* first,
                         const char* last) {
    if (!out || size < 1) return;
    std::string s = usable_title(title) ? trimmed_end(title) : "";
    s = trimmed_end(s + " " + (first ? first : ""));
    s = trimmed_end(s + " " + (last ? last : ""));
    put(out, size, s);
}

void PersonNameTitleOrDefault(char* out, const char* title, const char* fallback,
                              const char* name) {
    if (!out) return;
    const std::string t = trimmed_end(usable_title(title) ? title : (fallback ? fallback : ""));
    put(out, kUnsized, trimmed_end(t + " " + (name ? name : "")));
}

void StaffAppendAddress(char* text, int size) {
    _staff* s = db_staff_record();
    if (!text || !s || !string_has_text(s->dsf_email, sizeof s->dsf_email)) return;
    char address[sizeof s->dsf_email + 1] = "";
    std::memcpy(address, s->dsf_email, sizeof s->dsf_email);
    string_trim_blanks(address);
    // The address in the record buffer loses its trailing blanks too.
    if (std::strlen(address) < sizeof s->dsf_email)
        string_copy_max(s->dsf_email, address, sizeof s->dsf_email);
    string_append_max(text, " <", size);
    string_append_max(text, address, size);
    string_append_max(text, ">", size);
}

void TextInitialAndRest(char* out, int size, const char* first, const char* second) {
    if (!out || size < 1) return;
    string_copy_max(out, first_char(first).c_str(), size);
    string_append_max(out, second ? second : "", size);
}

void person_names_register_services() {
    table_services s = db_table_services();
    s.person_name_join = [](char* out, int size, const char* first, const char* last) {
        PersonNameJoin(out, size, first, last);
    };
    db_register_table_services(&s);
}
