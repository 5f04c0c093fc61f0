// The server's side of a node's sync (see client_sync.h).
//
// A node's "SY" marks its devices connected with the node's process ids,
// sends it its hardware records kind by kind (one "HS" each, then the closing
// "HS" with the count) and re-sends what its signs show. The kind order is a
// table: a node builds its device list in the order the records arrive, and
// controllers must exist before the devices that hang on them.
//
// Divisions:
//   the kind order of a sync, a node's devices and records, the update flags,
//     connected marks and the re-sync of a sign;
//   one hardware record sent to a client ("HS");
//   a node's devices of one kind sent, then all its records in the kind order;
//   the removal of stale commands before a sync (deliveries of alerts kept);
//   alternate route PINs of a device and the sync of one sign;
//   the sync itself ("SY"): each sign reset, then every record sent;
//   a client marked not active, and the dispatch rows.
#include "commands/clients/client_sync.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "commands/clients/client_routing.h"
#include "commands/command_lists/command_list_operations.h"
#include "commands/launch/message_launch_road.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/session_tables.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/syspa.h"
#include "database/tables/queue/wtc_request.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/inputs/server_monitors.h"
#include "engine/ports/device_ports.h"
#include "engine/ports/sign_checks.h"
#include "engine/messaging/device_groups.h"
#include "engine/messaging/message_stop.h"
#include "engine/sign/sign_clear.h"
#include "engine/sign/sign_clock.h"
#include "engine/sign/sign_format.h"
#include "engine/state/node_state.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"

