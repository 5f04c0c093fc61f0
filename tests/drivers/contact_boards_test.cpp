// The serial contact boards' frames and blocks: the output frame of each
// board for its bits, refused when it does not fit, and the framing of what
// an input board sends, a byte at a time as the reader gathers it, with the
// bits of a complete block.
#include "drivers/contacts/contact_boards.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/hardware/hardware_list.h"
#include "tests/drivers/drivers_fixture.h"
#include "tests/support/fake_tcp_unit.h"

namespace {

class ContactBoards : public driverstest::DriversTest {};

std::string framed(const _hardware* device, int bits, int size = 16) {
    unsigned char frame[16] = {};
    const int length = contact_board_frame(device, bits, frame, size);
    return std::string(reinterpret_cast<const char*>(frame), size_t(length));
}

TEST_F(ContactBoards, EachBoardTakesItsOwnFrameOfTheBits) {
    _hardware* relay = add(devicetest::record("WIRED DR  ", "ROOM101", "RELAY"), 1);
    _hardware* board = add(devicetest::record("WIRED CC O", "ROOM101", "OUT1"), 2);
    EXPECT_EQ(framed(relay, 0x04), std::string("!0S\x04"));
    EXPECT_EQ(framed(board, 0x09), std::string("!IO\x09\x09"));
    EXPECT_EQ(framed(board, 0), std::string("!IO") + '\0' + '\0');
    // Only the low eight bits are the board's.
    EXPECT_EQ(framed(relay, 0x1FF), std::string("!0S\xFF"));
    // A frame that does not fit is not made: nothing would go out cut.
    EXPECT_EQ(framed(board, 0x09, 4), "");
    EXPECT_EQ(framed(relay, 0x04, 3), "");
}

TEST(ContactBoardInput, BlocksAreFramedByteByByte) {
    const auto u = [](const std::string& s) {
        return reinterpret_cast<const unsigned char*>(s.data());
    };
    EXPECT_EQ(contact_board_input(u("x"), 1, nullptr), InputFrame::drop_first);
    EXPECT_EQ(contact_board_input(u(""), 0, nullptr), InputFrame::more);
    EXPECT_EQ(contact_board_input(u("!IO"), 3, nullptr), InputFrame::more);
    EXPECT_EQ(contact_board_input(u("!XYZW"), 5, nullptr), InputFrame::reset);
    ContactBoardBlock block;
    const std::string bytes = testsupport::contact_input_block(0x30, 0x05);
    EXPECT_EQ(contact_board_input(u(bytes), 4, &block), InputFrame::more);
    ASSERT_EQ(contact_board_input(u(bytes), 5, &block), InputFrame::complete);
    EXPECT_EQ(block.outputs, 0x30);
    EXPECT_EQ(block.inputs, 0x05);
}

}  // namespace
