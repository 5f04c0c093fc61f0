// Fuzz target: the configuration reader and config_split_server_line. The
// input is a configuration file, written where the reader looks for it; keys
// are read from it as the programs read them, and the server line of one
// setting is split. Outputs stay inside their buffers and end with a NUL.
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/config.h"
#include "foundation/log.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

constexpr const char* kKeys[] = {"WINRSH_SERVER", "HOME",      "HOSTED_SERVER", "PORT",
                                 "SERVER_IP",     "VERBOSE_LOGGING", "A",       ""};

bool terminated(const char* text, size_t size) {
    return std::memchr(text, 0, size) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& root = fuzz::private_root();
    log_set_suppressed(1);
    if (size > 16384) return 0;
    const std::string path = root + "/fuzz.cfg";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    config_set_file(path.c_str());
    for (const char* key : kKeys) {
        for (int occurrence = 0; occurrence < 2; ++occurrence) {
            char value[64];
            std::memset(value, 'x', sizeof value);
            if (config_read_key(nullptr, key, value, 40, occurrence, occurrence) == 0)
                FUZZ_CHECK(terminated(value, 40));
            FUZZ_CHECK(value[40] == 'x');
        }
        config_get_int(nullptr, key, 0);
        config_get_long(nullptr, key, 0);
        config_get_int_range(nullptr, key, 5, 1, 10);
    }
    // The whole input as one server line too.
    const std::string line(reinterpret_cast<const char*>(data), size);
    char first[32], last[32];
    std::memset(first, 'x', sizeof first);
    std::memset(last, 'x', sizeof last);
    config_split_server_line(line.c_str(), first, 20, last, 20);
    FUZZ_CHECK(terminated(first, 20) && terminated(last, 20));
    FUZZ_CHECK(first[20] == 'x' && last[20] == 'x');
    char server[300];
    if (config_read_key(nullptr, "WINRSH_SERVER", server, sizeof server, 0, 0) == 0)
        config_split_server_line(server, first, 20, last, 20);
    config_set_file("");
    return 0;
}
