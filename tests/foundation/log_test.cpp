// The logging routine: line forms, spelled-out characters, the overflow cut,
// the kept text and the switches, the files, whole lines from many threads and
// the diagnostic labels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/company.h"
#include "foundation/system.h"
#include "foundation/text.h"
#include "platform/clock.h"
#include "tests/support/temp_root.h"

namespace {

std::vector<std::string> g_sign_log;
void record(const char* line) {
    g_sign_log.emplace_back(line);
}

class Log : public ::testing::Test {
  protected:
    void SetUp() override {
        config_reset_home();
        log_reset_size();
        log_set_name("x");  // reads LOG_TO_LOCAL_FILE (absent: 0)
        log_set_name_raw("");
        log_set_suppressed(0);
        log_clear_verbatim();
        log_add_stamp_suppress(-log_get_stamp_suppress());
        log_set_local_file(0);
        diagnostic_level_load(nullptr, nullptr);
        log_clear_last_line();
        program_type = 4;
        g_sign_log.clear();
        log_set_sign_log_sink(record);
        platform::clock_set_fake(1797260645);  // 2026-12-14 15:04:05 UTC
    }
    void TearDown() override {
        log_set_sign_log_sink(nullptr);
        log_set_name_raw("");
        platform::clock_use_real();
        config_reset_home();
        log_reset_size();
    }
    std::string last() { return g_sign_log.empty() ? "<none>" : g_sign_log.back(); }
    testsupport::TempRoot root;
};

TEST_F(Log, LineForms) {
    log_printf(3, 0, "", "plain %d", 5);
    EXPECT_EQ(last(), "plain 5");
    log_printf(3, 2, "send_to_virtual_device()", "length to big (%d)", 600);
    EXPECT_EQ(last(), "send_to_virtual_device() length to big (600)");
    log_printf(1, 0, "banner_init", "%s", "");
    EXPECT_EQ(last(), "banner_init (void)");
    log_printf(1, 1, "banner_open", "port=%d", 2);
    EXPECT_EQ(last(), "banner_open (port=2)");
    log_printf(1, 1, "", "no name");
    EXPECT_EQ(last(), "no name");
    log_printf(4, 0, "banner_init", "%d", -1);
    EXPECT_EQ(last(), "banner_init -1");

    log_set_name("tgbanner");
    EXPECT_EQ(std::string(log_get_name()), root.path() + "/home/tollgar/tgbanner");
    log_printf(3, 0, "", "stamped");
    EXPECT_EQ(last(), "14-DEC-26 03:04 pm stamped");
    log_printf(1, 0, "f", "%s", "");
    EXPECT_EQ(last(), "14-DEC-26 03:04 pm f (void)");
    log_printf(7, 0, "f", "kind seven");
    EXPECT_EQ(last(), "f kind seven");
    log_add_stamp_suppress(1);
    log_printf(3, 0, "", "quiet");
    EXPECT_EQ(last(), "quiet");
    log_add_stamp_suppress(-1);
    root.write("home/tollgar/tollgar.cfg", "USE_TIMESTAMP_24HOUR 1\n");
    log_set_name("tgbanner");
    log_printf(4, 0, "g", "0");
    EXPECT_EQ(last(), "14-DEC-26 15:04:05 g 0");

    log_save_name();
    log_set_name_raw("");
    log_printf(3, 0, "", "unstamped");
    EXPECT_EQ(last(), "unstamped");
    const int restored = log_restore_name();
    EXPECT_EQ(restored, int(std::strlen(log_get_name())) + 1);
    EXPECT_EQ(log_restore_name(), 0);
    log_printf(3, 0, "", "again");
    EXPECT_EQ(last(), "14-DEC-26 15:04:05 again");
}

TEST_F(Log, ControlCharactersAndHighBytes) {
    const char* names[32] = {"[NUL]", "[SOH]", "[STX]", "[ETX]", "[EOT]", "[ENQ]", "[ACK]",
                             "[BEL]", "[BS ]", "[HT ]", "[LF ]", "[VT ]", "[FF ]", "[CR ]",
                             "[SO]",  "[SI ]", "[DLE]", "[DC1]", "[DC2]", "[DC3]", "[DC4]",
                             "[NAK]", "[SYN]", "[ETB]", "[CAN]", "[EM ]", "[SUB]", "[ESC]",
                             "[FS ]", "[GS ]", "[RS ]", "[US ]"};
    for (int c = 0; c < 32; ++c) {
        log_printf(3, 0, "", "a%cb", c);
        EXPECT_EQ(last(), std::string("a") + names[c] + "b") << c;
        char out[8];
        EXPECT_EQ(log_control_char_name(out, c), 1);
        EXPECT_STREQ(out, names[c]);
    }
    log_printf(3, 0, "", "x\x7fy");
    EXPECT_EQ(last(), "x[DEL]y");
    log_printf(3, 0, "", "line\r\nnext caf\xe9 \x80\xff");
    EXPECT_EQ(last(), "line[CR ][LF ]next caf[\\xe9] [\\x80][\\xff]");
    char out[8];
    EXPECT_EQ(log_control_char_name(out, 'A'), 0);
    EXPECT_STREQ(out, "A");

    char printable[64];
    string_printable_bytes("a\x01\xe9~", 4, printable, sizeof printable);
    EXPECT_STREQ(printable, "a[\\x01][\\xe9]~");
    string_printable_bytes("abcdef", 6, printable, 4);
    EXPECT_STREQ(printable, "abc");
}

TEST_F(Log, OverflowCutAtTheDefaultSize) {
    root.write("etc/tollgar/use_max_diagnostic_log_size", "");  // empty: does not raise the size
    const std::string big(25000, 'm');
    log_printf(3, 0, "fn", "%s", big.c_str());
    EXPECT_EQ(log_get_size(), 20000);
    const std::string line = last();
    ASSERT_EQ(line.size(), 19998u);
    EXPECT_EQ(line.substr(0, 4), "fn m");
    EXPECT_EQ(line.substr(line.size() - 9), " OVERFLOW");
    // Without a name the message alone is longer than the buffer: marked too.
    log_printf(3, 0, "", "%s", big.c_str());
    EXPECT_EQ(last().size(), 19998u);
    EXPECT_EQ(last().substr(last().size() - 9), " OVERFLOW");
    // Spelled-out characters count at their written length.
    const std::string controls(5000, '\r');
    log_printf(3, 0, "", "%s", controls.c_str());
    EXPECT_EQ(last().size(), 19998u);
    EXPECT_EQ(last().substr(last().size() - 9), " OVERFLOW");
    const std::string fits(19999 - 3, 'k');
    log_printf(3, 0, "f", "%s", fits.c_str());
    EXPECT_EQ(last().size(), 19998u);  // "f " + 19996 = 19998: no cut
    EXPECT_EQ(last().find("OVERFLOW"), std::string::npos);
}

TEST_F(Log, OverflowCutAtTheLargeSizeWithTheFlagFile) {
    root.write("etc/tollgar/use_max_diagnostic_log_size", "1");
    const std::string big(150000, 'm');
    log_printf(3, 0, "fn", "%s", big.c_str());
    EXPECT_EQ(log_get_size(), 100000);
    ASSERT_EQ(last().size(), 99998u);
    EXPECT_EQ(last().substr(last().size() - 9), " OVERFLOW");
    const std::string medium(25000, 'm');
    log_printf(3, 0, "fn", "%s", medium.c_str());
    EXPECT_EQ(last().size(), 25003u);
}

TEST_F(Log, KeptTextSuppressionAndVerbatim) {
    log_printf(3, 0, "", "one");
    log_printf(3, 0, "", "two");
    EXPECT_STREQ(log_get_last_line(), "one\ntwo\n");
    log_clear_last_line();
    EXPECT_STREQ(log_get_last_line(), "");
    const std::string chunk(2500, 'k');
    for (int i = 0; i < 4; ++i) log_printf(3, 0, "", "%s", chunk.c_str());
    EXPECT_EQ(std::strlen(log_get_last_line()), 5999u);

    log_clear_last_line();
    g_sign_log.clear();
    log_set_suppressed(1);
    testing::internal::CaptureStderr();
    log_printf(3, 0, "f", "hidden");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(g_sign_log.empty());
    EXPECT_STREQ(log_get_last_line(), "");
    log_set_suppressed(0);

    log_set_verbatim();
    const char* const verbatim = "100%d %s";  // taken as it stands, never expanded
    log_printf(3, 0, "", verbatim, 0, "");
    EXPECT_EQ(last(), "100%d %s");
    log_printf(3, 0, "", "100%%");
    EXPECT_EQ(last(), "100%");
}

// Standard error is the log a user reads: each line there carries the time
// it was written, also the lines the log itself composes without a stamp
// (before it is named, as here).
const std::string kStamp = "14-DEC-26 03:04 pm ";

TEST_F(Log, StandardErrorVerboseAndLocalFiles) {
    testing::internal::CaptureStderr();
    log_printf(3, 0, "f", "to stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kStamp + "f to stderr\n");
    EXPECT_EQ(last(), "f to stderr");

    // Developers' lines (kinds other than 1, 3 and 4) reach standard error only
    // at the debug level; every other sink has them as before.
    std::vector<std::string>().swap(g_sign_log);
    log_set_sign_log_sink(record);
    testing::internal::CaptureStderr();
    log_printf(5, 1, "tgbanner", "_board structure size %d", 728);
    log_printf(2, 1, "", "BUSY 1 2");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g_sign_log.size(), 2u);
    EXPECT_NE(std::string(log_get_last_line()).find("BUSY 1 2"), std::string::npos);
    root.write("home/tollgar/tgbanner.diagnostic.level", "LABEL=debug_output\n");
    diagnostic_level_load("tgbanner", nullptr);
    testing::internal::CaptureStderr();
    log_printf(5, 1, "tgbanner", "_board structure size %d", 728);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              kStamp + "tgbanner _board structure size 728\n");
    diagnostic_level_load(nullptr, nullptr);
    log_set_sign_log_sink(nullptr);

