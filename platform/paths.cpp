// The installation root and the paths under it (see paths.h).
//
// The root comes from TOLLGAR_ROOT unless a test has set its own; both are
// read under one lock. Only the fixed folders of the system move under the
// root; every other path is left as it was given.
#include "platform/paths.h"

#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex g_lock;
std::string g_override;

std::string strip_trailing_slashes(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

std::string root_dir() {
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (!g_override.empty()) return strip_trailing_slashes(g_override);
    }
    const char* env = std::getenv("TOLLGAR_ROOT");
    return strip_trailing_slashes(env ? env : "");
}

void set_root_dir(std::string_view dir) {
    std::lock_guard<std::mutex> g(g_lock);
    g_override.assign(dir);
}

std::string native_path(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        path.remove_prefix(2);
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string rooted(std::string_view path) {
    std::string p = native_path(path);
    // A path that already lies under the root (a home directory found under
    // it, say) is final: rooting it again would point under the root twice.
    const std::string root = root_dir();
    if (!root.empty() && p.compare(0, root.size(), root) == 0 &&
        (p.size() == root.size() || p[root.size()] == '/'))
        return p;
    static constexpr std::string_view fixed[] = {"/etc/tollgar", "/home/tollgar", "/tmp"};
    for (std::string_view f : fixed) {
        if (p.compare(0, f.size(), f) == 0 && (p.size() == f.size() || p[f.size()] == '/'))
            return root + p;
    }
    return p;
}

bool safe_file_name(std::string_view name) {
    // Any "..", not only the whole name: a name with one was never a name
    // this system wrote, and refusing it costs nothing.
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    for (const unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace platform
