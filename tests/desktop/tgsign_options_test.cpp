// The command line of tgsign before any window: help and the version end
// with 0, words the client cannot take and values that cannot be right end
// with 2 and say what was wrong (an option where a value belongs is a
// missing value), so does a command line without a server,
// and everything else (Qt's own options included) starts the client.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "desktop/tgsign_options.h"

namespace {

using Words = std::vector<std::string>;

TEST(TgsignOptions, HelpVersionAndBadWordsAreAnsweredBeforeTheClientStarts) {
    struct Case {
        Words words;
        int code;
        const char* out;  // a part of standard output ("" none expected)
        const char* err;  // a part of standard error
    };
    const Case cases[] = {
        {{"-help"}, 0, "-server_ip ADDRESS", ""},
        {{"--HELP"}, 0, "-detect_message TEXT", ""},
        {{"-server_ip", "10.0.0.5", "-h"}, 0, "usage: tgsign", ""},
        {{"-version"}, 0, "tgsign 05.00.32\n", ""},
        {{"-bogus"}, 2, "", "tgsign: unknown option '-bogus'\nusage: tgsign"},
        {{"-port"}, 2, "", "tgsign: option '-port' needs a value"},
        {{"-server_ip", "h", "stray"}, 2, "", "tgsign: unexpected word 'stray'"},
        // An option in the place of a value: the value is missing, and the
        // option after it is read as itself.
        {{"-server_ip", "-port", "6520"}, 2, "", "tgsign: option '-server_ip' needs a value\n"},
        {{"-port", "--SERVER_IP", "h"}, 2, "", "tgsign: option '-port' needs a value\n"},
        {{"-version", "-bogus"}, 2, "", "unknown option '-bogus'"},
        {{}, 2, "", "tgsign: no server given: -server_ip ADDRESS"},
        {{"-port", "6520"}, 2, "", "tgsign: no server given"},
        {{"-Server_IP", "10.0.0.5", "--port", "6520", "-debug"}, -1, "", ""},
        {{"-server_ip", "h", "-port", "1", "-send_data_timeout", "1", "-recv_data_timeout", "86400",
          "-windowhandle", "7", "-parent_process_id", "2147483647", "-detect_port", "65535",
          "-detect_ip", "10.0.0.9"},
         -1,
         "",
         ""},
        // A detection needs no server.
        {{"-detect_ams", "0", "-detect_ip", "10.0.0.9"}, -1, "", ""},
        // Qt takes these off the command line itself.
        {{"-platform", "offscreen", "-reverse", "-server_ip", "h"}, -1, "", ""},
        // Values that cannot be right: each named with what it must be.
        {{"-server_ip", "h", "-port", "abc"}, 2, "", "tgsign: -port 'abc': not a port number"},
        {{"-server_ip", "h", "-port", "70000"}, 2, "", "-port '70000': not a port number, 1 to"},
        {{"-server_ip", "h", "-port", "0"}, 2, "", "-port '0': not a port number"},
        {{"-server_ip", "h", "-port", " 80"}, 2, "", "-port ' 80': not a port number"},
        {{"-server_ip", "h", "-send_data_timeout", "-5"},
         2,
         "",
         "-send_data_timeout '-5': not a whole number of 2-second steps"},
        {{"-server_ip", "h", "-recv_data_timeout", "0"}, 2, "", "-recv_data_timeout '0': not"},
        {{"-server_ip", "h", "-recv_data_timeout", "1.5"}, 2, "", "-recv_data_timeout '1.5'"},
        {{"-server_ip", "", "-port", "6520"}, 2, "", "-server_ip '': not a host name"},
        {{"-server_ip", "-bad.host"}, 2, "", "-server_ip '-bad.host': not a host name"},
        {{"-server_ip", "a b"}, 2, "", "-server_ip 'a b': not"},
        {{"-server_ip", std::string(81, 'a')}, 2, "", "not a host name or IPv4 address"},
        {{"-server_ip", "h", "-windowhandle", "x1"}, 2, "", "-windowhandle 'x1': not a window"},
        {{"-server_ip", "h", "-parent_process_id", "-1"}, 2, "", "-parent_process_id '-1': not"},
        {{"-server_ip", "h", "-detect_port", "99999"}, 2, "", "-detect_port '99999': not"},
        {{"-server_ip", "h", "-config", "/no/such/dir/tollgar.cfg"},
         2,
         "",
         "-config '/no/such/dir/tollgar.cfg': "},
        // Every fault is told, one line each.
        {{"-port", "abc", "-send_data_timeout", "-5"},
         2,
         "",
         "tgsign: -port 'abc': not a port number, 1 to 65535\n"
         "tgsign: -send_data_timeout '-5': not a whole number of 2-second steps, 1 to 86400\n"
         "tgsign: no server given"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& w : c.words) label += w + " ";
        SCOPED_TRACE(label);
        std::string out, err;
        EXPECT_EQ(tgsign_early_exit(c.words, &out, &err), c.code);
        if (*c.out)
            EXPECT_NE(out.find(c.out), std::string::npos) << out;
        else
            EXPECT_EQ(out, "");
        if (*c.err)
            EXPECT_NE(err.find(c.err), std::string::npos) << err;
        else
            EXPECT_EQ(err, "");
    }
}

TEST(TgsignOptions, TheUsageNamesEveryOptionOnce) {
    const std::string usage = tgsign_usage();
    for (const char* name :
         {"-server_ip ", "-port ", "-version ", "-debug ", "-nodebug ", "-tgupdate ",
          "-windowhandle ", "-parent_process_id ", "-config ", "-detect_ams ", "-help "}) {
        const size_t at = usage.find(std::string("  ") + name);
        EXPECT_NE(at, std::string::npos) << name;
        EXPECT_EQ(usage.find(std::string("  ") + name, at + 1), std::string::npos) << name;
    }
}

// The help says what each value is and what a number means: the kind of
// value each option takes, the time-outs' unit and default, the port's
// default, the letters a detection option takes; and it names no program
// this client does not ship. Its lines fit 80 columns, a description
// continuing under itself.
TEST(TgsignOptions, TheUsageGivesUnitsAndDefaultsAndNamesNoOtherProgram) {
    std::string usage = tgsign_usage();
    // The words as read, whatever the line breaks.
    std::string words;
    for (size_t i = 0; i < usage.size(); ++i) {
        if (usage[i] == '\n') {
            while (i + 1 < usage.size() && usage[i + 1] == ' ') ++i;
            words += ' ';
        } else {
            words += usage[i];
        }
    }
    for (const char* part : {"in 2-second steps, 1 to 86400", "(default 60 steps, 120 s;",
                             "(default 120 steps, 240 s;", "Port Number (default 6520)", "-port N ",
                             "-send_data_timeout STEPS ", "-config FILE ", "-windowhandle HANDLE ",
                             "-detect_color LETTER ", "(R red, G green", "(RT rotate, the default;",
                             "up to 99 characters", "Debug: shows the client's Sign Log"})
        EXPECT_NE(words.find(part), std::string::npos) << part << "\n" << usage;
    for (const char* name : {"tgmon", ".exe", "Force tgupdate", " VALUE"})
        EXPECT_EQ(usage.find(name), std::string::npos) << name << "\n" << usage;
    std::istringstream lines(usage);
    bool in_options = false;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
        if (in_options && line.rfind("  -", 0) != 0) {
            EXPECT_EQ(line.find_first_not_of(' '), 30u) << line;
        }
        in_options = in_options || line.rfind("Options", 0) == 0;
    }
}

}  // namespace
