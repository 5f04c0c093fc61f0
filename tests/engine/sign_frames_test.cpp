// The sound codes by kind, the pending sound and the palette, sign clearing
// and the lost-connection sign: golden bytes worked out by hand, sent through
// the recording drivers (the Adaptive frame pieces themselves are tested in
// tests/drivers/adaptive_frame_test.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "database/tables/messages/bann.h"
#include "database/tables/system/syspa.h"
#include "drivers/signs/alpha_sign.h"
#include "drivers/signs/color_cell_sign.h"
#include "drivers/signs/phoenix_sign.h"
#include "drivers/signs/virtual_sign.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/sign/message_slots.h"
#include "engine/state/sign_text_run.h"
#include "engine/sign/sign_clear.h"
#include "engine/sign/sign_format.h"
#include "engine/state/node_state.h"
#include "engine/text/sign_buffers.h"
#include "engine/text/sign_codes.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"
#include "tests/support/fake_alpha_sign.h"

namespace {

using devicetest::calls_of;

const std::string SOH = "\x01", STX = "\x02", EOT = "\x04";

class SignFrames : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        sign_buffers_reset_config();
        banner_visual = 0;
        banner_keypad_unlock = 0;
        platform::clock_set_fake(1700000000);
    }
    void TearDown() override {
        sign_buffers_reset_config();
        banner_visual = 0;
        banner_keypad_unlock = 0;
        DeviceTest::TearDown();
    }
    _hardware* sign(const char* kind, int address, int number = 7) {
        return active_sign(kind, address, number);
    }
};