namespace {

constexpr int kHardwareNodeCommand = 73;  // "HN": the flag of a node's device records

// The settings of the open run of syncs (client_sync_run_settings): each
// read from the file at its first use in the run. A storm of ten thousand
// syncs read the file some forty thousand times otherwise.
struct RunSettings {
    bool held = false;
    std::vector<std::pair<std::string, int>> values;
};
RunSettings g_run_settings;

int sync_setting(const char* key, int default_value) {
    if (!g_run_settings.held) return config_get_int(nullptr, key, default_value);
    for (const auto& [name, value] : g_run_settings.values)
        if (name == key) return value;
    const int value = config_get_int(nullptr, key, default_value);
    g_run_settings.values.emplace_back(key, value);
    return value;
}

bool same_node(const char* a, const char* b) {
    return field_text(a, 16) == field_text(b, 16);
}

// The order in which a node receives its device records (ranges ascending).
const std::vector<int>& sync_kind_order() {
    static const std::vector<int> order = [] {
        struct Range {
            int first, last;
        };
        static const Range kRows[] = {
            {315, 315}, {157, 157}, {296, 296}, {295, 295}, {292, 292}, {293, 293}, {294, 294},
            {325, 325}, {321, 321}, {323, 323}, {324, 324}, {216, 216}, {217, 217}, {49, 51},
            {218, 229}, {231, 241}, {270, 270}, {259, 259}, {261, 261}, {260, 260}, {262, 262},
            {161, 161}, {162, 162}, {279, 279}, {280, 280}, {253, 253}, {254, 254}, {263, 263},
            {264, 264}, {143, 143}, {140, 140}, {139, 139}, {274, 274}, {267, 267}, {268, 268},
            {56, 56},   {57, 57},   {66, 66},   {67, 67},   {62, 65},   {68, 68},   {69, 69},
            {72, 75},   {70, 70},   {71, 71},   {76, 113},  {61, 61},   {59, 59},   {58, 58},
            {60, 60},   {54, 54},   {2, 2},     {3, 3},     {338, 338}, {4, 4},     {5, 5},
            {11, 20},   {24, 24},   {6, 6},     {21, 23},   {7, 10},    {339, 339}, {26, 32},
            {34, 41},   {44, 44},   {52, 52},   {53, 53},   {33, 33},   {130, 130}, {135, 135},
            {131, 134}, {117, 120}, {122, 124}, {126, 126}, {127, 127}, {125, 125}, {128, 128},
            {136, 138}, {145, 145}, {148, 148}, {146, 146}, {150, 150}, {151, 151}, {155, 155},
            {121, 121}, {154, 154}, {153, 153}, {156, 156}, {314, 314}, {265, 265}, {266, 266},
        };
        std::vector<int> kinds;
        for (const Range& r : kRows)
            for (int k = r.first; k <= r.last; ++k) kinds.push_back(k);
        return kinds;
    }();
    return order;
}

// The kind codes of the ordered walk, each with its place in the order (a
// code the order names twice keeps its first place).
struct OrderedCodes {
    std::vector<std::string> codes;  // by place in sync_kind_order()
    std::unordered_map<std::string, size_t> first;
};
const OrderedCodes& ordered_codes() {
    static const OrderedCodes table = [] {
        OrderedCodes t;
        for (int kind : sync_kind_order()) {
            char code[12] = "";
            t.codes.emplace_back(HardwareKindCode(code, kind) ? std::string(code, strnlen(code, 10))
                                                               : std::string());
            if (!t.codes.back().empty()) t.first.emplace(t.codes.back(), t.codes.size() - 1);
        }
        return t;
    }();
    return table;
}

// The node a request for "server__bclient" means: the one of the system
// parameters.
std::string node_to_search(const char* node_name) {
    const std::string node = field_text(node_name ? node_name : "", 16);
    if (node == "server__bclient") {
        const _syspa* sys = db_syspa_record();
        if (sys) return field_text(sys->node_name, 16);
    }
    return node;
}

_hardware* device_of_record(long record) {
    return hardware_device_of_record(record);
}

// The node's devices in list order, copied: what a sync does to one device
// may change the list.
std::vector<_hardware*> devices_of_node(const char* node) {
    return hardware_devices_of_node(node);
}

// The answer to the node's sync being carried out (execute_bann_sync):
// whether a record of it could not be queued. A node takes the closing
// record for the end of its device list: a list closed without a device the
// queue refused would have the node drop every alert for that device.
struct SyncAnswer {
    bool open = false;
    bool failed = false;
};
SyncAnswer g_answer;

// False when the work queue did not take the request.
bool queue_hs(long record, int zone, int flag_value, const char* node_name, long pid,
              long windows_pid) {
    _wtc* w = db_wtc_record();
    if (!w) return false;
    wtc_set_priority(999);
    w->dwc_zone = uint8_t(zone);
    w->dwc_flag = flag_value;
    wtc_pending_record2 = int32_t(record);
    string_copy_pad(wtc_pending_node, node_name ? node_name : "", 16);
    if (command_wtc(WtcAction::add, WtcCommand::HS, WtcProcess::BB, WtcProcess::BB, pid,
                    windows_pid) != 0) {
        wtc_write_error_log(__FILE__, __LINE__);
        if (g_answer.open) g_answer.failed = true;
        return false;
    }
    return true;
}

// Clears one update flag of the current hardware record: the first of "OS",
// "software", "software old"; any other bits all at once.
void clear_one_update_flag() {
    _hard* h = db_hard_record();
    if (!h || h->update_mode == 0) return;
    struct Flag {
        uint8_t bit;
        const char* name;
    };
    static const Flag kFlags[] = {{1, "OS"}, {2, "software"}, {4, "software old"}};
    const char* name = "other";
    bool cleared = false;
    for (const Flag& f : kFlags)
        if (h->update_mode & f.bit) {
            h->update_mode = uint8_t(h->update_mode & ~f.bit);
            name = f.name;
            cleared = true;
            break;
        }
    if (!cleared) h->update_mode = 0;
    log_printf(3, 2, "", "BannerSendSyncDataToClient() cleared update flag(s) '%s' for %s", name,
               field_text(h->deviceid, 31).c_str());
    db_hard_write();
}

// The devices of the node get the client's process ids and are marked
// connected; a test client leaves the ids as they were.
void mark_connected(_hardware* d, long pid, long windows_pid, bool test_client) {
    d->client_connected = 1;
    if (!test_client) {
        d->client_pid = int32_t(pid);
        d->banner_pid = int32_t(pid);
        d->banner_wpid = int32_t(windows_pid);
    }
}

// The sign is cleared and given every message of its slots again; `owed`
// (a desktop sign's displays still queued for it) keeps its slots out when
// the clear sends the sign nothing (it was cleared before and shows a
// message), so the owed delivery, which comes after, is not undone.
void resync_sign(_hardware* d, const std::set<long>& owed = {}) {
    uint32_t slots = ~0u;
    if (!owed.empty() && TypeIsTickerDisplay(int(d->kind)) && d->cleared_once &&
        BannerDeviceHasActiveSlot(d, 0))
        for (int i = 0; i < int(d->slot_count) && i < HARDWARE_SLOT_COUNT; ++i)
            if (owed.count(d->display_slots[i].record)) slots &= ~(1u << i);
    banner_clear(d);
    set_board_time(d, get_time_of_day(d));
    execute_bann_sync_sign(d, slots);
    set_board_time_reset();
    d->update = 1;
}

}  // namespace

