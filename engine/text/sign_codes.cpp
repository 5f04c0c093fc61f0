// Sound, colour, font and picture codes of the sign road (see sign_codes.h).
#include "engine/text/sign_codes.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/system/small_tables.h"
#include "devices/sign_markup.h"
#include "devices/type_predicates.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/device_drivers.h"
#include "engine/text/sign_buffers.h"
#include "foundation/log.h"
#include "foundation/strings.h"

namespace {

constexpr char EOT = 0x04, DC4 = 0x14;
constexpr int kGraphicRowWidth = GRAPH_ROW_WIDTH;

struct PaletteEntry {
    char letter;
    long value;  // 0x00BBGGRR
};
constexpr PaletteEntry kPalette[] = {
    {'A', 49919},    {'B', 2763429},  {'C', 16449525}, {'D', 16711935}, {'E', 16711680},
    {'F', 16436871}, {'G', 32768},    {'H', 16777215}, {'I', 8421504},  {'K', 0},
    {'L', 65280},    {'N', 16776960}, {'O', 42495},    {'P', 13353215}, {'R', 255},
    {'U', 8388736},  {'Y', 65535},
};

// Font letter, its Adaptive codes, its BetaBrite codes, the letter the
// markup's ESC F carries. 0x1D and two digits switch a character attribute,
// 0x1A and a character selects a font.
struct FontCodes {
    char letter;
    const char* adaptive;
    const char* betabrite;
    char markup;
};
constexpr FontCodes kFontCodes[] = {
    {'1',
     "\x1d"
     "20"
     "\x1a"
     "1",
     "\x1a"
     "1",
     '1'},
    {'3',
     "\x1d"
     "20"
     "\x1a"
     "3",
     "\x1a"
     "3",
     '3'},
    {'5',
     "\x1d"
     "20"
     "\x1a"
     "5",
     "\x1a"
     "5",
     '5'},
    {'6',
     "\x1d"
     "20"
     "\x1a"
     "6",
     "\x1a"
     "3",
     '6'},
    {'8',
     "\x1d"
     "20"
     "\x1a"
     "8",
     "\x1a"
     "5",
     '8'},
    {'9',
     "\x1d"
     "20"
     "\x1a"
     "9",
     "\x1a"
     "3",
     '9'},
    {'O',
     "\x1d"
     "20"
     "\x1a"
     "O",
     "\x1a"
     "3",
     'O'},
    {'F',
     "\x1d"
     "21"
     "\x1d"
     "51"
     "\x1a"
     "8",
     "\x1a"
     "5",
     '8'},
    {'M',
     "\x1d"
     "21"
     "\x1d"
     "41"
     "\x1a"
     "9",
     "\x1a"
     "3",
     '9'},
    {'D',
     "\x1d"
     "01",
     "\x1d"
     "01",
     'D'},
    {'E',
     "\x1d"
     "00",
     "\x1d"
     "00",
     'E'},
    {'W',
     "\x1d"
     "11",
     "\x1d"
     "11",
     'W'},
    {'X',
     "\x1d"
     "10",
     "\x1d"
     "10",
     'X'},
    {'P',
     "\x1d"
     "51",
     "", 'P'},
    {'S',
     "\x1d"
     "41",
     "", 'S'},
};

// Pixel letters of a bitmap row and the picture digits they stand for.
constexpr struct {
    char letter, digit;
} kPixels[] = {{'B', '1'}, {'C', '8'}, {'D', '2'}, {'E', '3'}, {'F', '5'}, {'G', '7'}, {'H', '6'}};

// The three bitmaps of a graphic record, each with its row count.
struct GraphicBitmap {
    const char* rows;
    int count;
};
std::array<GraphicBitmap, 3> graphic_bitmaps(const _graph& g) {
    return {{{g.dgr_small[0], int(std::size(g.dgr_small))},
             {g.dgr_medium[0], int(std::size(g.dgr_medium))},
             {g.dgr_large[0], int(std::size(g.dgr_large))}}};
}

// The prepared picture frames per substitution pair: 7, 16 and 24 rows.
std::string g_pictures[2][3];

enum class SoundFamily { ticker, lumicaster, adaptive, text_sign, other };

SoundFamily sound_family(int kind) {
    if (TypeIsTickerDisplay(kind)) return SoundFamily::ticker;
    if (TypeIsLumicaster(kind)) return SoundFamily::lumicaster;
    if (TypeIsBetaBrite(kind) || TypeIsAlphaSign(kind)) return SoundFamily::adaptive;
    if (TypeIsTextSign(kind)) return SoundFamily::text_sign;
    return SoundFamily::other;
}

void set_text(char* text, int size, const std::string& value) {
    if (!text || size < 1) return;
    text[0] = '\0';
    string_append_max(text, value.c_str(), size);
}

std::string adaptive_frame(const _hardware* device, const char* command) {
    return sign_frame_head(device) + command + EOT;
}

char pixel_digit(char letter) {
    for (const auto& p : kPixels)
        if (p.letter == letter) return p.digit;
    return '0';
}

}  // namespace

