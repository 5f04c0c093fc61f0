// Fuzz target: the device input readers' framing. The first byte picks the
// receiver family (EchoStream, ACU, contact board) and the text rules' end
// character and line count; the rest arrives one byte at a time as the
// reader takes it from a port, into a buffer of the reader's size, with each
// framing answer acted on as the reader does. The same bytes then go through
// the text, XML and sound-meter rules and the contact-bit comparison.
#include <cstring>
#include <string>

#include "drivers/contacts/contact_boards.h"
#include "engine/inputs/input_reader.h"
#include "foundation/log.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

using Framing = InputFrame (*)(const unsigned char*, int);

struct Family {
    Framing frame;
    int buffer_size;  // the reader's buffer for the family
};
// The contact boards' blocks are their driver's.
InputFrame contact_frame(const unsigned char* data, int count) {
    return contact_board_input(data, count, nullptr);
}

constexpr Family kFamilies[] = {
    {echostream_frame, 300},
    {acu_frame, 4116},
    {contact_frame, 31},
};

void check_complete(size_t family, const unsigned char* b, int count) {
    if (family == 0) {
        FUZZ_CHECK(b[0] == 3 || b[0] == 17 || b[0] == 19 || b[0] == 28 || b[0] == 31 ||
                   b[0] == 114);
        FUZZ_CHECK(b[0] != 3 || count == 4);
    } else if (family == 1) {
        FUZZ_CHECK(((b[0] == 'A' || b[0] == 'S') && count == 52) ||
                   ((b[0] == '7' || b[0] == '\\') && count == 1));
    } else {
        FUZZ_CHECK(count == 5 && std::memcmp(b, "!IO", 3) == 0);
    }
}

void frame_bytes(size_t family, const uint8_t* data, size_t size) {
    const Family& f = kFamilies[family];
    std::string buffer(size_t(f.buffer_size) + 1, '\xAA');
    auto* b = reinterpret_cast<unsigned char*>(buffer.data());
    int count = 0;
    for (size_t i = 0; i < size; ++i) {
        if (count >= f.buffer_size - 1) count = 0;
        b[count++] = data[i];
        switch (f.frame(b, count)) {
            case InputFrame::more:
                break;
            case InputFrame::drop_first:
                std::memmove(b, b + 1, size_t(count - 1));
                --count;
                break;
            case InputFrame::reset:
                count = 0;
                break;
            case InputFrame::complete:
                check_complete(family, b, count);
                count = 0;
                break;
        }
        FUZZ_CHECK(count >= 0 && count < f.buffer_size);
    }
    FUZZ_CHECK(b[f.buffer_size] == 0xAA);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::private_root();
    log_set_suppressed(1);
    if (size < 1 || size > 8192) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    frame_bytes(mode % 3, data, size);

    // The text rules see the bytes up to the first NUL, as the reader's text.
    const std::string text(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));
    const int end_character = mode & 0x80 ? '~' : 0;
    text_input_complete(text.c_str(), int(text.size()), end_character, (mode >> 3) & 7,
                        (mode & 0x40) != 0);
    xml_input_complete(text.c_str());
    std::string cleaned = text;
    text_input_clean(cleaned.data());
    const size_t n = std::strlen(cleaned.c_str());
    FUZZ_CHECK(n <= text.size());
    for (size_t i = 0; i < n; ++i)
        FUZZ_CHECK(cleaned[i] != '\r' && cleaned[i] != '\n' && cleaned[i] != '\x1b' &&
                   cleaned[i] != '\b');
    unsigned char digits[4];
    if (sound_meter_digits(text.c_str(), digits))
        for (unsigned char d : digits) FUZZ_CHECK(d >= '0' && d <= '9');
    if (size >= 2) {
        const int input = contact_changed_input(data[0], data[1]);
        FUZZ_CHECK(input >= 0 && input <= 8);
        FUZZ_CHECK(input == 0 ? data[0] == data[1] : ((data[0] ^ data[1]) >> (input - 1)) & 1);
    }
    return 0;
}
