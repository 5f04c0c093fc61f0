// Switches of the configuration and small routines of the protocol module:
// among them the free space of a disk.
#include "database/system_switches.h"

#include <sys/statvfs.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "foundation/config.h"
#include "platform/paths.h"

namespace {

int g_fork_devices = -1;
int g_fork_all_signs = -1;
int g_alarm_seconds = 0;

}  // namespace

int system_fork_devices() {
    if (g_fork_devices == -1) g_fork_devices = config_get_int(nullptr, "FORK_DEVICES", 0);
    return g_fork_devices;
}

int system_fork_all_signs() {
    if (g_fork_all_signs == -1) g_fork_all_signs = config_get_int(nullptr, "FORK_ALL_SIGNS", 1);
    return g_fork_all_signs;
}

void phone_letters_to_digits(const char* text, char* output, int size) {
    static const char keypad[] = "22233344455566677778889999";  // A..Z
    if (!output || size < 1) return;
    int i = 0;
    for (; text && text[i] && i < size - 1; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9')
            output[i] = c;
        else if (c >= 'A' && c <= 'Z')
            output[i] = keypad[c - 'A'];
        else if (c >= 'a' && c <= 'z')
            output[i] = keypad[c - 'a'];
        else
            output[i] = ' ';
    }
    output[i] = 0;
}

int text_has_reserved_chars(const char* text) {
    return text && std::strpbrk(text, "\"&+/;<>@[]\\^{}|~") ? 1 : 0;
}

void port_set_alarm(int seconds) {
    g_alarm_seconds = seconds;
}
int port_alarm_seconds() {
    return g_alarm_seconds;
}

// Bytes free for the suite's programs on the disk that holds the path (the
// blocks left to an unprivileged user, not the reserve only root may fill),
// also as decimal text in output. The result is an int, as the callers take
// it: a disk with more than 2 GiB free gives the largest int, which is above
// any threshold an int can hold; the text keeps the full number. 0 (and no
// text) when the path cannot be looked at.
int system_disk_free(const char* path, char* output, int size) {
    if (output && size > 0) output[0] = '\0';
    struct statvfs disk {};
    if (!path || !*path || statvfs(platform::rooted(path).c_str(), &disk) != 0) return 0;
    const unsigned long long free = static_cast<unsigned long long>(disk.f_bavail) *
                                    static_cast<unsigned long long>(disk.f_frsize);
    if (output && size > 0) std::snprintf(output, size_t(size), "%llu", free);
    return free > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : int(free);
}
int system_version_differs(const char*, const char*) {
    return 0;
}