void BannerSendSyncDataToClient(int zone, int flag_value, const char* node_name, long pid,
                                long windows_pid) {
    const _hard* h = db_hard_record();
    if (!h) return;
    // The update flag the record carries is cleared once the record is on
    // its way: a record the queue refused leaves it for the next sync, or
    // the node would never hear of its update.
    if (sync_setting("TGBANNER_SKIP_BANNER_RUN_DEVICE", 0) == 0 &&
        !queue_hs(db_hard_getcur(), zone, flag_value, node_name, pid, windows_pid))
        return;
    clear_one_update_flag();
}

void BannerSendHardwareRecordToClient(long record, long pid, long windows_pid,
                                      const char* node_name) {
    _wtc* w = db_wtc_record();
    if (w) std::memset(w->dwc_guon_table, 0, sizeof w->dwc_guon_table);
    queue_hs(record, 0, 0, node_name, pid, windows_pid);
}

namespace {

// Sends one record (current) unless it is a wireless device.
void send_record(int r, const char* node_name, long pid, long windows_pid, int flag_value) {
    if (db_hard_setcur(r) <= 0) return;
    const _hard rec = *db_hard_record();
    if (field_text(rec.pager_id, sizeof rec.pager_id).empty()) {
        BannerSendSyncDataToClient(0, flag_value, node_name, pid, windows_pid);
        return;
    }
    log_printf(3, 1, "", "BannerSendDeviceToClient() skipping wireless device %s",
               field_text(rec.deviceid, 31).c_str());
    if (_hardware* d = device_of_record(r)) {
        d->update = 1;
        BannerSetDeviceUpdate(d);
    }
}

}  // namespace

namespace {

// The node's hardware records with their kind codes, in the table's node
// order: one walk of the table for the whole sync.
std::vector<std::pair<int, std::string>> node_records_with_codes(const std::string& node) {
    std::vector<std::pair<int, std::string>> out;
    for (int r = db_hard_find_node(node.c_str()); r > 0; r = db_hard_next()) {
        const _hard* h = db_hard_record();
        if (!h || field_text(h->node_name, 16) != node) break;
        out.emplace_back(r, std::string(h->device_type, strnlen(h->device_type, 10)));
    }
    return out;
}

// Sends the node's records kind by kind in the sync order, then those of
// kinds outside the order; the count the closing record carries. The table is read once
// and each kind matched in memory, so a sync costs the node's own records.
int send_node_records(const char* node, long pid, long windows_pid, bool* clocks) {
    const OrderedCodes& order = ordered_codes();
    const std::vector<int>& kinds = sync_kind_order();
    const auto records = node_records_with_codes(node_to_search(node));
    int count = 0;
    for (size_t place = 0; place < kinds.size(); ++place) {
        const std::string& code = order.codes[place];
        if (code.empty()) continue;
        int sent = 0;
        for (const auto& [r, rec_code] : records) {
            if (rec_code != code) continue;
            ++sent;
            send_record(r, node, pid, windows_pid, kHardwareNodeCommand);
        }
        if (kinds[place] != 253 && kinds[place] != 254) count += sent;
        if (kinds[place] == 24 && sent > 0) *clocks = true;
    }
    // A kind outside the order still reaches the node, last: a device the
    // node never hears of would show nothing. The test is by kind code, as
    // the walk above matched: a record sent above must not be sent twice.
    for (const auto& [r, rec_code] : records) {
        if (order.first.count(rec_code)) continue;
        ++count;
        send_record(r, node, pid, windows_pid, kHardwareNodeCommand);
    }
    return count;
}

}  // namespace

