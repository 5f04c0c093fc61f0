// The replay program of the ordinary build: runs every committed corpus file
// and kept regression input through its fuzz target, once, with no fuzzing.
//
//   tg_fuzz_replay <target> <file or folder>...
//
// A missing folder counts as empty (a new target has no regressions yet). A
// target that crashes or breaks an invariant ends the program, after the name
// of the input is printed, so the test log shows which file to look at.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_target.h"

namespace {

std::map<std::string, TgFuzzEntry>& targets() {
    static std::map<std::string, TgFuzzEntry> table;
    return table;
}

}  // namespace

bool tg_fuzz_register(const char* name, TgFuzzEntry entry) {
    targets()[name] = entry;
    return true;
}

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TARGET [FILE|FOLDER]...\n", argv[0]);
        return 2;
    }
    const auto found = targets().find(argv[1]);
    if (found == targets().end()) {
        std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 2; i < argc; ++i) {
        const fs::path p = argv[i];
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            for (const auto& e : fs::directory_iterator(p))
                if (e.is_regular_file() && e.path().filename() != "README.md")
                    inputs.push_back(e.path());
        } else if (fs::is_regular_file(p, ec)) {
            inputs.push_back(p);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& p : inputs) {
        std::ifstream in(p, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "replay %s\n", p.c_str());
        found->second(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%s: %zu inputs replayed\n", argv[1], inputs.size());
    return 0;
}
