// The system services: files and flag files, the hosted-server look-up, host
// names, hot keys, the node file, the registry read, the scrambler entry and
// the task list.
//
// Divisions, in order: the helpers (a file waited for, a file-size limit that
// stands in for a full disk); flag files and file helpers; the node file; hot
// keys; the task list, Base64, registry, scrambler hook and host names; the
// hosted-server look-up against a loopback server.
#include "foundation/system.h"
#include "foundation/sockets.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "tests/support/eventually.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/http_server.h"
#include "tests/support/recording_spawner.h"
#include "tests/support/temp_root.h"

extern char** environ;

namespace {

using testsupport::FileSizeLimit;
using testsupport::HttpReply;
using testsupport::HttpServer;
using testsupport::TempRoot;

// Waits (bounded) for a file that a started program writes. The program
// writes it whole under another name and moves it into place: a file seen
// here is complete, never one still being written.
bool wait_for_file(const std::string& path) {
    return testsupport::eventually([&] {
        std::error_code ec;
        return std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) > 0;
    });
}

// ---------------------------------------------------------------------------
// Flag files and file helpers

TEST(SystemFlags, PresenceAndSizeRules) {
    TempRoot root;
    root.write("etc/tollgar/use_language", "");
    root.write("etc/tollgar/company_startup", "");
    root.write("etc/tollgar/use_aws_translate", "1");
    root.write("etc/tollgar/use_azure_translate", "yes");
    root.write("etc/tollgar/use_tgcepstrald_binary", "");  // present but empty: off
    root.write("etc/tollgar/use_sipml5", "0\n");
    root.write("etc/tollgar/show_power_deviceid", "xyz");
    EXPECT_EQ(SystemUseLanguage(), 0);
    EXPECT_EQ(SystemCompanyStartup(), 1);
    EXPECT_EQ(SystemUseAwsTranslate(), 1);
    EXPECT_EQ(SystemUseGoogleTranslate(), 0);
    EXPECT_EQ(SystemUseAzureTranslate(), 1);
    EXPECT_EQ(SystemUseCepstralBinary(), 0);
    EXPECT_EQ(SystemUseSipml5(), 0);
    EXPECT_EQ(SystemShowPowerDeviceId(), 3);
    EXPECT_EQ(SystemUseNewUi(), -1);
    root.write("etc/tollgar/use_language", "1");
    EXPECT_EQ(SystemUseLanguage(), 1);  // not cached
    std::filesystem::remove(root.file("etc/tollgar/use_aws_translate"));
    EXPECT_EQ(SystemUseAwsTranslate(), 1);  // cached for the life of the process
    std::filesystem::remove(root.file("etc/tollgar/use_azure_translate"));
    root.write("etc/tollgar/use_tgcepstrald_binary", "1");
    EXPECT_EQ(SystemUseAzureTranslate(), 1);
    EXPECT_EQ(SystemUseCepstralBinary(), 0);
    // Outside the fixed folders: the machine's own program, looked at once.
    struct stat st {};
    const int asterisk = stat("/usr/sbin/asterisk", &st) == 0 && st.st_size > 0 ? 1 : 0;
    EXPECT_EQ(SystemAsteriskPresent(), asterisk);
    std::filesystem::remove(root.file("etc/tollgar/use_sipml5"));
    EXPECT_EQ(SystemUseSipml5(), 1);
}

TEST(SystemFlags, CompanyFlagPaths) {
    TimeShareSetName("");  // no company yet, whatever an earlier test named
    TempRoot root;
    root.write("etc/tollgar/use_OKTA.acme", "x");
    root.write("etc/tollgar/use_Auth0", "x");
    root.write("etc/tollgar/use_Azure.acme", "x");
    root.write("etc/tollgar/use_PortalGuard", "x");
    root.write("etc/tollgar/use_PortalGuard.acme", "");  // empty: off
    EXPECT_EQ(SystemUseOkta(), nullptr);
    EXPECT_STREQ(SystemUseAuth0(), "/etc/tollgar/use_Auth0");
    EXPECT_EQ(SystemUseAzure(), nullptr);
    EXPECT_STREQ(SystemUsePortalGuard(), "/etc/tollgar/use_PortalGuard");
    TimeShareSetName("acme");
    EXPECT_STREQ(SystemUseOkta(), "/etc/tollgar/use_OKTA.acme");
    EXPECT_EQ(SystemUseAuth0(), nullptr);
    EXPECT_STREQ(SystemUseAzure(), "/etc/tollgar/use_Azure.acme");
    EXPECT_EQ(SystemUsePortalGuard(), nullptr);
    TimeShareSetName("");
}

