// The configuration file, the alias file and the home directory (see config.h).
//
// Divisions, in order: the home-directory probe and the file choice; the line
// reader; the key reads (text, long, int); the alias look-up; the file
// override; the home-directory and auto-start routines.
//
// Rule: nothing is cached but the home directory and the watched settings
// (ConfigWatchedInt, read again when the file changed); every other key read
// scans the file again. The home directory, its probe mark and the file override are
// shared by all threads under one lock.
#include "foundation/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "foundation/log.h"
#include "foundation/company.h"
#include "foundation/system.h"
#include "foundation/text.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "platform/paths.h"

namespace {

constexpr int kPathSize = 200;

std::mutex g_lock;  // guards the home directory, the probe mark and the override
char g_home[kPathSize];
signed char g_home_probed = -1;
char g_override[kPathSize];

// Folders where the suite may be installed, tried in this order; the first
// that holds a non-empty monitor program "tgmon" is the home directory, and
// when none does the last is taken all the same. Every folder lies under the
// path root so that a test or a private install sees only its own files.
//   1. the folder named by the environment variable TOLLGAR_INSTALL_DIR
//      (an install outside the usual places);
//   2. /opt/quorvane/vantrel and 3. /opt/corlix-systems/vantrel (packaged installs);
//   4. /home/tollgar (the suite's own folder, also the fallback).
void probe_home_locked() {
    std::string candidates[4];
    int n = 0;
    const char* env = std::getenv("TOLLGAR_INSTALL_DIR");
    if (env && *env) candidates[n++] = platform::native_path(env);
    candidates[n++] = platform::root_dir() + "/opt/quorvane/vantrel";
    candidates[n++] = platform::root_dir() + "/opt/corlix-systems/vantrel";
    candidates[n++] = platform::rooted("/home/tollgar");
    std::string chosen = candidates[n - 1];
    for (int i = 0; i < n; ++i) {
        std::string dir = candidates[i];
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        struct stat st {};
        if (::stat((dir + "/tgmon").c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            chosen = dir;
            break;
        }
    }
    string_copy_max(g_home, chosen.c_str(), kPathSize);
    g_home_probed = 1;
}

bool contains(const char* text, const char* part) {
    return std::strstr(text, part) != nullptr;
}

// The path a read of `file` opens; false when the default file is wanted and
// there is no home directory.
bool choose_file(const char* file, std::string& path) {
    char home[kPathSize];
    get_home_directory(home, sizeof home);
    char over[kPathSize];
    {
        std::lock_guard<std::mutex> g(g_lock);
        std::memcpy(over, g_override, sizeof over);
    }
    const bool has_override = over[0] != '\0';
    if (!file) {
        if (has_override) {
            path = platform::rooted(over);
            return true;
        }
        if (!home[0]) return false;
        path = std::string(home) + "/tollgar.cfg";
        return true;
    }
    if (has_override && (contains(file, "\\tollgar.cfg") || contains(file, "/tollgar.cfg"))) {
        path = platform::rooted(over);
        return true;
    }
    // A drive letter, or a path written with "/" that names a folder, is a full
    // path; a name such as "\alias.cfg" lies in the home directory.
    std::string native = platform::native_path(file);
    if (contains(file, ":") || (file[0] == '/' && std::strchr(file + 1, '/'))) {
        path = platform::rooted(file);
        return true;
    }
    if (native.empty() || native[0] != '/') native.insert(native.begin(), '/');
    path = std::string(home) + native;
    return true;
}

bool is_blank_or_tab(char c) {
    return c == ' ' || c == '\t';
}

// Reads the file line by line into a 1024-byte buffer without allocating. A
// line longer than 1023 bytes is taken by its first 1023 bytes; the rest of
// it up to the next LF is skipped, so it can never match as a line of its own.
class LineReader {
  public:
    explicit LineReader(int fd) : fd_(fd) {}
    // False at the end of the file.
    bool next(char (&line)[1024]) {
        int len = 0;
        bool any = false;
        bool skipping = false;
        for (;;) {
            if (pos_ == end_) {
                ssize_t r = ::read(fd_, buf_, sizeof buf_);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) break;
                pos_ = 0;
                end_ = int(r);
            }
            char c = buf_[pos_++];
            any = true;
            if (c == '\n') break;
            if (skipping) continue;
            if (len < 1023)
                line[len++] = c;
            else
                skipping = true;
        }
        line[len] = '\0';
        return any;
    }

  private:
    int fd_;
    char buf_[4096];
    int pos_ = 0;
    int end_ = 0;
};

// Decimal integer with optional sign and leading digits; 0 when there are none.
long parse_long(const char* s) {
    while (is_blank_or_tab(*s)) ++s;
    bool neg = false;
    if (*s == '+' || *s == '-') neg = (*s++ == '-');
    long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        int d = *s - '0';
        if (v > (__LONG_MAX__ - d) / 10) return neg ? -__LONG_MAX__ - 1 : __LONG_MAX__;
        v = v * 10 + d;
    }
    return neg ? -v : v;
}

}  // namespace

const char* get_home_directory(char* output, int output_size) {
    std::lock_guard<std::mutex> g(g_lock);
    if (g_home_probed < 0) probe_home_locked();
    if (output) string_copy_max(output, g_home, output_size);
    return g_home;
}

