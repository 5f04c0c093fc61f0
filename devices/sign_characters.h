// How every sign driver writes a letter beyond ASCII. The records hold
// texts in Windows-1252 (foundation/code_page.h); a sign shows a byte
// 0x80-0xFF as its family's own code for the character when the family has
// one (the Alpha and Prolite columns of sign_extended_char_table), else as
// the character's nearest ASCII letters ("E" for E acute, "ss" for sharp s,
// "o" for the degree sign). So no letter is dropped, and no byte of 0x80 and
// above, which some families take as a command (an RCD sign's time and
// colour bytes), reaches a sign unless the family's own code puts it there.
//
// Threads: any; pure functions over their arguments and constant tables.
#pragma once

#include <string>
#include <string_view>

// A family's hook: its own code for a byte 0x80-0xFF, empty or null when it
// has none. A null hook: the family has no codes.
using SignFamilyCode = const char* (*)(unsigned char byte);

// How the family writes the byte: null for a byte below 0x80 (the caller's
// own), else never empty and never a byte outside 0x20-0x7E but the
// family's own code.
const char* sign_extended_text(unsigned char byte, SignFamilyCode family);

// The hooks of the families with codes.
const char* sign_extended_alpha(unsigned char byte);
const char* sign_extended_prolite(unsigned char byte);

// A whole text, every byte 0x80-0xFF written so, the other bytes as they are.
std::string sign_text_extended(std::string_view text, SignFamilyCode family);
