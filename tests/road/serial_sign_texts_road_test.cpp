// What the serial signs of one node show, read from what each received as
// the sign itself reads it (sign_protocols.h): node ROOM101 with an Alpha
// sign on COM1, an HX sign on COM2, a Prolite sign on COM3, a Sunrise sign
// on COM8 and an RCD sign behind a terminal server, against tgserver on
// loopback with its engine; the node's clock is fake and moves with its
// waits.
//
// A message of the most characters a message holds (345), a marker every
// ten characters and letters beyond ASCII among them, launched with the
// server's command line: every sign shows it whole, each marker once and in
// order, the RCD sign on the pages its run sequence names. Then the server
// dies: every one of these signs shows the lost-server notice the server's
// sync gave the node.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/sign_road.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_serial_sign.h"
#include "tests/support/sign_protocols.h"

namespace {

using testsupport::SignProtocol;
using Family = SignProtocol::Family;

// The text as the operator types it (UTF-8): 34 blocks of ten characters,
// each "[NN]" and six characters of a sentence with accented letters, then
// "FIN.!": 345 characters.
std::string long_text() {
    const std::string sentence =
        "\xC3\x89VACUEZ LE CAF\xC3\x89 ET LA SALLE \xC3\x80 C\xC3\x94T\xC3\x89, GEHEN SIE "
        "\xC3\x9C" "BER DEN HOF ZUM GEL\xC3\x84NDE, 40\xC2\xB0" "C. ";
    std::string text;
    size_t at = 0;
    for (int block = 1; block <= 34; ++block) {
        char marker[8];
        std::snprintf(marker, sizeof marker, "[%02d]", block);
        text += marker;
        // Six characters of the sentence (a character beyond ASCII is two bytes).
        for (int n = 0; n < 6; ++n) {
            const size_t length = (static_cast<unsigned char>(sentence[at]) & 0xE0) == 0xC0 ? 2 : 1;
            text += sentence.substr(at, length);
            at = (at + length) % sentence.size();
        }
    }
    return text + "FIN.!";
}

struct SignOnLine {
    const char* name;
    const char* kind;
    Family family;
    int address;
    int com;  // 0: behind a terminal server
    std::vector<std::string> sets;
};
const SignOnLine kLines[] = {
    {"Alpha", "ALPHA BIG ", Family::alpha, 0x1C, 1, {}},
    {"HX", " HX", Family::hx, 0x1A, 2, {}},
    {"Prolite", "PROL TCII ", Family::prolite, 0x05, 3, {"dhc_verify=1"}},
    {"Sunrise", "EXL-3000  ", Family::sunrise, 0x02, 8, {}},
    {"RCD", "RC8196    ", Family::rcd, 0x01, 0, {}},
};

class SerialSignTexts : public roadtest::SignRoad {
  protected:
    void TearDown() override {
        SignRoad::TearDown();
        clock_.reset();
        lines_.clear();
    }
    void start() {
        std::string config = "LOST_CONNECTION_NOTIFY 1\n";
        for (const SignOnLine& s : kLines) {
            auto protocol = std::make_shared<SignProtocol>(s.family, s.address);
            const auto fakes = roadtest::fake_signs(protocol->splitter(), protocol->responder());
            auto line = s.com ? std::make_unique<roadtest::DeviceLine>(
                                    s.com, root.file("com" + std::to_string(s.com)), fakes)
                              : std::make_unique<roadtest::DeviceLine>(fakes);
            config += line->config_line();
            std::vector<std::string> args = {"device", "add",     "--db",   db_,
                                             "--node", "ROOM101", "--kind", s.kind,
                                             "--set",  std::string("dhc_deviceid=") + s.name,
                                             "--set",  "dhc_atch_dev_adr=" + roadtest::hex_address(s.address)};
            for (const std::string& f : line->record_fields()) args.insert(args.end(), {"--set", f});
            for (const std::string& f : s.sets) args.insert(args.end(), {"--set", f});
            tool(args);
            signs_[s.name] = protocol;
            lines_.push_back(std::move(line));
        }
        // The server reads the notice's switch from this root's configuration too.
        enginetest::write_config(config);
        platform::clock_set_fake(1'797'260'645);
        clock_ = std::make_unique<testsupport::ClockDriver>([this] { return lines_idle(); },
                                                            roadtest::kNodeClockStepMs);
        serve_and_sync();
    }
    bool lines_idle() {
        for (const auto& l : lines_)
            if (!l->idle()) return false;
        return true;
    }
    // What the sign shows (SignProtocol::text_shown).
    std::string shows(const SignOnLine& s) { return signs_[s.name]->text_shown(); }
    std::string story() {
        std::string out;
        for (const SignOnLine& s : kLines) {
            const SignProtocol& p = *signs_[s.name];
            out += std::string(s.name) + ": runs " + testing::PrintToString(p.runs()) + " pages " +
                   testing::PrintToString(p.pages()) + " faults " +
                   testing::PrintToString(p.faults()) + "\n";
        }
        return out + "server:\n" + server_.log() + "\nnode:\n" +
               roadtest::joined(enginetest::log_lines());
    }

    std::map<std::string, std::shared_ptr<SignProtocol>> signs_;
    std::vector<std::unique_ptr<roadtest::DeviceLine>> lines_;
    std::unique_ptr<testsupport::ClockDriver> clock_;
};

// Where each marker "[01]" to "[34]" stands in the text; -1 for one missing
// or standing twice.
std::vector<long> markers_in(const std::string& text) {
    std::vector<long> at;
    for (int block = 1; block <= 34; ++block) {
        char marker[8];
        std::snprintf(marker, sizeof marker, "[%02d]", block);
        const size_t first = text.find(marker);
        at.push_back(first == std::string::npos || text.find(marker, first + 1) != std::string::npos
                         ? -1
                         : long(first));
    }
    return at;
}

TEST_F(SerialSignTexts, EverySignShowsTheLongestMessageWholeThenTheLostServerNotice) {
    start();
    settle([&] { return lines_idle(); });
    const std::string text = long_text();
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "EVACUATE", "--text", text});
    tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "EVACUATE"});
    const auto all_show = [&](const std::string& part) {
        for (const SignOnLine& s : kLines)
            if (shows(s).find(part) == std::string::npos) return false;
        return true;
    };
    ASSERT_TRUE(testsupport::eventually([&] { return all_show("[01]") && all_show("FIN.!"); }))
        << story();
    settle([&] { return lines_idle(); });
    for (const SignOnLine& s : kLines) {
        SCOPED_TRACE(s.name);
        const std::string shown = shows(s);
        std::vector<long> at = markers_in(shown);
        // Each marker once, in order, ten characters apart (as the sign
        // writes them: a letter beyond ASCII may take two in ASCII), the
        // text's end ten characters after the last.
        at.push_back(shown.find("FIN.!") == shown.rfind("FIN.!") ? long(shown.find("FIN.!")) : -1);
        for (size_t i = 0; i < at.size(); ++i) {
            ASSERT_GE(at[i], 0) << "marker " << i + 1 << " in " << shown << "\n" << story();
            if (i > 0) {
                EXPECT_GE(at[i] - at[i - 1], 10) << i << " " << shown;
                EXPECT_LE(at[i] - at[i - 1], 12) << i << " " << shown;
            }
        }
        EXPECT_TRUE(signs_[s.name]->faults().empty()) << story();
    }

    // The server dies: each sign shows the notice alone.
    server_.kill_with(SIGKILL);
    const std::string notice = "Connection to the server lost";
    ASSERT_TRUE(testsupport::eventually([&] { return all_show(notice); })) << story();
    for (const SignOnLine& s : kLines) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(shows(s).find("[01]"), std::string::npos) << shows(s);
        EXPECT_TRUE(signs_[s.name]->faults().empty()) << story();
    }
}

}  // namespace