int ticker_sound_letter_hook() {
    return 0;
}

int sign_sound_code_format(char* text, int size, _hardware* device) {
    if (!device) return 0;
    const int code = device->pending_sound;
    device->pending_sound = 0;
    if (code >= 8 && code <= 14) return 0;  // the flasher codes: the caller's text stays
    const SoundFamily family = sound_family(int(device->kind));
    const bool tone = code >= 1 && code <= 3;
    if (family == SoundFamily::ticker && tone) {
        const int hook = ticker_sound_letter_hook();
        const int letter = hook > 0 ? hook : 'K' + code - 1;
        set_text(text, size, std::string(1, char(letter)));
        return 'K' + code - 1;
    }
    if (family == SoundFamily::lumicaster && tone) {
        set_text(text, size, "K");
        return 'K' + code - 1;
    }
    if ((code == 1 || code == 2) && family == SoundFamily::adaptive) {
        set_text(text, size, adaptive_frame(device, code == 1 ? "E(0" : "E(1"));
        return code;
    }
    if ((code == 1 || code == 2) && family == SoundFamily::text_sign) {
        char command[4];
        std::snprintf(command, sizeof command, "%c%c%d", SIGN_ESC, 'S', code);
        set_text(text, size, command);
        return code;
    }
    if ((code == 1 || code == 2) && family == SoundFamily::other) return 0;  // text unchanged
    set_text(text, size, "");
    if (code == 15 && family == SoundFamily::adaptive && device->device_route >= 2 &&
        device->device_route <= 4)
        return 15;
    return 0;
}

void BannerSetPendingSound(_hardware* device, int code) {
    if (!device) return;
    if (TypeIsANDIPSpeakerSign(int(device->kind))) {
        if (code >= 8 && code <= 14) device->pending_sound = code;
        return;
    }
    if (code > 0 && device->sound_option) device->pending_sound = code;
}

long BannerColorValue(int mode, long value, long default_value) {
    for (const PaletteEntry& e : kPalette) {
        if (mode == 1 && e.value == value) return value;
        if (mode != 1 && e.letter == value) return e.value;
    }
    return default_value;
}

const char* sign_font_alpha_codes(int font, int betabrite) {
    const char c = font ? char(font) : '3';
    for (const FontCodes& f : kFontCodes)
        if (f.letter == c) return betabrite ? f.betabrite : f.adaptive;
    return "";
}

char sign_font_markup_letter(int font) {
    const char c = font ? char(font) : '3';
    for (const FontCodes& f : kFontCodes)
        if (f.letter == c) return f.markup;
    return c;
}

char phoenix_colour_code(int letter, int background) {
    int code = 0x03;
    if (letter == 'G' || letter == 'L' || letter == 'O')
        code = 0x02;
    else if (letter == 'K')
        code = 0x00;
    else if (letter == 'M' || letter == 'S' || letter == 'W')
        code = 0x20;
    else if (letter == 'P' || letter == 'R')
        code = 0x01;
    if (background == 'A' || background == 'Y')
        code += 0x0C;
    else if (background == 'G' || background == 'L')
        code += 0x08;
    else if (background == 'P' || background == 'R')
        code += 0x04;
    return char(code);
}

int phoenix_char_code(int c, int font) {
    c &= 0xFF;
    if (font == 'B' || font == 'L') c = (c + 0x80) & 0xFF;  // the double-width fonts
    switch (c) {
        case ' ':
            return 0x3A;
        case ':':
            return 0x20;
        case '[':
            return 0x0E;
        case ']':
            return 0x1E;
        case '_':
            return 0x12;
        default:
            return c;
    }
}

void phoenix_pair_append(char* buffer, int c, int colour, int font, int background) {
    sign_text_append_char(buffer, phoenix_colour_code(colour, background));
    sign_text_append_char(buffer, phoenix_char_code(c, font));
}

