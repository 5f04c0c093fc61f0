// Fuzz target: the POCSAG encoder's status answer, whose queue field the
// paging driver reads (POCSAGQueueCount). The input is the answer from its
// SOH ACK or SOH NAK on.
#include <string>

#include "drivers/paging/transmitter_paging.h"
#include "foundation/log.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::private_root();
    log_set_suppressed(1);
    if (size > 4096) return 0;
    const std::string reply(reinterpret_cast<const char*>(data), size);
    POCSAGQueueCount(nullptr, reply.c_str());
    return 0;
}
