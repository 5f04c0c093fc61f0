// Message formatting for signs: one message in all eight buffers, worked
// out by hand from the code tables, and the rules of the text walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "database/tables/messages/bann.h"
#include "drivers/signs/alpha_sign.h"
#include "drivers/signs/color_cell_sign.h"
#include "drivers/signs/phoenix_sign.h"
#include "drivers/signs/virtual_sign.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/sign/sign_format.h"
#include "engine/state/banner_config.h"
#include "engine/state/sign_text_run.h"
#include "engine/state/device_drivers.h"
#include "engine/state/sign_text_items.h"
#include "engine/text/sign_buffers.h"
#include "foundation/datetime.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"
#include "tests/support/fake_alpha_sign.h"
#include "tests/support/fake_serial_sign.h"

namespace {

using std::string;

// Bytes as a string, NULs included.
template <size_t N>
string bytes(const char (&b)[N]) {
    return string(b, N - 1);
}

class SignFormat : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        platform::clock_set_fake(1700000000);  // a fixed day and time
        banner_config.disable_privacy_walls = 0;
        banner_config.hold_no_wait_mode = 0;
        sign_text_prepared = 0;
        sign_format_hooks_register(SignFormatHooks{});
    }
    void TearDown() override {
        banner_config.disable_privacy_walls = 0;
        banner_config.hold_no_wait_mode = 0;
        DeviceTest::TearDown();
    }
    // The current message: kind, mode "RT", middle, font '3', speed byte 9,
    // background 'B', zone 2; filed so that it can take a message number.
    static void message(const char* kind = "ZX") {
        _bann* b = db_bann_record();
        std::memset(b, 0, sizeof *b);
        std::memcpy(b->res_id, "ABC", 4);
        std::memcpy(b->dbn_kind, kind, 3);
        devicetest::put(b->dbn_name, int(sizeof b->dbn_name), "FORMAT");
        devicetest::put(b->dbn_directory, int(sizeof b->dbn_directory), "ALERTS");
        std::memcpy(b->dbn_code_276, "RT", 3);
        b->dbn_opt_1436[1] = 1;
        b->dbn_num_1164 = '3';
        b->dbn_opt_280[0] = 9;
        b->dbn_opt_1436[4] = 'B';
        b->dbn_opt_1436[5] = 2;
        b->dbn_visible = 1;
        const int r = db_bann_add();
        ASSERT_GT(r, 0);
        ASSERT_GT(db_bann_setcur(r), 0);
    }
    static void input(const char* text, const char* colours, const char* fonts,
                      const char* modes = "") {
        SignFormatInput& in = sign_format_input();
        in = SignFormatInput{};
        std::strcpy(in.text, text);
        std::strcpy(in.colors, colours);
        std::strcpy(in.fonts, fonts);
        std::strcpy(in.modes, modes);
    }
    static void run(const _hardware* device, int slot) {
        char digits[12];
        init_text_buffers(device);
        init_text_slot_codes(device, digits, slot);
        format_message();
        terminate_text_buffers();
    }
    // Every family's text and the engine's own, as the display hands them on
    // (each family's encoder then has the formatting).
    struct Texts {
        const char *adaptive, *betabrite, *phoenix, *phoenix5010, *ticker, *color_cell, *markup,
            *plain;
    };
    static Texts b() {
        sign_text_run_encode_all();
        return {adaptive_sign_text(),   betabrite_sign_text(), phoenix_sign_text(),
                phoenix5010_sign_text(), ticker_display_text(), color_cell_sign_text(),
                sign_text_buffers().markup, sign_text_buffers().plain};
    }
    // What an Alpha sign on this node's line (address 07) reads of the
    // Adaptive text written to it: its frame, empty when none ended in time.
    string alpha_reads(const char* text) {
        _hard rec = devicetest::record("ALPHA BIG ", "ROOM101", "LOBBY");
        std::memcpy(rec.atch_dev_adr, "07", 3);
        _hardware* d = add(rec, 3);
        EXPECT_GE(BannerOpenPort(d, 1), 0);
        testsupport::FakeAlphaSign alpha(pty);
        const size_t before = alpha.frames().size();
        send_to_banb_device(d, text, 0, kDeliverMessage);
        if (!alpha.wait_frames(before + 1, 60000)) return "";
        return alpha.frames()[before].text;
    }
    static std::vector<string> snapshot() {
        const Texts t = b();
        return {t.adaptive, t.betabrite, t.phoenix, t.phoenix5010,
                t.ticker,   t.color_cell, t.markup, t.plain};
    }
};

