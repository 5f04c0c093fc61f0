// Side files of the record folder (see side_files.h). Every path is a fixed
// folder and a name; a name taken from a record (a location text, a hold
// name, a message name) must be one plain file name, so a "/" or ".." can
// never move a file out of its folder. Values written as lines lose their
// CR and LF, which would otherwise add lines of their own.
#include "messages/side_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/staff_removal.h"
#include "database/tables/queue/wtc_request.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/acting_user.h"
#include "messages/media_records.h"
#include "messages/message_form.h"
#include "platform/paths.h"

namespace {

constexpr const char* kRecord = "/home/tollgar/record/";

void remove_file(const std::string& path) {
    ::unlink(platform::rooted(path).c_str());
}

// Written whole, then readable by the web server (0644).
void write_shared(const std::string& path, const std::string& text) {
    SystemWriteFile(text.data(), static_cast<int>(text.size()), path.c_str(), 0);
    SystemSetFileMode(path.c_str(), 0644);
}

std::string read_text(const std::string& path, int limit) {
    std::string buffer(static_cast<size_t>(limit) + 1, '\0');
    const int n = SystemReadFile(buffer.data(), limit + 1, path.c_str());
    buffer.resize(n > 0 ? static_cast<size_t>(std::min(n, limit)) : 0);
    return buffer;
}

// The text without trailing blanks, when it is one safe file name.
bool file_name(const char* text, size_t limit, std::string& out) {
    out.assign(text ? text : "", 0, limit);
    if (const size_t n = out.find('\0'); n != std::string::npos) out.resize(n);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return platform::safe_file_name(out);
}

std::string without_line_ends(const char* text) {
    std::string s = text ? text : "";
    std::erase_if(s, [](char c) { return c == '\r' || c == '\n'; });
    return s;
}

std::string sonitor_path(const std::string& location) {
    return std::string(kRecord) + "sonitor.lt" + TimeShareGetDotName() + "." + location + ".txt";
}

void copy_out(char* buffer, int size, const std::string& text) {
    if (buffer && size > 0) string_copy_max(buffer, text.c_str(), size);
}

std::string corner_path(const char* corner, long record) {
    return std::string(kRecord) + "Orbiton.point" + TimeShareGetDotName() + "." + corner + "." +
           std::to_string(record) + ".txt";
}

}  // namespace

int BannerNewMobileLocationFlag(int mode) {
    const std::string path =
        std::string(kRecord) + ".new_mobile_location" + TimeShareGetDotName() + ".txt";
    if (mode == 0) {
        write_shared(path, "1");
        return 0;
    }
    if (mode != 1) return 0;
    const long size = SystemFileSize(path.c_str(), nullptr);
    if (size > 0) remove_file(path);
    return static_cast<int>(size);
}

void BannerMobileMenuActivePath(char* buffer, int size, long first, long second) {
    if (buffer && size > 0)
        std::snprintf(buffer, size_t(size), "%sMobileMenuActive%s.%ld.%ld.txt", kRecord,
                      TimeShareGetDotName(), first, second);
}

void BannerOrbitonMenuActivePath(char* buffer, int size, long first, long second) {
    if (buffer && size > 0)
        std::snprintf(buffer, size_t(size), "%sOrbitonMenuActive%s.%ld.%ld.txt", kRecord,
                      TimeShareGetDotName(), first, second);
}

void BannerOrbitonCornerPoints(int mode, long image_record, char* top_left, int top_left_size,
                               char* top_right, int top_right_size, char* bottom_left,
                               int bottom_left_size, char* bottom_right, int bottom_right_size) {
    struct corner {
        const char* name;
        char* buffer;
        int size;
    };
    const corner corners[] = {{"top.left", top_left, top_left_size},
                              {"top.right", top_right, top_right_size},
                              {"bottom.left", bottom_left, bottom_left_size},
                              {"bottom.right", bottom_right, bottom_right_size}};
    if (mode == 1) {
        for (const corner& c : corners) {
            copy_out(c.buffer, c.size, "");
            if (image_record > 0 && c.buffer && c.size > 1)
                copy_out(c.buffer, c.size,
                         read_text(corner_path(c.name, image_record), c.size - 1));
        }
    } else if (mode == 0 && image_record > 0) {
        for (const corner& c : corners)
            write_shared(corner_path(c.name, image_record), c.buffer ? c.buffer : "");
    }
}