    const std::string home = "home/tollgar/";
    log_printf(3, 0, "", "not verbose");
    EXPECT_EQ(root.read(home + "tgsign.txt"), "");
    root.write(home + "tollgar.cfg", "VERBOSE_LOGGING 1\n");
    log_printf(3, 0, "", "verbose");
    EXPECT_EQ(root.read(home + "tgsign.txt"), "14-DEC-26 03:04 pm verbose\n\n");
    program_type = 65536;
    log_printf(3, 0, "", "monitor");
    EXPECT_EQ(root.read(home + "tgmon.txt"), "14-DEC-26 03:04 pm monitor\n\n");
    program_type = 4;

    // local.log follows LOG_TO_LOCAL_FILE as read when the name was set, or the switch.
    root.write(home + "tollgar.cfg", "LOG_TO_LOCAL_FILE 1\n");
    log_printf(3, 0, "", "before the name");
    EXPECT_EQ(root.read(home + "local.log"), "");
    EXPECT_EQ(log_set_name("tgbanner"), 1);
    log_printf(3, 0, "", "first");
    log_printf(3, 0, "f", "second");
    EXPECT_EQ(root.read(home + "local.log"),
              "14-DEC-26 03:04 pm first\n14-DEC-26 03:04 pm f second\n");
    root.write(home + "tollgar.cfg", "");
    EXPECT_EQ(log_set_name("tgbanner"), 0);
    log_set_name_raw("");
    log_printf(3, 0, "", "off");
    log_set_local_file(1);
    log_printf(3, 0, "", "switch");
    EXPECT_EQ(root.read(home + "local.log"),
              "14-DEC-26 03:04 pm first\n14-DEC-26 03:04 pm f second\nswitch\n");
}

