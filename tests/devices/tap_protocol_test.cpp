// TAP by hand: the log-on sequence, page blocks and their checksums, the
// field readers, and the acknowledgement read from a fake terminal on a pty
// opened as COM1 (time on the fake clock).
#include "devices/tap_protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "foundation/config.h"
#include "foundation/serial.h"
#include "platform/clock.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_tap_terminal.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_root.h"

namespace {

std::string block(int output_size, int limit, const char* id, const std::string& text,
                  int* used = nullptr) {
    std::string out(size_t(output_size), '\x7f');
    const int r = TAPProtocolBuildBlock(out.data(), output_size, limit, id, text.c_str());
    if (used) *used = r;
    return std::string(out.c_str());
}

TEST(TAPProtocol, LogOnIsSixBytes) {
    char buffer[8];
    std::memset(buffer, 0x7f, sizeof buffer);
    TAPProtocolLoginString(buffer);
    EXPECT_EQ(std::string(buffer, 6), std::string("\x1bPG1\r\0", 6));
    EXPECT_EQ(buffer[6], 0x7f);
}

TEST(TAPProtocol, ABlockCarriesItsChecksum) {
    int used = 0;
    // 02 '1234' 0D 'HI' 0D 03 sums to 0x17A: "1", "7", ":".
    EXPECT_EQ(block(300, 256, "1234", "HI", &used),
              "\x02"
              "1234\rHI\r\x03"
              "17:\r");
    EXPECT_EQ(used, 256);
    char work[5];
    const std::string b = block(300, 256, "1234", "HI");
    EXPECT_EQ(TAPProtocolCheckSum(b.substr(0, b.size() - 4).c_str(), "17:\r", work), 1);
    EXPECT_STREQ(work, "17:\r");
    EXPECT_EQ(TAPProtocolCheckSum(b.substr(0, b.size() - 4).c_str(), "17;\r", work), 0);
}

// The sum the three checksum characters of a built block carry.
int block_sum(const std::string& b) {
    const char* c = b.c_str() + b.size() - 4;
    return ((c[0] - 0x30) << 8) | ((c[1] - 0x30) << 4) | (c[2] - 0x30);
}

TEST(TAPProtocol, ADoubledBackslashCountsOnceInTheBlockAndTwiceInTheTest) {
    const std::string one = block(300, 256, "1", "A\\B");
    const std::string two = block(300, 256, "1", "A\\\\B");
    ASSERT_NE(two.find("A\\\\B"), std::string::npos);  // both stay in the block
    EXPECT_EQ(block_sum(two), block_sum(one));
    // The test of a received block counts the second backslash: 0x5C more.
    char work[5];
    const std::string body = two.substr(0, two.size() - 4);
    EXPECT_EQ(TAPProtocolCheckSum(body.c_str(), two.c_str() + two.size() - 4, work), 0);
    const int tested = ((work[0] - 0x30) << 8) | ((work[1] - 0x30) << 4) | (work[2] - 0x30);
    EXPECT_EQ(tested - block_sum(two), 0x5C);
    // Three in a row are a pair and one more; four are two pairs.
    EXPECT_EQ(block_sum(block(300, 256, "1", "A\\\\\\B")), block_sum(one) + 0x5C);
    EXPECT_EQ(block_sum(block(300, 256, "1", "A\\\\\\\\B")), block_sum(one) + 0x5C);
}

TEST(TAPProtocol, TheTextIsCutAndTheOutputBounded) {
    const std::string text(300, 'x');
    int used = 0;
    const std::string b = block(300, 400, "1234", text, &used);
    EXPECT_EQ(used, 256);
    EXPECT_EQ(b.size(), 1 + 4 + 1 + 256 + 1 + 1 + 3 + 1u);
    EXPECT_EQ(b.find(std::string(257, 'x')), std::string::npos);
    // A smaller limit is kept, and answered rather than the text's length.
    EXPECT_EQ(block(300, 10, "1234", "HI", &used).size(), 1 + 4 + 1 + 2 + 6u);
    EXPECT_EQ(used, 10);
    // A small output takes what text fits; a pager id that cannot fit with
    // the framing is refused with an empty output.
    EXPECT_EQ(block(20, 256, "1234", text, &used).size(), 19u);
    EXPECT_EQ(block(12, 256, "1234", "HI", &used), "");
    EXPECT_EQ(used, -1);
    EXPECT_EQ(block(13, 256, "1234", "HI", &used).size(), 12u);  // no room for text
}

TEST(TAPProtocol, FieldReadersStopAtTheirCharacter) {
    const char input[] =
        "1234\rHELLO\x03"
        "17:\r";
    char out[8];
    const char* p = TAPProtocolReadField(out, input, sizeof out);
    EXPECT_STREQ(out, "1234");
    EXPECT_EQ(p, input + 5);
    p = TAPProtocolReadBlockText(out, p, sizeof out);
    EXPECT_STREQ(out, "HELLO");
    EXPECT_STREQ(p, "17:\r");
    // A field longer than the output stops where the copy stopped.
    char small[4];
    p = TAPProtocolReadField(small, input, sizeof small);
    EXPECT_STREQ(small, "123");
    EXPECT_EQ(p, input + 3);
    p = TAPProtocolReadField(out, "END", sizeof out);
    EXPECT_STREQ(out, "END");
    EXPECT_STREQ(p, "");
}

class TAPTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        root.write("tollgar.cfg", "COM1_DEVICE " + line.port_path() + "\n");
        config_set_file(root.file("tollgar.cfg").c_str());
        platform::clock_set_fake(1'797'260'645);
        char name[16];
        port = commport_open(0, name);
        ASSERT_GE(port, 0);
    }
    void TearDown() override {
        commport_close(port);
        platform::clock_use_real();
        config_set_file(nullptr);
    }
    // Sends a block, then reads the answer. Given the terminal, the clock
    // moves with the reader's waits once the terminal has answered (a
    // ClockDriver); without it the clock stands and only an answer ends the wait.
    int exchange(char* answer, int size, const testsupport::FakeTapTerminal* timed = nullptr) {
        const std::string b = block(300, 256, "1234", "HI");
        EXPECT_EQ(commport_write(port, b.data(), int(b.size())), 0);
        std::optional<testsupport::ClockDriver> clock;
        if (timed) clock.emplace([timed] { return timed->idle(); });
        return TAPProtocolGetAck(answer, size, 0, port);
    }
    testsupport::TempRoot root;
    testsupport::PtyPair line;
    int port = -1;
};

