// The building blocks of TAP, the alphanumeric paging protocol that paging
// terminals speak over a serial line: the log-on sequence, one page block
// with its checksum, the terminal's acknowledgement, the checksum test of a
// received block and two field readers of received blocks.
//
// A block is STX, pager id, CR, text, CR, ETX, three checksum characters and
// CR. The checksum is the 16-bit sum of the block's characters from STX
// through ETX, each added as a signed byte; its bits 8-11, 4-7 and 0-3, each
// added to '0', are the three characters. A block being built counts a
// doubled backslash once; the test of a received block counts every
// character, as the published standard sums it.
//
// Threads: the block builders and readers serve any thread. TAPProtocolGetAck
// waits on the process-wide time-out of foundation/timeouts.h, so it runs only
// on the one thread of a process that runs its node work (the banner thread in
// tgsign).
#pragma once

inline constexpr int kTAPMaxText = 256;
// STX, CR, CR, ETX, three checksum characters, CR and the closing NUL.
inline constexpr int kTAPFraming = 9;

// ESC "PG1" CR and a NUL: six bytes.
void TAPProtocolLoginString(char* buffer);

// Builds the block for the pager id and text into output (output_size bytes,
// NUL-terminated), with at most min(text_limit, 256) characters of the text,
// fewer when the output cannot hold them. Answers the text limit used
// (min(text_limit, 256)), not the length of the text; -1 with an empty output
// when the output cannot hold the pager id and the framing.
int TAPProtocolBuildBlock(char* output, int output_size, int text_limit, const char* pager_id,
                          const char* text);

// The checksum of a received block from its first STX (or its start) to its
// end, every character counted. Writes the three characters, CR and a NUL into
// work (5 bytes) and answers 1 when they equal the first four characters of
// checksum, else 0.
int TAPProtocolCheckSum(const char* block, const char* checksum, char* work);

// Reads the terminal's answer byte by byte from the serial port into buffer
// (size bytes, at most size - 2 stored, NUL-terminated) for up to 5 seconds
// of silence: 0 ACK, 1 NAK, 2 the rule violation CR RS CR (logged; also when
// ACK follows), 3 time-out. A stop request of the banner thread ends the thread.
int TAPProtocolGetAck(char* buffer, int size, int unused, int port);

// Copies the input up to its first CR (ReadField) or ETX (ReadBlockText), at
// most output_size - 1 characters, NUL-terminated. Answers the position
// after the CR or ETX, or where the copy stopped.
const char* TAPProtocolReadField(char* output, const char* input, int output_size);
const char* TAPProtocolReadBlockText(char* output, const char* input, int output_size);
