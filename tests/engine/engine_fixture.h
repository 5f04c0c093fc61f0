// Shared fixture of the engine tests: a temporary root with a configuration
// file, the banner events, a fresh stand-in control, recorded log lines and
// desktop calls, and the fake clock.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_root.h"

namespace enginetest {

// The Sign Log lines seen so far (thread-safe copy).
std::vector<std::string> log_lines();
// Whether a logged line holds the text.
bool logged(const std::string& text);
int count_logged(const std::string& text);

struct DesktopCalls {
    std::atomic<int> version_mismatch{0};
    std::atomic<int> set_debug{0};
    std::atomic<int> last_debug{-1};
};
DesktopCalls& desktop();

// Writes the configuration file of the home directory.
void write_config(const std::string& text);

// Yields (bounded) until the condition holds; false when it never did.
bool eventually(const std::function<bool()>& condition);

// Yields (bounded) until the thread sleeps in the kernel; false when it never did.
bool asleep(pid_t tid);

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    testsupport::TempRoot root;
};

}  // namespace enginetest
