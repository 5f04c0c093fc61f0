// The sound letters of a display command and the WAVE sounds they name.
#pragma once

namespace desktop {

// The built-in sound of a letter code: 'K' and 'L' the speaker tones, 'N' to
// 'a' the alert sounds; null for any other code (also 'M', which is a file).
const char* sound_letter_name(int code);

}  // namespace desktop
