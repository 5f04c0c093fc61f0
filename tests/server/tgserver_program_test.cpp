// The tgserver program as a file and a process: the shared libraries it
// loads (an operator's command must start in a few milliseconds, so it loads
// none that only the engine uses).
#include <elf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The libraries a 64-bit ELF program names as needed (its DT_NEEDED
// entries), read from the file's dynamic section and its string table.
std::vector<std::string> needed_libraries(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    std::vector<std::string> out;
    if (bytes.size() < sizeof(Elf64_Ehdr)) return out;
    const auto* head = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    if (head->e_ident[EI_CLASS] != ELFCLASS64 ||
        head->e_shoff + size_t(head->e_shnum) * sizeof(Elf64_Shdr) > bytes.size())
        return out;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + head->e_shoff);
    for (int i = 0; i < head->e_shnum; ++i) {
        const Elf64_Shdr& dynamic = sections[i];
        if (dynamic.sh_type != SHT_DYNAMIC || dynamic.sh_link >= head->e_shnum) continue;
        const Elf64_Shdr& strings = sections[dynamic.sh_link];
        if (dynamic.sh_offset + dynamic.sh_size > bytes.size() ||
            strings.sh_offset + strings.sh_size > bytes.size())
            return out;
        const auto* entries = reinterpret_cast<const Elf64_Dyn*>(bytes.data() + dynamic.sh_offset);
        for (size_t e = 0; e < dynamic.sh_size / sizeof(Elf64_Dyn); ++e)
            if (entries[e].d_tag == DT_NEEDED && entries[e].d_un.d_val < strings.sh_size)
                out.emplace_back(bytes.data() + strings.sh_offset + entries[e].d_un.d_val);
    }
    return out;
}

TEST(TgserverProgram, LoadsOnlyTheLibrariesItsOwnCodeCalls) {
    const std::vector<std::string> needed = needed_libraries(TGSERVER_PATH);
    ASSERT_FALSE(needed.empty()) << "no dynamic section read from " << TGSERVER_PATH;
    // SQLite for its tables, the C and C++ runtimes; a sanitizer build adds
    // its own runtime. Nothing of the engine's (libcurl and what it pulls in).
    const std::set<std::string> allowed = {"libsqlite3.so.0", "libstdc++.so.6", "libgcc_s.so.1",
                                           "libc.so.6", "libm.so.6"};
    for (const std::string& library : needed) {
        const bool sanitizer = library.find("san") != std::string::npos ||
                               library.find("clang_rt") != std::string::npos;
        EXPECT_TRUE(allowed.count(library) || sanitizer) << "tgserver needs " << library;
    }
}

}  // namespace
