// Fuzz target: the sign markup translators. The input is an alert text with
// the engine's escape codes, as it comes from a record; it is translated for
// the HX and Prolite signs and has its line breaks marked for a sign kind.
// The frames stay within the size given and the text within its buffer.
#include <cstring>
#include <string>
#include <vector>

#include "drivers/signs/hx_sign.h"
#include "drivers/signs/prolite_sign.h"
#include "devices/sign_markup.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/log.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::private_root();
    log_set_suppressed(1);
    if (size > 4096) return 0;
    fuzz::Reader in{data, size};
    const uint8_t kind_byte = in.byte();
    const uint8_t size_byte = in.byte();
    const std::string text = in.text();

    static _hardware device;
    std::memset(&device, 0, sizeof device);
    const int frame_size = 40 + size_byte * 8;
    std::string frame;
    HXConvertText(&device, text.c_str(), frame, frame_size);
    FUZZ_CHECK(int(frame.size()) <= frame_size);
    frame.clear();
    ProliteConvertText(&device, text.c_str(), frame, frame_size);
    FUZZ_CHECK(int(frame.size()) <= frame_size);

    // Kinds around the ones the breaks know (signs up to the Prolite range).
    const int kind = kind_byte < 200 ? kind_byte : 131 + kind_byte % 5;
    const int buffer_size = int(text.size()) + 1 + size_byte % 16;
    std::vector<char> buffer(size_t(buffer_size) + 16, 'x');
    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
    SignTextInsertLineBreaks(kind, buffer.data(), buffer_size);
    FUZZ_CHECK(std::memchr(buffer.data(), 0, size_t(buffer_size)) != nullptr);
    for (size_t i = size_t(buffer_size); i < buffer.size(); ++i) FUZZ_CHECK(buffer[i] == 'x');

    char time12[9], time24[5], date[9], date6[7];
    const int used = SignSplitClockArgument(text.c_str(), time12, time24, date, date6);
    FUZZ_CHECK(used >= 0 && used <= 22 && size_t(used) <= text.size());
    char line[16];
    const int stop = SignCopyToReturn(text.c_str(), line, sizeof line);
    FUZZ_CHECK(stop >= 0 && size_t(stop) <= text.size());
    SignParseDigits(text.c_str(), 8);
    return 0;
}
