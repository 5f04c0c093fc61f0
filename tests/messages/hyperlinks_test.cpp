// Hyperlink and HTML support against files under a private root: the server
// address from the DNS file, this machine's address or the configuration,
// the kept scheme, "localhost" replaced, blanks encoded, colours and sizes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "database/link/client_sock.h"
#include "foundation/banner_events.h"
#include "messages/hyperlinks.h"
#include "tests/database/db_fixture.h"

namespace {

class HyperlinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::remove_all(root_.file("home/tollgar/bin"));
        root_.write("home/tollgar/tollgar.cfg", "");
        BannerHyperlinkSchemeReset();
    }
    void TearDown() override {
        BannerHyperlinkSchemeReset();
        std::filesystem::remove_all(root_.file("home/tollgar/bin"));
    }
    void dns_name(const char* name) { root_.write("home/tollgar/bin/.server.dns", name); }
    std::string address() {
        char buffer[64];
        return BannerHyperlinkServerAddress(buffer, sizeof buffer);
    }
    // The program's one root (the home folder is found once per process).
    testsupport::TempRoot& root_ = dbtest::root();
};

// Connects the client socket to a listener on loopback, so that this machine
// has a known local address.
void connect_on_loopback() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 1);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    const std::string port = std::to_string(ntohs(a.sin_port));
    CreateBannerEvents();
    CreateBannerMutex();
    ClientSockResetAlternate();
    const char* argv[] = {"-server_ip", "127.0.0.1", "-port", port.c_str()};
    int send_timeout = 60, recv_timeout = 120;
    ASSERT_GE(ClientSockOpen(4, argv, "6520", &send_timeout, &recv_timeout), 0);
    talvik_close_io(-1);
    close(fd);
}

// A server program (its engine has no link of its own) registers its own
// address: asked for the node whose device gets the link, only when neither a
// link nor the configuration gives an address; a node it knows no address
// for leaves "UNKNOWN_IP".
TEST_F(HyperlinkTest, AServerProgramsOwnAddressComesWhenTheKeysAreUnset) {
    static std::vector<std::string> s_asked;
    s_asked.clear();
    BannerHyperlinkSetServerAddressSource([](const char* node, char* buffer, int size) {
        s_asked.push_back(node ? node : "(none)");
        if (s_asked.back() == "FAR") return false;
        std::snprintf(buffer, size_t(size), "%s",
                      s_asked.back() == "DESK1" ? "10.1.1.7" : "192.168.5.1");
        return true;
    });
    const auto for_node = [](const char* node) {
        char buffer[64];
        return std::string(BannerHyperlinkServerAddressForNode(node, buffer, sizeof buffer));
    };
    EXPECT_EQ(for_node("DESK1"), "10.1.1.7");
    EXPECT_EQ(address(), "192.168.5.1");
    EXPECT_EQ(for_node("FAR"), "UNKNOWN_IP");
    EXPECT_EQ(s_asked, (std::vector<std::string>{"DESK1", "(none)", "FAR"}));
    root_.write("home/tollgar/tollgar.cfg", "TGBANNER_HYPERLINK_ADDRESS alerts.example.org\n");
    EXPECT_EQ(for_node("DESK1"), "alerts.example.org");
    EXPECT_EQ(s_asked.size(), 3u);
    BannerHyperlinkSetServerAddressSource(nullptr);
    root_.write("home/tollgar/tollgar.cfg", "");
    EXPECT_EQ(for_node("DESK1"), "UNKNOWN_IP");
}

TEST_F(HyperlinkTest, ServerAddressFallsBackInOrder) {
    // Before any connection this machine's address is unknown.
    EXPECT_EQ(address(), "UNKNOWN_IP");
    root_.write("home/tollgar/tollgar.cfg", "TGBANNER_HYPERLINK_ADDRESS alerts.example.org\n");
    EXPECT_EQ(address(), "alerts.example.org");
    root_.write("home/tollgar/tollgar.cfg",
                "TGBANNER_HYPERLINK_ADDRESS alerts.example.org\nREDUNDANTPAIRMASTERIP 10.1.2.3\n");
    EXPECT_EQ(address(), "10.1.2.3");
    connect_on_loopback();
    EXPECT_EQ(address(), "127.0.0.1");  // even with both keys set
    dns_name("server.example.org\n");
    EXPECT_EQ(address(), "server.example.org");
    char small[7];
    EXPECT_STREQ(BannerHyperlinkServerAddress(small, sizeof small), "server");
}