TEST_F(SignFormat, OneMessageInEveryBuffer) {
    message();
    input("Hi: A", "RRRGG", "33333");
    run(nullptr, 2);
    // Head with label 'C' (slot 2), prologue (ESC, middle blank, Rotate "a"),
    // font 3, speed 1 (byte 9 is out of range), red "Hi:", green " A", EOT.
    EXPECT_EQ(string(b().adaptive), bytes("\x01Z00\x02"
                                          "AC"
                                          "\x1b a"
                                          "\x1d"
                                          "20\x1a"
                                          "3"
                                          "\x19"
                                          "\x1c"
                                          "1Hi:"
                                          "\x1c"
                                          "2 A"
                                          "\x04"));
    EXPECT_EQ(string(b().betabrite), bytes("\x01Z00\x02"
                                           "AC"
                                           "\x1b a"
                                           "\x1a"
                                           "3"
                                           "\x19"
                                           "\x1c"
                                           "1Hi:"
                                           "\x1c"
                                           "2 A"
                                           "\x04"));
    // Pairs of attribute and character: red 0x01, green 0x02, a colon sent
    // as 0x20 and a blank as 0x3A; four yellow blanks end a Rotate text.
    const string phoenix_text = bytes(
        "\xa0"
        "1"
        "\x01H\x01i\x01\x20\x02\x3a\x02"
        "A"
        "\x03\x3a\x03\x3a\x03\x3a\x03\x3a");
    EXPECT_EQ(string(b().phoenix), bytes("\xaf"
                                         "D\x80\x03") +
                                       phoenix_text);
    EXPECT_EQ(string(b().phoenix5010), bytes("\xaf"
                                             "D\x80\x03") +
                                           phoenix_text);
    EXPECT_EQ(string(b().color_cell), bytes("\t2\x0e"
                                            "\x02"
                                            "0"
                                            "\x15"
                                            "AHi:"
                                            "\x15"
                                            "E A"));
    EXPECT_EQ(string(b().markup), bytes("\x1bM \x1bM"
                                        "C"
                                        "\x1b"
                                        "F3"
                                        "\x1bs1\x1b"
                                        "BB\x1bJ2"
                                        "\x1b"
                                        "CRHi:\x1b"
                                        "CG A"));
    EXPECT_STREQ(b().ticker, "2Hi: A");
    EXPECT_STREQ(b().plain, "Hi: A");
}

// The control bytes of an alert's text (every one but CR) reach no buffer:
// each buffer is what the text without them gives, so no frame is cut short
// and no frame or code starts inside the text.
TEST_F(SignFormat, ControlBytesOfTheTextReachNoBuffer) {
    message();
    string noisy = "AB";
    for (int c = 1; c < 0x20; ++c)
        if (c != '\r') noisy += char(c);
    noisy += "CD";
    const string colours(noisy.size(), 'R'), fonts(noisy.size(), '3');
    input(noisy.c_str(), colours.c_str(), fonts.c_str());
    run(nullptr, 1);
    const std::vector<string> with = snapshot();
    input("ABCD", "RRRR", "3333");
    run(nullptr, 1);
    EXPECT_EQ(with, snapshot());
    EXPECT_STREQ(b().plain, "ABCD");
}

TEST_F(SignFormat, PrivacyWalls) {
    message();
    input("A |secret| B", "RRRRRRRRRRRR", "333333333333");
    run(nullptr, 0);
    EXPECT_STREQ(b().plain, "A  B");
    banner_config.disable_privacy_walls = 1;
    run(nullptr, 0);
    EXPECT_STREQ(b().plain, "A |secret| B");
}

