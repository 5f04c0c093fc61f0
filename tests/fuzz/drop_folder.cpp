// Fuzz target: the drop folder of a file-monitor device, from the fields of
// its hardware record (owner, message directory, default message, folder
// name; the input's NUL-separated parts). Whatever they hold, at most one
// folder is registered, it lies directly under the drop base (or is the
// "api_files" folder of the install directory), and its command text keeps
// its six lines.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/isam/sqlite_engine.h"
#include "database/link/tio.h"
#include "database/tables/devices/hard.h"
#include "engine/media/drop_folders.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void put(char* field, size_t size, const std::string& text) {
    std::memset(field, ' ', size - 1);
    field[size - 1] = 0;
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

void no_pause(int64_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& root = fuzz::private_root();
    log_set_suppressed(1);
    static const bool open = [&] {
        std::ofstream(root + "/fuzz_drop.cfg") << "HARDISAM /home/tollgar/database/hardisam\n"
                                               << "DRAG_DROP_FOLDER " << root << "/drops\n";
        config_set_file((root + "/fuzz_drop.cfg").c_str());
        isam_sqlite_set_path((root + "/tables.db").c_str());
        talvik_link_mode = 0;
        return db_hard_record() || db_hard_init() == 0;
    }();
    if (!open || !db_hard_record() || size > 1024) return 0;
    drop_folders_reset(true, no_pause);
    fuzz::Reader in{data, size};
    _hard& r = *db_hard_record();
    std::memset(&r, 0, sizeof r);
    put(r.device_type, sizeof r.device_type, "FILE MONTR");
    put(r.deviceid, sizeof r.deviceid, "DROP1");
    put(r.device_owner, sizeof r.device_owner, in.text());
    put(r.directory, sizeof r.directory, in.text());
    put(r.msg_name_default, sizeof r.msg_name_default, in.text());
    put(r.epage, sizeof r.epage, in.rest());
    BannerFolderMonitorStart();

    FUZZ_CHECK(drop_folder_path(1)[0] == 0);
    const std::string path = drop_folder_path(0);
    if (!path.empty()) {
        char home[200] = {};
        get_home_directory(home, sizeof home);
        const std::string base = root + "/drops/";
        const bool in_base = path.compare(0, base.size(), base) == 0 &&
                             path.find('/', base.size()) == std::string::npos &&
                             path.find("..", base.size()) == std::string::npos &&
                             path.size() > base.size();
        FUZZ_CHECK(in_base || path == std::string(home) + "/api_files");
        const std::string command = drop_folder_command(0);
        if (!command.empty()) {
            size_t lines = 0;
            for (char c : command) lines += c == '\n';
            FUZZ_CHECK(lines == 6 && command.rfind("QUENAT_PIN=", 0) == 0);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(root + "/drops", ec);
    drop_folders_reset(true, nullptr);
    return 0;
}
