// The command line of tgsign before any window: help and the version end
// with 0, words the client cannot take end with 2 and say what was wrong,
// and everything else (Qt's own options included) starts the client.
#include <gtest/gtest.h>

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
        {{"-help"}, 0, "-server_ip VALUE", ""},
        {{"--HELP"}, 0, "-detect_message VALUE", ""},
        {{"-server_ip", "10.0.0.5", "-h"}, 0, "usage: tgsign", ""},
        {{"-version"}, 0, "tgsign 05.00.32\n", ""},
        {{"-bogus"}, 2, "", "tgsign: unknown option '-bogus'\nusage: tgsign"},
        {{"-port"}, 2, "", "tgsign: option '-port' needs a value"},
        {{"-server_ip", "h", "stray"}, 2, "", "tgsign: unexpected word 'stray'"},
        {{"-version", "-bogus"}, 2, "", "unknown option '-bogus'"},
        {{}, -1, "", ""},
        {{"-Server_IP", "10.0.0.5", "--port", "6520", "-debug"}, -1, "", ""},
        // Qt takes these off the command line itself.
        {{"-platform", "offscreen", "-reverse", "-server_ip", "h"}, -1, "", ""},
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

}  // namespace
