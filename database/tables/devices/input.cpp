// The input table module: accessors of table 14 and the operations on the
// inputs of the suite's devices (see input.h).
//
// Look-ups and walks fill the key fields of the record buffer, find, and
// compare the record reached with what they searched, since a find stops on
// the first record at or after the key. Over the server link the record
// never comes back, so nothing could be compared: look-ups answer not found
// and walks end at once, without a request (lookup_possible). Walks that
// delete or rewrite find the first matching record again after each change;
// they end when a change fails, and renames whose old and new values are the
// same answer at once, since each step would find the same record again.
//
// Divisions:
//   the traits of table 14, the field helpers, stamps, walks, the general find
//     and the Sonitor files;
//   the accessors of the table template;
//   transmitter ids: hex pairs, indexes and the two-number parser;
//   look-ups by id, kind and device, recent inputs and a transmitter's owner;
//   changes: filling and copying records, long texts cut, button locators,
//     kind 05 and the transmitter rebuild;
//   the walks over a device's inputs: rename and delete, and the rename of
//     kind 20;
//   the map acknowledgement log.
#include "database/tables/devices/input.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_members.h"
#include "database/tables/core/table_template.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "foundation/company.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/text.h"
#include "platform/paths.h"

namespace {

struct input_table : table_traits {
    static constexpr int database = INPUT_DATABASE;
    static constexpr int record_size = INPUT_RECORD_SIZE;
    static constexpr const char* config_key = "INPTISAM";
    static constexpr const char* prefix = "db_input_";
    static inline table_state state{};
};
using input = table_accessor<input_table>;

// Input events kept per kind and device (or id), and the most removed at once.
constexpr int kKeptEvents = 10;
// A record stamped this many seconds ago or more is no longer recent.
constexpr long kRecentSeconds = 4;
// The transmitter work records of a rebuild: one per input.
constexpr int kTransmitterInputs = 4;

_input* R() {
    return static_cast<_input*>(input::st().record);
}

// A field blank-padded from another record's field.
template <size_t N, size_t M>
void copy_pad(char (&to)[N], const char (&from)[M]) {
    tables::put(to, field_text(from, kCutNone).c_str());
}

bool own(const _input& r) {
    return std::strncmp(r.res_id, db_system_code, sizeof r.res_id) == 0;
}

void put_code(_input& r) {
    std::memcpy(r.res_id, db_system_code, sizeof r.res_id);
}

long now_seconds() {
    char now[12];
    datetime_now_dtsec(now);
    return std::atol(now);
}

// The time stamp and its descending key from the current time.
void stamp(_input& r) {
    datetime_now_dtsec(r.din_dtsec);
    std::memcpy(r.din_sort, r.din_dtsec, sizeof r.din_sort);
    db_descending_key(r.din_sort);
}

// Moves of a walk: nothing to walk where the record reached cannot be compared.
int walk_find() {
    return input::lookup_possible() ? input::find() : 0;
}
int walk_next() {
    return input::lookup_possible() ? input::next() : 0;
}

// One look-up: select the key, put the system code, fill the key fields,
// find and test the record reached. 1 found, 0 not.
template <class Fill, class Match>
int find_input(int key, Fill fill, Match match) {
    if (!R() || !input::lookup_possible()) return 0;
    // The key comes first: a failed selection restarts the table, which
    // moves a record into the buffer.
    input::setkey(key);
    _input& r = *R();
    put_code(r);
    fill(r);
    return input::lookup([&](const char*) { return match(r); }) > 0 ? 1 : 0;
}

// Keeps the ten oldest-first records of one kind and device (key 7) or of
// one kind and id (key 0) reached first and, when there are more, deletes
// the oldest beyond ten (at most ten at once), with their side files when
// asked.
void keep_newest_events(int key, const char* kind, const char* device, const char* id,
                        bool side_files) {
    _input* b = R();
    if (!b) return;
    input::setkey(key);
    char want_kind[3], want_device[31], want_id[9];
    tables::put(want_kind, kind);
    tables::put(want_device, device);
    tables::put(want_id, id);
    _input& r = *b;
    put_code(r);
    std::memcpy(r.din_kind, want_kind, sizeof want_kind);
    if (key == 7)
        std::memcpy(r.din_deviceid, want_device, sizeof want_device);
    else
        std::memcpy(r.din_id, want_id, sizeof want_id);
    tables::empty(r.din_dtsec);
    int first[kKeptEvents];
    int count = 0;
    for (int res = walk_find();
         res > 0 && own(r) && tables::same(r.din_kind, want_kind) &&
         (key == 7 ? tables::same(r.din_deviceid, want_device) : tables::same(r.din_id, want_id));
         res = walk_next()) {
        if (count < kKeptEvents) first[count] = input::getcur();
        ++count;
    }
    const int excess = std::min(count - kKeptEvents, kKeptEvents);
    for (int i = 0; i < excess; ++i) {
        if (input::setcur(first[i]) <= 0) continue;
        if (side_files) sonitor_alarm_file(3, first[i], device, "", "", nullptr, 0);
        if (input::del() < 0) break;
    }
}

// The path of a location alarm record's side file, or false (logged) when
// the name is not one plain path component.
bool sonitor_path(long record_number, const char* name, std::string& path) {
    std::string n(name ? name : "", name ? strnlen(name, 30) : 0);
    while (!n.empty() && n.back() == ' ') n.pop_back();
    if (!n.empty() && !platform::safe_file_name(n)) {
        log_printf(3, 1, "", "sonitor_alarm_file() name is not a file name: %s", n.c_str());
        return false;
    }
    char p[200];
    std::snprintf(p, sizeof p, "/home/tollgar/record/Users/sonitor.alarm%s.%ld.%s.txt",
                  TimeShareGetDotName(), record_number, n.c_str());
    path = p;
    return true;
}

void sonitor_append(const std::string& path, const char* first, const char* second) {
    char now[12];
    datetime_now_dtsec(now);
    char line[200];
    std::snprintf(line, sizeof line, "%s,%s,%s\n", now, first ? first : "", second ? second : "");
    SystemWriteFile(line, -1, path.c_str(), 1);
}

}  // namespace

