// Look-ups of single devices in the hardware table. They share the module's
// record buffer and selected key; only those that say so restore the key or
// the current record afterwards.
//
// Divisions:
//   the key-field helpers: fill, clear and compare a field, the own-system
//     test, kind codes, the server node, the key keeper and the e-page search;
//   the db_hard_ look-ups, each by one field or a combination: pager name,
//     ports, e-page, device id, input, addresses, node, phones, Sonitor
//     tags, kind, the mobile apps and an owner's devices;
//   the server's hardware routines: pager name, Aiphone camera, the e-page
//     tests and the control lists;
//   the group look-ups on this node, the assignment of an owner and the
//     transmitter window;
//   single devices by sign name or second key, and the removal of empty
//     records.
#include "database/tables/devices/hard_lookups.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "database/tables/core/field_util.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_table.h"
#include "database/tables/devices/hard_utility.h"
#include "database/tables/devices/input.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/devices/signs.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "foundation/strings.h"

namespace {

// A copy of a record field that is sure to end within its width.
template <size_t N>
struct text {
    char s[N + 1];
    explicit text(const char (&field)[N]) {
        std::memcpy(s, field, N);
        s[N] = 0;
    }
};

// An argument in a work field of the searched field's width, blank-padded.
template <size_t N>
void put(char (&field)[N], const char* value) {
    string_copy_pad(field, value ? value : "", N);
}
// An emptied key field: sorts before any stored value.
template <size_t N>
void clear(char (&field)[N]) {
    std::memset(field, 0, N);
}

template <size_t N>
bool equal(const char (&field)[N], const char* value) {
    return std::strncmp(field, value, N) == 0;
}

bool own(const _hard& r) {
    return std::strncmp(r.res_id, db_system_code, sizeof r.res_id) == 0;
}

bool has_text(const char* value, int width) {
    return value && string_has_text(value, width);
}

// Starts a look-up on a key: null when the table is closed or the records it
// would reach cannot be trusted (see table_accessor::lookup_possible). The key
// is selected before the fields are filled: a failed selection restarts the
// table, which moves a record into the buffer.
_hard* begin(int key) {
    if (!hard::lookup_possible() || !hard_record()) return nullptr;
    hard::setkey(key);
    _hard* r = hard_record();
    if (r) std::memcpy(r->res_id, db_system_code, sizeof r->res_id);
    return r;
}

// The kind code of a kind index, or null for an index without one.
const char* kind_code(int kind) {
    const char* code = HardwareKindCode(nullptr, kind);
    return code && *code ? code : nullptr;
}

// The node that the server's own devices are filed under.
void server_node(char (&field)[16]) {
    const _syspa* sp = db_syspa_record();
    char name[17] = "";
    if (sp) {
        std::memcpy(name, sp->node_name, sizeof sp->node_name);
        name[16] = 0;
    }
    put(field, name);
}

// Key 5: a kind on this node (blank-padded node name) and the given port.
_hard* begin_on_this_node(const char* code, const char* port) {
    _hard* r = begin(5);
    if (!r) return nullptr;
    put(r->device_type, code);
    put(r->node_name, wtc_node_name);
    if (port)
        put(r->comm_port, port);
    else
        clear(r->comm_port);
    return r;
}

// Key 6: an owner's devices of a kind.
_hard* begin_owner(const char* pin, const char* code) {
    _hard* r = begin(6);
    if (!r) return nullptr;
    put(r->device_owner, pin);
    put(r->device_type, code);
    return r;
}

// Runs a find and answers the record reached, or null.
_hard* found() {
    return db_hard_find() > 0 ? hard_record() : nullptr;
}
// Reads on; null at the end or on a failure.
_hard* following() {
    return db_hard_next() > 0 ? hard_record() : nullptr;
}

// Keeps the selected key for the life of a look-up and selects it again after.
struct key_keeper {
    int key = hard::st().key;
    ~key_keeper() { hard::setkey(key); }
};

bool epage_contains(const _hard& r, const char* pattern, bool any_case) {
    text<sizeof r.epage> e(r.epage);
    return any_case ? string_find_nocase(e.s, pattern) != nullptr
                    : std::strstr(e.s, pattern) != nullptr;
}

int find_by_epage_and_kind(const char* tag, const char* code) {
    _hard* r = begin(13);
    if (!r) return 0;
    put(r->epage, tag);
    char want[60];
    put(want, tag);
    r = found();
    return r && own(*r) && equal(r->epage, want) && equal(r->device_type, code) ? db_hard_getcur()
                                                                                : 0;
}

}  // namespace

