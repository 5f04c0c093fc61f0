// The disk check of the server command loop under the fake clock: hourly,
// the threshold, a "home" path asked again as "/", the purge started once.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "database/tables/core/field_util.h"
#include "foundation/config.h"
#include "platform/clock.h"
#include "tests/commands/commands_fixture.h"

namespace commandstest {
namespace {

struct Disks {
    std::map<std::string, int> free;  // by path; missing: 0 and no text
    std::vector<std::string> asked;
};
Disks& disks() {
    static Disks d;
    return d;
}
int fake_disk_free(const char* path, char* output, int size) {
    disks().asked.emplace_back(path);
    auto it = disks().free.find(path);
    if (it == disks().free.end()) return 0;
    std::snprintf(output, size_t(size), "%d", it->second);
    return it->second;
}

class DiskCheck : public CommandsTest {
  protected:
    std::string extra_config() override {
        return "RECORDDISKS /home/tollgar/record,/data/record\n"
               "WARN_DISK_SPACE_SIZE 1000\n"
               "BANNISAM /data/record/bannisam\n";
    }
    void SetUp() override {
        CommandsTest::SetUp();
        disks() = Disks{};
        server_loop_set_disk_free(fake_disk_free);
    }
    int alerts() { return int(queued("sA").size()); }
};

TEST_F(DiskCheck, HourlyWithTheHomePathAskedAgainAsRoot) {
    disks().free = {{"/", 5000}, {"/data/record", 5000}};
    check_banner_commands();
    EXPECT_EQ(disks().asked,
              (std::vector<std::string>{"/home/tollgar/record", "/", "/data/record"}));
    EXPECT_TRUE(enginetest::logged("Checking disk space on / available=5000"));
    EXPECT_EQ(alerts(), 0);
    // Within the hour: not again; an hour on: again.
    disks().asked.clear();
    platform::clock_advance_ms(3599 * 1000);
    check_banner_commands();
    EXPECT_TRUE(disks().asked.empty());
    platform::clock_advance_ms(1000);
    check_banner_commands();
    EXPECT_EQ(disks().asked.size(), 3u);
}

TEST_F(DiskCheck, LowDiskAlertsAndStartsOnePurge) {
    // The oldest sent instance is ten days old.
    file_message("OLD", [](_bann& b) {
        tables::put_recno(b.dbn_launch_dtsec, banner_update_current_time() - 10 * 86400 - 5);
    });
    disks().free = {{"/", 5000}, {"/data/record", 10}};
    check_banner_commands();
    EXPECT_EQ(alerts(), 1);
    EXPECT_TRUE(enginetest::logged("Warning disk space low on /data/record, at=10"));
    EXPECT_EQ(server_loop_state().pending_purge_days, 10);
    EXPECT_EQ(enginetest::count_logged("Initiating BBT_ZX purge on /data/record, days=10"), 1);
    // An hour later the disk is still low: no second alert, no second purge.
    server_loop_state().pending_purge_days = 3;
    platform::clock_advance_ms(3600 * 1000);
    check_banner_commands();
    EXPECT_EQ(enginetest::count_logged("Initiating BBT_ZX purge"), 1);
    EXPECT_EQ(server_loop_state().pending_purge_days, 3);
    EXPECT_EQ(alerts(), 1);
}

// The alert is raised once while the space stays low, however many disks
// are low and however many hourly checks find them so; once every disk is
// back above the threshold, the next low disk raises it again. (An engine
// that starts again raises it at its first check; the system alert finds
// the alert still active and launches nothing: server_inline_handlers_test.)
TEST_F(DiskCheck, TheAlertIsRaisedOnceWhileTheSpaceStaysLow) {
    disks().free = {{"/home/tollgar/record", 10}, {"/data/record", 10}};
    check_banner_commands();
    EXPECT_EQ(alerts(), 1);
    for (int hour = 0; hour < 2; ++hour) {
        platform::clock_advance_ms(3600 * 1000);
        check_banner_commands();
    }
    EXPECT_EQ(enginetest::count_logged("Warning disk space low on /data/record"), 3);
    EXPECT_EQ(alerts(), 1);
    disks().free = {{"/home/tollgar/record", 5000}, {"/data/record", 5000}};
    platform::clock_advance_ms(3600 * 1000);
    check_banner_commands();
    EXPECT_EQ(alerts(), 1);
    disks().free["/data/record"] = 10;
    platform::clock_advance_ms(3600 * 1000);
    check_banner_commands();
    EXPECT_EQ(alerts(), 2);
}

TEST_F(DiskCheck, ALowDiskWithoutTheMessagesStartsNoPurge) {
    file_message("OLD");
    disks().free = {{"/home/tollgar/record", 10}, {"/data/record", 5000}};
    check_banner_commands();
    EXPECT_TRUE(enginetest::logged("Warning disk space low on /home/tollgar/record, at=10"));
    EXPECT_EQ(server_loop_state().pending_purge_days, -1);
}

class DiskCheckOff : public DiskCheck {
  protected:
    std::string extra_config() override {
        return "RECORDDISKS /data/record\nWARN_DISK_SPACE_SIZE 0\n";
    }
};

TEST_F(DiskCheckOff, ThresholdZeroRaisesNothing) {
    disks().free = {{"/data/record", 1}};
    check_banner_commands();
    EXPECT_EQ(disks().asked.size(), 1u);
    EXPECT_EQ(alerts(), 0);
}

// Without a disk list the home folder is checked, whatever the length of
// its path: a path cut short named another folder (none), whose zero free
// space sent the check to "/" instead.
class DiskCheckLongHome : public DiskCheck {
  protected:
    std::string home_;
    std::string extra_config() override { return "WARN_DISK_SPACE_SIZE 1000\n"; }
    void SetUp() override {
        DiskCheck::SetUp();
        // An installation folder deep in the test's root, found by its tgmon.
        home_ = root.file("srv/" + std::string(60, 'h') + "/installations/county-dispatch/tg");
        root.write(home_.substr(root.path().size() + 1) + "/tgmon", "#!/bin/sh\n");
        setenv("TOLLGAR_INSTALL_DIR", home_.c_str(), 1);
        config_reset_home();
    }
    void TearDown() override {
        unsetenv("TOLLGAR_INSTALL_DIR");
        config_reset_home();
        DiskCheck::TearDown();
    }
};

TEST_F(DiskCheckLongHome, TheWholeHomePathIsChecked) {
    ASSERT_GT(home_.size(), 100u);
    disks().free = {{home_, 10}, {"/", 5000}};
    check_banner_commands();
    EXPECT_EQ(disks().asked, std::vector<std::string>{home_});
    EXPECT_TRUE(enginetest::logged("Warning disk space low on " + home_ + ", at=10"));
    EXPECT_EQ(alerts(), 1);
}

}  // namespace
}  // namespace commandstest
