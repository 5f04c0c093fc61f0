// The display command on the local tables: the desktop's virtual sign (line
// table, letters, colours, scrambled texts, titles, the deactivate switch),
// signs by the record's kind with their Adaptive and Phoenix frames through
// recording drivers, the control unit and line printer on the pty, browser
// signs; and the title of the desktop's virtual displays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/link/scrambler.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/wtc.h"
#include "drivers/media/ip_speaker.h"
#include "drivers/signs/virtual_sign.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/display/display_batch.h"
#include "engine/display/display_command.h"
#include "engine/display/shown_slots.h"
#include "engine/ports/device_ports.h"
#include "engine/sign/title_text.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "foundation/serial.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "tests/engine/node_fixture.h"
#include "tests/support/eventually.h"

namespace {

using devicetest::calls_of;
using devicetest::drivers;
using devicetest::record;
using enginetest::count_logged;
using enginetest::logged;
using nodetest::desktop;
using nodetest::fill;

// The display command carried out as the node loop carries out a record
// that nothing else follows: what it took into a sign's batch is written.
void carry_out() {
    banner_display_command();
    display_batch_flush();
}

class DisplayCommand : public nodetest::NodeTest {
  protected:
    void SetUp() override {
        NodeTest::SetUp();
        scrambler_register_system();
        DeviceDrivers d{};
        d.browser_goto_url = [](const char* page, const char* profile, int flag1, int flag2,
                                int full_screen) {
            drivers().calls.push_back("browser " + std::string(page) + "|" + profile + "|" +
                                      std::to_string(flag1) + std::to_string(flag2) +
                                      std::to_string(full_screen));
        };
        // The desktop's sign keeps its lines: its own writer, not a recorder.
        d.send_to_virtual = send_to_virtual_device;
        device_drivers_register(d);
        // The speaker sign's row notes the text its module would write.
        kept_rows.assign(sign_families().begin(), sign_families().end());
        std::vector<SignFamily> rows = kept_rows;
        for (SignFamily& row : rows)
            if (row.by_record_kind == ip_speaker_record)
                row.by_record_kind = [](_hardware*, const SignRecordText& r) {
                    drivers().calls.push_back(std::string("ipspeaker ") + r.message);
                };
        sign_families_register(rows.data(), int(rows.size()));
        sign = add(record("VIRTL SIGN", "ROOM101", "DESK SIGN"), 7);
        ASSERT_NE(sign, nullptr);
        ASSERT_NE(sign->lines, nullptr);
    }

    // A "VB" record: the target's record number, the record's kind code,
    // the flag byte, the message buffer (slot letter first), the sequence
    // and the sound letter.
    _wtc& vb(int record_number, const char* kind, int flags, const std::string& message,
             const char* sequence = "", char sound = 0) {
        _wtc& w = command("VB");
        w.dwc_record_num = record_number;
        // A virtual sign's line is the slot number the server gives with
        // the text (its letter '0' onwards).
        w.dwc_operation = std::uint8_t(message.empty() ? 0 : message[0] - '0');
        fill(w.dwc_return_node, kind);
        w.dwc_message_type = std::uint8_t(flags);
        string_copy_max(w.dwc_msg_buffer, message.c_str(), 6000);
        string_copy_max(w.dwc_sequence, sequence, int(sizeof w.dwc_sequence));
        w.dwc_sound_with_message = std::uint8_t(sound);
        w.dwc_return_pid = 65280;             // green
        w.dwc_return_windows_pid = 16777215;  // white
        return w;
    }
    void show(const std::string& message, int flags = 1, const char* sequence = "1",
              char sound = 0) {
        vb(7, "VIRTL SIGN", flags, message, sequence, sound);
        carry_out();
    }
    // The text as the server sends it to an encrypted device.
    static std::string scrambled(const char* text) {
        char buffer[6000];
        string_copy_max(buffer, text, int(sizeof buffer));
        return SystemScrambleMessage(1, buffer, int(sizeof buffer)) == 0 ? buffer : "";
    }

    void TearDown() override {
        sign_families_register(kept_rows.data(), int(kept_rows.size()));
        NodeTest::TearDown();
    }

