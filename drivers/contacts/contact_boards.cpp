// The serial contact boards' frames and blocks (see contact_boards.h).
#include "drivers/contacts/contact_boards.h"

#include <cstring>

#include "database/tables/devices/device_kinds.h"
#include "engine/hardware/hardware_list.h"

namespace {

// A block: its head, then the output bits and the input bits.
constexpr char kBlockHead[] = "!IO";
constexpr int kHeadLength = 3;
constexpr int kBlockLength = kHeadLength + 2;
// The relay board's frame head; its bits follow once.
constexpr char kRelayHead[] = "!0S";

}  // namespace

int contact_board_frame(const _hardware* device, int bits, unsigned char* frame, int size) {
    if (!device || !frame) return 0;
    const auto bit_byte = static_cast<unsigned char>(bits);
    const bool relay = int(device->kind) == kinds::wired_relay_out;
    const int length = relay ? kHeadLength + 1 : kBlockLength;
    if (size < length) return 0;
    std::memcpy(frame, relay ? kRelayHead : kBlockHead, kHeadLength);
    frame[kHeadLength] = bit_byte;
    if (!relay) frame[kHeadLength + 1] = bit_byte;
    return length;
}

InputFrame contact_board_input(const unsigned char* data, int count, ContactBoardBlock* block) {
    if (count <= 0) return InputFrame::more;
    if (data[0] != kBlockHead[0]) return InputFrame::drop_first;
    if (count < kBlockLength) return InputFrame::more;
    if (std::memcmp(data, kBlockHead, kHeadLength) != 0) return InputFrame::reset;
    if (block) {
        block->outputs = data[kHeadLength];
        block->inputs = data[kHeadLength + 1];
    }
    return InputFrame::complete;
}
