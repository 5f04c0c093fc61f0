// A test's private path root (see temp_root.h).
#include "tests/support/temp_root.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "foundation/config.h"
#include "platform/paths.h"

namespace testsupport {

TempRoot::TempRoot() {
    // The system temp folder (TMPDIR, a folder of the build under ctest,
    // which makes it; a run of a test program alone may name one not made
    // yet).
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
    std::error_code made;
    std::filesystem::create_directories(base, made);
    std::string templ = (base / "tgroot.XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
    platform::set_root_dir(path_);
    // The home directory is probed once and kept, and it lies under the root:
    // a new root makes the kept one stale, so the next use probes again.
    config_reset_home();
}

TempRoot::TempRoot(Adopt, std::string path) : path_(std::move(path)), owned_(false) {
    platform::set_root_dir(path_);
    config_reset_home();
}

TempRoot::~TempRoot() {
    platform::set_root_dir("");
    config_reset_home();
    if (!owned_) return;
    // A program the test started may still be ending and removing files of
    // its own (a server's engine its log): a file gone under the walk ends
    // remove_all with an error, the rest left behind, so walk again.
    std::error_code ec;
    for (int walk = 0; walk < 10 && std::filesystem::exists(path_, ec); ++walk)
        std::filesystem::remove_all(path_, ec);
}

namespace {
constexpr const char* kDeathTestRoot = "TG_DEATH_TEST_ROOT";
}

DeathTestRoot::DeathTestRoot() {
    const char* given = std::getenv(kDeathTestRoot);
    if (given && *given) {
        // A death test's child: the parent's root, left to the parent.
        child_ = true;
        root_.reset(new TempRoot(TempRoot::Adopt{}, given));
        return;
    }
    root_ = std::make_unique<TempRoot>();
    setenv(kDeathTestRoot, root_->path().c_str(), 1);
}

DeathTestRoot::~DeathTestRoot() {
    if (!child_) unsetenv(kDeathTestRoot);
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