_input* db_input_record() {
    return R();
}

TG_DEFINE_MEMBERS(db_input_, input)

int db_input_add() {
    return input::add();
}
int db_input_next_raw() {
    return input::next_raw();
}
int db_input_start_raw() {
    return input::start_raw();
}
int db_input_write_local() {
    return input::write_local();
}

// ---- transmitter ids ----

int input_format_transmitter_id(long serial, int input_number, char* output, int output_size,
                                char* first_pair, char* second_pair) {
    char id[24];
    const long value = serial * 4 + input_number;
    std::snprintf(id, sizeof id, input_id_is_long(serial) ? "%06lX" : "%04lX", value);
    if (output && output_size > 0) string_copy_pad(output, id, output_size);
    if (first_pair) {
        std::memcpy(first_pair, id, 2);
        first_pair[2] = 0;
    }
    if (second_pair) {
        std::memcpy(second_pair, id + 2, 2);
        second_pair[2] = 0;
    }
    return 0;
}

int input_format_hex_pair(char* output, int output_size, int a, int b) {
    char text[24];
    std::snprintf(text, sizeof text, "%02X%02X", unsigned(a), unsigned(b));
    if (output && output_size > 0) string_copy_max(output, text, output_size);
    return string_hex_to_int(text);
}

int input_index_from_id(int, const char* id) {
    return (string_hex_to_int(id ? id : "") & 3) + 1;
}

int input_clamp_index(int n) {
    return n >= 0 && n <= 3 ? n : 0;
}

int input_id_is_long(long serial) {
    return serial > 16384 ? 1 : 0;
}