    _hardware* sign = nullptr;
    std::vector<SignFamily> kept_rows;
};

TEST_F(DisplayCommand, TheTextGoesToItsLineAndTheLettersColoursAndSoundToTheDesktop) {
    show("1LOCKDOWN: stay in your room", 1, "1", 'O');
    EXPECT_STREQ(hardware_slot_line(sign, 1), "1LOCKDOWN: stay in your room");
    ASSERT_EQ(desktop().shown.size(), 1u);
    EXPECT_EQ(desktop().shown[0].letters, "1O");
    EXPECT_EQ(desktop().shown[0].flags, 1);
    EXPECT_EQ(desktop().shown[0].lines, std::vector<std::string>{"1LOCKDOWN: stay in your room"});
    EXPECT_EQ(desktop().text_colour, 65280);
    EXPECT_EQ(desktop().background, 16777215);
    EXPECT_TRUE(logged("New message 'VIRTL SIGN' 1 1 'LOCKDOWN: stay in your room'"));
}

TEST_F(DisplayCommand, ColoursOutsideThePaletteBecomeRedOnBlack) {
    struct Case {
        long text, background, shown_text, shown_background;
    };
    for (const Case& c : {Case{65280, 16777215, 65280, 16777215}, Case{123, 99, 255, 0},
                          Case{0, 255, 0, 255}, Case{-1, 16449526, 255, 0}}) {
        SCOPED_TRACE(c.text);
        _wtc& w = vb(7, "VIRTL SIGN", 1, "1text", "1");
        w.dwc_return_pid = int32_t(c.text);
        w.dwc_return_windows_pid = int32_t(c.background);
        carry_out();
        EXPECT_EQ(desktop().text_colour, c.shown_text);
        EXPECT_EQ(desktop().background, c.shown_background);
    }
}

TEST_F(DisplayCommand, SequenceOnlyStoresNothingButPassesTheLetters) {
    show("2Hall B is clear", 1, "2");
    show("2replacement", 0x08, "12", 'K');
    EXPECT_STREQ(hardware_slot_line(sign, 2), "2Hall B is clear");
    ASSERT_EQ(desktop().shown.size(), 2u);
    EXPECT_EQ(desktop().shown[1].letters, "12K");
    EXPECT_EQ(desktop().shown[1].flags, 0x08);
}

TEST_F(DisplayCommand, TheClearBitShowsLineZeroAndStillTheSoundLetter) {
    show("3All clear", 0x02 | 0x01, "12", 'N');
    EXPECT_STREQ(hardware_slot_line(sign, 3), "3All clear");
    ASSERT_EQ(desktop().shown.size(), 1u);
    EXPECT_EQ(desktop().shown[0].letters, "0N");
}

TEST_F(DisplayCommand, ScrambledTextIsRestoredOnlyOnADeviceMarkedEncrypted) {
    const std::string secret = scrambled("Shelter in place");
    ASSERT_FALSE(secret.empty());
    ASSERT_EQ(sign->encrypted, 1);  // a ticker display is
    show("1" + secret, 0x04 | 0x01);
    EXPECT_STREQ(hardware_slot_line(sign, 1), "1Shelter in place");
    // The log names the restored text once, with its slot.
    EXPECT_TRUE(logged("New message 'VIRTL SIGN' 5 1 ENCRYPTED 'Shelter in place'"));
    EXPECT_EQ(enginetest::count_logged("Shelter in place"), 1);

    sign->encrypted = 0;
    show("2" + secret, 0x04 | 0x01, "2");
    EXPECT_EQ(std::string(hardware_slot_line(sign, 2)), "2" + secret);
    EXPECT_TRUE(logged("New message 'VIRTL SIGN' 5 2 '" + secret + "'"));

    // A text that does not restore is not shown as letter salad.
    sign->encrypted = 1;
    show("4not a scramble!", 0x04 | 0x01, "4");
    EXPECT_STREQ(hardware_slot_line(sign, 4), "");
    EXPECT_TRUE(logged("cannot be unscrambled"));
    EXPECT_EQ(desktop().shown.size(), 2u);
    // The user sees in the Sign Log that an alert came and could not be read.
    EXPECT_EQ(desktop().alert_lines,
              std::vector<std::string>{"An alert arrived that could not be read (device " +
                                       std::string(sign->device_id) + ")"});
}

TEST_F(DisplayCommand, TheDeactivateSwitchStoresTheTextButPassesNoLetters) {
    banner_config.vantrel_deactivate = 1;
    show("1Evacuate", 1, "1", 'O');
    EXPECT_STREQ(hardware_slot_line(sign, 1), "1Evacuate");
    EXPECT_TRUE(desktop().shown.empty());
    EXPECT_TRUE(logged("Vantrel deactivated DESK SIGN"));
    EXPECT_EQ(desktop().text_colour, -1);  // no display settings applied either
}

TEST_F(DisplayCommand, TitlesSetTheWindowTitlesOnly) {
    show("ACampus Alert", 0x80, "1");
    EXPECT_EQ(desktop().titles, std::vector<std::string>{"ACampus Alert"});
    EXPECT_TRUE(desktop().shown.empty());
    for (int i = 0; i < 31; ++i) EXPECT_STREQ(hardware_slot_line(sign, i), "") << i;
}

TEST_F(DisplayCommand, AnUnknownRecordNumberDoesNothing) {
    vb(99, "VIRTL SIGN", 1, "1lost", "1");
    carry_out();
    EXPECT_TRUE(desktop().shown.empty());
    EXPECT_FALSE(logged("New message"));
    EXPECT_TRUE(drivers().calls.empty());
}

TEST_F(DisplayCommand, ASignKindSentToATickerGoesByTheRecordsKind) {
    vb(7, "BETA-BRITE", 1, "1To the sign", "1");
    carry_out();
    EXPECT_EQ(calls_of("banb"), std::vector<std::string>{"1To the sign"});
    EXPECT_TRUE(desktop().shown.empty());
    EXPECT_STREQ(hardware_slot_line(sign, 1), "");
    EXPECT_TRUE(logged("New message 'BETA-BRITE'"));
}

TEST_F(DisplayCommand, TextSignsReachTheirDrivers) {
    struct Case {
        const char* kind;
        const char* entry;
    };
    for (const Case& c : {Case{" HX       ", "hx"}, Case{"PROL TCII ", "prolite"},
                          Case{"AND IP SGN", "ipspeaker"}}) {
        SCOPED_TRACE(c.kind);
        drivers().calls.clear();
        _hardware* d = add(record(c.kind, "ROOM101", "TEXT SIGN"), 30);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->kind, 0u);
        vb(30, c.kind, 1, "AFire drill", "A");
        carry_out();
        EXPECT_EQ(calls_of(c.entry), std::vector<std::string>{"AFire drill"});
        banner_free_hardware();
    }
}

