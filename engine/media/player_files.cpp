// The media player's script files (see player_files.h).
#include "engine/media/player_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>

#include "foundation/config.h"
#include "foundation/log.h"
#include "platform/paths.h"

namespace {

// A folder of the player scripts: made when missing; it must be a real
// folder of this user, not a link and not somebody else's.
bool own_folder(const std::string& native) {
    std::error_code ec;
    if (!std::filesystem::exists(native, ec)) {
        std::filesystem::create_directories(std::filesystem::path(native).parent_path(), ec);
        ::mkdir(native.c_str(), 0700);
    }
    struct stat st {};
    return ::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

}  // namespace

bool banner_write_file_nofollow(const std::string& path, const std::string& bytes, int mode) {
    const std::string native = platform::rooted(path);
    const int fd =
        ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ok = ::fchmod(fd, mode_t(mode)) == 0 && ok;
    ::close(fd);
    return ok;
}

bool BannerWritePlayerFile(const char* name, const std::string& bytes) {
    if (!name || !platform::safe_file_name(name)) return false;
    if (!own_folder(platform::rooted("/tmp/Lumicaster"))) {
        log_printf(3, 1, "", "BannerWritePlayerFile() /tmp/Lumicaster is not this user's folder");
        return false;
    }
    return banner_write_file_nofollow(std::string("/tmp/Lumicaster/") + name, bytes, 0644);
}

std::string appliance_program(const char* path) {
    const char* slash = std::strrchr(path, '/');
    std::string key = "APPLIANCE_";
    for (const char* p = slash ? slash + 1 : path; *p; ++p)
        key += std::isalnum(static_cast<unsigned char>(*p))
                   ? char(std::toupper(static_cast<unsigned char>(*p)))
                   : '_';
    char value[200] = {};
    if (config_get_key(nullptr, key.c_str(), value, sizeof value) == 0 && value[0]) return value;
    return platform::rooted(path);
}