int db_hard_find_pager_name(const char* pager_name) {
    key_keeper keep;
    _hard* r = begin(2);
    if (!r) return 0;
    char want[11];
    put(want, pager_name);
    put(r->pager_name, want);
    for (r = found(); r && own(*r) && r->pager_name[0] == want[0]; r = following())
        if (equal(r->pager_name, want)) return 1;
    return 0;
}

const char* db_hard_pager_kind(const char* pager_name) {
    static char kind[11];
    kind[0] = 0;
    if (db_hard_find_pager_name(pager_name))
        string_copy_max(kind, text<11>(hard_record()->device_type).s, sizeof kind);
    return kind;
}

int db_hard_find_dial_out_port(const char* port_text) {
    // The port number is the number written from the text's fifth character on.
    int number = 0;
    if (port_text && std::strlen(port_text) > 4) number = std::atoi(port_text + 4);
    char port[8];
    std::snprintf(port, sizeof port, "%02d", static_cast<signed char>(number));
    port[2] = 0;
    _hard* r = begin_on_this_node("DIAL OUT  ", port);
    if (!r) return 0;
    char node[16];
    put(node, wtc_node_name);
    r = found();
    return r && own(*r) && equal(r->device_type, "DIAL OUT  ") && equal(r->node_name, node) &&
                   equal(r->comm_port, port)
               ? 1
               : 0;
}

int db_hard_check_owner(const char* pin, const char* pager_name, char* owner) {
    if (!db_hard_find_pager_name(pager_name)) return 0;
    const _hard* r = hard_record();
    char want[11];
    put(want, pin);
    if (!string_has_text(r->device_owner, sizeof r->device_owner) || equal(r->device_owner, want))
        return 0;
    if (owner) string_copy_max(owner, text<11>(r->device_owner).s, 11);
    return 1;
}

int db_hard_find_epage(const char* epage) {
    _hard* r = begin(13);
    if (!r) return 0;
    char want[60];
    put(want, epage);
    put(r->epage, want);
    r = found();
    return r && own(*r) && equal(r->epage, want) ? db_hard_getcur() : 0;
}

int db_hard_find_node_port(const char* node_name, int kind, const char* port) {
    const char* code = kind_code(kind);
    if (!code) return 0;
    char node[16], port_want[3];
    if (node_name) {
        put(node, node_name);
        if (std::strcmp(node, "server__bclient") == 0) server_node(node);
    }
    if (port) put(port_want, port);
    _hard* r = begin(5);
    if (!r) return 0;
    put(r->device_type, code);
    if (node_name)
        std::memcpy(r->node_name, node, sizeof node);
    else
        clear(r->node_name);
    if (port)
        std::memcpy(r->comm_port, port_want, sizeof port_want);
    else
        clear(r->comm_port);
    r = found();
    if (!r || !own(*r) || !equal(r->device_type, code)) return 0;
    if (node_name && !equal(r->node_name, node)) return 0;
    if (port && !equal(r->comm_port, port_want)) return 0;
    return db_hard_getcur();
}

int db_hard_find_deviceid(const char* deviceid, int restore) {
    if (!has_text(deviceid, 31)) return 0;
    if (!hard::lookup_possible() || !hard_record()) return 0;
    const int previous = db_hard_getcur();
    int answer = 0;
    {
        key_keeper keep;
        answer = db_hard_locate_deviceid(deviceid);
    }
    if (restore > 0 && previous > 0) db_hard_setcur(previous);
    return answer;
}

int db_hard_find_input_device(long input_number) {
    char id[9];
    input_format_transmitter_id(input_number, 0, id, int(sizeof id), nullptr, nullptr);
    if (db_input_find_id(id) <= 0 || !db_input_record()) return 0;
    char device[32] = {};
    std::memcpy(device, db_input_record()->din_deviceid, 31);
    if (db_hard_find_deviceid(device, 0) <= 0) return 0;
    return db_hard_getcur();
}

int db_hard_find_ip(const char* address) {
    if (!has_text(address, 16)) return 0;
    _hard* r = begin(10);
    if (!r) return 0;
    char want[16];
    put(want, address);
    put(r->terminal_server_ip, want);
    r = found();
    return r && own(*r) && equal(r->terminal_server_ip, want) ? db_hard_getcur() : 0;
}

