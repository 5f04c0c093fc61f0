// Device groups and message addressing (see device_groups.h).
//
// The two group tables are rebuilt whole: cleared, then filled from the
// hardware records of their kind in key order, each with its groups from the
// sign table. A device's group lists and each table entry's groups are filled
// from the front and end at the first 0, so every scan stops there or at 80.
// Everything here runs on the banner thread of the database node; nothing is
// locked.
#include "engine/messaging/device_groups.h"

#include <cstring>
#include <set>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_utility.h"
#include "database/tables/devices/signs.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/list.h"
#include "database/tables/system/syspa.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/paging/driver_files.h"
#include "engine/messaging/display_checks.h"
#include "engine/messaging/intercom_zones.h"
#include "engine/sign/node_delivery.h"
#include "engine/state/server_message_fields.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/lists.h"
#include "messages/message_zones.h"
#include "messages/option_letters.h"

namespace {

ip_range_entry ip_ranges[GROUP_TABLE_SIZE];
text_match_entry text_matches[GROUP_TABLE_SIZE];
BannerDefaultGroups default_groups;
// The hardware record numbers of the devices whose group lists could not be
// read whole (a failed read of the hardware, sign or list table): they are
// read again before the next message is addressed to the device, so that a
// read error never stands for "in no group".
std::set<long> groups_unread;
// The default groups could not be looked up (a failed read of the list
// table): they are looked up again before the next message is addressed,
// so that a read error never stands for "no ALL SIGNS group".
bool default_groups_unread = false;

constexpr char kIpRange[] = "IP RANGE";
constexpr char kTextMatch[] = "TEXT MATCH";

bool own_hard(const _hard& h) {
    return std::strncmp(h.res_id, db_system_code, sizeof h.res_id) == 0;
}

// The number is in the list (scanned until its first 0).
bool list_holds(const std::int32_t* list, int number) {
    for (int i = 0; i < GROUP_LIST_SIZE && list[i]; ++i)
        if (list[i] == number) return true;
    return false;
}

// Adds the number at the first free place unless the list holds it; a full
// list takes no more.
void merge_group(std::int32_t* list, int number) {
    for (int i = 0; i < GROUP_LIST_SIZE; ++i) {
        if (list[i] == number) return;
        if (list[i] == 0) {
            list[i] = number;
            return;
        }
    }
}

// Appends to the list the sign groups that the sign table gives the device
// id (key 0, in key order), at most 80; `note` sees each group name. The
// current sign record is that of the last membership read.
template <class Note>
void load_sign_groups(const char* device_id, std::int32_t* list, Note note) {
    _signs* s = db_signs_record();
    if (!s) return;
    char id[31];
    string_copy_pad(id, device_id, sizeof id);
    db_signs_setkey(0);
    std::memset(s, 0, sizeof *s);
    std::memcpy(s->res_id, db_system_code, sizeof s->res_id);
    std::memcpy(s->dsg_deviceid, id, sizeof id);
    int used = 0;
    while (used < GROUP_LIST_SIZE && list[used]) ++used;
    for (int r = db_signs_find(); r > 0; r = db_signs_next()) {
        if (std::strncmp(s->res_id, db_system_code, sizeof s->res_id) != 0 ||
            !tables::same(s->dsg_deviceid, id))
            break;
        const int group = ListFindSignGroup(s->dsg_group);
        if (group <= 0) continue;
        note(s->dsg_group);
        if (used < GROUP_LIST_SIZE) list[used++] = group;
    }
}

// The current hardware record is of the kind (its code, blank-padded).
bool current_kind_is(const char* code) {
    const _hard* h = db_hard_record();
    char padded[11];
    string_copy_pad(padded, code, sizeof padded);
    return h && std::strncmp(h->device_type, padded, 10) == 0;
}

// The trimmed text of a fixed field.
}  // namespace

const ip_range_entry* banner_ip_range_table() {
    return ip_ranges;
}
const text_match_entry* banner_text_match_table() {
    return text_matches;
}
BannerDefaultGroups& banner_default_groups() {
    return default_groups;
}

void banner_device_groups_reset() {
    std::memset(ip_ranges, 0, sizeof ip_ranges);
    std::memset(text_matches, 0, sizeof text_matches);
    default_groups = BannerDefaultGroups{};
    groups_unread.clear();
    default_groups_unread = false;
}

void banner_load_default_groups() {
    const db_read_watch reads;
    default_groups.all_signs = ListFindSignGroup("ALL SIGNS");
    default_groups.all_vantrels = ListFindSignGroup("ALL VANTRELS");
    default_groups.all_lumicasters = ListFindSignGroup("ALL LUMICASTERS");
    default_groups.location_of_person = ListFindSignGroup("LOCATION OF PERSON VANTREL");
    default_groups_unread = reads.failed();
    if (default_groups_unread)
        log_printf(3, 0, "", "default sign groups not read: looked up again before the next message");
}

