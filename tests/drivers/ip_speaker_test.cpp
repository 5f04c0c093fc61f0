// The AND IP speaker sign and contact modules against the loopback HTTP
// server: request targets worked out by hand from the device's protocol,
// the translation of sign markup with the bytes that must be encoded, and
// the connection failure and the refusing device that raise the system alert.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "database/records/wtc_record.h"
#include "database/tables/system/wtc.h"
#include "drivers/links/device_http.h"
#include "drivers/media/ip_speaker.h"
#include "engine/hardware/hardware_list.h"
#include "tests/drivers/drivers_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/http_server.h"

namespace {

using testsupport::HttpReply;
using testsupport::HttpServer;

const std::string ESC = "\x1b";

class IPSpeaker : public driverstest::DriversTest {
  protected:
    void SetUp() override {
        DriversTest::SetUp();
        ip_speaker_reset();
        set_run("", 0);
    }
    _hardware* speaker(const char* kind, int port, int record = 7) {
        _hardware* d = add(devicetest::record(kind, "ROOM101", "SPK1"), record);
        std::snprintf(d->ip_address, sizeof d->ip_address, "127.0.0.1");
        d->ip_port = port;
        std::snprintf(d->password, sizeof d->password, "pw  ");
        if (!d->lines) d->lines = owned_lines();
        return d;
    }
    hardware_slot_lines* owned_lines() {
        storage.assign(HARDWARE_SLOT_COUNT, std::string(HARDWARE_SLOT_LINE_SIZE, '\0'));
        for (int i = 0; i < HARDWARE_SLOT_COUNT; ++i) table.line[i] = storage[size_t(i)].data();
        own = true;
        return &table;
    }
    void TearDown() override {
        if (own)
            for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
                if (d->lines == &table) d->lines = nullptr;
        DriversTest::TearDown();
    }
    // What the next deliveries run, as a display record hands it.
    void set_run(const char* sequence, int sound) {
        run_sequence_ = sequence;
        run_ = SignRun{run_sequence_.c_str(), sound};
    }
    std::string run_sequence_;
    SignRun run_;
    std::vector<std::string> storage;
    hardware_slot_lines table{};
    bool own = false;
    HttpServer server{[](const std::string&) { return HttpReply::make(200, "OK"); }};
};

TEST_F(IPSpeaker, SlotTextThenSequenceSendsThePagesThenTheFlashers) {
    _hardware* d = speaker("AND IP SGN", server.port());
    d->slot_count = 4;
    EXPECT_EQ(send_to_ipspeaker_device(d, "Hello World", 0, 0x04, run_), 0);
    EXPECT_TRUE(server.targets().empty());
    set_run("0", 0);
    EXPECT_EQ(send_to_ipspeaker_device(d, "", 0, 0x08, run_), 0);
    EXPECT_EQ(server.targets(),
              (std::vector<std::string>{
                  "/signmsg?&password=pw&loops=0&font=dotum_bold&color=red&bgcolor=black&prio=1"
                  "&text={color=red}{bgcolor=black}Hello+World",
                  "/setflashers?&password=pw&val=000&brightness=full"}));
}

TEST_F(IPSpeaker, SequenceOfSeveralPagesColoursFlashersAndLoops) {
    _hardware* d = speaker("AND IP SGN", server.port());
    d->slot_count = 4;
    set_run("", 8);  // flasher 4
    send_to_ipspeaker_device(d, (ESC + "CG" + ESC + "BN" + "One" + ESC + "s4").c_str(), 0, 0x04,
                             run_);
    set_run("", 10);  // flasher 1
    send_to_ipspeaker_device(d, (ESC + "tTwo & 3").c_str(), 1, 0x04, run_);
    set_run("10", 0);
    send_to_ipspeaker_device(d, "", 0, 0x08, run_);
    ASSERT_EQ(server.targets().size(), 2u);
    EXPECT_EQ(server.targets()[0],
              "/signmsg?&password=pw&loops=0&font=dotum_bold&color=red&bgcolor=black&prio=1"
              "&text={color=red}{bgcolor=black}{pause=2}Two+%26+3"
              "++|++{color=green}{bgcolor=cyan}One&pauseseconds=2&pausefirst=1");
    EXPECT_EQ(server.targets()[1], "/setflashers?&password=pw&val=F0F&brightness=full");

    // "J" lights every flasher; pages of codes only go with loops=1 and the
    // first slot's speed.
    ip_speaker_reset();
    send_to_ipspeaker_device(d, (ESC + "s4" + "  ").c_str(), 2, 0x04, run_);
    set_run("J2", 0);
    send_to_ipspeaker_device(d, "", 0, 0x08, run_);
    ASSERT_EQ(server.targets().size(), 4u);
    EXPECT_EQ(server.targets()[2],
              "/signmsg?&password=pw&loops=1&font=dotum_bold&color=red&bgcolor=black&speed=6"
              "&prio=1&text={color=red}{bgcolor=black}++");
    EXPECT_EQ(server.targets()[3], "/setflashers?&password=pw&val=FFF&brightness=full");
}

TEST_F(IPSpeaker, OtherMessageTypes) {
    _hardware* d = speaker("AND IP SGN", server.port());
    d->slot_count = 4;
    struct Case {
        int flags, sound;
        std::string text;
        std::vector<std::string> targets;
    };
    const std::vector<Case> cases = {
        {0, 0, ESC + "CYHi there", {"/signmsg?&password=pw&loops=1&color=yellow&font=dotum_bold&prio=1&text=Hi+there"}},
        {0x02, 3, "bye", {"/signmsg?&password=pw&loops=1&font=dotum_bold&prio=1&text=bye",
                          "/setflashers?&password=pw&val=0FF"}},
        {0x40, 13, "", {"/setflashers?&password=pw&val=0FF&brightness=full"}},
        {0x81, 0, "logo.png", {"/signmsg?&loops=0&image=logo.png&password=pw"}},
        {0x80, 0, "", {"/setoutputs?&password=pw&value=00"}},
        {0x04 | 0x20, 0, "x", {"/setoutputs?&password=pw&value=01"}},
        {0x01, 0, "", {"/setflashers?&password=pw&val=000&intended_device="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const size_t before = server.targets().size();
        set_run("", c.sound);
        send_to_ipspeaker_device(d, c.text.c_str(), 0, c.flags, run_);
        const std::vector<std::string> all = server.targets();
        EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()), c.targets);
    }
    // ESC c cannot be shown: nothing is sent.
    const size_t before = server.targets().size();
    send_to_ipspeaker_device(d, (ESC + "c1").c_str(), 0, 0, run_);
    EXPECT_EQ(server.targets().size(), before);
    EXPECT_TRUE(enginetest::logged("IPSPEAKER unsupported command"));
}

TEST_F(IPSpeaker, TranslationEncodesTheBytesThatBreakARequest) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"a b&c", "a+b%26c"},
        {"100% #1? a+b", "100%25+%231%3F+a%2Bb"},
        {"line\rnext\x7f", "linenext"},
        {"\x01\xe9", "%01%E9"},
        {ESC + "CRred" + ESC + "CGgreen" + ESC + "BK" + ESC + "BH",
         "red{color=green}green{bgcolor=white}"},
        {ESC + "Xa1" + ESC + "M!" + ESC + "L12end" + ESC + "Q1after", "X:+1end"},
        {ESC + "Gsmile face\rok", "smile+face\rok"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(IPSpeakerConvertText(nullptr, c.in.c_str(), out, 6000), 1) << c.in;
        // The CR that ends a graphic name is passed over by the reader.
        std::string want = c.out;
        if (c.in.find(ESC + "G") == 0) want = "smile+faceok";
        EXPECT_EQ(out, want) << c.in;
    }
    std::string out;
    EXPECT_EQ(IPSpeakerConvertText(nullptr, ("a" + ESC + "c1").c_str(), out, 6000), 0);
    EXPECT_EQ(IPSpeakerSpeedParameter((ESC + "s9").c_str(), false), "&speed=3");
    EXPECT_EQ(IPSpeakerSpeedParameter((ESC + "s2").c_str(), true), "&still_ms=2000");
    EXPECT_EQ(IPSpeakerSpeedParameter("plain", false), "");
    EXPECT_STREQ(IPSpeakerColorName('E'), "blue");
    EXPECT_STREQ(IPSpeakerColorName('Z'), "red");
}