// A node's sync clears what was queued for it before, except its deliveries
// of alerts: a display or page delivery queued while the node was away, or
// between its reconnect and its sync, is still owed to it and must reach it.
namespace {
bool delivery_of_alert(const _wtc& w) {
    for (int code : {WTC_CMD_VB, WTC_CMD_VP})
        if (std::strncmp(w.dwc_rec_type, wtc_command_codes[code], 2) == 0) return true;
    return false;
}

// The displays still owed to the node's desktop signs, each a kept delivery
// of a message the server keeps: (device record, message record). A sync
// that rewrites such a sign without a clear of its own leaves that
// message's slot to the owed delivery, which shows it once, with its tone:
// sent again by the rewrite as well, a desk that hung while an alert was
// launched showed the alert twice when it came back (the queue's, then the
// sync's).
using OwedDisplays = std::set<std::pair<long, long>>;

int remove_stale_commands(const char* node_name, OwedDisplays* owed);
}  // namespace

int BannerCheckRemoveStaleCommands(const char* node_name) {
    return remove_stale_commands(node_name, nullptr);
}

namespace {
int remove_stale_commands(const char* node_name, OwedDisplays* owed) {
    const std::string node = field_text(node_name ? node_name : "", 16);
    if (node.empty() || node == "server__bclient" || node == field_text(wtc_node_name, 16))
        return 0;
    _wtc* w = db_wtc_record();
    if (!w) return 0;
    // Key 0 leads with the system code and the node name: the walk covers
    // the node's own records, not the whole queue (a queue that holds the
    // syncs of thousands of nodes costs each sync its own records).
    std::vector<int> stale;
    {
        WtcKeyScope key(0);
        // The name without its padding: zeros sort before the blanks of a
        // padded name, so the find lands on the node's first record however
        // it was padded.
        std::memset(w, 0, sizeof *w);
        std::memcpy(w->res_id, db_system_code, sizeof w->res_id);
        std::memcpy(w->dwc_node_name, node.data(), std::min(node.size(), size_t(15)));
        for (int r = db_wtc_find(); r > 0; r = db_wtc_next()) {
            if (std::strncmp(w->res_id, db_system_code, sizeof w->res_id) != 0 ||
                field_text(w->dwc_node_name, 16) != node)
                break;
            if (!delivery_of_alert(*w))
                stale.push_back(r);
            else if (owed && w->dwc_bann_recno > 0 &&
                     std::strncmp(w->dwc_rec_type, wtc_command_codes[WTC_CMD_VB], 2) == 0)
                owed->insert({long(w->dwc_record_num), long(w->dwc_bann_recno)});
        }
    }
    int removed = 0;
    for (int r : stale)
        if (db_wtc_setcur(r) > 0 && db_wtc_delete() == 0) ++removed;
    if (removed)
        log_printf(3, 2, "", "BannerCheckRemoveStaleCommands removed %d records for node %s.",
                   removed, node.c_str());
    return removed;
}
}  // namespace

int BannerAddAlternateRoutePin(_hardware* device, const char* pin) {
    if (!device || field_text(pin ? pin : "", 11).empty()) return 0;
    const std::string want = field_text(pin, 11);
    for (auto& slot : device->personal_pins)
        if (field_text(slot, 11) == want) return 1;
    for (auto& slot : device->personal_pins)
        if (field_text(slot, 11).empty()) {
            string_copy_pad(slot, want.c_str(), 11);
            return 1;
        }
    return 0;
}

