// The sign table module (see signs.h).
//
// Every walk here fills the key fields, finds, and compares the record
// reached with what it searched: a find stops on the first record at or
// after the key. The walks that delete or rewrite then start again from the
// search, so each step must change the table: a delete or write that fails
// ends the walk (it would be found again for ever), and a rename to the same
// name answers at once. Over the server link the record never comes back,
// so nothing could be compared: the look-ups answer not found and the walks
// end at once, without a request (lookup_possible).
#include "database/tables/devices/signs.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_members.h"
#include "database/tables/core/table_template.h"
#include "database/tables/devices/hard.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"

namespace {

struct signs_table : table_traits {
    static constexpr int database = SIGN_DATABASE;
    static constexpr int record_size = SIGN_RECORD_SIZE;
    static constexpr const char* config_key = "SIGNISAM";
    static constexpr const char* prefix = "db_signs_";
    static inline table_state state{};
};
using signs = table_accessor<signs_table>;

// The most group entries a node may announce at once.
constexpr int kMaxAnnouncedGroups = 80;

_signs* R() {
    return static_cast<_signs*>(signs::st().record);
}

bool own(const _signs& s) {
    return std::strncmp(s.res_id, db_system_code, sizeof s.res_id) == 0;
}

void put_code(_signs& s) {
    std::memcpy(s.res_id, db_system_code, sizeof s.res_id);
}

// A name blank-padded as the key fields hold it.
using padded_name = char[31];
void pad(padded_name& out, const char* text) {
    string_copy_pad(out, text ? text : "", sizeof out);
}

// The sign of the comparison that ends a rename walk.
int sign_of(int compared) {
    return compared < 0 ? -1 : 1;
}

// The walk that deletes every record reached by the search while it still
// matches: fill the key, find, test, (note it,) delete, again.
template <class Fill, class Match, class Note>
int delete_walk(int key, Fill fill, Match match, Note note) {
    if (!R() || !signs::lookup_possible()) return 0;
    signs::setkey(key);
    int count = 0;
    for (;;) {
        _signs& s = *R();
        put_code(s);
        fill(s);
        if (db_signs_find() <= 0 || !match(s)) break;
        note(s);
        if (db_signs_delete() < 0) break;
        ++count;
    }
    return count;
}

// The walk that renames one name field while the search still reaches it.
// other: the name field that follows in the key, emptied (move) or blanked.
int rename_walk(int key, char (_signs::*field)[31], char (_signs::*other)[31], const char* old_text,
                const char* new_text, bool move) {
    const char* o = old_text ? old_text : "";
    const char* n = new_text ? new_text : "";
    padded_name old_padded, new_padded;
    pad(old_padded, o);
    pad(new_padded, n);
    // Each rewrite would be found again: the same name is nothing to do.
    if (std::strcmp(o, n) == 0 || std::strcmp(old_padded, new_padded) == 0) return 0;
    if (!R() || !signs::lookup_possible()) return 0;
    signs::setkey(key);
    for (;;) {
        _signs& s = *R();
        put_code(s);
        std::memcpy(s.*field, old_padded, sizeof old_padded);
        if (move)
            s.dsg_group[0] = 0;
        else
            pad(s.*other, "");
        const int r = db_signs_find();
        if (r <= 0) return r;
        if (move && !own(s)) return sign_of(std::strncmp(s.res_id, db_system_code, 4));
        const int compared = std::strncmp(s.*field, o, sizeof s.dsg_group);
        if (compared != 0) return sign_of(compared);
        std::memcpy(s.*field, new_padded, sizeof new_padded);
        const int w = db_signs_write();
        if (w < 0) return w;
    }
}

// One membership look-up: the record number, or 0.
int find_membership(int key, const char* deviceid, const char* group,
                    char (_signs::*group_field)[31]) {
    if (!R()) return 0;
    signs::setkey(key);
    padded_name d, g;
    pad(d, deviceid);
    pad(g, group);
    _signs& s = *R();
    put_code(s);
    std::memcpy(s.dsg_deviceid, d, sizeof d);
    std::memcpy(s.*group_field, g, sizeof g);
    const int found = signs::lookup([&](const char*) {
        return own(s) && tables::same(s.dsg_deviceid, d) && tables::same(s.*group_field, g);
    });
    return found > 0 ? db_signs_getcur() : 0;
}

void append(const char* path, const char* text) {
    SystemWriteFile(text, -1, path, 1);
}

}  // namespace

_signs* db_signs_record() {
    return R();
}

TG_DEFINE_MEMBERS(db_signs_, signs)

int db_signs_add() {
    return signs::add();
}
int db_signs_next_raw() {
    return signs::next_raw();
}
int db_signs_start_raw() {
    return signs::start_raw();
}

int db_signs_delete_device(const char* deviceid, const char* text, const char* path) {
    padded_name d;
    pad(d, deviceid);
    return delete_walk(
        0,
        [&](_signs& s) {
            std::memcpy(s.dsg_deviceid, d, sizeof d);
            s.dsg_group[0] = 0;
        },
        [&](const _signs& s) { return own(s) && tables::same(s.dsg_deviceid, d); },
        [&](const _signs& s) {
            if (!path || !*path) return;
            // Piece by piece, as the file has always been written; a failed
            // write does not keep the membership.
            append(path, text ? text : "");
            append(path, "\t");
            append(path, d);
            append(path, ",");
            append(path,
                   std::string(s.dsg_group, strnlen(s.dsg_group, sizeof s.dsg_group)).c_str());
            append(path, "\n");
        });
}

