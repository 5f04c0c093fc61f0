// Fuzz target: a paging terminal's answers. The first part of the input is
// the terminal's answer arriving on its port, read by TAPProtocolGetAck; the
// rest is a received block read by the TAP field readers and checked with
// TAPProtocolCheckSum. Nothing is written past the buffers given.
#include <cstring>
#include <string>

#include "devices/tap_protocol.h"
#include "foundation/log.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/fuzz/socket_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::private_root();
    log_set_suppressed(1);
    if (size > 8192) return 0;
    fuzz::Reader in{data, size};
    const std::string answer = in.text();
    const std::string block = in.rest();
    {
        fuzz::SocketInput port(reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
        if (port.fd() >= 0) {
            char buffer[48];
            std::memset(buffer, 'x', sizeof buffer);
            const int r = TAPProtocolGetAck(buffer, 32, 0, port.fd());
            FUZZ_CHECK(r >= 0 && r <= 3);
            FUZZ_CHECK(std::memchr(buffer, 0, 32) != nullptr && buffer[32] == 'x');
        }
    }
    const char* p = block.c_str();
    const char* end = p + std::strlen(p);
    for (int i = 0; i < 16 && p < end; ++i) {
        char field[24];
        std::memset(field, 'x', sizeof field);
        const char* next = (i % 2 ? TAPProtocolReadBlockText : TAPProtocolReadField)(field, p, 16);
        FUZZ_CHECK(next >= p && next <= end);
        FUZZ_CHECK(std::memchr(field, 0, 16) != nullptr && field[16] == 'x');
        if (next == p) break;
        p = next;
    }
    char work[5];
    TAPProtocolCheckSum(block.c_str(), block.c_str(), work);
    return 0;
}