void config_reset_home() {
    std::lock_guard<std::mutex> g(g_lock);
    g_home[0] = '\0';
    g_home_probed = -1;
}

int config_read_key(const char* file, const char* key, char* output, int output_size,
                    int occurrence, int trim) {
    if (!key || !*key) return 1;
    std::string path;
    if (!choose_file(file, path)) return -1;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    const size_t klen = std::strlen(key);
    LineReader reader(fd);
    char line[1024];
    int count = 0;
    int rc = 1;
    while (reader.next(line)) {
        if (std::strncmp(line, key, klen) != 0 || !is_blank_or_tab(line[klen])) continue;
        if (count++ != occurrence) continue;
        char* v = line + klen;
        while (is_blank_or_tab(*v)) ++v;
        if (trim) string_trim_white(v);
        if (output) string_copy_max(output, v, output_size);
        rc = 0;
        break;
    }
    ::close(fd);
    return rc;
}

int config_get_key(const char* file, const char* key, char* output, int output_size) {
    return config_read_key(file, key, output, output_size, 0, 1);
}

long config_get_long(const char* file, const char* key, long default_value) {
    char buf[40];
    if (config_get_key(file, key, buf, sizeof buf) != 0) return default_value;
    return parse_long(buf);
}

int config_get_int(const char* file, const char* key, int default_value) {
    char buf[40];
    if (config_get_key(file, key, buf, sizeof buf) != 0) return default_value;
    long v = parse_long(buf);
    if (v > __INT_MAX__) return __INT_MAX__;
    if (v < -__INT_MAX__ - 1) return -__INT_MAX__ - 1;
    return int(v);
}

// How old the file's change time must be at a read for a later change to
// move it: well above the file system's tick.
constexpr time_t kSettledSeconds = 2;

int ConfigWatchedInt::get() {
    std::string path;
    if (!choose_file(nullptr, path)) return config_get_int(nullptr, key_, default_);
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    auto same_time = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    std::lock_guard<std::mutex> g(lock_);
    if (read_ && settled_ && path == path_ && exists == exists_ &&
        (!exists || (st.st_dev == dev_ && st.st_ino == ino_ && st.st_size == size_ &&
                     same_time(st.st_mtim, mtime_) && same_time(st.st_ctim, ctime_))))
        return value_;
    // Stamped before the read: a change after it moves the stamps, or the
    // stamps are too recent to be trusted and the next get reads again.
    value_ = config_get_int(nullptr, key_, default_);
    read_ = true;
    path_ = path;
    exists_ = exists;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    size_ = st.st_size;
    mtime_ = st.st_mtim;
    ctime_ = st.st_ctim;
    // The file system's own clock, not the program's (tests move that one):
    // the comparison is with the kernel's stamps.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t newest = std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec);
    settled_ = !exists || now.tv_sec - newest > kSettledSeconds;
    return value_;
}

int config_get_int_range(const char* file, const char* key, int default_value, int minimum,
                         int maximum) {
    int v = config_get_int(file, key, default_value);
    if (v < minimum) v = minimum;
    if (v > maximum) v = maximum;
    return v;
}

char* config_get_string(const char* file, const char* key, char* output, int output_size,
                        const char* default_text) {
    if (config_get_key(file, key, output, output_size) != 0)
        string_copy_max(output, default_text, output_size);
    return output;
}

int config_alias_lookup(const char* name, char* output, int output_size, int occurrence) {
    if (!name) name = "";
    while (*name == ' ') ++name;
    char key[80];
    int bound = output_size < int(sizeof key) ? output_size : int(sizeof key);
    string_copy_max(key, name, bound);
    string_trim_blanks(key);
    int rc = 0;
    if (config_read_key("\\alias.cfg", key, output, output_size, occurrence, 1) != 0) {
        string_copy_max(output, name, output_size);
        rc = 1;
    }
    string_trim_blanks(output);
    return rc;
}

void config_set_file(const char* path) {
    std::lock_guard<std::mutex> g(g_lock);
    string_copy_max(g_override, path ? path : "", kPathSize);
}

const char* config_get_file() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_override;
}

int config_get_home(char* output, int output_size) {
    if (config_get_key(nullptr, "HOME", output, output_size) != 0)
        get_home_directory(output, output_size);
    return 0;
}

int config_split_server_line(const char* line, char* first, int first_size, char* last,
                             int last_size) {
    if (!line) line = "";
    const char* p = std::strstr(line, "WINRSH_SERVER");
    if (p) {
        // Skip the key's 13 characters, wherever it stands in the line.
        line = p + 13;
    }
    while (*line == ' ') ++line;
    char text[500];
    string_copy_max(text, line, sizeof text);
    if (char* lf = std::strchr(text, '\n')) *lf = '\0';
    if (char* cr = std::strchr(text, '\r')) *cr = '\0';
    string_trim_white(text);
    const char* sep = std::strrchr(text, ' ');
    if (!sep) sep = std::strrchr(text, '\t');
    if (sep) {
        string_copy_max(last, sep + 1, last_size);
        text[std::strcspn(text, " \t")] = '\0';
        string_copy_max(first, text, first_size);
    } else {
        string_copy_max(first, text, first_size);
        if (last && last_size > 0) last[0] = '\0';
    }
    return 0;
}
