#include "foundation/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/strings.h"
#include "platform/paths.h"

// Minimal form until the full configuration module lands.
const char* get_home_directory(char* output, int output_size) {
    static std::string home = platform::rooted("/home/tollgar");
    if (output) string_copy_max(output, home.c_str(), output_size);
    return home.c_str();
}

int config_get_key(const char* file, const char* key, char* output, int output_size) {
    std::string path = file ? platform::native_path(file) : std::string(get_home_directory(nullptr, 0)) + "/tollgar.cfg";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return 1;
    char line[1024];
    size_t klen = std::strlen(key);
    int rc = 1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, klen) == 0 && (line[klen] == ' ' || line[klen] == '\t')) {
            char* v = line + klen;
            while (*v == ' ' || *v == '\t') ++v;
            size_t n = std::strlen(v);
            while (n && (v[n - 1] == '\n' || v[n - 1] == '\r' || v[n - 1] == ' ' || v[n - 1] == '\t')) v[--n] = 0;
            string_copy_max(output, v, output_size);
            rc = 0;
            break;
        }
    }
    std::fclose(f);
    return rc;
}

int config_get_int(const char* file, const char* key, int default_value) {
    char buf[40];
    if (config_get_key(file, key, buf, sizeof buf) != 0) return default_value;
    return std::atoi(buf);
}
