// Small desktop routines of the banner program (see banner_windows.h): the
// running-program test over the process list and opening a document or an
// address with the desktop's own handler, started without a shell.
#include "engine/bridge/banner_windows.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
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

// The desktop's opener of files and addresses.
constexpr const char* kOpenProgram = "/usr/bin/xdg-open";

bool starts_nocase(const std::string& text, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// The argument for the opener, or why the text is refused.
const char* open_target(const std::string& text, std::string* target) {
    if (text.empty()) return "nothing to open";
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return "a control character";
    if (starts_nocase(text, "http://") || starts_nocase(text, "https://")) {
        const std::size_t host = text.find("//") + 2;
        if (host >= text.size() || text[host] == '/') return "an address without a host";
        *target = text;
        return nullptr;
    }
    if (text[0] != '/') return "neither an http(s) address nor an absolute path";
    if (("/" + text + "/").find("/../") != std::string::npos) return "a \"..\" component";
    const std::string path = platform::rooted(text);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "no such file";
    *target = path;
    return nullptr;
}

}  // namespace

void WindowsOpenDocument(const char* path_or_address) {
    const std::string text = path_or_address ? path_or_address : "";
    std::string target;
    if (const char* why = open_target(text, &target)) {
        log_printf(3, 0, "", "WindowsOpenDocument() refused '%s': %s", text.c_str(), why);
        return;
    }
    const char* argv[] = {kOpenProgram, target.c_str(), nullptr};
    if (run_program(argv, 0) == 0)
        log_printf(3, 0, "", "WindowsOpenDocument() cannot open %s", target.c_str());
}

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
