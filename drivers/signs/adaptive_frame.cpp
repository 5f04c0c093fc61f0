// The Adaptive protocol's frame pieces, codes and steps (see adaptive_frame.h).
#include "drivers/signs/adaptive_frame.h"

#include <algorithm>
#include <cstring>

#include "database/tables/devices/device_kinds.h"
#include "devices/type_predicates.h"
#include "drivers/signs/sign_driver_support.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/state/node_state.h"
#include "engine/text/sign_buffers.h"
#include "engine/text/sign_codes.h"
#include "foundation/strings.h"

namespace {

// A sign makes its sound (a reset chime or a speaker command) within this
// time; the next write waits for it.
constexpr int kSoundBusySeconds = 3;

// The kinds whose frames carry the Adaptive address at bytes 2 and 3.
bool adaptive_frame_kind(int kind) {
    return TypeIsAdaptiveSign(kind);
}

char type_code(const _hardware* device) {
    return sign_frame_type_code(BannerWirelessQuickConfig(device) != 0);
}

// Font letter, its Adaptive codes, its BetaBrite codes. 0x1D and two digits
// switch a character attribute, 0x1A and a character selects a font.
struct FontCodes {
    char letter;
    const char* adaptive;
    const char* betabrite;
};
constexpr FontCodes kFontCodes[] = {
    {'1', "\x1d" "20" "\x1a" "1", "\x1a" "1"},
    {'3', "\x1d" "20" "\x1a" "3", "\x1a" "3"},
    {'5', "\x1d" "20" "\x1a" "5", "\x1a" "5"},
    {'6', "\x1d" "20" "\x1a" "6", "\x1a" "3"},
    {'8', "\x1d" "20" "\x1a" "8", "\x1a" "5"},
    {'9', "\x1d" "20" "\x1a" "9", "\x1a" "3"},
    {'O', "\x1d" "20" "\x1a" "O", "\x1a" "3"},
    {'F', "\x1d" "21" "\x1d" "51" "\x1a" "8", "\x1a" "5"},
    {'M', "\x1d" "21" "\x1d" "41" "\x1a" "9", "\x1a" "3"},
    {'D', "\x1d" "01", "\x1d" "01"},
    {'E', "\x1d" "00", "\x1d" "00"},
    {'W', "\x1d" "11", "\x1d" "11"},
    {'X', "\x1d" "10", "\x1d" "10"},
    {'P', "\x1d" "51", ""},
    {'S', "\x1d" "41", ""},
};

// Adaptive and BetaBrite colour codes of the colour letters; any other
// letter gives "3" in both.
struct ColourCodes {
    const char* letters;
    const char* adaptive;
    const char* betabrite;
};
constexpr ColourCodes kColourCodes[] = {
    {"R", "1", "1"},
    {"G", "2", "2"},
    {"P", "1", "4"},
    {"L", "2", "5"},
    {"B", "3", "6"},
    {"O", "3", "7"},
    {"M", "9", "9"},
    {"W", "A", "A"},
    {"S", "B", "B"},
    {"CDFNUY", "3", "8"},
    {"E", "Z0000FF", "Z0000FF"},
    {"H", "ZFFFFFF", "ZFFFFFF"},
    {"I", "ZD3D3D3", "ZD3D3D3"},
};

constexpr char kColour = 0x1C;  // FS: a colour code follows

}  // namespace

char sign_frame_type_code(bool quick_config) {
    if (quick_config) return 'z';
    return banner_visual ? '!' : 'Z';
}

char* sign_frame_append_type_code(char* buffer, int size, const _hardware* device) {
    if (!buffer) return buffer;
    const char code[2] = {type_code(device), 0};
    string_append_max(buffer, code, size);
    return buffer;
}

void sign_frame_set_type_code(char* frame, const _hardware* device) {
    if (!frame) return;
    char* soh = std::strrchr(frame, kAdaptiveSOH);
    if (!soh) return;
    // A frame that ends at its SOH has no type code to overwrite; its NUL stays.
    if (soh[1]) soh[1] = type_code(device);
}