TEST_F(SignFormat, PhoenixWrapping) {
    message();
    // "ABC" then a 14-column word: the current mode's code (Rotate here)
    // goes before it on the 15-column sign, nothing on the 21-column one.
    input("ABC DDDDDDDDDDDDDD", "R", "3");
    run(nullptr, 0);
    const string rotate = bytes("\x80\x03");
    const string p = b().phoenix;
    const size_t d = p.find(
        "\x01"
        "D");
    ASSERT_NE(d, string::npos);
    EXPECT_EQ(p.substr(d - 2, 2), rotate);
    const string p21 = b().phoenix5010;
    EXPECT_NE(p21.substr(p21.find("\x01"
                                  "D") -
                             2,
                         2),
              rotate);
    // A 21-column word gets Rotate before it on both (behind the head,
    // the Rotate prologue and the speed).
    input(string(21, 'W').c_str(), "R", "3");
    run(nullptr, 0);
    EXPECT_EQ(string(b().phoenix).substr(6, 4), rotate + "\x01W");
    EXPECT_EQ(string(b().phoenix5010).substr(6, 4), rotate + "\x01W");
}

TEST_F(SignFormat, ModeKeysFontsAndColours) {
    message();
    // "Z" at position 1 is a new line; "A" at position 2 selects Hold.
    input("abc", "RRR", "LRR", " ZA");
    run(nullptr, 0);
    const string a = b().adaptive;
    // Font L: double width on; then R: off and the normal font.
    EXPECT_NE(a.find(bytes("\x1d"
                           "11"
                           "\x1c"
                           "1a"
                           "\x1d"
                           "10"
                           "\x11"
                           "\x0d"
                           "b")),
              string::npos)
        << a;
    EXPECT_NE(a.find(bytes("\x1b \x62"
                           "c")),
              string::npos);  // ESC, middle, Hold "b", then c
    EXPECT_NE(string(b().color_cell)
                  .find(bytes("\x10\x15"
                              "Aa\x11"
                              "b")),
              string::npos);
    for (const char* buffer : {b().betabrite, b().markup, b().phoenix, b().phoenix5010})
        EXPECT_NE(string(buffer).find('\r'), string::npos);
    EXPECT_EQ(sign_format_mode_row, 1);
    EXPECT_NE(string(b().markup)
                  .find(bytes("\x1bM!\x1bM"
                              "C")),
              string::npos);
}

TEST_F(SignFormat, CurrentTimeAndDate) {
    message();
    input("Now #curtime", "R", "3");
    run(nullptr, 0);
    char now[16];
    datetime_format_now(now, "HH:MM am");
    EXPECT_EQ(string(b().adaptive).substr(string(b().adaptive).size() - 2), "\x13\x04");
    EXPECT_STREQ(b().ticker, "0Now TIME");
    EXPECT_EQ(string(b().plain), string("Now ") + now);
    EXPECT_NE(string(b().markup).find("Now \x1bt"), string::npos);
    // A text that is "#curdate" alone.
    input("#curdate", "R", "3");
    run(nullptr, 0);
    char today[16];
    datetime_format_today(today, "DD-SSS-YY");
    EXPECT_EQ(string(b().plain), string(today) + " ");
    EXPECT_STREQ(b().ticker, "0DATE ");
}

TEST_F(SignFormat, MessageNumbers) {
    message("SC");
    input("No#msgnum.", "R", "3");
    run(nullptr, 0);
    EXPECT_STREQ(b().plain, "No.");
    message("ZX");
    run(nullptr, 0);
    const string plain = b().plain;
    ASSERT_GT(plain.size(), 3u);
    EXPECT_EQ(plain.substr(0, 2), "No");
    EXPECT_GT(std::atoi(plain.c_str() + 2), 0);
}

TEST_F(SignFormat, AFailedMessageNumberStillEndsTheFrames) {
    message("ZX");
    input("AB#msgnum CD", "R", "3");
    db_bann_close();  // no record: no number can be given
    run(nullptr, 0);
    EXPECT_EQ(string(b().plain), "AB");
    const string a = b().adaptive;
    EXPECT_EQ(a.substr(a.size() - 3), "AB\x04");
    EXPECT_EQ(string(b().betabrite).back(), '\x04');
    ASSERT_EQ(db_bann_init(), 0);
}