int parse_two_numbers(const char* text, int* first, int* second) {
    int values[2] = {0, 0};
    int run = 0;  // runs ended so far
    bool in_run = false;
    for (const char* p = text ? text : ""; *p; ++p) {
        const bool digit = std::isdigit(static_cast<unsigned char>(*p)) != 0;
        // A run longer than a number can hold stops at the largest one, not
        // past it (an overflow, and a number of any sign after it).
        if (digit && run < 2)
            values[run] =
                values[run] > (INT_MAX - (*p - '0')) / 10 ? INT_MAX : values[run] * 10 + (*p - '0');
        if (!digit && in_run) ++run;
        in_run = digit;
    }
    if (values[1] == 0) values[1] = 1;
    if (first) *first = values[0];
    if (second) *second = values[1];
    return 0;
}

// ---- look-ups ----

int db_input_find_id(const char* id) {
    char want[9];
    tables::put(want, id);
    return find_input(
        0,
        [&](_input& r) {
            tables::put(r.din_kind, "00");
            std::memcpy(r.din_id, want, sizeof want);
            tables::empty(r.din_dtsec);
        },
        [&](const _input& r) {
            return tables::same_as(r.din_kind, "00") && tables::same(r.din_id, want);
        });
}

int db_input_find_kind_device(const char* kind, const char* device_id) {
    char want_kind[3], want_device[31];
    tables::put(want_kind, kind);
    tables::put(want_device, device_id);
    return find_input(
        4,
        [&](_input& r) {
            std::memcpy(r.din_kind, want_kind, sizeof want_kind);
            std::memcpy(r.din_deviceid, want_device, sizeof want_device);
            tables::empty(r.din_id);
        },
        [&](const _input& r) {
            return tables::same(r.din_kind, want_kind) && tables::same(r.din_deviceid, want_device);
        });
}

int db_input_find_kind_device_id(const char* kind, const char* device_id, const char* id) {
    char want_kind[3], want_device[31], want_id[9];
    tables::put(want_kind, kind);
    tables::put(want_device, device_id);
    tables::put(want_id, id);
    return find_input(
        4,
        [&](_input& r) {
            std::memcpy(r.din_kind, want_kind, sizeof want_kind);
            std::memcpy(r.din_deviceid, want_device, sizeof want_device);
            std::memcpy(r.din_id, want_id, sizeof want_id);
        },
        [&](const _input& r) {
            return tables::same(r.din_kind, want_kind) &&
                   tables::same(r.din_deviceid, want_device) && tables::same(r.din_id, want_id);
        });
}

int db_input_recent(const char* id, const char* kind) {
    char want_kind[3], want_id[9];
    tables::put(want_kind, kind);
    tables::put(want_id, id);
    const int found = find_input(
        2,
        [&](_input& r) {
            std::memcpy(r.din_kind, want_kind, sizeof want_kind);
            std::memcpy(r.din_id, want_id, sizeof want_id);
            tables::empty(r.din_sort);
        },
        [&](const _input& r) {
            return tables::same(r.din_kind, want_kind) && tables::same(r.din_id, want_id);
        });
    if (!found) return 0;
    return now_seconds() < tables::number(R()->din_dtsec) + kRecentSeconds ? 1 : 0;
}

int db_input_transmitter_owner(int mode, const char* device_id, long serial) {
    int r = 0;
    if (serial > 0) {
        char id[9];
        input_format_transmitter_id(serial, 0, id, sizeof id, nullptr, nullptr);
        if (db_input_find_id(id) > 0) r = input::getcur();
    }
    if (mode != 2) return r;
    if (r <= 0) return 0;
    return tables::same_as(R()->din_deviceid, device_id) ? 0 : 1;
}

// ---- changes ----

