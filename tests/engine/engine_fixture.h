// Shared fixture of the engine tests: a temporary root with a configuration
// file and the node name ROOM101, the banner events, a fresh stand-in
// control, recorded log lines and desktop calls, and the fake clock. The
// banner thread runs tgbanner_main through a wrapper that records its thread.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_root.h"

struct _hardware;

namespace enginetest {

// The driver table back to its defaults with the sign families' writers and
// display rows registered, as the engine runs in every program (the sign
// road's tests see what the families hand over).
void reset_device_drivers();

// The Sign Log lines seen so far (thread-safe copy).
std::vector<std::string> log_lines();
// Whether a logged line holds the text.
bool logged(const std::string& text);
int count_logged(const std::string& text);

struct DesktopCalls {
    std::atomic<int> version_mismatch{0};
    std::atomic<int> set_debug{0};
    std::atomic<int> last_debug{-1};
    // The banner thread's link mode when the version-mismatch notice came.
    std::atomic<int> link_mode_at_mismatch{-1};
};
DesktopCalls& desktop();

// Fakes of the banner main's node loop, sync request, lost-connection display
// and multicast start, installed by the fixture (banner_main_steps).
struct NodeSteps {
    // What the node loop answers.
    int node_loop_result = 0;
    // Run inside each node-loop call instead of its default wait for the
    // socket (WaitForBannerEvent kind 2, 2000 ms); null for the default.
    void (*node_loop_hook)() = nullptr;
    // What they saw.
    std::atomic<int> syncs{0};
    std::atomic<int> node_loops{0}, lost_shown{0}, multicast_starts{0};
};
NodeSteps& node_steps();
// Installs the fakes afresh (SetUp does).
void install_node_steps();

// Registers a display layer that records each debug switch by its setter's
// name ("NECSetDebug") in driver_calls().
void record_display_debug();
// What the recording display layer saw, in order (SetUp empties it).
std::vector<std::string>& driver_calls();

// Writes the configuration file of the home directory.
void write_config(const std::string& text);
// Names this node (the HOSTNAME file of the home directory).
void write_node_name(const std::string& name);

// The kernel's id of the last banner thread that started (0 before).
pid_t banner_tid();
// Called with each Sign Log line once it is recorded, on the thread that
// logged it (a test's fault that acts at a moment the log marks); null for
// none. TearDown removes it.
void on_log_line(void (*hook)(const char* line));
// Connection attempts and closed connections of the link, from its log lines.
int connects();
int disconnects();

// A loopback port that refuses connections: bound, never listening.
class RefusingPort {
  public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    std::string port() const { return std::to_string(port_); }
    // From now on the port takes connections (the kernel completes them;
    // nobody accepts).
    void start_listening();
    // A connection that came in (its descriptor, which the caller closes),
    // waiting at most wait_ms; -1 when none came.
    int accept_connection(int wait_ms);

  private:
    int fd_ = -1;
    int port_ = 0;
};

// Yields (bounded) until the condition holds; false when it never did.
bool eventually(const std::function<bool()>& condition);

// Yields (bounded) until the thread sleeps in the kernel; false when it never did.
bool asleep(pid_t tid);
// Yields (bounded) until exactly one wait with a deadline is registered with
// the clock: the banner thread's, its deadline taken, so that an advance of
// the fake clock now counts towards it.
bool in_timed_wait();

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    testsupport::TempRoot root;
};

// A desktop's virtual sign of this node (kind 136, 26 slots, node ROOM101)
// outside the device list.
class VirtualDevice : public EngineTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    _hardware* device_ = nullptr;
};

}  // namespace enginetest
