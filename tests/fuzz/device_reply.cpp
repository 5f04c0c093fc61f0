// Fuzz target: HardwareWaitFor and HardwareWaitUpTo, the readers that collect
// a device's reply. The first parts of the input are the expected text and
// two stop texts; the rest is the reply arriving on the device's port.
#include <cstring>
#include <string>

#include "engine/hardware/device_reply.h"
#include "foundation/log.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/fuzz/socket_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::private_root();
    log_set_suppressed(1);
    if (size > 8192) return 0;
    fuzz::Reader in{data, size};
    const uint8_t mode = in.byte();
    const std::string expected = in.text();
    const std::string stop1 = in.text();
    const std::string stop2 = in.text();
    const std::string reply = in.rest();
    const int size_given = 1 + mode % 64;
    {
        fuzz::SocketInput port(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
        if (port.fd() < 0) return 0;
        char buffer[80];
        std::memset(buffer, 'x', sizeof buffer);
        HardwareWaitForEveryOffset(mode & 0x80 ? 1 : 0);
        const int r = HardwareWaitFor(port.fd(), nullptr, expected.c_str(),
                                      stop1.empty() ? nullptr : stop1.c_str(),
                                      stop2.empty() ? nullptr : stop2.c_str(), buffer, size_given, 1);
        HardwareWaitForEveryOffset(0);
        FUZZ_CHECK(r >= -1 && r <= 1);
        FUZZ_CHECK(buffer[size_given] == 'x');
        FUZZ_CHECK(std::memchr(buffer, 0, size_t(size_given)) != nullptr);
    }
    {
        fuzz::SocketInput port(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
        if (port.fd() < 0) return 0;
        char buffer[80];
        std::memset(buffer, 'x', sizeof buffer);
        const int r = HardwareWaitUpTo(port.fd(), buffer, size_given, 0, 1);
        FUZZ_CHECK(r >= -1 && r <= size_given);
        FUZZ_CHECK(buffer[size_given] == 'x');
    }
    return 0;
}