TEST_F(SignFrames, SoundCodeByKind) {
    const struct {
        const char* kind;
        int route, code, result;
        std::string text;  // after the call, from "keep"
    } cases[] = {
        {"MMVANTREL ", 0, 2, 'L', "L"},  // ticker display
        {"MMVANTREL ", 0, 3, 'M', "M"},
        {"MMVANTREL ", 0, 15, 0, ""},
        {"MMPC      ", 0, 2, 'L', "K"},  // Lumicaster: K with the code's result
        {"BETA-BRITE", 0, 1, 1, SOH + "Z03" + STX + "E(0" + EOT},
        {"ALPHA4080C", 0, 2, 2, SOH + "Z03" + STX + "E(1" + EOT},
        {"BETA-BRITE", 0, 3, 0, ""},
        {"BETA-BRITE", 3, 15, 15, ""},
        {"BETA-BRITE", 0, 15, 0, ""},
        {" HX       ", 0, 2, 2, "\x1bS2"},  // a sign with its own text driver
        {"COLOR-CELL", 0, 1, 0, "keep"},    // no sound command: text unchanged
        {"COLOR-CELL", 0, 3, 0, ""},
        {"BETA-BRITE", 0, 9, 0, "keep"},  // the IP speaker's flasher codes
        {"BETA-BRITE", 0, 0, 0, ""},
    };
    int number = 10;
    for (const auto& c : cases) {
        _hardware* d = sign(c.kind, 3, number++);
        d->device_route = std::uint32_t(c.route);
        d->pending_sound = c.code;
        char text[64] = "keep";
        EXPECT_EQ(sign_sound_code_format(text, int(sizeof text), d), c.result) << c.kind << c.code;
        EXPECT_EQ(std::string(text), c.text) << c.kind << " " << c.code;
        EXPECT_EQ(d->pending_sound, 0);
    }
    // Cleared by the first call: a second one empties the text.
    _hardware* ticker = sign("MMVANTREL ", 0, 40);
    ticker->pending_sound = 2;
    char text[8] = "";
    EXPECT_EQ(sign_sound_code_format(text, int(sizeof text), ticker), 'L');
    EXPECT_EQ(sign_sound_code_format(text, int(sizeof text), ticker), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(SignFrames, PendingSoundAndPalette) {
    _hardware* speaker = sign("AND IP SGN", 0, 1);
    _hardware* beta = sign("BETA-BRITE", 0, 2);
    BannerSetPendingSound(speaker, 2);
    EXPECT_EQ(speaker->pending_sound, 0);
    BannerSetPendingSound(speaker, 9);
    EXPECT_EQ(speaker->pending_sound, 9);
    beta->sound_option = 0;
    BannerSetPendingSound(beta, 2);
    EXPECT_EQ(beta->pending_sound, 0);
    beta->sound_option = 1;
    BannerSetPendingSound(beta, 2);
    EXPECT_EQ(beta->pending_sound, 2);

    EXPECT_EQ(BannerColorValue(1, 65280, 255), 65280);
    EXPECT_EQ(BannerColorValue(1, 12345, 255), 255);
    EXPECT_EQ(BannerColorValue(0, 'O', 7), 42495);
    EXPECT_EQ(BannerColorValue(0, 'Z', 7), 7);
}

TEST_F(SignFrames, BuiltInMessage) {
    const std::string text = std::string(69, 'a') + std::string(69, 'b') + "c";
    BannerPrepareSystemMessage(0, 3, 4, text.c_str(), "YR", "NN", "  ");
    const _bann* m = db_bann_record();
    EXPECT_EQ(m->dbn_num_1164, '5');  // font index 3: "5 = Seven High Fancy"
    EXPECT_STREQ(m->dbn_code_276, "FL");
    EXPECT_EQ(std::string(m->dbn_text, 69), std::string(69, 'a'));
    EXPECT_EQ(std::string(m->dbn_text + 70, 69), std::string(69, 'b'));
    EXPECT_STREQ(m->dbn_text + 140, "c");
    EXPECT_STREQ(m->dbn_text2, "YR");
    EXPECT_EQ(m->dbn_display_code, 0);
}

TEST_F(SignFrames, AppendsStopAtTheBufferSize) {
    char* buffer = adaptive_sign_buffer();
    sign_text_set(buffer, std::string(5990, 'A').c_str());
    sign_text_append(buffer, std::string(100, 'B').c_str());
    EXPECT_EQ(std::strlen(buffer), size_t(SIGN_TEXT_SIZE - 1));
    sign_text_append_char(buffer, 'C');
    EXPECT_EQ(std::strlen(buffer), size_t(SIGN_TEXT_SIZE - 1));
    EXPECT_EQ(buffer[SIGN_TEXT_SIZE - 2], 'B');
}

// The memory configuration of a BetaBrite sign (10 slots, no picture
// files): one text file of 512 - 11 = 0x1F5 bytes per slot, then the extra
// file of 200 bytes; locked.
const std::string kBetaBriteMemory = SOH + "Z05" + STX + "E$" +
                                     "AAL01F5FFFEBAL01F5FFFECAL01F5FFFEDAL01F5FFFEEAL01F5FFFE"
                                     "FAL01F5FFFEGAL01F5FFFEHAL01F5FFFEIAL01F5FFFEJAL01F5FFFE"
                                     "KAL00C8FFFE" +
                                     EOT;
const std::string kRunSequenceA = std::string(5, '\x01') + SOH + "Z05" + STX + "E.SLA" + EOT;

TEST_F(SignFrames, FirstClearOfABetaBrite) {
    _hardware* d = sign("BETA-BRITE", 5);
    ASSERT_EQ(banner_clear(d), 0);
    const auto frames = calls_of("banb");
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], kBetaBriteMemory);
    EXPECT_EQ(frames[1], SOH + "Z05" + STX + "AANo messages." + EOT + kRunSequenceA);
    EXPECT_EQ(frames[2], SOH + "Z05" + STX + "AK" + EOT);    // the new-message picture file
    EXPECT_EQ(frames[3], SOH + "Z05" + STX + "T000" + EOT);  // lost-connection time
    EXPECT_EQ(d->cleared_once, 1);
    EXPECT_EQ(d->current_slot, -1);
    EXPECT_EQ(d->priority_level, 1);

    // Later clears only show the default message.
    devicetest::drivers().calls.clear();
    banner_keypad_unlock = 1;
    ASSERT_EQ(banner_clear(d), 0);
    ASSERT_EQ(calls_of("banb").size(), 1u);
    EXPECT_EQ(calls_of("banb")[0], SOH + "Z05" + STX + "AANo messages." + EOT + kRunSequenceA);
}

