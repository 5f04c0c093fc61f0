// What the signs of this node were given to show (see shown_slots.h).
//
// A device's memory is a short list of whole work-queue records: at most one
// per slot text and one run sequence, so it never holds more than the slots
// a sign has, plus one. A record replaces the one it makes obsolete and
// moves to the end, which keeps the order in which they came; the last one
// holds the run sequence the sign is to show.
//
// Divisions:
//   the kept records of a sign and the order of a showing again;
//   the runs that wait after a node's sync;
//   the desktop's virtual signs across a lost connection (their notes);
//   the notes on disk;
//   the notes held and shown again.
#include "engine/display/shown_slots.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "database/records/wtc_record.h"
#include "database/tables/system/wtc.h"
#include "devices/type_predicates.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/display/display_batch.h"
#include "engine/display/display_command.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/device_drivers.h"
#include "foundation/config.h"
#include "foundation/log.h"

namespace {

// The slot whose page a clear writes: the sign's default message.
constexpr int kClearedSlot = 0;

struct Kept {
    std::vector<_wtc> records;
    // The slots whose page the sign was given since a clear, a sync of the
    // node or a showing again; before the first of these (`known`) the node
    // does not know which pages the sign holds, and no run waits.
    bool known = false;
    std::set<int> given;
    bool run_waits = false;  // the last record's run waits for pages (banner_page_alone)
};

std::map<long, Kept>& memory() {
    static std::map<long, Kept> m;
    return m;
}
bool g_replaying = false;   // the memory's own records are carried out
bool g_page_alone = false;  // the record carried out writes its page alone
bool g_any_waiting = false;
bool g_rewritten = false;  // the server has rewritten the signs after a sync of the node

// The device's id without its padding, as the log and the notes name it.
std::string device_id_of(const _hardware* device) {
    std::string id(device->device_id, strnlen(device->device_id, sizeof device->device_id));
    while (!id.empty() && id.back() == ' ') id.pop_back();
    return id;
}

bool is_clear(const _wtc& r) {
    return r.dwc_message_type & kDeliverClear;
}
bool is_text(const _wtc& r) {
    return !is_clear(r) && (r.dwc_message_type & kDeliverMessage);
}

// What a kept record stands for: the text of a slot, or the run sequence.
bool same_place(const _wtc& a, const _wtc& b) {
    if (is_text(a) != is_text(b)) return false;
    return !is_text(a) || a.dwc_operation == b.dwc_operation;
}

// The run sequence of a record as the families read it: its letters up to
// the first NUL, no more than the sign has slots.
std::string run_of(const _hardware* device, const _wtc& r) {
    const size_t limit = std::min(sizeof r.dwc_sequence, size_t(device->slot_count));
    return std::string(r.dwc_sequence, strnlen(r.dwc_sequence, limit));
}

// The slot each letter of the device's run sequences names, as its family
// letters them; empty when the family has no letters of its own or gives a
// slot more than one (the records then go again as they came).
std::map<char, int> slot_letters(const _hardware* device) {
    const SignFamily* family = sign_family_of(int(device->kind));
    if (!family || !family->sequence_text) return {};
    std::map<char, int> letters;
    for (int slot = 0; slot < device->slot_count && slot < HARDWARE_SLOT_COUNT; ++slot) {
        std::string label;
        const int one[] = {slot};
        family->sequence_text(device, std::span<const int>(one), false, &label);
        if (label.size() != 1 || !letters.emplace(label[0], slot).second) return {};
    }
    return letters;
}

// The kept text of each slot (one a slot: a text replaces the one before it).
std::map<int, const _wtc*> slot_texts(const std::vector<_wtc>& kept) {
    std::map<int, const _wtc*> texts;
    for (const _wtc& r : kept)
        if (is_text(r)) texts[r.dwc_operation] = &r;
    return texts;
}

// Whether the run names a slot whose page the sign was not given.
bool names_page_not_given(const std::string& run, const std::map<char, int>& letters,
                          const std::set<int>& given) {
    for (const char c : run) {
        const auto l = letters.find(c);
        if (l != letters.end() && !given.count(l->second)) return true;
    }
    return false;
}

// One display command of a showing again.
struct Step {
    _wtc record;
    bool page_alone;
};

// The records of a showing again, in their order (see shown_slots.h).
std::vector<Step> replay_steps(const _hardware* device, const std::vector<_wtc>& kept) {
    std::vector<Step> steps;
    const auto add = [&](const _wtc& r, bool page_alone) {
        steps.push_back({r, page_alone});
        steps.back().record.dwc_sound_with_message = 0;  // shown again, not announced
    };
    const bool cleared = is_clear(kept.front());
    const std::map<char, int> letters = slot_letters(device);
    if (kept.size() == 1 || letters.empty()) {
        // As the records came. A clear kept before the texts that followed
        // it is left out: those texts rewrite what it emptied, and a sign
        // that kept its pages would go blank for no reason until they came.
        for (size_t i = cleared && kept.size() > 1 ? 1 : 0; i < kept.size(); ++i)
            add(kept[i], false);
        return steps;
    }
    const _wtc& last = kept.back();
    const std::string run = run_of(device, last);
    const std::map<int, const _wtc*> texts = slot_texts(kept);
    // The default page the clear wrote is what a run may name without a
    // kept text of its slot: the clear goes first then.
    if (cleared) {
        bool needs_clear = false;
        for (const char c : run) {
            const auto l = letters.find(c);
            if (l != letters.end() && !texts.count(l->second)) needs_clear = true;
        }
        if (needs_clear) add(kept.front(), false);
    }
    // Each page the run names, alone, in the run's order; a family that
    // writes a run with a page all the same is given the pages written so
    // far, so that its run never names one that is not.
    std::string written;
    std::vector<int> done;
    for (const char c : run) {
        const auto l = letters.find(c);
        if (l == letters.end()) continue;
        const auto t = texts.find(l->second);
        if (t == texts.end() || t->second == &last ||
            std::find(done.begin(), done.end(), l->second) != done.end())
            continue;
        done.push_back(l->second);
        written += c;
        add(*t->second, true);
        _wtc& page = steps.back().record;
        std::memset(page.dwc_sequence, 0, sizeof page.dwc_sequence);
        std::memcpy(page.dwc_sequence, written.data(), std::min(written.size(), sizeof page.dwc_sequence));
    }
    // Then the last record whole: the run, after the page of its own slot
    // when it is a text.
    add(last, false);
    return steps;
}

// Carries out the record as a display command of the memory's own.
void carry_out(_wtc& buffer, const Step& step) {
    buffer = step.record;
    g_replaying = true;
    g_page_alone = step.page_alone;
    banner_display_command();
    g_page_alone = false;
    g_replaying = false;
}

}  // namespace

