// Pages through paging transmitters: the frames byte for byte against values
// worked out by hand, the pieces of a text, and the outcomes of whole page
// calls against fake TAP, JTech, POCSAG and TNPP transmitters (a pty for the
// serial ones, loopback for the TNPP terminal server), on the fake clock.
#include "drivers/paging/transmitter_paging.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/link/request.h"
#include "database/link/text_record.h"
#include "database/link/tio.h"
#include "database/tables/queue/wtc_request.h"
#include "drivers/drivers.h"
#include "drivers/paging/page_call.h"
#include "engine/hardware/device_status.h"
#include "engine/paging/kept_pages.h"
#include "engine/paging/page_delivery.h"
#include "engine/paging/paging_command.h"
#include "engine/ports/device_ports.h"
#include "engine/ports/start_services.h"
#include "engine/state/device_drivers.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tests/engine/device_fixture.h"
#include "tests/support/clock_driver.h"
#include "tests/support/fake_tap_terminal.h"
#include "tests/support/fake_transmitter.h"
#include "tests/support/stand_in_process.h"

namespace {

using devicetest::record;
using enginetest::count_logged;
using enginetest::logged;

constexpr long kPlainPager = 300, kNumericPager = 301, kTextPager = 302, kMemoExpress = 306;

// CRC-16/ARC worked bit by bit (the code under test uses a table).
uint16_t arc(const std::string& bytes) {
    uint16_t crc = 0;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}
// The block with its CRC, low byte first.
std::string with_crc(const std::string& block) {
    const uint16_t crc = arc(block);
    return block + char(crc & 0xFF) + char(crc >> 8);
}

paging::PageFields fields(long kind, long rate, int function, int zone, int type, const char* id) {
    paging::PageFields p;
    p.pager_kind = kind;
    p.rate = rate;
    p.function = function;
    p.zone = zone;
    p.message_type = type;
    p.pager_id = id;
    return p;
}

TEST(TransmitterFrames, TnppCheckSumAndInitialBlock) {
    const std::string check = "123456789";
    EXPECT_EQ(tnpp_crc16(reinterpret_cast<const unsigned char*>(check.data()), 9), 0x3DBB);
    EXPECT_EQ(arc(check), 0xBB3D);
    EXPECT_EQ(paging::tnpp_initial_block("C002"), std::string("\x01"
                                                              "000000C00200\x02\x03\x5D\x02",
                                                              17));
}

TEST(TransmitterFrames, PocsagFramesByPagerAndRate) {
    struct Row {
        long kind;
        long rate;
        int tone;
        const char* frame;  // empty: the pager cannot be paged
    };
    const Row rows[] = {
        {kNumericPager, 512, 0, "\x01N,5,1234,\x02HI\x03\x04"},
        {303, 1200, 0, "\x01N,1,1234,\x02HI\x03\x04"},
        {kTextPager, 2400, 0,
         "\x01"
         "A,2,1234,\x02HI\x03\x04"},
        {kMemoExpress, 1200, 0,
         "\x01"
         "A,1,1234,\x02HI\x03\x04"},
        {kPlainPager, 512, 3,
         "\x01"
         "3,5,1234,\x02HI\x03\x04"},
        {kPlainPager, 512, 0,
         "\x01"
         "1,5,1234,\x02HI\x03\x04"},
        {kPlainPager, 512, 7,
         "\x01"
         "1,5,1234,\x02HI\x03\x04"},
        {313, 512, 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(paging::pocsag_frame(fields(r.kind, r.rate, 0, 0, 0, "1234   "), "HI", r.tone),
                  r.frame);
    }
}

TEST(TransmitterFrames, QueueCountOfAStatusAnswer) {
    EXPECT_EQ(POCSAGQueueCount(nullptr, "\x01\x06V1.2,3,1,0\x04"), 3);
    EXPECT_EQ(POCSAGQueueCount(nullptr, "\x01\x15V1.2,0,1,0\x04"), 0);
    EXPECT_EQ(POCSAGQueueCount(nullptr, "\x01\x06"), 0);
}

// ---- page calls ----

class TransmitterPaging : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        hardware_status_reset_options();
        transmitter_paging_reset();
        link_register_port_services();  // reads of terminal-server sockets
        BannerReadIntervals();
        _wtc* w = db_wtc_record();
        std::memset(w->dwc_return_node, ' ', sizeof w->dwc_return_node - 1);
    }
    // A transmitter of this node on COM1, open.
    _hardware* serial(const char* code) {
        _hardware* d = add(record(code, "ROOM101", "TX1"), 40);
        d->verify = 0;
        EXPECT_GE(BannerOpenPort(d, 1), 0);
        return d;
    }
    // Moves the clock when the engine waits on it and the fake has answered
    // what it was sent. Declared after the fake it watches, so that it stops first.
    static std::unique_ptr<testsupport::ClockDriver> push_clock(_hardware*,
                                                                std::function<bool()> fake_idle) {
        return std::make_unique<testsupport::ClockDriver>(std::move(fake_idle));
    }
    int send(_hardware* d, const std::string& text, long kind = kNumericPager, int limit = 0,
             long rate = 512) {
        return banner_send_page(d, text.c_str(), "PIN1", "FROM1", "1234", kind, limit, rate, 0, 0,
                                0, 0);
    }
};