// A default message whose line holds letters beyond ASCII (the records'
// Windows-1252): the sign gets them in its own codes, as a message's text,
// never the raw bytes (the sign's 7-bit line would show other letters).
TEST_F(SignFrames, ADefaultMessageBeyondAsciiGoesInTheSignsCodes) {
    _hardware* d = sign("BETA-BRITE", 5);
    SignClear clear{kClearDefaultMessage};
    clear.default_line = "SALLE DE R\xC9UNION LIBRE";
    betabrite_sign_clear(d, clear);
    ASSERT_EQ(calls_of("banb").size(), 1u);
    EXPECT_EQ(calls_of("banb")[0],
              SOH + "Z05" + STX + "AASALLE DE R\x08" "0UNION LIBRE" + EOT + kRunSequenceA);
}

TEST_F(SignFrames, PictureFilesOnlyInTheAdaptiveBuffer) {
    // ALPHA4080C: 20 slots, picture files, 16 rows of 120 dots; keypad unlocked.
    banner_keypad_unlock = 1;
    _hardware* d = sign("ALPHA4080C", 1);
    ASSERT_EQ(banner_clear(d), 0);
    const std::string memory = calls_of("banb").at(0);
    EXPECT_EQ(memory.substr(0, 18), SOH + "Z01" + STX + "E$AAU01F5FFFE");
    EXPECT_NE(memory.find("TAU01F5FFFEUAU00C8FFFEVDU10784000WDU10784000"), std::string::npos);
    EXPECT_NE(memory.find("}DU10784000" + EOT), std::string::npos);  // 'V' + 39, the 40th
    EXPECT_EQ(memory.find("~DU"), std::string::npos);
    // The BetaBrite frames never configure pictures, even for such a kind.
    devicetest::drivers().calls.clear();
    SignClear clear{kClearMemory};
    clear.keypad_unlocked = true;
    betabrite_sign_clear(d, clear);
    ASSERT_EQ(calls_of("banb").size(), 1u);
    EXPECT_EQ(calls_of("banb")[0].substr(0, 18), SOH + "Z01" + STX + "E$AAU01F5FFFE");
    EXPECT_EQ(calls_of("banb")[0].find("DU1078"), std::string::npos);
}

TEST_F(SignFrames, QuickConfigDeviceGetsNoMemoryConfiguration) {
    configure("WIRELESS_QUICK_CONFIG 1\n");
    _hardware* d = sign("BETA-BRITE", 5);
    d->device_route = 1;
    ASSERT_EQ(banner_clear(d), 0);
    const auto frames = calls_of("banb");
    // No E$ (the emptied configuration frame sends nothing), no picture, no
    // lost-connection frame, no run sequence behind the default message.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], "");
    EXPECT_EQ(frames[1], SOH + "z05" + STX + "AANo messages." + EOT);
    EXPECT_EQ(frames[2], SOH + "z05" + STX + "E.SLA" + EOT);
}

TEST_F(SignFrames, QuickConfigRunSequenceHasNoExtraFile) {
    configure("WIRELESS_QUICK_CONFIG 1\n");
    _hardware* d = sign("BETA-BRITE", 5);
    d->display_slots[1].record = 3;
    d->display_slots[1].start_time = 100;
    char text[128], labels[128];
    ASSERT_EQ(update_seq_numbers_inline(text, labels, d, -1, 0x4000), 0);
    EXPECT_STREQ(labels, "KB");  // the extra file first
    d->device_route = 2;
    ASSERT_EQ(update_seq_numbers_inline(text, labels, d, -1, 0x4000), 0);
    EXPECT_STREQ(labels, "B");
    EXPECT_EQ(std::string(text), std::string(5, '\x01') + SOH + "z05" + STX + "E.SLB" + EOT);
}

