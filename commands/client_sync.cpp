// The server's side of a node's sync (see client_sync.h).
//
// A node's "SY" marks its devices connected with the node's process ids,
// sends it its hardware records kind by kind (one "HS" each, then the closing
// "HS" with the count) and re-sends what its signs show. The kind order is a
// table: a node builds its device list in the order the records arrive, and
// controllers must exist before the devices that hang on them.
#include "commands/client_sync.h"

#include <cstring>
#include <string>
#include <vector>

#include "commands/command_list_operations.h"
#include "commands/message_launch_road.h"
#include "database/tables/bann.h"
#include "database/tables/device_kinds.h"
#include "database/tables/hard.h"
#include "database/tables/hard_lookups.h"
#include "database/tables/syspa.h"
#include "database/tables/table_support.h"
#include "database/tables/wtc.h"
#include "devices/type_predicates.h"
#include "engine/device_list_build.h"
#include "engine/device_status.h"
#include "engine/hardware_list.h"
#include "engine/sign_clear.h"
#include "engine/sign_clock.h"
#include "engine/sign_format.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"

namespace {

constexpr int kHardwareNodeCommand = 73;  // "HN": the flag of a node's device records

std::string field(const char* text, size_t size) {
    std::string s(text, strnlen(text, size));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
bool same_node(const char* a, const char* b) {
    return field(a, 16) == field(b, 16);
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

// The node a request for "server__bclient" means: the one of the system
// parameters.
std::string node_to_search(const char* node_name) {
    const std::string node = field(node_name ? node_name : "", 16);
    if (node == "server__bclient") {
        const _syspa* sys = db_syspa_record();
        if (sys) return field(sys->node_name, 16);
    }
    return node;
}

_hardware* device_of_record(long record) {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (d->record_number == record) return d;
    return nullptr;
}

void queue_hs(long record, int zone, int flag_value, const char* node_name, long pid,
              long windows_pid) {
    _wtc* w = db_wtc_record();
    if (!w) return;
    wtc_set_priority(999);
    w->dwc_zone = uint8_t(zone);
    w->dwc_flag = flag_value;
    wtc_pending_record2 = int32_t(record);
    string_copy_pad(wtc_pending_node, node_name ? node_name : "", 16);
    if (command_wtc(WtcAction::add, WtcCommand::HS, WtcProcess::BB, WtcProcess::BB, pid,
                    windows_pid) != 0)
        wtc_write_error_log(__FILE__, __LINE__);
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
               field(h->deviceid, 31).c_str());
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

void resync_sign(_hardware* d) {
    banner_clear(d);
    set_board_time(d, get_time_of_day(d));
    execute_bann_sync_sign(d);
    set_board_time_reset();
    d->update = 1;
}

}  // namespace

void BannerSendSyncDataToClient(int zone, int flag_value, const char* node_name, long pid,
                                long windows_pid) {
    const _hard* h = db_hard_record();
    if (!h) return;
    if (config_get_int(nullptr, "TGBANNER_SKIP_BANNER_RUN_DEVICE", 0) == 0)
        queue_hs(db_hard_getcur(), zone, flag_value, node_name, pid, windows_pid);
    clear_one_update_flag();
}

void BannerSendHardwareRecordToClient(long record, long pid, long windows_pid,
                                      const char* node_name) {
    _wtc* w = db_wtc_record();
    if (w) std::memset(w->dwc_guon_table, 0, sizeof w->dwc_guon_table);
    queue_hs(record, 0, 0, node_name, pid, windows_pid);
}

int BannerSendDeviceToClient(int kind, const char* node_name, long pid, long windows_pid,
                             int flag_value) {
    const std::string node = node_to_search(node_name);
    char code[12] = "";
    if (!HardwareKindCode(code, kind)) return 0;
    int count = 0;
    for (int r = db_hard_find_node_port(node.c_str(), kind, nullptr); r > 0;) {
        const _hard rec = *db_hard_record();
        if (field(rec.node_name, 16) != node || std::strncmp(rec.device_type, code, 10) != 0) break;
        ++count;
        _hardware* d = device_of_record(r);
        if (field(rec.pager_id, sizeof rec.pager_id).empty()) {
            BannerSendSyncDataToClient(0, flag_value, node_name, pid, windows_pid);
        } else {
            log_printf(3, 1, "", "BannerSendDeviceToClient() skipping wireless device %s",
                       field(rec.deviceid, 31).c_str());
            if (d) {
                d->update = 1;
                BannerSetDeviceUpdate(d);
            }
        }
        db_hard_setcur(r);
        r = db_hard_next();
    }
    return count;
}

int BannerCheckRemoveStaleCommands(const char* node_name) {
    const std::string node = field(node_name ? node_name : "", 16);
    if (node.empty() || node == "server__bclient" || node == field(wtc_node_name, 16)) return 0;
    std::vector<int> stale;
    for (int r = db_wtc_start(); r > 0; r = db_wtc_next()) {
        const _wtc* w = db_wtc_record();
        if (w && std::strncmp(w->res_id, db_system_code, 3) == 0 &&
            field(w->dwc_node_name, 16) == node)
            stale.push_back(r);
    }
    int removed = 0;
    for (int r : stale)
        if (db_wtc_setcur(r) > 0 && db_wtc_delete() == 0) ++removed;
    if (removed)
        log_printf(3, 2, "", "BannerCheckRemoveStaleCommands removed %d records for node %s.",
                   removed, node.c_str());
    return removed;
}

int BannerAddAlternateRoutePin(_hardware* device, const char* pin) {
    if (!device || field(pin ? pin : "", 11).empty()) return 0;
    const std::string want = field(pin, 11);
    for (auto& slot : device->personal_pins)
        if (field(slot, 11) == want) return 1;
    for (auto& slot : device->personal_pins)
        if (field(slot, 11).empty()) {
            string_copy_pad(slot, want.c_str(), 11);
            return 1;
        }
    return 0;
}

int BannerRemoveAlternateRoutePin(_hardware* device, const char* pin) {
    if (!device || field(pin ? pin : "", 11).empty()) return 0;
    for (auto& slot : device->personal_pins)
        if (field(slot, 11) == field(pin, 11)) {
            string_copy_pad(slot, "", 11);
            return 1;
        }
    return 0;
}

int BannerRemovePinMessagesFromDevice(_hardware* device, const char* pin) {
    if (!device || !device->display_slots) return 0;
    const std::string want = field(pin ? pin : "", 11);
    auto owned = [&](const _board& b) {
        return b.record > 0 && field(b.pin, sizeof b.pin) == want;
    };
    for (int i = 0; i < device->slot_count && i < HARDWARE_SLOT_COUNT; ++i)
        if (owned(device->display_slots[i])) {
            std::memset(&device->display_slots[i], 0, sizeof(_board));
            device->update = 1;
        }
    if (device->fifo)
        for (int i = 0; i < HARDWARE_FIFO_COUNT; ++i)
            if (owned(device->fifo[i])) std::memset(&device->fifo[i], 0, sizeof(_board));
    return 0;
}

void BannerClearAlternateRoutes(_hardware* device) {
    if (!device) return;
    for (auto& slot : device->personal_pins)
        if (!field(slot, 11).empty()) {
            BannerRemovePinMessagesFromDevice(device, slot);
            string_copy_pad(slot, "", 11);
        }
}

void execute_bann_sync_sign(_hardware* device) {
    if (!device || !device->display_slots) return;
    auto resend = [&](int slot) {
        const _board& b = device->display_slots[slot];
        if (b.display_state != 0 || b.record <= 0 || db_bann_setcur(int(b.record)) <= 0)
            return false;
        char operation = 0;
        display_new_message(device, slot, db_bann_record()->dbn_stream, 1, 0, 0, 0, &operation, 1);
        return true;
    };
    const int slots =
        device->slot_count < HARDWARE_SLOT_COUNT ? device->slot_count : HARDWARE_SLOT_COUNT;
    if (TypeIsLumicaster(int(device->kind)) && device->current_slot >= 0 &&
        device->current_slot < slots) {
        resend(device->current_slot);
        return;
    }
    if (TypeIsLinePrinter(int(device->kind))) return;
    for (int i = 0; i < slots; ++i) {
        const _board& b = device->display_slots[i];
        bool grouped = false;
        for (int g = 0; g < 80 && b.groups[g] != 0; ++g)
            if (b.groups[g] > 0) grouped = true;
        if (grouped) resend(i);
    }
}

void execute_bann_sync() {
    _wtc* w = db_wtc_record();
    if (!w) return;
    const int scramble_key = config_get_int(nullptr, "TGBANNER_ENABLE_SCRAMBLE_TO_CLIENTS", 1);
    command_list_context_reset();
    const std::string text(w->dwc_msg_buffer, strnlen(w->dwc_msg_buffer, sizeof w->dwc_msg_buffer));
    const bool test_client = text.find("TESTING_WINDOWS_NAME") != std::string::npos;
    const bool scramble = scramble_key > 0 && text.find("SCRAMBLE=TRUE") != std::string::npos;
    char node[17];
    string_copy_pad(node, field(w->dwc_return_node, 16).c_str(), 16);
    const long pid = w->dwc_return_pid, windows_pid = w->dwc_return_windows_pid;
    const long record = w->dwc_record_num;
    log_printf(3, 3, "client_sync", "execute_bann_sync() for %s pid=%ld wpid=%ld",
               field(node, 16).c_str(), pid, windows_pid);
    db_wtc_delete();

    int count = 0;
    if (record < 0) {
        BannerCheckRemoveStaleCommands(node);
        db_hard_setkey(5);
        for (int kind : sync_kind_order()) {
            const int sent =
                BannerSendDeviceToClient(kind, node, pid, windows_pid, kHardwareNodeCommand);
            if (kind != 253 && kind != 254) count += sent;
        }
    }
    if (record > 0) {
        _hardware* d = device_of_record(record);
        if (d && d->display_slots && same_node(d->node_name, node)) {
            mark_connected(d, pid, windows_pid, test_client);
            d->encrypted = scramble ? 1 : 0;
            resync_sign(d);
            count = 1;
        }
    } else {
        for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
            if (!same_node(d->node_name, node)) continue;
            if (d->kind == 198) {
                d->client_connected = 0;
                d->client_pid = d->banner_pid = d->banner_wpid = 0;
                continue;
            }
            mark_connected(d, pid, windows_pid, test_client);
            if (!test_client) d->encrypted = scramble ? 1 : 0;
            if (d->display_slots) {
                BannerClearAlternateRoutes(d);
                resync_sign(d);
            }
        }
    }
    BannerSendHardwareRecordToClient(count, pid, windows_pid, node);
}

void execute_mark_client_not_active() {
    _wtc* w = db_wtc_record();
    if (!w) return;
    const bool every_process = w->dwc_flag != 0;
    const long pid = w->dwc_return_pid, windows_pid = w->dwc_return_windows_pid;
    const long reported_record = w->dwc_hard_recno;
    const std::string node = field(w->dwc_return_node, 16);
    db_wtc_delete();
    _hardware* reported = nullptr;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (field(d->node_name, 16) != node) continue;
        if (!every_process && (d->banner_pid != pid || d->banner_wpid != windows_pid)) continue;
        BannerClearAlternateRoutes(d);
        HardwareUpdateDeviceStatus(d, 2);
        d->client_connected = 0;
        d->client_pid = d->banner_pid = d->banner_wpid = 0;
        if (!reported || (reported_record > 0 && d->record_number == reported_record)) reported = d;
    }
    log_printf(3, 3, "vantrel", "execute_mark_client_not_active %s '%s' %ld %ld.",
               reported ? "found" : "NOT found", node.c_str(), pid, windows_pid);
}

int bann_sync_row(int) {
    execute_bann_sync();
    return 0;
}
int mark_client_not_active_row(int) {
    execute_mark_client_not_active();
    return 0;
}