void banner_note_shown(const _hardware* device, const _wtc& record) {
    if (g_replaying || !device || !RecordHasMessageSlots(device) ||
        TypeIsLinePrinter(int(device->kind)))
        return;
    const int flags = record.dwc_message_type;
    auto [at, made] = memory().try_emplace(device->record_number);
    Kept& kept = at->second;
    // A sign first met after a sync of the node is being rewritten by it.
    if (made) kept.known = g_rewritten;
    if (flags & kDeliverClear) {
        kept.records.assign(1, record);
        kept.known = true;
        kept.given = {kClearedSlot};
        kept.run_waits = false;
        return;
    }
    if (!(flags & kDeliverMessage) && flags != kDeliverSequence) return;  // clock, reset, raw
    if (flags & kDeliverMessage) kept.given.insert(record.dwc_operation);
    std::vector<_wtc>& records = kept.records;
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&](const _wtc& k) { return !is_clear(k) && same_place(k, record); }),
                  records.end());
    records.push_back(record);
}

bool banner_page_alone(const _hardware* device, const _wtc& record) {
    if (g_replaying) return g_page_alone;
    if (!device) return false;
    const auto it = memory().find(device->record_number);
    if (it == memory().end() || it->second.records.empty()) return false;
    Kept& kept = it->second;
    // A run alone is the server's own word on what the sign runs: it goes
    // as it came, and a text's run that waited is done with.
    if (record.dwc_message_type == kDeliverSequence) kept.run_waits = false;
    if (!is_text(record) || !kept.known) return false;
    kept.run_waits = names_page_not_given(run_of(device, record), slot_letters(device), kept.given);
    g_any_waiting |= kept.run_waits;
    return kept.run_waits;
}

int banner_show_again(_hardware* device) {
    if (!device) return 0;
    const auto it = memory().find(device->record_number);
    _wtc* w = db_wtc_record();
    if (it == memory().end() || it->second.records.empty() || !w) return 0;
    const std::vector<Step> steps = replay_steps(device, it->second.records);
    // What the sign holds now: the pages written again, the clear's page
    // when the clear went again.
    Kept& kept = it->second;
    kept.known = true;
    kept.given.clear();
    kept.run_waits = false;
    for (const Step& step : steps) {
        if (is_clear(step.record)) kept.given.insert(kClearedSlot);
        if (is_text(step.record)) kept.given.insert(step.record.dwc_operation);
    }
    const _wtc buffer = *w;
    for (const Step& step : steps) carry_out(*w, step);
    *w = buffer;
    log_printf(3, 1, "", "Shown again on %s: %d display command(s)", device_id_of(device).c_str(),
               int(steps.size()));
    return int(steps.size());
}

