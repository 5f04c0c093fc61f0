// Reversible keyed text scrambler: turns a text of any bytes into a text of
// letters and digits and back. The server runs the same transformation, so
// the code tables and the alphabet order must never change.
//
// Threads: any; pure functions over their arguments, apart from the hash-cache
// switch, which is atomic.
#pragma once

#include <cstdint>

// unscramble_text's result for a text that is not a valid scramble under the
// given key (the value -1 as a pointer). Never pass it to free().
inline char* const UNSCRAMBLE_INVALID = reinterpret_cast<char*>(~uintptr_t{0});

// Scrambles a NUL-terminated text with a non-empty key. Gives a new text
// (free() it) of letters and digits, or nullptr when memory runs out or the
// key is missing or empty.
char* scramble_text(const char* text, const char* key);

// Restores a text made by scramble_text with the same key. Gives a new text
// (free() it), UNSCRAMBLE_INVALID when the text is not a valid scramble under
// this key (or the key is missing or empty), nullptr when memory runs out.
char* unscramble_text(const char* text, const char* key);

// Tests: with false, every hash runs from the buffer's start, without the
// snapshots that let a step resume after the fills it did not change (the
// result must be the same either way). Default true.
void scrambler_use_hash_cache(bool use);

// Hands this scrambler to the system layer (SystemScrambleMessage), which
// cannot call upwards. Every program that scrambles or restores node texts
// calls it once at start; harmless to repeat.
void scrambler_register_system();