TEST_F(Log, ThreadsNeverMixTheirLines) {
    log_set_sign_log_sink(nullptr);
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            const std::string text(300, char('a' + t));
            for (int i = 0; i < 200; ++i) log_printf(3, 0, "", "%s", text.c_str());
        });
    for (auto& th : threads) th.join();
    const std::string err = testing::internal::GetCapturedStderr();
    size_t pos = 0, lines = 0;
    while (pos < err.size()) {
        const size_t end = err.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        const std::string line = err.substr(pos, end - pos);
        if (!line.empty()) {
            ++lines;
            ASSERT_GT(line.size(), kStamp.size());
            ASSERT_EQ(line, kStamp + std::string(300, line[kStamp.size()]));
        }
        pos = end + 1;
    }
    EXPECT_EQ(lines, 800u);
}

// Held lines of a thread go out once, in their order, when it lets go (or
// when 64 kB have gathered); another thread's lines are not held.
TEST_F(Log, HeldLinesGoOutTogetherWhenLetGo) {
    log_set_sign_log_sink(nullptr);
    testing::internal::CaptureStderr();
    log_hold_output(true);
    log_printf(3, 0, "f", "one");
    std::thread([] { log_printf(3, 0, "g", "other thread"); }).join();
    log_printf(3, 0, "f", "two");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kStamp + "g other thread\n");
    testing::internal::CaptureStderr();
    log_hold_output(false);
    log_printf(3, 0, "f", "three");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              kStamp + "f one\n" + kStamp + "f two\n" + kStamp + "f three\n");

    // A long run is written in pieces as it gathers, nothing lost.
    testing::internal::CaptureStderr();
    log_hold_output(true);
    const std::string text(1000, 'x');
    for (int i = 0; i < 100; ++i) log_printf(3, 0, "", "%s", text.c_str());
    const size_t early = testing::internal::GetCapturedStderr().size();
    EXPECT_GE(early, 65536u);
    const size_t all = 100u * (kStamp.size() + 1001u);
    EXPECT_LT(early, all);
    testing::internal::CaptureStderr();
    log_hold_output(false);
    EXPECT_EQ(early + testing::internal::GetCapturedStderr().size(), all);
}

