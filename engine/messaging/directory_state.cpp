// Directory state files (see directory_state.h).
//
// The message list keeps at most 154 characters whichever road writes it: a
// name put in front of the old list pushes the oldest names out at the end.
// (The inactive road once cut the list to 30 characters and lost names.)
// Every file is written whole and given mode 0644.
#include "engine/messaging/directory_state.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/messages/bann.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/server_message_fields.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/web_state.h"

namespace {

constexpr int kListRead = 155;
constexpr int kListKeep = 154;
constexpr int kStateRead = 10;

std::string state_path(const char* directory) {
    return BannerDirectoryFilePath("directory.", directory, ".txt");
}
std::string list_path(const char* directory) {
    return BannerDirectoryFilePath("directory.messages.", directory, ".txt");
}

void write_file(const std::string& path, const void* data, int length) {
    if (path.empty()) return;
    SystemWriteFile(data, length, path.c_str(), 0);
    SystemSetFileMode(path.c_str(), 0644);
}

// The list as read (at most 155 bytes); empty when it cannot be read.
std::string read_list(const char* directory) {
    const std::string path = list_path(directory);
    char text[kListRead + 1] = {};
    if (path.empty() || SystemReadFile(text, sizeof text, path.c_str()) < 0) return {};
    return std::string(text, strnlen(text, kListRead));
}

// The name in front of the old list, cut to 154 characters, unless the list
// holds the name already; true when it was written.
bool put_name_first(const char* directory, const std::string& name) {
    const std::string old = read_list(directory);
    if (old.find(name) != std::string::npos) return false;
    std::string text = name + "\n" + old;
    if (text.size() > kListKeep) text.resize(kListKeep);
    write_file(list_path(directory), text.data(), int(text.size()));
    return true;
}

// State "0", the list one NUL byte, the change time and the summary.
void mark_none(const char* directory) {
    write_file(state_path(directory), "0", 1);
    write_file(list_path(directory), "", 1);
    BannerStampDirectoryChangeTime();
    BannerWriteDeviceStateChange();
}

}  // namespace

void BannerMarkDirectoryState(const char* directory, const char* name, int active, int reset) {
    if (state_path(directory).empty()) return;
    if (reset) {
        mark_none(directory);
        BannerDirectoryMenuFlash(0, directory);
        BannerDirectoryOrbitonFlash(0, directory);
        return;
    }
    if (active) {
        if (BannerDirectoryOrbitonFlash(1, directory) > 0 &&
            put_name_first(directory, field_text(name, 31)))
            BannerStampDirectoryChangeTime();
        write_file(state_path(directory), "1", 1);
        BannerWriteDeviceStateChange();
        return;
    }
    const std::string dir = field_text(directory, 31);
    const std::string current = bann_field_text(&_bann::dbn_name);
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!d->display_slots) continue;
        for (int n = 0; n < d->slot_count && n < HARDWARE_SLOT_COUNT; ++n) {
            const _board& s = d->display_slots[n];
            if (s.record <= 0 || field_text(s.directory, sizeof s.directory) != dir) continue;
            // Another message of the directory is still shown.
            if (field_text(s.name, sizeof s.name) == current) put_name_first(directory, current);
            return;
        }
    }
    char state[kStateRead + 1] = {};
    const std::string path = state_path(directory);
    if (SystemReadFile(state, sizeof state, path.c_str()) < 0) return;
    if (std::atol(state) > 0) mark_none(directory);
}
