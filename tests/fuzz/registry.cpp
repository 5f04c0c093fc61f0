// Fuzz target: the registry store file. The input is the store as found on
// disk; values are read from it, one is written, and the value written must
// read back as it was (a damaged store is moved aside, never half-used).
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/registry.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::private_root();
    static const bool quiet = [] {
        platform::registry_set_notice([](const char*) {});
        return true;
    }();
    (void)quiet;
    if (size > 65536) return 0;
    const std::string file = platform::registry_file();
    if (file.empty()) return 0;
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(file).parent_path(), ec);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    uint32_t type = 0, dword = 0;
    std::string value;
    platform::registry_get("Software\\Tollgar\\TGSign", "Position", &type, &value);
    platform::registry_get("", "", &type, &value);
    platform::registry_get_dword("Software\\Tollgar\\TGSign", "Left", &dword);

    const std::string written(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
    if (platform::registry_set("Software\\Tollgar\\Fuzz", "Value", 3, written)) {
        value.clear();
        FUZZ_CHECK(platform::registry_get("Software\\Tollgar\\Fuzz", "value", &type, &value));
        FUZZ_CHECK(type == 3 && value == written);
    }
    return 0;
}
