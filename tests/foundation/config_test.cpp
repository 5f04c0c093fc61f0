// The configuration file and the home directory: the probe, the key matching
// rule, the typed getters, a read that always scans the file again, the
// override and the alias file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/config.h"
#include "tests/support/temp_root.h"

namespace {

class Config : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("TOLLGAR_INSTALL_DIR");
        config_reset_home();
        config_set_file("");
        CheckWindowsClientAutoStart(nullptr, 0);
    }
    void TearDown() override {
        config_set_file("");
        config_reset_home();
    }
    void cfg(const std::string& text) { root.write("home/tollgar/tollgar.cfg", text); }
    std::string key(const char* k, const char* file = nullptr, int occurrence = 0, int trim = 1,
                    int* rc = nullptr) {
        char out[64] = "untouched";
        int r = config_read_key(file, k, out, sizeof out, occurrence, trim);
        if (rc) *rc = r;
        return r == 0 ? std::string(out) : std::string("<absent:") + out + ">";
    }
    testsupport::TempRoot root;
};

TEST_F(Config, HomeDirectoryFallsBackToTheSuiteFolder) {
    EXPECT_EQ(std::string(get_home_directory(nullptr, 0)), root.path() + "/home/tollgar");
    char out[8];
    get_home_directory(out, sizeof out);
    EXPECT_EQ(std::strlen(out), 7u);  // bounded copy
}

TEST_F(Config, HomeDirectoryProbesInstallFoldersInOrder) {
    root.write("opt/corlix-systems/vantrel/tgmon", "x");
    root.write("opt/quorvane/vantrel/tgmon", "");  // empty: does not count
    EXPECT_EQ(std::string(get_home_directory(nullptr, 0)),
              root.path() + "/opt/corlix-systems/vantrel");
    // Found once: a program appearing later changes nothing.
    root.write("opt/quorvane/vantrel/tgmon", "x");
    EXPECT_EQ(std::string(get_home_directory(nullptr, 0)),
              root.path() + "/opt/corlix-systems/vantrel");
    config_reset_home();
    EXPECT_EQ(std::string(get_home_directory(nullptr, 0)), root.path() + "/opt/quorvane/vantrel");

    config_reset_home();
    root.write("custom/tgmon", "x");
    setenv("TOLLGAR_INSTALL_DIR", root.file("custom").c_str(), 1);
    EXPECT_EQ(std::string(get_home_directory(nullptr, 0)), root.path() + "/custom");
    unsetenv("TOLLGAR_INSTALL_DIR");
}