TEST_F(TransmitterPaging, TnppMessageBlocks) {
    const char* kind = "";
    // CAPPAGE: function and zone set; rate, pager letter, function, zone and
    // message type as letters; a four-digit capcode gets four zeros.
    EXPECT_EQ(
        paging::tnpp_message_block("2904", "09", "C002", 1,
                                   fields(kNumericPager, 512, 1, 2, 5, "1234  "), "HI", &kind),
        with_crc("\x01"
                 "290409C00201\x02"
                 "APNABA00001234HI\x03"));
    EXPECT_STREQ(kind, "CAPPAGE");
    EXPECT_EQ(paging::tnpp_message_block("2904", "09", "C002", 0xAB,
                                         fields(kTextPager, 1200, 3, 3, 2, "7"), "X", &kind),
              with_crc("\x01"
                       "290409C002AB\x02"
                       "ApACCB00000007X\x03"));
    EXPECT_EQ(paging::tnpp_message_block(
                  "D", "", "S", 2, fields(kPlainPager, 2400, 1, 1, 0, "123456789"), "", &kind),
              with_crc("\x01"
                       "DS02\x02"
                       "AQBAA@123456789\x03"));
    EXPECT_TRUE(logged("Warning TNPP capcode length 123456789"));
    // IDPAGE: no function or zone; the id blank-padded or cut to 10.
    EXPECT_EQ(paging::tnpp_message_block("2904", "09", "C002", 1,
                                         fields(kNumericPager, 512, 0, 2, 7, "1234"), "HI", &kind),
              with_crc("\x01"
                       "290409C00201\x02"
                       "BC1234      HI\x03"));
    EXPECT_STREQ(kind, "IDPAGE");
    EXPECT_EQ(
        paging::tnpp_message_block("2904", "09", "C002", 1,
                                   fields(kNumericPager, 512, 0, 0, 0, "ABCDEFGHIJKL"), "", &kind),
        with_crc("\x01"
                 "290409C00201\x02"
                 "B@ABCDEFGHIJ\x03"));
}

TEST_F(TransmitterPaging, TheNodesDriverTableAnswersAKeptLinksStatusPackets) {
    // What the engine's link check hands a status packet (its bytes on the
    // wire: tests/engine/port_checks_test.cpp) reaches this driver in the
    // node's table, as tgsign registers it.
    devices_register_drivers();
    EXPECT_EQ(device_drivers().tnpp_link_status, &tnpp_link_status);
    enginetest::reset_device_drivers();
}

// The text of each TAP block (between the pager id's CR and the CR before ETX).
std::vector<std::string> tap_texts(const std::vector<std::string>& blocks) {
    std::vector<std::string> out;
    for (const std::string& b : blocks) {
        const size_t first = b.find('\r');
        const size_t etx = b.find('\x03');
        out.push_back(b.substr(first + 1, etx - first - 2));
    }
    return out;
}