int BannerSonitorLocationFile(int mode, const char* value, const char* location, const char* key,
                              char* buffer, int size) {
    std::string name;
    if (!file_name(location, 99, name)) return -1;
    const std::string path = sonitor_path(name);
    const std::string search = ":" + without_line_ends(key).substr(0, 98) + "\n";
    switch (mode) {
        case 0: {
            std::string content = read_text(path, 4999);
            if (content.find(search) != std::string::npos) return 0;
            std::string v = without_line_ends(value);
            v.erase(0, v.find_first_not_of(' ') == std::string::npos ? v.size()
                                                                     : v.find_first_not_of(' '));
            std::string line = (v + search).substr(0, 99);
            if (line.back() != '\n') line += '\n';
            content = (content + line).substr(0, 4999);
            write_shared(path, content);
            return 0;
        }
        case 1: {
            if (!buffer || size < 1) return 0;
            const std::string content = read_text(path, size - 1);
            copy_out(buffer, size, content);
            return static_cast<int>(content.size());
        }
        case 3: {
            std::string content = read_text(path, 4999);
            bool changed = false;
            for (size_t at; (at = content.find(search)) != std::string::npos; changed = true) {
                const size_t start = content.rfind('\n', at);
                const size_t from = start == std::string::npos ? 0 : start + 1;
                content.erase(from, at + search.size() - from);
            }
            if (changed) write_shared(path, content);
            return 0;
        }
        case 6: {
            const std::string content = read_text(path, 4999);
            return static_cast<int>(std::count(content.begin(), content.end(), '\n'));
        }
        default:
            return 0;
    }
}

int BannerSonitorHoldAlarm(int mode, const char* text, const char* name) {
    std::string n;
    if (mode != 0 && mode != 1) return 0;
    if (!file_name(name, 99, n)) return -1;
    const std::string path = std::string(kRecord) + "Users/sonitor.hold.lt.alarm." + n + ".txt";
    if (mode == 0) {
        std::string t = without_line_ends(text).substr(0, 60);
        write_shared(path, t);
        return 0;
    }
    const std::string held = read_text(path, 60);
    remove_file(path);
    if (held.empty() || db_hard_find_sonitor_location(held.c_str()) <= 0) return 0;
    return db_hard_getcur();
}

int BannerOrbitonLoggedInPin(char* buffer, int size, int mode) {
    const std::string path = std::string("/etc/tollgar/ocu_logged_in_pin") + TimeShareGetDotName();
    if (!buffer || size < 1) return 0;
    if (mode == 2) {
        // The PIN text only: bytes after its NUL are not part of it.
        write_shared(path, std::string(buffer, strnlen(buffer, size_t(size))));
        return 0;
    }
    const std::string content = read_text(path, size - 1);
    copy_out(buffer, size, content);
    return static_cast<int>(content.size());
}

int BannerSnppMessageCompany(int mode) {
    if (!TimeShareActive()) return 0;
    const _bann* b = db_bann_record();
    if (!b || db_bann_getcur() <= 0) return 0;
    if (!tables::same_as(b->dbn_directory, "SYSTEM.SNPP INPUT")) return 1;
    char name[31];
    string_copy_max(name, b->dbn_name, sizeof name);
    char path[300];
    // A message name that is no plain file name names no file.
    if (!staff_user_file_path(path, sizeof path, name, "messagename.")) return -1;
    if (mode == 3)
        remove_file(path);
    else
        write_shared(path, TimeShareGetName());
    return 0;
}

int BannerQueueMapImport(int mode) {
    if (BannerMessageFormMediaKind() != 27 || (mode != 0 && mode != 2)) return 0;
    if (mode == 2 && BannerFindMediaRecord(db_bann_getcur(), "") > 0) return 0;
    const bool opened = db_wtc_record() == nullptr;
    if (opened && db_wtc_init() != 0) return 0;
    char import[100];
    std::snprintf(import, sizeof import, "/home/tollgar/update/import.%d.txt",
                  static_cast<int>(::getpid()));
    _wtc* w = db_wtc_record();
    string_copy_max(w->dwc_data, acting_user.pin, 11);
    std::snprintf(wtc_pending_text, sizeof wtc_pending_text, "~%s", import);
    w->dwc_flag = 27;
    w->dwc_record_num = db_bann_getcur();
    // The map service is a setting; its default gives the 31-character prefix.
    char address[200] = "https://maps.google.com";
    config_get_key(nullptr, "MAP_SEARCH_ADDRESS", address, sizeof address);
    string_trim_blanks(address);
    write_shared(import, std::string(address) + "/maps?q=");
    const int failed = command_wtc(WtcAction::add, WtcCommand::CI, WtcProcess::BB, WtcProcess::BB,
                                   SystemGetBannerPid(), 0);
    if (failed) wtc_write_error_log(__FILE__, __LINE__);
    if (opened) db_wtc_close();
    return failed ? 0 : 1;
}
