// The banner program's desktop routines: the running-program test, and the
// opening of a document or address, which hands the opener only a checked
// address or an existing file.
#include "engine/bridge/banner_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"
#include "tests/support/recording_spawner.h"

namespace {

TEST(BannerWindows, ProcessRunningFindsThisProgramIgnoringCase) {
    EXPECT_EQ(WindowsProcessRunning("TG_TEST_ENGINE"), 1);
    EXPECT_EQ(WindowsProcessRunning("test_eng"), 1);
    EXPECT_EQ(WindowsProcessRunning("no-such-program-anywhere-42"), 0);
    EXPECT_EQ(WindowsProcessRunning(nullptr), 0);
}

class OpenDocument : public enginetest::EngineTest {};

// Each text either reaches the opener as one argument (the address as it
// stands, a file by its path under the root) or is refused with its reason,
// and nothing starts.
TEST_F(OpenDocument, OnlyAnAddressOrAnExistingFileReachesTheOpener) {
    root.write("home/tollgar/record/Rapport d'évacuation.pdf", "%PDF");
    root.write("home/tollgar/record/folder/.keep", "");
    const std::string report = root.file("home/tollgar/record/Rapport d'évacuation.pdf");
    struct Case {
        const char* text;
        std::string opened;  // empty: refused
        const char* reason;
    } cases[] = {
        {"https://alerts.example/~tollgar/pages/evac.html?zone=B&lang=fr", 
         "https://alerts.example/~tollgar/pages/evac.html?zone=B&lang=fr", nullptr},
        {"HTTP://10.1.2.3/~tollgar/", "HTTP://10.1.2.3/~tollgar/", nullptr},
        {"/home/tollgar/record/Rapport d'évacuation.pdf", report, nullptr},
        {"--help", "", "neither an http(s) address nor an absolute path"},
        {"javascript:alert(1)", "", "neither an http(s) address nor an absolute path"},
        {"file:///etc/passwd", "", "neither an http(s) address nor an absolute path"},
        {"record/report.pdf", "", "neither an http(s) address nor an absolute path"},
        {"https:///etc/passwd", "", "an address without a host"},
        {"https://alerts.example/\nsecond line", "", "a control character"},
        {"/home/tollgar/record/../../../etc/shadow", "", "a \"..\" component"},
        {"/home/tollgar/record/missing.pdf", "", "no such file"},
        {"/home/tollgar/record/folder", "", "no such file"},
        {"", "", "nothing to open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testsupport::RecordingSpawner spawner;
        WindowsOpenDocument(c.text);
        const auto starts = spawner.starts();
        if (c.reason) {
            EXPECT_TRUE(starts.empty());
            // The log shows a line feed as "[LF ]".
            std::string shown = c.text;
            if (const auto lf = shown.find('\n'); lf != std::string::npos)
                shown.replace(lf, 1, "[LF ]");
            EXPECT_TRUE(enginetest::logged(std::string("WindowsOpenDocument() refused '") +
                                           shown + "': " + c.reason));
            continue;
        }
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].argv, (std::vector<std::string>{"/usr/bin/xdg-open", c.opened}));
    }
    testsupport::RecordingSpawner spawner;
    WindowsOpenDocument(nullptr);
    EXPECT_TRUE(spawner.starts().empty());
}

// An opener that cannot be started is no silent success.
TEST_F(OpenDocument, AFailedStartIsLogged) {
    testsupport::RecordingSpawner spawner;
    spawner.set_failing(true);
    WindowsOpenDocument("https://alerts.example/");
    EXPECT_TRUE(enginetest::logged("WindowsOpenDocument() cannot open https://alerts.example/"));
}

}  // namespace
