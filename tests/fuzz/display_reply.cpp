// Fuzz target: the display replies read by the display control drivers that
// have their readers apart: the Samsung MDC acknowledgement and the LG reply.
#include <string>

#include "drivers/media/display_control.h"
#include "foundation/log.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::private_root();
    log_set_suppressed(1);
    if (size < 1 || size > 4096) return 0;
    const std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);
    const int value = display::samsung_mdc_data(data[0], reinterpret_cast<const unsigned char*>(reply.data()),
                                                int(reply.size()));
    FUZZ_CHECK(value >= -1 && value <= 255);
    const std::string lg = display::lg_reply(reply);
    FUZZ_CHECK(lg.size() <= reply.size() + 1);
    return 0;
}