TEST_F(SignFrames, ClearChangesNothingForAnInactiveClient) {
    _hardware* d = sign("BETA-BRITE", 5);
    d->client_connected = 0;
    EXPECT_EQ(banner_clear(d), 0);
    EXPECT_TRUE(calls_of("banb").empty());
    EXPECT_EQ(d->cleared_once, 0);
    d->record_number = 0;
    EXPECT_EQ(banner_clear(d), 1);
    EXPECT_TRUE(enginetest::logged("---> HARDWARE DATABASE EMPTY"));
}

// Files a message of the kind in the directory under the name with a text.
long file_message(const char* kind, const char* directory, const char* name, const char* text,
                  char role) {
    _bann* b = db_bann_record();
    std::memset(b, 0, sizeof *b);
    std::memcpy(b->res_id, "ABC", 4);
    std::memcpy(b->dbn_kind, kind, 3);
    devicetest::put(b->dbn_name, int(sizeof b->dbn_name), name);
    devicetest::put(b->dbn_directory, int(sizeof b->dbn_directory), directory);
    devicetest::put(b->dbn_text, 70, text);
    b->dbn_role = std::uint8_t(role);
    b->dbn_visible = 1;
    const int r = db_bann_add();
    EXPECT_GT(r, 0);
    return r;
}

TEST_F(SignFrames, DefaultMessagesOfTheDeviceAndTheSystem) {
    file_message("ZX", "LOBBY", "WELCOME", "Welcome to the lobby", 'T');
    file_message("LF", "SYSTEM", "HOUSE", "Have a safe day", 'O');
    _syspa* s = db_syspa_record();
    devicetest::put(s->default_message_directory, 31, "SYSTEM");
    devicetest::put(s->default_message_name, 31, "HOUSE");

    _hardware* own = sign("BETA-BRITE", 5, 1);
    own->cleared_once = 1;
    devicetest::put(own->default_directory, 31, "LOBBY");
    devicetest::put(own->default_message, 31, "WELCOME");
    ASSERT_EQ(banner_clear(own), 0);
    _hardware* plain = sign("BETA-BRITE", 6, 2);
    plain->cleared_once = 1;
    ASSERT_EQ(banner_clear(plain), 0);

    const auto frames = calls_of("banb");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], SOH + "Z05" + STX + "AAWelcome to the lobby" + EOT + kRunSequenceA);
    EXPECT_EQ(frames[1], SOH + "Z06" + STX + "AAHave a safe day" + EOT +
                             kRunSequenceA.substr(0, 6) + "Z06" + STX + "E.SLA" + EOT);
}

TEST_F(SignFrames, AnOccupiedSlotShowsNoDefaultMessage) {
    _hardware* d = sign("BETA-BRITE", 5);
    d->cleared_once = 1;
    d->display_slots[3].record = 12;
    EXPECT_EQ(BannerDeviceHasActiveSlot(d, 0), 1);
    EXPECT_EQ(BannerDeviceHasActiveSlot(d, 12), 1);
    EXPECT_EQ(BannerDeviceHasActiveSlot(d, 13), 0);
    ASSERT_EQ(banner_clear(d), 0);
    EXPECT_TRUE(calls_of("banb").empty());
}

TEST_F(SignFrames, LostConnectionSign) {
    _hardware* d = sign("ALPHA4080C", 0x1F);
    BannerSendLostConnectionSign(d);
    file_message("LF", "SYSTEM.DEFAULT", "SIGN LOST SERVER CONNECTION", "Server lost", 'O');
    db_syspa_record()->lost_connection_sign = 'Y';
    BannerSendLostConnectionSign(d);
    const auto frames = calls_of("banb");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], SOH + "Z1F" + STX + "T000" + EOT);
    EXPECT_EQ(frames[1], SOH + "Z1F" + STX + "T4b0" + EOT);  // 1200 as "%03x"
    // Other kinds get nothing.
    BannerSendLostConnectionSign(sign("PHOENX3035", 1, 9));
    EXPECT_EQ(calls_of("banb").size(), 2u);
}