// The frames after the text, through the drivers. Adaptive signs: run
// sequence (any of 0x0E) and blanking of the slots the sequence leaves out
// (0x08). Phoenix signs: the slot frame (any of 0x0E) of the trimmed
// sequence.
TEST_F(DisplayCommand, SignsGetTheirTextAndThenTheirFrames) {
    for (const char* kind : {"BETA-BRITE", "PHOENX3035"}) {
        _hardware* d = add(record(kind, "ROOM101", kind), kind[0] == 'B' ? 9 : 11);
        ASSERT_NE(d, nullptr);
        d->slot_count = 4;
        d->device_address = 5;
    }
    const std::string soh_head = "\x01Z05";  // type code "Z", address 5
    const std::string run = soh_head + "\x02" + "E.SL";
    auto blank = [](char label) { return std::string(1, '\x02') + 'A' + label + '\x1b' + "b\t"; };
    const std::string phoenix = std::string("\xAF") + "A";
    auto slot = [](char letter) { return std::string("\xA2") + letter; };
    struct Case {
        const char* kind;
        int flags;
        const char* sequence;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"BETA-BRITE", 0x01, "AB", {"AWelcome"}},
        {"BETA-BRITE", 0x04, "AC", {"AWelcome", run + "AC\x04"}},
        {"BETA-BRITE", 0x04, "ABCDEF", {"AWelcome", run + "ABCD\x04"}},  // up to the slot count
        {"BETA-BRITE", 0x04, "", {"AWelcome", run + "\x04"}},
        {"BETA-BRITE", 0x06, "BC", {"AWelcome", run + "A\x04"}},  // clear: the one label "A"
        {"BETA-BRITE",
         0x08,
         "AC",
         {run + "AC\x04", soh_head + blank('B') + "\x03" + blank('D') + "\x04"}},
        {"BETA-BRITE", 0x08, "ABCD", {run + "ABCD\x04"}},  // nothing to blank
        {"PHOENX3035", 0x01, "BC", {"AWelcome"}},
        // The letter after the last slot ('E' of four) is trimmed.
        {"PHOENX3035", 0x04, "BEC", {"AWelcome", phoenix + slot('B') + slot('C')}},
        {"PHOENX3035", 0x02, "CD", {"AWelcome", phoenix + slot('B')}},
        {"PHOENX3035", 0x08, "D", {phoenix + slot('D')}},
        {"PHOENX3035", 0x04, "", {"AWelcome", phoenix}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.flags) + " " + c.sequence);
        // Each case on its own: a run after the clear of another case would
        // wait for the pages it names (shown_slots.h).
        banner_forget_shown(c.kind[0] == 'B' ? 9 : 11);
        drivers().calls.clear();
        vb(c.kind[0] == 'B' ? 9 : 11, c.kind, c.flags, "AWelcome", c.sequence);
        carry_out();
        EXPECT_EQ(calls_of(c.kind[0] == 'B' ? "banb" : "phoenix"), c.sent);
    }
    // The record's sound byte sends the speaker frame after the run
    // sequence (code 1 the first tone, 2 the second); 0 sends none.
    for (const char sound : {1, 2}) {
        drivers().calls.clear();
        vb(9, "BETA-BRITE", 0x04, "AWelcome", "A", sound);
        carry_out();
        const std::string speaker = soh_head + "\x02" + (sound == 1 ? "E(0" : "E(1") + "\x04";
        EXPECT_EQ(calls_of("banb"),
                  (std::vector<std::string>{"AWelcome", run + "A\x04", speaker}));
    }
}