void db_input_fill_record(const _input* source, int no_stamp, const char* kind) {
    _input* b = R();
    if (!b || !source) return;
    const _input s = *source;  // the source may be the buffer itself
    if (!no_stamp) stamp(*b);
    put_code(*b);
    copy_pad(b->din_text, s.din_text);
    copy_pad(b->din_deviceid, s.din_deviceid);
    tables::put(b->din_kind, kind);
    copy_pad(b->din_id, s.din_id);
    string_copy_pad_upper(b->din_location, field_text(s.din_location, kCutNone).c_str(),
                          int(sizeof b->din_location));
    string_copy_pad_upper(b->din_label, field_text(s.din_label, kCutNone).c_str(),
                          int(sizeof b->din_label));
    tables::put_raw(b->din_long_text, field_text(s.din_long_text, kCutNone).c_str());
    tables::put_raw(b->din_short_text, field_text(s.din_short_text, kCutNone).c_str());
    b->din_value_540 = s.din_value_540;
    b->din_value_516 = s.din_value_516;
    b->din_opt_537 = s.din_opt_537;
    b->din_opt_538 = s.din_opt_538;
    b->din_opt_514 = s.din_opt_514;
    b->din_value_524 = s.din_value_524;
    b->din_value_520 = s.din_value_520;
}

int db_input_copy_record(_input* destination) {
    const _input* b = R();
    if (!b || !destination) return 0;
    _input& d = *destination;
    std::memcpy(d.res_id, b->res_id, sizeof d.res_id);
    copy_pad(d.din_text, b->din_text);
    copy_pad(d.din_deviceid, b->din_deviceid);
    copy_pad(d.din_kind, b->din_kind);
    copy_pad(d.din_id, b->din_id);
    string_copy_pad_upper(d.din_location, field_text(b->din_location, kCutNone).c_str(),
                          int(sizeof d.din_location));
    string_copy_pad_upper(d.din_label, field_text(b->din_label, kCutNone).c_str(),
                          int(sizeof d.din_label));
    tables::put_raw(d.din_long_text, field_text(b->din_long_text, kCutNone).c_str());
    tables::put_raw(d.din_short_text, field_text(b->din_short_text, kCutNone).c_str());
    d.din_value_540 = b->din_value_540;
    d.din_value_516 = b->din_value_516;
    d.din_opt_537 = b->din_opt_537;
    d.din_opt_538 = b->din_opt_538;
    d.din_opt_514 = b->din_opt_514;
    d.din_value_524 = b->din_value_524;
    d.din_value_520 = b->din_value_520;
    return b->din_value_520;
}

void db_input_cut_long_text() {
    if (_input* b = R()) b->din_long_text[314] = 0;
}

int db_input_event_add(const char* device_id, const char* kind, const char* label,
                       const char* location) {
    _input* b = R();
    if (!b) return -1;
    _input work = *b;
    tables::put(work.din_deviceid, device_id);
    db_input_fill_record(&work, 0, kind);
    tables::put(b->din_label, label);
    tables::put(b->din_location, location);
    datetime_now_dtsec(b->din_dtsec);
    tables::put(b->din_deviceid, device_id);
    tables::empty(b->din_long_text);
    const int added = input::add();
    const int r = added < 0 ? -1 : input::getcur();
    keep_newest_events(7, kind, device_id, "", true);
    return r;
}

int db_input_id_event_add(const char* id, const char* kind, const char* label,
                          const char* location) {
    _input* b = R();
    if (!b) return -1;
    _input work = *b;
    tables::put(work.din_id, id);
    tables::put(work.din_deviceid, "");
    db_input_fill_record(&work, 0, kind);
    tables::put(b->din_label, label);
    tables::put(b->din_location, location);
    datetime_now_dtsec(b->din_dtsec);
    tables::put(b->din_deviceid, "");
    tables::empty(b->din_long_text);
    const int added = input::add();
    keep_newest_events(0, kind, "", id, false);
    return added < 0 ? -1 : 0;
}

