// Text macros (see text_macros.h). Each replacement works on a std::string
// copy of the text and is written back bounded by the caller's buffer.
#include "engine/text/text_macros.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/tables/messages/bann.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_vocabulary.h"
#include "database/tables/system/small_tables.h"
#include "engine/state/engine_clock.h"
#include "engine/state/message_numbers.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"
#include "messages/person_names.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"
#include "messages/variable_references.h"

namespace {

// A variable of the message's stream (its chain variables): true with the value.
bool read_stream_variable(long stream, const char* name, char* value, int size) {
    char pin[12] = "";
    return StreamReadChainVariables(stream, name, value, size, pin) > 0;
}

std::string today(const char* date_template) {
    char out[40] = "";
    datetime_format_today(out, date_template);
    return out;
}

// The value of a date or time macro by its canonical name; false for others.
bool clock_value(const std::string& name, std::string& value) {
    if (name == "#curtime") {
        char out[40] = "";
        datetime_format_now(out, "HH:MM am");
        value = out;
    } else if (name == "#cur_mm_dd" || name == "#cur_yy_mm_dd") {
        const std::string d = today("YYYYMMDD");
        const std::string yy_mm_dd =
            d.size() >= 8 ? d.substr(2, 2) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) : "";
        value = name == "#cur_mm_dd" && yy_mm_dd.size() > 3 ? yy_mm_dd.substr(3) : yy_mm_dd;
    } else if (name == "#cur_yyyy_mm_dd") {
        value = today("YYYYMMDD");
    } else if (name == "#curdate") {
        value = today("DD-SSS-YY");
    } else {
        return false;
    }
    return true;
}

// The graphic substitution of the current pair at the reference, when its
// text starts the reference and its graphic exists: the graphic record's text.
bool graphic_value(int pair, const std::string& reference, std::string& pair_text,
                   std::string& value) {
    const char* text = nullptr;
    const char* graphic = nullptr;
    graph_pair_get(pair, &text, &graphic);
    if (!text || !*text) return false;
    const std::string t = trimmed_end(text);
    if (t.empty() || reference.compare(0, t.size(), t) != 0) return false;
    if (db_graph_find_name(graphic) <= 0 || !db_graph_record()) return false;
    value = field_text(db_graph_record()->dgr_text);
    pair_text = t;
    return true;
}

// A reference of a defined variable at the text: its length in the text (0
// when none starts there), its name and its kind, by which the macros are
// known ("#curtime" ...).
int reference_at(const char* at, std::string& name, std::string& kind) {
    if (*at != '#' || VariableParseReference(at, 0) != 0) return 0;
    name = current_variable.name;
    kind = current_variable.kind;
    return int(std::min(name.size(), std::strlen(at)));
}

// The text with [at, at + length) replaced by value, cut to the buffer.
void replace(std::string& s, size_t at, size_t length, const std::string& value, int size) {
    s.replace(at, length, value);
    if (s.size() > size_t(size - 1)) s.resize(size_t(size - 1));
}

}  // namespace

int banner_message_number(char* out, int size) {
    if (!db_bann_record() || !out || size <= 0) return 0;
    // Kept with the message: each text of it (a page, a sign, the next
    // recipient's text made from the record read again) shows this number,
    // and the message's stop frees it.
    char number[12] = "";
    if (message_number_assign(number, false) != 0 || !number[0]) return 0;
    string_copy_max(out, number, size);
    return 1;
}