// The SIP dial switch is the presence of its key, read once for the process.
TEST(SystemFlags, SipDialKeyReadOnce) {
    TempRoot root;
    root.write("home/tollgar/tollgar.cfg", "TGBANNER_TGSIPDIAL_NAME sipdial1\n");
    config_reset_home();
    EXPECT_EQ(SystemSipDialConfigured(), 1);
    root.write("home/tollgar/tollgar.cfg", "OTHER 1\n");
    config_reset_home();
    EXPECT_EQ(SystemSipDialConfigured(), 1);
    config_reset_home();
}

// The kept command line: the arguments joined by blanks, bounded to 255
// characters, replaced whole by the next save.
TEST(SystemServices, CommandLineKeptBounded) {
    const char* argv[] = {"tgbanner", "-company", "acme corp", nullptr};
    SystemSaveCommandLine(3, argv);
    EXPECT_STREQ(SystemSavedCommandLine(), "tgbanner -company acme corp");
    const std::string long_arg(300, 'x');
    const char* long_argv[] = {"tgbanner", long_arg.c_str(), "-debug", nullptr};
    SystemSaveCommandLine(3, long_argv);
    EXPECT_EQ(std::string(SystemSavedCommandLine()), "tgbanner " + std::string(246, 'x'));
    SystemSaveCommandLine(0, nullptr);
    EXPECT_STREQ(SystemSavedCommandLine(), "");
}

// The log trimmer is started, not waited for, from the installation's home.
TEST(SystemServices, TrimLogsStartsTheScriptWithoutWaiting) {
    TempRoot root;
    testsupport::RecordingSpawner spawner;
    EXPECT_GE(SystemTrimLogs(), long(testsupport::RecordingSpawner::kFirstPid));
    const auto starts = spawner.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].argv, std::vector<std::string>{root.file("home/tollgar/bin/trimlog.sh")});
    EXPECT_FALSE(starts[0].options.wait);
    spawner.set_failing(true);
    EXPECT_EQ(SystemTrimLogs(), 0);
}

// "Connection Invalid" goes out under the company's special log name, and
// the log name in force before comes back.
TEST(SystemServices, ConnectionInvalidLoggedUnderItsOwnName) {
    static std::vector<std::pair<std::string, std::string>> seen;  // line, log name then
    seen.clear();
    log_set_sign_log_sink(
        [](const char* line) { seen.emplace_back(line, std::string(log_get_name())); });
    TimeShareSetName("acme");
    log_set_name_raw("/home/tollgar\\tgbanner");
    SystemLogConnectionInvalid("node DESK9 at 10.0.0.9");
    log_set_sign_log_sink(nullptr);
    TimeShareSetName("");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].first.find("Connection Invalid node DESK9 at 10.0.0.9"), std::string::npos);
    const std::string special = seen[0].second;
    EXPECT_EQ(special.substr(special.size() - std::strlen("log/acme/connection_invalid.log")),
              "log/acme/connection_invalid.log");
    EXPECT_STREQ(log_get_name(), "/home/tollgar\\tgbanner");
    log_set_name_raw("");
}

// The hooks that have nothing to do on this platform keep their places and
// answer as the callers expect; no watchdog descriptor is ever open here.
TEST(SystemServices, HooksAndWatchdogHaveNothingToDo) {
    SystemGuardBegin();
    SystemSocketGuardEnd();
    SystemGuardEnd();
    SystemDatabaseLock();
    SystemDatabaseUnlock();
    EXPECT_EQ(SystemCheckDescriptor(7), 0);
    EXPECT_EQ(SystemWatchdogWrite(), -1);
    EXPECT_EQ(SystemWatchdogWrite(), -1);
}

TEST(SystemFiles, SizeWriteAndRead) {
    TempRoot root;
    std::filesystem::create_directories(root.file("etc/tollgar"));
    EXPECT_EQ(SystemFileSize("/etc/tollgar/", "missing"), -1);
    EXPECT_EQ(SystemWriteFile("hello", -1, "/etc/tollgar/f.txt", 0), 5);
    EXPECT_EQ(SystemWriteFile("!!", 2, "/etc/tollgar/f.txt", 1), 2);
    EXPECT_EQ(SystemFileSize("\"/etc/tollgar/\"", "f.txt"), 7);  // quotes dropped
    EXPECT_EQ(SystemFileSizeEquals("/etc/tollgar/", "f.txt", 7), 7);
    EXPECT_EQ(SystemFileSizeEquals("/etc/tollgar/", "f.txt", 6), -1);
    EXPECT_GT(SystemFileModifyTime("/etc/tollgar/f.txt"), 0);
    EXPECT_EQ(SystemFileModifyTime("/etc/tollgar/none"), -1);
    char buf[5];
    EXPECT_EQ(SystemReadFile(buf, sizeof buf, "/etc/tollgar/f.txt"), 4);
    EXPECT_STREQ(buf, "hell");
    EXPECT_EQ(SystemReadFile(buf, sizeof buf, ""), -1);
    EXPECT_EQ(SystemReadFile(buf, sizeof buf, "/etc/tollgar/none"), -ENOENT);
    EXPECT_EQ(SystemWriteFile("x", 1, "  ", 0), -1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SystemWriteFile("x", 1, "/etc/tollgar/no/such/dir/f", 0), -ENOENT);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error 2 accessing"), std::string::npos);
}