void db_input_button_locator_add(const char* id, const char* label, int value) {
    _input* b = R();
    if (!b) return;
    std::memset(b, 0, sizeof *b);
    if (const _wtc* w = db_wtc_record())
        std::memcpy(b->din_location, w->dwc_msg_buffer, sizeof b->din_location);
    put_code(*b);
    tables::put(b->din_kind, "50");
    tables::put(b->din_label, label);
    tables::put(b->din_id, id);
    b->din_locator_value = static_cast<std::uint8_t>(value);
    stamp(*b);
    if (input::add() < 0)
        log_printf(3, 2, "", "db_input_button_locator_add() ERROR for %s %s", id ? id : "",
                   label ? label : "");
}

int db_input_add_kind05(const char* device_id) {
    if (!R()) return 0;
    _input work{};
    tables::put(work.din_deviceid, device_id);
    tables::put(work.din_id, "");
    db_input_fill_record(&work, 0, "05");
    if (input::add() <= 0) return 0;
    return input::getcur();
}

int db_input_transmitter_rebuild(int mode, int input_count, const char* device_id, long serial) {
    _input* b = R();
    if (!b) return 0;
    _input inputs[kTransmitterInputs]{};
    _input whole[2]{};  // the "04" and "05" records
    const char* whole_kinds[2] = {"04", "05"};
    // There is one work record per input: a larger count is taken as four.
    const int count = std::clamp(input_count, 0, kTransmitterInputs);
    char want_device[31];
    tables::put(want_device, device_id);
    // Key 4 positioned on the first record of a kind of this device.
    auto first_of = [&](const char* kind) {
        put_code(*b);
        tables::put(b->din_kind, kind);
        std::memcpy(b->din_deviceid, want_device, sizeof want_device);
        tables::empty(b->din_id);
        const int res = walk_find();
        return res > 0 && own(*b) && tables::same_as(b->din_kind, kind) &&
               tables::same(b->din_deviceid, want_device);
    };
    if (mode == 2) {
        input::setkey(4);
        int taken = 0;
        // A stored record beyond the four inputs is deleted without a copy.
        while (first_of("00")) {
            if (taken < kTransmitterInputs) inputs[taken++] = *b;
            if (input::del() < 0) break;
        }
        for (int k = 0; k < 2; ++k)
            if (first_of(whole_kinds[k])) {
                whole[k] = *b;
                input::del();
            }
        mode = 0;
    }
    for (int n = 0; n < count; ++n) {
        char id[9];
        input_format_transmitter_id(serial, n, id, sizeof id, nullptr, nullptr);
        if (mode == 0) {
            _input& w = inputs[n];
            tables::put(w.din_id, id);
            std::memcpy(w.din_deviceid, want_device, sizeof want_device);
            db_input_fill_record(&w, 0, "00");
            input::add();
        } else if (mode == 3) {
            if (db_input_find_id(id) > 0) input::del();
        }
    }
    for (int k = 0; k < 2; ++k) {
        tables::put(whole[k].din_id, "");
        std::memcpy(whole[k].din_deviceid, want_device, sizeof want_device);
        db_input_fill_record(&whole[k], 0, whole_kinds[k]);
        input::add();
    }
    return 0;
}

namespace {

// Key 5 walk over the records of one device (the whole padded id compared,
// so "A" never takes "AB"): step changes the record reached; the walk ends
// when nothing more is reached or a step fails.
template <class Step>
int device_walk(const char* device_id, Step step) {
    _input* b = R();
    if (!b) return 0;
    input::setkey(5);
    char want[31];
    tables::put(want, device_id);
    for (;;) {
        put_code(*b);
        std::memcpy(b->din_deviceid, want, sizeof want);
        tables::empty(b->din_id);
        const int res = walk_find();
        if (res <= 0 || !own(*b) || !tables::same(b->din_deviceid, want)) break;
        if (step(*b) < 0) break;
    }
    return 0;
}

}  // namespace

