// Fuzz target: the monitor datagram parser (compiled on its own, without the
// Qt windows). A datagram it accepts formats again and parses back to the
// same message.
#include <string>

#include "desktop/monitor_link.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"

using desktop::MonitorMessage;
using desktop::monitor_format;
using desktop::monitor_parse;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::private_root();
    const std::string datagram(reinterpret_cast<const char*>(data), size);
    MonitorMessage message;
    if (!monitor_parse(datagram, message)) return 0;
    std::string formatted;
    FUZZ_CHECK(monitor_format(message, formatted));
    MonitorMessage again;
    FUZZ_CHECK(monitor_parse(formatted, again));
    FUZZ_CHECK(again.name == message.name && again.wparam == message.wparam &&
               again.lparam == message.lparam);
    return 0;
}
