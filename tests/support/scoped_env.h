// An environment variable set for a scope: the variable a test sets for the
// programs it starts (a root, a configuration folder) goes back to what it
// was, set or not, when the scope ends, so that what the suite runs with
// (TOLLGAR_ROOT on the stray root, see tests/CMakeLists.txt) is never lost
// for the rest of the process.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* earlier = std::getenv(name)) earlier_ = earlier;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (earlier_)
            setenv(name_, earlier_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> earlier_;
};

// A runtime folder (XDG_RUNTIME_DIR) below a test's root while the test runs
// a program that opens the sound system: espeak-ng does so even when it only
// writes a wave file, and without a runtime folder the sound library makes a
// folder of its own in the temp folder and a link to it under ~/.config, both
// left when the test ends. Below the root they go with it.
class ScopedRuntimeDir {
  public:
    explicit ScopedRuntimeDir(const std::string& root)
        : path_(made(root + "/run")), env_("XDG_RUNTIME_DIR", path_) {}

  private:
    // The library takes only a folder that is its user's alone.
    static std::string made(const std::string& path) {
        ::mkdir(path.c_str(), 0700);
        return path;
    }
    std::string path_;
    ScopedEnv env_;
};

}  // namespace testsupport
