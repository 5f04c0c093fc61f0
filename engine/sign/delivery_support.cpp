// Support routines of delivery to a node's devices: page splitting by a
// device's character limit, link overrides, play-time accounting of media
// slots, and the XML and sound-option helpers of the macro step.
#include "engine/sign/delivery_support.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_utility.h"
#include "database/tables/messages/bann.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/syspa.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/paging/driver_files.h"
#include "engine/sign/sign_format.h"
#include "engine/text/sign_buffers.h"
#include "engine/timers/engine_timers.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "messages/text_cleaners.h"
#include "messages/variable_references.h"
#include "platform/paths.h"

namespace {

// Inserts `piece` at `pos` when the result still fits the buffer (with its NUL).
bool insert_at(char* text, std::size_t size, std::size_t pos, const char* piece) {
    std::size_t len = std::strlen(text), n = std::strlen(piece);
    if (pos > len || len + n + 1 > size) return false;
    std::memmove(text + pos + n, text + pos, len - pos + 1);
    std::memcpy(text + pos, piece, n);
    return true;
}

}  // namespace

void banner_split_by_limit(int limit, char* text, std::size_t size) {
    if (limit < 1 || text == nullptr || size == 0) return;
    if (char* tilde = std::strchr(text, '~')) *tilde = '\0';
    if (limit <= 6) return;
    int inserts = 0;
    char piece[16];
    // Markers go in at rising positions, so an earlier one never moves.
    std::vector<std::size_t> markers;
    for (std::size_t pos = static_cast<std::size_t>(limit - 6); pos < std::strlen(text);
         pos += static_cast<std::size_t>(limit)) {
        std::snprintf(piece, sizeof piece, "^%02d00~7000", (inserts + 1) % 100);
        if (!insert_at(text, size, pos, piece)) break;
        markers.push_back(pos);
        ++inserts;
    }
    std::snprintf(piece, sizeof piece, "^%02d%02d~", (inserts + 1) % 100, inserts % 100);
    const std::size_t end = std::strlen(text);
    if (insert_at(text, size, end, piece)) markers.push_back(end);
    const int total = (inserts + 1) % 100;
    const std::size_t len = std::strlen(text);
    // Every marker carries the total after its page number. A "^" of the text
    // is treated the same, but only where both digits fall inside its own page
    // text, so a "^" near the end never garbles the marker that follows.
    std::size_t next = 0;
    for (std::size_t i = 0; i < len; ++i) {
        if (text[i] != '^') continue;
        while (next < markers.size() && markers[next] < i) ++next;
        const bool own = next < markers.size() && markers[next] == i;
        const std::size_t limit_end = own ? len : (next < markers.size() ? markers[next] : len);
        if (i + 4 < limit_end) {
            text[i + 3] = static_cast<char>('0' + total / 10);
            text[i + 4] = static_cast<char>('0' + total % 10);
        }
    }
}

void BannerSplitByCharLimit(const _hardware* device, char* text, std::size_t size) {
    if (device != nullptr) banner_split_by_limit(device->char_limit, text, size);
}

namespace {

struct HrefOverride {
    const char* target;  // word of the target name that selects it
    const char* file;
    std::string value;  // "old=new"
};
std::array<HrefOverride, 3> g_overrides{{{"pc", "href_pc_override", {}},
                                         {"mobile", "href_mobile_override", {}},
                                         {"lumicaster", "href_lumicaster_override", {}}}};

std::size_t find_nocase(const std::string& hay, const std::string& needle) {
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
    return it == hay.end() ? std::string::npos : static_cast<std::size_t>(it - hay.begin());
}

}  // namespace

void BannerLoadHrefOverrides() {
    for (auto& o : g_overrides) {
        o.value.clear();
        std::ifstream in(platform::rooted(std::string("/etc/tollgar/") + o.file));
        if (!in) continue;
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        o.value = trimmed(all, " \t\r\n").substr(0, 200);
    }
}

void BannerApplyHrefOverrides(char* text, std::size_t size, const char* target) {
    if (text == nullptr || target == nullptr || size == 0) return;
    const std::string name = target;
    for (const auto& o : g_overrides) {
        if (name.find(o.target) == std::string::npos) continue;
        const auto eq = o.value.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        const std::string old_part = o.value.substr(0, eq), new_part = o.value.substr(eq + 1);
        std::string s = text;
        const auto at = find_nocase(s, old_part);
        if (at == std::string::npos) continue;
        s.replace(at, old_part.size(), new_part);
        // Bounded by the buffer: a result that would not fit is left unapplied
        // rather than cut, so no link is garbled.
        if (s.size() + 1 > size) continue;
        std::memcpy(text, s.c_str(), s.size() + 1);
    }
}