int db_hard_find_client_ip(const char* address, int kind) {
    // The registration address has no text key: a record that came over the
    // link holds none, and would match whatever the server stood on.
    if (hard::remote()) return 0;
    const char* code = kind_code(kind);
    if (!code) return 0;
    _hard* r = begin(12);
    if (!r) return 0;
    char want[16];
    put(want, address);
    put(r->client_ip, want);
    put(r->device_type, code);
    r = found();
    return r && own(*r) && equal(r->client_ip, want) && equal(r->device_type, code) ? 1 : 0;
}

int db_hard_find_node(const char* node_name) {
    if (!has_text(node_name, 16)) return 0;
    _hard* r = begin(7);
    if (!r) return 0;
    char want[16];
    put(want, node_name);
    put(r->node_name, want);
    clear(r->dtsec);
    r = found();
    return r && own(*r) && equal(r->node_name, want) ? db_hard_getcur() : 0;
}

static int find_phone_of_kind(const char* phone, const char* code) {
    _hard* r = begin(8);
    if (!r) return 0;
    char want[11];
    put(want, phone);
    put(r->pager_phone, want);
    r = found();
    return r && own(*r) && equal(r->pager_phone, want) && equal(r->device_type, code)
               ? db_hard_getcur()
               : 0;
}

int db_hard_find_direct_line(const char* phone) {
    return find_phone_of_kind(phone, "DIRECTLINE");
}

int db_hard_find_sip_phone(const char* phone) {
    if (!has_text(phone, 11)) return 0;
    return find_phone_of_kind(phone, "SIP IP    ");
}

