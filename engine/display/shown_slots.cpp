// What the signs of this node were given to show (see shown_slots.h).
//
// A device's memory is a short list of whole work-queue records: at most one
// per slot text and one run sequence, so it never holds more than the slots
// a sign has, plus one. A record replaces the one it makes obsolete and
// moves to the end, which keeps the order in which they must go again.
#include "engine/display/shown_slots.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "database/records/wtc_record.h"
#include "database/tables/system/wtc.h"
#include "devices/type_predicates.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/display/display_command.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/log.h"

namespace {

// Flag bits of a display command.
constexpr int kClear = 0x02, kSlotText = 0x04, kSequenceOnly = 0x08;

std::map<long, std::vector<_wtc>>& memory() {
    static std::map<long, std::vector<_wtc>> m;
    return m;
}
bool g_replaying = false;

// The device's id without its padding, as the log and the notes name it.
std::string device_id_of(const _hardware* device) {
    std::string id(device->device_id, strnlen(device->device_id, sizeof device->device_id));
    while (!id.empty() && id.back() == ' ') id.pop_back();
    return id;
}

// What a kept record stands for: the text of a slot, or the run sequence.
bool same_place(const _wtc& a, const _wtc& b) {
    const bool a_text = a.dwc_message_type & kSlotText, b_text = b.dwc_message_type & kSlotText;
    if (a_text != b_text) return false;
    return !a_text || a.dwc_operation == b.dwc_operation;
}

}  // namespace

void banner_note_shown(const _hardware* device, const _wtc& record) {
    if (g_replaying || !device || !RecordHasMessageSlots(device) ||
        TypeIsLinePrinter(int(device->kind)))
        return;
    const int flags = record.dwc_message_type;
    std::vector<_wtc>& kept = memory()[device->record_number];
    if (flags & kClear) {
        kept.assign(1, record);
        return;
    }
    if (!(flags & kSlotText) && flags != kSequenceOnly) return;  // clock, reset, raw
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](const _wtc& k) {
                                  return !(k.dwc_message_type & kClear) && same_place(k, record);
                              }),
               kept.end());
    kept.push_back(record);
}

int banner_show_again(_hardware* device) {
    if (!device) return 0;
    const auto it = memory().find(device->record_number);
    _wtc* w = db_wtc_record();
    if (it == memory().end() || it->second.empty() || !w) return 0;
    std::vector<_wtc> records = it->second;  // the display step may note again
    // A clear kept before the texts that followed it is not carried out
    // again: those texts rewrite what it emptied, and a sign that kept its
    // pages (a terminal server's line that dropped) would go blank for no
    // reason until they came. A clear alone is what the sign shows.
    if (records.size() > 1 && (records.front().dwc_message_type & kClear))
        records.erase(records.begin());
    const _wtc kept = *w;
    g_replaying = true;
    for (const _wtc& r : records) {
        *w = r;
        banner_display_command();
    }
    g_replaying = false;
    *w = kept;
    log_printf(3, 1, "", "Shown again on %s: %d display command(s)", device_id_of(device).c_str(),
               int(records.size()));
    return int(records.size());
}

void banner_forget_shown(long record_number) {
    memory().erase(record_number);
}

void shown_slots_reset() {
    memory().clear();
    g_replaying = false;
    banner_forget_virtual_shown();
}

// ---- the desktop's virtual signs across a lost connection ----

namespace {

constexpr char kFirstSoundLetter = 'K';  // letters from here on name sounds, not lines

struct VirtualNote {
    std::string lines;               // the line letters shown, in their order
    std::vector<std::string> texts;  // each line's text as the line table held it
    int flags = 0;
    int text_colour = 0, background = 0;  // COLORREF values the display was given
    bool held = false;  // to be shown again once the sign is back
};

bool g_showing_again = false;  // a held note is being displayed
bool g_any_held = false;       // some note waits for its sign (the node loop asks often)
bool g_synced = true;          // the device list came back with this link's sync

std::map<std::string, VirtualNote>& virtual_notes() {
    static std::map<std::string, VirtualNote> m;
    return m;
}

}  // namespace

void banner_note_virtual_shown(const _hardware* device, const char* letters, int flags,
                               long message_record, int text_colour, int background) {
    if (!device || !device->lines || !TypeIsTickerDisplay(int(device->kind))) return;
    if (message_record > 0) {
        // A message the server keeps: it is the server's to show again.
        virtual_notes().erase(device_id_of(device));
        return;
    }
    VirtualNote note;
    note.flags = flags;
    note.text_colour = text_colour;
    note.background = background;
    for (const char* p = letters ? letters : ""; *p; ++p) {
        if (*p >= kFirstSoundLetter) continue;
        const char* text = hardware_slot_line(device, *p - '0');
        note.lines += *p;
        note.texts.emplace_back(text ? text : "");
    }
    virtual_notes()[device_id_of(device)] = std::move(note);
}

void banner_hold_virtual_shown() {
    for (auto& [id, note] : virtual_notes()) note.held = true;
    g_any_held = !virtual_notes().empty();
    g_synced = false;
}

void banner_virtual_sync_done() {
    g_synced = true;
}

namespace {

// Shows the held note of one virtual sign again: its lines written back,
// then displayed as the display command would, in its colours, without its
// sounds.
void show_note_again(_hardware* device, const std::string& id, const VirtualNote& note) {
    for (size_t i = 0; i < note.lines.size(); ++i)
        hardware_set_slot_line(device, note.lines[i] - '0', note.texts[i].c_str());
    banner_apply_virtual_sign_colours(note.text_colour, note.background);
    log_printf(3, 1, "", "The sign %s shows again what it showed before the server was lost.",
               id.c_str());
    g_showing_again = true;
    GuiVirtualSignDisplay(device, note.lines.c_str(), note.flags);
    g_showing_again = false;
}

}  // namespace

int banner_show_virtual_held() {
    // Until the sync's end the device list is not back: a quiet pass then
    // (an engine slow to answer the sync, the server holding the node's
    // polls meanwhile) finds no sign, and must not let the notes go.
    if (!g_any_held || !g_synced) return 0;
    g_any_held = false;
    int shown = 0;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!d->lines || !TypeIsTickerDisplay(int(d->kind))) continue;
        const std::string id = device_id_of(d);
        const auto it = virtual_notes().find(id);
        if (it == virtual_notes().end() || !it->second.held) continue;
        it->second.held = false;
        show_note_again(d, id, it->second);
        ++shown;
    }
    // A sign the server did not give back is not shown later by surprise.
    for (auto& [id, note] : virtual_notes()) note.held = false;
    return shown;
}

bool banner_showing_virtual_again() {
    return g_showing_again;
}

void banner_forget_virtual_shown() {
    virtual_notes().clear();
    g_any_held = false;
    g_synced = true;
}