int banner_decode_message_macros(char* text, int size) {
    if (!text || size <= 1 || !text[0]) return 1;
    const int list_record = db_list_getcur();
    int result = 1;
    int pair = 0;
    std::string s(text, strnlen(text, size_t(size - 1)));
    // Where each stream value was inserted and which reference it came
    // from: that reference met again inside the value is left as text.
    struct Inserted {
        size_t from, to;
        std::string name;
    };
    std::vector<Inserted> inserted;
    const _bann* b = db_bann_record();
    size_t at = 0;
    while (at < s.size()) {
        if (s.compare(at, 9, "#curdtsec") == 0) {
            std::string value = trimmed(banner_current_dtsec_text(), kCutWhite);
            replace(s, at, 9, value, size);
            at += value.size() + 1;
            continue;
        }
        if (s.compare(at, 14, "#OrbitonScreen") == 0) {
            const char* v = VariableArrayValue(launch_variables(), "#OrbitonScreen");
            std::string value = trimmed(v ? std::string(v).substr(0, 100) : "", kCutWhite);
            replace(s, at, 14, value, size);
            at += value.size() + 1;
            continue;
        }
        std::string name, ref;
        const int length = reference_at(s.c_str() + at, name, ref);
        if (length == 0) {
            ++at;
            continue;
        }
        std::string value;
        if (ref.compare(0, 7, "#msgnum") == 0) {
            char number[16] = "";
            if (!banner_message_number(number, int(sizeof number))) {
                result = -1;
                break;
            }
            // The number overwrites the text from the macro on; what
            // followed the seven characters of "#msgnum" comes after it.
            const std::string rest = s.substr(std::min(s.size(), at + 7));
            s = s.substr(0, at) + number + rest;
            if (s.size() > size_t(size - 1)) s.resize(size_t(size - 1));
            ++at;
        } else if (ref == "#language" || ref == "#temperature") {
            replace(s, at, size_t(length), "", size);
            ++at;
        } else if (clock_value(ref, value)) {
            replace(s, at, size_t(length), value, size);
            at += value.size() + 1;
        } else if (ref == "#signature") {
            char person[101] = "";
            VariableFormatPersonName(
                b ? trimmed_end(std::string(b->dbn_launched_by, 11)).c_str() : "", person,
                int(sizeof person), 0);
            value = trimmed_end(person);
            replace(s, at, size_t(length), value, size);
            at += value.size() + 3;
        } else if (std::string pair_text; pair < 2 && graphic_value(pair, name, pair_text, value)) {
            replace(s, at, pair_text.size(), value, size);
            at += value.size();
            ++pair;
        } else {
            bool own_value = false;
            for (const Inserted& i : inserted)
                if (at >= i.from && at < i.to && i.name == name) own_value = true;
            char stream_value[347] = "";
            if (!own_value && b &&
                read_stream_variable(b->dbn_stream, name.c_str(), stream_value,
                                     int(sizeof stream_value))) {
                value = stream_value;
                replace(s, at, size_t(length), value, size);
                const size_t to = std::min(s.size(), at + value.size());
                // Earlier values after this point move with the text.
                for (Inserted& i : inserted) {
                    if (i.from > at) i.from += value.size() - size_t(length);
                    if (i.to > at) i.to += value.size() - size_t(length);
                }
                inserted.push_back({at, to, name});
                ++at;
            } else {
                at += size_t(length);
            }
        }
    }
    string_copy_max(text, s.c_str(), size);
    if (list_record > 0) db_list_setcur(list_record);
    return result;
}

void banner_decode_person_variables(const char* first, const char* last, const char* short_name,
                                    const char* pin, int device_owner) {
    first = first ? first : "";
    last = last ? last : "";
    char full[48] = "";
    PersonNameJoin(full, int(sizeof full), first, last);
    launch_decode_set("#fullname", "#text", full, pin);
    if (device_owner) launch_decode_set("#deviceowner", "#text", full, pin);
    char initial[64] = "";
    PersonNameFirstLastInitial(initial, int(sizeof initial), first, last);
    launch_decode_set("#firstlasti", "#text", initial, pin);
    PersonNameLastFirstInitial(initial, int(sizeof initial), first, last);
    launch_decode_set("#lastfirsti", "#text", initial, pin);
    launch_decode_set("#lastname", "#text", last, pin);
    launch_decode_set("#firstname", "#text", first, pin);
    launch_decode_set("#shortname", "#text", short_name ? short_name : "", pin);
    launch_decode_set("#pin", "#text", pin ? pin : "", pin);
    char role[51] = "";
    if (const _staff* staff = db_staff_record()) {
        char title[7] = "";
        std::memcpy(title, staff->dsf_title, sizeof staff->dsf_title);
        staff_title_full_name(title, role, int(sizeof role));
    }
    launch_decode_set("#SonitorRole", "#text30", role, pin);
}
