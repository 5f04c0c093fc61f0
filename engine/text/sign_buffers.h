// The engine's sign text buffers, the bounded writes into them, and the
// wireless quick-configuration route of a device.
//
// Each buffer is 6000 bytes, NUL-terminated: the engine's own sign markup and
// plain text, which the formatting writes from its neutral items
// (sign_format.h). Every family keeps its own protocol's text in its module.
// Every append is bounded: text beyond the buffer is dropped, never written
// past it. The prepared flag is set only while a display step runs on buffers
// whose heads are already written, so that the formatting keeps them.
//
// The signs of the quick-configuration route keep their memory as it is and
// run no extra file; their families mark their frames for it.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The buffers, the quick-config switch
// and the prepared flag are process-wide plain globals without a lock.
#pragma once

#include <cstddef>
#include <string>

struct _hardware;

inline constexpr int SIGN_TEXT_SIZE = 6000;

struct SignTextBuffers {
    char markup[SIGN_TEXT_SIZE];
    char plain[SIGN_TEXT_SIZE];
};
SignTextBuffers& sign_text_buffers();
// 1 while a display step runs on buffers already filled (see above).
extern int sign_text_prepared;

// Bounded writes into one of the buffers (SIGN_TEXT_SIZE bytes with the NUL).
void sign_text_append(char* buffer, const char* text);
void sign_text_append_char(char* buffer, int c);
// A text that may hold control bytes, byte by byte.
void sign_text_append(char* buffer, const std::string& text);
void sign_text_set(char* buffer, const char* text);

// The wireless quick-configuration route: 1 when WIRELESS_QUICK_CONFIG (read
// once) is non-zero and the device's route is 1 to 5; 0 for a null device
// and for kind 153.
int BannerWirelessQuickConfig(const _hardware* device);
// Forgets the value read once (tests).
void sign_buffers_reset_config();

// "0" to "9", "A" to "F" for 0 to 15.
char BannerHexDigit(int value);

