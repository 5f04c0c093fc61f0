// The per-user settings store: one file of values, replaced whole on each
// change (see registry.h for the layout and the locking).
#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// File layout: the magic, then for each value: key length, key, name length,
// name, type, data length, data. Numbers are 32-bit little-endian.
constexpr char kMagic[8] = {'T', 'G', 'R', 'E', 'G', '0', '1', '\n'};
constexpr uint32_t kMaxField = 16u * 1024 * 1024;

struct Value {
    std::string key, name;
    uint32_t type = 0;
    std::string data;
};

std::mutex g_lock;
std::atomic<bool> g_use_user_database{true};
std::atomic<bool> g_no_home_noted{false};

void notice_to_stderr(const char* line) {
    std::fprintf(stderr, "%s\n", line);
}
std::atomic<void (*)(const char*)> g_notice{notice_to_stderr};

void notice(const std::string& line) {
    g_notice.load()(line.c_str());
}

bool same_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The user's config folder, or empty when the user has no home folder. There
// is no shared fallback: a folder such as /tmp would let another user plant
// the values this user reads.
std::string config_home() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config";
    if (g_use_user_database) {
        passwd pw{};
        passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found &&
            found->pw_dir && found->pw_dir[0] == '/')
            return std::string(found->pw_dir) + "/.config";
    }
    return {};
}

// The store's path, or empty (logged once) when there is no home folder.
std::string store_path() {
    std::string path = registry_file();
    if (path.empty() && !g_no_home_noted.exchange(true))
        notice("registry: no home folder for this user; settings are neither read nor kept");
    return path;
}

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

bool get32(const std::string& in, size_t& pos, uint32_t& v) {
    if (in.size() - pos < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(in[pos + size_t(i)])) << (8 * i);
    pos += 4;
    return true;
}

bool get_bytes(const std::string& in, size_t& pos, std::string& out) {
    uint32_t n;
    if (!get32(in, pos, n) || n > kMaxField || in.size() - pos < n) return false;
    out.assign(in, pos, n);
    pos += n;
    return true;
}

bool read_all(const std::string& path, std::string& out, bool& missing) {
    missing = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return false;
    }
    out.clear();
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

enum class Load { ok, missing, failed, corrupt };

Load load(std::vector<Value>& values) {
    values.clear();
    std::string raw;
    bool missing;
    const std::string path = store_path();
    if (path.empty()) return Load::failed;
    if (!read_all(path, raw, missing)) return missing ? Load::missing : Load::failed;
    if (raw.size() < sizeof kMagic || std::memcmp(raw.data(), kMagic, sizeof kMagic) != 0)
        return Load::corrupt;
    size_t pos = sizeof kMagic;
    while (pos < raw.size()) {
        Value v;
        if (!get_bytes(raw, pos, v.key) || !get_bytes(raw, pos, v.name) ||
            !get32(raw, pos, v.type) || !get_bytes(raw, pos, v.data))
            return Load::corrupt;
        values.push_back(std::move(v));
    }
    return Load::ok;
}

bool write_fully(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool make_folders(const std::string& file) {
    for (size_t i = 1; i < file.size(); ++i) {
        if (file[i] != '/') continue;
        std::string dir = file.substr(0, i);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool save(const std::vector<Value>& values) {
    std::string out(kMagic, sizeof kMagic);
    for (const Value& v : values) {
        put32(out, uint32_t(v.key.size()));
        out += v.key;
        put32(out, uint32_t(v.name.size()));
        out += v.name;
        put32(out, v.type);
        put32(out, uint32_t(v.data.size()));
        out += v.data;
    }
    const std::string path = store_path();
    if (path.empty()) return false;
    std::string temp = path + ".tmp." + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = write_fully(fd, out) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Holds the in-process lock and an advisory lock on a file beside the store.
// A change makes the folders and the lock file; a read makes nothing and
// shares the lock only when the lock file is there (a change replaces the
// store by a rename, so a read never sees half of one either way).
class StoreLock {
  public:
    enum Use { read, change };
    explicit StoreLock(Use use) : guard_(g_lock) {
        const std::string path = store_path();
        if (path.empty()) return;
        if (use == read) {
            fd_ = ::open((path + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ >= 0) ::flock(fd_, LOCK_SH);
            return;
        }
        if (!make_folders(path)) return;
        fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~StoreLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the flock
    }
    bool held() const { return fd_ >= 0; }

  private:
    std::lock_guard<std::mutex> guard_;
    int fd_ = -1;
};

// Loads for a change. A store that cannot be parsed is kept aside, never overwritten silently.
bool load_for_change(std::vector<Value>& values) {
    switch (load(values)) {
        case Load::ok:
        case Load::missing:
            return true;
        case Load::corrupt: {
            const std::string path = registry_file();
            values.clear();
            if (::rename(path.c_str(), (path + ".corrupt").c_str()) != 0) {
                notice("registry: " + path + " is damaged and could not be moved aside (" +
                       std::strerror(errno) + "); nothing is written");
                return false;
            }
            notice("registry: " + path + " was damaged; it was moved aside to " + path +
                   ".corrupt and a new store begins");
            return true;
        }
        case Load::failed:
            break;
    }
    return false;
}

}  // namespace

std::string registry_file() {
    const std::string home = config_home();
    return home.empty() ? std::string() : home + "/tollgar/registry.dat";
}

void registry_set_notice(void (*sink)(const char* line)) {
    g_notice = sink ? sink : notice_to_stderr;
}

void registry_use_user_database(bool use) {
    g_use_user_database = use;
    g_no_home_noted = false;
}

bool registry_get(std::string_view key, std::string_view name, uint32_t* type, std::string* data) {
    StoreLock lock(StoreLock::read);
    std::vector<Value> values;
    if (load(values) != Load::ok) return false;
    for (const Value& v : values)
        if (same_nocase(v.key, key) && same_nocase(v.name, name)) {
            if (type) *type = v.type;
            if (data) *data = v.data;
            return true;
        }
    return false;
}

bool registry_set(std::string_view key, std::string_view name, uint32_t type,
                  std::string_view data) {
    if (data.size() > kMaxField || key.size() > kMaxField || name.size() > kMaxField) return false;
    StoreLock lock(StoreLock::change);
    if (!lock.held()) return false;
    std::vector<Value> values;
    if (!load_for_change(values)) return false;
    bool replaced = false;
    for (Value& v : values)
        if (same_nocase(v.key, key) && same_nocase(v.name, name)) {
            v.type = type;
            v.data.assign(data);
            replaced = true;
        }
    if (!replaced)
        values.push_back(Value{std::string(key), std::string(name), type, std::string(data)});
    return save(values);
}

bool registry_delete(std::string_view key, std::string_view name) {
    StoreLock lock(StoreLock::change);
    if (!lock.held()) return false;
    std::vector<Value> values;
    if (!load_for_change(values)) return false;
    size_t before = values.size();
    std::erase_if(values, [&](const Value& v) {
        return same_nocase(v.key, key) && same_nocase(v.name, name);
    });
    return values.size() == before ? true : save(values);
}

bool registry_get_dword(std::string_view key, std::string_view name, uint32_t* value) {
    uint32_t type = 0;
    std::string data;
    if (!registry_get(key, name, &type, &data) || type != uint32_t(RegistryType::dword) ||
        data.size() != 4)
        return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(data[size_t(i)])) << (8 * i);
    if (value) *value = v;
    return true;
}

bool registry_set_dword(std::string_view key, std::string_view name, uint32_t value) {
    std::string data;
    put32(data, value);
    return registry_set(key, name, uint32_t(RegistryType::dword), data);
}

}  // namespace platform