int db_input_rename_device(const char* old_device_id, const char* new_device_id) {
    char to[31];
    tables::put(to, new_device_id);
    if (tables::same_as(to, old_device_id)) return 0;
    return device_walk(old_device_id, [&](_input& r) {
        std::memcpy(r.din_deviceid, to, sizeof to);
        return input::write();
    });
}

int db_input_delete_device(const char* device_id) {
    return device_walk(device_id, [](_input&) { return input::del(); });
}

int db_input_rename_kind20(const char* old_device_id, const char* new_device_id) {
    char from[31], to[31];
    tables::put(from, old_device_id);
    tables::put(to, new_device_id);
    if (tables::same(from, to)) return 0;
    _input* b = R();
    if (!b) return 0;
    input::setkey(4);
    for (;;) {
        put_code(*b);
        tables::put(b->din_kind, "20");
        std::memcpy(b->din_deviceid, from, sizeof from);
        tables::empty(b->din_id);
        const int res = walk_find();
        if (res <= 0) return res;
        if (!own(*b) || !tables::same(b->din_deviceid, from) || !tables::same_as(b->din_kind, "20"))
            return 0;
        std::memcpy(b->din_deviceid, to, sizeof to);
        const int w = input::write();
        if (w < 0) return w;
    }
}

int db_input_relabel(const char* old_label, const char* old_location, const char* new_location,
                     const char* new_label) {
    char label[31], location[31], to_label[31], to_location[31];
    tables::put(label, old_label);
    tables::put(location, old_location);
    tables::put(to_label, new_label);
    tables::put(to_location, new_location);
    if (tables::same(label, to_label) && tables::same(location, to_location)) return 0;
    _input* b = R();
    if (!b) return 0;
    input::setkey(6);
    for (;;) {
        put_code(*b);
        std::memcpy(b->din_label, label, sizeof label);
        std::memcpy(b->din_location, location, sizeof location);
        const int res = walk_find();
        if (res <= 0 || !own(*b) || !tables::same(b->din_label, label) ||
            !tables::same(b->din_location, location))
            break;
        std::memcpy(b->din_location, to_location, sizeof to_location);
        std::memcpy(b->din_label, to_label, sizeof to_label);
        if (input::write() < 0) break;
    }
    return 0;
}

void input_log_map_ack(const char* user, const char* device, const char* label) {
    log_printf(3, 3, "", "User %s - Orbiton Ack Device %s - Device Label: %s", user ? user : "",
               device ? device : "", label ? label : "");
}

void sonitor_alarm_file(int action, long record_number, const char* name, const char* first,
                        const char* second, char* path_output, int output_size) {
    std::string path;
    switch (action) {
        case 0:
            if (sonitor_path(record_number, name, path)) sonitor_append(path, first, second);
            return;
        case 2: {
            _input* b = R();
            if (!b) return;
            char want[31];
            tables::put(want, name);
            input::setkey(7);
            put_code(*b);
            tables::put(b->din_kind, "80");
            std::memcpy(b->din_deviceid, want, sizeof want);
            tables::empty(b->din_dtsec);
            long last = 0;
            for (int res = walk_find(); res > 0 && own(*b) && tables::same_as(b->din_kind, "80") &&
                                        tables::same(b->din_deviceid, want);
                 res = walk_next())
                last = input::getcur();
            if (last <= 0 || !sonitor_path(last, name, path)) return;
            if (SystemFileSize(path.c_str(), "") <= 0) return;
            sonitor_append(path, first, second);
            return;
        }
        case 3:
            if (sonitor_path(record_number, name, path))
                std::remove(platform::rooted(path).c_str());
            return;
        case 6:
            if (path_output && output_size > 0 && sonitor_path(record_number, name, path))
                string_copy_max(path_output, path.c_str(), output_size);
            return;
        default:
            return;
    }
}