TEST_F(IPSpeaker, ContactModulesAndTheConnectionCheck) {
    _hardware* d = speaker("AND IP OUT", server.port());
    EXPECT_EQ(BannerSetupANDGPIO(d, 1), 1);
    EXPECT_EQ(BannerSetupANDGPIO(d, 2), 1);
    EXPECT_EQ(BannerMonitorAND(d), 1);
    EXPECT_EQ(server.targets(), (std::vector<std::string>{"/setoutputs?&password=pw&value=01",
                                                          "/setoutputs?&password=pw&value=10",
                                                          "/readinputs?&password=pw"}));
    _hardware* s = speaker("AND IP SGN", server.port());
    EXPECT_EQ(send_to_ipspeaker_device(s, "", 0, 0x1000, run_), 1);
    // The reset is written and the connection closed without a reply.
    send_to_ipspeaker_device(s, "", 0, 0x10, run_);
    EXPECT_TRUE(testsupport::eventually(
        [&] { return server.targets().back() == "/signmsg?&password=pw"; }));
    // No logged line shows the password.
    EXPECT_FALSE(enginetest::logged("password=pw"));
}

// A device password is one request value whatever it holds: a '#' does not
// cut the request off (which would leave the bare reset request), a blank
// does not break it and an '&' adds no parameter.
TEST_F(IPSpeaker, APasswordIsSentAsOneValue) {
    struct Case {
        const char* password;
        const char* sent;
    };
    const Case cases[] = {
        {"Fire#1", "Fire%231"},
        {"p&loops=9", "p%26loops=9"},
        {"two words", "two+words"},
        {"Zürich%+!", "Z%C3%BCrich%25%2B!"},
    };
    for (const Case& c : cases) {
        _hardware* d = speaker("AND IP SGN", server.port());
        std::snprintf(d->password, sizeof d->password, "%s", c.password);
        const size_t before = server.targets().size();
        EXPECT_EQ(send_to_ipspeaker_device(d, "Hi", 0, 0, run_), 0);
        _hardware* out = speaker("AND IP OUT", server.port());
        std::snprintf(out->password, sizeof out->password, "%s", c.password);
        EXPECT_EQ(BannerSetupANDGPIO(out, 1), 1);
        const std::vector<std::string> targets = server.targets();
        EXPECT_EQ(std::vector<std::string>(targets.begin() + long(before), targets.end()),
                  (std::vector<std::string>{
                      std::string("/signmsg?&password=") + c.sent +
                          "&loops=1&color=red&font=dotum_bold&prio=1&text=Hi",
                      std::string("/setoutputs?&password=") + c.sent + "&value=01"}))
            << c.password;
    }
}