// Records queued for two Adaptive signs, carried out as the node loop does:
// nothing is written while they come; then each sign gets each slot's last
// text once, without its run sequence, and the last record runs the set;
// the two signs in turn. A text replaced in its slot gives its sound to the
// text that replaced it; a run sequence that a later text makes obsolete
// never goes. A record the batch does not take (a clear) writes the sign's
// batch first, and a record of another family (the Phoenix sign's) goes at
// once and leaves the batches alone.
TEST_F(DisplayCommand, ASignsQueuedRecordsAreWrittenTogether) {
    for (const int number : {9, 10}) {
        _hardware* d = add(record("BETA-BRITE", "ROOM101", "SIGN"), number);
        ASSERT_NE(d, nullptr);
        d->slot_count = 4;
        d->device_address = number;
    }
    ASSERT_NE(add(record("PHOENX3035", "ROOM101", "PHOENIX"), 11), nullptr);
    const auto run = [](int address, const std::string& letters) {
        return std::string("\x01Z") + (address == 9 ? "09" : "0A") + "\x02" + "E.SL" + letters +
               "\x04";
    };
    const auto text = [&](int number, int slot, const char* message, const char* sequence,
                          char sound = 0) {
        _wtc& w = vb(number, "BETA-BRITE", kDeliverMessage, message, sequence, sound);
        w.dwc_operation = std::uint8_t(slot);
        banner_display_command();
    };
    text(9, 0, "AFire", "A", 1);
    vb(9, "BETA-BRITE", kDeliverSequence, "", "A");
    banner_display_command();
    text(10, 0, "AFlood", "A");
    text(9, 1, "ALockdown", "BA");
    text(9, 0, "AGas leak", "AB");  // replaces the fire in slot 0
    vb(10, "BETA-BRITE", kDeliverSequence, "", "A");
    banner_display_command();
    vb(11, "PHOENX3035", kDeliverMessage, "AStorm", "A");
    banner_display_command();
    EXPECT_TRUE(calls_of("banb").empty());
    EXPECT_EQ(calls_of("phoenix").size(), 2u);  // the Phoenix text and its frame
    ASSERT_TRUE(display_batch_pending());

    display_batch_flush();
    const std::string fire_sound = "\x01Z09\x02" "E(0\x04";
    // The run sequence of sign 10 is a record of its own: the pages it
    // leaves out are blanked.
    const std::string blanked = "\x01Z0A\x02" "AB\x1b" "b\t\x03\x02" "AC\x1b" "b\t\x03\x02" "AD\x1b" "b\t\x04";
    EXPECT_EQ(calls_of("banb"),
              (std::vector<std::string>{"ALockdown", "AFlood", "AGas leak", run(9, "AB"),
                                        fire_sound, run(10, "A"), blanked}));
    EXPECT_FALSE(display_batch_pending());

    // A clear of the sign writes what its batch holds first.
    drivers().calls.clear();
    text(9, 2, "AAll clear", "C");
    vb(9, "BETA-BRITE", kDeliverClear | kDeliverMessage, "ABlank", "A");
    banner_display_command();
    EXPECT_EQ(calls_of("banb"), (std::vector<std::string>{"AAll clear", run(9, "C"), "ABlank",
                                                          run(9, "A")}));
    EXPECT_FALSE(display_batch_pending());
}