TEST_F(HyperlinkTest, SchemeIsDecidedOnceFromTheMarkerFile) {
    EXPECT_STREQ(BannerHyperlinkScheme(), "http:");
    root_.write("home/tollgar/bin/.server.https", "");
    EXPECT_STREQ(BannerHyperlinkScheme(), "http:");
    BannerHyperlinkSchemeReset();
    EXPECT_STREQ(BannerHyperlinkScheme(), "http:");  // present but empty
    root_.write("home/tollgar/bin/.server.https", "1\n");
    EXPECT_STREQ(BannerHyperlinkScheme(), "http:");  // kept
    BannerHyperlinkSchemeReset();
    EXPECT_STREQ(BannerHyperlinkScheme(), "https:");
    std::filesystem::remove(root_.file("home/tollgar/bin/.server.https"));
    EXPECT_STREQ(BannerHyperlinkScheme(), "https:");
}

TEST_F(HyperlinkTest, ReplaceLocalhost) {
    dns_name("srv.example.org");
    char url[64] = "http://LocalHost/a/localhost";
    EXPECT_EQ(BannerReplaceLocalhost(url, sizeof url), 0);
    EXPECT_STREQ(url, "http://srv.example.org/a/localhost");
    char plain[64] = "http://server/a";
    EXPECT_EQ(BannerReplaceLocalhost(plain, sizeof plain), 0);
    EXPECT_STREQ(plain, "http://server/a");
    // 18 - 9 + 15 reaches 24: the name does not fit and the URL stays whole.
    char tight[24] = "http://localhost/a";
    EXPECT_EQ(BannerReplaceLocalhost(tight, sizeof tight), -1);
    EXPECT_STREQ(tight, "http://localhost/a");
    char fits[25] = "http://localhost/a";
    EXPECT_EQ(BannerReplaceLocalhost(fits, sizeof fits), 0);
    EXPECT_STREQ(fits, "http://srv.example.org/a");
    std::filesystem::remove(root_.file("home/tollgar/bin/.server.dns"));
    char none[64] = "http://LOCALHOST:8080/";
    EXPECT_EQ(BannerReplaceLocalhost(none, sizeof none), 0);
    EXPECT_STREQ(none, "http://:8080/");
}

TEST(Hyperlinks, EncodeSpacesUpToTheBuffer) {
    struct {
        const char* url;
        int size;
        const char* want;
    } cases[] = {
        {"one two three", 200, "one%20two%20three"},
        {"a b c", 8, "a%20b c"},
        {"a b c", 9, "a%20b c"},
        {"a b c", 10, "a%20b%20c"},
        {"a b", 5, "a b"},
        {"nospace", 8, "nospace"},
    };
    for (const auto& c : cases) {
        char url[256];
        std::strcpy(url, c.url);
        EXPECT_EQ(BannerEncodeSpacesInURL(url, c.size), 0);
        EXPECT_STREQ(url, c.want) << c.url << " " << c.size;
    }
}

TEST(Hyperlinks, ColourSpanFontSizeAndAlignment) {
    const std::string letters = "ABCDEFGHIKLNOPUY";
    const char* names[] = {"amber",  "brown", "cream",  "magenta", "blue",       "lightblue",
                           "green",  "white", "gray",   "black",   "lightgreen", "cyan",
                           "orange", "pink",  "purple", "yellow"};
    for (size_t i = 0; i < letters.size(); ++i)
        EXPECT_STREQ(BannerHTMLColorSpan(nullptr, letters[i], 12), names[i]) << letters[i];
    for (int letter : {int('R'), int('J'), int('a'), int('k'), 0, int(' ')})
        EXPECT_STREQ(BannerHTMLColorSpan(nullptr, letter, 12), "red") << letter;

    char text[200] = "";
    std::FILE* f = fmemopen(text, sizeof text, "w");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(BannerHTMLColorSpan(f, 'E', 9), "blue");
    std::fclose(f);
    EXPECT_STREQ(text,
                 "<SPAN style=\"font-size: 10pt; font-family: Arial,Helvetica;  color: blue;\">");

    struct {
        int size, want;
    } sizes[] = {{9, 10}, {10, 10}, {11, 11}, {300, 300}, {301, 300}, {-5, 10}};
    for (const auto& s : sizes) EXPECT_EQ(BannerClampFontSize(s.size), s.want) << s.size;

    EXPECT_STREQ(BannerHTMLAlignment(1), "right");
    EXPECT_STREQ(BannerHTMLAlignment(2), "center");
    EXPECT_STREQ(BannerHTMLAlignment(0), "left");
    EXPECT_STREQ(BannerHTMLAlignment(3), "left");
}

}  // namespace