int BannerRemoveAlternateRoutePin(_hardware* device, const char* pin) {
    if (!device || field_text(pin ? pin : "", 11).empty()) return 0;
    for (auto& slot : device->personal_pins)
        if (field_text(slot, 11) == field_text(pin, 11)) {
            string_copy_pad(slot, "", 11);
            return 1;
        }
    return 0;
}

namespace {

// Zeroes every display slot (marking the device for update) and fifo entry
// of the device that holds a message `taken` picks.
template <class Taken>
void remove_from_device(_hardware* device, Taken taken) {
    if (!device || !device->display_slots) return;
    for (int i = 0; i < device->slot_count && i < HARDWARE_SLOT_COUNT; ++i)
        if (taken(device->display_slots[i])) {
            std::memset(&device->display_slots[i], 0, sizeof(_board));
            device->update = 1;
        }
    if (device->fifo)
        for (int i = 0; i < HARDWARE_FIFO_COUNT; ++i)
            if (taken(device->fifo[i])) std::memset(&device->fifo[i], 0, sizeof(_board));
}

}  // namespace

int BannerRemovePinMessagesFromDevice(_hardware* device, const char* pin) {
    const std::string want = field_text(pin ? pin : "", 11);
    remove_from_device(device, [&](const _board& b) {
        return b.record > 0 && field_text(b.pin, sizeof b.pin) == want;
    });
    return 0;
}

void BannerRemoveMessageFromDevice(_hardware* device, long record) {
    if (record <= 0) return;
    remove_from_device(device, [&](const _board& b) { return b.record == record; });
}

void BannerClearAlternateRoutes(_hardware* device) {
    if (!device) return;
    for (auto& slot : device->personal_pins)
        if (!field_text(slot, 11).empty()) {
            BannerRemovePinMessagesFromDevice(device, slot);
            string_copy_pad(slot, "", 11);
        }
}

int execute_bann_sync_sign(_hardware* device, uint32_t slots_of) {
    if (!device || !device->display_slots) return 0;
    int sent = 0;
    auto resend = [&](int slot) {
        const _board& b = device->display_slots[slot];
        if (!(slots_of >> slot & 1u) || b.display_state != 0 || b.record <= 0 ||
            db_bann_setcur(int(b.record)) <= 0)
            return false;
        ++sent;
        char operation = 0;
        // Sent out again in its own slot: the sign was just cleared, so a
        // message put into the fifo here would never reach it.
        display_new_message(device, slot, db_bann_record()->dbn_stream, 1, 0, 0, 0, &operation, 0);
        return true;
    };
    const int slots =
        device->slot_count < HARDWARE_SLOT_COUNT ? device->slot_count : HARDWARE_SLOT_COUNT;
    if (TypeIsLumicaster(int(device->kind)) && device->current_slot >= 0 &&
        device->current_slot < slots) {
        resend(device->current_slot);
        return sent;
    }
    if (TypeIsLinePrinter(int(device->kind))) return 0;
    for (int i = 0; i < slots; ++i) {
        const _board& b = device->display_slots[i];
        bool grouped = false;
        for (int g = 0; g < 80 && b.groups[g] != 0; ++g)
            if (b.groups[g] > 0) grouped = true;
        if (grouped) resend(i);
    }
    return sent;
}

