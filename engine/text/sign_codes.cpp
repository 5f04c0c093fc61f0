// Sound, colour and font codes of the sign road (see sign_codes.h).
#include "engine/text/sign_codes.h"

#include "devices/type_predicates.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/device_drivers.h"

namespace {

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

}  // namespace

int sign_sound_code_format(char* text, int size, _hardware* device) {
    if (!device) return 0;
    const int code = device->pending_sound;
    device->pending_sound = 0;
    if (code >= 8 && code <= 14) return 0;  // the flasher codes: the caller's text stays
    if (const SignFamily* family = sign_family_of(int(device->kind)); family && family->sound)
        return family->sound(text, size, device, code);
    // No sound command: the tones leave the text alone, the rest empties it.
    if (code != 1 && code != 2 && text && size > 0) text[0] = '\0';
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

char sign_font_markup_letter(int font) {
    const char c = font ? char(font) : '3';
    if (c == 'F') return '8';
    if (c == 'M') return '9';
    return c;
}
