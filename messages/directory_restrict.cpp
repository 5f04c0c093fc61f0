// Directory restriction and message look-ups (see directory_restrict.h).
// The restriction file's name comes from the record's directory: a directory
// that is not one plain file name (a "/" or "..") has no restriction file,
// so no record can make the load read a file outside "/etc/tollgar/".
#include "messages/directory_restrict.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/acting_user.h"
#include "messages/list_rights.h"
#include "messages/message_lookups.h"
#include "platform/paths.h"

namespace {

constexpr int kAllowed = 100;

struct allowed_list {
    std::array<std::array<char, 31>, kAllowed> names{};
    int count = -1;
    int next = 0;
} g_allowed;

void note(const char* what, const std::string& name) {
    if (!diagnostic_label_enabled("restrict_message")) return;
    if (name.empty())
        log_printf(3, 0, "", "BannerDirectoryRestrictMessages() PIN=%s allow blank",
                   acting_user.pin);
    else
        log_printf(3, 0, "", "BannerDirectoryRestrictMessages() PIN=%s %s %s", acting_user.pin,
                   what, name.c_str());
}

// The line's name may be offered: its launch format exists in the directory
// and the acting user may use its restricting distribution list.
bool allowed(const std::string& directory, const std::string& name) {
    if (BannerFindMessage(directory.c_str(), "LF", name.c_str()) <= 0) return false;
    char restricting[31];
    string_copy_max(restricting, db_bann_record()->dbn_restrict_list, sizeof restricting);
    return ListUserMayUse(2048, restricting, "") != 0;
}

int load(char* buffer, int size) {
    _bann* b = db_bann_record();
    g_allowed.count = -1;
    g_allowed.next = 0;
    if (!b) return -1;
    const std::string directory = field_text(b->dbn_directory, sizeof b->dbn_directory);
    const std::string dot = TimeShareGetDotName();
    std::string path = "/etc/tollgar/directory" + dot + "." + directory;
    while (!path.empty() && path.back() == ' ') path.pop_back();
    path += ".txt";
    if (!platform::safe_file_name(directory)) return -1;
    const long file_size = SystemFileSize(path.c_str(), nullptr);
    if (file_size <= 0) return static_cast<int>(file_size);
    const int current = db_bann_getcur();
    g_allowed.count = 0;
    if (FILE* f = std::fopen(platform::rooted(path).c_str(), "r")) {
        char line[100];
        bool line_start = true;
        while (std::fgets(line, sizeof line, f)) {
            // A line longer than 99 characters goes on in the next piece.
            const bool whole = std::strchr(line, '\n') != nullptr;
            const bool starts = line_start;
            line_start = whole;
            if (!starts) continue;
            if (g_allowed.count >= kAllowed) continue;
            line[std::strcspn(line, "\r\n")] = 0;
            const std::string name = field_text(line, sizeof line);
            if (name.empty()) {
                note("allow", name);
                string_copy_pad(g_allowed.names[g_allowed.count++].data(), "", 31);
                continue;
            }
            if (!allowed(directory, name)) {
                note("no access", name);
                continue;
            }
            note("allow", name);
            string_copy_pad(g_allowed.names[g_allowed.count++].data(), name.c_str(), 31);
        }
        std::fclose(f);
    }
    if (buffer && size > 0 && g_allowed.count > 0) {
        string_copy_pad(buffer, g_allowed.names[0].data(), size);
        g_allowed.next = 1;
    }
    if (current > 0) db_bann_setcur(current);
    return static_cast<int>(file_size);
}

// The field of the record, the record current before put back.
template <size_t N>
const char* field_of_record(long record, char (_bann::*field)[N], const char* function) {
    static char value[31];
    const int current = db_bann_getcur();
    if (db_bann_setcur(static_cast<int>(record)) <= 0) {
        log_printf(3, 0, "", "%s(): ERROR: Could not set currency for recno '%ld'.", function,
                   record);
        return nullptr;
    }
    string_copy_max(value, db_bann_record()->*field, sizeof value);
    if (current > 0) db_bann_setcur(current);
    return value;
}

}  // namespace