namespace {

// The sign resets the engine was started with, on a sign of the node.
void reset_sign(_hardware* d, long pid, long windows_pid, long clock_offset, bool scramble) {
    d->banner_wpid = int32_t(windows_pid);
    d->clock_offset = int32_t(clock_offset);
    d->client_connected = 1;
    d->client_flag = 1;
    d->client_pid = d->banner_pid = int32_t(pid);
    d->lost_connection = 0;
    d->encrypted = scramble ? 1 : 0;
    if (banner_hard_reset) banner_hardware_reset_sign(d);
    if (banner_soft_reset) banner_software_reset_sign(d);
}

// A device process of the server (a forked device) announced itself.
int sync_forked_device(_hardware* d, int flag, const char* node, long pid, long windows_pid,
                       long clock_offset, _hardware** sound_meter) {
    if (TypeIsSoundMeter(int(d->kind))) *sound_meter = d;
    if (db_hard_setcur(d->record_number) > 0) {
        BannerCheckIPRangeGroup(d);
        if (flag == 12) {
            log_printf(3, 1, "", "execute_bann_sync() TOGGLE on for %s",
                       field_text(d->device_id, 31).c_str());
            // The slots keep no toggle byte here: the node's toggle state is
            // its own.
        } else if (flag != 11) {
            BannerSendSyncDataToClient(0, kHardwareNodeCommand, d->node_name, pid, windows_pid);
        }
    }
    for (_hardware* child = banner_get_hardware_list(); child; child = child->next) {
        if (child->reference_number != d->record_number || child == d) continue;
        child->reconnect_pending = 1;
        child->lost_connection = 0;
        if (!child->display_slots) continue;
        child->banner_wpid = int32_t(windows_pid);
        child->client_connected = 1;
        child->client_flag = 1;
        child->client_pid = child->banner_pid = int32_t(pid);
        child->clock_offset = int32_t(clock_offset);
        banner_clear(child);
        set_board_time(child, get_time_of_day(child));
        execute_bann_sync_sign(child);
        set_board_time_reset();
    }
    if (d->display_slots) {
        banner_clear(d);
        set_board_time(d, get_time_of_day(d));
    }
    (void)node;
    return 1;
}

// A device without display slots of the node, after a sync.
void sync_device_without_slots(_hardware* d, bool whole_node, const char* node, long pid,
                               long windows_pid) {
    switch (d->kind) {
        case kinds::school_messenger_sftp:
            if (!whole_node && db_hard_setcur(d->record_number) > 0)
                BannerSendSyncDataToClient(0, kHardwareNodeCommand, node, pid, windows_pid);
            break;
        case kinds::push_inbox: d->reconnect_pending = 1; break;
        case kinds::operator_console: BannerUpdateOperatorConsoles(d); break;
        default: break;
    }
}

// A desktop sign of the node takes the node's address and its Windows user;
// a user known by that name (a PIN, or a session pairing the address with
// the user) gets its deliveries routed to the address.
void route_windows_user(_hardware* d, const std::string& ip, const std::string& user,
                        const std::string& saved_text, const char* node) {
    if (!TypeIsTickerDisplay(int(d->kind)) || ip.empty() || user.empty()) return;
    string_copy_pad(d->ip_address, ip.c_str(), sizeof d->ip_address);
    string_copy_pad(d->windows_user, user.c_str(), sizeof d->windows_user);
    log_printf(3, 2, "windows_name", "execute_bann_sync() DeviceID=%s loading windows user=%s",
               field_text(d->device_id, 31).c_str(), user.c_str());
    // The user name is the node's own claim: its deliveries follow it only
    // where the installation asks for it.
    if (client_route_by_windows_name() != 0 &&
        (db_staff_find_pin(user.c_str()) > 0 ||
         db_session_match_device_user(ip.c_str(), user.c_str()) > 0) &&
        db_staff_find_pin(user.c_str()) > 0) {
        _wtc* w = db_wtc_record();
        if (w) string_copy_max(w->dwc_msg_buffer, saved_text.c_str(), sizeof w->dwc_msg_buffer);
        char pin[12];
        string_copy_pad(pin, field_text(db_staff_record()->dsf_pin, 11).c_str(), sizeof pin);
        execute_route_vantrel(1, ip.c_str(), pin);
    }
    db_session_delete_client(ip.c_str());
    db_session_add_client(ip.c_str(), user.c_str(), node);
}

}  // namespace

