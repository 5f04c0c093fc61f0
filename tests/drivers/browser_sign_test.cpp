// Browser-sign pages under a temporary root and the kiosk browser choice:
// the message page by kind (picture, video, empty) with the message text
// escaped, the redirect pages' cycle, the ticker frame, and a table of
// installed programs and skip markers against the browser chosen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "database/records/wtc_record.h"
#include "database/tables/core/table_services.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/wtc.h"
#include "drivers/signs/browser_sign.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/sign/engine_services.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/text/sign_buffers.h"
#include "foundation/config.h"
#include "tests/drivers/drivers_fixture.h"

namespace {

class BrowserSign : public driverstest::DriversTest {
  protected:
    void SetUp() override {
        DriversTest::SetUp();
        browser_sign_reset();
        g_sent.clear();
        EngineServices e{};
        e.send_to_banner_node = [](_hardware*, const char* text, int slot, int flags) {
            g_sent.push_back(std::string(text) + " " + std::to_string(slot) + " " +
                             std::to_string(flags));
            return 0;
        };
        engine_services_divert(e);
    }
    std::string home() const {
        char h[200] = {};
        config_get_home(h, sizeof h);
        return h;
    }
    static inline std::vector<std::string> g_sent;
};

TEST_F(BrowserSign, MessagePagesByKind) {
    _hardware* d = add(devicetest::record("BROWSSIGNF", "ROOM101", "BS1"), 7);
    d->send_counter = 3;
    BrowserSignPage page;
    page.media_kind = 16;
    page.display_mode = 16;
    page.text = "Fire <script>alert(1)</script> & 'exit'";
    page.media_path = "/media/floor plan.png";
    page.text_color = 'G';
    page.font_size = 5000;
    std::string path;
    EXPECT_EQ(BrowserSignCreateHTML(d, page, "", 2, &path), 0);
    EXPECT_EQ(path, "/home/tollgar/public_html/browser_signs//BROWSER_SIGN_7.3.html");
    const std::string html = file(path);
    EXPECT_NE(html.find("<DIV id='big-text'>Fire &lt;script&gt;alert(1)&lt;/script&gt; &amp; "
                        "&#39;exit&#39;</DIV>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("/~tollgar/multimedia/floor%20plan.png')"), std::string::npos);
    EXPECT_NE(html.find("font-size: 300pt"), std::string::npos);
    EXPECT_EQ(html.find("newmsgflasher"), std::string::npos);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_NE(g_sent[0].find("/~tollgar/browser_signs/BROWSER_SIGN_7.3.html 2 4"),
              std::string::npos);

    // Text over a video, with the flasher switch off, and a company prefix.
    page.media_kind = 3;
    page.display_mode = 4;
    page.position = 3;
    EXPECT_EQ(BrowserSignCreateHTML(d, page, "ACME", 2, &path), 0);
    EXPECT_EQ(path, "/home/tollgar/public_html/browser_signs//ACME/BROWSER_SIGN_7.3.html");
    EXPECT_NE(file(path).find("<VIDEO width='100%' height='100%' src='"), std::string::npos);
    EXPECT_NE(file(path).find("position: absolute; top: 0; "), std::string::npos);

    // A video in another mode: an empty page, its address delivered all the same.
    page.display_mode = 0;
    BrowserSignCreateHTML(d, page, "", 2, &path);
    EXPECT_EQ(file(path), "");
    EXPECT_EQ(g_sent.size(), 3u);

    // A picture page with the flasher; a company name that is not a file name.
    page.media_kind = 15;
    page.flasher = true;
    BrowserSignCreateHTML(d, page, "", 2, &path);
    EXPECT_NE(file(path).find("var blinkDuration = 20;"), std::string::npos);
    EXPECT_NE(file(path).find("launcher();"), std::string::npos);
    EXPECT_NE(BrowserSignCreateHTML(d, page, "../etc", 2, &path), 0);
    EXPECT_EQ(g_sent.size(), 4u);
}

// The page of the current message: its text, with the message's own
// presentation, and its address delivered in the slot. A text alert is
// shown in the text form of the picture page, never as an empty page.
TEST_F(BrowserSign, TheCurrentMessageBecomesItsPage) {
    _hardware* d = add(devicetest::record("BROWSSIGNF", "ROOM101", "BS1"), 7);
    _bann* b = db_bann_record();
    std::memset(b, 0, sizeof *b);
    reinterpret_cast<unsigned char*>(b)[498] = 'G';  // the colour line: green
    b->dbn_opt_1152[2] = 72;                         // font size
    sign_text_set(sign_text_buffers().plain, "FIRE IN HALL B <exit>");
    EXPECT_EQ(BrowserSignCreateMessagePage(d, 3), 0);
    const std::string html = file("/home/tollgar/public_html/browser_signs//BROWSER_SIGN_7.0.html");
    EXPECT_NE(html.find("<DIV id='big-text'>FIRE IN HALL B &lt;exit&gt;</DIV>"), std::string::npos)
        << html;
    EXPECT_NE(html.find("font-size: 72pt"), std::string::npos);
    // A text alert has no picture: its page asks for none.
    EXPECT_EQ(html.find("url("), std::string::npos) << html;
    EXPECT_EQ(html.find("/multimedia"), std::string::npos) << html;
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_NE(g_sent[0].find("/~tollgar/browser_signs/BROWSER_SIGN_7.0.html 3 4"),
              std::string::npos);
}

// A page that cannot be written shows nothing on the sign: its address is
// not sent, the writer answers a failure, and the sign is reported in
// trouble (its system alert), which is what the server's device list and a
// launch's report of it read. The next page that is written clears it.
TEST_F(BrowserSign, APageThatCannotBeWrittenIsAFailureAndPutsTheSignInTrouble) {
    _hardware* d = add(devicetest::record("BROWSSIGNF", "ROOM101", "BS1"), 7);
    _bann* b = db_bann_record();
    std::memset(b, 0, sizeof *b);
    sign_text_set(sign_text_buffers().plain, "\xC9VACUATION HALL B");
    const auto alerts = [&] {
        std::vector<std::string> names;
        for (const _wtc& w : queued("sA")) {
            EXPECT_EQ(w.dwc_record_num, 7);
            names.push_back(w.dwc_msg_buffer);
        }
        return names;
    };
    // A file where the pages' folder belongs: no page can be written.
    root.write("home/tollgar/public_html/browser_signs", "not a folder");
    EXPECT_NE(BrowserSignCreateMessagePage(d, 3), 0);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(alerts(), std::vector<std::string>{"SYSTEM ALERT SIGN             "});
    // A company name that is no file name writes no page either.
    BrowserSignPage page;
    page.text = "FIRE";
    EXPECT_NE(BrowserSignCreateHTML(d, page, "../etc", 2), 0);
    EXPECT_TRUE(g_sent.empty());
    const std::vector<std::string> raised = alerts();
    ASSERT_FALSE(raised.empty());

    std::filesystem::remove(root.file("home/tollgar/public_html/browser_signs"));
    EXPECT_EQ(BrowserSignCreateMessagePage(d, 3), 0);
    EXPECT_NE(file("/home/tollgar/public_html/browser_signs//BROWSER_SIGN_7.0.html")
                  .find("<DIV id='big-text'>\xC9VACUATION HALL B</DIV>"),
              std::string::npos);
    ASSERT_EQ(g_sent.size(), 1u);
    std::vector<std::string> cleared = raised;
    cleared.push_back("SYSTEM ALERT CLEAR            ");
    EXPECT_EQ(alerts(), cleared);
}

// A pushed inbox whose refresh could not be written keeps its refresh owed:
// the next pass of the sequence update writes the page and sends its
// address, without waiting for the refresh interval (none is set here, so
// a refresh given up would never come).
TEST_F(BrowserSign, APushedInboxRefreshThatCouldNotBeWrittenIsWrittenAtTheNextPass) {
    _hardware* d = add(devicetest::record("PUSH INBOX", "ROOM101", "INBOX1"), 7);
    ASSERT_EQ(int(d->kind), kinds::push_inbox);
    _bann* b = db_bann_record();
    std::memset(b, 0, sizeof *b);
    sign_text_set(sign_text_buffers().plain, "\xC9VACUATION HALL B");
    d->refresh_interval = 0;
    d->update = 1;
    root.write("home/tollgar/public_html/browser_signs", "not a folder");
    update_seq_numbers(nullptr);
    EXPECT_TRUE(g_sent.empty());
    std::filesystem::remove(root.file("home/tollgar/public_html/browser_signs"));
    update_seq_numbers(nullptr);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_NE(g_sent[0].find("/~tollgar/browser_signs/BROWSER_SIGN_7.0.html -1 "),
              std::string::npos)
        << g_sent[0];
    EXPECT_NE(file("/home/tollgar/public_html/browser_signs//BROWSER_SIGN_7.0.html")
                  .find("\xC9VACUATION HALL B"),
              std::string::npos);
    // Written: nothing more is owed.
    update_seq_numbers(nullptr);
    EXPECT_EQ(g_sent.size(), 1u);
}

// A browser opens pages: only a page address becomes its request.
TEST_F(BrowserSign, OnlyAPageAddressBecomesABrowserRequest) {
    _hardware* d = add(devicetest::record("BROWSSIGNF", "ROOM101", "BS1"), 7);
    const struct {
        const char* text;
        int flags;
        int result;
    } cases[] = {
        {"http://10.0.0.1/~tollgar/browser_signs/BROWSER_SIGN_7.0.html", 4, 1},
        {"HTTPS://server/page.html", 4, 1},
        {"file:///tmp/Lumicaster/ticker_frame.html", 4, 1},
        {"http://server/page.html", 8, 0},      // a sequence-only delivery
        {"\x1bQ0", 8, 0},                       // a run sequence in markup
        {"\x1bT02:05 pm 1405 20240309", 1, 0},  // a clock setting
        {"javascript:alert(1)", 4, 0},
        {"", 4, 0},
    };
    for (const auto& c : cases) {
        char page[200] = "x", data[31] = "x";
        EXPECT_EQ(BrowserSignFormatMessage(d, c.text, 0, c.flags, page, data), c.result) << c.text;
        if (c.result) {
            EXPECT_STREQ(page, c.text);
        }
        EXPECT_STREQ(data, "");
    }
}

// The hooks this client keeps empty write no page and send nothing.
TEST_F(BrowserSign, EmptyHooksWriteAndSendNothing) {
    _hardware* d = add(devicetest::record("BROWSSIGNF", "ROOM101", "MENU SIGN"), 7);
    char menu[64] = "Menu du jour: soupe \xE0 l'oignon";
    EXPECT_EQ(BrowserSignPrepareMedia(), 0);
    BrowserSignCreateMenuPage(d, menu, int(sizeof menu));
    BrowserSignCreateMenuPage(nullptr, nullptr, 0);
    EXPECT_EQ(BrowserSignNoOp(), 0);
    EXPECT_STREQ(menu, "Menu du jour: soupe \xE0 l'oignon");
    EXPECT_TRUE(g_sent.empty());
    int pages = 0;
    if (std::filesystem::exists(root.file("home/tollgar/public_html")))
        for (const auto& e :
             std::filesystem::recursive_directory_iterator(root.file("home/tollgar/public_html")))
            pages += e.is_regular_file();
    EXPECT_EQ(pages, 0);
}

TEST_F(BrowserSign, RedirectPagesCycleAndEscapeTheAddress) {
    const std::string h = home().substr(root.path().size() + 1);
    for (int i = 1; i <= 33; ++i) BrowserSignCreateRedirectPage("http://x/a'b\"c");
    EXPECT_STREQ(db_wtc_record()->dwc_msg_buffer, (home() + "/web1.htm").c_str());
    EXPECT_NE(file(h + "/web0.htm"), "<none>");
    EXPECT_NE(file(h + "/web31.htm"), "<none>");
    EXPECT_EQ(file(h + "/web32.htm"), "<none>");
    EXPECT_NE(file(h + "/web1.htm").find("self.location='http://x/a\\x27b\\x22c'"),
              std::string::npos);
    device_drivers().create_new_message_flash();
    const std::string flash = file("home/tollgar/public_html/browser_signs/new_message_flash.html");
    EXPECT_NE(flash.find("CheckDocumentScroll();"), std::string::npos);
    EXPECT_EQ(flash.find("blinkDuration"), std::string::npos);
}

TEST_F(BrowserSign, TickerFrameOnlyForANodeWithATicker) {
    _hardware* t = add(devicetest::record("MMVANTREL ", "ROOM101", "TICK1"), 7);
    t->kind = 146;
    t->device_address = 0;
    char text[300] = "news.example/feed";
    BrowserSignCreateTickerFrame(t, 0, text, sizeof text);
    EXPECT_STREQ(text, "news.example/feed");  // no ticker with an address yet
    EXPECT_TRUE(LumicasterTickerOnNode("ROOM101", 1));
    t->device_address = 1;
    EXPECT_TRUE(LumicasterTickerOnNode("ROOM101", 0));
    EXPECT_FALSE(LumicasterTickerOnNode("ROOM102", 0));
    BrowserSignCreateTickerFrame(t, 0, text, sizeof text);
    EXPECT_STREQ(text, "file:///tmp/Lumicaster/ticker_frame.html");
    EXPECT_NE(file("tmp/Lumicaster/ticker_frame.html").find("src='http://news.example/feed'"),
              std::string::npos);
    std::strcpy(text, "HTTP://already/there");
    BrowserSignCreateTickerFrame(t, 0, text, sizeof text);
    EXPECT_NE(file("tmp/Lumicaster/ticker_frame.html").find("src='HTTP://already/there'"),
              std::string::npos);
    t->decommissioned = 1;
    EXPECT_FALSE(LumicasterTickerOnNode("ROOM101", 1));
}

TEST_F(BrowserSign, KioskChoiceByTable) {
    root.write("opt/electron", "x");
    root.write("opt/chrome", "x");
    root.write("opt/edge", "x");
    root.write("opt/empty", "");
    root.write("opt/skip", "");
    const std::string opt = root.file("opt/");
    struct Case {
        std::string config;
        std::string program, options, launch_options;
        int electron, chrome, edge;
    };
    const std::string chrome =
        " --incognito --kiosk --disable-restore-session-state --test-type "
        "--autoplay-policy=no-user-gesture-required --no-user-gesture-required ";
    const std::vector<Case> cases = {
        {"", "/usr/bin/firefox", "-kiosk ", "-k", 0, 0, 0},
        {"KIOSK_ELECTRON_PROGRAM " + opt + "electron\nKIOSK_CHROME_PROGRAM " + opt + "chrome\n",
         opt + "electron", "", "", 1, 0, 0},
        {"KIOSK_ELECTRON_PROGRAM " + opt + "empty\nKIOSK_CHROME_PROGRAM " + opt +
             "chrome\nKIOSK_EDGE_PROGRAM " + opt +
             "edge\nCHROME_OPTIONS --ignore-certificate-errors\n",
         opt + "chrome", chrome + "--ignore-certificate-errors ",
         chrome + "--ignore-certificate-errors ", 0, 1, 0},
        {"KIOSK_CHROME_PROGRAM " + opt + "chrome\nKIOSK_SKIP_CHROME " + opt +
             "skip\nKIOSK_EDGE_PROGRAM " + opt + "edge\n",
         opt + "edge", "-kiosk ", chrome, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        configure(c.config);
        // Twice: the texts start again each time and do not grow.
        BannerChooseKioskBrowser();
        table_choose_kiosk_browser();
        EXPECT_EQ(kiosk_browser_program, c.program);
        EXPECT_EQ(kiosk_browser_options, c.options);
        EXPECT_EQ(kiosk_launch_options, c.launch_options);
        EXPECT_EQ(kiosk_browser_electron, c.electron);
        EXPECT_EQ(kiosk_browser_chrome, c.chrome);
        EXPECT_EQ(kiosk_browser_edge, c.edge);
    }
    EXPECT_EQ(std::string(kiosk_browser_options).find("ignore-certificate"), std::string::npos);
}

// Each layout gives its number of frames, all numbered from 1 and starting
// on the no-message page; an unknown layout writes nothing; the server name
// cannot break out of the script string.
TEST_F(BrowserSign, ScreenTemplateLayouts) {
    _hardware* d = add(devicetest::record("BROWSSIGNF", "ROOM101", "LOBBY"), 12);
    d->send_counter = 3;
    struct Row {
        int layout;
        const char* name;
        int frames;
    };
    const Row rows[] = {{1, "1X1", 1}, {2, "1X2", 2}, {3, "1X2_2", 3}, {4, "1X3", 3},
                        {5, "2X1", 2}, {6, "2X2", 4}, {7, "2X3", 6}};
    for (const Row& r : rows) {
        char out[300] = "x";
        BrowserSignCreateScreenTemplate(d, "tg.example", r.layout, 4, out, sizeof out);
        const std::string path = std::string("/home/tollgar/public_html/browser_signs/") +
                                 "screen_template.12." + r.name + ".3.html";
        EXPECT_EQ(std::string(out), path) << r.name;
        const std::string page = file(path);
        int frames = 0;
        for (size_t at = page.find("id='frame_"); at != std::string::npos;
             at = page.find("id='frame_", at + 1))
            ++frames;
        EXPECT_EQ(frames, r.frames) << r.name;
        EXPECT_NE(page.find("id='frame_" + std::to_string(r.frames) + "'"), std::string::npos);
        EXPECT_NE(page.find("/~tollgar/pages/no_message.htm"), std::string::npos);
        EXPECT_NE(page.find("//tg.example/~tollgar/browser_signs/screen_template.12." +
                            std::string(r.name) + ".3.frame_"),
                  std::string::npos);
        EXPECT_NE(page.find("cellspacing='4'"), std::string::npos);
        EXPECT_NE(page.find("<IFRAME"), std::string::npos);
    }
    for (int layout : {0, 8}) {
        char out[300] = "x";
        BrowserSignCreateScreenTemplate(d, "tg.example", layout, 0, out, sizeof out);
        EXPECT_STREQ(out, "") << layout;
    }
    const int webview = banner_config.use_webview;
    banner_config.use_webview = 1;
    char out[300];
    BrowserSignCreateScreenTemplate(d, "x';alert(1);//", 1, 0, out, sizeof out);
    banner_config.use_webview = webview;
    const std::string page = file(out);
    EXPECT_NE(page.find("<WEBVIEW id='frame_1' style='height: 100%;'"), std::string::npos);
    EXPECT_EQ(page.find("x';alert"), std::string::npos);
}

TEST(BrowserSignEscaping, EachPlace) {
    EXPECT_EQ(html_escape("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
    EXPECT_EQ(url_component_escape("a b');}(x"), "a%20b%27%29%3B%7D%28x");
    EXPECT_EQ(script_string_escape("a'</script>\\"), "a\\x27\\x3C/script\\x3E\\x5C");
}

}  // namespace