TEST_F(Config, MatchingRule) {
    cfg("PORT 7000\nPORTX 1\nTABBED\t\t  value with  blanks  \t\nONLYKEY\nEMPTY \n #HIDDEN "
        "1\n#PORT 9\n"
        "case 1\nROUTE_LINE a\nROUTE_LINE\tb\n");
    struct {
        const char* key;
        int occurrence;
        std::string want;
    } cases[] = {
        {"PORT", 0, "7000"},
        {"PORTX", 0, "1"},
        {"POR", 0, "<absent:untouched>"},
        {"TABBED", 0, "value with  blanks"},
        {"ONLYKEY", 0, "<absent:untouched>"},
        {"EMPTY", 0, ""},
        {"HIDDEN", 0, "<absent:untouched>"},
        {"#HIDDEN", 0, "<absent:untouched>"},
        {"CASE", 0, "<absent:untouched>"},
        {"case", 0, "1"},
        {"ROUTE_LINE", 0, "a"},
        {"ROUTE_LINE", 1, "b"},
        {"ROUTE_LINE", 2, "<absent:untouched>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key(c.key, nullptr, c.occurrence), c.want) << c.key << " " << c.occurrence;
    EXPECT_EQ(config_get_int(nullptr, "EMPTY", 42), 0);
    EXPECT_EQ(config_get_int(nullptr, "MISSING", 42), 42);
}

TEST_F(Config, TrimmingAndCrLf) {
    cfg("A value \r\nB x\r\n");
    EXPECT_EQ(key("A"), "value");
    EXPECT_EQ(key("A", nullptr, 0, 0), "value \r");
    char small[4];
    ASSERT_EQ(config_get_key(nullptr, "A", small, sizeof small), 0);
    EXPECT_STREQ(small, "val");
}

TEST_F(Config, TypedGetters) {
    cfg("N -12abc\nP +7\nBAD x9\nBIG 99999999999\nS  text here \n");
    EXPECT_EQ(config_get_int(nullptr, "N", 5), -12);
    EXPECT_EQ(config_get_int(nullptr, "P", 5), 7);
    EXPECT_EQ(config_get_int(nullptr, "BAD", 5), 0);
    EXPECT_EQ(config_get_long(nullptr, "BIG", 5), 99999999999L);
    EXPECT_EQ(config_get_int(nullptr, "BIG", 5), 2147483647);
    EXPECT_EQ(config_get_long(nullptr, "NONE", -3), -3);
    EXPECT_EQ(config_get_int_range(nullptr, "NONE", 5, 0, 1), 1);
    EXPECT_EQ(config_get_int_range(nullptr, "N", 5, 0, 1), 0);
    char out[20];
    EXPECT_STREQ(config_get_string(nullptr, "S", out, sizeof out, "def"), "text here");
    EXPECT_STREQ(config_get_string(nullptr, "NONE", out, sizeof out, "def"), "def");
}

TEST_F(Config, EveryReadScansTheFileAgain) {
    EXPECT_EQ(config_get_int(nullptr, "LEVEL", -1), -1);  // no file at all
    cfg("LEVEL 1\n");
    EXPECT_EQ(config_get_int(nullptr, "LEVEL", -1), 1);
    cfg("LEVEL 2\n");
    EXPECT_EQ(config_get_int(nullptr, "LEVEL", -1), 2);
    cfg("OTHER 2\n");
    EXPECT_EQ(config_get_int(nullptr, "LEVEL", -1), -1);
}

// A watched setting follows every change of the file, however it is made:
// the same size rewritten at once (within one time stamp of the file
// system), a file put in its place, the file gone, another file chosen.
TEST_F(Config, WatchedSettingFollowsEveryChangeOfTheFile) {
    ConfigWatchedInt level("LEVEL", -1);
    EXPECT_EQ(level.get(), -1);  // no file at all
    struct Step {
        const char* what;
        std::string file;  // relative to the root; "" removes the main file
        std::string text;
        int want;
    };
    const std::string main = "home/tollgar/tollgar.cfg";
    const Step steps[] = {
        {"written", main, "LEVEL 1\n", 1},
        {"rewritten, same size", main, "LEVEL 2\n", 2},
        {"again, same size", main, "LEVEL 3\n", 3},
        {"the key gone", main, "OTHER 3\n", -1},
        {"longer", main, "# note\nLEVEL 40\n", 40},
        {"removed", "", "", -1},
        {"back", main, "LEVEL 5\n", 5},
    };
    for (const Step& s : steps) {
        if (s.file.empty())
            std::remove(root.file(main).c_str());
        else
            root.write(s.file, s.text);
        EXPECT_EQ(level.get(), s.want) << s.what;
        EXPECT_EQ(level.get(), s.want) << s.what << ", read twice";
    }
    // A file put in place by a rename (a new file at the path).
    root.write("home/tollgar/next.cfg", "LEVEL 6\n");
    ASSERT_EQ(std::rename(root.file("home/tollgar/next.cfg").c_str(), root.file(main).c_str()), 0);
    EXPECT_EQ(level.get(), 6);
    // The override names another file; back to the main one without it.
    root.write("etc/tollgar/other.cfg", "LEVEL 7\n");
    config_set_file("/etc/tollgar/other.cfg");
    EXPECT_EQ(level.get(), 7);
    config_set_file("");
    EXPECT_EQ(level.get(), 6);
}

TEST_F(Config, LongLinesNeverMatchFromTheirMiddle) {
    std::string long_line = "NOTE " + std::string(1500, 'x') + " KEY 9\n";
    cfg(long_line + "KEY 1\nLONG " + std::string(2000, 'v') + "\n");
    EXPECT_EQ(config_get_int(nullptr, "KEY", -1), 1);
    char out[2100];
    ASSERT_EQ(config_get_key(nullptr, "LONG", out, sizeof out), 0);
    EXPECT_EQ(std::strlen(out), 1023u - 5u);
}

TEST_F(Config, OverrideAndExplicitFiles) {
    cfg("WHO home\n");
    root.write("home/tollgar/alias.cfg", "bob  Robert Smith  \n");
    root.write("etc/tollgar/other.cfg", "WHO override\n");
    root.write("etc/tollgar/drive.cfg", "WHO drive\n");
    EXPECT_EQ(key("WHO"), "home");
    EXPECT_EQ(key("WHO", "\\tollgar.cfg"), "home");
    config_set_file("/etc/tollgar/other.cfg");
    EXPECT_STREQ(config_get_file(), "/etc/tollgar/other.cfg");
    EXPECT_EQ(key("WHO"), "override");
    EXPECT_EQ(key("WHO", "\\tollgar.cfg"), "override");
    EXPECT_EQ(key("bob", "\\alias.cfg"), "Robert Smith");
    EXPECT_EQ(key("WHO", "C:\\etc\\tollgar\\drive.cfg"), "drive");
    EXPECT_EQ(key("WHO", "/etc/tollgar/drive.cfg"), "drive");
}

TEST_F(Config, AliasLookup) {
    root.write("home/tollgar/alias.cfg", "bob Robert Smith   \nbob Bobby\n");
    char out[40];
    EXPECT_EQ(config_alias_lookup("  bob  ", out, sizeof out, 0), 0);
    EXPECT_STREQ(out, "Robert Smith");
    EXPECT_EQ(config_alias_lookup("bob", out, sizeof out, 1), 0);
    EXPECT_STREQ(out, "Bobby");
    EXPECT_EQ(config_alias_lookup("alice  ", out, sizeof out, 0), 1);
    EXPECT_STREQ(out, "alice");
}

TEST_F(Config, HomeKeyAndServerLine) {
    char out[200];
    config_get_home(out, sizeof out);
    EXPECT_EQ(std::string(out), root.path() + "/home/tollgar");
    cfg("HOME /srv/elsewhere\n");
    config_get_home(out, sizeof out);
    EXPECT_STREQ(out, "/srv/elsewhere");

    char first[50], last[50];
    config_split_server_line("WINRSH_SERVER   alpha\tbeta gamma  \r\n", first, sizeof first, last,
                             sizeof last);
    EXPECT_STREQ(first, "alpha");
    EXPECT_STREQ(last, "gamma");
    config_split_server_line("host1", first, sizeof first, last, sizeof last);
    EXPECT_STREQ(first, "host1");
    EXPECT_STREQ(last, "");
}

TEST_F(Config, AutoStartArguments) {
    char out[200];
    EXPECT_EQ(CheckWindowsClientAutoStart(out, sizeof out), 0);  // no WINRSH_SERVER
    cfg("WINRSH_SERVER server1 10.0.0.5\nWIN_AUTO_START TGSIGN\nWIN_AUTO_START "
        "TGVOICE\nWIN_AUTO_START OTHER\n"
        "WINTCPIP_PORT 7000\n");
    CheckWindowsClientAutoStart(nullptr, 0);
    EXPECT_EQ(CheckWindowsClientAutoStart(out, sizeof out), 1);
    EXPECT_STREQ(out, "-server_ip  10.0.0.5 -port 7000 -exe TGSIGN");
    EXPECT_EQ(CheckWindowsClientAutoStart(out, sizeof out), 1);
    EXPECT_STREQ(out, "-server_ip  10.0.0.5 -port 6500 -exe TGVOICE");
    EXPECT_EQ(CheckWindowsClientAutoStart(out, sizeof out), 1);
    EXPECT_STREQ(out, "-server_ip  10.0.0.5 -exe OTHER");
    EXPECT_EQ(CheckWindowsClientAutoStart(out, sizeof out), 0);
    EXPECT_EQ(CheckWindowsClientAutoStart(out, sizeof out), 0);

    cfg("WINRSH_SERVER host\nWINRSH_START -debug\n");
    CheckWindowsClientAutoStart(nullptr, 0);
    EXPECT_EQ(CheckWindowsClientAutoStart(out, sizeof out), 1);
    EXPECT_STREQ(out, "-server_ip host -debug -port 6520 -exe TGSIGN");
    EXPECT_EQ(CheckWindowsClientAutoStart(out, sizeof out), 0);
}

}  // namespace