void execute_bann_sync() {
    _wtc* w = db_wtc_record();
    if (!w) return;
    const int scramble_key = sync_setting("TGBANNER_ENABLE_SCRAMBLE_TO_CLIENTS", 1);
    command_list_context_reset();
    const std::string text(w->dwc_msg_buffer, strnlen(w->dwc_msg_buffer, sizeof w->dwc_msg_buffer));
    const bool test_client = text.find("TESTING_WINDOWS_NAME") != std::string::npos;
    const bool scramble = scramble_key > 0 && text.find("SCRAMBLE=TRUE") != std::string::npos;
    // The server wrote the connection's own address into " IP=".
    auto attribute = [&](const char* name, size_t width) {
        const size_t at = text.find(name);
        if (at == std::string::npos) return std::string();
        const size_t from = at + std::strlen(name);
        const size_t end = text.find(' ', from);
        return text.substr(from, std::min(width, (end == std::string::npos ? text.size() : end) - from));
    };
    const std::string ip = attribute(" IP=", 16), user = attribute(" USERNAME=", 50);
    char node[17];
    string_copy_pad(node, field_text(w->dwc_return_node, 16).c_str(), 16);
    const long pid = w->dwc_return_pid, windows_pid = w->dwc_return_windows_pid;
    const long record = w->dwc_record_num;
    const int flag = w->dwc_flag;
    const long clock_offset = w->dwc_stream_number;
    const long updated = std::atol(std::string(w->dwc_updated, strnlen(w->dwc_updated, sizeof w->dwc_updated)).c_str());
    log_printf(3, 3, "client_sync", "execute_bann_sync() for %s pid=%ld wpid=%ld",
               field_text(node, 16).c_str(), pid, windows_pid);
    db_wtc_delete();
    g_answer = SyncAnswer{};
    g_answer.open = true;

    // A node that had lost its server connection.
    char recipient[12] = "";
    if (updated > 0) {
        client_sync_launch_lost_connection(node);
        if (db_bann_record())
            string_copy_pad(recipient, field_text(db_bann_record()->dbn_pin, 11).c_str(),
                            sizeof recipient);
        log_printf(3, 1, "client_restore", "Client '%s' reporting server connection restored.",
                   field_text(node, 16).c_str());
    }

    // The node is back: the alert raised when its client was lost ends, as
    // its cause has. (A test client's sync marks nothing connected.)
    if (record <= 0 && !test_client) BannerEndLostClientConnection(node);

    int count = 0;
    bool clocks = false;
    OwedDisplays owed;
    if (record < 0) {
        remove_stale_commands(node, &owed);
        count = send_node_records(node, pid, windows_pid, &clocks);
    }
    if (banner_hard_reset || banner_soft_reset)
        for (_hardware* d : devices_of_node(node))
            if (d->display_slots && same_node(d->node_name, node) &&
                (record <= 0 || d->record_number == record))
                reset_sign(d, pid, windows_pid, clock_offset, scramble);

    _hardware* last = nullptr;
    _hardware* sound_meter = nullptr;
    if (record > 0) {
        _hardware* d = device_of_record(record);
        if (d) {
            last = d;
            if (!test_client) {
                mark_connected(d, pid, windows_pid, false);
                d->client_flag = 1;
                d->lost_connection = 0;
            }
            d->clock_offset = int32_t(clock_offset);
            d->encrypted = scramble ? 1 : 0;
            if (TypeIsForkedDevice(int(d->kind))) {
                count += sync_forked_device(d, flag, node, pid, windows_pid, clock_offset,
                                            &sound_meter);
            } else if (d->display_slots && same_node(d->node_name, node)) {
                resync_sign(d);
                count = 1;
            } else if (!d->display_slots) {
                sync_device_without_slots(d, false, node, pid, windows_pid);
            }
        }
    } else {
        for (_hardware* d : devices_of_node(node)) {
            last = d;
            if (d->kind == kinds::sound_card) {
                d->client_connected = 0;
                d->client_flag = 0;
                d->client_pid = d->banner_pid = d->banner_wpid = 0;
                continue;
            }
            d->client_connected = 1;
            d->client_flag = 1;
            if (!test_client) {
                mark_connected(d, pid, windows_pid, false);
                d->clock_offset = int32_t(clock_offset);
                d->lost_connection = 0;
                d->encrypted = scramble ? 1 : 0;
            }
            BannerCheckIPRangeGroup(d);
            // A sign reached by paging (a pager id or phone behind a
            // transmitter) is not the node's device: clearing and clocking it
            // at every sync of the node would page it each time. A message
            // that found the node away is owed to it: its active messages
            // go once, without a clear.
            if (d->display_slots && d->device_route >= 1 && d->device_route <= 3) {
                const uint32_t owed = d->owed_slots;
                d->owed_slots = 0;
                // Then the run sequence that names them, behind their pages.
                if (execute_bann_sync_sign(d, owed) > 0) {
                    d->update = 1;
                    update_seq_numbers(d);
                }
                continue;
            }
            if (d->display_slots) {
                BannerClearAlternateRoutes(d);
                std::set<long> owed_here;
                for (const auto& [device, message] : owed)
                    if (device == d->record_number) owed_here.insert(message);
                resync_sign(d, owed_here);
                route_windows_user(d, ip, user, text, node);
            } else {
                sync_device_without_slots(d, true, node, pid, windows_pid);
            }
        }
    }
    if (sync_setting("LOST_CONNECTION_NOTIFY", 0) != 0)
        client_sync_notify_lost_connection(node, recipient);
    // Not closed when a device record is missing: the node's records wait on,
    // and the server, which sees no closing record, answers the node's sync
    // itself from the device table when the engine's time is up. (The
    // records that went stay: one took an update flag off its device.)
    if (g_answer.failed)
        log_printf(3, 1, "client_sync",
                   "execute_bann_sync() a device record for %s could not be queued: the sync "
                   "is not closed",
                   field_text(node, 16).c_str());
    else
        BannerSendHardwareRecordToClient(count, pid, windows_pid, node);
    g_answer = SyncAnswer{};
    if (clocks)
        for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
            if (d->kind == kinds::alpha_clock) set_board_time(d, get_time_of_day(d));
    if (sound_meter) BannerSyncSoundMeters(sound_meter);
    if (last)
        banner_monitor_devices(0, field_text(last->node_name, 16).c_str(), last->record_number);
}