TEST_F(TAPTerminal, AcknowledgementsByAnswer) {
    using A = testsupport::FakeTapTerminal::Answer;
    testsupport::FakeTapTerminal terminal(line);
    terminal.script({A::ack, A::nak, A::violation_then_ack});
    char answer[32];
    EXPECT_EQ(exchange(answer, sizeof answer), 0);
    EXPECT_EQ(exchange(answer, sizeof answer), 1);
    // The rule violation wins even though ACK follows.
    EXPECT_EQ(exchange(answer, sizeof answer), 2);
    EXPECT_STREQ(answer, "\r\x1E\r");
    ASSERT_EQ(terminal.blocks().size(), 3u);
    EXPECT_EQ(terminal.blocks()[0],
              "\x02"
              "1234\rHI\r\x03"
              "17:\r");
    char rest[8];
    while (commport_read(port, rest, sizeof rest) > 0) {
    }
    // A silent terminal: 5 seconds without a byte.
    terminal.script({A::none});
    EXPECT_EQ(exchange(answer, sizeof answer, &terminal), 3);
}

TEST_F(TAPTerminal, ASmallBufferStillSeesTheAck) {
    using A = testsupport::FakeTapTerminal::Answer;
    testsupport::FakeTapTerminal terminal(line);
    terminal.script({A::ack});
    char answer[2];
    EXPECT_EQ(exchange(answer, sizeof answer), 0);  // read and tested, not stored
    EXPECT_STREQ(answer, "");
}

}  // namespace
