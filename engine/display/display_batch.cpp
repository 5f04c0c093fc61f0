// The display records of a sign carried out together (see display_batch.h).
#include "engine/display/display_batch.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "database/records/wtc_record.h"
#include "database/tables/system/wtc.h"
#include "engine/display/display_command.h"
#include "engine/display/shown_slots.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/device_drivers.h"
#include "foundation/log.h"
#include "platform/clock.h"

namespace {

// How long the first record of the batches may wait for the records after
// it: a server that keeps sending does not hold a sign's alerts back longer.
constexpr int64_t kHoldMs = 2000;

struct Batch {
    long device = 0;           // hardware record number
    std::vector<_wtc> records;  // in the order they go: texts, the run last
};

std::vector<Batch> g_batches;
int64_t g_first_taken_ms = 0;
bool g_silent = false;  // records taken now lose their sounds (a rewrite)

int type_of(const _wtc& w) {
    return w.dwc_message_type;
}
bool slot_text(const _wtc& w) {
    return type_of(w) == kDeliverMessage;
}
bool run_sequence(const _wtc& w) {
    return type_of(w) == kDeliverSequence;
}
// A command the sign takes as it is (its clock, its memory), which runs no
// page.
bool sign_command(const _wtc& w) {
    return type_of(w) == kDeliverCommand;
}

Batch* find_batch(long device) {
    for (Batch& b : g_batches)
        if (b.device == device) return &b;
    return nullptr;
}
Batch& batch_of(long device) {
    if (Batch* b = find_batch(device)) return *b;
    g_batches.push_back(Batch{device, {}});
    return g_batches.back();
}

// The record of a batch that runs the sign's new set: its last text or run
// sequence (the commands after it go as they are).
size_t running_record(const Batch& b) {
    for (size_t i = b.records.size(); i-- > 0;)
        if (!sign_command(b.records[i])) return i;
    return b.records.size();
}

// Writes the batches given, one record of each in turn.
void write(std::vector<Batch> batches) {
    _wtc* w = db_wtc_record();
    if (!w || batches.empty()) return;
    const _wtc kept = *w;
    std::vector<size_t> runs;
    for (const Batch& b : batches) runs.push_back(running_record(b));
    for (size_t round = 0;; ++round) {
        bool more = false;
        for (size_t i = 0; i < batches.size(); ++i) {
            const Batch& b = batches[i];
            if (round >= b.records.size()) continue;
            more = true;
            _hardware* d = GetHardwareRecord(b.device);
            if (!d) continue;  // gone from the device list meanwhile
            *w = b.records[round];
            banner_write_display_record(d, round < runs[i]);
        }
        if (!more) break;
    }
    *w = kept;
}

}  // namespace

bool display_batch_take(_hardware* device, const SignFamily* family) {
    const _wtc* w = db_wtc_record();
    if (!device || !w || !family || !family->texts_alone) return false;
    const bool command = sign_command(*w);
    if (!(slot_text(*w) || run_sequence(*w) || command)) return false;
    Batch* held = find_batch(device->record_number);
    // A command with nothing held for the sign goes at once: there is no
    // batch for it to keep its place in.
    if (command && !held) return false;
    if (g_batches.empty()) g_first_taken_ms = platform::clock_monotonic_ms();
    Batch& b = held ? *held : batch_of(device->record_number);
    int sound = 0;
    // A record takes the place of the one it makes obsolete: a text that of
    // its slot's earlier text (whose sound it keeps when it has none) and of
    // an earlier run sequence (it runs a newer one of its own); a run
    // sequence that of the run sequence before it. A command stays where it
    // came, replaces nothing and is replaced by nothing; a text after it
    // still replaces its slot's text before it, so the sign's line never
    // carries a page that a later one overwrites (the sign ends holding what
    // the records in their order leave it).
    const auto obsolete = [&](const _wtc& k) {
        if (command || sign_command(k)) return false;
        if (run_sequence(k)) return true;
        if (!slot_text(*w) || k.dwc_operation != w->dwc_operation) return false;
        if (k.dwc_sound_with_message) sound = k.dwc_sound_with_message;
        return true;
    };
    b.records.erase(std::remove_if(b.records.begin(), b.records.end(), obsolete),
                    b.records.end());
    b.records.push_back(*w);
    _wtc& taken = b.records.back();
    if (!taken.dwc_sound_with_message) taken.dwc_sound_with_message = std::uint8_t(sound);
    if (g_silent) taken.dwc_sound_with_message = 0;
    if (platform::clock_monotonic_ms() - g_first_taken_ms >= kHoldMs) display_batch_flush();
    return true;
}

bool display_batch_pending() {
    return !g_batches.empty();
}

bool display_batch_holds(long record_number) {
    return find_batch(record_number) != nullptr;
}

void display_batch_flush() {
    if (g_batches.empty()) return;
    int records = 0;
    for (const Batch& b : g_batches) records += int(b.records.size());
    log_printf(5, 1, "display_batch", "Display batches written: %d sign(s), %d record(s)",
               int(g_batches.size()), records);
    write(std::exchange(g_batches, {}));
}

void display_batch_flush_device(long record_number) {
    const auto it = std::find_if(g_batches.begin(), g_batches.end(),
                                 [&](const Batch& b) { return b.device == record_number; });
    if (it == g_batches.end()) return;
    std::vector<Batch> one;
    one.push_back(std::move(*it));
    g_batches.erase(it);
    write(std::move(one));
}

int display_batch_rewrite(_hardware* device) {
    if (!device) return 0;
    // What waits for the sign goes first: the rewrite is of what it was given.
    display_batch_flush_device(device->record_number);
    g_silent = true;
    const int again = banner_show_again(device);
    g_silent = false;
    display_batch_flush_device(device->record_number);
    return again;
}

void display_batch_reset() {
    g_batches.clear();
    g_first_taken_ms = 0;
    g_silent = false;
}
