// TAP paging protocol primitives (see tap_protocol.h).
#include "devices/tap_protocol.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/banner_waits.h"
#include "foundation/log.h"
#include "foundation/serial.h"
#include "foundation/timeouts.h"
#include "platform/wait.h"

namespace {

constexpr char STX = 0x02, ETX = 0x03, ACK = 0x06, NAK = 0x15, RS = 0x1E, ESC = 0x1B, CR = 0x0D;
constexpr int kAckSeconds = 5;
constexpr int kSliceMs = 200;  // the time-out counts whole seconds

// Adds one character as a signed byte, in 16 bits.
uint16_t add(uint16_t sum, char c) {
    return uint16_t(sum + int(static_cast<signed char>(c)));
}

void checksum_text(uint16_t sum, char* out) {
    out[0] = char(0x30 + ((sum >> 8) & 0x0F));
    out[1] = char(0x30 + ((sum >> 4) & 0x0F));
    out[2] = char(0x30 + (sum & 0x0F));
}

enum class Byte { came, quiet, gone };

// One byte of the terminal's answer, waiting at most one slice for it.
Byte read_byte(int port, char* byte) {
    const int r = banner_wait_ready(port, platform::WaitOn::readable, kSliceMs);
    if (r == 0) return Byte::quiet;
    if (r != 1) return Byte::gone;
    if (commport_read(port, byte, 1) == 1) return Byte::came;
    // Readable without a queued byte: a byte that came just now, or a line
    // that hung up (which would otherwise wake the wait again and again).
    ssize_t n;
    do {
        n = ::read(port, byte, 1);
    } while (n < 0 && errno == EINTR);
    if (n == 1) return Byte::came;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Byte::quiet : Byte::gone;
}

const char* read_until(char* output, const char* input, int size, char end) {
    int n = 0;
    const char* p = input;
    while (*p && *p != end && n < size - 1) output[n++] = *p++;
    if (size > 0) output[n] = 0;
    return *p == end ? p + 1 : p;
}

}  // namespace

void TAPProtocolLoginString(char* buffer) {
    const char login[] = {ESC, 'P', 'G', '1', CR, 0};
    std::memcpy(buffer, login, sizeof login);
}

int TAPProtocolBuildBlock(char* output, int output_size, int text_limit, const char* pager_id,
                          const char* text) {
    const int limit = text_limit < kTAPMaxText ? text_limit : kTAPMaxText;
    if (!output || output_size < 1) return -1;
    output[0] = 0;
    const int id_length = pager_id ? int(std::strlen(pager_id)) : 0;
    // The block never runs past the caller's buffer: the pager id and the
    // framing must fit, the text takes what room is left.
    if (id_length + kTAPFraming > output_size) return -1;
    int room = output_size - kTAPFraming - id_length;
    if (room > limit) room = limit;
    int text_length = text ? int(strnlen(text, size_t(room > 0 ? room : 0))) : 0;

    int n = 0;
    output[n++] = STX;
    if (id_length) std::memcpy(output + n, pager_id, size_t(id_length));
    n += id_length;
    output[n++] = CR;
    if (text_length) std::memcpy(output + n, text, size_t(text_length));
    n += text_length;
    output[n++] = CR;
    output[n++] = ETX;

    uint16_t sum = 0;
    bool skipped_pair = false;
    for (int i = 0; i < n; ++i) {
        // A doubled backslash counts once: the second of each pair is skipped.
        if (output[i] == '\\' && i > 0 && output[i - 1] == '\\' && !skipped_pair) {
            skipped_pair = true;
            continue;
        }
        skipped_pair = false;
        sum = add(sum, output[i]);
    }
    checksum_text(sum, output + n);
    n += 3;
    output[n++] = CR;
    output[n] = 0;
    return limit;
}

int TAPProtocolCheckSum(const char* block, const char* checksum, char* work) {
    const char* start = std::strchr(block, STX);
    if (!start) start = block;
    uint16_t sum = 0;
    for (const char* p = start; *p; ++p) sum = add(sum, *p);
    checksum_text(sum, work);
    work[3] = CR;
    work[4] = 0;
    return checksum && std::strncmp(work, checksum, 4) == 0 ? 1 : 0;
}

int TAPProtocolGetAck(char* buffer, int size, int, int port) {
    int count = 0;
    if (buffer && size > 0) buffer[0] = 0;
    TimeoutSetTimeout(kAckSeconds);
    const char violation[] = {CR, RS, CR, 0};
    for (;;) {
        char byte = 0;
        const Byte b = read_byte(port, &byte);
        if (b == Byte::gone) return 3;
        if (b == Byte::came) {
            if (buffer && count < size - 2) {
                buffer[count++] = byte;
                buffer[count] = 0;
            }
            if (buffer && std::strstr(buffer, violation)) {
                log_printf(3, 1, "",
                           "TAPProtocolGetAck() transaction violates a system rule, possible "
                           "invalid pager ID. (%s)",
                           buffer);
                return 2;
            }
            TimeoutRestartTimeout();
            if (byte == ACK) return 0;
            if (byte == NAK) return 1;
        }
        if (TimeoutCheckTimeout(port) == 2) return 3;
    }
}

const char* TAPProtocolReadField(char* output, const char* input, int output_size) {
    return read_until(output, input, output_size, CR);
}

const char* TAPProtocolReadBlockText(char* output, const char* input, int output_size) {
    return read_until(output, input, output_size, ETX);
}
