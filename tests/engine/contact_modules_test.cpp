// Avigilon and Moxa commands: the answer checks, the REST request of a Moxa
// module over loopback, and the scripts started with argument vectors and a
// private answer file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "drivers/contacts/contact_modules.h"
#include "engine/hardware/hardware_list.h"
#include "tests/engine/device_fixture.h"
#include "tests/support/argument_script.h"
#include "tests/support/fake_tcp_unit.h"

using namespace devicetest;
using enginetest::logged;
using testsupport::FakeTcpUnit;

namespace {

class ContactModules : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        moxa_script_mode_reset();
    }
    void TearDown() override {
        moxa_script_mode_reset();
        DeviceTest::TearDown();
    }
    _hardware* unit(const char* kind, const char* id, const char* address) {
        _hard h = record(kind, "ROOM101", id);
        put(h.atch_dev_adr, int(sizeof h.atch_dev_adr), address);
        put(h.terminal_server_ip, int(sizeof h.terminal_server_ip), "127.0.0.1");
        return add(h, 1);
    }
    // A script that records its arguments and writes the answer into the
    // file named after "-output".
    void script(const char* name, const std::string& answer) {
        testsupport::write_argument_script(root, name, answer);
    }
};

TEST_F(ContactModules, MoxaAnswersAreAcceptedByBracesOrStatusAndReadOnlyNamedInputs) {
    int states[20];
    for (int& s : states) s = 7;
    const char* answer =
        "{\"io\":{\"di\":[{\"diIndex\":0,\"diStatus\":1},{\"diIndex\":1,\"diStatus\":0},"
        "{\"diIndex\":2,\"diStatus\":1},{\"diIndex\":3,\"diStatus\":0}]}}";
    EXPECT_EQ(moxa_parse_answer(answer, 1, states, 20), 1);
    EXPECT_EQ(states[0], 1);
    EXPECT_EQ(states[1], 0);
    EXPECT_EQ(states[2], 1);
    EXPECT_EQ(states[3], 0);
    EXPECT_EQ(states[4], 7);  // not named: untouched
    EXPECT_EQ(states[15], 7);
    EXPECT_EQ(moxa_parse_answer("HTTP/1.1 200 OK\r\n\r\n", 0, nullptr, 0), 1);
    EXPECT_EQ(moxa_parse_answer("HTTP/1.1 500 Error\r\n\r\n", 0, nullptr, 0), -1);
    // States beyond the caller's array are never written.
    int two[2] = {5, 5};
    EXPECT_EQ(moxa_parse_answer(answer, 1, two, 1), 1);
    EXPECT_EQ(two[1], 5);
}

TEST_F(ContactModules, AvigilonStatusIsJudgedByTheLastEntry) {
    int found = 0;
    const char* answer =
        "<doors><door>FRONT</door><status>Open</status><status>Closed</status></doors>";
    EXPECT_EQ(avigilon_parse_answer(answer, "FRONT", 1, &found, "DOOR1"), 1);
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(logged("BannerAvigilonCommand() last_status DOOR1 Closed"));
    found = 0;
    EXPECT_EQ(avigilon_parse_answer(answer, "BACK", 1, &found, "DOOR1"), -1);
    EXPECT_EQ(found, 0);
}