int BannerDirectoryRestrictMessages(int mode, char* buffer, int size) {
    if (mode == 8) return load(buffer, size);
    if (mode != 10) return -1;
    if (g_allowed.next >= g_allowed.count) return -1;
    if (buffer) string_copy_pad(buffer, g_allowed.names[g_allowed.next].data(), 31);
    ++g_allowed.next;
    return 1;
}

const char* getBannerMessageNameForRecord(long record_number) {
    return field_of_record(record_number, &_bann::dbn_name, "getBannerMessageNameForRecord");
}

const char* getBannerDirectoryNameForRecord(long record_number) {
    return field_of_record(record_number, &_bann::dbn_directory, "getBannerDirectoryNameForRecord");
}

long BannerFindActiveOldCopy() {
    _bann* b = db_bann_record();
    if (!b) return 0;
    char name[31], directory[31];
    std::memcpy(name, b->dbn_name, sizeof name);
    std::memcpy(directory, b->dbn_directory, sizeof directory);
    db_bann_setkey(3);
    std::memset(b, 0, sizeof *b);
    tables::put_raw(b->res_id, db_system_code);
    b->dbn_role = 'O';
    tables::put(b->dbn_kind, "ZX");
    std::memcpy(b->dbn_name, name, sizeof name);
    std::memcpy(b->dbn_directory, directory, sizeof directory);
    if (db_bann_find() <= 0) return 0;
    const bool same = std::strncmp(b->res_id, db_system_code, 4) == 0 && b->dbn_role == 'O' &&
                      tables::same_as(b->dbn_kind, "ZX") &&
                      tables::same_as(b->dbn_status, "ACTIVE     ") &&
                      std::strncmp(b->dbn_name, name, 30) == 0 &&
                      std::strncmp(b->dbn_directory, directory, 30) == 0;
    return same ? db_bann_getcur() : 0;
}

long BannerCameraViewDuration(const char* camera_count) {
    long seconds = 30;
    const long count = camera_count ? std::atol(camera_count) : 0;
    if (count > 0 && BannerFindMessage("SYSTEM.DEFAULT", "LF", "CAMERA VIEW ALL ON SCREEN") > 0)
        seconds = db_bann_record()->dbn_duration;
    else if (BannerFindMessage("SYSTEM.DEFAULT", "LF", "CAMERA VIEW") > 0)
        seconds = db_bann_record()->dbn_duration;
    return seconds == 0 ? 3600 : seconds;
}

void BannerReplaceScheduleText(const char* new_text, const char* old_text) {
    _bann* b = db_bann_record();
    if (!b) return;
    char fresh[51], old[51];
    string_copy_max(fresh, new_text ? new_text : "", sizeof fresh);
    string_copy_max(old, old_text ? old_text : "", sizeof old);
    string_trim_blanks(fresh);
    string_trim_blanks(old);
    if (std::strcmp(fresh, old) == 0 || !string_has_text(fresh, sizeof fresh)) return;
    const int key = db_bann_getkey();
    db_bann_setkey(3);
    std::memset(b, 0, sizeof *b);
    tables::put_raw(b->res_id, db_system_code);
    b->dbn_role = 'T';
    tables::put(b->dbn_kind, "LF");
    tables::put(b->dbn_directory, "SCHEDULE MANAGER");
    for (int r = db_bann_find(); r > 0; r = db_bann_next()) {
        if (b->dbn_role != 'T' || !tables::same_as(b->dbn_directory, "SCHEDULE MANAGER")) break;
        char text[51];
        string_copy_max(text, b->dbn_activation_value, sizeof text);
        string_trim_blanks(text);
        if (std::strcmp(text, old) != 0) continue;
        string_copy_pad(b->dbn_activation_value, fresh, 51);
        db_bann_write();
    }
    db_bann_setkey(key);
}
