// The family answers the engine's delivery asks through the rows: the sound
// command of every sound code and the idle slot letter, for every kind of the
// kinds table, against the families the kinds belong to (a kind that passes
// several predicates takes the first row's answer, so the rows' order is
// pinned here too); and the Adaptive page of a sign reached through a paging
// line.
#include <gtest/gtest.h>

#include <string>

#include "database/tables/devices/device_kinds.h"
#include "devices/type_predicates.h"
#include "drivers/adaptive_frame.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/device_drivers.h"
#include "engine/text/sign_codes.h"
#include "tests/drivers/drivers_fixture.h"

namespace {

class AdaptiveFrame : public driverstest::DriversTest {};

// The sound command of a code on a device of the kind, worked out from the
// families' sound table: text after the call (starting from "keep") and the
// result.
struct Sound {
    std::string text;
    int result;
};
Sound expected_sound(int kind, int route, int address, int code) {
    if (code >= 8 && code <= 14) return {"keep", 0};  // the flashers' codes
    const bool tone = code >= 1 && code <= 3;
    if (TypeIsTickerDisplay(kind))
        return tone ? Sound{std::string(1, char('K' + code - 1)), 'K' + code - 1} : Sound{"", 0};
    if (TypeIsLumicaster(kind)) return tone ? Sound{"K", 'K' + code - 1} : Sound{"", 0};
    if (TypeIsBetaBrite(kind) || TypeIsAlphaSign(kind)) {
        if (code == 1 || code == 2) {
            const char hex[] = "0123456789ABCDEF";
            const std::string head = std::string("\x01Z") + hex[address >> 4] + hex[address & 15];
            return {head + "\x02" + (code == 1 ? "E(0" : "E(1") + "\x04", code};
        }
        return {"", code == 15 && route >= 2 && route <= 4 ? 15 : 0};
    }
    if (TypeIsTextSign(kind))
        return code == 1 || code == 2 ? Sound{std::string("\x1bS") + char('0' + code), code}
                                      : Sound{"", 0};
    return code == 1 || code == 2 ? Sound{"keep", 0} : Sound{"", 0};
}

TEST_F(AdaptiveFrame, EveryKindSoundsAsItsFamily) {
    int compared = 0;
    for (int kind = 0; kind < DEVICE_KIND_COUNT; ++kind) {
        for (const int route : {0, 3}) {
            for (int code = 0; code <= 16; ++code) {
                _hardware d{};
                d.kind = std::uint32_t(kind);
                d.device_route = std::uint32_t(route);
                d.device_address = 0x3C;
                d.pending_sound = code;
                char text[64] = "keep";
                const int result = sign_sound_code_format(text, int(sizeof text), &d);
                const Sound want = expected_sound(kind, route, 0x3C, code);
                ASSERT_EQ(std::string(text), want.text)
                    << "kind " << kind << " route " << route << " code " << code;
                ASSERT_EQ(result, want.result)
                    << "kind " << kind << " route " << route << " code " << code;
                ASSERT_EQ(d.pending_sound, 0);
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, DEVICE_KIND_COUNT * 2 * 17);
}

TEST_F(AdaptiveFrame, EveryKindIdlesOnItsFamilysLetter) {
    for (int kind = 0; kind < DEVICE_KIND_COUNT; ++kind) {
        const SignFamily* family = sign_family_of(kind);
        ASSERT_NE(family, nullptr) << kind;  // the fallback row takes every kind
        const char want = TypeIsAlphaSign(kind) || TypeIsBetaBrite(kind) ? 'A'
                          : TypeIsPhoenix(kind) || TypeIsPhoenix5010(kind) ? 'B'
                                                                           : 0;
        EXPECT_EQ(family->idle_letter, want) << kind;
        // Every row pages as the Adaptive signs do.
        EXPECT_EQ(family->page, &adaptive_page) << kind;
    }
}

// The page of a paged sign: the head, five sync bytes, the text, the
// speaker frame of a tone; 15 on a paging route turns the head into "7712",
// and the pending code is spent either way.
TEST_F(AdaptiveFrame, ThePageOfAPagedSign) {
    const struct {
        int code;
        std::string page;
    } cases[] = {
        {0, "7000\x01\x01\x01\x01\x01HELLO"},
        {1, "7000\x01\x01\x01\x01\x01HELLO\x01Z05\x02" "E(0\x04"},
        {2, "7000\x01\x01\x01\x01\x01HELLO\x01Z05\x02" "E(1\x04"},
        {3, "7000\x01\x01\x01\x01\x01HELLO"},
        {9, "7000\x01\x01\x01\x01\x01HELLO"},
        {15, "7712\x01\x01\x01\x01\x01HELLO"},
    };
    for (const auto& c : cases) {
        _hardware d{};
        d.kind = kinds::beta_brite;
        d.device_route = 2;
        d.device_address = 5;
        d.pending_sound = c.code;
        EXPECT_EQ(adaptive_page(&d, "HELLO"), c.page) << c.code;
        EXPECT_EQ(d.pending_sound, 0);
    }
}

TEST_F(AdaptiveFrame, TheASeriesRedColours) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"\x1cZ123456AB\x1c" "2CD", "\x1c" "1AB\x1c" "1CD"},
        {"\x1cZ12", "\x1c" "1"},    // a "Z" code cut short by the end
        {"AB\x1c", "AB\x1c"},       // FS at the end: nothing follows to change
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        adaptive_force_red(text);
        EXPECT_EQ(text, c.out);
    }
}

}  // namespace
