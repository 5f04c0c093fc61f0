// Pages for a TNPP transmitter behind a terminal server and for a POCSAG
// encoder on a serial line, queued while the line is down: tgserver on
// loopback with its engine, node ROOM101 running its engine here with the
// drivers' library, and a fake transmitter on the line that reads what it
// receives as the transmitter does (a TNPP link start and message blocks
// with their CRC, a POCSAG frame and the status query) and acknowledges it.
// The line really goes away: the terminal server closes its connections and
// refuses every connect, or the serial line's pty is gone and its port cannot
// be opened again. The node's clock is fake and moves with its waits.
//
// The pages fail while the line is down and are kept; when it returns the
// walk over closed ports opens the transmitter again and each page goes
// once, in the order they were queued.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "drivers/paging/transmitter_paging.h"
#include "platform/clock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/sign_road.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_transmitter.h"

namespace {

constexpr char SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06,
               NAK = 0x15;

// The two CRC bytes that end a TNPP block (the CRC itself is checked
// against one worked by hand in the driver's own tests).
std::string crc_bytes(const std::string& bytes) {
    const uint16_t v =
        tnpp_crc16(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    return std::string{char(v >> 8), char(v & 0xFF)};
}

// What a transmitter received: the page texts it took, in order, and what
// it found wrong.
struct Received {
    std::mutex lock;
    std::vector<std::string> pages;
    std::vector<std::string> faults;
    std::vector<std::string> taken() {
        std::lock_guard g(lock);
        return pages;
    }
    void page(const std::string& text) {
        std::lock_guard g(lock);
        pages.push_back(text);
    }
    void fault(const std::string& what) {
        std::lock_guard g(lock);
        faults.push_back(what);
    }
};

// A TNPP terminal: EOT to ENQ, ACK to a block whose CRC is right (NAK to one
// whose is not); a message block's text follows STX and the 12 characters
// of an IDPAGE's head ("B", the type and the 10-character pager id).
testsupport::FakeTransmitter::Responder tnpp_terminal(Received& received) {
    return [&received](std::string& unread) {
        std::string out;
        for (;;) {
            if (!unread.empty() && unread[0] == ENQ) {
                unread.erase(0, 1);
                out += EOT;
                continue;
            }
            if (!unread.empty() && unread[0] != SOH) {
                received.fault("a byte outside a block");
                unread.erase(0, 1);
                continue;
            }
            const size_t etx = unread.find(ETX);
            if (etx == std::string::npos || unread.size() < etx + 3) return out;
            const std::string block = unread.substr(0, etx + 3);
            unread.erase(0, etx + 3);
            if (crc_bytes(block.substr(0, etx + 1)) != block.substr(etx + 1)) {
                received.fault("a bad CRC");
                out += NAK;
                continue;
            }
            const size_t stx = block.find(STX);
            if (stx != std::string::npos && etx >= stx + 13)
                received.page(block.substr(stx + 13, etx - stx - 13));
            out += ACK;
        }
    };
}

// A POCSAG encoder: the status query answered with an empty queue, every
// frame (SOH, pager letter and rate, id, STX, text, ETX, EOT) acknowledged.
testsupport::FakeTransmitter::Responder pocsag_encoder(Received& received) {
    return [&received](std::string& unread) {
        const std::string accepted = std::string{SOH, ACK} + "V1,0,1,0" + EOT;
        std::string out;
        for (size_t eot; (eot = unread.find(EOT)) != std::string::npos;) {
            const std::string frame = unread.substr(0, eot + 1);
            unread.erase(0, eot + 1);
            out += accepted;
            if (frame == std::string{SOH, 'S', '?', EOT}) continue;
            const size_t stx = frame.find(STX), etx = frame.find(ETX);
            if (frame[0] != SOH || stx == std::string::npos || etx != frame.size() - 2) {
                received.fault("a bad frame");
                continue;
            }
            received.page(frame.substr(stx + 1, etx - stx - 1));
        }
        return out;
    };
}

// A fake transmitter as a line's fake.
class TransmitterLine : public testsupport::LineFake {
  public:
    TransmitterLine(int fd, testsupport::FakeTransmitter::Responder answer)
        : fake_(fd, std::move(answer)) {}
    bool idle() const override { return fake_.idle(); }

  private:
    testsupport::FakeTransmitter fake_;
};

using Line = roadtest::LineKind;

struct TransmitterCase {
    const char* name;
    const char* kind;
    Line line;
    testsupport::FakeTransmitter::Responder (*transmitter)(Received&);
};

void PrintTo(const TransmitterCase& c, std::ostream* out) {
    *out << c.name;
}

class TransmitterLineRoad : public roadtest::LineRoad,
                            public testing::WithParamInterface<TransmitterCase> {
  protected:
    void SetUp() override {
        LineRoad::SetUp();
        transmitter_paging_reset();
    }
    // The transmitter TX1 on its line, the server and the node, the node's
    // clock moved by its waits.
    void start() {
        const TransmitterCase& c = GetParam();
        const auto make = c.transmitter;
        roadtest::TerminalServer::Serve fakes =
            [this, make](int fd) -> std::unique_ptr<testsupport::LineFake> {
            return std::make_unique<TransmitterLine>(fd, make(received_));
        };
        std::vector<std::string> args = {"device", "add",  "--db",   db_, "--node",
                                         "ROOM101", "--kind", c.kind, "--set",
                                         "dhc_deviceid=TX1"};
        start_line(c.line, fakes, args);
        tool(args);
        serve_and_sync();
    }
    // A page for a numeric pager (kind 301) with the id 1234, sent while
    // the transmitter's line is down: the node takes it and keeps it for
    // the line. Its report depends on whether the node met the line down
    // before the send looked (in trouble, exit 1) or after (shown, exit 0):
    // the test is about the pages once the line is back.
    void page(const std::string& text, const std::string& pin) {
        const auto r = servertest::run_tool(servertest::waiting_for_the_node(
            {"send", "--db", db_, "--code", "VP", "--device", "TX1", "--text", text, "--set",
             "dwc_data=" + pin, "--set", "dwc_guon_table=1234", "--set", "dwc_pid_or_pin=301"}));
        EXPECT_EQ(r.status, r.out.find(" in trouble: ") == std::string::npos ? 0 : 1)
            << r.out << r.err;
    }
    std::string story() {
        std::lock_guard g(received_.lock);
        return "pages: " + testing::PrintToString(received_.pages) +
               "\nfaults: " + testing::PrintToString(received_.faults) + "\nserver:\n" +
               server_.log() + "\nnode:\n" + roadtest::joined(enginetest::log_lines());
    }

    Received received_;
};

TEST_P(TransmitterLineRoad, PagesQueuedWhileTheLineIsDownGoOnceEachWhenItReturns) {
    start();
    settle([&] { return line_idle(); });
    line_down();
    page("ONE", "PIN1");
    page("TWO", "PIN2");
    ASSERT_TRUE(testsupport::eventually([] {
        return enginetest::logged("PAGE KEPT for TX1 until its line is back, 2 waiting (TWO)");
    })) << story();
    ASSERT_TRUE(roadtest::node_time_passes(20'000));
    EXPECT_TRUE(received_.taken().empty()) << story();
    line_up();

    ASSERT_TRUE(testsupport::eventually([] {
        return enginetest::logged("PAGE OK           PIN=PIN1") &&
               enginetest::logged("PAGE OK           PIN=PIN2");
    })) << story();
    EXPECT_TRUE(queue_empty()) << queue();
    settle([&] { return line_idle(); });
    EXPECT_EQ(received_.taken(), (std::vector<std::string>{"ONE", "TWO"})) << story();
    EXPECT_EQ(enginetest::count_logged("PAGE OK           PIN=PIN1"), 1);
    EXPECT_EQ(enginetest::count_logged("PAGE OK           PIN=PIN2"), 1);
    std::lock_guard g(received_.lock);
    EXPECT_TRUE(received_.faults.empty()) << testing::PrintToString(received_.faults);
}

INSTANTIATE_TEST_SUITE_P(
    Transmitters, TransmitterLineRoad,
    testing::Values(TransmitterCase{"TnppBehindATerminalServer", "TNPP      ",
                                    Line::terminal_server, tnpp_terminal},
                    TransmitterCase{"PocsagOnASerialLine", "POCSAG TRN", Line::serial,
                                    pocsag_encoder}),
    [](const testing::TestParamInfo<TransmitterCase>& info) { return std::string(info.param.name); });

}  // namespace
