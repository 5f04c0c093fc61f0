// Web state files and change stamps (see web_state.h).
//
// Files are written whole, replacing what was there, and given mode 0644.
// The directory files share one routine: a row per file says its suffix, how
// much of it is read and what of the number counts.
#include "messages/web_state.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/company.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"

namespace {

constexpr int kStampSize = kDtsecSize;
constexpr int kStampCount = kChangeStampLast - kChangeStampFirst + 1;
constexpr int kSummaryMax = 499;
constexpr int kDirectoryWidth = 31;  // 30 characters and the NUL
constexpr int kFileMode = 0644;

char g_stamps[kStampCount][kStampSize] = {"0", "0", "0", "0", "0", "0", "0"};
char g_reload_stamp[kStampSize] = "";
char g_chat_stop_stamp[kStampSize] = "";

std::string device_state_path(const char* file) {
    return std::string("/home/tollgar/public_html/device_state/") + TimeShareGetNameSlash() + file;
}

std::string directory_path(const char* directory, const char* suffix) {
    return BannerDirectoryFilePath("directory.", directory, suffix);
}

// Reads at most `limit` characters of the file; false when it cannot be read.
bool read_file(const std::string& path, char* text, int limit) {
    return !path.empty() && SystemReadFile(text, limit + 1, path.c_str()) >= 0;
}

int write_file(const std::string& path, const char* text) {
    const int written = SystemWriteFile(text, -1, path.c_str(), 0);
    SystemSetFileMode(path.c_str(), kFileMode);
    return written;
}

struct directory_file {
    const char* suffix;
    int read_limit;  // characters read of the file
    bool bit0;       // bit 0 of the number counts, not the number
    bool set_mode;   // an emptied file is given mode 0644
};
constexpr directory_file kMenuFlash{".menu_flash.txt", 19, true, true};
constexpr directory_file kOrbitonFlash{".OrbitonMessageFlashOnActive.txt", 19, true, true};
constexpr directory_file kEventsMonitor{".events_monitor.txt", 49, false, false};

long directory_file_value(const directory_file& f, int mode, const char* directory) {
    const std::string path = directory_path(directory, f.suffix);
    if (path.empty()) return 0;
    if (mode == 0 || mode == 2) {
        SystemWriteFile("", 0, path.c_str(), 0);
        if (f.set_mode) SystemSetFileMode(path.c_str(), kFileMode);
        return 0;
    }
    char text[64] = "";
    if (!read_file(path, text, f.read_limit)) return 0;
    const long value = std::atol(text);
    return f.bit0 ? (value & 1) : value;
}

}  // namespace

std::string BannerDirectoryFilePath(const char* prefix, const char* directory, const char* suffix) {
    char padded[kDirectoryWidth];
    string_copy_pad(padded, directory ? directory : "", kDirectoryWidth);
    // The name sits inside one file name behind the prefix, so only a
    // separator could take it out of the folder.
    if (std::strpbrk(padded, "/\\")) {
        log_printf(3, 0, "", "directory state file refused for directory '%s'", padded);
        return "";
    }
    return std::string("/home/tollgar/public_html/directory_state/") + TimeShareGetNameSlash() +
           prefix + padded + suffix;
}

const char* BannerStampChangeTime(int field) {
    if (field < kChangeStampFirst || field > kChangeStampLast) return "";
    char* stamp = g_stamps[field - kChangeStampFirst];
    datetime_now_dtsec(stamp);
    return stamp;
}

const char* BannerStampStopChangeTime() {
    return BannerStampChangeTime(3);
}

const char* BannerStampAudioChangeTime() {
    return BannerStampChangeTime(7);
}

const char* BannerStampDirectoryChangeTime() {
    return BannerStampChangeTime(9);
}

void BannerResetChangeStamps() {
    for (char* stamp : g_stamps) string_copy_max(stamp, "0", kStampSize);
}

int BannerWriteDeviceStateChange() {
    char line[kSummaryMax + 1];
    char now[kDtsecSize];
    datetime_now_dtsec(now);
    string_copy_max(line, now, sizeof line);
    string_append_max(line, ",", sizeof line);
    string_append_max(line, BannerReadReloadStamp(), sizeof line);
    string_trim_white(line);
    for (const char* stamp : g_stamps) {
        string_append_max(line, ",", sizeof line);
        string_append_max(line, stamp, sizeof line);
    }
    return write_file(device_state_path("last_change.txt"), line);
}

int BannerWriteDeviceStateReload() {
    char now[kDtsecSize];
    datetime_now_dtsec(now);
    write_file(device_state_path("notify_reload.txt"), now);
    return BannerWriteDeviceStateChange();
}

const char* BannerReadReloadStamp() {
    char text[kStampSize] = "";
    if (!read_file(device_state_path("notify_reload.txt"), text, kStampSize - 1)) {
        string_copy_max(g_reload_stamp, "0", kStampSize);
        return g_reload_stamp;
    }
    string_trim_white(text);
    string_copy_max(g_reload_stamp, text, kStampSize);
    return g_reload_stamp;
}

const char* BannerReadChatStopStamp() {
    char text[kSummaryMax + 1] = "";
    g_chat_stop_stamp[0] = 0;
    if (!read_file(device_state_path("last_change.txt"), text, kSummaryMax))
        return g_chat_stop_stamp;
    const char* field = string_skip_to_nth_char(text, ',', 2);
    string_copy_to_char(field, g_chat_stop_stamp, kStampSize, ',');
    return g_chat_stop_stamp;
}

int BannerReadDirectoryState(const char* directory) {
    const std::string path = directory_path(directory, ".txt");
    char text[64] = "";
    if (!read_file(path, text, 49)) return 0;
    return std::atoi(text);
}

int BannerDirectoryMenuFlash(int mode, const char* directory) {
    return int(directory_file_value(kMenuFlash, mode, directory));
}

int BannerDirectoryOrbitonFlash(int mode, const char* directory) {
    return int(directory_file_value(kOrbitonFlash, mode, directory));
}

long BannerDirectoryEventsMonitor(int mode, const char* directory) {
    return directory_file_value(kEventsMonitor, mode, directory);
}
