// An environment variable set for a scope: the variable a test sets for the
// programs it starts (a root, a configuration folder) goes back to what it
// was, set or not, when the scope ends, so that what the suite runs with
// (TOLLGAR_ROOT on the stray root, see tests/CMakeLists.txt) is never lost
// for the rest of the process.
#pragma once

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

}  // namespace testsupport