TEST_F(IPSpeaker, AFailedConnectionRaisesTheAlertAndTheNextSuccessClearsIt) {
    _hardware* d = speaker("AND IP SGN", HttpServer::unused_port());
    d->port_handle = -1;
    EXPECT_EQ(send_to_ipspeaker_device(d, "Hi", 0, 0, run_), 0);
    EXPECT_EQ(queued("sA").size(), 1u);
    EXPECT_EQ(d->alert_raised, 1);
    EXPECT_EQ(BannerSetupANDGPIO(d, 0), -1);
    EXPECT_EQ(send_to_ipspeaker_device(d, "", 0, 0x1000, run_), 0);
    d->ip_port = server.port();
    EXPECT_EQ(send_to_ipspeaker_device(d, "Hi", 0, 0, run_), 0);
    EXPECT_EQ(d->alert_raised, 0);
    // Without an address: nothing sent, the contact functions fail.
    d->ip_address[0] = 0;
    EXPECT_EQ(send_to_ipspeaker_device(d, "Hi", 0, 0, run_), 0);
    EXPECT_EQ(BannerSetupANDGPIO(d, 1), -1);
}

// A device that answers but refuses the request (a wrong password: 401; a
// fault of its own: 500) showed no message, lit no flasher and set no
// output: that is a failure as a lost connection is (the system alert, the
// device reported disconnected, -1 from the contact functions, 0 from the
// check), never a success; the next request it takes clears it again.
TEST_F(IPSpeaker, ARefusingDeviceIsNoSuccess) {
    std::atomic<int> status{200};
    HttpServer device{[&](const std::string&) {
        return HttpReply::make(status, status == 200 ? "OK" : "<html>Refused</html>");
    }};
    // The connection states reported for a record, in order.
    auto reported = [&](long record) {
        std::vector<int> states;
        for (const _wtc& w : queued("us"))
            if (w.dwc_hard_recno == record) states.push_back(w.dwc_flag);
        return states;
    };
    int record = 20;
    for (const int code : {401, 500}) {
        SCOPED_TRACE(code);
        status = code;
        _hardware* d = speaker("AND IP SGN", device.port(), ++record);
        d->slot_count = 4;
        const size_t alerts = queued("sA").size();
        // A plain message: sent, refused.
        const size_t before = device.targets().size();
        send_to_ipspeaker_device(d, "Évacuation immédiate: bâtiment Nord", 0, 0, run_);
        EXPECT_EQ(device.targets().size(), before + 1);
        EXPECT_EQ(d->alert_raised, 1);
        EXPECT_EQ(queued("sA").size(), alerts + 1);
        EXPECT_EQ(reported(record), std::vector<int>{2});
        // The check does not find it ready, nor do the flashers go as lit.
        EXPECT_EQ(send_to_ipspeaker_device(d, "", 0, 0x1000, run_), 0);
        set_run("", 14);
        d->port_handle = 9;  // opened again meanwhile
        send_to_ipspeaker_device(d, "", 0, 0x40, run_);
        EXPECT_EQ(d->port_handle, -1);
        // The contact module's outputs and inputs.
        _hardware* out = speaker("AND IP OUT", device.port(), ++record);
        const size_t module_alerts = queued("sA").size();
        EXPECT_EQ(BannerSetupANDGPIO(out, 1), -1);
        EXPECT_EQ(BannerMonitorAND(out), -1);
        EXPECT_GT(queued("sA").size(), module_alerts);
        EXPECT_EQ(reported(out->record_number), std::vector<int>{2});
        // Accepted again: the alert clears and the device is reported back.
        status = 200;
        send_to_ipspeaker_device(d, "Fin de l'alerte", 0, 0, run_);
        EXPECT_EQ(d->alert_raised, 0);
        EXPECT_EQ(reported(d->record_number), (std::vector<int>{2, 1}));
        EXPECT_EQ(BannerSetupANDGPIO(out, 0), 1);
        EXPECT_EQ(reported(out->record_number), (std::vector<int>{2, 1}));
    }
}

// A request libcurl will not send (an address or target it cannot read)
// reached no device: it is no connection, and a contact module's outputs
// are not reported set.
TEST_F(IPSpeaker, ARequestThatCannotBeSentIsNoConnection) {
    const devicehttp::Result r =
        devicehttp::get("127.0.0.1", std::to_string(server.port()), "/readinputs? x", 500);
    EXPECT_FALSE(r.connected);
    EXPECT_FALSE(r.answered);
    _hardware* d = speaker("AND IP OUT", server.port());
    std::snprintf(d->ip_address, sizeof d->ip_address, "127.0.0.1 x");
    d->port_handle = -1;
    EXPECT_EQ(BannerSetupANDGPIO(d, 1), -1);
    EXPECT_EQ(BannerMonitorAND(d), -1);
    EXPECT_EQ(queued("sA").size(), 1u);  // the system alert, once
    EXPECT_TRUE(server.targets().empty());
}

TEST(DeviceHttp, PasswordsAreMasked) {
    EXPECT_EQ(devicehttp::masked("/x?&password=secret&val=1 and password=p2"),
              "/x?&password=****&val=1 and password=****");
}

}  // namespace
