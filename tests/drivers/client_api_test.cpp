// The command API's sending side against a fake API endpoint on loopback:
// the greeting, the command text with its NUL, a file announced and posted
// to the loopback HTTP server, the replies of the file step (a refused file
// keeps its command back), and the endpoints that refuse, fail or are
// offline.
#include <gtest/gtest.h>

#include <string>

#include "drivers/links/client_api.h"
#include "foundation/config.h"
#include "platform/clock.h"
#include "tests/drivers/drivers_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_api_server.h"
#include "tests/support/http_server.h"

namespace {

using testsupport::ApiAnswer;
using testsupport::FakeApiServer;
using testsupport::HttpReply;
using testsupport::HttpServer;

const std::string NUL(1, '\0');

class ClientAPI : public driverstest::DriversTest {
  protected:
    void SetUp() override {
        DriversTest::SetUp();
        platform::clock_set_fake(1700000000);
    }
    void use(const FakeApiServer& api) {
        configure("API_PORT " + std::to_string(api.port()) + "\nWINRSH_SERVER server 127.0.0.1\n" +
                  "CLIENT_API_UPLOAD_PORT " + std::to_string(web.port()) + "\n");
    }
    std::string home() const {
        char h[200] = {};
        config_get_home(h, sizeof h);
        return h;
    }
    HttpServer web{[](const std::string&) { return HttpReply::make(200, "stored"); }};
};

// Answers every command with "OK"; the file announcement with `file_replies`.
FakeApiServer::Script answering(std::vector<std::string> file_replies) {
    return [file_replies](const std::string& text) {
        if (text.rfind("RECEIVEFILE ", 0) == 0) return ApiAnswer{file_replies};
        return ApiAnswer{{"OK"}};
    };
}

TEST_F(ClientAPI, CommandAfterAGreetingWithTextAround) {
    FakeApiServer api("hello 200 TALVIK API ready", answering({}));
    use(api);
    EXPECT_EQ(HardwareSendInformationToClientAPI("QUIT\n", 1, 1, nullptr), 1);
    EXPECT_EQ(api.received(), "QUIT\n" + NUL);
    EXPECT_TRUE(enginetest::logged("successful"));
}

TEST_F(ClientAPI, FileIsAnnouncedPostedAndTheLastReceivedReplyKept) {
    FakeApiServer api("200 TALVIK API",
                      answering({"290 TALVIK RECEIVED one", "290 TALVIK RECEIVED two",
                                 "220 TALVIK FILE RECEIVED"}));
    use(api);
    root.write("tmp/drop/my file#1.txt", "hello");
    const std::string path = root.file("tmp/drop/my file#1.txt");
    EXPECT_EQ(HardwareSendInformationToClientAPI("SEND\n", 0, 1, path.c_str()), 1);
    const std::string got = api.received();
    ASSERT_EQ(got.rfind("RECEIVEFILE 5 ", 0), 0u) << got;
    const size_t stamp_end = got.find(' ', 14);
    const std::string stamp = got.substr(14, stamp_end - 14);
    EXPECT_FALSE(stamp.empty());
    EXPECT_EQ(got, "RECEIVEFILE 5 " + stamp + " " + path + "\n" + NUL + "SEND\n" + NUL);
    ASSERT_TRUE(testsupport::eventually([&] { return !web.uploads().empty(); }));
    EXPECT_EQ(web.uploads()[0], "hello");
    EXPECT_EQ(web.targets()[0], "/~tollgar/bin/api_file_upload.cgi?" + stamp + ".my%20file%231.txt");
    EXPECT_EQ(root.read(home().substr(root.path().size() + 1) + "/transfer.txt"),
              "290 TALVIK RECEIVED two");
}

// A file that cannot go (no bytes) is logged and the command still goes; a
// file the server refuses keeps its command back, and the answer is 0 so
// that the caller keeps the file.
TEST_F(ClientAPI, AnEmptyFileStillSendsTheCommandARefusedFileDoesNot) {
    FakeApiServer api("200 TALVIK API", answering({"300 TALVIK NO SPACE"}));
    use(api);
    root.write("tmp/empty.txt", "");
    EXPECT_EQ(HardwareSendInformationToClientAPI("A\n", 0, 1, root.file("tmp/empty.txt").c_str()), 1);
    EXPECT_TRUE(enginetest::logged("HardwareSendInformationToClientAPI file error"));
    EXPECT_EQ(api.received(), "A\n" + NUL);
    root.write("tmp/one.txt", "1");
    EXPECT_EQ(HardwareSendInformationToClientAPI("B\n", 0, 1, root.file("tmp/one.txt").c_str()), 0);
    EXPECT_TRUE(enginetest::logged("HardwareSendInformationToClientAPI error '300 TALVIK NO SPACE'."));
    EXPECT_EQ(api.received().find("B\n" + NUL), std::string::npos);
    EXPECT_NE(api.received().find("RECEIVEFILE 1 "), std::string::npos);
}

TEST_F(ClientAPI, RefusedSilentAndOfflineEndpointsAnswerZero) {
    {
        FakeApiServer api("500 GO AWAY", answering({}));
        use(api);
        EXPECT_EQ(HardwareSendInformationToClientAPI("X\n", 1, 1, nullptr), 0);
        EXPECT_TRUE(enginetest::logged("connection denied"));
        EXPECT_EQ(api.received(), "");
    }
    {
        // Greets, then closes instead of answering the command.
        FakeApiServer api("200 TALVIK API", [](const std::string&) { return ApiAnswer{{}, true}; });
        use(api);
        EXPECT_EQ(HardwareSendInformationToClientAPI("X\n", 0, 1, nullptr), 0);
    }
    configure("API_PORT " + std::to_string(HttpServer::unused_port()) +
              "\nWINRSH_SERVER server 127.0.0.1\n");
    EXPECT_EQ(HardwareSendInformationToClientAPI("X\n", 1, 1, nullptr), 0);
    EXPECT_TRUE(enginetest::logged("is offline."));
}

// Texts longer than one read (100 bytes) are read whole: the rest of a long
// greeting is no answer to the command, and a long "290" reply is kept whole.
TEST_F(ClientAPI, RepliesLongerThanOneReadStayWhole) {
    const std::string long_greeting =
        "200 TALVIK API ready on the suite's server, Zürich site, command interpreter " +
        std::string(90, '*') + " end";
    {
        // Greets at length, then closes instead of answering the command.
        FakeApiServer api(long_greeting, [](const std::string&) { return ApiAnswer{{}, true}; });
        use(api);
        EXPECT_EQ(HardwareSendInformationToClientAPI("SEND\n", 0, 1, nullptr), 0);
        EXPECT_EQ(api.received(), "SEND\n" + NUL);
    }
    const std::string received =
        "290 TALVIK RECEIVED /home/tollgar/record/upload/Évacuation_bâtiment_Nord_étage_3/" +
        std::string(120, 'x') + ".pdf stored";
    FakeApiServer api(long_greeting,
                      answering({received, "220 TALVIK FILE RECEIVED"}));
    use(api);
    root.write("tmp/drop/plan.pdf", "%PDF");
    EXPECT_EQ(HardwareSendInformationToClientAPI("SEND\n", 0, 1,
                                                 root.file("tmp/drop/plan.pdf").c_str()),
              1);
    EXPECT_EQ(root.read(home().substr(root.path().size() + 1) + "/transfer.txt"), received);
    EXPECT_NE(api.received().find("SEND\n" + NUL), std::string::npos);
}

// The announcement names the file by its whole path, however long, and
// ends with its line end.
TEST_F(ClientAPI, ALongPathIsAnnouncedWhole) {
    FakeApiServer api("200 TALVIK API", answering({"220 TALVIK FILE RECEIVED"}));
    use(api);
    std::string folder = "tmp/drop";
    for (const char* part : {"Évacuation générale du bâtiment principal",
                             "Consignes de sécurité pour les étages supérieurs",
                             "Procédure d'urgence"})
        for (int i = 0; i < 5; ++i) folder += "/" + std::string(part) + " " + std::to_string(i);
    const std::string relative = folder + "/plan d'évacuation.pdf";
    root.write(relative, "%PDF-1.4");
    const std::string path = root.file(relative);
    ASSERT_GT(path.size(), 600u);
    EXPECT_EQ(HardwareSendInformationToClientAPI("SEND\n", 0, 1, path.c_str()), 1);
    const std::string got = api.received();
    ASSERT_EQ(got.rfind("RECEIVEFILE 8 ", 0), 0u) << got;
    const std::string stamp = got.substr(14, got.find(' ', 14) - 14);
    EXPECT_EQ(got, "RECEIVEFILE 8 " + stamp + " " + path + "\n" + NUL + "SEND\n" + NUL);
}

TEST_F(ClientAPI, DailyPresentationUsesItsAddress) {
    FakeApiServer api("200 TALVIK API", answering({}));
    configure("API_PORT " + std::to_string(api.port()) + "\nWINRSH_SERVER server 10.255.255.1\n");
    EXPECT_EQ(ClientAPIDailyPresentation("1234", "DIR1", "MORNING", "127.0.0.1"), 1);
    EXPECT_EQ(api.received(),
              "QUENAT_PIN=1234\nSENDTO=1234\nDIR=DIR1\nMESSAGENAME=MORNING\nSEND\nQUIT\n" + NUL);
}

}  // namespace
