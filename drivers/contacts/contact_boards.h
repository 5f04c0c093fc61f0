// The serial contact boards: the relay board and the contact output board,
// which take one frame with the bits of all their outputs, and the contact
// input board, which sends a block with the bits of its outputs and inputs
// whenever it reports. The engine picks the board's outputs and reads its
// inputs; these are its frames and blocks, reached through the driver table
// (drivers.cpp registers them).
//
// Threads: any thread; the functions read only what they are handed.
#pragma once

#include "engine/state/device_drivers.h"

struct _hardware;

// The frame that sets the outputs of the board the device is on to `bits`
// (the low 8 bits): "!0S" and the bits for a relay board, "!IO" and the bits
// twice for a contact output board. Its length, or 0 when it does not fit in
// `size` (nothing is then sent).
int contact_board_frame(const _hardware* device, int bits, unsigned char* frame, int size);

// What the bytes a contact input board sent so far amount to: a first byte
// other than "!" cannot start a block, five bytes starting "!IO" are one
// (`block`, when given, gets its output bits, the fourth byte, and input
// bits, the fifth), five others are no block.
InputFrame contact_board_input(const unsigned char* data, int count, ContactBoardBlock* block);