TEST_F(ContactModules, MoxaRelayWriteOverRestPutsToTheRelayBelowItsAddress) {
    root.write("etc/tollgar/use_adcmoxa_script", "1");
    root.write("etc/tollgar/use_adc_moxa_script", "0");
    FakeTcpUnit moxa(FakeTcpUnit::http("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}"), true);
    configure("MOXA_REST_PORT " + moxa.port_text() + "\n");
    _hardware* relay = unit("DR MOXAOUT", "MOXA3", "3");
    EXPECT_EQ(moxa_script_mode(), 0);
    int found = 0;
    EXPECT_EQ(BannerMoxaCommand(2, relay, 1, &found, nullptr, 0), 1);
    EXPECT_EQ(found, 1);
    const std::string body =
        "{ \"slot\": 0, \"io\": { \"relay\": { \"2\": { \"relayStatus\": 1 }}}}";
    ASSERT_EQ(moxa.received().size(), 1u);
    EXPECT_EQ(moxa.received()[0],
              "PUT /api/slot/0/io/relay/2/relayStatus HTTP/1.1\r\nHost: 127.0.0.1\r\n"
              "Content-Length: " +
                  std::to_string(body.size()) +
                  "\r\nContent-Type: Application/json\r\nAccept: vdn.dac.v1\r\n\r\n" + body);
    // A module that cannot be reached is closed and the command fails.
    configure("MOXA_REST_PORT " +
              std::to_string(testsupport::FakeTcpUnit(FakeTcpUnit::http(""), true).port()) + "\n");
    EXPECT_EQ(BannerMoxaCommand(2, relay, 0, &found, nullptr, 0), -1);
}

// A module that refuses a write answers with an error status and a JSON body
// of its own: braces alone do not make that a switched output.
TEST_F(ContactModules, MoxaRestWriteAnsweredWithAnErrorStatusFails) {
    root.write("etc/tollgar/use_adcmoxa_script", "1");
    root.write("etc/tollgar/use_adc_moxa_script", "0");
    const std::string refusal = "{\"error\":{\"code\":1003,\"message\":\"Invalid relay\"}}";
    FakeTcpUnit moxa(FakeTcpUnit::http("HTTP/1.1 422 Unprocessable Entity\r\nContent-Length: " +
                                       std::to_string(refusal.size()) + "\r\n\r\n" + refusal),
                     true);
    configure("MOXA_REST_PORT " + moxa.port_text() + "\n");
    _hardware* relay = unit("DR MOXAOUT", "MOXA3", "3");
    int found = 0;
    EXPECT_EQ(BannerMoxaCommand(2, relay, 1, &found, nullptr, 0), -1);
    EXPECT_EQ(found, 0);
    ASSERT_EQ(moxa.received().size(), 1u);  // it was asked, and said no
}

TEST_F(ContactModules, ScriptsGetArgumentVectorsAndAPrivateAnswerFileThatIsRemoved) {
    // Without the flag file the script is used.
    EXPECT_EQ(moxa_script_mode(), 1);
    script("adcmoxa.sh", "{\"diIndex\":0,\"diStatus\":1}");
    _hardware* in = unit("DD MOXAIN ", "MOXA IN", "1");
    int states[20] = {};
    EXPECT_EQ(BannerMoxaCommand(1, in, 0, nullptr, states, 20), 1);
    EXPECT_EQ(states[0], 1);
    const std::string args = root.read("home/tollgar/bin/adcmoxa.sh.args");
    EXPECT_EQ(args.substr(0, 57), "-address|127.0.0.1|-devicetype|Digital|-readall|-output|/");
    const std::string answer_file = args.substr(56, args.find('|', 56) - 56);
    EXPECT_NE(answer_file.find("/home/tollgar/read."), std::string::npos);
    struct stat st {};
    EXPECT_NE(stat(answer_file.c_str(), &st), 0);  // removed after use

    // The door status with a password: one argument each, masked in the log.
    script("tgacm.sh", "<doors>FRONT<status>Open</status></doors>");
    _hardware* door = unit("DD AVIIACM", "DOOR; rm -rf /", "1");
    std::strcpy(door->door_reference, "FRONT");
    std::memcpy(door->password, "s3cret", 6);
    int found = 0;
    EXPECT_EQ(BannerAvigilonCommand(1, door, 0, &found), 1);
    EXPECT_EQ(found, 1);
    EXPECT_FALSE(logged("s3cret"));
    const std::string acm = root.read("home/tollgar/bin/tgacm.sh.args");
    EXPECT_NE(acm.find("-deviceid|DOOR; rm -rf /|-address|127.0.0.1|-status|-door|FRONT|"),
              std::string::npos);
    EXPECT_NE(acm.find("-password|s3cret|-output|"), std::string::npos);
}

}  // namespace