namespace {

// Whether the device's group lists were read whole: one that was not is
// read again before its next message.
void note_groups_read(const _hardware* d, bool failed) {
    if (d->record_number <= 0) return;
    if (!failed) {
        groups_unread.erase(d->record_number);
        return;
    }
    log_printf(3, 0, "", "device groups of %s not read whole: read again before its next message",
               field_text(d->device_id, sizeof d->device_id).c_str());
    groups_unread.insert(d->record_number);
}

// The device's hardware record made current; a record that could not be
// read leaves the device's groups to be read again.
bool read_device_record(const _hardware* d) {
    if (d->record_number <= 0) return false;
    const db_read_watch reads;
    if (db_hard_setcur(int(d->record_number)) > 0) return true;
    if (reads.failed()) note_groups_read(d, true);
    return false;
}

// The group lists of every device of the list, from its hardware record.
void prepare_all_device_groups() {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (read_device_record(d)) prepare_device_groups(d, "");
}

// A device whose groups were not read whole has them read again.
void read_unread_groups(_hardware* d) {
    if (groups_unread.empty() || !groups_unread.count(d->record_number)) return;
    if (read_device_record(d)) prepare_device_groups(d, "");
}

}  // namespace

void banner_prepare_groups() {
    banner_load_default_groups();
    BannerIPRangeGroupOperation(1);
    BannerTextMatchGroupOperation(1);
    prepare_all_device_groups();
    // The intercom zones, after the devices their members are found among.
    banner_intercom_zones_reset();
    banner_load_intercom_zones();
}

void banner_reload_sign_groups() {
    banner_load_default_groups();
    prepare_all_device_groups();
}

void BannerIPRangeGroupOperation(int flag) {
    if (flag == 0 && !current_kind_is(kIpRange)) return;
    std::memset(ip_ranges, 0, sizeof ip_ranges);
    _hard* h = db_hard_record();
    if (h) {
        db_hard_setkey(14);
        std::memset(h, 0, sizeof *h);
        std::memcpy(h->res_id, db_system_code, sizeof h->res_id);
        string_copy_pad(h->device_type, kIpRange, sizeof h->device_type);
        int used = 0;
        for (int r = db_hard_find(); r > 0; r = db_hard_next()) {
            if (!own_hard(*h) || !current_kind_is(kIpRange)) break;
            const std::string id = field_text(h->deviceid, sizeof h->deviceid);
            if (flag_is_yes(h->decommissioned)) {
                log_printf(3, 0, "", "BannerIPRangeGroupOperation() %s decommissioned.", id.c_str());
                continue;
            }
            if (used >= GROUP_TABLE_SIZE) {
                log_printf(3, 0, "",
                           "BannerIPRangeGroupOperation() %s not used as internal table is full.",
                           id.c_str());
                continue;
            }
            ip_range_entry& e = ip_ranges[used++];
            e.low = std::uint32_t(HardwareIPToNumber(
                std::string(h->terminal_server_ip, strnlen(h->terminal_server_ip, 16)).c_str()));
            e.high = std::uint32_t(HardwareIPToNumber(field_text(h->epage, sizeof h->epage).c_str()));
            e.record = r;
            string_copy_max(e.device_id, h->deviceid, sizeof e.device_id);
            load_sign_groups(h->deviceid, e.groups, [&](const char* group) {
                log_printf(3, 0, "", "BannerIPRangeGroupOperation() deviceid='%s' VisualGroup='%s'.",
                           id.c_str(), field_text(group, 31).c_str());
            });
            // The sign walk moved nothing of the hardware table's currency;
            // the next read continues from this record.
            db_hard_setcur(r);
        }
        db_hard_setkey(0);
    }
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        std::memset(d->groups[1], 0, sizeof d->groups[1]);
        const db_read_watch reads;
        BannerCheckIPRangeGroup(d);
        if (reads.failed()) note_groups_read(d, true);
    }
}

void BannerCheckIPRangeGroup(_hardware* device) {
    if (!RecordHasMessageSlots(device) || db_hard_setcur(device->record_number) <= 0) return;
    const _hard* h = db_hard_record();
    char ip[17] = {}, remote_ip[17] = {};
    std::memcpy(ip, h->client_ip, 16);
    const std::uint32_t address = std::uint32_t(HardwareIPToNumber(ip));
    const std::uint32_t remote = std::uint32_t(HardwareIPToNumber(remote_ip));
    for (int i = 0; i < GROUP_TABLE_SIZE && ip_ranges[i].record; ++i) {
        const ip_range_entry& e = ip_ranges[i];
        const bool inside = (e.low <= address && address <= e.high) ||
                            (e.low <= remote && remote <= e.high);
        if (!inside) continue;
        if (diagnostic_label_enabled("ip_range"))
            log_printf(3, 0, "",
                       "BannerCheckIPRangeGroup() for deviceid=%s with at ip=%s remote_ip=%s using "
                       "ip range from %s.",
                       field_text(device->device_id, 31).c_str(), ip, remote_ip,
                       field_text(e.device_id, 31).c_str());
        for (int g = 0; g < GROUP_LIST_SIZE && e.groups[g]; ++g) merge_group(device->groups[1], e.groups[g]);
    }
}