TEST_F(SignFormat, PreparedBuffersKeepTheirHeadsAndStayBounded) {
    message();
    sign_text_set(adaptive_sign_buffer(), ("\x01Z05\x02"
                                 "AA" +
                                 string(5980, 'x'))
                                    .c_str());
    input(string(340, 'y').c_str(), "R", "3");
    sign_text_prepared = 1;
    init_text_buffers(nullptr);
    format_message();
    terminate_text_buffers();
    sign_text_prepared = 0;
    const string a = b().adaptive;
    EXPECT_EQ(a.size(), size_t(SIGN_TEXT_SIZE - 1));
    EXPECT_EQ(a.substr(0, 7),
              "\x01Z05\x02"
              "AA");
}

// Whether every code of an Alpha or BetaBrite text is whole before its EOT:
// a colour (FS and a digit, or FS "Z" and six hex digits), an attribute (GS
// and two digits), a font (SUB and a letter), a letter beyond ASCII (BS and
// its code).
bool whole_codes(const string& frame) {
    const size_t end = std::min(frame.find('\x04'), frame.size());
    for (size_t i = 0; i < end; ++i) {
        size_t takes = 0;
        if (frame[i] == '\x1c') takes = i + 1 < end && frame[i + 1] == 'Z' ? 7 : 1;
        if (frame[i] == '\x1d') takes = 2;
        if (frame[i] == '\x1a' || frame[i] == '\x08') takes = 1;
        if (i + takes >= end) return false;
        i += takes;
    }
    return true;
}

// The longest alert with a colour, a font and a mode of its own on every
// letter (colours the signs take as RGB codes, fonts of two codes each),
// letters beyond ASCII among them: more than an Alpha frame holds. Its
// text stops at the last whole letter or code that leaves room for the
// frame's end, so the sign reads one whole frame of it, codes and all.
TEST_F(SignFormat, AnAlertLongerThanItsFrameStillEndsTheFrame) {
    message();
    string text, colours, fonts, modes;
    for (int i = 0; i < 345; ++i) {
        text += i % 7 == 0 ? '\xC9' : char('A' + i % 26);
        colours += i % 2 ? 'E' : 'H';
        fonts += i % 2 ? 'F' : 'M';
        modes += i % 2 ? 'C' : 'D';  // roll up, roll down
    }
    input(text.c_str(), colours.c_str(), fonts.c_str(), modes.c_str());
    run(nullptr, 0);
    const Texts t = b();
    for (const string frame : {string(t.adaptive), string(t.betabrite)}) {
        SCOPED_TRACE(testsupport::spelled_out(frame));
        ASSERT_FALSE(frame.empty());
        EXPECT_EQ(frame.back(), '\x04');
        EXPECT_EQ(frame.find('\x04'), frame.size() - 1);
        EXPECT_TRUE(whole_codes(frame));
    }
    // The Adaptive codes are the longer: its text stops only near the end of
    // the frame's room; the BetaBrite text fits whole.
    EXPECT_GT(string(t.adaptive).size(), size_t(SIGN_TEXT_SIZE) * 9 / 10);
    const string last = "ZFFFFFF\x1b fG\x04";  // white, roll down, the last letter
    EXPECT_EQ(string(t.betabrite).substr(string(t.betabrite).size() - last.size()), last);

    // On the line.
    const string frame = alpha_reads(t.adaptive);
    ASSERT_FALSE(frame.empty()) << "the frame never ended";
    EXPECT_EQ(frame.substr(0, 6), "Z07\x02" "AA") << testsupport::spelled_out(frame);
    EXPECT_EQ("\x01" + frame + "\x04", string(t.adaptive).replace(2, 2, "07"));
    EXPECT_TRUE(whole_codes(frame + "\x04"));
}