int db_hard_find_sonitor_tag(const char* tag) {
    char variant[61];
    string_copy_max(variant, tag ? tag : "", sizeof variant);
    if (int n = find_by_epage_and_kind(variant, "SONITORTAG")) return n;
    for (char* p = variant; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    if (int n = find_by_epage_and_kind(variant, "SONITORTAG")) return n;
    for (char* p = variant; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    return find_by_epage_and_kind(variant, "SONITORTAG");
}

int db_hard_find_sonitor_location(const char* text) {
    return find_by_epage_and_kind(text ? text : "", "SONITORLT ");
}

int db_hard_pager_port_has_transmitter(const char* pager_name) {
    if (!db_hard_find_pager_name(pager_name)) return 0;
    char port[3];
    std::memcpy(port, hard_record()->comm_port, sizeof port);
    port[2] = 0;
    _hard* r = begin(0);
    if (!r) return 0;
    std::memcpy(r->comm_port, port, sizeof port);
    // Address and node emptied: the walk starts at the port's first device,
    // whatever its address (an empty address sorts before a blank one).
    clear(r->atch_dev_adr);
    clear(r->node_name);
    for (r = found(); r && equal(r->comm_port, port); r = following()) {
        if (!own(*r)) continue;
        for (const char* code : {"JTECH TRN ", "MOTOR TRNS", "POCSAG TRN", "TNPP      "})
            if (equal(r->device_type, code)) return 1;
    }
    return 0;
}

int db_hard_locate_deviceid(const char* deviceid, int) {
    _hard* r = begin(4);
    if (!r) return 0;
    char want[31];
    put(want, deviceid);
    put(r->deviceid, want);
    r = found();
    return r && own(*r) && equal(r->deviceid, want) ? db_hard_getcur() : 0;
}

int db_hard_find_hallbeck_email() {
    char node[16];
    put(node, wtc_node_name);
    _hard* r = begin_on_this_node("EMAIL IN S", "  ");
    if (!r) return 0;
    for (r = found();
         r && own(*r) && equal(r->node_name, node) && equal(r->device_type, "EMAIL IN S");
         r = following())
        if (epage_contains(*r, "hallbeck", true)) return db_hard_getcur();
    return 0;
}

int db_hard_find_kind(int kind) {
    return db_hard_find_node_port(nullptr, kind, nullptr);
}

int db_hard_find_mobile_app_owner(const char* pin) {
    if (!has_text(pin, 11)) return 0;
    _hard* r = begin_owner(pin, "MOBILE APP");
    if (!r) return 0;
    char want[11];
    put(want, pin);
    r = found();
    return r && own(*r) && equal(r->device_owner, want) && equal(r->device_type, "MOBILE APP")
               ? db_hard_getcur()
               : 0;
}

int db_hard_find_mobile_app_live(const char* pin) {
    int n = db_hard_find_mobile_app_owner(pin);
    if (!n || !epage_contains(*hard_record(), "TestEnvironment", false)) return n;
    // A test-environment app yields to the owner's next one, which must be live.
    char want[11];
    put(want, pin);
    _hard* r = following();
    return r && own(*r) && equal(r->device_owner, want) && equal(r->device_type, "MOBILE APP") &&
                   !epage_contains(*r, "TestEnvironment", false)
               ? db_hard_getcur()
               : 0;
}

int db_hard_find_soundintel() {
    char node[16];
    put(node, wtc_node_name);
    _hard* r = begin_on_this_node("SOUNDINTEL", nullptr);
    if (!r) return 0;
    r = found();
    return r && own(*r) && equal(r->node_name, node) && equal(r->device_type, "SOUNDINTEL")
               ? db_hard_getcur()
               : 0;
}

int db_hard_find_ip_range(const char* address) {
    _hard* r = begin(14);
    if (!r) return 0;
    put(r->device_type, "IP RANGE  ");
    clear(r->terminal_server_ip);
    // Unsigned: a range across 128.0.0.0 compares in address order.
    const std::uint32_t wanted = HardwareIPToNumber(address);
    int best = 0;
    std::uint32_t best_width = 0;
    // Groups of another installation are never taken: the walk ends there.
    for (r = found(); r && own(*r) && equal(r->device_type, "IP RANGE  "); r = following()) {
        const std::uint32_t low = HardwareIPToNumber(text<16>(r->terminal_server_ip).s);
        const std::uint32_t high = HardwareIPToNumber(text<60>(r->epage).s);
        if (wanted < low || wanted > high) continue;
        if (best == 0 || high - low < best_width) {
            best = db_hard_getcur();
            best_width = high - low;
        }
    }
    if (best == 0) return 0;
    return db_hard_setcur(best) > 0 ? 1 : 0;
}

int db_hard_find_owner_camera(const char* pin, char* deviceid) {
    _hard* r = begin_owner(pin, "CAM");
    if (!r) return 0;
    char want[11];
    put(want, pin);
    r = found();
    if (!r || !own(*r) || !equal(r->device_owner, want)) return 0;
    if (!HardwareIsCamera(text<11>(r->device_type).s)) return 0;
    if (deviceid) string_copy_max(deviceid, text<31>(r->deviceid).s, 31);
    return 1;
}

int db_hard_find_owner_media_player(const char* pin, char* deviceid) {
    char want[11];
    put(want, pin);
    for (int kind : {145, 147, 148}) {
        const char* code = kind_code(kind);
        if (!code) continue;
        _hard* r = begin_owner(pin, code);
        if (!r) return 0;
        r = found();
        if (r && own(*r) && equal(r->device_owner, want) && equal(r->device_type, code)) {
            if (deviceid) string_copy_max(deviceid, text<31>(r->deviceid).s, 31);
            return 1;
        }
    }
    return 0;
}

int db_hard_find_owner_virtual_sign(const char* pin, int prefer) {
    _hard* r = begin_owner(pin, "VIRTL SIGN");
    if (!r) return 0;
    char want[11];
    put(want, pin);
    auto owners_sign = [&](const _hard* x) {
        return x && own(*x) && equal(x->device_owner, want) && equal(x->device_type, "VIRTL SIGN");
    };
    r = found();
    if (!owners_sign(r)) return 0;
    if (prefer == 0 || r->device_activity_state == 1) return 1;
    const int first = db_hard_getcur();
    for (r = following(); owners_sign(r); r = following())
        if (r->device_activity_state == 1) return 1;
    db_hard_setcur(first);
    return 1;
}

int db_hard_get_transmitter(const char* deviceid, char* node_name, int* winclient, int* port,
                            int* record_number, int skip_address, char* pager_phone, char* address,
                            char* port_text) {
    if (!has_text(deviceid, 31)) return 0;
    if (!hard::lookup_possible() || !hard_record()) return 0;
    const int previous = db_hard_getcur();
    int kind = 0;
    {
        key_keeper keep;
        if (db_hard_locate_deviceid(deviceid) > 0) {
            const _hard& r = *hard_record();
            const text<11> code(r.device_type);
            if (HardwareIsPagingTransmitter(code.s))
                kind = static_cast<int>(HardwareKindIndex(code.s));
            if (kind != kinds::none) {
                if (node_name) string_copy_pad(node_name, text<16>(r.node_name).s, 16);
                if (pager_phone) string_copy_max(pager_phone, text<11>(r.pager_phone).s, 11);
                if (!skip_address) {
                    if (address) string_copy_max(address, text<16>(r.terminal_server_ip).s, 16);
                    if (port_text) string_copy_max(port_text, text<6>(r.terminal_server_port).s, 6);
                }
                if (port) *port = std::atoi(text<3>(r.comm_port).s);
                if (winclient) *winclient = r.winclient;
                if (record_number) *record_number = db_hard_getcur();
            }
        }
    }
    if (previous > 0) db_hard_setcur(previous);
    return kind;
}

int HardwareHasVoiceLine() {
    for (int kind : {200, 210, 211, 212, 213})
        if (db_hard_find_node_port(nullptr, kind, nullptr) > 0) return 1;
    return 0;
}

// ---- look-ups and updates of the server's hardware routines ----

int HardwareFindByPagerName(const char* name) {
    if (!has_text(name, 11)) return 0;
    _hard* r = begin(2);
    if (!r) return 0;
    put(r->pager_name, name);
    char want[11];
    put(want, name);
    r = found();
    return r && own(*r) && equal(r->pager_name, want) ? db_hard_getcur() : 0;
}

int HardwareFindAiphoneCamera(const char* phone) {
    _hard* r = begin(8);
    if (!r) return 0;
    put(r->pager_phone, phone);
    char want[11];
    put(want, phone);
    r = found();
    return r && own(*r) && equal(r->pager_phone, want) && equal(r->device_type, "CAM AIPHO ")
               ? db_hard_getcur()
               : 0;
}

namespace {

// Key 13 from the e-page text padded to width (at most 60; padded as the
// record's field of that width is, its last byte the end, so a text of the
// full width is the whole stored e-page); 1 when the found record's e-page
// holds the text and its kind is the code.
int epage_holds(const char* text, int width, bool cut_after_at, const char* code) {
    _hard* r = begin(13);
    if (!r) return 0;
    char want[61] = {};
    string_copy_pad(want, text ? text : "", width);
    if (cut_after_at)
        if (char* at = std::strchr(want, '@')) at[1] = '\0';
    put(r->epage, want);
    r = found();
    return r && own(*r) && epage_contains(*r, want, false) && equal(r->device_type, code) ? 1 : 0;
}

}  // namespace

int HardwareIsDoorOpenEpage(const char* text) {
    return epage_holds(text, 60, true, "DOOR OPEN ");
}

int HardwareIsTOAEpage(const char* text) {
    return epage_holds(text, 60, false, "TOA N8000 ");
}

int HardwareIsTOAEpageShort(const char* text) {
    return epage_holds(text, 8, false, "TOA N8000 ");
}

int HardwareFindByEpageAndControlList(const char* list_name, const char* text) {
    _hard* r = begin(15);
    if (!r) return 0;
    put(r->epage, text);
    put(r->camera_control, list_name);
    char epage[60], list[31];
    put(epage, text);
    put(list, list_name);
    r = found();
    return r && own(*r) && equal(r->epage, epage) && equal(r->camera_control, list)
               ? db_hard_getcur()
               : 0;
}

namespace {

int group_on_this_node(const char* code) {
    _hard* r = begin_on_this_node(code, "");
    if (!r) return 0;
    char node[16], kind[11];
    put(node, wtc_node_name);
    put(kind, code);
    r = found();
    return r && own(*r) && equal(r->node_name, node) && equal(r->device_type, kind)
               ? db_hard_getcur()
               : 0;
}

}  // namespace

int HardwareFindTextMatchGroup() {
    return group_on_this_node("TEXT MATCH");
}

int HardwareFindIPRangeGroup() {
    return group_on_this_node("IP RANGE  ");
}

int HardwareAssignOwner(const char* pin, const char* address, int kind_index) {
    const char* code = kind_code(kind_index);
    if (!code) return 0;
    _hard* r = begin(12);
    if (!r) return 0;
    put(r->client_ip, address);
    put(r->device_type, code);
    char ip[16];
    put(ip, address);
    r = found();
    if (!r || !own(*r) || !equal(r->client_ip, ip) || !equal(r->device_type, code) ||
        string_has_text(text<11>(r->device_owner).s, 11))
        return 0;
    put(r->device_owner, pin);
    return db_hard_write() > 0 ? 1 : 0;
}

int HardwareSetPagerAddress(const char* address, const char* name1, const char* name2,
                            const char* name3) {
    for (const char* name : {name1, name2, name3}) {
        if (!has_text(name, 11) || !db_hard_find_pager_name(name)) continue;
        _hard* r = hard_record();
        char value[11];
        put(value, address);
        std::memcpy(r->terminal_server_ip, value, 10);
        db_hard_write();
    }
    return 0;
}

int HardwareRenameMessageDefaults(const char* old_directory, const char* old_message,
                                  const char* new_directory, const char* new_message) {
    char od[31], om[31], nd[31], nm[31];
    put(od, old_directory);
    put(om, old_message);
    put(nd, new_directory);
    put(nm, new_message);
    if (equal(od, nd) && equal(om, nm)) return 0;
    int result = 0;
    for (;;) {
        _hard* r = begin(17);
        if (!r) return result;
        put(r->directory, od);
        put(r->msg_name_default, om);
        result = db_hard_find();
        r = result > 0 ? hard_record() : nullptr;
        if (!r || !own(*r) || !equal(r->directory, od) || !equal(r->msg_name_default, om))
            return result;
        put(r->directory, nd);
        put(r->msg_name_default, nm);
        if (db_hard_write() <= 0) return result;
    }
}

int HardwareTransmitterInWindow(long transmitter, long long time) {
    const _hard* h = hard_record();
    _input* in = db_input_record();
    if (!h || !in) return 0;
    struct window {
        int code;
        long long seconds;
    };
    static constexpr window windows[] = {{1, 70},     {2, 90},     {3, 120},    {4, 360},
                                         {5, 660},    {6, 3660},   {7, 14460},  {8, 28860},
                                         {9, 64860}};
    long long span = 36000;
    for (const window& w : windows)
        if (w.code == h->checkin_interval) span = w.seconds;
    char id[10];
    input_format_transmitter_id(transmitter, 0, id, int(sizeof id), nullptr, nullptr);
    db_input_setkey(2);
    std::memset(in, 0, sizeof *in);
    std::memcpy(in->res_id, db_system_code, sizeof in->res_id);
    string_copy_max(in->din_kind, "02", sizeof in->din_kind);
    string_copy_pad(in->din_id, id, sizeof in->din_id);
    char want[9];
    string_copy_pad(want, id, sizeof want);
    if (db_input_find() <= 0) return 0;
    if (std::strncmp(in->res_id, db_system_code, 4) != 0 || std::strncmp(in->din_kind, "02", 3) != 0 ||
        std::strncmp(in->din_id, want, sizeof want) != 0)
        return 0;
    if (time == 0) time = tables::now_seconds();
    return time < span + std::atoll(text<12>(in->din_dtsec).s) ? 1 : 0;
}

namespace {

// 1 when exactly one sign record names the group on the key and a hardware
// record with its device id exists.
int single_device(int key, const char* name) {
    char device_id[31];
    if (db_signs_named_device(key, name, device_id, int(sizeof device_id)) != 1) return 0;
    return db_hard_find_deviceid(device_id, 0) > 0 ? 1 : 0;
}

}  // namespace

int HardwareSignNameSingleDevice(const char* name) {
    return single_device(1, name);
}

int HardwareSignKey2SingleDevice(const char* name) {
    return single_device(2, name);
}

int HardwareCleanEmptyRecords() {
    // Over the server link the first record would be the server's, and its
    // number not the one deleted: this works on local tables only.
    if (hard::remote()) return 0;
    // The table answers for the running system's records only: the walk runs
    // as system "  A" and the running system's code comes back after it.
    static constexpr char kEmptySystem[4] = "  A";
    char running[4];
    std::memcpy(running, db_system_code, sizeof running);
    std::memcpy(db_system_code, kEmptySystem, sizeof running);
    int deleted = 0;
    for (;;) {
        _hard* r = begin(0);
        if (!r) break;
        std::memset(r, 0, sizeof *r);
        std::memcpy(r->res_id, kEmptySystem, sizeof r->res_id);
        const int found = db_hard_find();
        if (found <= 0 || std::memcmp(hard_record()->res_id, kEmptySystem, 4) != 0) break;
        std::printf("HardwareCleanEmptyRecords() %ld\n", long(found));
        if (db_hard_delete() < 0) break;
        ++deleted;
    }
    std::fflush(stdout);
    std::memcpy(db_system_code, running, sizeof running);
    return deleted;
}