TEST_F(Log, SinkThatLogsDoesNotCorruptTheLine) {
    static std::vector<std::string>* seen;
    std::vector<std::string> lines;
    seen = &lines;
    log_set_sign_log_sink([](const char* line) {
        seen->emplace_back(line);
        log_printf(3, 0, "", "from inside the sink");
    });
    log_printf(3, 0, "", "outer");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "outer");
    EXPECT_STREQ(log_get_last_line(), "outer\n");
}

TEST_F(Log, DiagnosticLabels) {
    const std::string file = "home/tollgar/tgbanner.diagnostic.level";
    EXPECT_EQ(diagnostic_label_enabled("function_start"), 0);
    root.write(file,
               "LABEL=function_start  \r\n#LABEL=timeout\nno equals "
               "sign\nCONSOLELOG=/dev/pts/12345678901234567\n");
    diagnostic_level_load("tgbanner", "");
    EXPECT_EQ(diagnostic_label_enabled("function_start"), 1);
    EXPECT_EQ(diagnostic_label_enabled("timeout"), 0);
    EXPECT_EQ(diagnostic_label_enabled(nullptr), 0);
    EXPECT_STREQ(log_get_console_name(), "/dev/pts/1234567890");

    diagnostic_level_load(nullptr, nullptr);
    EXPECT_EQ(diagnostic_label_enabled("function_start"), 0);
    root.write(file, "LABEL=timeout\nLABEL=time\nx LABEL=client_sync\n");
    diagnostic_level_load("tgbanner", nullptr);
    EXPECT_EQ(diagnostic_label_enabled("timeout"), 1);
    EXPECT_EQ(diagnostic_label_enabled("time"), 0);
    EXPECT_EQ(diagnostic_label_enabled("client_sync"), 1);

    // More than 20 labels: the 21st and later are dropped; a second load adds.
    diagnostic_level_load(nullptr, nullptr);
    std::string many;
    for (int i = 0; i < 25; ++i) many += "LABEL=label_" + std::string(1, char('A' + i)) + "\n";
    root.write(file, many);
    diagnostic_level_load("tgbanner", "");
    EXPECT_EQ(diagnostic_label_enabled("label_A"), 1);
    EXPECT_EQ(diagnostic_label_enabled("label_T"), 1);
    EXPECT_EQ(diagnostic_label_enabled("label_U"), 0);
    EXPECT_EQ(diagnostic_label_enabled("label_Y"), 0);

    diagnostic_level_load(nullptr, nullptr);
    root.write(file, "LABEL=a\n");
    root.write("home/tollgar/tgbanner.site1.diagnostic.level", "LABEL=b\n");
    diagnostic_level_load("tgbanner", "site1   ");
    EXPECT_EQ(diagnostic_label_enabled("b"), 1);
    diagnostic_level_load("tgbanner", nullptr);
    EXPECT_EQ(diagnostic_label_enabled("a"), 1);
    EXPECT_EQ(diagnostic_label_enabled("b"), 1);

    // Names that would lead out of the home directory are refused.
    root.write("etc/tollgar/evil.diagnostic.level", "LABEL=evil\n");
    EXPECT_EQ(diagnostic_level_load("../../etc/tollgar/evil", nullptr), -1);
    EXPECT_EQ(diagnostic_level_load("tgbanner", "../x"), -1);
    EXPECT_EQ(diagnostic_label_enabled("evil"), 0);
}

TEST_F(Log, ConsoleName) {
    log_set_console_name("/dev/ttyS0123456789ABCDEF");
    EXPECT_STREQ(log_get_console_name(), "/dev/ttyS0123456789");
    log_set_console_name(nullptr);
    EXPECT_STREQ(log_get_console_name(), "/dev/ttyS0123456789");
    setenv("SSH_TTY", "/dev/pts/7", 1);
    log_set_console_from_tty();
    EXPECT_STREQ(log_get_console_name(), "/dev/pts/7");
    unsetenv("SSH_TTY");
}

// The byte dump prints the codes 66 to 121 as themselves and every other
// byte (the edges 65 and 122, controls, high bytes) in hex, to standard
// output only: neither the Sign Log nor the kept text sees it.
TEST_F(Log, ByteDumpGoesToStandardOutputOnly) {
    testing::internal::CaptureStdout();
    log_dump_bytes("dump:", "BAyz\t\xe9");
    log_dump_bytes(nullptr, nullptr);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "dump: B 41  y 7a 09 e9 \n\n");
    EXPECT_TRUE(g_sign_log.empty());
    EXPECT_STREQ(log_get_last_line(), "");
}

}  // namespace