void execute_mark_client_not_active() {
    _wtc* w = db_wtc_record();
    if (!w) return;
    const bool every_process = w->dwc_flag != 0;
    const long pid = w->dwc_return_pid, windows_pid = w->dwc_return_windows_pid;
    const long reported_record = w->dwc_hard_recno;
    const std::string node = field_text(w->dwc_return_node, 16);
    // The server marks a client that closed its connection itself.
    const bool left = std::strstr(std::string(w->dwc_msg_buffer, strnlen(w->dwc_msg_buffer,
                                                                         sizeof w->dwc_msg_buffer))
                                      .c_str(),
                                  " LEFT=1 ") != nullptr;
    db_wtc_delete();
    _hardware* reported = nullptr;
    // The node's devices from the list's index, as a sync takes them: an
    // outage of every node walked the whole list once for each node. A
    // copy, since the steps below may change the list (and so the index).
    const std::vector<_hardware*> devices = devices_of_node(node.c_str());
    for (_hardware* d : devices) {
        if (!every_process && (d->banner_pid != pid || d->banner_wpid != windows_pid)) continue;
        BannerClearAlternateRoutes(d);
        HardwareUpdateDeviceStatus(d, 2);
        d->client_connected = 0;
        d->client_pid = d->banner_pid = d->banner_wpid = 0;
        if (!reported || (reported_record > 0 && d->record_number == reported_record)) reported = d;
    }
    // The device's client process was just found gone (its pid is cleared
    // above): the alert is forced, or it would never be raised.
    if (reported) BannerLostClientConnection(reported, 1, left);
    log_printf(3, 3, "vantrel", "execute_mark_client_not_active %s '%s' %ld %ld.",
               reported ? "found" : "NOT found", node.c_str(), pid, windows_pid);
}

void client_sync_run_settings(bool held) {
    g_run_settings.held = held;
    g_run_settings.values.clear();
}

int bann_sync_row(int) {
    execute_bann_sync();
    return 0;
}
int mark_client_not_active_row(int) {
    execute_mark_client_not_active();
    return 0;
}