void BannerTextMatchGroupOperation(int flag) {
    if (flag == 0 && !current_kind_is(kTextMatch)) return;
    std::memset(text_matches, 0, sizeof text_matches);
    _hard* h = db_hard_record();
    const _syspa* sys = db_syspa_record();
    if (!h) return;
    char node[16] = {};
    if (sys) std::memcpy(node, sys->node_name, sizeof node);
    db_hard_setkey(5);
    std::memset(h, 0, sizeof *h);
    std::memcpy(h->res_id, db_system_code, sizeof h->res_id);
    string_copy_pad(h->device_type, kTextMatch, sizeof h->device_type);
    std::memcpy(h->node_name, node, sizeof node);
    int used = 0;
    for (int r = db_hard_find(); r > 0; r = db_hard_next()) {
        if (!own_hard(*h) || !current_kind_is(kTextMatch) ||
            std::strncmp(h->node_name, node, sizeof node) != 0)
            break;
        const std::string id = field_text(h->deviceid, sizeof h->deviceid);
        if (flag_is_yes(h->decommissioned)) {
            log_printf(3, 0, "", "BannerTextMatchGroupOperation() %s decommissioned.", id.c_str());
            continue;
        }
        if (used >= GROUP_TABLE_SIZE) {
            log_printf(3, 0, "",
                       "BannerTextMatchGroupOperation() %s not used as internal table is full.",
                       id.c_str());
            continue;
        }
        text_match_entry& e = text_matches[used++];
        e.record = r;
        string_copy_max(e.device_id, h->deviceid, sizeof e.device_id);
        string_copy_max(e.text, field_text(h->epage, sizeof h->epage).c_str(), sizeof e.text);
        load_sign_groups(h->deviceid, e.groups, [](const char*) {});
        if (diagnostic_label_enabled("text_match"))
            log_printf(3, 0, "", "BannerTextMatchGroupOperation() %s loaded for '%s'.", id.c_str(),
                       e.text);
        db_hard_setcur(r);
    }
    db_hard_setkey(0);
}

void prepare_device_groups(_hardware* device, const char* list_name) {
    if (!device) return;
    const db_read_watch reads;
    std::memset(device->groups, 0, sizeof device->groups);
    if (TypeIsLumicasterVirtual(int(device->kind))) {
        const int group = list_name ? ListFindSignGroup(list_name) : 0;
        if (group > 0) device->groups[0][0] = group;
        note_groups_read(device, reads.failed());
        return;
    }
    const _hard* h = db_hard_record();
    if (h) {
        char id[32] = {};
        std::memcpy(id, h->deviceid, sizeof h->deviceid);
        load_sign_groups(id, device->groups[0], [](const char*) {});
    }
    BannerCheckIPRangeGroup(device);
    note_groups_read(device, reads.failed());
}

void prepare_intercom_groups(intercom_zone* zone) {
    if (!zone) return;
    const _list* l = db_list_record();
    intercom_zone* next = zone->next;
    std::memset(zone, 0, sizeof *zone);
    zone->next = next;
    if (l) {
        zone->code[0] = l->dls_code_656[0];
        zone->list_record = db_list_getcur();
        string_copy_max(zone->name, l->dls_name, sizeof zone->name);
    }
    _signs* s = db_signs_record();
    if (!s) return;
    // The sign table's intercom key leads with the device id, so the walk
    // reads every intercom membership of the system and keeps the zone's.
    db_signs_setkey(2);
    std::memset(s, 0, sizeof *s);
    std::memcpy(s->res_id, db_system_code, sizeof s->res_id);
    char name[31];
    string_copy_pad(name, zone->name, sizeof name);
    for (int r = db_signs_find(); r > 0; r = db_signs_next()) {
        if (std::strncmp(s->res_id, db_system_code, sizeof s->res_id) != 0) break;
        if (!tables::same(s->dsg_intercom, name)) continue;
        _hardware* d = BannerFindDeviceById(s->dsg_deviceid);
        if (!d) continue;
        for (intercom_member& m : zone->members) {
            if (m.record) continue;
            m.record = d->record_number;
            m.kind = std::int32_t(d->kind);
            std::memcpy(m.node_name, d->node_name, sizeof m.node_name);
            std::memcpy(m.device_id, d->device_id, sizeof m.device_id);
            std::memcpy(m.user_name, d->user_name, sizeof m.user_name);
            break;
        }
    }
}