// The server sets every sign's clock at one moment, which may fall in the
// middle of a burst. The clock set of a sign whose batch is held keeps its
// place in the batch: the texts before it go alone before it, a text after
// it still replaces its slot's text before it (no page goes twice), and the
// batch's last text still runs the set, once; the other sign is written in
// turn, not after the whole of the first. A clear that must go before a sign's batch ends
// writes every sign's batch in turn, not that sign's alone.
TEST_F(DisplayCommand, AClockSetInABurstKeepsItsPlaceAndHoldsNoOtherSign) {
    for (const int number : {9, 10}) {
        _hardware* d = add(record("BETA-BRITE", "ROOM101", "SIGN"), number);
        ASSERT_NE(d, nullptr);
        d->slot_count = 4;
        d->device_address = number;
    }
    const auto run = [](int address, const std::string& letters) {
        return std::string("\x01Z") + (address == 9 ? "09" : "0A") + "\x02" + "E.SL" + letters +
               "\x04";
    };
    const auto text = [&](int number, int slot, const char* message, const char* sequence) {
        _wtc& w = vb(number, "BETA-BRITE", kDeliverMessage, message, sequence);
        w.dwc_operation = std::uint8_t(slot);
        banner_display_command();
    };
    const std::string clock = "\x01Z09\x02" "E 0308\x04";
    text(9, 0, "AFire", "A");
    text(10, 0, "AFlood", "A");
    text(9, 1, "ALockdown", "BA");
    vb(9, "BETA-BRITE", kDeliverCommand, clock);
    banner_display_command();
    text(10, 1, "AStorm", "BA");
    text(9, 0, "AGas leak", "AB");
    EXPECT_TRUE(calls_of("banb").empty()) << "the clock set wrote the batch it came into";
    display_batch_flush();
    EXPECT_EQ(calls_of("banb"),
              (std::vector<std::string>{"ALockdown", "AFlood", clock, "AStorm", run(10, "BA"),
                                        "AGas leak", run(9, "AB")}));
    EXPECT_FALSE(display_batch_pending());

    // A clear of sign 9 while both signs hold texts: the two batches go in
    // turn, then the clear.
    drivers().calls.clear();
    text(9, 2, "AAll clear", "C");
    text(10, 2, "AThaw", "C");
    vb(9, "BETA-BRITE", kDeliverClear | kDeliverMessage, "ABlank", "A");
    banner_display_command();
    const std::vector<std::string> calls = calls_of("banb");
    ASSERT_FALSE(calls.empty());
    const auto at = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    EXPECT_LT(at("AThaw"), at("ABlank")) << testing::PrintToString(calls);
    EXPECT_LT(at(run(10, "C")), at("ABlank")) << testing::PrintToString(calls);
    EXPECT_FALSE(display_batch_pending());
}

