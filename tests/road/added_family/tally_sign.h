// The tally sign: a serial sign family that only the tests know, added as a
// module of its own (tally_sign.cpp), with a kind of its own that no table
// of the product holds. The added-family road test links it into its own
// program (the node) and into its own builds of tgserver and
// tgserver-engine, as a family module is linked into the product's.
//
// Its frames: STX, the sign's address in two hex digits, the text with every
// control byte escaped (ESC and the byte XOR 0x40), ETX and an XOR check of
// the address and text bytes in two hex digits.
//
// Threads: the node's banner thread writes what the module was handed; the
// test's thread reads it.
#pragma once

#include <string>
#include <vector>

namespace tally {

inline constexpr const char* kCode = "TALLY SIGN";
inline constexpr int kAddress = 0x1A;
inline constexpr int kSpeed = 4800;

// The kind index the module's registration got (0: refused).
int kind();
// The frame of a text to the sign at an address.
std::string frame(int address, const std::string& text);

// What the module was handed and saw of its device, in this process.
struct Handed {
    std::vector<std::string> texts;  // each record's text, in order
    int speed = -1;                  // the device's line speed at its last record
    bool lines = false;              // the engine kept its slot lines
    bool watched = false;            // the server watches its connection
};
Handed handed();
void forget();

}  // namespace tally
