// The clock seam's fake time and its watchers, and the installation root of
// the fixed folders.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <string>

#include "platform/clock.h"
#include "platform/paths.h"
#include "tests/support/temp_root.h"

namespace {

TEST(Clock, FakeTimeMovesOnlyWhenAdvanced) {
    platform::clock_set_fake(1'000'000'000);
    const int64_t m0 = platform::clock_monotonic_ms();
    EXPECT_EQ(platform::clock_time(), 1'000'000'000);
    platform::clock_advance_ms(1500);
    EXPECT_EQ(platform::clock_time(), 1'000'000'001);
    EXPECT_EQ(platform::clock_realtime().tv_nsec, 500'000'000);
    EXPECT_EQ(platform::clock_monotonic_ms() - m0, 1500);
    EXPECT_EQ(platform::clock_remaining_ms(m0 + 1000), 0);
    EXPECT_EQ(platform::clock_remaining_ms(m0 + 2000), 500);
    platform::clock_use_real();
    EXPECT_FALSE(platform::clock_is_fake());
}

TEST(Clock, AdvanceWakesWatchers) {
    int fd = eventfd(0, EFD_NONBLOCK);
    ASSERT_GE(fd, 0);
    platform::clock_set_fake(0);
    platform::clock_watch(fd);
    uint64_t n = 0;
    while (read(fd, &n, sizeof n) == sizeof n) {}  // drain the set-up wake
    platform::clock_advance_ms(10);
    ASSERT_EQ(read(fd, &n, sizeof n), ssize_t(sizeof n));
    EXPECT_EQ(n, 1u);
    platform::clock_unwatch(fd);
    platform::clock_advance_ms(10);
    EXPECT_EQ(read(fd, &n, sizeof n), -1);
    close(fd);
    platform::clock_use_real();
}

TEST(Paths, FixedFoldersMoveUnderTheRoot) {
    testsupport::TempRoot root;
    const std::string r = root.path();
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"/etc/tollgar/use_max_diagnostic_log_size", r + "/etc/tollgar/use_max_diagnostic_log_size"},
        {"\\etc\\tollgar\\x", r + "/etc/tollgar/x"},
        {"C:\\home\\tollgar\\tone3.wav", r + "/home/tollgar/tone3.wav"},
        {"/tmp/announce.wav", r + "/tmp/announce.wav"},
        {"/etc/tollgarx", "/etc/tollgarx"},
        {"/usr/share/x", "/usr/share/x"},
        {"relative\\name", "relative/name"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::rooted(c.in), c.out) << c.in;
}

TEST(Paths, SafeFileNames) {
    EXPECT_TRUE(platform::safe_file_name("tone3.wav"));
    for (const char* bad : {"", "a/b", "a\\b", "..", "../x", "x..y"})
        EXPECT_FALSE(platform::safe_file_name(bad)) << bad;
}

// The one path-component check, row by row: what a record may name as one
// file and what it may not.
TEST(Paths, SafeFileNameTable) {
    const struct {
        std::string name;
        bool safe;
    } rows[] = {
        {"tone3.wav", true},
        {"DESK SIGN                     ", true},  // a blank-padded device id
        {".profile", true},                        // a caller may refuse hidden names itself
        {"a.b.c", true},
        {"-", true},
        {"", false},
        {".", false},
        {"..", false},
        {"...", false},
        {"x..y", false},
        {"/", false},
        {"a/b", false},
        {"a\\b", false},
        {"line\nbreak", false},
        {std::string("nul\0byte", 8), false},
        {"tab\there", false},
        {"del\x7f", false},
        {"\x1b[2J", false},
        {"caf\xe9", true},  // a Windows-1252 letter is a byte like any other
    };
    for (const auto& r : rows) EXPECT_EQ(platform::safe_file_name(r.name), r.safe) << r.name;
}

}  // namespace