// A write the disk refuses part way (here the process's file-size limit, as
// a full disk would) is reported as a failure, never as the bytes that went,
// and a replace that fails keeps the file as it was: the programs that read
// these state files see the old text whole or the new one, never half of it.
TEST(SystemFiles, AWriteTheDiskRefusesIsAFailureAndTheOldFileStays) {
    TempRoot root;
    std::filesystem::create_directories(root.file("home/tollgar/public_html"));
    const char* const file = "/home/tollgar/public_html/state.txt";
    const std::string before = "Alerte \xC9vacuation 1\n";  // Windows-1252 text
    ASSERT_EQ(SystemWriteFile(before.c_str(), -1, file, 0), int(before.size()));
    chmod(root.file("home/tollgar/public_html/state.txt").c_str(), 0640);
    std::string after;
    for (int i = 0; i < 200; ++i) after += "Feu au b\xE2timent C, \xE9vacuez par l'escalier nord. ";

    int replaced = 0, appended = 0;
    {
        FileSizeLimit full_disk(64);
        replaced = SystemWriteFile(after.c_str(), -1, file, 0);
        appended = SystemWriteFile(after.c_str(), -1, file, 1);
    }

    EXPECT_EQ(replaced, -EFBIG);
    EXPECT_EQ(appended, -EFBIG);
    // The replace left the old text whole (the append's own part is the
    // disk's, reported above); the file kept its mode, and no work file stays.
    EXPECT_EQ(root.read("home/tollgar/public_html/state.txt").substr(0, before.size()), before);
    struct stat st {};
    ASSERT_EQ(stat(root.file("home/tollgar/public_html/state.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(root.file("home/tollgar/public_html")))
        files += e.path().filename() != "state.txt" ? 1 : 0;
    EXPECT_EQ(files, 0);

    // A replace that succeeds gives the new text whole, with the file's own mode.
    ASSERT_EQ(SystemWriteFile(after.c_str(), -1, file, 0), int(after.size()));
    EXPECT_EQ(root.read("home/tollgar/public_html/state.txt"), after);
    ASSERT_EQ(stat(root.file("home/tollgar/public_html/state.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The permission step gives a written file the mode asked for (the web pages
// read these files, whatever the writer's umask left), only its permission
// bits, and never the file a link in its place points to.
TEST(SystemFiles, FileModeIsSetOnTheWrittenFileOnly) {
    TempRoot root;
    std::filesystem::create_directories(root.file("home/tollgar/public_html"));
    const mode_t umask_before = umask(077);
    EXPECT_GT(SystemWriteFile("1", 1, "/home/tollgar/public_html/state.txt", 0), 0);
    umask(umask_before);
    const auto mode = [&](const std::string& relative) {
        struct stat st {};
        lstat(root.file(relative).c_str(), &st);
        return st.st_mode & 07777;
    };
    EXPECT_EQ(mode("home/tollgar/public_html/state.txt"), 0600u);
    EXPECT_EQ(SystemSetFileMode("/home/tollgar/public_html/state.txt", 0644), 0);
    EXPECT_EQ(mode("home/tollgar/public_html/state.txt"), 0644u);
    EXPECT_EQ(SystemSetFileMode("/home/tollgar/public_html/state.txt", 04755), 0);
    EXPECT_EQ(mode("home/tollgar/public_html/state.txt"), 0755u);  // no set-user-id bit
    EXPECT_EQ(SystemSetFileMode("/home/tollgar/public_html/none.txt", 0644), -1);

    const std::string secret = root.file("secret");
    { std::ofstream(secret) << "x"; }
    chmod(secret.c_str(), 0600);
    std::filesystem::create_symlink(secret, root.file("home/tollgar/public_html/link.txt"));
    EXPECT_EQ(SystemSetFileMode("/home/tollgar/public_html/link.txt", 0644), -1);
    EXPECT_EQ(mode("secret"), 0600u);
}

TEST(SystemFiles, TerminateAndLineHelpers) {
    char buf[4] = {'a', 'b', 'c', 'd'};
    SystemTerminateBuffer(buf, 4, 9);
    EXPECT_STREQ(buf, "abc");
    SystemTerminateBuffer(buf, 4, 1);
    EXPECT_STREQ(buf, "a");
    char line[] = "ab\r\ncd";
    SystemStripLineEnd(line);
    EXPECT_STREQ(line, "ab");
    char cr[] = "a\rb";
    SystemReturnsToBlanks(cr);
    EXPECT_STREQ(cr, "a b");
    char sum[8];
    EXPECT_EQ(SystemLineChecksum("AB\nC", sum, sizeof sum), 131);
    EXPECT_STREQ(sum, "131");
    char tag[] = "x<font a=1>y";
    EXPECT_EQ(SystemRemoveTag(tag, "<font"), 1);
    EXPECT_STREQ(tag, "xy");
    EXPECT_EQ(SystemRemoveTag(tag, "<b"), 0);
    EXPECT_EQ(SystemCountSpecialChars("a:b;c\\d?"), 4);
    EXPECT_EQ(SystemCountUpper("AbC"), 2);
    EXPECT_EQ(SystemCountLower("AbC"), 1);
    EXPECT_EQ(SystemCountDigits("a1b2"), 2);
}

TEST(SystemFiles, ReadLineStopsAfterCrLf) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const char data[] = "one\rtwo\r\nthree";
    ASSERT_EQ(write(fds[1], data, sizeof data - 1), ssize_t(sizeof data - 1));
    close(fds[1]);
    char buf[32];
    EXPECT_EQ(SystemReadLine(fds[0], buf, sizeof buf), 9);
    EXPECT_STREQ(buf, "one\rtwo\r\n");
    EXPECT_EQ(SystemReadLine(fds[0], buf, 4), 3);  // bounded by the buffer
    EXPECT_STREQ(buf, "thr");
    close(fds[0]);
    EXPECT_EQ(SystemReadLine(-1, buf, sizeof buf), -1);
}

TEST(SystemFiles, WaitFileStable) {
    TempRoot root;
    root.write("tmp/empty", "");
    EXPECT_EQ(SystemWaitFileStable("/tmp/empty", 0), 1);
    EXPECT_EQ(SystemWaitFileStable("/tmp/missing", 0), -1);
    root.write("tmp/data", "12345");
    platform::clock_set_fake(1700000000);
    auto stable =
        std::async(std::launch::async, [] { return SystemWaitFileStable("/tmp/data", 4); });
    auto missing =
        std::async(std::launch::async, [] { return SystemWaitFileStable("/tmp/missing", 2); });
    while (stable.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready ||
           missing.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        platform::clock_advance_ms(100);
    EXPECT_EQ(stable.get(), 1);
    EXPECT_EQ(missing.get(), -1);
    platform::clock_use_real();
}

TEST(SystemFiles, ConfiguredTextsAndMailFilters) {
    TempRoot root;
    char buf[64];
    EXPECT_STREQ(SystemTimeZone(buf, sizeof buf), "EST");
    root.write("home/tollgar/.timezone", "CET \t\nsecond\n");
    EXPECT_STREQ(SystemTimeZone(buf, sizeof buf), "CET");
    EXPECT_EQ(SystemServerDnsName(buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "");
    root.write("home/tollgar/bin/.server.address", "10.0.0.9\n");
    EXPECT_EQ(SystemServerDnsName(buf, sizeof buf), 5);
    root.write("etc/tollgar/dns_name_for_server", "srv.example\n");
    EXPECT_EQ(SystemServerDnsName(buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "srv.example");
    root.write("etc/tollgar/truncate_incoming_email", "--\n");
    char mail[64] = "body text\n--\nsignature";
    SystemTruncateIncomingEmail(mail);
    EXPECT_STREQ(mail, "body text\n");
    root.write("etc/tollgar/remove_from_incoming_email", "[EXT] ");
    char subject[64] = "[EXT] Fire drill";
    SystemRemoveFromIncomingEmail(subject);
    EXPECT_STREQ(subject, "Fire drill");
    EXPECT_STREQ(SystemSoxOption(1), "-s");
    EXPECT_STREQ(SystemSoxOption(9), "error");
    root.write("home/tollgar/.sox_version", "14.4");
    EXPECT_STREQ(SystemSoxOption(4), "-b 16");
    root.write("home/tollgar/.kernel_POLLRDHUP", "8192");
    EXPECT_EQ(SystemKernelPollRdHup(2), 0);
    EXPECT_EQ(SystemKernelPollRdHup(1), 8192);
}

// ---------------------------------------------------------------------------
// Node file

TEST(SystemNodeFile, RoundTripPrivateAndNeverLogged) {
    TempRoot root;
    std::filesystem::create_directories(root.file("home/tollgar"));
    testing::internal::CaptureStderr();
    SystemWriteNodeFile("NODE7   ", "s3cr3t-pw");
    char out[32];
    EXPECT_EQ(SystemReadNodeFile("NODE7", out, sizeof out), 1);
    std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(out, "s3cr3t-pw");
    EXPECT_EQ(logged.find("s3cr3t"), std::string::npos);
    std::string path = root.file("home/tollgar/NODE7.dat");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 100);
    std::string raw = root.read("home/tollgar/NODE7.dat");
    EXPECT_EQ(raw.find("s3cr3t"), std::string::npos);  // stored scrambled
    EXPECT_EQ(raw[99], '\0');
}

TEST(SystemNodeFile, MissingNoBlankAndRefusedNames) {
    TempRoot root;
    std::filesystem::create_directories(root.file("home/tollgar"));
    char out[32] = "x";
    EXPECT_EQ(SystemReadNodeFile("NEW", out, sizeof out), -1);
    EXPECT_TRUE(std::filesystem::exists(root.file("home/tollgar/NEW.dat")));  // created empty
    unsigned char content[100] = {};
    std::memcpy(content, "nospacehere", 11);
    SystemScrambleBytes(0, content, 100);
    root.write("home/tollgar/NOBLANK.dat", std::string(reinterpret_cast<char*>(content), 100));
    EXPECT_EQ(SystemReadNodeFile("NOBLANK", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    testing::internal::CaptureStderr();
    SystemWriteNodeFile("../evil", "pw");
    EXPECT_EQ(SystemReadNodeFile("a/b", out, sizeof out), -1);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::exists(root.file("home/evil.dat")));
}

TEST(SystemNodeFile, ScrambleBytesIsReversibleAndSkippable) {
    unsigned char buf[5] = {'a', 'b', 'c', 'd', 'e'};
    SystemScrambleBytes(1, buf, 5);
    EXPECT_EQ(std::memcmp(buf, "abcde", 5), 0);
    SystemScrambleBytes(0, buf, 5);
    EXPECT_NE(std::memcmp(buf, "abcd", 4), 0);
    EXPECT_EQ(buf[4], 'e');  // the last byte is left as it is
    SystemUnscrambleBytes(0, buf, 5);
    EXPECT_EQ(std::memcmp(buf, "abcde", 5), 0);
}

// ---------------------------------------------------------------------------
// Hot keys

int g_posted = 0;
int record_post(unsigned message, long, long) {
    g_posted = int(message);
    return 0;
}

TEST(SystemHotKeys, AddRewritesFileWithUsedEntriesOnly) {
    TempRoot root;
    std::filesystem::create_directories(root.file("home/tollgar"));
    SystemSetupHotKey(5, 0, "", nullptr, nullptr, "", "", 0, nullptr);
    char dir[31] = "", msg[31] = "";
    EXPECT_EQ(SystemSetupHotKey(0, 11, "DEV1", dir, msg, "Key=a;FIRE", "", 0, nullptr), 0);
    EXPECT_STREQ(dir, "SYSTEM.DEFAULT");
    EXPECT_STREQ(msg, "HOTKEY KEY=A");
    char dir2[31] = "DIR", msg2[31] = "MSG  ";
    EXPECT_EQ(SystemSetupHotKey(0, 12, "DEV2", dir2, msg2, "Key=B", "1234", 0, nullptr), 1);
    SystemSetupHotKey(3, 11, "", nullptr, nullptr, "", "", 0, nullptr);  // entry 0 is free again
    char dir3[31] = "D3", msg3[31] = "M3";
    SystemSetMonitorPoster(record_post);
    EXPECT_EQ(SystemSetupHotKey(0, 13, "DEV3", dir3, msg3, "Key=C", "", 1, nullptr), 0);
    EXPECT_EQ(g_posted, 1047);
    EXPECT_EQ(root.read("home/tollgar/hotkey.csv"),
              "13,DEV3,D3,M3,SYSADMIN,Key=C\n12,DEV2,DIR,MSG,1234,Key=B\n");
    SystemSetMonitorPoster(nullptr);
    testing::internal::CaptureStderr();
    SystemSetupHotKey(0, 14, "DEV4", dir3, msg3, "", "", 1, nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "SystemSetupHotKey() PostMessage() warning no windows handle"),
              std::string::npos);
}

// The hot-key file is the monitor program's list of the keys that send an
// alert: a rewrite the disk refuses part way leaves the list as it was, never
// its first line alone.
TEST(SystemHotKeys, ARewriteTheDiskRefusesKeepsTheWholeList) {
    TempRoot root;
    std::filesystem::create_directories(root.file("home/tollgar"));
    SystemSetupHotKey(5, 0, "", nullptr, nullptr, "", "", 0, nullptr);
    const char* const devices[] = {"LOBBY-EAST", "GYM-NORTH", "OFFICE-B12"};
    for (int i = 0; i < 3; ++i) {
        char dir[31] = "EMERGENCY", msg[31] = "LOCKDOWN";
        SystemSetupHotKey(0, 31 + i, devices[i], dir, msg, "Key=L;\xC9vacuation", "4321", 0,
                          nullptr);
    }
    const std::string before = root.read("home/tollgar/hotkey.csv");
    ASSERT_EQ(std::count(before.begin(), before.end(), '\n'), 3);

    char dir[31] = "EMERGENCY", msg[31] = "SHELTER";
    {
        FileSizeLimit full_disk(before.size() / 2);
        SystemSetupHotKey(0, 34, "CAFETERIA", dir, msg, "Key=S", "4321", 0, nullptr);
    }
    EXPECT_EQ(root.read("home/tollgar/hotkey.csv"), before);

    // With room again the next rewrite lists every key.
    SystemSetupHotKey(3, 34, "", nullptr, nullptr, "", "", 0, nullptr);
    SystemSetupHotKey(0, 34, "CAFETERIA", dir, msg, "Key=S", "4321", 0, nullptr);
    EXPECT_EQ(root.read("home/tollgar/hotkey.csv"),
              before + "34,CAFETERIA,EMERGENCY,SHELTER,4321,Key=S\n");
}

TEST(SystemHotKeys, LoadListsEntriesAndRunPassesArgumentsAsGiven) {
    TempRoot root;
    std::string args = root.file("args.txt");
    root.write("home/tollgar/quenat.exe",
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args +
                   ".part' && mv '" + args + ".part' '" + args + "'\n");
    // The file appears whole (renamed into place), never half written.
    chmod(root.file("home/tollgar/quenat.exe").c_str(), 0755);
    root.write("home/tollgar/hotkey.csv",
               "0,BAD,D,M,P,Key=X\n21,DEV,DIR,MSG,PIN,Key=q;x\"; touch $HOME/pwn, y\n");
    SystemSetupHotKey(5, 0, "", nullptr, nullptr, "", "", 0, nullptr);
    testing::internal::CaptureStderr();
    SystemSetupHotKey(1, 0, "", nullptr, nullptr, "", "", 0, nullptr);
    std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("SystemSetupHotKey() Invalid item 0"), std::string::npos);
    EXPECT_NE(logged.find("HotKey 21 dir=DIR msg=MSG"), std::string::npos);
    EXPECT_NE(logged.find("VirtualKey=Q"), std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SystemSetupHotKey(8, 21, "", nullptr, nullptr, "", "", 0, nullptr), 0);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(wait_for_file(args));
    std::string seen = root.read("args.txt");
    EXPECT_NE(
        seen.find(
            "-HotKeyDeviceID\nDEV\n-dir\nDIR\n-msgname\nMSG\n-frompin\nPIN\n-WindowsUserName\n"),
        std::string::npos);
    EXPECT_NE(seen.find("-var\nx\"; touch $HOME/pwn, y\n"),
              std::string::npos);  // one argument, untouched
    EXPECT_EQ(SystemSetupHotKey(8, 99, "", nullptr, nullptr, "", "", 0, nullptr), -1);
}

// ---------------------------------------------------------------------------
// Task list, Base64, registry, scrambler hook, host names

TEST(SystemTasks, FindsARunningProgramByName) {
    TempRoot root;
    std::string program = root.file("tgunique_sleeper");
    std::filesystem::copy_file("/bin/sleep", program);
    chmod(program.c_str(), 0755);
    pid_t pid;
    const char* argv[] = {program.c_str(), "30", nullptr};
    ASSERT_EQ(
        posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // The child shows under its own name once it has run the program.
    EXPECT_TRUE(testsupport::eventually(
        [&] { return SystemWindowsTaskList("TGUNIQUE_SLEEPER", 0) == long(pid); }));
    EXPECT_EQ(SystemWindowsTaskList("no_such_program_name_here", 0), 0);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The guards around a device's exchange hold no lock in this client: a
// contact command begun inside another's guard (both on the banner thread)
// goes on at once.
TEST(SystemGuards, ADeviceExchangeInsideAnotherIsNotHeldUp) {
    SystemSocketGuardBegin();
    SystemGuardBegin();
    SystemSocketGuardBegin();
    SystemGuardBegin();
    SystemGuardEnd();
    SystemGuardEnd();
    SUCCEED() << "nested guards returned at once";
}

TEST(SystemBase64, EncodesInsideTheProcess) {
    TempRoot root;
    char out[64];
    EXPECT_EQ(SystemBase64Encode("hello", out, sizeof out), 0);
    EXPECT_STREQ(out, "aGVsbG8=");
    EXPECT_EQ(SystemBase64Encode("user:pw", out, sizeof out), 0);
    EXPECT_STREQ(out, "dXNlcjpwdw==");
    std::string marker = root.file("ran");
    std::string hostile = "$(touch " + marker + ")`touch " + marker + "`;touch " + marker;
    EXPECT_EQ(SystemBase64Encode(hostile.c_str(), out, sizeof out), -1);  // does not fit: refused
    // The marker's path is the temporary root's, as long as the checkout's own path.
    std::vector<char> big(4 * hostile.size() + 8);
    EXPECT_EQ(SystemBase64Encode(hostile.c_str(), big.data(), int(big.size())), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(SystemBase64Encode("", out, sizeof out), -1);
    char tight[9];
    EXPECT_EQ(SystemBase64Encode("hello", tight, sizeof tight), 0);
    EXPECT_STREQ(tight, "aGVsbG8=");
}

TEST(SystemRegistry, ReadsTheStore) {
    TempRoot root;
    setenv("XDG_CONFIG_HOME", root.file("config").c_str(), 1);
    char out[16];
    EXPECT_EQ(
        SystemRegistryRead("Volatile Environment", "ViewClient_Machine_Name", out, sizeof out), -1);
    ASSERT_TRUE(platform::registry_set("Volatile Environment", "ViewClient_Machine_Name", 1,
                                       std::string("WS-01\0", 6)));
    EXPECT_EQ(
        SystemRegistryRead("volatile environment", "VIEWCLIENT_MACHINE_NAME", out, sizeof out), 0);
    EXPECT_STREQ(out, "WS-01");
    char small[3];
    EXPECT_EQ(
        SystemRegistryRead("Volatile Environment", "ViewClient_Machine_Name", small, sizeof small),
        0);
    EXPECT_STREQ(small, "WS");
}

int reverse_scrambler(int restore, const char* text, const char* key, char* output, int size) {
    std::string s(text);
    if (restore && (s.empty() || s[0] != '#')) return -1;
    s = restore ? s.substr(1) : s;
    std::string r(s.rbegin(), s.rend());
    if (!restore) r = "#" + r;
    if (int(r.size()) >= size) return -1;
    std::strcpy(output, r.c_str());
    return 0;
}

TEST(SystemScramble, MessageRoundTripThroughTheRegisteredScrambler) {
    TempRoot root;
    char text[64] = "ALERT TEXT";
    SystemSetScrambler(nullptr);
    EXPECT_EQ(SystemScrambleMessage(1, text, sizeof text), -1);
    SystemSetScrambler(reverse_scrambler);
    EXPECT_EQ(SystemScrambleMessage(1, text, sizeof text), 0);
    EXPECT_STRNE(text, "ALERT TEXT");
    EXPECT_EQ(SystemScrambleMessage(2, text, sizeof text), 0);
    EXPECT_STREQ(text, "ALERT TEXT");
    char blank[8] = "  \r\n";
    EXPECT_EQ(SystemScrambleMessage(1, blank, sizeof blank), -1);
    char bad[8] = "plain";
    EXPECT_EQ(SystemScrambleMessage(2, bad, sizeof bad), -1);
    EXPECT_EQ(SystemScrambleMessage(3, text, sizeof text), -1);
    SystemSetScrambler(nullptr);
}

TEST(SystemHosts, NameToAddress) {
    char out[20] = "x";
    EXPECT_STREQ(host_name_to_address("127.0.0.1", out, sizeof out), "127.0.0.1");
    EXPECT_STREQ(host_name_to_address("no-such-host.invalid", out, sizeof out), "");
    char mac[32] = "x";
    EXPECT_EQ(host_adapter_mac_for_address(0, "192.0.2.254", mac, sizeof mac), 0);
    EXPECT_STREQ(mac, "x");  // written only when an adapter is found
    const char* local = host_local_address(0);
    ASSERT_NE(local, nullptr);
    EXPECT_NE(std::string(local), "127.0.0.1");  // loopback has no gateway
}

// ---------------------------------------------------------------------------
// Hosted-server look-up against a loopback server

class SystemHosted : public testing::Test {
  protected:
    void SetUp() override { root_.write("home/tollgar/tollgar.cfg", "HOSTED_SERVER acme  \n"); }
    std::string cached() const { return root_.read("home/tollgar/lasthosted.txt"); }
    TempRoot root_;
    char out_[500] = "";
};

const std::string kEntry =
    "HOSTED_SERVER acme\r\nWINRSH_SERVER srv 10.1.2.3\r\nWINTCPIP_PORT 6520\r\n";

TEST_F(SystemHosted, NameFromConfiguration) {
    char name[64];
    EXPECT_EQ(SystemHostedServerGetName(name, sizeof name), 1);
    EXPECT_STREQ(name, "acme");
    char path[300];
    EXPECT_EQ(std::string(SystemHostedServerLastPath(path, sizeof path)),
              root_.file("home/tollgar/lasthosted.txt"));
}

TEST_F(SystemHosted, GoodReplyIsReturnedAndCached) {
    HttpServer server(
        [](const std::string&) { return HttpReply::make(200, kEntry + "\r\n  \r\n"); });
    std::string name = server.host() + " acme";
    EXPECT_EQ(SystemHostedServerGetInformation(name.c_str(), out_, sizeof out_), 1);
    std::string expect = kEntry.substr(0, kEntry.size() - 2);  // trailing white space removed
    EXPECT_EQ(std::string(out_), expect);
    EXPECT_EQ(cached(), expect);
    ASSERT_EQ(server.targets().size(), 1u);
    EXPECT_EQ(server.targets()[0].rfind("/~tollgar/hosted/acme?No-Cache=", 0), 0u);
}

TEST_F(SystemHosted, SlowReplyIsReadToTheEnd) {
    HttpServer server([](const std::string&) { return HttpReply::slow(200, kEntry, 7, 20); });
    std::string name = server.host() + " acme";
    EXPECT_EQ(SystemHostedServerGetInformation(name.c_str(), out_, sizeof out_), 1);
    EXPECT_EQ(std::string(out_), kEntry.substr(0, kEntry.size() - 2));
}

TEST_F(SystemHosted, TruncatedReplyFallsBackToTheCache) {
    HttpServer server([](const std::string&) { return HttpReply::truncated(200, kEntry, 20); });
    std::string name = server.host() + " acme";
    testing::internal::CaptureStderr();
    EXPECT_EQ(SystemHostedServerGetInformation(name.c_str(), out_, sizeof out_), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "SystemHostedServerGetInformation() error for 127.0.0.1"),
              std::string::npos);
    EXPECT_EQ(cached(), "");  // nothing of the partial reply was kept
    root_.write("home/tollgar/lasthosted.txt", "HOSTED_SERVER cached");
    EXPECT_EQ(SystemHostedServerGetInformation(name.c_str(), out_, sizeof out_), 1);
    EXPECT_STREQ(out_, "HOSTED_SERVER cached");
}

TEST_F(SystemHosted, GarbageIsRefused) {
    HttpServer junk([](const std::string&) {
        return HttpReply::raw(std::string("\x01\x02\xff no http here\r\n\r\n", 20));
    });
    std::string name = junk.host() + " acme";
    testing::internal::CaptureStderr();
    EXPECT_EQ(SystemHostedServerGetInformation(name.c_str(), out_, sizeof out_), -1);
    HttpServer binary(
        [](const std::string&) { return HttpReply::make(200, std::string("WINRSH\0\x07 x", 10)); });
    name = binary.host() + " acme";
    EXPECT_EQ(SystemHostedServerGetInformation(name.c_str(), out_, sizeof out_), 0);
    EXPECT_STREQ(out_, "");
    HttpServer huge(
        [](const std::string&) { return HttpReply::make(200, std::string(2000, 'A')); });
    name = huge.host() + " acme";
    EXPECT_EQ(SystemHostedServerGetInformation(name.c_str(), out_, sizeof out_), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(cached(), "");
    // A directory host that is no host name is never asked.
    EXPECT_EQ(SystemHostedServerGetInformation("evil/../x acme", out_, sizeof out_), -1);
}

TEST_F(SystemHosted, UnreachableHost) {
    std::string name = "127.0.0.1:" + std::to_string(HttpServer::unused_port()) + " acme";
    testing::internal::CaptureStderr();
    EXPECT_EQ(SystemHostedServerGetInformation(name.c_str(), out_, sizeof out_), -1);
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("SystemHostedServerGetInformation() error for"),
        std::string::npos);
    EXPECT_NE(std::string(out_).find("error for 127.0.0.1"), std::string::npos);
}

TEST_F(SystemHosted, NotFoundAsksTheOtherDirectoryHosts) {
    HttpServer other([](const std::string& target) {
        if (target.rfind("/~tollgar/hosted/acme?", 0) == 0) return HttpReply::make(200, kEntry);
        return HttpReply::make(404, "<h1>404 Not Found</h1>");
    });
    HttpServer empty([](const std::string&) { return HttpReply::make(200, "nothing here"); });
    HttpServer directory([&](const std::string& target) {
        if (target.rfind("/~tollgar/hosted/other_hosted?", 0) == 0)
            return HttpReply::make(200, empty.host() + "\r\nbad/host\n" + other.host() + "\n");
        return HttpReply::make(404, "<h1>404 Not Found</h1>");
    });
    root_.write("home/tollgar/tollgar.cfg", "HOSTED_DIRECTORY_HOST " + directory.host() + "\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(SystemHostedServerGetInformation("acme", out_, sizeof out_), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(out_), kEntry.substr(0, kEntry.size() - 2));
    EXPECT_EQ(directory.targets().size(), 2u);
    EXPECT_EQ(empty.targets().size(), 1u);
}

}  // namespace
