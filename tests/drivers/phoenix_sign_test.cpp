// A Phoenix sign on COM1 (a pty whose device end a fake sign serves): what it
// receives of an alert the encoder wrote, kept as the slot's line and sent
// with the run of its slots. The bytes are read as the sign reads them: the
// lead, the run frame, each slot's line of pairs (attribute, character), the
// end.
#include <gtest/gtest.h>

#include <string>

#include "drivers/signs/phoenix_sign.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/state/device_drivers.h"
#include "engine/state/sign_text_items.h"
#include "platform/clock.h"
#include "tests/drivers/drivers_fixture.h"
#include "tests/support/clock_driver.h"
#include "tests/support/fake_serial_sign.h"

namespace {

using testsupport::FakeSerialSign;

const std::string kLead = std::string(15, '\xAA') + '\xBB';
const std::string kRun = "\xAF" "A\xA2" "B";  // run file B: slot 0
const std::string kEnd = "\xBF\xB1";

// One coloured piece of an alert.
struct Piece {
    char colour;
    std::string text;  // Windows-1252
};

// The encoder's items of the pieces, for slot 0.
SignTextItems items_of(const std::vector<Piece>& pieces) {
    SignTextItems items;
    items.push_back({.kind = SignItem::Begin});
    items.push_back({.kind = SignItem::Slot, .value = 0});
    for (const Piece& p : pieces) {
        items.push_back({.kind = SignItem::Colour, .value = p.colour});
        for (unsigned char c : p.text) items.push_back({.kind = SignItem::Char, .value = c});
    }
    // The end of a text that holds still (no blanks of a rotating one).
    items.push_back({.kind = SignItem::TextEnd, .flag = true});
    return items;
}

// The pairs the sign reads of ASCII text in a colour of the normal font.
std::string pairs(char attribute, const std::string& text) {
    std::string out;
    for (char c : text) {
        out += attribute;
        out += char(phoenix_char_code(static_cast<unsigned char>(c), 0));
    }
    return out;
}

class PhoenixSign : public driverstest::DriversTest {
  protected:
    void SetUp() override {
        DriversTest::SetUp();
        platform::clock_set_fake(1700000000);
        sign_ = add(devicetest::record("PHOENX3035", "ROOM101", "LOBBY"), 7);
        sign_->verify = 0;
        ASSERT_GE(BannerOpenPort(sign_, 1), 0);
        ASSERT_NE(sign_->lines, nullptr);
    }
    // The alert into slot 0 as the node's display record hands it over, then
    // the run of slot 0; the one frame the sign received.
    std::string shown(const std::vector<Piece>& pieces) {
        FakeSerialSign fake(pty.device(), FakeSerialSign::ends_with_any({kEnd}),
                            [](const std::string&) { return std::string(); });
        testsupport::ClockDriver clock([&] { return fake.idle(); });
        phoenix_sign_encode(items_of(pieces));
        std::string text = phoenix_sign_text();
        char sequence[32] = "B";
        phoenix_sign_record(sign_, SignRecordText{text.data(), sequence, "VB", 0,
                                                  kDeliverMessage, 0});
        EXPECT_TRUE(fake.wait_frames(1));
        const std::vector<std::string> frames = fake.frames();
        return frames.empty() ? std::string() : frames[0];
    }
    _hardware* sign_ = nullptr;
};

// A message's whole 345 characters, accented letters among them, reach the
// sign to their last letter: the slot's line keeps every pair of them.
TEST_F(PhoenixSign, ALongAlertReachesTheSignToItsEnd) {
    std::string alert = "\xC9VACUATION B\xC2TIMENT C: ";
    while (alert.size() < 330) alert += "QUITTEZ PAR L'ESCALIER NORD. ";
    alert.resize(330);
    alert += " [FIN ALERTE 7]";
    ASSERT_EQ(alert.size(), 345u);
    std::string ascii = alert;
    ascii[0] = 'E';
    ascii[ascii.find('\xC2')] = 'A';
    const std::string frame = shown({{'R', alert}});
    const std::string line = "\xAF" "B" + pairs(char(phoenix_colour_code('R', 0)), ascii);
    EXPECT_EQ(frame, kLead + kRun + line + kEnd) << frame.size() << " bytes";
}

// A letter in black (on no background) is a blank on the sign, as black on
// the sign's dark face shows; what follows it in another colour arrives
// whole, each character still in step with its attribute.
TEST_F(PhoenixSign, ABlackLetterDoesNotEndTheText) {
    const std::string frame = shown({{'R', "FIRE "}, {'K', "X"}, {'G', " IN HALL B"}});
    const std::string line = "\xAF" "B" + pairs(char(phoenix_colour_code('R', 0)), "FIRE ") +
                             pairs(char(0x03), " ") +
                             pairs(char(phoenix_colour_code('G', 0)), " IN HALL B");
    EXPECT_EQ(frame, kLead + kRun + line + kEnd);
}

}  // namespace
