// Public-address numbers on a time-share system (markers per company, the
// wrap after 199, release, none free), the meet-me counter answering "rc" to
// the voice process, and the unicast stop: only a plain process id is
// signalled, and a stream address that is not one name is refused.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <atomic>

#include "commands/voice/intercom_zones.h"
#include "database/records/list_record.h"
#include "database/tables/people/list.h"
#include "foundation/company.h"
#include "messages/lists.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tests/commands/commands_fixture.h"
#include "tests/support/child_wait.h"

namespace commandstest {
namespace {

class PublicAddress : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        public_address_reset();
        TimeShareSetName("acme");
        std::filesystem::create_directories(marker(0).parent_path());
        std::filesystem::create_directories(platform::rooted("/home/tollgar/log"));
    }
    void TearDown() override {
        TimeShareSetName("");
        CommandsTest::TearDown();
    }
    static std::filesystem::path marker(int n) {
        char name[16];
        std::snprintf(name, sizeof name, "PA%04d", n);
        return std::filesystem::path(platform::rooted("/home/tollgar/record/public_address")) /
               name;
    }
    static void hold(int n, const char* company) { std::ofstream(marker(n)) << company; }
    // A number asked for while the fake clock is moved on, so that the
    // marker's short wait ends.
    static int next(int first, int release) {
        std::atomic<bool> done{false};
        std::thread mover([&] {
            while (!done) {
                platform::clock_advance_ms(101);
                std::this_thread::yield();
            }
        });
        const int n = BannerGetNextPublicAddress(first, release);
        done = true;
        mover.join();
        return n;
    }
    static int meet_me(int no_answer) {
        std::atomic<bool> done{false};
        std::thread mover([&] {
            while (!done) {
                platform::clock_advance_ms(101);
                std::this_thread::yield();
            }
        });
        const int n = BannerGetMeetMeNumber(no_answer);
        done = true;
        mover.join();
        return n;
    }
};

TEST_F(PublicAddress, NumbersPerCompanyWrapAndRelease) {
    EXPECT_EQ(next(1, 0), 1);
    EXPECT_EQ(next(1, 0), 2);  // 1 is now held by acme
    hold(199, "other");
    EXPECT_EQ(next(199, 0), 3);  // 199 busy, wraps to 1
    EXPECT_TRUE(enginetest::logged("BannerGetNextPublicAddress() busy for"));
    EXPECT_EQ(next(1, 1), 1);  // released
    EXPECT_FALSE(std::filesystem::exists(marker(1)));
    EXPECT_EQ(next(198, 0), 198);
    for (int n = 1; n <= 199; ++n) hold(n, "other");
    EXPECT_EQ(next(5, 0), 0);
    EXPECT_TRUE(enginetest::logged("no available intercom"));
    TimeShareSetName("");
    EXPECT_EQ(next(7, 0), 7);  // no company: as asked
}

TEST_F(PublicAddress, MeetMeAnswersTheVoiceProcess) {
    const long c = queue("rc", "VA");
    db_wtc_setcur(int(c));
    db_wtc_record()->dwc_return_pid = 77;
    db_wtc_write();
    EXPECT_EQ(meet_me(0), 1);
    EXPECT_EQ(db_wtc_getcur(), c);  // the asking command is current again
    const auto rc = answers("rc", "VA");
    ASSERT_EQ(rc.size(), 1u);
    EXPECT_EQ(std::string(rc[0].dwc_msg_buffer), "PA0001");
    EXPECT_EQ(meet_me(1), 2);
    EXPECT_EQ(answers("rc", "VA").size(), 1u);
}

TEST_F(PublicAddress, UnicastStopSignalsOnlyAPlainProcessId) {
    _list* l = db_list_record();
    std::memset(l, 0, sizeof *l);
    l->dls_code_656[0] = '9';
    std::memcpy(l->dls_address, "239.1.1.1", 9);
    ASSERT_STREQ(ListStreamAddress(), "239.1.1.1");
    const std::string pidfile = platform::rooted("/home/tollgar/log/unicast.239.1.1.1.pid");

    std::ofstream(pidfile) << "1234; /bin/rm -rf /x";
    BannerCheckStopUnicast();
    EXPECT_TRUE(enginetest::logged("refused: not a process id"));
    EXPECT_TRUE(std::filesystem::exists(pidfile));
    EXPECT_FALSE(enginetest::logged("Unicast stop"));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    std::ofstream(pidfile) << child << "\n";
    BannerCheckStopUnicast();
    int status = 0;
    ASSERT_TRUE(testsupport::reap_child(child, &status, "the unicast stream's process"));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(enginetest::logged("Unicast stop"));
    EXPECT_FALSE(std::filesystem::exists(pidfile));

    std::memset(l->dls_address, 0, sizeof l->dls_address);
    std::memcpy(l->dls_address, "../x", 4);
    BannerCheckStopUnicast();
    EXPECT_TRUE(enginetest::logged("stream address refused"));
}

}  // namespace
}  // namespace commandstest