bool banner_timed_media_kind(int media_kind) {
    static constexpr int kTimed[] = {7, 8, 9, 14, 15, 16, 17, 20, 22, 23, 24, 25, 26, 27};
    return std::find(std::begin(kTimed), std::end(kTimed), media_kind) != std::end(kTimed);
}

long BannerSlotStartPlay(_hardware* device, int slot, int* started) {
    if (device == nullptr || slot < 0 || slot >= HARDWARE_SLOT_COUNT ||
        device->display_slots == nullptr)
        return 0;
    _board& b = device->display_slots[slot];
    if (b.play_time > 0 && b.played > b.play_time) b.played = 0;
    b.playing = 1;
    if (started != nullptr) *started = b.started;
    b.started = 1;
    return b.played;
}

void BannerPauseOtherSlots(_hardware* device, int slot) {
    if (device == nullptr || slot < 0 || device->display_slots == nullptr) return;
    const long now = banner_current_time();
    auto pause = [now](_board& b) {
        if (b.record != 0 && b.playing && banner_timed_media_kind(b.media_kind))
            b.played += static_cast<std::int32_t>(now - b.start_time);
        b.playing = 0;
    };
    for (int i = 0; i < HARDWARE_SLOT_COUNT; ++i)
        if (i != slot) pause(device->display_slots[i]);
    if (device->fifo != nullptr)
        for (int i = HARDWARE_FIFO_COUNT - 1; i >= 0 && device->fifo[i].record != 0; --i)
            pause(device->fifo[i]);
}

void BannerDetermineCAP_URL(const char* epage, char* buf, std::size_t size) {
    if (buf == nullptr || size == 0) return;
    buf[0] = '\0';
    std::string page = epage ? epage : "";
    std::string address;
    std::vector<char> eacap(size + 1, '\0');
    if (banner_eacap_file_read(eacap.data(), int(eacap.size())) == 1) {
        // The EA-CAP file of the current hardware record names the address.
        address = eacap.data();
    } else if (page.find("file:") != std::string::npos) {
        // The e-page names the file holding the address; it comes from the
        // device record, so it may only name one file of the CAP folder.
        const std::string name = trimmed(page.size() > 5 ? page.substr(5) : std::string(), " \t\r\n");
        const std::string path = platform::rooted(std::string("/etc/tollgar/cap") +
                                                  TimeShareGetSlashName() + "/" + name);
        std::ifstream in(path);
        if (!platform::safe_file_name(name) || !in) {
            const _hard* rec = db_hard_record();
            char id[32] = "";
            if (rec)
                std::snprintf(id, sizeof id, "%.*s", static_cast<int>(sizeof rec->deviceid),
                              rec->deviceid);
            log_printf(3, 1, "",
                       "BannerDetermineCAP_URL() error reading DEVICEID=%s URL='%s' file='%s'", id,
                       page.c_str(), path.c_str());
            return;
        }
        address.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        address = page;
    }
    std::snprintf(buf, size, "%s", trimmed(address, " \t\r\n").c_str());
}

int xml_get_tag_value(const char* tag, const char* text, char* out, std::size_t size) {
    if (tag == nullptr || text == nullptr || *tag == '\0') return 0;
    const char* at = std::strstr(text, tag);
    if (at == nullptr) return 0;
    if (out == nullptr || size == 0) return 1;
    char closing[104];
    std::snprintf(closing, sizeof closing, "</%.100s", tag + 1);
    std::snprintf(out, size, "%s", at + std::strlen(tag));
    if (char* end = std::strstr(out, closing)) *end = '\0';
    return 1;
}

int banner_sound_option_index(const char* option) {
    static constexpr const char* names[] = {"NONE   ", "TONE 1 ", "TONE 2 ", "TONE 3 ", "EXTRN 1",
                                            "EXTRN 2", "EXTRN 3", "EXTRN 4", "FLSH1__", "FLSH_2_",
                                            "FLSH__3", "FLSH12_", "FLSH1_3", "FLSH_23", "FLSH111",
                                            "STROBE ", "CHOOSE "};
    if (option == nullptr) return 0;
    for (int i = 0; i < static_cast<int>(std::size(names)); ++i)
        if (std::strcmp(option, names[i]) == 0) return i;
    return 0;
}

