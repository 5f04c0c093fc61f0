// The one way every sign writes a letter beyond ASCII: the family's own code
// where its table has one, else the nearest ASCII; never an empty text and
// never a byte from 0x80 on unless the family's code holds it.
#include <gtest/gtest.h>

#include <string>

#include "devices/sign_characters.h"

namespace {

TEST(SignCharacters, TheFamilysCodeElseTheNearestASCII) {
    struct Case {
        SignFamilyCode family;
        const char* name;
        const char* cafe;  // "CAFÉ 20°C ÜBER ß" as the family writes it
    };
    const Case cases[] = {
        {nullptr, "no codes (HX, RCD, Sunrise, pagers)", "CAFE 20oC UBER ss"},
        // É and Ü have Alpha codes (0x08 and a letter), ° and ß have none.
        {sign_extended_alpha, "Alpha",
         "CAF\x08"
         "0 20oC \x08"
         ":BER \x08Y"},
        {sign_extended_prolite, "Prolite", "CAF<EB> 20oC <Ee>BER <E>>"},
    };
    const std::string text =
        "CAF\xC9 20\xB0"
        "C \xDC"
        "BER \xDF";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sign_text_extended(text, c.family), c.cafe);
        EXPECT_EQ(sign_extended_text('A', c.family), nullptr);
        for (int b = 0x80; b < 0x100; ++b) {
            const char* written = sign_extended_text(static_cast<unsigned char>(b), c.family);
            ASSERT_NE(written, nullptr);
            EXPECT_NE(*written, 0) << b;
            if (!c.family)
                for (const char* a = written; *a; ++a) EXPECT_TRUE(*a >= 0x20 && *a <= 0x7E) << b;
        }
    }
}

}  // namespace