int banner_run_waiting() {
    if (!g_any_waiting) return 0;
    g_any_waiting = false;
    _wtc* w = db_wtc_record();
    if (!w) return 0;
    int carried = 0;
    const _wtc kept = *w;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        const auto it = memory().find(d->record_number);
        if (it == memory().end() || !it->second.run_waits) continue;
        // The node knows no more of the sign's pages than the server does.
        it->second.run_waits = false;
        it->second.known = false;
        log_printf(3, 1, "", "The run of %s waited for pages that did not come: carried out now.",
                   device_id_of(d).c_str());
        carry_out(*w, {it->second.records.back(), false});
        // Run now, not with a later record of the sign's batch.
        display_batch_flush_device(d->record_number);
        ++carried;
    }
    // A sign the list no longer holds runs nothing later by surprise.
    for (auto& [record, kept_of] : memory()) kept_of.run_waits = false;
    *w = kept;
    return carried;
}

void banner_signs_rewritten() {
    g_rewritten = true;
    for (auto& [record, kept] : memory()) {
        kept.known = true;
        kept.given.clear();
        kept.run_waits = false;
    }
}

void banner_forget_shown(long record_number) {
    memory().erase(record_number);
}

void shown_slots_reset() {
    memory().clear();
    g_replaying = false;
    g_page_alone = false;
    g_any_waiting = false;
    g_rewritten = false;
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
    bool held = false;     // to be shown again once the sign is back
    bool covered = false;  // the server showed a kept message over it meanwhile
};

// The kept messages (their message records) a sign was shown, the last few:
// one shown again while a note is held is the server's rewrite of what it
// keeps, older than the note; one never shown is new, and replaces it.
constexpr size_t kSeenMessages = 64;

bool g_showing_again = false;  // a held note is being displayed
bool g_any_held = false;       // some note waits for its sign (the node loop asks often)
bool g_synced = true;          // the device list came back with this link's sync
bool g_signs_lost = false;     // the device list went (a lost link, a new run), not a rewrite alone

std::map<std::string, VirtualNote>& virtual_notes() {
    static std::map<std::string, VirtualNote> m;
    return m;
}
std::map<std::string, std::vector<long>>& seen_messages() {
    static std::map<std::string, std::vector<long>> m;
    return m;
}

// ---- the notes on disk ----
//
// One line a sign: its id, flags, text and background colours, the line
// letters, then each line's text as hex digits (the texts are bytes of the
// record's code page and may hold any of them but NUL); and a line a sign of
// the kept messages it was shown: an empty field (no id is empty), "kept",
// the id, then the message records. Written whole to a
// temporary file, flushed to the disk and renamed over the last, so a
// restart or a power cut finds the last notes or the ones before, never a
// mix. A line that does not read back whole is left out.

constexpr const char* kNotesFile = "virtual_signs_shown.txt";
constexpr size_t kNotesFileLimit = 1 << 20;  // far above 25 lines of 2000 bytes a sign

std::string notes_path() {
    return std::string(get_home_directory(nullptr, 0)) + "/" + kNotesFile;
}

std::string hex_of(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0x0F];
    }
    return hex;
}

bool bytes_of(const std::string& hex, std::string* bytes) {
    if (hex.size() % 2) return false;
    bytes->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        char pair[3] = {hex[i], hex[i + 1], '\0'};
        char* end = nullptr;
        const long byte = std::strtol(pair, &end, 16);
        if (end != pair + 2 || byte == 0) return false;
        *bytes += char(byte);
    }
    return true;
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        fields.push_back(line.substr(from, tab - from));
    fields.push_back(line.substr(from));
    return fields;
}

bool int_of(const std::string& text, int* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end || v < INT32_MIN || v > INT32_MAX) return false;
    *value = int(v);
    return true;
}

// The kept messages of one line of the file; false when it is no such line.
bool seen_of(const std::string& line, std::string* id, std::vector<long>* records) {
    const std::vector<std::string> f = fields_of(line);
    if (f.size() < 3 || !f[0].empty() || f[1] != "kept" || f[2].empty()) return false;
    *id = f[2];
    records->clear();
    for (size_t i = 3; i < f.size() && records->size() < kSeenMessages; ++i) {
        int record = 0;
        if (!int_of(f[i], &record) || record <= 0) return false;
        records->push_back(record);
    }
    return true;
}

// The note of one line of the file; false when the line is not one whole.
bool note_of(const std::string& line, std::string* id, VirtualNote* note) {
    const std::vector<std::string> f = fields_of(line);
    if (f.size() < 5 || f[0].empty() || !int_of(f[1], &note->flags) ||
        !int_of(f[2], &note->text_colour) || !int_of(f[3], &note->background) ||
        f.size() != 5 + f[4].size())
        return false;
    for (const char letter : f[4])
        if (letter < '0' || letter >= kFirstSoundLetter) return false;
    *id = f[0];
    note->lines = f[4];
    note->texts.assign(f[4].size(), std::string());
    for (size_t i = 0; i < f[4].size(); ++i)
        if (!bytes_of(f[5 + i], &note->texts[i])) return false;
    return true;
}

