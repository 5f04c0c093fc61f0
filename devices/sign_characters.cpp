// How a sign writes a letter beyond ASCII (see sign_characters.h).
#include "devices/sign_characters.h"

#include "devices/sign_markup.h"
#include "foundation/code_page.h"

const char* sign_extended_text(unsigned char byte, SignFamilyCode family) {
    if (byte < 0x80) return nullptr;
    const char* own = family ? family(byte) : nullptr;
    return own && *own ? own : cp1252_nearest_ascii(byte);
}

const char* sign_extended_alpha(unsigned char byte) {
    const sign_extended_char_row* row = sign_extended_char(byte);
    return row ? row->alpha : nullptr;
}

const char* sign_extended_prolite(unsigned char byte) {
    const sign_extended_char_row* row = sign_extended_char(byte);
    return row ? row->prolite : nullptr;
}

std::string sign_text_extended(std::string_view text, SignFamilyCode family) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const char* written = sign_extended_text(static_cast<unsigned char>(c), family);
        if (written)
            out += written;
        else
            out += c;
    }
    return out;
}