TEST_F(DisplayCommand, BrowserSignsAndTickerAddressesOpenInTheKioskBrowser) {
    _hardware* browser = add(record("BROWSSIGNF", "ROOM101", "LOBBY"), 12);
    ASSERT_NE(browser, nullptr);
    _wtc& w = vb(12, "BROWSSIGNF", 1, "http://example.test/a");
    fill(w.dwc_data, "kiosk");
    w.dwc_fullscreen = 1;
    carry_out();
    w = vb(7, "VIRTL SIGN", 0x81, "http://example.test/b");
    fill(w.dwc_data, "kiosk");
    w.dwc_fullscreen = 1;
    carry_out();
    vb(7, "VIRTL SIGN", 0x10, "http://example.test/c");
    carry_out();
    vb(7, "VIRTL SIGN", 0x10, "StopVideoBroadcast");
    carry_out();
    browser->decommissioned = 1;
    vb(12, "BROWSSIGNF", 1, "http://example.test/d");
    carry_out();
    const std::string profile = "kiosk" + std::string(25, ' ');
    EXPECT_EQ(calls_of("browser"), (std::vector<std::string>{
                                       "http://example.test/a|" + profile + "|101",
                                       "http://example.test/b|" + profile + "|101",
                                       "http://example.test/c||100",
                                   }));
    EXPECT_TRUE(desktop().shown.empty());
}

class PortDevices : public DisplayCommand {
  protected:
    _hardware* on_com1(const char* kind, const char* id, int record_number) {
        _hardware* d = add(record(kind, "ROOM101", id), record_number);  // port "00": COM1
        if (d) d->verify = 0;
        return d;
    }
    std::string received(size_t n) {
        std::string got;
        testsupport::eventually([&] {
            got += pty.device_read();
            return got.size() >= n;
        });
        return got;
    }
};

TEST_F(PortDevices, AControlUnitGetsTheCommandOnItsPort) {
    _hardware* acu = on_com1("ACU       ", "ACU ONE", 20);
    ASSERT_NE(acu, nullptr);
    // Its opening reads a relay input, which no driver here answers: the
    // line is handed to it as if it had opened (the list closes it).
    char name[16];
    acu->port_handle = commport_open(acu->port_number, name);
    ASSERT_GE(acu->port_handle, 0);
    vb(20, "ACU       ", 1, "RELAY 4 ON");
    carry_out();
    EXPECT_EQ(received(10), "RELAY 4 ON");
    EXPECT_TRUE(logged("ACU SUCCESS 'ACU ONE"));
    EXPECT_TRUE(logged("command: 'RELAY 4 ON'"));
}

TEST_F(PortDevices, AControlUnitThatCannotBeReachedIsTriedFiveTimes) {
    configure("COM1_DEVICE /nonexistent/tty\n");
    _hardware* acu = on_com1("ACU       ", "ACU TWO", 21);
    ASSERT_NE(acu, nullptr);
    vb(21, "ACU       ", 1, "RELAY 1 OFF");
    carry_out();
    EXPECT_EQ(count_logged("ACU FAILURE 'ACU TWO"), 1);
    EXPECT_FALSE(logged("ACU SUCCESS"));
    EXPECT_EQ(count_logged("OPEN ERROR "), 5);  // reopened after every failed attempt
    EXPECT_FALSE(queued("sA").empty());         // the system alert
}

TEST_F(PortDevices, ALinePrinterPrintsTheMessageAndALineEnd) {
    _hardware* printer = on_com1("PRINT OUT ", "PRINTER", 22);
    ASSERT_NE(printer, nullptr);
    ASSERT_GE(BannerOpenPort(printer, 1), 0);
    vb(22, "PRINT OUT ", 1, "Door 3 forced open");
    carry_out();
    EXPECT_EQ(received(20), "Door 3 forced open\r\n");
    EXPECT_TRUE(logged("Line Printer New message: 'Door 3 forced open'"));
}

// ---- the title of the desktop's virtual displays ----

