// The 144-byte settings record of the list sign and pager windows (see
// sign_window_settings.h).
#include "desktop/sign_window_settings.h"

#include <bit>
#include <cstring>

std::string settings_to_bytes(const SignWindowSettings& s) {
    // The host is little-endian, as the record is.
    static_assert(std::endian::native == std::endian::little);
    return std::string(reinterpret_cast<const char*>(&s), sizeof s);
}

bool settings_from_bytes(std::string_view bytes, SignWindowSettings* s) {
    if (bytes.size() != sizeof(SignWindowSettings)) return false;
    std::memcpy(s, bytes.data(), sizeof *s);
    return true;
}
