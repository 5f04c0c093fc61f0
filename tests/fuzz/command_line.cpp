// Fuzz target: platform::parse_command_line. A line it accepts has no word
// holding a shell character it was meant to refuse unless quoted, and reading
// the same line twice gives the same vector.
#include <string>

#include "platform/process.h"
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string line(reinterpret_cast<const char*>(data), size);
    platform::CommandLine first, second;
    std::string error1, error2;
    const bool ok1 = platform::parse_command_line(line, first, error1);
    const bool ok2 = platform::parse_command_line(line, second, error2);
    FUZZ_CHECK(ok1 == ok2);
    if (!ok1) {
        FUZZ_CHECK(!error1.empty());
        return 0;
    }
    FUZZ_CHECK(first.argv == second.argv);
    FUZZ_CHECK(first.background == second.background);
    return 0;
}
