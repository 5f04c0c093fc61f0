// Small desktop routines of the banner program (see banner_windows.h): the
// running-program test over the process list and opening a document or an
// address with the desktop's own handler, started without a shell.
#include "engine/bridge/banner_windows.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "platform/paths.h"

namespace {

// The executable name of a process: the target of /proc/<pid>/exe, or its
// short command name when the link cannot be read (another user's process).
std::string executable_name(const std::string& pid) {
    char target[4096];
    const ssize_t n = readlink(("/proc/" + pid + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
        target[n] = '\0';
        std::string path = target;
        const auto slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    std::string name;
    if (std::FILE* f = std::fopen(("/proc/" + pid + "/comm").c_str(), "r")) {
        char line[64] = "";
        if (std::fgets(line, sizeof line, f)) name = line;
        std::fclose(f);
    }
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
}

}  // namespace

int WindowsProcessRunning(const char* text) {
    if (!text) return 0;
    DIR* dir = opendir("/proc");
    if (!dir) return 0;
    int found = 0;
    while (dirent* entry = readdir(dir)) {
        const std::string pid = entry->d_name;
        if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
        const std::string name = executable_name(pid);
        if (!name.empty() && string_find_nocase(name.c_str(), text)) {
            found = 1;
            break;
        }
    }
    closedir(dir);
    return found;
}
