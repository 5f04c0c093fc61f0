// A test's private path root (see temp_root.h).
#include "tests/support/temp_root.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "foundation/config.h"
#include "platform/paths.h"

namespace testsupport {

TempRoot::TempRoot() {
    std::string templ = (std::filesystem::temp_directory_path() / "tgroot.XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
    platform::set_root_dir(path_);
    // The home directory is probed once and kept, and it lies under the root:
    // a new root makes the kept one stale, so the next use probes again.
    config_reset_home();
}

TempRoot::~TempRoot() {
    platform::set_root_dir("");
    config_reset_home();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempRoot::write(const std::string& relative, const std::string& content) const {
    std::filesystem::path p = file(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
}

std::string TempRoot::read(const std::string& relative) const {
    std::ifstream in(file(relative), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testsupport
