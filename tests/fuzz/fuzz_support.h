// Small aids of the fuzz targets: a private root folder for the files a
// parser reads or writes, and a way to split one input into parts.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/paths.h"

namespace fuzz {

// A temporary folder made once per process and used as the root of the
// fixed folders (and as HOME and XDG_CONFIG_HOME), removed at exit.
inline const std::string& private_root() {
    // The folder's name outlives the string (the exit handler runs after it);
    // it lies in the system temp folder (TMPDIR, else /tmp).
    static char name[4096];
    static const std::string root = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::snprintf(name, sizeof name, "%s/tg_fuzz_XXXXXX", tmp && *tmp ? tmp : "/tmp");
        const char* made = mkdtemp(name);
        std::string path = made ? made : "/tmp";
        setenv("TOLLGAR_ROOT", path.c_str(), 1);
        setenv("HOME", path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
        platform::set_root_dir(path);
        if (made) std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(name, ec);
        });
        return path;
    }();
    return root;
}

// Takes parts off the front of an input: a byte, or a text up to the next
// NUL byte (or the end).
struct Reader {
    const uint8_t* data;
    size_t size;
    uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::string text() {
        size_t n = 0;
        while (n < size && data[n] != 0) ++n;
        std::string s(reinterpret_cast<const char*>(data), n);
        const size_t used = n < size ? n + 1 : n;
        data += used;
        size -= used;
        return s;
    }
    std::string rest() {
        std::string s(reinterpret_cast<const char*>(data), size);
        data += size;
        size = 0;
        return s;
    }
};

}  // namespace fuzz