class TitleText : public DisplayCommand {
  protected:
    // A message of the message table, made current by its adding.
    static _bann& message(const char* name, const char* directory) {
        _bann& b = *db_bann_record();
        b = _bann{};
        std::memcpy(b.res_id, "ABC", 4);
        fill(b.dbn_name, name);
        fill(b.dbn_kind, "LF");
        fill(b.dbn_directory, directory);
        return b;
    }
    // The system message that holds the title: five text lines of 70.
    void add_title_message(const char* line1, const char* line4) {
        _bann& b = message("VANTREL TITLE BAR TEXT", "SYSTEM.DEFAULT");
        fill(b.dbn_status, "ACTIVE");
        std::memset(b.dbn_text, ' ', sizeof b.dbn_text);
        std::memset(b.dbn_text_more, ' ', sizeof b.dbn_text_more);
        std::memcpy(b.dbn_text, line1, std::strlen(line1));
        std::memcpy(b.dbn_text_more, line4, std::strlen(line4));
        ASSERT_GT(db_bann_add(), 0);
    }
    int add_other_message() {
        // Its status sorts after the title's: the title's look-up must not
        // start from the status it finds in the buffer.
        fill(message("FIRE DRILL", "DRILLS").dbn_status, "NOTACTIVE");
        return db_bann_add();
    }
    static std::string pad(const char* text, size_t width) {
        std::string s = text;
        s.resize(width, ' ');
        return s;
    }
};

TEST_F(TitleText, TheTitleMessageGoesToVirtualSignsOnly) {
    _hardware* adaptive = add(record("BETA-BRITE", "ROOM101", "HALL SIGN"), 9);
    ASSERT_NE(adaptive, nullptr);
    add_title_message("Campus Alert", "Front desk");
    const int current = add_other_message();
    ASSERT_GT(current, 0);
    check_title_bar_text(nullptr, 8);
    const std::string title = pad("Campus Alert", 210) + "Front desk";
    EXPECT_EQ(std::string(hardware_slot_line(sign, 0)),
              title + " - PC: " + std::string(sign->device_id));
    if (adaptive->lines) {
        EXPECT_STREQ(hardware_slot_line(adaptive, 0), "");
    }
    EXPECT_TRUE(drivers().calls.empty());
    // The message that was current is current again.
    EXPECT_EQ(db_bann_getcur(), current);
    EXPECT_EQ(std::string(db_bann_record()->dbn_name, 10), "FIRE DRILL");
}

// The title is the five text lines of the title message in their order,
// each of its 70 characters, the first three from the text and the last two
// from its continuation.
TEST_F(TitleText, TheTitleJoinsAllFiveLinesInTheirOrder) {
    std::string lines[5];
    for (int i = 0; i < 5; ++i) {
        lines[i] = "Line " + std::to_string(i + 1) + " \xC9" "cole Saint-Andr\xE9, b\xE2timent " +
                   std::string(1, char('A' + i)) + ":";
        lines[i].resize(70, char('a' + i));
    }
    _bann& b = message("VANTREL TITLE BAR TEXT", "SYSTEM.DEFAULT");
    fill(b.dbn_status, "ACTIVE");
    for (int i = 0; i < 3; ++i) std::memcpy(b.dbn_text + 70 * i, lines[i].data(), 70);
    for (int i = 3; i < 5; ++i) std::memcpy(b.dbn_text_more + 70 * (i - 3), lines[i].data(), 70);
    ASSERT_GT(db_bann_add(), 0);
    add_other_message();
    check_title_bar_text(sign, 8);
    EXPECT_EQ(std::string(hardware_slot_line(sign, 0)),
              lines[0] + lines[1] + lines[2] + lines[3] + lines[4] + " - PC: " +
                  std::string(sign->device_id));
}

TEST_F(TitleText, WithoutTheTitleMessageNothingChanges) {
    const int current = add_other_message();
    check_title_bar_text(sign, 8);
    EXPECT_STREQ(hardware_slot_line(sign, 0), "");
    EXPECT_EQ(db_bann_getcur(), current);
    // Other modes act only when the current message is the title message.
    check_title_bar_text(sign, 1);
    EXPECT_STREQ(hardware_slot_line(sign, 0), "");
    add_title_message("Main Campus", "");
    check_title_bar_text(sign, 1);
    EXPECT_EQ(std::string(hardware_slot_line(sign, 0)),
              "Main Campus - PC: " + std::string(sign->device_id));
}

}  // namespace
