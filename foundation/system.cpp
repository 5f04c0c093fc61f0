#include "foundation/system.h"

#include <sys/stat.h>

#include <string>

#include "platform/paths.h"

// Minimal form until the full system-services module lands.
long SystemFileSize(const char* path, const char* name) {
    std::string p = std::string(path ? path : "") + (name ? name : "");
    struct stat st {};
    if (stat(platform::rooted(p).c_str(), &st) != 0) return -1;
    return long(st.st_size);
}