int BannerDurationOfMessage() {
    const _bann* b = db_bann_record();
    if (!b) return 0;
    return b->dbn_opt_1456[1] ? b->dbn_alt_duration : b->dbn_limit_1196;
}

int BannerMessageKindDigit() {
    const _bann* b = db_bann_record();
    if (!b || b->dbn_flag_letter[0] == 'C') return 0;
    // The engine's kind-letter table: no letter has a row of its own in this
    // system, so every kind gives the table's first value.
    static const char* const kLetters[] = {nullptr};
    static const char* const kNumbers[] = {"0"};
    const char letter[2] = {b->dbn_flag_letter[0], 0};
    return std::atoi(BannerLookupTextPair(letter, kLetters, kNumbers));
}

int BannerEventForPlaytime(_hardware* device, int restart, long started, int slot) {
    if (!device || !device->display_slots || slot < 0 || slot >= HARDWARE_SLOT_COUNT) return 0;
    const _board& s = device->display_slots[slot];
    const long now = banner_current_time();
    const long play = s.play_time;
    if (diagnostic_label_enabled("playtime"))
        log_printf(3, 1, "",
                   "BannerEventForPlaytime() ID='%s' msg='%.31s' seq=%d cur_time=%ld restart=%d "
                   "startplay=%ld playtime=%ld",
                   device->device_id, s.name, slot, now, restart, started, play);
    long end = now + play;
    if (restart > 0) end -= started;
    if (play > 10 && end < now + 10) {
        if (diagnostic_label_enabled("playtime"))
            log_printf(3, 1, "", "send_to_bann_node() recalculating playtime for %s",
                       device->device_id);
        end += play;
    }
    EventDeleteByParentRecord(device->record_number, "P");
    if (play != 0) {
        char due[16];
        std::snprintf(due, sizeof due, "%ld", end);
        banner_event_add(12, " ", "P", due, nullptr, 0, 0, "SYSADMIN  ", device, 0);
    }
    EventResetTimers(12);
    return 1;
}

int BannerWakeOnLan(_hardware* device) {
    const _syspa* sys = db_syspa_record();
    if (!device || device->kind != kinds::virtual_sign || !sys || sys->wake_on_lan != 'Y') return 0;
    const std::string stored(device->mac_address, strnlen(device->mac_address, 12));
    char formatted[40] = "";
    string_copy_max(formatted, HardwareFormatMacAddress(stored.c_str()), int(sizeof formatted));
    // Only six hex pairs reach the program: the address comes from a record.
    bool well_formed = std::strlen(formatted) == 17;
    for (int i = 0; well_formed && i < 17; ++i)
        well_formed = (i % 3 == 2) ? formatted[i] == ':'
                                   : std::isxdigit(static_cast<unsigned char>(formatted[i])) != 0;
    if (!well_formed) {
        log_printf(3, 1, "", "BannerWakeOnLan() deviceid=%s MAC address '%s' is not valid",
                   device->device_id, stored.c_str());
        return 0;
    }
    const char* argv[] = {"/usr/bin/wakeonlan", formatted, nullptr};
    run_program(argv, 0);
    char name[120];
    std::snprintf(name, sizeof name, "%s%s/wake_on_lan%s", "log", TimeShareGetSlashName(), ".log");
    log_set_console_echo(0);
    log_save_name();
    log_set_name(name);
    log_printf(3, 1, "", "macaddress=%s deviceid=%s", stored.c_str(), device->device_id);
    log_restore_name();
    log_set_console_echo(1);
    return 1;
}

const char* BannerMediaAppendText() {
    return "";
}

void BannerCreateDisplayText(_hardware* device) {
    // The record's line fields from its own lines, then one formatting run
    // from its start state.
    BannerStoreMessageText(nullptr, nullptr, nullptr, nullptr);
    sign_format_input_from_record();
    sign_format_mode_row = 0;
    sign_format_position = 1;
    init_text_buffers(device);
    format_message();
    terminate_text_buffers();
    // The plain text goes to screens as it stands: control bytes would show.
    BannerRemoveUnprintable(sign_text_buffers().plain, 0);
}
