// Message slots and fifo (see message_slots.h).
#include "engine/message_slots.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/type_predicates.h"
#include "engine/hardware_list.h"
#include "engine/sign_checks.h"
#include "foundation/log.h"
#include "foundation/strings.h"

namespace {

constexpr char SOH = 0x01, STX = 0x02, EOT = 0x04, ESC = 0x1b;

// The family text of one device: head, one entry per slot, end.
struct Family {
    std::string head, end;
    std::string (*entry)(int slot);
    std::string (*label)(int slot);
};

std::string letter_entry(int slot) {
    return std::string(1, char('A' + slot));
}
std::string digit_entry(int slot) {
    return std::string(1, char('0' + slot));
}
std::string phoenix_entry(int slot) {
    return std::string{char(0xA2), char('B' + slot)};
}
std::string phoenix_label(int slot) {
    return std::string(1, char('B' + slot));
}
std::string number_entry(int slot) {
    return std::to_string(slot);
}

bool family_of(const _hardware* device, Family* f) {
    const int kind = int(device->kind);
    if (TypeIsBetaBrite(kind) || TypeIsAlphaSign(kind)) {
        char head[16] = {SOH, SOH, SOH, SOH, SOH, SOH, 0};
        BannerAdaptiveTypeCode(head, int(sizeof head), device);
        BannerAdaptiveAddress(head, int(sizeof head), device);
        *f = {std::string(head) + STX + "E.SL", std::string(1, EOT), letter_entry, letter_entry};
    } else if (TypeIsLumicaster(kind) || TypeIsTickerDisplay(kind)) {
        *f = {"", "", digit_entry, digit_entry};
    } else if (TypeIsPhoenix(kind) || TypeIsPhoenix5010(kind)) {
        *f = {std::string{char(0xAF), 'A'}, "", phoenix_entry, phoenix_label};
    } else if (TypeIsColorCell(kind)) {
        *f = {std::string(1, EOT), "\r", number_entry, number_entry};
    } else if (TypeIsTextSign(kind)) {
        *f = {std::string{ESC, 'Q'}, "", digit_entry, digit_entry};
    } else {
        return false;
    }
    return true;
}

}  // namespace

_hardware* banner_find_fifo_record(long record_number, int* index) {
    if (index) *index = -1;
    if (record_number == 0) return nullptr;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!d->display_slots || !d->fifo) continue;
        for (int i = 0; i < HARDWARE_FIFO_COUNT; ++i)
            if (d->fifo[i].record == record_number) {
                if (index) *index = i;
                return d;
            }
    }
    return nullptr;
}

int banner_fifo_free_entry(const _hardware* device) {
    if (!device || !device->fifo) return -1;
    for (int i = HARDWARE_FIFO_COUNT - 1; i >= 0; --i)
        if (device->fifo[i].record == 0) return i;
    return -1;
}

int banner_has_kind33_slot(const _hardware* device) {
    if (!device || !device->display_slots) return 0;
    for (int i = 0; i < HARDWARE_SLOT_COUNT; ++i)
        if (device->display_slots[i].record > 0 && device->display_slots[i].kind == 33) return 1;
    return 0;
}

int update_seq_numbers_inline(char* text, char* labels, _hardware* device, int first_slot, int) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "update_seq_numbers_inline", "%s", "");
    if (text) text[0] = 0;
    if (labels) labels[0] = 0;
    if (!device || !device->display_slots) return 0;
    const int count = std::min<int>(device->slot_count, HARDWARE_SLOT_COUNT);
    std::vector<int> order;
    if (first_slot >= 0 && first_slot < HARDWARE_SLOT_COUNT) order.push_back(first_slot);
    for (int i = 0; i < count; ++i)
        if (i != first_slot && device->display_slots[i].record > 0) order.push_back(i);
    int result = 1;
    if (!order.empty()) {
        // Newest first after the fixed first slot; equal times keep slot order.
        const auto from = order.begin() + (first_slot >= 0 ? 1 : 0);
        std::stable_sort(from, order.end(), [device](int a, int b) {
            return device->display_slots[a].shown_at > device->display_slots[b].shown_at;
        });
        Family f;
        if (family_of(device, &f)) {
            std::string sequence = f.head, plain;
            for (int slot : order) {
                sequence += f.entry(slot);
                plain += f.label(slot);
            }
            sequence += f.end;
            if (text) string_copy_max(text, sequence.c_str(), 128);
            if (labels) string_copy_max(labels, plain.c_str(), 128);
        }
        result = 0;
    }
    device->update = 0;
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "update_seq_numbers_inline", "%d", result);
    return result;
}