TEST_F(TransmitterPaging, TapOutcomesByTerminalBehaviour) {
    using A = testsupport::FakeTapTerminal::Answer;
    struct Row {
        const char* name;
        std::vector<A> answers;
        int result;
        const char* report;  // the report line
        int logons;
        bool alert;
    };
    const Row rows[] = {
        {"acknowledged",
         {A::ack_cr},
         0,
         "PAGE OK           PIN=PIN1 FROMPIN=FROM1 ID=1234 (HI)",
         1,
         false},
        {"refused to the end", std::vector<A>(8, A::nak_cr), 2,
         "PAGE ERROR        PIN=PIN1 FROMPIN=FROM1 ID=1234 (HI)", 1, false},
        {"rule violation", {A::rs_cr}, 0, "PAGE ERROR        PIN=PIN1", 1, false},
        {"silent", std::vector<A>(8, A::none), 1, "PAGE ERROR        PIN=PIN1", 1, true},
        {"reset by the terminal",
         {A::id_prompt, A::ack_cr},
         0,
         "PAGE OK           PIN=PIN1",
         2,
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        banner_free_hardware();
        _hardware* d = serial("MOTOR TRNS");
        const int alerts_before = int(queued("sA").size());
        testsupport::FakeTapTerminal terminal(pty);
        terminal.answer_by_default(testsupport::FakeTapTerminal::Answer::ack_cr);
        terminal.script(r.answers);
        auto clock = push_clock(d, [&terminal] { return terminal.idle(); });
        const int before = count_logged(r.report);
        EXPECT_EQ(send(d, "HI"), r.result);
        clock.reset();
        EXPECT_EQ(count_logged(r.report), before + 1);
        EXPECT_EQ(terminal.logons(), r.logons);
        EXPECT_EQ(terminal.logoffs(), 1);
        ASSERT_FALSE(terminal.blocks().empty());
        EXPECT_EQ(terminal.blocks()[0],
                  "\x02"
                  "1234\rHI\r\x03"
                  "17:\r");
        EXPECT_EQ(int(queued("sA").size()) - alerts_before, r.alert ? 1 : 0);
        EXPECT_GE(d->port_handle, 0);  // reopened after a failure
    }
    EXPECT_TRUE(logged("banner_send_page MAX_RETRY REACHED HI, PIN1, 1234"));
    EXPECT_TRUE(logged("TAP error resetting logged in state"));
}

TEST_F(TransmitterPaging, TapTerminalThatNeverPromptsGetsSevenReturns) {
    _hardware* d = serial("MOTOR TRNS");
    testsupport::FakeTapTerminal terminal(pty);
    terminal.answer_by_default(testsupport::FakeTapTerminal::Answer::ack_cr);
    terminal.script_prompts(std::vector<std::string>(10, ""));
    auto clock = push_clock(d, [&terminal] { return terminal.idle(); });
    EXPECT_EQ(send(d, "HI"), 1);
    EXPECT_EQ(terminal.prompts(), 7);
    EXPECT_TRUE(logged("TAP MAX ID= NOT FOUND, "));
    EXPECT_EQ(count_logged("PAGE ERROR        PIN=PIN1"), 1);
    EXPECT_TRUE(terminal.blocks().empty());
}

// A terminal that answers every CR with something other than "ID=" ends the
// call after five tries instead of keeping it going.
TEST_F(TransmitterPaging, TapPromptResetsAreBounded) {
    _hardware* d = serial("MOTOR TRNM");
    testsupport::FakeTapTerminal terminal(pty);
    terminal.answer_by_default(testsupport::FakeTapTerminal::Answer::ack_cr);
    terminal.script_prompts(std::vector<std::string>(50, "RESET"));
    auto clock = push_clock(d, [&terminal] { return terminal.idle(); });
    EXPECT_EQ(send(d, "HI"), 1);
    EXPECT_EQ(terminal.prompts(), 6);
    EXPECT_EQ(count_logged("TAP ID= (reset count)"), 6);
    EXPECT_TRUE(logged("banner_send_page MAX_RETRY REACHED"));
}

// A log-on that is refused is a counted try; a read error is no acknowledgement.
TEST_F(TransmitterPaging, TapLogonWithoutAcknowledgementTriesAgain) {
    _hardware* d = serial("MOTOR TRNS");
    testsupport::FakeTapTerminal terminal(pty);
    terminal.answer_by_default(testsupport::FakeTapTerminal::Answer::ack_cr);
    terminal.script_logons({"\x15\r", "\x06\r"});  // refused, then acknowledged without go-ahead
    auto clock = push_clock(d, [&terminal] { return terminal.idle(); });
    EXPECT_EQ(send(d, "HI"), 0);
    EXPECT_EQ(terminal.logons(), 3);
    EXPECT_TRUE(logged("TAP NO INIT ACK retry 0"));
    EXPECT_TRUE(logged("TAP NEVER RECEIVED READY retry 1"));
}

// A terminal's answer is read whole, however its bytes arrive: an ACK whose
// CR comes after the node's wait for it has ended (the node's clock ran on
// while the terminal was quiet) is the acknowledgement, and the block is not
// sent again; its CR is taken with it, so the log-off that follows is read as
// it comes. Nothing the terminal refused went to it.
TEST_F(TransmitterPaging, AnAcknowledgementWhoseReturnComesLateSendsThePageOnce) {
    _hardware* d = serial("MOTOR TRNS");
    testsupport::FakeTapTerminal terminal(pty);
    terminal.answer_by_default(testsupport::FakeTapTerminal::Answer::ack_late_cr);
    auto clock = push_clock(d, [&terminal] { return terminal.idle(); });
    EXPECT_EQ(send(d, "HI"), 0);
    clock.reset();
    EXPECT_EQ(tap_texts(terminal.blocks()), (std::vector<std::string>{"HI"}));
    EXPECT_EQ(count_logged("PAGE OK           PIN=PIN1"), 1);
    EXPECT_FALSE(logged("TAP error retry"));
    EXPECT_FALSE(logged("did not receive"));
    EXPECT_EQ(terminal.logons(), 1);
    EXPECT_EQ(terminal.logoffs(), 1);
    EXPECT_TRUE(terminal.faults().empty()) << testing::PrintToString(terminal.faults());
}

TEST_F(TransmitterPaging, TapPiecesCoverTheTextOnce) {
    struct Row {
        const char* code;  // transmitter
        long pager;
        int limit;
        size_t length;
        std::vector<size_t> pieces;
    };
    const Row rows[] = {
        {"MOTOR TRNS", kNumericPager, 249, 249, {248, 1}},
        {"MOTOR TRNM", kMemoExpress, 0, 300, {119, 119, 62}},
        {"MOTOR TRNS", kTextPager, 0, 500, {248, 248, 4}},
        {"MOTOR TRNS", kTextPager, 1, 3, {1, 1, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.length);
        banner_free_hardware();
        _hardware* d = serial(r.code);
        testsupport::FakeTapTerminal terminal(pty);
        terminal.answer_by_default(testsupport::FakeTapTerminal::Answer::ack_cr);
        auto clock = push_clock(d, [&terminal] { return terminal.idle(); });
        std::string text;
        for (size_t i = 0; i < r.length; ++i) text += char('A' + i % 26);
        EXPECT_EQ(send(d, text, r.pager, r.limit), 0);
        clock.reset();
        const std::vector<std::string> texts = tap_texts(terminal.blocks());
        std::vector<size_t> sizes;
        std::string joined;
        for (const std::string& t : texts) {
            sizes.push_back(t.size());
            joined += t;
        }
        EXPECT_EQ(sizes, r.pieces);
        EXPECT_EQ(joined, text);
        EXPECT_EQ(terminal.logons(), 1);
    }
}

// Queues a "VP" for this node's banner process with a text, through the
// transmitter of the record and port given (TX1 on COM1 by default).
void queue_page(const char* text, int32_t record = 40, uint8_t port = 0) {
    _wtc* w = db_wtc_record();
    std::memset(w, 0, sizeof *w);
    w->dwc_comm_port = port;
    devicetest::put(w->dwc_data, int(sizeof w->dwc_data), "PIN2");
    devicetest::put(w->dwc_guon_table, int(sizeof w->dwc_guon_table), "5678");
    w->dwc_pid_or_pin = kNumericPager;
    w->dwc_baudrate = 512;
    std::strcpy(wtc_pending_text, text);
    std::strcpy(wtc_pending_node, "ROOM101");
    wtc_pending_record = record;
    wtc_pending_expect_return = 0;
    ASSERT_EQ(command_wtc(WtcAction::add, WtcCommand::VP, WtcProcess::BB, WtcProcess::BB, 77, 0),
              0);
}

// A terminal that refused a block once and then fell silent (its line went
// mid-page) failed the page with its line: the page is kept to go again and
// the transmitter's alert is raised, as for a terminal silent from the start.
// Only a terminal whose last answer was a refusal has refused the page.
TEST_F(TransmitterPaging, ATapPageIsJudgedByTheTerminalsLastAnswer) {
    using A = testsupport::FakeTapTerminal::Answer;
    std::vector<A> nak_then_silent(8, A::none);
    nak_then_silent[0] = A::nak_cr;
    std::vector<A> silent_then_nak(8, A::nak_cr);
    silent_then_nak[0] = A::none;
    struct Row {
        const char* name;
        std::vector<A> answers;
        int result;
        bool kept_and_alert;
    };
    const Row rows[] = {
        {"refused, then silent", nak_then_silent, 1, true},
        {"silent, then refused", silent_then_nak, 2, false},
        {"silent", std::vector<A>(8, A::none), 1, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        banner_free_hardware();
        kept_pages_reset();
        _hardware* d = serial("MOTOR TRNS");
        queue_page("HI");  // the paging command's record, current during the call
        const int alerts_before = int(queued("sA").size());
        testsupport::FakeTapTerminal terminal(pty);
        terminal.answer_by_default(A::ack_cr);
        terminal.script(r.answers);
        auto clock = push_clock(d, [&terminal] { return terminal.idle(); });
        EXPECT_EQ(send(d, "HI"), r.result);
        clock.reset();
        EXPECT_EQ(tap_texts(terminal.blocks()), std::vector<std::string>(6, "HI"));
        EXPECT_EQ(banner_pages_kept(40), r.kept_and_alert);
        EXPECT_EQ(int(queued("sA").size()) - alerts_before, r.kept_and_alert ? 1 : 0);
    }
    kept_pages_reset();
}

// The busy find that takes over the next page is the server's to answer;
// without a server nothing is found, and the page just sent must not be
// taken for the next one (it is still in the record buffer).
// With this node's banner process ids (77, 0), a call on TX1 (COM1) sends
// "FIRST" to a TAP terminal after `queue` has queued what the work queue
// holds: the texts of the blocks the terminal took, after its one log-off.
class PageTakeOver : public TransmitterPaging {
  protected:
    std::vector<std::string> call_sending_first(const std::function<void()>& queue) {
        EXPECT_EQ(talvik_get_head(), 0);
        wtc_format_pid(talvik_current_head->pid_text, int(sizeof talvik_current_head->pid_text),
                       77);
        string_copy_max(talvik_current_head->wpid_text, "0",
                        int(sizeof talvik_current_head->wpid_text));
        _hardware* d = serial("MOTOR TRNM");
        queue();
        testsupport::FakeTapTerminal terminal(pty);
        terminal.answer_by_default(testsupport::FakeTapTerminal::Answer::ack_cr);
        auto clock = push_clock(d, [&terminal] { return terminal.idle(); });
        EXPECT_EQ(send(d, "FIRST"), 0);
        EXPECT_EQ(terminal.logoffs(), 1);
        const std::vector<std::string> texts = tap_texts(terminal.blocks());
        clock.reset();
        talvik_free_head_and_close();
        return texts;
    }
};

// The busy find that takes over the next page is the server's to answer;
// without a server nothing is found, and the page just sent must not be
// taken for the next one (it is still in the record buffer).
TEST_F(PageTakeOver, AFindThatFindsNothingNeverSendsThePageAgain) {
    // The record buffer then holds a "VP" for this node.
    EXPECT_EQ(call_sending_first([] { queue_page("FIRST"); }),
              (std::vector<std::string>{"FIRST"}));
}

// A page for another transmitter of the node that the next-page look-up
// reaches is not sent through this call's terminal (its paging system may
// not reach that pager): the call ends with its own page, and the other is
// kept for the node loop, which routes it to its own transmitter.
TEST_F(PageTakeOver, APageForAnotherTransmitterIsNotTakenOverByTheCall) {
    EXPECT_EQ(call_sending_first([] {
                  queue_page("FOR TX2 ON COM3", 41, 2);
                  queue_page("FIRST");  // the record the call sends, the current one
              }),
              (std::vector<std::string>{"FIRST"}));
}

TEST_F(TransmitterPaging, AClosedTransmitterFailsAtOnceAndIsReopened) {
    _hardware* d = add(record("MOTOR TRNS", "ROOM101", "TX1"), 40);
    d->verify = 0;
    ASSERT_LT(d->port_handle, 0);
    testsupport::FakeTapTerminal terminal(pty);
    terminal.answer_by_default(testsupport::FakeTapTerminal::Answer::ack_cr);
    EXPECT_EQ(send(d, "HI"), 1);
    EXPECT_TRUE(logged("banner_send_page ERROR DEVICE IS NOT OPEN"));
    EXPECT_GE(d->port_handle, 0);
    EXPECT_EQ(terminal.prompts(), 0);
}

TEST_F(TransmitterPaging, SisterPageIsQueuedForTheOtherNode) {
    _hardware* own = add(record("MOTOR TRNS", "ROOM101", "TX1"), 40);
    _hardware* sister = add(record("TNPP      ", "ROOM202", "TX2"), 41);
    _hardware* asleep = add(record("POCSAG TRN", "ROOM303", "TX3"), 42);
    _hardware* elsewhere = add(record("JTECH TRN ", "ROOM404", "TX4"), 43);
    own->device_address = sister->device_address = asleep->device_address = 5;
    elsewhere->device_address = 6;
    for (_hardware* d : {sister, elsewhere}) {
        d->client_connected = 1;
        d->client_pid = 99;
        d->port_number = 3;
    }
    banner_send_sister_page(own, "HELLO", "PIN1", "1234", kTextPager, 80, 0, 1200, 0, 1, 2, 3, 77);
    const std::vector<_wtc> vp = queued("VP");
    ASSERT_EQ(vp.size(), 1u);
    EXPECT_EQ(std::string(vp[0].dwc_node_name, 7), "ROOM202");
    EXPECT_EQ(vp[0].dwc_record_num, 41);
    EXPECT_EQ(vp[0].dwc_expect_return, 80);  // where the page call reads its limit
    EXPECT_EQ(vp[0].dwc_comm_port, 3);
    EXPECT_EQ(vp[0].dwc_baudrate, 1200);
    EXPECT_EQ(vp[0].dwc_hard_recno, 77);
    EXPECT_STREQ(vp[0].dwc_msg_buffer, "HELLO");
    EXPECT_TRUE(logged("banner_send_sister_page client ROOM303 not active PIN=PIN1 (HELLO)"));
}

// ---- JTech ----

TEST_F(TransmitterPaging, JTechOutcomes) {
    struct Row {
        const char* name;
        std::string answers;  // one answer byte per write; none left: silence
        int result;
        int writes;
        const char* line;
    };
    const Row rows[] = {
        {"confirmed", "[", 0, 1, "PAGE OK"},
        {"asked again", "?[", 0, 2, "PAGE OK"},
        {"bad reply", "X", 1, 1, "PAGER BAD REPLY X"},
        {"silent", "", 1, 1, "NO TRANSMITTER RESPONSE"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        banner_free_hardware();
        _hardware* d = serial("JTECH TRN ");
        auto answers = std::make_shared<std::string>(r.answers);
        auto writes = std::make_shared<int>(0);
        testsupport::FakeTransmitter jtech(pty.device(), [answers, writes](std::string& unread) {
            std::string out;
            const size_t end = unread.find('}');
            if (end == std::string::npos) return out;
            unread.erase(0, end + 1);
            ++*writes;
            if (!answers->empty()) {
                out = answers->substr(0, 1);
                answers->erase(0, 1);
            }
            return out;
        });
        auto clock = push_clock(d, [&jtech] { return jtech.idle(); });
        const int before = count_logged(r.line);
        EXPECT_EQ(send(d, "{2 FIRE}"), r.result);
        clock.reset();
        EXPECT_EQ(*writes, r.writes);
        EXPECT_EQ(count_logged(r.line), before + 1);
    }
}

TEST_F(TransmitterPaging, JTechWaitsByPriorityBeforeReading) {
    root.write("home/tollgar/tgbanner.diagnostic.level", "LABEL=tgbanner\n");
    diagnostic_level_load("tgbanner", "");
    _hardware* d = serial("JTECH TRN ");
    testsupport::FakeTransmitter jtech(pty.device(), [](std::string& unread) {
        unread.clear();
        return std::string("[");
    });
    auto clock = push_clock(d, [&jtech] { return jtech.idle(); });
    EXPECT_EQ(send(d, "{2 FIRE}"), 0);
    diagnostic_level_load(nullptr, nullptr);
    EXPECT_TRUE(logged("banner_send_page {2 FIRE} at ROOM101 and waiting 3"));
    EXPECT_TRUE(logged("CONFIRMATION WAS ["));
}

// ---- POCSAG ----

// An encoder answering each frame with the next scripted reply (ACK once
// they run out) and a status query with a queue count.
testsupport::FakeTransmitter::Responder pocsag_encoder(
    std::shared_ptr<std::vector<std::string>> replies,
    std::shared_ptr<std::vector<std::string>> frames) {
    return [replies, frames](std::string& unread) {
        std::string out;
        for (;;) {
            const size_t eot = unread.find('\x04');
            if (eot == std::string::npos) return out;
            const std::string frame = unread.substr(0, eot + 1);
            unread.erase(0, eot + 1);
            if (frame == "\x01S?\x04") {
                out += "\x01\x06V1,0,1,0\x04";
                continue;
            }
            frames->push_back(frame);
            if (replies->empty()) {
                out += "\x01\x06V1,0,1,0\x04";
            } else {
                out += replies->front();
                replies->erase(replies->begin());
            }
        }
    };
}

TEST_F(TransmitterPaging, PocsagAcceptsRefusesAndSplits) {
    struct Row {
        const char* name;
        std::vector<std::string> replies;
        long pager;
        int limit;
        size_t length;
        int result;
        std::vector<size_t> pieces;
        const char* line;
    };
    const Row rows[] = {
        {"accepted", {}, kNumericPager, 0, 2, 0, {2}, "PAGE OK"},
        {"invalid capcode, then accepted",
         {"\x01\x15"
          "3\x04"},
         kNumericPager,
         0,
         2,
         0,
         {2, 2},
         "POCSAG PAGER NAK INVALID CAPCODE"},
        {"an answer in two reads", {"\x01\x06V1,"}, kNumericPager, 0, 2, 0, {2, 2}, "PAGE OK"},
        {"default limit", {}, kTextPager, 0, 300, 0, {249, 51}, "PAGE OK"},
        {"limit above 250", {}, kTextPager, 255, 300, 0, {250, 50}, "PAGE OK"},
        {"refused to the end",
         std::vector<std::string>(8,
                                  "\x01\x15"
                                  "8\x04"),
         kTextPager,
         0,
         2,
         1,
         {2, 2, 2, 2, 2, 2},
         "POCSAG PAGER NAK INVALID COMMAND FORMAT"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        banner_free_hardware();
        _hardware* d = serial("POCSAG TRN");
        auto replies = std::make_shared<std::vector<std::string>>(r.replies);
        auto frames = std::make_shared<std::vector<std::string>>();
        std::string text;
        for (size_t i = 0; i < r.length; ++i) text += char('a' + i % 26);
        const int before = count_logged(r.line);
        {
            testsupport::FakeTransmitter encoder(pty.device(), pocsag_encoder(replies, frames));
            auto clock = push_clock(d, [&encoder] { return encoder.idle(); });
            EXPECT_EQ(send(d, text, r.pager, r.limit), r.result);
        }  // the encoder's thread has ended: its frames are all in
        std::vector<size_t> sizes;
        for (const std::string& f : *frames) sizes.push_back(f.find('\x03') - f.find('\x02') - 1);
        EXPECT_EQ(sizes, r.pieces);
        EXPECT_GE(count_logged(r.line), before + 1);
    }
}

TEST_F(TransmitterPaging, PocsagInvalidPagerKindAnswersAtOnceWithoutReport) {
    _hardware* d = serial("POCSAG TRN");
    EXPECT_EQ(send(d, "HI", 313), 1);
    EXPECT_TRUE(logged("POCSAG INVALID DEVICE TYPE"));
    EXPECT_FALSE(logged("PAGE ERROR"));
    EXPECT_FALSE(logged("PAGE OK"));
}

// With the single page queue an encoder whose queue never empties (one page
// always waiting) fails the page after a minute, instead of holding paging
// and every later command for ever; an encoder that empties it goes on.
TEST_F(TransmitterPaging, PocsagSinglePageQueueWaitsAMinuteAtMost) {
    configure("BANNER_SINGLE_PAGE_QUEUE 1\n");
    transmitter_paging_reset();
    for (const bool stuck : {true, false}) {
        SCOPED_TRACE(stuck ? "stuck" : "emptying");
        banner_free_hardware();
        _hardware* d = serial("POCSAG TRN");
        auto queries = std::make_shared<int>(0);
        testsupport::FakeTransmitter encoder(pty.device(), [stuck, queries](std::string& unread) {
            std::string out;
            for (size_t end; (end = unread.find('\x04')) != std::string::npos;) {
                const bool query = unread.compare(0, 4, "\x01S?\x04") == 0;
                unread.erase(0, end + 1);
                if (query) ++*queries;
                const bool empty = !stuck && *queries >= 3;
                out += empty ? "\x01\x06V1,0,1,0\x04" : "\x01\x06V1,1,1,0\x04";
            }
            return out;
        });
        auto clock = push_clock(d, [&encoder] { return encoder.idle(); });
        const int before = count_logged("POCSAG PAGER QUEUE NOT EMPTY after 60 s");
        const int64_t start = platform::clock_monotonic_ms();
        EXPECT_EQ(send(d, "HI"), stuck ? 1 : 0);
        clock.reset();
        EXPECT_EQ(count_logged("POCSAG PAGER QUEUE NOT EMPTY after 60 s"),
                  before + (stuck ? 1 : 0));
        if (stuck) {
            EXPECT_GE(platform::clock_monotonic_ms() - start, 60'000);
            EXPECT_TRUE(logged("PAGE ERROR        PIN=PIN1"));
        }
    }
}

TEST_F(TransmitterPaging, PocsagStatusQuery) {
    _hardware* d = serial("POCSAG TRN");
    testsupport::FakeTransmitter encoder(pty.device(), [](std::string& unread) {
        std::string out;
        if (unread.find('\x04') != std::string::npos) out = "junk\x01\x06V2,4,1,0\x04";
        unread.clear();
        return out;
    });
    auto clock = push_clock(d, [&encoder] { return encoder.idle(); });
    EXPECT_EQ(POCSAGInitialize(d, 1), 4);
    EXPECT_TRUE(logged("POCSAG Query RESPONSE: junk"));
}

// ---- TNPP ----

// A TNPP terminal server: EOT to ENQ, ACK to blocks whose CRC is right (NAK
// otherwise, or to every block when refusing), ENQ to ENQ when asking back.
struct TnppPeer {
    bool refuse = false;
    bool ask_back = false;
    std::vector<std::string> blocks;
    testsupport::FakeTransmitter::Responder responder() {
        return [this](std::string& unread) {
            std::string out;
            for (;;) {
                if (!unread.empty() && unread[0] == '\x05') {
                    unread.erase(0, 1);
                    out += ask_back ? "\x05" : "\x04";
                    continue;
                }
                if (!unread.empty() && unread[0] == '\x04') {
                    unread.erase(0, 1);
                    continue;
                }
                const size_t etx = unread.find('\x03');
                if (etx == std::string::npos || unread.size() < etx + 3) return out;
                const std::string block = unread.substr(0, etx + 3);
                unread.erase(0, etx + 3);
                blocks.push_back(block);
                const bool good = with_crc(block.substr(0, etx + 1)) == block;
                out += good && !(refuse && blocks.size() > 1) ? "\x06" : "\x15";
            }
        };
    }
};

class TnppPaging : public TransmitterPaging {
  protected:
    // A TNPP transmitter on a loopback terminal server, connected, with the peer.
    _hardware* tnpp(TnppPeer& peer) {
        _hardware* d = add(record("TNPP      ", "ROOM101", "TX1"), 40);
        d->verify = 0;
        std::strcpy(d->ip_address, "127.0.0.1");
        d->ip_port = std::atoi(server.port().c_str());
        server.start_listening();
        EXPECT_GE(BannerOpenPort(d, 1), 0);
        const int fd = server.accept_connection(5000);
        EXPECT_GE(fd, 0);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        fake = std::make_unique<testsupport::FakeTransmitter>(fd, peer.responder(), true);
        pusher = push_clock(d, [this] { return fake->idle(); });
        return d;
    }
    void TearDown() override {
        pusher.reset();
        fake.reset();
        TransmitterPaging::TearDown();
    }
    enginetest::RefusingPort server;
    std::unique_ptr<testsupport::FakeTransmitter> fake;
    std::unique_ptr<testsupport::ClockDriver> pusher;
};

TEST_F(TnppPaging, APageGoesAfterTheLinkStart) {
    TnppPeer peer;
    _hardware* d = tnpp(peer);
    EXPECT_EQ(
        banner_send_page(d, "HELLO", "PIN1", "FROM1", "1234", kNumericPager, 0, 512, 1, 2, 5, 0),
        0);
    ASSERT_EQ(peer.blocks.size(), 2u);
    EXPECT_EQ(peer.blocks[0], std::string("\x01"
                                          "000000C00200\x02\x03\x5D\x02",
                                          17));
    EXPECT_EQ(peer.blocks[1], with_crc("\x01"
                                       "290409C00201\x02"
                                       "APNABA00001234HELLO\x03"));
    EXPECT_TRUE(logged("PAGE OK           PIN=PIN1 FROMPIN=FROM1 ID=1234 (HELLO)"));
    EXPECT_GE(d->port_handle, 0);  // the link stays up
}

TEST_F(TnppPaging, SerialNumberRunsFromFFBackToOne) {
    TnppPeer peer;
    _hardware* d = tnpp(peer);
    const std::string text(256, 'x');
    EXPECT_EQ(
        banner_send_page(d, text.c_str(), "PIN1", "", "1234", kNumericPager, 2, 512, 0, 0, 0, 0),
        0);
    ASSERT_EQ(peer.blocks.size(), 257u);  // the initial block and one per character
    EXPECT_EQ(peer.blocks[1].substr(11, 2), "01");
    EXPECT_EQ(peer.blocks[255].substr(11, 2), "FF");
    EXPECT_EQ(peer.blocks[256].substr(11, 2), "01");
}

TEST_F(TnppPaging, UnansweredBlocksAreNotWrittenAgain) {
    TnppPeer peer;
    peer.refuse = true;
    _hardware* d = tnpp(peer);
    EXPECT_EQ(banner_send_page(d, "HI", "PIN1", "", "1234", kNumericPager, 0, 512, 0, 0, 0, 0), 1);
    EXPECT_EQ(peer.blocks.size(), 2u);
    EXPECT_TRUE(logged("TNPP IDPAGE NAK retry="));
    EXPECT_TRUE(logged("banner_send_page MAX_RETRY REACHED HI, PIN1, 1234"));
    EXPECT_TRUE(logged("PAGE ERROR        PIN=PIN1"));
}

TEST_F(TnppPaging, APeerThatOnlyAsksBackEndsTheLinkStart) {
    TnppPeer peer;
    peer.ask_back = true;
    _hardware* d = tnpp(peer);
    EXPECT_EQ(banner_send_page(d, "HI", "PIN1", "", "1234", kNumericPager, 0, 512, 0, 0, 0, 0), 1);
    EXPECT_EQ(count_logged("banner_send_page ENQ received sending EOT"), 6);
    EXPECT_TRUE(peer.blocks.empty());
}

TEST_F(TnppPaging, OverlongKeysAreRefused) {
    configure("TNPP_SOURCE 12345678901234567890\n");
    TnppPeer peer;
    _hardware* d = tnpp(peer);
    EXPECT_EQ(banner_send_page(d, "HI", "PIN1", "", "1234", kNumericPager, 0, 512, 0, 0, 0, 0), 1);
    EXPECT_TRUE(logged("TNPP_SOURCE or TNPP_TRANSPARENCY too long"));
    EXPECT_TRUE(peer.blocks.empty());
}

// After queuing a page for the SNPP daemon "tgsnpp.<n>", the engine finds
// that daemon by its name and wakes it with SIGINT; without one it logs that
// the wake-up could not be delivered.
TEST_F(TransmitterPaging, TheSnppDaemonIsFoundByNameAndWoken) {
    struct Lookups {
        Lookups() { SystemProcessLookupsEnable(1); }
        ~Lookups() { SystemProcessLookupsEnable(0); }
    } server_side;
    const testsupport::OnlyStandInsSeen only_this_tests_daemon;
    // The daemon's number: this test's own, so that a server another test
    // runs beside it (whose look-ups see every process) never finds it.
    const int number = int(::getpid());
    {
        const std::string folder = platform::rooted("/home/tollgar");
        testsupport::StandInProcess daemon(folder, "tgsnpp." + std::to_string(number));
        ASSERT_TRUE(daemon.said("ready"));
        WakeUpTGSNPP(number);
        EXPECT_TRUE(daemon.said("woke"));
        EXPECT_FALSE(logged("WakeUpTGSNPP() unable to deliver wakeup"));
    }
    WakeUpTGSNPP(number + 1);
    EXPECT_TRUE(logged("WakeUpTGSNPP() unable to deliver wakeup to pid=0 virtual_pid=" +
                       std::to_string(number + 1)));
}

TEST_F(TransmitterPaging, DialOutPortOfANode) {
    add(record("DIAL OUT  ", "server__bclient", "MODEM"), 50)->port_number = 0;
    add(record("DIAL OUT  ", "ROOM202", "MODEM2"), 51)->port_number = 4;
    EXPECT_EQ(BannerDialOutPort("ROOM202"), 4);
    EXPECT_EQ(BannerDialOutPort("ROOM101"), -1);
    std::strcpy(tio_server_node_name, "ROOM909");
    EXPECT_EQ(BannerDialOutPort("ROOM909"), 0);  // the first port counts
}

}  // namespace
