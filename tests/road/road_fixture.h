// The road fixture: the engine on its own banner thread against a real
// tgserver on loopback, with a recording desktop in place of the windows.
// The server knows node ROOM101 with a virtual sign; every display of the
// virtual sign is recorded with the lines the device held, and whether it
// was a delivery or the node showing again what the sign showed before a
// lost link.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"
#include "tests/server/server_harness.h"

namespace roadtest {

struct Shown {
    std::string letters;
    int flags = 0;
    std::vector<std::string> lines;  // the line of each line letter, as the device held it
    int sound_option = 0;
    // A virtual sign showing again what it showed before a lost link (the
    // node's own), not a display the server delivered.
    bool again = false;
    // The colours the desktop's settings held when the display came (-1:
    // none yet).
    long text_colour = -1, background = -1;
    int64_t at_ms = 0;  // the node's clock (monotonic) when it came
};

// A notice of the server the desktop was told ("" when it was withdrawn).
struct Notice {
    std::string text;
    int64_t at_ms = 0;  // the node's clock (monotonic) when it came
};

struct Desktop {
    std::mutex lock;
    std::vector<Shown> shown;
    std::vector<Notice> notices;
    int chosen_sign = 0;
    long text_colour = -1, background = -1;
};
extern Desktop g_desktop;

size_t shown_count();
Shown shown(size_t i);
std::vector<Notice> notices();
// The displays of what the server handed over: the record without the sign
// showing again, after a lost link, what it showed before (the node's own).
std::vector<Shown> deliveries();
// Empties the record and registers the recording desktop (display of the
// virtual sign, chosen sign, sign settings, the server's notices) as the GUI
// bridge.
void record_desktop();

class Road : public enginetest::EngineTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Arguments given to "tgserver serve" besides the database and port.
    virtual std::vector<std::string> server_arguments() const { return {}; }
    void tool(const std::vector<std::string>& args);
    // Starts the engine against the server, or against another port (a
    // proxy), with more command-line entries when given.
    void start_engine(int port_number = 0, const std::vector<std::string>& extra = {});
    static bool wait_shown(size_t n);
    static bool wait_delivered(size_t n);

    std::string db_;
    servertest::ServerProcess server_;
};

}  // namespace roadtest