TEST_F(SignFormat, Speeds) {
    const struct {
        int speed;
        char color_cell, adaptive;
    } cases[] = {{1, '0', 0x19}, {2, '0', 0x19}, {3, '1', 0x18}, {4, '1', 0x18},
                 {5, '2', 0x17}, {6, '3', 0x16}, {7, '4', 0x15}, {8, '5', 0x15}};
    message();
    input("x", "R", "3");
    for (const auto& c : cases) {
        db_bann_record()->dbn_opt_280[0] = std::uint8_t(c.speed);
        run(nullptr, 0);
        const string speed(1, char('0' + c.speed));
        EXPECT_EQ(string(b().color_cell).substr(3, 2), (string{0x02, c.color_cell})) << c.speed;
        EXPECT_EQ(string(b().adaptive).substr(15, 1), string(1, c.adaptive)) << c.speed;
        EXPECT_EQ(string(b().phoenix).substr(4, 2), "\xa0" + speed);
        EXPECT_NE(string(b().markup).find("\x1bs" + speed), string::npos);
    }
}

TEST_F(SignFormat, SignatureShowsTheLauncherBehindTheMark) {
    SignFormatHooks hooks;
    hooks.person_name = [](char* name, int size) { std::snprintf(name, size_t(size), "Pat Lee"); };
    sign_format_hooks_register(hooks);
    message();
    input("#signature!", "G", "3");
    run(nullptr, 0);
    EXPECT_NE(string(b().adaptive)
                  .find("\x1c"
                        "1|\x1c"
                        "2X\x1c"
                        "1|\x1c"
                        "2Pat Lee!"),
              string::npos);
    EXPECT_NE(string(b().betabrite)
                  .find("\x1c"
                        "1|\x1c"
                        "2X\x1c"
                        "1|\x1c"
                        "2Pat Lee!"),
              string::npos);
    EXPECT_NE(string(b().markup)
                  .find("\x1b"
                        "CR|\x1b"
                        "CGX\x1b"
                        "CR|\x1b"
                        "CGPat Lee!"),
              string::npos);
    EXPECT_STREQ(b().ticker, "0X: Pat Lee!");
}

// A launcher's name with letters beyond ASCII (the records' Windows-1252),
// and a reference the formatting has no codes for, which shows as its own
// text: each family writes such a letter as it writes one of the message's
// text, in its own code or as the nearest ASCII letters, never as a byte of
// 0x80 and above. The Alpha sign on COM1 holds the name in its codes.
TEST_F(SignFormat, LettersBeyondAsciiOfAVariablesOwnTextReachEverySignInItsCodes) {
    SignFormatHooks hooks;
    hooks.person_name = [](char* name, int size) {
        std::snprintf(name, size_t(size), "JOS\xC9 M\xDCLLER");
    };
    // "#R\xC9UNION": a reference of the suite's own, without codes.
    hooks.variable_at = [](const char* text, int at, char* kind, int kind_size) {
        if (std::strncmp(text + at, "#R\xC9UNION", 8) == 0) {
            std::snprintf(kind, size_t(kind_size), "#text");
            return 8;
        }
        if (std::strncmp(text + at, "#signature", 10) == 0) {
            std::snprintf(kind, size_t(kind_size), "#signature");
            return 10;
        }
        return 0;
    };
    sign_format_hooks_register(hooks);
    message();
    input("#signature #R\xC9UNION", std::string(19, 'G').c_str(), std::string(19, '3').c_str());
    run(nullptr, 0);
    const Texts t = b();
    const auto beyond_ascii = [](const string& text) {
        for (unsigned char c : text)
            if (c >= 0x80) return true;
        return false;
    };
    // The Alpha and BetaBrite codes of E acute and U umlaut.
    const string name = bytes("JOS\x08" "0 M\x08" ":LLER");
    EXPECT_NE(string(t.adaptive).find(name + " #R\x08" "0UNION"), string::npos)
        << testsupport::spelled_out(t.adaptive);
    EXPECT_NE(string(t.betabrite).find(name + " #R\x08" "0UNION"), string::npos)
        << testsupport::spelled_out(t.betabrite);
    EXPECT_NE(string(t.color_cell).find("# #REUNION"), string::npos)
        << testsupport::spelled_out(t.color_cell);
    for (const char* text : {t.adaptive, t.betabrite, t.color_cell}) {
        SCOPED_TRACE(testsupport::spelled_out(text));
        EXPECT_FALSE(beyond_ascii(text));
    }
    // Phoenix pairs: the attribute byte, then the letter (a blank goes as 0x3A).
    const string reunion = bytes("\x02#\x02R\x02" "E\x02U\x02N\x02I\x02O\x02N");
    EXPECT_NE(string(t.phoenix).find(reunion), string::npos) << testsupport::spelled_out(t.phoenix);

    // On the line: the Alpha sign reads the name in its own codes.
    const string frame = alpha_reads(t.adaptive);
    ASSERT_FALSE(frame.empty());
    EXPECT_NE(frame.find(name), string::npos) << testsupport::spelled_out(frame);
    EXPECT_FALSE(beyond_ascii(frame)) << testsupport::spelled_out(frame);
}