void phoenix_pairs_append(char* buffer, int size, const char* text, const char* colors,
                          const char* fonts, int background) {
    if (!buffer || !text) return;
    (void)size;  // every sign buffer is SIGN_TEXT_SIZE bytes; the append is bounded by it
    for (int i = 0; text[i]; ++i) {
        const int colour = colors && colors[i] ? colors[i] : 0;
        const int font = fonts && fonts[i] ? fonts[i] : 0;
        phoenix_pair_append(buffer, static_cast<unsigned char>(text[i]), colour, font, background);
    }
}

int graphic_row_width(const char* row) {
    if (!row) return -1;
    for (int i = 0; i < kGraphicRowWidth && row[i]; ++i)
        if (row[i] == 'a') return i;
    return -1;
}

void graphic_rows_append(char* buffer, const char* bitmap, int rows, int width) {
    if (!buffer || !bitmap) return;
    if (width > kGraphicRowWidth) width = kGraphicRowWidth;
    for (int r = 0; r < rows; ++r) {
        const char* row = bitmap + r * kGraphicRowWidth;
        for (int i = 0; i < width; ++i) sign_text_append_char(buffer, pixel_digit(row[i]));
        sign_text_append_char(buffer, '\r');
    }
}

int format_new_graphics() {
    int built = 0;
    for (int pair = 0; pair < 2; ++pair) {
        for (std::string& picture : g_pictures[pair]) picture.clear();
        const char* text = nullptr;
        const char* name = nullptr;
        graph_pair_get(pair, &text, &name);
        if (!text[0]) continue;
        if (!db_graph_find_name(name)) {
            log_printf(3, 1, "", "format_new_graphics not found %s", name);
            continue;
        }
        const std::array<GraphicBitmap, 3> bitmaps = graphic_bitmaps(*db_graph_record());
        for (int b = 0; b < 3; ++b) {
            const char* bitmap = bitmaps[b].rows;
            char row[kGraphicRowWidth + 1] = {};
            std::memcpy(row, bitmap, kGraphicRowWidth);
            const int width = graphic_row_width(row);
            if (width <= 0) continue;
            static char frame[SIGN_TEXT_SIZE];
            frame[0] = '\0';
            sign_frame_append_head(frame, nullptr);
            char header[16];
            std::snprintf(header, sizeof header, "%c %02X%02X", 'I', bitmaps[b].count, width);
            sign_text_append(frame, header);
            graphic_rows_append(frame, bitmap, bitmaps[b].count, width);
            sign_text_append_char(frame, EOT);
            g_pictures[pair][b] = frame;
            built = 1;
        }
    }
    return built;
}

void sign_graphics_send(_hardware* device, char* text, int slot) {
    if (!device || !graph_pairs_present()) return;
    const int kind = int(device->kind);
    const char first = char(sign_file_label_second_after_slots(device) + 2 * slot);
    char label = first;
    if (text && TypeIsPictureCallKind(kind))
        for (char* p = text; *p; ++p)
            if (*p == DC4 && p[1]) p[1] = label++;
    label = first;
    for (int pair = 0; pair < 2; ++pair) {
        const char* pair_text = nullptr;
        graph_pair_get(pair, &pair_text, nullptr);
        if (!pair_text[0]) continue;
        // The small-picture flag of the message is not kept by this build's
        // record layout; the larger pictures are chosen when they exist.
        const std::string* chosen = nullptr;
        if (TypeIsAlphaSmallPicture(kind) || kind == kinds::acu || kind == kinds::beta_brite_test)
            chosen = &g_pictures[pair][0];
        else if (TypeIsAlphaMediumPicture(kind))
            chosen = g_pictures[pair][1].empty() ? &g_pictures[pair][0] : &g_pictures[pair][1];
        else if (TypeIsAlphaLargePicture(kind))
            chosen = g_pictures[pair][2].empty() ? &g_pictures[pair][0] : &g_pictures[pair][2];
        if (!chosen || chosen->empty()) continue;
        std::string frame = *chosen;
        for (size_t at = frame.find("\x02I"); at != std::string::npos;
             at = frame.find("\x02I", at + 2))
            if (at + 2 < frame.size()) frame[at + 2] = label++;
        if (TypeIsAlphaSmallPicture(kind) || TypeIsAlphaMediumPicture(kind) ||
            TypeIsAlphaLargePicture(kind) || kind == kinds::beta_brite_test)
            if (const SignFamily* family = sign_family_of(kind); family && family->write_frame)
                family->write_frame(device, frame.c_str(), slot);
    }
}
