// Fuzz target: the text scrambler. The input is a key and a received
// scrambled text: unscrambling never reads or writes outside them, and a
// text scrambled under the key comes back exactly.
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/link/scrambler.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    fuzz::Reader in{data, size};
    const std::string key = in.text();
    const std::string text = in.text();

    char* plain = unscramble_text(text.c_str(), key.c_str());
    if (plain && plain != UNSCRAMBLE_INVALID) std::free(plain);

    if (key.empty()) return 0;
    char* scrambled = scramble_text(text.c_str(), key.c_str());
    if (!scrambled) return 0;
    for (const char* p = scrambled; *p; ++p)
        FUZZ_CHECK((*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'Z') ||
                   (*p >= 'a' && *p <= 'z'));
    char* back = unscramble_text(scrambled, key.c_str());
    FUZZ_CHECK(back && back != UNSCRAMBLE_INVALID);
    FUZZ_CHECK(text == back);
    std::free(back);
    std::free(scrambled);
    return 0;
}
