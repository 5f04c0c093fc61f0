// A Color Cell sign on a node, from the operator's command: tgserver on
// loopback with its engine, node ROOM101 running its engine here with the
// drivers' library, and a fake Color Cell sign on the node's COM1 (a pty)
// that notes every byte with the node's time when it came. The node's
// clock is fake and moves with its waits (its pacing runs whole), so the
// gaps between the bytes are the node's own.
//
// The server's engine hands the sign's text to the node that owns the sign,
// which writes it on the sign's line one byte every 200 ms as the sign takes
// them: the launched alert comes in its Color Cell text (its start byte, TAB,
// the slot's digit, SO, its codes, the text, EOT, the slots to run, CR), each
// byte at least 200 ms of the node's time after the one before.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/sign_road.h"
#include "tests/server/server_harness.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_serial_sign.h"

namespace {

constexpr char SOH = 0x01, TAB = 0x09, SO = 0x0E, EOT = 0x04, CR = 0x0D;
constexpr int64_t kGapMs = 200;
// As the operator types it; the sign takes its letters beyond ASCII as
// their nearest ASCII letters.
const char kAlert[] = "FIRE IN HALL B: LEAVE BY THE CAF\xC3\x89 DOOR";
const char kShown[] = "FIRE IN HALL B: LEAVE BY THE CAFE DOOR";

// The sign's line: every byte with the node's time it came at.
class ColorCellLine {
  public:
    roadtest::TerminalServer::Serve fakes() {
        return [this](int fd) -> std::unique_ptr<testsupport::LineFake> {
            return std::make_unique<testsupport::FakeSerialSign>(
                fd, [](const std::string& pending) { return pending.empty() ? 0 : 1; },
                [this](const std::string& byte) {
                    std::lock_guard g(lock_);
                    bytes_ += byte;
                    at_.push_back(platform::clock_monotonic_ms());
                    return std::string();
                });
        };
    }
    std::string bytes() const {
        std::lock_guard g(lock_);
        return bytes_;
    }
    std::vector<int64_t> at() const {
        std::lock_guard g(lock_);
        return at_;
    }

  private:
    mutable std::mutex lock_;
    std::string bytes_;
    std::vector<int64_t> at_;
};

class ColorCellRoad : public roadtest::LineRoad {
  protected:
    std::string story() {
        return "bytes: " + testsupport::spelled_out(sign_.bytes()) + "\nserver:\n" + server_.log() +
               "\nnode:\n" + node_log();
    }

    ColorCellLine sign_;
};

TEST_F(ColorCellRoad, TheNodeWritesTheLaunchedTextOnItsLinePaced) {
    line_ = std::make_unique<roadtest::DeviceLine>(1, root.file("com1"), sign_.fakes());
    enginetest::write_config(line_->config_line());
    std::vector<std::string> sets = line_->record_fields();
    add_device("COLOR-CELL", "LOBBY", sets);
    platform::clock_set_fake(1'797'260'645);
    clock_ = std::make_unique<testsupport::ClockDriver>([this] { return line_->idle(); }, 500,
                                                        testsupport::ClockDriver::Pauses::whole);
    serve_and_sync();
    settle([&] { return line_->idle(); });

    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text", kAlert});
    tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    // The text, then the end of its run: EOT, the slots' digits, CR.
    const auto whole = [&] {
        const std::string b = sign_.bytes();
        const size_t at = b.find(kShown);
        return at != std::string::npos && b.find(CR, at) != std::string::npos;
    };
    ASSERT_TRUE(testsupport::eventually(whole)) << story();
    settle([&] { return line_->idle(); });

    const std::string b = sign_.bytes();
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b[0], SOH) << story();
    // The alert's text: its start byte, TAB, the slot's digit and SO, its
    // speed, font and colour codes before it; EOT, the digits of the slots
    // it runs and CR after it.
    const size_t text = b.find(kShown);
    const size_t tab = b.rfind(TAB, text);
    ASSERT_NE(tab, std::string::npos) << story();
    ASSERT_GE(tab, 1u) << story();
    EXPECT_EQ(b[tab - 1], SOH) << story();
    ASSERT_LT(tab + 3, text) << story();
    EXPECT_TRUE(b[tab + 1] >= '0' && b[tab + 1] <= '9') << story();
    EXPECT_EQ(b[tab + 2], SO) << story();
    for (size_t i = tab + 3; i < text; ++i) {
        const char c = b[i];
        if (c == 0x02 || c == 0x15) {  // speed and colour, each with its letter
            ++i;
            continue;
        }
        EXPECT_TRUE(c >= 0x10 && c <= 0x13) << "byte " << i << "\n" << story();  // a font
    }
    size_t end = text + std::string(kShown).size();
    // The formatting's codes may follow the text (a font, a colour).
    while (end < b.size() && b[end] != EOT) ++end;
    ASSERT_LT(end, b.size()) << story();
    size_t digits = end + 1;
    while (digits < b.size() && b[digits] >= '0' && b[digits] <= '9') ++digits;
    EXPECT_GT(digits, end + 1) << story();
    ASSERT_LT(digits, b.size()) << story();
    EXPECT_EQ(b[digits], CR) << story();

    // Paced: each byte at least 200 ms of the node's time after the one
    // before it.
    const std::vector<int64_t> at = sign_.at();
    ASSERT_EQ(at.size(), b.size());
    for (size_t i = 1; i < at.size(); ++i)
        ASSERT_GE(at[i] - at[i - 1], kGapMs) << "byte " << i << " of " << at.size() << "\n"
                                             << story();
}

}  // namespace