int db_signs_delete_group(const char* group) {
    padded_name g;
    pad(g, group);
    return delete_walk(
        1,
        [&](_signs& s) {
            std::memcpy(s.dsg_group, g, sizeof g);
            s.dsg_deviceid[0] = 0;
        },
        [&](const _signs& s) { return own(s) && tables::same(s.dsg_group, g); },
        [](const _signs&) {});
}

int db_signs_device_has_group(const char* deviceid) {
    if (!R()) return 0;
    signs::setkey(0);
    padded_name d;
    pad(d, deviceid);
    _signs& s = *R();
    put_code(s);
    std::memcpy(s.dsg_deviceid, d, sizeof d);
    s.dsg_group[0] = 0;
    return signs::lookup([&](const char*) { return own(s) && tables::same(s.dsg_deviceid, d); }) > 0
               ? 1
               : 0;
}

int db_signs_rename_group(const char* old_group, const char* new_group) {
    return rename_walk(1, &_signs::dsg_group, &_signs::dsg_deviceid, old_group, new_group, false);
}

int db_signs_rename_device(const char* old_deviceid, const char* new_deviceid) {
    return rename_walk(0, &_signs::dsg_deviceid, &_signs::dsg_group, old_deviceid, new_deviceid,
                       false);
}

int db_signs_move_device(const char* old_deviceid, const char* new_deviceid) {
    return rename_walk(0, &_signs::dsg_deviceid, &_signs::dsg_group, old_deviceid, new_deviceid,
                       true);
}

int db_signs_named_device(int key, const char* name, char* device_id, int size) {
    if (device_id && size > 0) device_id[0] = 0;
    if (!R() || !signs::lookup_possible() || (key != 1 && key != 2)) return 0;
    char(_signs::*field)[31] = key == 1 ? &_signs::dsg_group : &_signs::dsg_intercom;
    padded_name n;
    pad(n, name);
    signs::setkey(key);
    _signs& s = *R();
    std::memset(&s, 0, sizeof s);
    put_code(s);
    std::memcpy(s.*field, n, sizeof n);
    // Key 1 holds a group's records side by side; key 2 orders by device
    // first, so the intercom group's records lie anywhere in the system's.
    int count = 0;
    for (int r = db_signs_find(); r > 0 && own(s) && count < 2; r = db_signs_next()) {
        if (!tables::same(s.*field, n)) {
            if (key == 1) break;
            continue;
        }
        if (++count == 1 && device_id && size > 0)
            string_copy_max(device_id,
                            std::string(s.dsg_deviceid, strnlen(s.dsg_deviceid, 31)).c_str(), size);
    }
    return count;
}

int db_signs_find_member(const char* deviceid, const char* group) {
    return find_membership(0, deviceid, group, &_signs::dsg_group);
}

int db_signs_find_member_by_group(const char* deviceid, const char* group) {
    return find_membership(1, deviceid, group, &_signs::dsg_group);
}

int db_signs_find_intercom_member(const char* deviceid, const char* intercom) {
    return find_membership(2, deviceid, intercom, &_signs::dsg_intercom);
}

int db_signs_find_intercom(const char* deviceid, const char* intercom) {
    return db_signs_find_intercom_member(deviceid, intercom);
}

std::vector<std::string> talvik_visual_group_list(const char* groups) {
    std::vector<std::string> names;
    const char* at = groups ? groups : "";
    for (int entry = 0; entry < kMaxAnnouncedGroups && *at; ++entry) {
        while (*at == ' ') ++at;
        const char* comma = std::strchr(at, ',');
        const std::string group(at, comma ? size_t(comma - at) : std::strlen(at));
        at = comma ? comma + 1 : at + group.size();
        // An empty entry (",," or a trailing comma) names no group.
        if (!tables::blank(group.c_str())) names.push_back(group);
    }
    return names;
}

void talvik_register_visual_groups(const char* node_name, const char* node_ip, const char* groups) {
    const char* list = groups ? groups : "";
    const char* name = node_name ? node_name : "";
    const _hard* h = db_hard_record();
    if (!R() || !h || tables::blank(list) || tables::blank(name)) return;
    const std::string deviceid(h->deviceid, strnlen(h->deviceid, sizeof h->deviceid));
    if (db_signs_device_has_group(deviceid.c_str())) return;
    log_printf(3, 4, "", "TALVIK (%5d) Register visual groups for node=%s ip=%-16s %s.",
               int(getpid()), name, node_ip ? node_ip : "", list);
    for (const std::string& group : talvik_visual_group_list(list)) {
        if (db_signs_find_member(deviceid.c_str(), group.c_str())) continue;
        _signs& s = *R();
        std::memset(&s, 0, sizeof s);
        put_code(s);
        pad(s.dsg_deviceid, deviceid.c_str());
        pad(s.dsg_group, group.c_str());
        s.dsg_intercom[0] = 0;
        if (db_signs_add() < 0)
            log_printf(3, 3, "", "TALVIK (%5d) db_signs_add() for node=%s %s.", int(getpid()), name,
                       group.c_str());
    }
}
