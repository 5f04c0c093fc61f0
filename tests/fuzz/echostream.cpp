// Fuzz target: the EchoStream receivers' packets and information lines. The
// input is a packet as the receiver sends it, decoded message by message
// (an aggregated packet walks its index) and checked, and the same bytes as
// a "T" or "B" information line.
#include <string>

#include "drivers/contacts/inovonics.h"
#include "foundation/log.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::private_root();
    log_set_suppressed(1);
    if (size > 4096) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto* packet = reinterpret_cast<const unsigned char*>(bytes.data());
    int index = 0;
    for (int round = 0; round < 256; ++round) {
        const int before = index;
        unsigned char id[4];
        int button = 0, status = 0, msg_class = 0;
        const int r = InovonicsEchostreamDecode(nullptr, &index, packet, id, &button, &status,
                                                int(size), &msg_class);
        FUZZ_CHECK(index >= 0 && index <= int(size));
        if (r != 1 || index <= 0 || index <= before) break;
    }
    InovonicsCheckSum(packet, int(size));
    int o[7];
    InovonicsDecodeInformation(bytes.c_str(), &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6],
                               int(size));
    return 0;
}
