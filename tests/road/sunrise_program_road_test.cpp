// A Sunrise sign given more than its program holds, from the operator's
// commands: tgserver on loopback with its engine, node ROOM101 running its
// engine here with the drivers' library, and a fake Sunrise sign on the
// node's COM1 (a pty) that reads each program as the sign does
// (sign_protocols.h). The node's clock is fake and moves with its waits.
//
// Twenty alerts of three hundred characters each are launched: the sign's
// one frame of 6,000 bytes cannot hold them all. Every text on the sign is
// whole (its head and its tail on one page), the texts it shows are the
// newest ones, and the newest is among them: no text is cut in its middle
// to fill the frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/sign_road.h"
#include "tests/server/server_harness.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_serial_sign.h"
#include "tests/support/sign_protocols.h"

namespace {

using testsupport::SignProtocol;

constexpr int kAlerts = 20;

std::string head(int i) {
    char t[16];
    std::snprintf(t, sizeof t, "S%02d BEGIN", i);
    return t;
}
std::string tail(int i) {
    char t[16];
    std::snprintf(t, sizeof t, "S%02d END", i);
    return t;
}
// Three hundred characters: the head, words (some beyond ASCII), the tail.
std::string alert_text(int i) {
    std::string text = head(i) + " ";
    const std::string words = "EVACUATE WING " + std::string(1, char('A' + i)) +
                              " BY THE NORTH STAIRS, NOT THE CAF\xC3\x89 LIFT. ";
    while (text.size() + words.size() + tail(i).size() < 300) text += words;
    text.resize(300 - tail(i).size() - 1, '.');
    return text + " " + tail(i);
}

class SunriseProgramRoad : public roadtest::LineRoad {
  protected:
    std::string story() { return sign_story(sign_); }

    SignProtocol sign_{SignProtocol::Family::sunrise, 0x02};
};

TEST_F(SunriseProgramRoad, EveryTextOnTheSignIsWholeAndTheNewestAreShown) {
    line_ = std::make_unique<roadtest::DeviceLine>(
        1, root.file("com1"), roadtest::fake_signs(sign_.splitter(), sign_.responder()));
    enginetest::write_config(line_->config_line());
    add_lobby_sign(roadtest::kSigns[5], *line_);
    platform::clock_set_fake(1'797'260'645);
    clock_ = std::make_unique<testsupport::ClockDriver>([this] { return line_->idle(); }, 500,
                                                        testsupport::ClockDriver::Pauses::whole);
    serve_and_sync();
    settle([&] { return line_->idle(); });

    for (int i = 0; i < kAlerts; ++i) {
        const std::string name = head(i).substr(0, 3);
        tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", name, "--text",
              alert_text(i)});
        tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", name});
    }
    ASSERT_TRUE(testsupport::eventually([&] { return sign_.shows(tail(kAlerts - 1)); })) << story();
    settle([&] { return line_->idle(); });

    // Each text whole or not there; those there the newest.
    int shown = 0;
    for (int i = kAlerts - 1; i >= 0; --i) {
        const bool h = sign_.shows(head(i)), t = sign_.shows(tail(i));
        EXPECT_EQ(h, t) << "alert " << i << " cut\n" << story();
        EXPECT_EQ(sign_.pages_showing(head(i)), sign_.pages_showing(tail(i))) << i << "\n"
                                                                              << story();
        if (h && t) {
            EXPECT_EQ(shown, kAlerts - 1 - i) << "alert " << i << " shown, a newer one not\n"
                                              << story();
            ++shown;
        }
    }
    EXPECT_GT(shown, 1) << story();
    EXPECT_LT(shown, kAlerts) << "the frame was to be too small for them all\n" << story();
    EXPECT_TRUE(sign_.faults().empty()) << story();
}

}  // namespace