void set_hardware_update(const char* list_name) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 0, "set_hardware_update", "%s", list_name ? list_name : "");
    const int group = ListFindSignGroup(list_name ? list_name : "");
    if (group <= 0) return;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        for (const auto& list : d->groups)
            for (int i = 0; i < GROUP_LIST_SIZE && list[i]; ++i)
                if (list[i] == group) BannerSetDeviceUpdate(d);
}

int compare_device_groups(const _board* slot, _hardware* device) {
    if (!slot || !device || !device->display_slots) return 0;
    const auto shares = [&](const _board& b) {
        for (int i = 0; i < GROUP_LIST_SIZE && slot->groups[i]; ++i)
            if (list_holds(b.groups, slot->groups[i])) return true;
        return false;
    };
    const int count = device->slot_count < HARDWARE_SLOT_COUNT ? device->slot_count : HARDWARE_SLOT_COUNT;
    for (int n = 0; n < count; ++n)
        if (device->display_slots[n].record && shares(device->display_slots[n])) return 0;
    for (int n = 0; device->fifo && n < HARDWARE_FIFO_COUNT; ++n)
        if (shares(device->fifo[n])) return 0;
    for (int n = 0; n < count; ++n)
        if (device->display_slots[n].record == 0) {
            device->display_slots[n] = *slot;
            return 1;
        }
    for (int n = 0; device->fifo && n < HARDWARE_FIFO_COUNT; ++n)
        if (device->fifo[n].record == 0) {
            device->fifo[n] = *slot;
            return 1;
        }
    return 0;
}

int BannerZoneListed(int zone) {
    const int* zones = message_zone_numbers();
    for (int i = 0; i < kMessageZoneCount && zones[i]; ++i)
        if (zones[i] == zone) return 1;
    return 0;
}

int banner_text_match_test(const char*, const char*) {
    return 0;
}

int find_address(_hardware* device, int group, long device_record, int site, int site_test,
                 int zone_test, int) {
    if (default_groups_unread) banner_load_default_groups();
    if (device) read_unread_groups(device);
    if (!RecordHasMessageSlots(device) ||
        BannerFlagLetter(bann_field(&_bann::dbn_test_override)) == 'Y')
        return 0;
    if (BannerPersonalDisplayMatch(device)) {
        banner_last_used(bann_field_text(&_bann::dbn_pin).c_str(), device->device_id,
                         banner_current_dtsec_text());
        return 1;
    }
    if (bann_field(&_bann::dbn_display_flag) == 0) return 0;
    if (device_record >= 0 && device_record == device->record_number) return 1;
    const long target = bann_field(&_bann::dbn_target_device);
    if (target > 0 && target == device->record_number) return 1;
    if (group <= 0) return 0;
    const int kind = int(device->kind);
    if (group == default_groups.location_of_person) {
        const std::string owner = field_text(device->owner, sizeof device->owner);
        if (TypeIsTickerDisplay(kind) && !owner.empty() &&
            owner == bann_field_text(&_bann::dbn_pin))
            return 1;
        return BannerDeviceOwnerMatch(device) ? 1 : 0;
    }
    if (site_test && (device->site == 0 || device->site != site)) return 0;
    // The device record carries no zone number (always 0 once loaded).
    if (zone_test) return 0;
    if ((kind == kinds::virtual_sign && group == default_groups.all_vantrels) ||
        (kind == kinds::lumicaster && group == default_groups.all_lumicasters))
        return 1;
    const bool no_broadcast = kind == kinds::ea_cap_out || kind == kinds::acu ||
                              kind == kinds::school_messenger_sftp || kind == kinds::mutualink ||
                              kind == kinds::rapid_response;
    if (banner_restart_redisplay_active() && no_broadcast) return 0;
    if (group == default_groups.all_signs) return no_broadcast ? 0 : 1;
    if (list_holds(device->groups[0], group) || list_holds(device->groups[1], group)) return 1;
    int found = 0;
    for (int i = 0; i < GROUP_TABLE_SIZE && text_matches[i].record; ++i) {
        const text_match_entry& e = text_matches[i];
        for (int g = 0; g < GROUP_LIST_SIZE && e.groups[g]; ++g) {
            if (e.groups[g] != group) continue;
            const std::string node = field_text(device->node_name, sizeof device->node_name);
            if (banner_text_match_test(node.c_str(), e.text)) {
                if (diagnostic_label_enabled("text_match"))
                    log_printf(3, 0, "", "find_address() Text match '%s' matched '%s'.",
                               node.c_str(), e.text);
                found = 1;
            }
        }
    }
    return found;
}
