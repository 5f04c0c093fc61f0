// The Adaptive frame pieces (heads, addresses and type codes, the sound busy
// time of a sent frame, the font codes), and the family answers the
// engine's delivery asks through the rows: the sound
// command of every sound code and the idle slot letter, for every kind of the
// kinds table, against the families the kinds belong to (a kind that passes
// several predicates takes the first row's answer, so the rows' order is
// pinned here too); and the Adaptive page of a sign reached through a paging
// line.
#include <gtest/gtest.h>

#include <string>

#include "database/tables/devices/device_kinds.h"
#include "devices/type_predicates.h"
#include "drivers/signs/adaptive_frame.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_state.h"
#include "engine/text/sign_buffers.h"
#include "engine/text/sign_codes.h"
#include "platform/clock.h"
#include "tests/drivers/drivers_fixture.h"

namespace {

const std::string SOH = "\x01", STX = "\x02", EOT = "\x04";

class AdaptiveFrame : public driverstest::DriversTest {
  protected:
    void SetUp() override {
        DriversTest::SetUp();
        sign_buffers_reset_config();
        banner_visual = 0;
        platform::clock_set_fake(1700000000);
    }
    void TearDown() override {
        sign_buffers_reset_config();
        banner_visual = 0;
        DriversTest::TearDown();
    }
    _hardware* sign(const char* kind, int address, int number = 7) {
        return active_sign(kind, address, number);
    }
    static std::string head(const _hardware* d) { return sign_frame_head(d); }
};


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

TEST_F(AdaptiveFrame, FrameHeads) {
    configure("WIRELESS_QUICK_CONFIG 1\n");
    const struct {
        int address, route, visual;
        const char* head;
    } cases[] = {
        {10, 0, 0, "\x01Z0A\x02"},  {300, 0, 0, "\x01Z00\x02"}, {-1, 0, 0, "\x01Z00\x02"},
        {255, 0, 1, "\x01!FF\x02"}, {5, 2, 0, "\x01z05\x02"},   {5, 5, 1, "\x01z05\x02"},
    };
    _hardware* d = sign("BETA-BRITE", 0);
    for (const auto& c : cases) {
        d->device_address = c.address;
        d->device_route = std::uint32_t(c.route);
        banner_visual = c.visual;
        EXPECT_EQ(head(d), c.head) << c.address << " " << c.route;
    }
    banner_visual = 0;
    EXPECT_EQ(head(nullptr), "\x01Z00\x02");
    EXPECT_TRUE(enginetest::logged("WIRELESS_QUICK_CONFIG mode 1"));
    // The PUSH INBOX kind never takes the quick route.
    _hardware* inbox = sign("PUSH INBOX", 1, 8);
    inbox->device_route = 2;
    EXPECT_EQ(BannerWirelessQuickConfig(inbox), 0);
    // An existing frame gets the code after its last SOH.
    char frame[] =
        "\x01\x01Z00\x02"
        "A";
    d->device_route = 2;
    sign_frame_set_type_code(frame, d);
    EXPECT_STREQ(frame,
                 "\x01\x01z00\x02"
                 "A");
    char bare[] = "\x01";  // ends at its SOH: the NUL stays
    sign_frame_set_type_code(bare, d);
    EXPECT_STREQ(bare, "\x01");
    EXPECT_EQ(sign_file_label_after_slots(d), 'K');  // 10 slots
    EXPECT_EQ(sign_file_label_second_after_slots(d), 'L');
    EXPECT_EQ(sign_file_label_second_after_slots(nullptr), 'A');
}

TEST_F(AdaptiveFrame, CheckFrameAddress) {
    _hardware* beta = sign("BETA-BRITE", 10);
    _hardware* phoenix = sign("PHOENX3035", 10, 8);
    const struct {
        _hardware* device;
        int address;
        std::string in, out;
    } cases[] = {
        {beta, 10, SOH + "Z00" + STX + "AA", SOH + "Z0A" + STX + "AA"},
        {beta, 300, SOH + "Z0A" + STX + "AA", SOH + "Z00" + STX + "AA"},
        {beta, 10,
         "\xAF"
         "A" +
             std::string("\xA0"
                         "1HELLO"),
         "\xAF"
         "A"
         "\xA0"
         "1HELLO"},
        {phoenix, 10, SOH + "Z00" + STX + "AA", SOH + "Z00" + STX + "AA"},
    };
    for (const auto& c : cases) {
        c.device->device_address = c.address;
        std::string frame = c.in;
        check_frame_address(c.device, frame.data());
        EXPECT_EQ(frame, c.out);
    }
}

TEST_F(AdaptiveFrame, SoundFramesKeepTheSignBusyThreeSeconds) {
    _hardware* d = sign("BETA-BRITE", 1);
    const struct {
        std::string frame;
        bool busy;
    } cases[] = {
        {SOH + "Z01" + STX + "E(1" + EOT, true},
        {SOH + "Z01" + STX + "E(0" + EOT, true},
        {SOH + "Z01" + STX + "E," + EOT, true},  // a reset chime: 3 s, not hours
        {SOH + "Z01" + STX + "AAHELLO" + EOT, false},
        // A text's "E," is no reset: the next frame is not held back.
        {SOH + "Z01" + STX + "AAFIRE, LEAVE NOW" + EOT, false},
        {SOH + "Z01" + STX + "AAE,E(1" + EOT, false},
    };
    for (const auto& c : cases) {
        d->busy_sec = d->busy_usec = 0;
        BannerSignSoundBusy(c.frame.c_str(), d);
        EXPECT_EQ(device_wait(d, 1), c.busy ? 1 : 0) << c.frame;
        if (!c.busy) continue;
        platform::clock_advance_ms(2999);
        EXPECT_EQ(device_wait(d, 1), 1);
        platform::clock_advance_ms(1);
        EXPECT_EQ(device_wait(d, 1), 0);
    }
}

TEST_F(AdaptiveFrame, FontCodes) {
    const struct {
        int font;
        const char *adaptive, *betabrite, *markup;
    } cases[] = {
        {'1',
         "\x1d"
         "20\x1a"
         "1",
         "\x1a"
         "1",
         "\x1b"
         "F1"},
        {'6',
         "\x1d"
         "20\x1a"
         "6",
         "\x1a"
         "3",
         "\x1b"
         "F6"},
        {0,
         "\x1d"
         "20\x1a"
         "3",
         "\x1a"
         "3",
         "\x1b"
         "F3"},
        {'F',
         "\x1d"
         "21\x1d"
         "51\x1a"
         "8",
         "\x1a"
         "5",
         "\x1b"
         "F8"},
        {'M',
         "\x1d"
         "21\x1d"
         "41\x1a"
         "9",
         "\x1a"
         "3",
         "\x1b"
         "F9"},
        {'P',
         "\x1d"
         "51",
         "",
         "\x1b"
         "FP"},
        {'Q', "", "",
         "\x1b"
         "FQ"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(sign_font_alpha_codes(c.font, 0), c.adaptive) << char(c.font);
        EXPECT_STREQ(sign_font_alpha_codes(c.font, 1), c.betabrite) << char(c.font);
        EXPECT_EQ((std::string{0x1b, 'F', sign_font_markup_letter(c.font)}), c.markup)
            << char(c.font);
    }
}

}  // namespace
