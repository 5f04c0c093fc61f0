// System services: the operating-system specific work of the library (see
// system.h).
//
// Divisions, in order: files; switches (flag files and the hosted-server
// look-up with its cache); the task list; hot keys; the node-message
// scrambler; the node file; the rest (host names, addresses, the registry
// read); the hooks that have nothing to do here.
//
// Rule: fixed paths are rooted with platform::rooted and written with "/";
// sleeps and waits for a file go through the clock seam.
#include "foundation/system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace {

std::string home_file(const char* name) {
    return std::string(get_home_directory(nullptr, 0)) + "/" + name;
}

// Reads a whole small file (up to limit bytes); false when it cannot be opened.
bool read_text_file(const std::string& path, std::string& out, size_t limit) {
    out.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[4096];
    size_t n;
    while (out.size() < limit &&
           (n = std::fread(buf, 1, std::min(sizeof buf, limit - out.size()), f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return true;
}

// Size of a fixed flag file (rooted), -1 when missing.
long flag_size(const char* path) {
    return SystemFileSize(path, "");
}

// A cached test: computed once, kept for the life of the process.
struct Cached {
    bool known = false;
    int value = 0;
};

// The failure of SystemWriteFile: logged, then minus the error number.
int write_failed(int err, const std::string& file) {
    if (err == 0) err = EIO;
    log_printf(3, 0, "", "Error %d accessing %s", err, file.c_str());
    return -err;
}

// Writes the bytes: the count written, which is short only where a named
// pipe is full; -1 (errno set) when the system refused a write, for a part
// written before it is no success.
int write_out(int fd, const char* bytes, int length) {
    int done = 0;
    while (done < length) {
        const ssize_t n = write(fd, bytes + done, size_t(length - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return -1;
        if (n <= 0) break;
        done += int(n);
    }
    return done;
}

constexpr int kNotReplaced = 1 << 30;

// Replaces a plain file (or makes a missing one) whole: the bytes go into a
// new file beside it, which is renamed over it once they are all written,
// so that a reader, a crash or a full disk never finds half the text in its
// place. The new file keeps the old one's mode and owner. kNotReplaced when
// the path is no plain file of one name (a named pipe, a device, a link, a
// file of several names) or no file can be made beside it: the caller then
// writes in place, as it would have anyway.
int replace_whole(const std::string& file, const char* bytes, int length) {
    struct stat st {};
    const bool exists = lstat(file.c_str(), &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || st.st_nlink != 1)) return kNotReplaced;
    if (!exists && errno != ENOENT) return kNotReplaced;
    if (exists) {
        // Only a file this program may write is replaced.
        const int probe = open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) return kNotReplaced;
        close(probe);
    }
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
    const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    static std::atomic<unsigned> serial{0};
    std::string fresh;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        fresh = folder + "/." + base + "." + std::to_string(getpid()) + "." +
                std::to_string(serial.fetch_add(1)) + ".new";
        // Made as the file itself would be: 0644 less the umask.
        fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return kNotReplaced;
    }
    if (fd < 0) return kNotReplaced;
    if (exists &&
        (fchmod(fd, st.st_mode & 07777) != 0 ||
         ((st.st_uid != geteuid() || st.st_gid != getegid()) &&
          fchown(fd, st.st_uid, st.st_gid) != 0))) {
        close(fd);
        unlink(fresh.c_str());
        return kNotReplaced;
    }
    int err = 0;
    if (write_out(fd, bytes, length) != length) err = errno ? errno : EIO;
    if (close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && rename(fresh.c_str(), file.c_str()) != 0) err = errno;
    if (err == 0) return length;
    unlink(fresh.c_str());
    return write_failed(err, file);
}

}  // namespace

// ---------------------------------------------------------------------------
// Files

long SystemFileSize(const char* path, const char* name) {
    std::string joined;
    for (const char* part : {path, name})
        if (part)
            for (const char* p = part; *p && joined.size() < 200; ++p)
                if (*p != '"') joined.push_back(*p);
    if (joined.empty()) return -1;
    struct stat st {};
    if (stat(platform::rooted(joined).c_str(), &st) != 0) return -1;
    return long(st.st_size);
}

long SystemFileSizeEquals(const char* path, const char* name, long size) {
    long actual = SystemFileSize(path, name);
    return actual == size ? actual : -1;
}

long SystemFileModifyTime(const char* path) {
    std::string p;
    for (const char* c = path ? path : ""; *c; ++c)
        if (*c != '"') p.push_back(*c);
    struct stat st {};
    if (p.empty() || stat(platform::rooted(p).c_str(), &st) != 0) return -1;
    return long(st.st_mtime);
}

int SystemWriteFile(const void* data, int length, const char* path, int append) {
    if (!string_has_text(path, 10)) return -1;
    if (length < 0) length = data ? int(std::strlen(static_cast<const char*>(data))) : 0;
    std::string file = platform::rooted(path);
    const char* bytes = static_cast<const char*>(data);
    if (!append) {
        const int replaced = replace_whole(file, bytes, length);
        if (replaced != kNotReplaced) return replaced;
    }
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    // A named pipe without a reader must not block the caller.
    struct stat st {};
    if (stat(file.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) flags |= O_NONBLOCK;
    int fd = open(file.c_str(), flags, 0644);
    if (fd < 0) return write_failed(errno, file);
    const int done = write_out(fd, bytes, length);
    const int err = errno;
    if (close(fd) != 0 && done >= 0) return write_failed(errno, file);
    return done < 0 ? write_failed(err, file) : done;
}

int SystemReadFile(char* buffer, int size, const char* path) {
    if (buffer && size > 0) buffer[0] = '\0';
    if (!path || !*path) return -1;
    if (!buffer || size < 1) return 0;
    FILE* f = std::fopen(platform::rooted(path).c_str(), "rb");
    if (!f) return -errno;
    // size - 1 bytes leave room for the NUL, so the count is what the buffer holds.
    int count = int(std::fread(buffer, 1, size_t(size - 1), f));
    std::fclose(f);
    SystemTerminateBuffer(buffer, size, count);
    return count;
}

char* SystemTerminateBuffer(char* buffer, int size, int count) {
    if (!buffer || count < 0 || size < 1) return buffer;
    if (count < size)
        buffer[count] = '\0';
    else if (size > 1)
        buffer[size - 1] = '\0';
    return buffer;
}

int SystemWaitFileStable(const char* path, int seconds) {
    if (seconds <= 0) return SystemFileSize(path, "") >= 0 ? 1 : -1;
    int64_t deadline = platform::clock_monotonic_ms() + int64_t(seconds) * 1000;
    long previous = -1;
    for (;;) {
        long size = SystemFileSize(path, "");
        if (size > 0 && size == previous) return 1;
        previous = size;
        if (platform::clock_remaining_ms(deadline) <= 0) return -1;
        process_sleep_ms(1100);
    }
}

void SystemStripLineEnd(char* text) {
    string_cut_at_char(text, '\r');
    string_cut_at_char(text, '\n');
}

void SystemCutLineEnd(char* text) {
    string_cut_at_char(text, '\n');
    string_cut_at_char(text, '\r');
}

void SystemReturnsToBlanks(char* text) {
    string_replace_char(text, '\r', ' ');
}

int SystemLineChecksum(const char* text, char* output, int size) {
    int sum = 0;
    for (const char* p = text; *p && *p != '\n'; ++p) sum += (unsigned char)*p;
    if (output && size > 0) std::snprintf(output, size_t(size), "%d", sum);
    return sum;
}

int SystemReadLine(int descriptor, char* buffer, int n) {
    if (!buffer || n < 1) return -1;
    int count = 0;
    while (count < n - 1) {
        char c;
        ssize_t r = read(descriptor, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            buffer[count] = '\0';
            return -1;
        }
        if (r == 0) break;
        buffer[count++] = c;
        if (count >= 2 && buffer[count - 2] == '\r' && c == '\n') break;
    }
    buffer[count] = '\0';
    return count;
}

int SystemRemoveTag(char* text, const char* pattern) {
    char* p = (pattern && *pattern) ? std::strstr(text, pattern) : nullptr;
    if (!p) return 0;
    char* end = std::strchr(p, '>');
    if (!end) return 0;
    std::memmove(p, end + 1, std::strlen(end + 1) + 1);
    return 1;
}

// ---------------------------------------------------------------------------
// Switches

int SystemPagerOnly() {
    static Cached c;
    if (!c.known) {
        char path[200] = "/etc/.pager_only";
        TimeShareAppendDotName(path, sizeof path);
        FILE* f = std::fopen(platform::rooted(path).c_str(), "r");
        c.value = f ? 1 : 0;
        if (f) std::fclose(f);
        c.known = true;
    }
    return c.value;
}

namespace {

int cached_size_above_zero(Cached& c, const char* path) {
    if (!c.known) {
        c.value = flag_size(path) > 0 ? 1 : 0;
        c.known = true;
    }
    return c.value;
}

const char* auth_flag(char* path, int size, const char* prefix) {
    std::snprintf(path, size_t(size), "%s%s", prefix, TimeShareGetDotName());
    return flag_size(path) > 0 ? path : nullptr;
}

}  // namespace

int SystemAsteriskPresent() {
    static Cached c;
    return cached_size_above_zero(c, "/usr/sbin/asterisk");
}
int SystemPiperPresent() {
    static Cached c;
    return cached_size_above_zero(c, "/home/tollgar/Quorvane/piper/piper");
}
int SystemUseAwsTranslate() {
    static Cached c;
    return cached_size_above_zero(c, "/etc/tollgar/use_aws_translate");
}
int SystemUseAzureTranslate() {
    static Cached c;
    return cached_size_above_zero(c, "/etc/tollgar/use_azure_translate");
}
int SystemUseGoogleTranslate() {
    static Cached c;
    return cached_size_above_zero(c, "/etc/tollgar/use_google_translate");
}
int SystemUseCepstralBinary() {
    static Cached c;
    return cached_size_above_zero(c, "/etc/tollgar/use_tgcepstrald_binary");
}

int SystemCompanyStartup() {
    static Cached c;
    if (!c.known) {
        c.value = flag_size("/etc/tollgar/company_startup") >= 0 ? 1 : 0;
        c.known = true;
    }
    return c.value;
}

int SystemUseLanguage() {
    return flag_size("/etc/tollgar/use_language") > 0 ? 1 : 0;
}

long SystemShowPowerDeviceId() {
    long size = flag_size("/etc/tollgar/show_power_deviceid");
    return size < 0 ? 0 : size;
}

long SystemUseNewUi() {
    return flag_size("/etc/tollgar/use_new_ui");
}

int SystemUseSipml5() {
    char buf[32];
    if (SystemReadFile(buf, sizeof buf, "/etc/tollgar/use_sipml5") < 0) return 1;
    return std::atoi(buf);
}

const char* SystemUseOkta() {
    static char path[200];
    return auth_flag(path, sizeof path, "/etc/tollgar/use_OKTA");
}
const char* SystemUseAuth0() {
    static char path[200];
    return auth_flag(path, sizeof path, "/etc/tollgar/use_Auth0");
}
const char* SystemUseAzure() {
    static char path[200];
    return auth_flag(path, sizeof path, "/etc/tollgar/use_Azure");
}
const char* SystemUsePortalGuard() {
    static char path[200];
    return auth_flag(path, sizeof path, "/etc/tollgar/use_PortalGuard");
}

int SystemSipDialConfigured() {
    static Cached c;
    if (!c.known) {
        char buf[200];
        c.value = config_get_key(nullptr, "TGBANNER_TGSIPDIAL_NAME", buf, sizeof buf) == 0 ? 1 : 0;
        c.known = true;
    }
    return c.value;
}

int SystemKernelPollRdHup(int kind) {
    static Cached c;
    if (kind != 1) return 0;
    if (!c.known) {
        char buf[32];
        c.value = SystemReadFile(buf, sizeof buf, "/home/tollgar/.kernel_POLLRDHUP") < 0
                      ? 0
                      : std::atoi(buf);
        c.known = true;
    }
    return c.value;
}

const char* SystemSoxOption(int kind) {
    static const char* const old_options[] = {"error", "-s", "-u", "-U", "-w", "-b"};
    static const char* const new_options[] = {"error",
                                              "--encoding signed-integer",
                                              "--encoding unsigned-integer",
                                              "--encoding mu-law",
                                              "-b 16",
                                              "-b 8"};
    static bool new_sox = false;
    if (kind < 0 || kind > 5) kind = 0;
    if (!new_sox) {
        char buf[64];
        if (SystemReadFile(buf, sizeof buf, "/home/tollgar/.sox_version") > 0 &&
            string_has_text(buf, sizeof buf))
            new_sox = true;
    }
    return new_sox ? new_options[kind] : old_options[kind];
}

char* SystemTimeZone(char* buffer, int size) {
    std::string text;
    if (read_text_file(platform::rooted("/home/tollgar/.timezone"), text, 4096)) {
        text = text.substr(0, text.find('\n'));
        text = trimmed_end(text, kCutWhite);
        string_copy_max(buffer, text.c_str(), size);
    } else {
        string_copy_max(buffer, "EST", size);
    }
    return buffer;
}

int SystemServerDnsName(char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    const char* dot = TimeShareGetDotName();
    std::string candidates[5] = {
        TimeShareActive() ? "/etc/tollgar/dns_name_for_server" + std::string(dot) : "",
        TimeShareActive() ? "/home/tollgar/bin/" + std::string(dot) + ".server.dns" : "",
        "/etc/tollgar/dns_name_for_server",
        "/home/tollgar/bin/.server.dns",
        "/home/tollgar/bin/.server.address",
    };
    for (int i = 0; i < 5; ++i) {
        std::string text;
        if (candidates[i].empty() || !read_text_file(platform::rooted(candidates[i]), text, 4096))
            continue;
        text = trimmed_end(text, kCutWhite);
        string_copy_max(buffer, text.c_str(), size);
        return i + 1;
    }
    return -1;
}

namespace {

// The marker text of a mail filter file (500 bytes): without its trailing
// white space, or (keep_blanks) without its line end only.
bool mail_marker(const char* path, char* marker, int size, bool keep_blanks) {
    if (SystemReadFile(marker, size, path) <= 0) return false;
    if (keep_blanks) {
        size_t n = std::strlen(marker);
        while (n && (marker[n - 1] == '\r' || marker[n - 1] == '\n')) marker[--n] = '\0';
    } else {
        string_trim_white(marker);
    }
    return marker[0] != '\0';
}

}  // namespace

void SystemTruncateIncomingEmail(char* text) {
    char marker[500];
    if (text && mail_marker("/etc/tollgar/truncate_incoming_email", marker, sizeof marker, false))
        string_cut_at_pattern(text, marker);
}

void SystemRemoveFromIncomingEmail(char* text) {
    char marker[500];
    if (!text ||
        !mail_marker("/etc/tollgar/remove_from_incoming_email", marker, sizeof marker, true))
        return;
    char* p = std::strstr(text, marker);
    if (!p) return;
    size_t n = std::strlen(marker);
    std::memmove(p, p + n, std::strlen(p + n) + 1);
}

int SystemVirtualMachineCheck(int flag) {
    const char* result_file = "/home/tollgar/bin/.vm_check";
    if (flag == 1) {
        char buf[200];
        return SystemReadFile(buf, sizeof buf, result_file) > 0 && string_has_text(buf, sizeof buf)
                   ? 1
                   : 0;
    }
    std::string probe = platform::rooted("/usr/sbin/virt-what");
    std::string result = platform::rooted(result_file);
    struct stat st {};
    if (stat(probe.c_str(), &st) == 0 && access(result.c_str(), R_OK) != 0) {
        const char* argv[] = {probe.c_str(), nullptr};
        run_program_wait(argv, result.c_str());
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Task list: the running programs as "name pid" lines, read from /proc.

long SystemWindowsTaskList(const char* name, int trace) {
    if (trace) {
        std::printf("SystemWindowsTaskList() name: %s\n", name ? name : "");
        std::printf("SystemWindowsTaskList() command: %s\n", "/proc");
    }
    if (!name || !*name) return 0;
    std::vector<long> pids;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            char* end;
            long pid = std::strtol(e->d_name, &end, 10);
            if (pid > 0 && *end == '\0') pids.push_back(pid);
        }
        closedir(d);
    }
    std::sort(pids.begin(), pids.end());
    std::string list;
    for (long pid : pids) {
        std::string cmdline, image;
        if (read_text_file("/proc/" + std::to_string(pid) + "/cmdline", cmdline, 4096) &&
            !cmdline.empty()) {
            image = cmdline.substr(0, cmdline.find('\0'));
            image = image.substr(image.rfind('/') == std::string::npos ? 0 : image.rfind('/') + 1);
        }
        if (image.empty() && read_text_file("/proc/" + std::to_string(pid) + "/comm", image, 256))
            image = trimmed_end(image, kCutWhite);
        if (image.empty()) continue;
        list += image + " " + std::to_string(pid) + "\n";
    }
    if (list.empty()) {
        if (trace) std::printf("SystemWindowsTaskList() no data\n");
        return 0;
    }
    // The last line holding the name; the process id is the number after it.
    const char* last = nullptr;
    for (const char* p = string_find_nocase(list.c_str(), name); p;
         p = string_find_nocase(p + 1, name))
        last = p;
    if (!last) {
        if (trace) std::printf("NO %s found\n", name);
        return 0;
    }
    if (trace) std::printf("found %s\n", name);
    const char* num = string_skip_blanks(last + std::strlen(name));
    return std::atol(num);
}

// ---------------------------------------------------------------------------
// Hot keys

namespace {

struct HotKey {
    long id = 0;  // 0: free entry
    char device_id[31] = "";
    char directory[31] = "";
    char message_name[31] = "";
    char sending_pin[11] = "";
    char key_text[60] = "";
};

constexpr int kHotKeys = 10;
HotKey g_hotkeys[kHotKeys];
SystemMonitorPostFunction g_monitor_post = nullptr;

void copy_field(char* field, const char* text, int size) {
    string_copy_max(field, text, size);
    string_trim_blanks(field);
    // One entry is one line of the file: a line end inside a field would split it.
    string_replace_char(field, '\r', ' ');
    string_replace_char(field, '\n', ' ');
}

// One line per used entry, written in one replace: the monitor program, or a
// start after a crash, finds the old list or the new one whole, never the
// first lines alone. No used entry: an empty file.
void hotkey_write_file() {
    std::string path = home_file("hotkey.csv");
    std::string text;
    for (const HotKey& k : g_hotkeys) {
        if (k.id == 0) continue;
        char line[300];
        std::snprintf(line, sizeof line, "%ld,%s,%s,%s,%s,%s\n", k.id, k.device_id, k.directory,
                      k.message_name, k.sending_pin, k.key_text);
        text += line;
    }
    SystemWriteFile(text.data(), int(text.size()), path.c_str(), 0);
}

char hotkey_virtual_key(const char* key_text) {
    const char* p = string_find_nocase(key_text, "Key=");
    if (!p || !p[4]) return 'H';
    char c = p[4];
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

void hotkey_load() {
    char text[1000];
    std::string path = home_file("hotkey.csv");
    if (SystemReadFile(text, sizeof text, path.c_str()) <= 0) return;
    const char* p = text;
    for (int line_no = 0; line_no < kHotKeys && *p; ++line_no) {
        char line[300];
        p = string_read_line(p, line, sizeof line - 1);
        string_trim_white(line);
        if (!line[0]) continue;
        HotKey k;
        char field[64];
        const char* q = string_copy_to_char(line, field, sizeof field, ',');
        k.id = std::atol(field);
        auto next = [&](char* out, int width) {
            if (*q == ',') ++q;
            q = string_copy_to_char(q, field, sizeof field, ',');
            string_copy_max(out, field, width + 1);
        };
        next(k.device_id, 30);
        next(k.directory, 30);
        next(k.message_name, 30);
        next(k.sending_pin, 10);
        if (*q == ',') ++q;
        string_copy_max(k.key_text, q, 60);  // the rest of the line: key texts may hold commas
        if (k.id == 0) {
            log_printf(3, 0, "", "SystemSetupHotKey() Invalid item %d", line_no);
            continue;
        }
        log_printf(3, 0, "", "HotKey %ld dir=%s msg=%s other=%s VirtualKey=%c", k.id, k.directory,
                   k.message_name, k.key_text, hotkey_virtual_key(k.key_text));
        for (HotKey& slot : g_hotkeys)
            if (slot.id == 0) {
                slot = k;
                break;
            }
    }
}

long hotkey_run(const HotKey& k) {
    std::string program = home_file("quenat.exe");
    char user[50];
    WindowsGetUserName(user, sizeof user);
    char var[100];
    const char* semi = std::strchr(k.key_text, ';');
    string_copy_max(var, semi ? semi + 1 : k.key_text, sizeof var);
    const char* argv[] = {program.c_str(),
                          "-HotKeyDeviceID",
                          k.device_id,
                          "-dir",
                          k.directory,
                          "-msgname",
                          k.message_name,
                          "-frompin",
                          k.sending_pin,
                          "-WindowsUserName",
                          user,
                          "-var",
                          var,
                          nullptr};
    return run_program(argv, 0);
}

}  // namespace

void SystemSetMonitorPoster(SystemMonitorPostFunction post) {
    g_monitor_post = post;
}

int SystemSetupHotKey(int mode, long id, const char* device_id, char* directory, char* message_name,
                      const char* key_text, const char* sending_pin, int notify, void* window) {
    switch (mode) {
        case 0: {
            int result = -1;
            HotKey* slot = nullptr;
            for (HotKey& k : g_hotkeys)
                if (k.id == 0) {
                    slot = &k;
                    break;
                }
            if (slot) {
                result = int(slot - g_hotkeys);
                char dir[31], msg[31];
                string_copy_max(dir, directory, sizeof dir);
                string_copy_max(msg, message_name, sizeof msg);
                if (!string_has_text(dir, sizeof dir) && !string_has_text(msg, sizeof msg)) {
                    string_copy_max(dir, "SYSTEM.DEFAULT", sizeof dir);
                    string_copy_max(msg, "HOTKEY", sizeof msg);
                    if (const char* key = string_find_nocase(key_text, "Key=")) {
                        char part[60];
                        string_copy_max(part, key, sizeof part);
                        string_cut_at_char(part, ';');
                        string_to_upper(part);
                        string_append_max(msg, " ", sizeof msg);
                        string_append_max(msg, part, sizeof msg);
                    }
                    if (directory) string_copy_max(directory, dir, sizeof dir);
                    if (message_name) string_copy_max(message_name, msg, sizeof msg);
                }
                slot->id = id;
                copy_field(slot->device_id, device_id, sizeof slot->device_id);
                copy_field(slot->directory, dir, sizeof slot->directory);
                copy_field(slot->message_name, msg, sizeof slot->message_name);
                copy_field(slot->sending_pin,
                           string_has_text(sending_pin, 11) ? sending_pin : "SYSADMIN",
                           sizeof slot->sending_pin);
                copy_field(slot->key_text, key_text, sizeof slot->key_text);
            }
            hotkey_write_file();
            if (notify) {
                if (!g_monitor_post || g_monitor_post(1047, 0, 0) < 0)
                    log_printf(3, 0, "",
                               "SystemSetupHotKey() PostMessage() warning no windows handle");
            }
            return result;
        }
        case 1:
            // Registering global keys belongs to the monitor program; here the
            // table is loaded and listed.
            hotkey_load();
            return 0;
        case 3:
            for (HotKey& k : g_hotkeys)
                if (k.id == id) k = HotKey{};
            return 0;
        case 5:
            for (HotKey& k : g_hotkeys) k = HotKey{};
            return 0;
        case 8:
            for (const HotKey& k : g_hotkeys)
                if (k.id != 0 && k.id == id) return hotkey_run(k) > 0 ? 0 : -1;
            return -1;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------------------
// Node-message scrambler

namespace {

SystemScramblerFunction g_scrambler = nullptr;

// The installation's key: the setting SCRAMBLE_KEY, by default five pieces joined.
std::string scramble_key() {
    char key[100];
    if (config_get_key(nullptr, "SCRAMBLE_KEY", key, sizeof key) == 0 && key[0]) return key;
    static const char* const pieces[] = {"Tg7", "qW", "2vLx", "9pR", "mK4"};
    std::string joined;
    for (const char* p : pieces) joined += p;
    return joined.substr(0, 99);
}

}  // namespace

void SystemSetScrambler(SystemScramblerFunction scrambler) {
    g_scrambler = scrambler;
}

int SystemScrambleMessage(int type, char* text, int size) {
    if (!text || size < 1 || !string_has_text(text, size)) return -1;
    if (type != 1 && type != 2) return -1;
    if (!g_scrambler) return -1;
    std::string key = scramble_key();
    std::vector<char> out(size_t(size) + 8192);
    if (type == 1) {
        char plain[6002 + 2];
        long stamp = long(platform::clock_time()) & 0x5F;
        std::snprintf(plain, sizeof plain, "%02ld%.5999s", stamp, text);
        if (g_scrambler(0, plain, key.c_str(), out.data(), int(out.size())) != 0) return -1;
        // A scramble cut to the caller's buffer could never be restored: the
        // receiver would hold letter salad. Refused whole, the text untouched.
        if (strnlen(out.data(), out.size()) > size_t(size - 1)) return -1;
        string_copy_max(text, out.data(), size);
        return 0;
    }
    string_trim_white(text);
    if (g_scrambler(1, text, key.c_str(), out.data(), int(out.size())) != 0) return -1;
    out.back() = '\0';
    const char* rest = std::strlen(out.data()) >= 2 ? out.data() + 2 : "";
    string_copy_max(text, rest, size);
    return 0;
}

// ---------------------------------------------------------------------------
// Node file: 100 bytes, bytes 0..98 under a one-byte scramble, kept 0600
// because it holds the monitor's stop password.

namespace {

constexpr int kNodeFileSize = 100;
constexpr unsigned char kNodeKeyByte = 0x5A;

// The folder of the node files; empty: the home directory.
std::string g_node_file_folder;

// The node file's path, or empty when the node name cannot name a file.
std::string node_file_path(const char* node_name) {
    char name[200];
    string_copy_max(name, node_name, sizeof name);
    string_trim_blanks(name);
    if (!platform::safe_file_name(name)) {
        log_printf(3, 0, "", "SystemNodeFile() refused node name %s", name);
        return "";
    }
    if (!g_node_file_folder.empty()) return g_node_file_folder + "/" + name + ".dat";
    return home_file(name) + ".dat";
}

bool write_private_file(const std::string& path, const unsigned char* data, size_t length) {
    std::string temp = path + ".tmp";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    fchmod(fd, 0600);
    bool ok = write(fd, data, length) == ssize_t(length);
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

void SystemScrambleBytes(int skip, unsigned char* buffer, int length) {
    if (skip || !buffer) return;
    for (int i = 0; i < length - 1; ++i) buffer[i] ^= kNodeKeyByte;
}

void SystemUnscrambleBytes(int skip, unsigned char* buffer, int length) {
    SystemScrambleBytes(skip, buffer, length);
}

void SystemWriteNodeFile(const char* node_name, const char* text) {
    std::string path = node_file_path(node_name);
    if (path.empty()) return;
    unsigned char content[kNodeFileSize] = {};
    char now[12];
    datetime_now_dtsec(now);
    std::snprintf(reinterpret_cast<char*>(content), sizeof content - 1, "%s %s", now,
                  text ? text : "");
    SystemScrambleBytes(0, content, kNodeFileSize);
    if (!write_private_file(path, content, sizeof content))
        log_printf(3, 0, "", "SystemWriteNodeFile() cannot write %s errno=%d", path.c_str(), errno);
}

void SystemSetNodeFileFolder(const char* folder) {
    g_node_file_folder = folder ? folder : "";
}

int SystemReadNodeFile(const char* node_name, char* output, int size) {
    if (output && size > 0) output[0] = '\0';
    std::string path = node_file_path(node_name);
    if (path.empty()) return -1;
    int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    unsigned char content[kNodeFileSize + 1] = {};
    ssize_t n = read(fd, content, kNodeFileSize);
    close(fd);
    if (n <= 0) return -1;
    SystemUnscrambleBytes(0, content, int(std::min<ssize_t>(n, kNodeFileSize - 1) + 1));
    content[kNodeFileSize - 1] = '\0';
    // The time stamp is right-aligned: its leading blanks are not the separator.
    const char* stamp = string_skip_blanks(reinterpret_cast<const char*>(content));
    const char* blank = std::strchr(stamp, ' ');
    int result = 0;
    if (blank) {
        string_copy_max(output, blank + 1, size);
        result = 1;
    }
    std::memset(content, 0, sizeof content);  // the password does not linger on the stack
    return result;
}

// ---------------------------------------------------------------------------
// The rest

int SystemWakeBanner() {
    char path[200] = "/home/tollgar/database/pipes/pipe_tgbanner";
    TimeShareAppendDotName(path, sizeof path);
    return SystemWriteFile("\n", 1, path, 1);
}

long SystemGetBannerPid() {
    static bool known = false;
    static long pid = 0;
    if (!known) {
        pid = SystemFindProgramPid("tgbanner");
        known = true;
    }
    return pid;
}

namespace {
char g_command_line[256];
}

void SystemSaveCommandLine(int argc, const char* const* argv) {
    g_command_line[0] = '\0';
    for (int i = 0; i < argc && argv && argv[i]; ++i) {
        if (i) string_append_max(g_command_line, " ", sizeof g_command_line);
        string_append_max(g_command_line, argv[i], sizeof g_command_line);
    }
}

const char* SystemSavedCommandLine() {
    return g_command_line;
}

int SystemRegistryRead(const char* key_path, const char* value_name, char* output, int size) {
    if (output && size > 0) output[0] = '\0';
    if (!key_path || !value_name || !output || size < 1) return -1;
    uint32_t type = 0;
    std::string data;
    if (!platform::registry_get(key_path, value_name, &type, &data)) return -1;
    size_t n = std::min<size_t>({data.size(), 255, size_t(size - 1)});
    std::memcpy(output, data.data(), n);
    output[n] = '\0';
    return 0;
}

int SystemBase64Encode(const char* text, char* output, int size) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (output && size > 0) output[0] = '\0';
    if (!text || !*text || !output || size < 1) return -1;
    size_t len = std::strlen(text);
    size_t need = (len + 2) / 3 * 4;
    if (need > size_t(size - 1)) return -1;  // a cut Base64 text would be garbage
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    size_t o = 0;
    for (size_t i = 0; i < len; i += 3) {
        uint32_t v = uint32_t(in[i]) << 16;
        if (i + 1 < len) v |= uint32_t(in[i + 1]) << 8;
        if (i + 2 < len) v |= in[i + 2];
        output[o++] = alphabet[(v >> 18) & 63];
        output[o++] = alphabet[(v >> 12) & 63];
        output[o++] = i + 1 < len ? alphabet[(v >> 6) & 63] : '=';
        output[o++] = i + 2 < len ? alphabet[v & 63] : '=';
    }
    output[o] = '\0';
    return 0;
}

int SystemCountSpecialChars(const char* text) {
    static const char special[] = ":;~!@#$%^&*()[]{}|\\?.,<>";
    int n = 0;
    for (const char* p = text; p && *p; ++p) n += std::strchr(special, *p) != nullptr;
    return n;
}

int SystemCountDigits(const char* text) {
    return string_count_digits(text);
}

int SystemCountLower(const char* text) {
    int n = 0;
    for (const char* p = text; p && *p; ++p) n += *p >= 'a' && *p <= 'z';
    return n;
}

int SystemCountUpper(const char* text) {
    int n = 0;
    for (const char* p = text; p && *p; ++p) n += *p >= 'A' && *p <= 'Z';
    return n;
}

long SystemTrimLogs() {
    const std::string script = platform::rooted("/home/tollgar/bin/trimlog.sh");
    const char* argv[] = {script.c_str(), nullptr};
    return run_program(argv, 0);
}

int SystemWatchdogWrite() {
    // No program of this tree opens the watchdog descriptor: nothing to write to.
    return -1;
}

void SystemLogConnectionInvalid(const char* text) {
    char name[200];
    std::snprintf(name, sizeof name, "%s%s/connection_invalid%s", "log", TimeShareGetSlashName(),
                  ".log");
    log_save_name();
    log_set_name(name);
    log_printf(3, 0, "", "Connection Invalid %s", text ? text : "");
    log_restore_name();
}

// ---------------------------------------------------------------------------
// Hooks with nothing to do here

int SystemCheckDescriptor(int) {
    return 0;
}
void SystemGuardBegin() {}
void SystemSocketGuardBegin() {}
void SystemGuardEnd() {}
void SystemSocketGuardEnd() {}
void SystemDatabaseLock() {}
void SystemDatabaseUnlock() {}

namespace {
int suexec_checked() {
    static Cached c;
    if (!c.known) {
        c.value = SystemFileSize("/usr/sbin/suexec", "") >= 0 ? 1 : 0;
        c.known = true;
    }
    return c.value;
}
}  // namespace

int SystemSuexecFallback() {
    return 0;
}
int SystemSetFileOwner(const char*) {
    return suexec_checked() ? SystemSuexecFallback() : 0;
}
// The permission step after a file is written: the web pages and the other
// programs of the suite read these files, whatever the writer's umask left.
// The suexec test keeps its place before it. Only the permission bits are
// taken from the mode, and a symbolic link in the file's place is not
// followed (the step is for the file just written, not for where a link
// points). 0 when set, -1 when not.
int SystemSetFileMode(const char* path, int mode) {
    if (suexec_checked()) SystemSuexecFallback();
    if (!path || !*path) return -1;
    const std::string file = platform::rooted(path);
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    const bool set = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                     fchmod(fd, static_cast<mode_t>(mode) & 0777) == 0;
    close(fd);
    return set ? 0 : -1;
}
void repair_note_submit(const char*) {}
