// Device-list look-ups and the per-pass helpers of message display.
#include "engine/hardware/device_lookups.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <string>

#include "database/records/wtc_record.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/system/wtc.h"
#include "devices/type_predicates.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/banner_config.h"
#include "foundation/strings.h"
#include "foundation/text.h"

namespace {

std::array<long, 200> g_pass_records{};

// The first device of the list whose kind the test accepts, or null.
template <class Accepts>
_hardware* first_device(Accepts accepts) {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (accepts(int(d->kind))) return d;
    return nullptr;
}

constexpr int kVirtualDisplays[] = {kinds::magicinfo_ticker,  kinds::virtual_sign,
                                    kinds::lumicaster,        kinds::lumicaster_ticker,
                                    kinds::lumicaster_mobile, kinds::lumicaster_tvc,
                                    kinds::browser_sign_ticker};

}  // namespace

int BannerNodeHasVirtualDisplay(const char* node_name) {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (std::find(std::begin(kVirtualDisplays), std::end(kVirtualDisplays), int(d->kind)) !=
                std::end(kVirtualDisplays) &&
            string_compare_n_trimmed(d->node_name, node_name ? node_name : "", 16) == 0)
            return 1;
    return 0;
}

_hardware* BannerFindLumicaster() {
    return first_device([](int kind) { return TypeIsLumicasterMachine(kind) != 0; });
}
_hardware* BannerFindFirePanelVoice() {
    return first_device([](int kind) { return kind == kinds::fire_panel_evac; });
}
_hardware* BannerFindRadioStation() {
    return first_device([](int kind) { return kind == kinds::two_way_radio; });
}

int BannerAllowRemoteAppliance() { return banner_config.allow_remote_appliance; }

int url_escape_blanks(const char* text, char* out, std::size_t size) {
    if (out == nullptr || size == 0) return 0;
    url_escape(text, UrlKeep::blank_only, out, int(std::min<std::size_t>(size, INT_MAX)));
    // Only a blank grows, so the copy parts from the text at the first one written.
    const std::size_t n = std::strlen(out);
    return std::strncmp(out, text ? text : "", n) != 0 ? 1 : 0;
}

void wtc_file_name_parts(char* name, std::size_t name_size, char* extension,
                         std::size_t extension_size) {
    if (name && name_size) name[0] = '\0';
    if (extension && extension_size) extension[0] = '\0';
    const _wtc* w = db_wtc_record();
    if (w == nullptr) return;
    const std::string path(w->dwc_data, strnlen(w->dwc_data, sizeof w->dwc_data));
    auto cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    if (cut == std::string::npos) return;
    std::string base = path.substr(cut + 1);
    const auto b = base.find_first_not_of(' ');
    base =
        b == std::string::npos ? std::string() : base.substr(b, base.find_last_not_of(' ') - b + 1);
    if (name && name_size) std::snprintf(name, name_size, "%s", base.c_str());
    const auto dot = base.find('.');
    if (dot != std::string::npos && extension && extension_size)
        std::snprintf(extension, extension_size, "%s", base.c_str() + dot + 1);
}

int BannerRaisePriorityLevel(_hardware* device, int priority, int test_only) {
    if (device == nullptr || priority <= 0) return 0;
    if (test_only)
        return priority > device->priority_level && priority >= device->min_priority ? 1 : 0;
    if (priority >= device->priority_level && priority >= device->min_priority) {
        device->priority_level = priority;
        return 1;
    }
    return 0;
}

int BannerSlotAddGroup(_hardware* device, int slot, long group) {
    if (group <= 0 || device == nullptr || device->display_slots == nullptr || slot < 0 ||
        slot >= HARDWARE_SLOT_COUNT)
        return 0;
    auto& groups = device->display_slots[slot].groups;
    int i = 0;
    for (; i < 79; ++i) {
        if (groups[i] == group) return i;
        if (groups[i] == 0) break;
    }
    if (groups[i] == 0) groups[i] = static_cast<std::int32_t>(group);
    return i;
}

int BannerTrackRecordSet(int operation, long record) {
    switch (operation) {
        case 0:
            for (auto& r : g_pass_records)
                if (r == 0) {
                    r = record;
                    break;
                }
            return 0;
        case 1:
            for (long r : g_pass_records) {
                if (r == 0) break;
                if (r == record) return 1;
            }
            return 0;
        case 3:
            g_pass_records.fill(0);
            return 0;
        default:
            return 0;
    }
}