char* sign_frame_append_address(char* buffer, int size, const _hardware* device) {
    if (!buffer) return buffer;
    const int a = device ? device->device_address : -1;
    char digits[3] = "00";
    if (a >= 0 && a <= 255) {
        digits[0] = BannerHexDigit(a >> 4);
        digits[1] = BannerHexDigit(a & 15);
    }
    string_append_max(buffer, digits, size);
    return buffer;
}

std::string sign_frame_lead(const _hardware* device) {
    char lead[8] = {kAdaptiveSOH, 0};
    sign_frame_append_type_code(lead, int(sizeof lead), device);
    sign_frame_append_address(lead, int(sizeof lead), device);
    return lead;
}

std::string sign_frame_head(const _hardware* device) {
    return sign_frame_lead(device) + kAdaptiveSTX;
}

std::string adaptive_frame(const _hardware* device, const std::string& command) {
    return sign_frame_head(device) + command + kAdaptiveEOT;
}

char sign_file_label_after_slots(const _hardware* device) {
    return char('A' + (device ? device->slot_count : 0));
}

char sign_file_label_second_after_slots(const _hardware* device) {
    return device ? char('B' + device->slot_count) : 'A';
}

void check_frame_address(const _hardware* device, char* frame) {
    if (!device || !frame || !adaptive_frame_kind(int(device->kind))) return;
    if (strnlen(frame, 5) < 5 || frame[4] != kAdaptiveSTX) return;
    char digits[3] = "";
    sign_frame_append_address(digits, int(sizeof digits), device);
    frame[2] = digits[0];
    frame[3] = digits[1];
}

void BannerSignSoundBusy(const char* frame, _hardware* device) {
    if (!frame || !device) return;
    // Only the commands themselves, right after an STX, sound: a message
    // text that holds "E," ("FIRE, LEAVE") is no reset and must not hold
    // back the frames that follow it.
    const bool sounds = std::strstr(frame, "\x02" "E,") || std::strstr(frame, "\x02" "E(0") ||
                        std::strstr(frame, "\x02" "E(1");
    if (!sounds) return;
    device_set_wait(device, 0, kSoundBusySeconds * 1000);
}

const char* sign_font_alpha_codes(int font, int betabrite) {
    const char c = font ? char(font) : '3';
    for (const FontCodes& f : kFontCodes)
        if (f.letter == c) return betabrite ? f.betabrite : f.adaptive;
    return "";
}

const char* alpha_colour_code(int letter, bool betabrite) {
    for (const ColourCodes& c : kColourCodes)
        if (letter && std::strchr(c.letters, letter)) return betabrite ? c.betabrite : c.adaptive;
    return "3";
}

void adaptive_force_red(std::string& s) {
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != kColour) continue;
        if (s[i + 1] == 'Z') s.erase(i + 2, std::min<size_t>(6, s.size() - i - 2));
        s[i + 1] = '1';
    }
}

std::string adaptive_speaker_frame(const _hardware* device, int code) {
    if (code != 1 && code != 2) return "";
    return adaptive_frame(device, code == 1 ? "E(0" : "E(1");
}

int adaptive_sign_sound(char* text, int size, _hardware* device, int code) {
    signdriver::sound_text(text, size, adaptive_speaker_frame(device, code));
    if (code == 1 || code == 2) return code;
    return code == 15 && device->device_route >= 2 && device->device_route <= 4 ? 15 : 0;
}

std::string adaptive_page(_hardware* device, const char* text) {
    std::string page = "7000";
    page += std::string(5, kAdaptiveSOH);
    page += text;
    // The speaker frame goes with the page (results 1 to 7); 15 turns the
    // page head "7000" into "7712".
    char frame[50] = "";
    const int result = sign_sound_code_format(frame, int(sizeof frame), device);
    if (result >= 1 && result <= 7)
        page += frame;
    else if (result == 15)
        page = "7712" + page.substr(4);
    return page;
}
