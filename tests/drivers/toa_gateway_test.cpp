// The TOA gateway monitor's passes over numbered gateway files under the
// temporary root, with the recording spawner in place of the programs.
#include "drivers/links/toa_gateway.h"

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <string>

#include "tests/drivers/drivers_fixture.h"
#include "tests/support/recording_spawner.h"

namespace {

class ToaGateway : public driverstest::DriversTest {
  protected:
    void SetUp() override {
        DriversTest::SetUp();
        // Folders and programs of the configuration, here below the root.
        configure("TOA_DATA_FOLDER " + root.file("srv/toa") + "\nTOA_SKIP_FILE " +
                  root.file("srv/skip_toa_gw.txt") + "\nTOA_GATEWAY_PROGRAM " +
                  root.file("opt/toa/N8000SPGW.exe") + "\nQUENAT_PROGRAM " +
                  root.file("opt/tg/quenat") + "\n");
        for (int n = 1; n <= 5; ++n) gateway_file(n, "config", 1000);
        state.gateway_running = [this] { return running; };
        state.stop_gateway = [this] { ++stops; };
    }
    void gateway_file(int n, const std::string& content, time_t when) {
        char name[40];
        std::snprintf(name, sizeof name, "srv/toa/%03d.cfg", n);
        root.write(name, content);
        utimbuf t{when, when};
        utime(root.file(name).c_str(), &t);
    }
    // The programs started, first argument and the file, blank-joined.
    std::vector<std::string> handed() const {
        std::vector<std::string> out;
        for (const auto& s : spawner.starts())
            if (s.argv[0] == root.path() + "/opt/tg/quenat") out.push_back(s.argv[2]);
        return out;
    }
    int gateway_starts() const {
        int n = 0;
        for (const auto& s : spawner.starts())
            n += s.argv[0] == root.path() + "/opt/toa/N8000SPGW.exe";
        return n;
    }
    testsupport::RecordingSpawner spawner;
    toa_gateway_state state;
    bool running = false;
    int stops = 0;
};

TEST_F(ToaGateway, FilesAreRecordedFirstAndHandedOnWhenTheyChange) {
    gateway_file(3, "", 1000);  // emptied: the watch ends at 002
    EXPECT_EQ(TOAGatewayMonitorPass(state), 0);
    EXPECT_EQ(gateway_starts(), 1);  // not running: started
    running = true;
    gateway_file(1, "changed", 2000);
    gateway_file(4, "changed", 2000);  // beyond the gap: not watched
    EXPECT_EQ(TOAGatewayMonitorPass(state), 1);
    EXPECT_EQ(handed(), std::vector<std::string>{root.file("srv/toa/001.cfg")});
    EXPECT_EQ(stops, 1);  // restarted after the change
    EXPECT_EQ(gateway_starts(), 2);
    // Nothing changed: the running gateway is left alone.
    EXPECT_EQ(TOAGatewayMonitorPass(state), 0);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(gateway_starts(), 2);
    // A time that goes back is not handed on and keeps the stored time.
    gateway_file(2, "older", 500);
    EXPECT_EQ(TOAGatewayMonitorPass(state), 0);
    gateway_file(2, "newer", 1500);
    EXPECT_EQ(TOAGatewayMonitorPass(state), 1);
    // 003 back: recorded first, handed on at its next change.
    gateway_file(3, "again", 1000);
    EXPECT_EQ(TOAGatewayMonitorPass(state), 0);
    gateway_file(3, "again2", 3000);
    EXPECT_EQ(TOAGatewayMonitorPass(state), 1);
}

// A changed file whose command tool could not be started was not handed on:
// the pass does not count it, the gateway is not restarted for it, and the
// next pass hands it on, once.
TEST_F(ToaGateway, AChangeTheToolCouldNotTakeIsHandedOnAtTheNextPass) {
    running = true;
    EXPECT_EQ(TOAGatewayMonitorPass(state), 0);  // 001 to 005 recorded
    gateway_file(2, "changed", 2000);
    gateway_file(4, "changed", 2000);
    spawner.set_failing(true);
    EXPECT_EQ(TOAGatewayMonitorPass(state), 0);
    EXPECT_EQ(stops, 0);
    spawner.set_failing(false);
    const size_t tried = handed().size();
    EXPECT_EQ(TOAGatewayMonitorPass(state), 2);
    const std::vector<std::string> all = handed();
    EXPECT_EQ(std::vector<std::string>(all.begin() + long(tried), all.end()),
              (std::vector<std::string>{root.file("srv/toa/002.cfg"), root.file("srv/toa/004.cfg")}));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(TOAGatewayMonitorPass(state), 0);  // handed on once
    EXPECT_EQ(handed().size(), all.size());
}

TEST_F(ToaGateway, TheSkipFileOrAMissingFolderEndsTheMode) {
    root.write("srv/skip_toa_gw.txt", "");
    EXPECT_EQ(TOAGatewayMonitor(), 0);
    std::filesystem::remove(root.file("srv/skip_toa_gw.txt"));
    std::filesystem::remove_all(root.file("srv/toa"));
    EXPECT_EQ(TOAGatewayMonitor(), 0);
    EXPECT_TRUE(spawner.starts().empty());
}

}  // namespace