// Writes the notes to the disk; a failure is logged (the notes in memory
// still serve this run).
void save_notes() {
    std::string content;
    for (const auto& [id, note] : virtual_notes()) {
        content += id + "\t" + std::to_string(note.flags) + "\t" +
                   std::to_string(note.text_colour) + "\t" + std::to_string(note.background) +
                   "\t" + note.lines;
        for (const std::string& text : note.texts) content += "\t" + hex_of(text);
        content += "\n";
    }
    for (const auto& [id, records] : seen_messages()) {
        content += "\tkept\t" + id;
        for (const long record : records) content += "\t" + std::to_string(record);
        content += "\n";
    }
    const std::string path = notes_path(), temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    for (size_t done = 0; ok && done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        log_printf(3, 1, "", "What the virtual signs show could not be kept in %s: %s",
                   path.c_str(), std::strerror(errno));
        ::unlink(temp.c_str());
    }
}

}  // namespace

void banner_note_virtual_shown(const _hardware* device, const char* letters, int flags,
                               long message_record, int text_colour, int background) {
    if (!device || !device->lines || !TypeIsTickerDisplay(int(device->kind))) return;
    const std::string id = device_id_of(device);
    if (message_record > 0) {
        // A message the server keeps: it is the server's to show again. Shown
        // once before and come while the sign's note is held, it is the
        // server rewriting what it keeps after a sync (a new run, a lost
        // link, a new engine of the server): the note, newer, is shown
        // again over it. Else it replaces the note.
        std::vector<long>& seen = seen_messages()[id];
        const bool known = std::find(seen.begin(), seen.end(), message_record) != seen.end();
        if (!known) {
            seen.push_back(message_record);
            if (seen.size() > kSeenMessages) seen.erase(seen.begin());
        }
        const auto it = virtual_notes().find(id);
        if (it != virtual_notes().end() && it->second.held && known)
            it->second.covered = true;
        else if (it != virtual_notes().end())
            virtual_notes().erase(it);
        else if (known)
            return;
        save_notes();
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
    virtual_notes()[id] = std::move(note);
    save_notes();
}

int banner_load_virtual_shown() {
    banner_forget_virtual_shown();
    const std::string path = notes_path();
    FILE* f = std::fopen(path.c_str(), "rbe");
    if (!f) return 0;
    std::string content(kNotesFileLimit + 1, '\0');
    content.resize(std::fread(content.data(), 1, content.size(), f));
    std::fclose(f);
    if (content.size() > kNotesFileLimit) {
        log_printf(3, 1, "", "%s is larger than a note of every sign can be: not read",
                   path.c_str());
        return 0;
    }
    int loaded = 0;
    size_t from = 0;
    for (size_t end; (end = content.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = content.substr(from, end - from);
        std::string id;
        std::vector<long> records;
        if (seen_of(line, &id, &records)) {
            seen_messages()[id] = std::move(records);
            continue;
        }
        VirtualNote note;
        if (!note_of(line, &id, &note)) {
            log_printf(3, 1, "", "%s: a line that is no whole note is left out", path.c_str());
            continue;
        }
        note.held = true;
        virtual_notes()[id] = std::move(note);
        ++loaded;
    }
    // Shown again once the sync has given the signs back and the node is
    // quiet, as after a lost connection.
    g_any_held = loaded > 0;
    g_synced = false;
    g_signs_lost = true;
    return loaded;
}

void banner_hold_virtual_shown() {
    for (auto& [id, note] : virtual_notes()) note.held = true;
    g_any_held = !virtual_notes().empty();
    g_synced = false;
    g_signs_lost = true;
}

void banner_hold_virtual_for_rewrite() {
    for (auto& [id, note] : virtual_notes()) {
        note.held = true;
        note.covered = false;
    }
    g_any_held = g_any_held || !virtual_notes().empty();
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
        // After a rewrite alone the sign still shows the note unless a kept
        // message went over it.
        if (!g_signs_lost && !it->second.covered) continue;
        it->second.covered = false;
        show_note_again(d, id, it->second);
        ++shown;
    }
    // A sign the server did not give back is not shown later by surprise.
    for (auto& [id, note] : virtual_notes()) note.held = note.covered = false;
    g_signs_lost = false;
    return shown;
}

bool banner_showing_virtual_again() {
    return g_showing_again;
}

void banner_forget_virtual_shown() {
    virtual_notes().clear();
    seen_messages().clear();
    g_any_held = false;
    g_synced = true;
    g_signs_lost = false;
}