// The neutral items the families' encoders are handed, as one line: a
// recording row takes the place of the registered families.
string g_items;

void record_items(const SignTextItems& items) {
    for (const SignTextItem& it : items) {
        switch (it.kind) {
            case SignItem::Wrap:
                g_items += "w" + std::to_string(it.value) + " ";
                break;
            case SignItem::Colour:
                g_items += string("C") + char(it.value) + " ";
                break;
            case SignItem::Font:
                g_items += string("F") + char(it.value) + (it.flag ? "*" : "") + " ";
                break;
            case SignItem::Mode:
                g_items += "M" + std::to_string(it.row) + " ";
                break;
            case SignItem::LineBreak:
                g_items += "| ";
                break;
            case SignItem::Char:
                g_items += string(1, char(it.value)) + " ";
                break;
            case SignItem::Variable:
                g_items += "v" + std::to_string(int(it.variable)) + "=" + it.text + " ";
                break;
            case SignItem::TextEnd:
                g_items += "end";
                break;
            default:
                break;
        }
    }
}

class NeutralItems : public SignFormat {
  protected:
    void SetUp() override {
        SignFormat::SetUp();
        static const SignFamily recorder{nullptr, nullptr, nullptr, 0, nullptr, record_items};
        sign_families_register(&recorder, 1);
    }
    // The items of the text walk alone.
    static string walk(const char* text, const char* colours, const char* fonts,
                       const char* modes = "") {
        message();
        input(text, colours, fonts, modes);
        init_text_buffers(nullptr);
        sign_text_run_encode_all();
        g_items.clear();
        format_message();
        sign_text_run_encode_all();  // as when a sign is handed the text
        return g_items;
    }
};

TEST_F(NeutralItems, ColoursFontsAndWrapsOfATrickyText) {
    // Each wrap point comes before the changes of its character, and a
    // change inside a word keeps the word's width; hidden characters still
    // count towards the line (their wrap points stay), but change nothing.
    EXPECT_EQ(walk("AB C", "RGGR", "333B"), "w2 CR A w1 CG B w0   w2 FB CR C end");
    EXPECT_EQ(walk("A|xy|B", "RRGGRR", "333333"), "w6 CR A w5 w4 w3 w2 w1 B end");
    // A line break and a mode key go after the changes of their character,
    // before the character itself.
    EXPECT_EQ(walk("AB", "RG", "33", "ZA"),
              "w2 CR | A w1 CG M" + std::to_string(sign_mode_row('A')) + " B end");
}

TEST_F(NeutralItems, AVariableAtTheEndOfTheText) {
    // The time at the text's end keeps its wrap point (its whole width), and
    // nothing follows it but the end.
    const string time = walk("AT #curtime", "RRRRRRRRRRR", "33333333333");
    EXPECT_EQ(time.substr(0, 13), "w2 CR A w1 T ");
    EXPECT_NE(time.find("w0   w8 v7="), string::npos) << time;
    EXPECT_EQ(time.substr(time.size() - 3), "end");
}

}  // namespace