TEST_F(SignFrames, HardwareResetSign) {
    banner_hardware_reset_sign(sign("BETA-BRITE", 2));
    ASSERT_EQ(calls_of("banb").size(), 1u);
    EXPECT_EQ(calls_of("banb")[0], SOH + "Z02" + STX + "E$" + EOT);
    banner_hardware_reset_sign(sign(" HX       ", 2, 9));
    EXPECT_STREQ(sign_text_buffers().markup, "\x1bR");
    EXPECT_TRUE(calls_of("node").empty());
}

// The reset step of each family empties the text kept for that family alone
// (the Adaptive families send their "E$"; the others send nothing), and a
// kind no family clears keeps every buffer.
TEST_F(SignFrames, HardwareResetSignTouchesOnlyTheFamilysOwnBuffer) {
    const struct {
        const char* name;
        const char* (*text)();
    } kept[] = {{"phoenix", phoenix_sign_text},
                {"phoenix5010", phoenix5010_sign_text},
                {"ticker", ticker_display_text},
                {"color_cell", [] { return static_cast<const char*>(color_cell_sign_text()); }}};
    const struct {
        const char* kind;
        const char* emptied;  // the buffer emptied, "" none
        int frames;           // "E$" frames sent
    } cases[] = {
        {"ALPHA BIG ", "", 1},       {"PHOENX3035", "phoenix", 0}, {"PHOENX5010", "phoenix5010", 0},
        {"MAGICINFOT", "ticker", 0}, {"MMPC      ", "ticker", 0},  {"COLOR-CELL", "", 0},
        {"CAMERA    ", "", 0},
    };
    int number = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Every family's text begun, so that none is empty before the reset.
        sign_text_encode({SignTextItem{SignItem::Begin}});
        sign_text_run_encode_all();
        std::vector<std::string> before;
        for (const auto& k : kept) {
            before.push_back(k.text());
            ASSERT_FALSE(before.back().empty()) << k.name;
        }
        devicetest::drivers().calls.clear();
        banner_hardware_reset_sign(sign(c.kind, 2, number++));
        EXPECT_EQ(int(calls_of("banb").size()), c.frames);
        for (size_t i = 0; i < std::size(kept); ++i)
            EXPECT_EQ(kept[i].text(), std::string(kept[i].name) == c.emptied ? "" : before[i])
                << kept[i].name;
    }
}

// A family the engine knows nothing of, registered as the only row, takes a
// whole first clear and a reset through that row, each step with what it
// means; no other writer is called.
std::vector<std::string> g_family_seen;

int any_kind(int) {
    return 1;
}

void record_clear(_hardware*, const SignClear& clear) {
    g_family_seen.push_back("clear " + std::to_string(clear.step) +
                            (clear.keypad_unlocked ? " unlocked" : "") + " [" +
                            clear.default_line + "] " +
                            std::to_string(clear.lost_connection_seconds));
}

TEST_F(SignFrames, AFamilyOfItsOwnTakesTheClearThroughItsRow) {
    static const SignFamily row{any_kind,
                                nullptr,
                                nullptr,
                                kClearMemory | kClearDefaultMessage | kClearNewMessagePicture |
                                    kClearLostConnection | kClearFirstFrame | kClearReset,
                                record_clear,
                                nullptr};
    sign_families_register(&row, 1);
    g_family_seen.clear();
    banner_keypad_unlock = 1;
    file_message("LF", "SYSTEM.DEFAULT", "SIGN LOST SERVER CONNECTION", "Server lost", 'O');
    db_syspa_record()->lost_connection_sign = 'Y';
    _hardware* d = sign("PHOENX3035", 5);
    ASSERT_EQ(banner_clear(d), 0);
    banner_hardware_reset_sign(d);
    EXPECT_EQ(g_family_seen, (std::vector<std::string>{
                                 "clear 1 unlocked [] 0",
                                 "clear 2 [No messages.] 0",
                                 "clear 32 [] 0",
                                 "clear 4 [] 0",
                                 "clear 8 [] 1200",
                                 "clear 16 [] 0",
                             }));
    EXPECT_EQ(d->priority_level, 1);

    EXPECT_TRUE(calls_of("banb").empty());
    EXPECT_TRUE(calls_of("node").empty());
}

}  // namespace

