// The serial sign drivers (HX, Prolite, RCD, Daktronics, Sunrise): golden
// frames worked out by hand from the protocols, tables of translation cases,
// and the replies of fake signs on the device end of COM1 (a pty pair).
// The fake clock moves when a driver paces its writes or waits out a silent
// sign, once the fake sign has answered (a ClockDriver).
//
// Divisions: the fixture; HX; Prolite; a write on a closed port and the
// line's pacing, every family; RCD and Daktronics; the longest alert on
// each family; Sunrise.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "database/tables/system/wtc.h"
#include "devices/sign_markup.h"
#include "drivers/signs/cree_sign.h"
#include "drivers/signs/hx_sign.h"
#include "drivers/signs/prolite_sign.h"
#include "drivers/signs/sign_driver_support.h"
#include "drivers/signs/sunrise_sign.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/display/display_batch.h"
#include "engine/display/display_command.h"
#include "engine/node/port_checks.h"
#include "engine/state/banner_config.h"
#include "engine/ports/device_ports.h"
#include "engine/state/device_drivers.h"
#include "foundation/serial.h"
#include "platform/clock.h"
#include "tests/drivers/drivers_fixture.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_serial_sign.h"
#include "tests/support/sign_protocols.h"

namespace {

using testsupport::FakeSerialSign;

const std::string SOH = "\x01", STX = "\x02", ETX = "\x03", EOT = "\x04", ESC = "\x1b";
const std::string NUL5(5, '\0');

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += char(b);
    return s;
}

// The clock argument of ESC T: 14:05 on Saturday 9 March 2024.
const std::string kClock = ESC + "T" + "02:05 pm 1405 20240309";

class SerialSigns : public driverstest::DriversTest {
  protected:
    void SetUp() override {
        DriversTest::SetUp();
        hx_sign_reset();
        prolite_sign_reset();
        cree_sign_reset();
        platform::clock_set_fake(1700000000);
        set_run("", 0);
    }
    void TearDown() override {
        prolite_sign_reset();
        DriversTest::TearDown();
    }
    // A sign of the kind on COM1, open, at an address.
    _hardware* sign(const char* kind, int address, bool verify = false) {
        _hardware* d = add(devicetest::record(kind, "ROOM101", "LOBBY"), 7);
        d->device_address = address;
        d->verify = 0;  // the opening's own check of the sign is not under test here
        EXPECT_GE(BannerOpenPort(d, 1), 0);
        d->verify = verify ? 1 : 0;
        return d;
    }
    // What the next deliveries run, as a display record hands it to the
    // family (the work queue's record is left as it is: no driver reads it).
    void set_run(const char* sequence, int sound) {
        run_sequence_ = sequence;
        run_ = SignRun{run_sequence_.c_str(), sound};
    }
    std::string run_sequence_;
    SignRun run_;
    // The system alerts queued with a name, in order.
    std::vector<std::string> alerts_named() {
        std::vector<std::string> out;
        for (const _wtc& w : queued("sA")) out.push_back(w.dwc_msg_buffer);
        return out;
    }
    // A markup text as the HX sign given, a Prolite, a Sunrise and an RCD
    // sign translate it (the RCD frame after its head, without a run).
    std::vector<std::string> translations(_hardware* hx, const std::string& markup) {
        _hardware* pro = add(devicetest::record("PROL TCII ", "ROOM101", "PRO"), 8);
        _hardware* rcd = add(devicetest::record("RC8196    ", "ROOM101", "RCD"), 9);
        _hardware* exl = add(devicetest::record("EXL-3000  ", "ROOM101", "EXL"), 10);
        std::vector<std::string> out(4);
        EXPECT_EQ(HXConvertText(hx, markup.c_str(), out[0], 6000), 1);
        EXPECT_EQ(ProliteConvertText(pro, markup.c_str(), out[1], 6000), 1);
        EXPECT_EQ(SunriseConvertText(exl, markup.c_str(), out[2], 6000), 1);
        set_run("", 0);
        EXPECT_EQ(CreeBuildFrame(rcd, markup.c_str(), out[3], 6000, 0, 0, run_), 1);
        out[3] = out[3].size() > 7 ? out[3].substr(7) : "";
        return out;
    }
    static constexpr const char* kSignAlert = "SYSTEM ALERT SIGN             ";
    static constexpr const char* kClearAlert = "SYSTEM ALERT CLEAR            ";
    FakeSerialSign::Splitter hx_split = FakeSerialSign::ends_with_any({EOT});
    FakeSerialSign::Splitter line_split = FakeSerialSign::ends_with_any({"\r\n"});
};

// ---------------------------------------------------------------- HX

TEST_F(SerialSigns, HXSlotTextAndRunSequenceGolden) {
    _hardware* d = sign(" HX", 0x1A);
    FakeSerialSign hx(pty.device(), hx_split, [](const std::string&) { return EOT; });
    testsupport::ClockDriver clock([&] { return hx.idle(); });
    set_run("0", 0);
    EXPECT_EQ(send_to_hx_device(d, "HI", 0, 0x04, 2, run_), 0);
    ASSERT_TRUE(hx.wait_frames(2));
    EXPECT_EQ(hx.bytes(), NUL5 + SOH + "FF1A" + STX + "AAI27F00000000HI" + ETX + "0390" + EOT +
                              NUL5 + SOH + "FF1A" + STX + "WFFA" + ETX + "0129" + EOT);
    EXPECT_EQ(HXChecksum(STX + "RF"), "009D");
}

// A text alone (the node's batches): the page goes, answered, and no run
// sequence after it; the record that runs the set writes its own (the mark
// means nothing to a run sequence).
TEST_F(SerialSigns, HXTextAloneWritesThePageAndNoRunSequence) {
    _hardware* d = sign(" HX", 0x1A);
    FakeSerialSign hx(pty.device(), hx_split, [](const std::string&) { return EOT; });
    testsupport::ClockDriver clock([&] { return hx.idle(); });
    set_run("0", 0);
    EXPECT_EQ(send_to_hx_device(d, "HI", 0, kDeliverMessage | kDeliverTextAlone, 2, run_), 0);
    EXPECT_EQ(send_to_hx_device(d, "", 0, kDeliverSequence | kDeliverTextAlone, 2, run_), 0);
    ASSERT_TRUE(hx.wait_frames(2));
    EXPECT_EQ(hx.bytes(), NUL5 + SOH + "FF1A" + STX + "AAI27F00000000HI" + ETX + "0390" + EOT +
                              NUL5 + SOH + "FF1A" + STX + "WFFA" + ETX + "0129" + EOT);
}

TEST_F(SerialSigns, HXFramesAddressesAndSequences) {
    _hardware* d = sign(" HX", -1);
    d->slot_count = 24;
    // An empty address frames "00" and is kept as 0; above 255 no address.
    EXPECT_EQ(hx_frame(d, "RF"), SOH + "FF00" + STX + "RF" + ETX + "009D" + EOT);
    EXPECT_EQ(d->device_address, 0);
    d->device_address = 300;
    EXPECT_EQ(hx_frame(d, "RF"), SOH + STX + "RF" + ETX + "009D" + EOT);
    // Mode letter of the first ESC M, raw speed of the first ESC s; ESC B gone.
    const struct {
        int slot;
        std::string text, body;
    } pages[] = {
        {0, "HI", "AAI27F00000000HI"},
        {2, ESC + "M!" + ESC + "s5" + ESC + "BRFIRE" + ESC + "M#", "ACC527F00000000FIRE"},
        {1, ESC + "MG" + "X", "AB27F00000000X"},  // Pause has no HX letter
        {0, "A" + ESC + "M", "AAI27F00000000A"},  // a cut code at the end
    };
    for (const auto& p : pages) {
        std::string body;
        ASSERT_TRUE(hx_page_body(d, p.slot, p.text.c_str(), body)) << p.text;
        EXPECT_EQ(body, p.body) << p.text;
    }
    // Font and colour bytes count as signed: 256 less per such byte.
    EXPECT_EQ(HXChecksum(STX + "\xFD" "D"), "0046");  // 2 + (0xFD - 256) + 0x44 + 3
}

TEST_F(SerialSigns, HXTranslationTable) {
    _hardware* d = sign(" HX", 1);
    const struct {
        std::string in, out;
        int result;
    } cases[] = {
        {"HELLO  ", "HELLO", 1},  // trailing blanks go
        {ESC + "CA" + ESC + "CG" + ESC + "CM" + ESC + "CY" + ESC + "CL" + ESC + "CO" + ESC + "CK" +
             ESC + "CZ",
         "\xFD" "H" "\xFD" "E" "\xFD" "J" "\xFD" "F" "\xFD" "C" " " "\xFD" "D", 1},
        {ESC + "F1" + ESC + "F5" + ESC + "F6" + ESC + "FF" + ESC + "FM" + ESC + "FO" + ESC + "FZ",
         "\xFE" "B" "\xFE" "E" "\xFE" "O" "\xFE" "S" "\xFE" "T" "\xFE" "F", 1},
        {ESC + "J0" + ESC + "J1" + ESC + "J7", "\xFF" "1" "\xFF" "2" "\xFF" "3", 1},
        {ESC + "s1" + ESC + "s4" + ESC + "s8" + ESC + "s9", "034", 1},
        {ESC + "M$" + ESC + "d" + ESC + "t", "E\xFA" "E\xFA" "D", 1},
        {"A\x7F\xC4\rB", "A*AB", 1},  // a letter beyond ASCII as its nearest ASCII
        {ESC + "X" + ESC + "G" + "\x05LOGO\rZ" + ESC + "L12" + ESC + "Bx" + ESC + "xy" + "!",
         "X: LOGOZ!", 1},
        {"AB" + ESC + "Q1CD", "AB", 1},
        {"AB" + ESC + "RCD", " ", 1},  // the reset leaves one blank
        {"AB" + ESC + "cCD", "ABCD", 0},
        {"AB" + ESC, "AB", 1},                         // a stray ESC at the end
        {"AB" + ESC + "T02:05", "AB", 1},              // a cut clock argument
        {kClock + "X", "WA20240309140500" "6" "X", 1},  // Saturday
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(HXConvertText(d, c.in.c_str(), out, 6000), c.result) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
    // A sum past 0xFFFF keeps its low 16 bits: four digits still.
    std::string big(1000, '~');
    EXPECT_EQ(HXChecksum(STX + big), "EC35");  // 2 + 126000 + 3 = 0x1EC35
}

TEST_F(SerialSigns, HXRepliesAndFailures) {
    _hardware* d = sign(" HX", 1);
    FakeSerialSign hx(pty.device(), hx_split, [](const std::string&) { return EOT; });
    testsupport::ClockDriver clock([&] { return hx.idle(); });
    set_run("01", 0);
    // A page text the sign does not take, by silence or "JJJJ", is no
    // delivery: the sign is reported not connected (its port closed for a
    // reopen) with its system alert, and the delivery fails. The reopen
    // says nothing of the sign behind the port: the alert stays raised (no
    // clear, no second alert) until the sign answers.
    const std::string page = NUL5 + hx_frame(d, "AAI27F00000000HI");
    const struct {
        const char* answer;
        const char* logged;
    } refusals[] = {{"", "hx_read_response() Timeout"},
                    {"JJJJ", "send_data_to_hx() Error response 'JJJJ'"}};
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.logged);
        const std::string reply = r.answer;
        hx.answer_with([reply](const std::string&) { return reply; });
        const size_t sent = hx.bytes().size();
        const int lines = enginetest::count_logged(r.logged);
        EXPECT_EQ(send_to_hx_device(d, "HI", 0, 0x04, 2, run_), -1);
        EXPECT_EQ(enginetest::count_logged(r.logged), lines + 1);
        EXPECT_LT(d->port_handle, 0);
        EXPECT_EQ(alerts_named(), std::vector<std::string>{kSignAlert});
        EXPECT_EQ(hx.bytes().substr(sent), page);  // no run frame after the refused page
        ASSERT_GE(BannerOpenPort(d, 1), 0);
        EXPECT_EQ(alerts_named(), std::vector<std::string>{kSignAlert});
    }
    // Its answer, and only that, clears it.
    hx.answer_with([](const std::string&) { return EOT; });
    EXPECT_EQ(send_to_hx_device(d, "HI", 0, 0x04, 2, run_), 0);
    EXPECT_EQ(alerts_named(), (std::vector<std::string>{kSignAlert, kClearAlert}));
    // "JJJJ": accepted by the verification (flag 1), refused otherwise.
    hx.answer_with([](const std::string&) { return std::string("JJJJ"); });
    send_to_hx_device(d, "", 0, 0x10, 3, run_);
    EXPECT_EQ(send_data_to_hx(d, "", 1, 3), 0);
    send_to_hx_device(d, "", 0, 0x10, 3, run_);
    EXPECT_EQ(send_data_to_hx(d, "", 0, 3), 1);
    EXPECT_TRUE(enginetest::logged("send_data_to_hx() Error response 'JJJJ'"));
    EXPECT_GE(d->port_handle, 0);
    // In report mode 2 a refusal closes the port and raises the alert.
    send_to_hx_device(d, "", 0, 0x10, 3, run_);
    EXPECT_EQ(send_data_to_hx(d, "", 0, 2), 1);
    EXPECT_LT(d->port_handle, 0);
    EXPECT_EQ(alerts_named(), (std::vector<std::string>{kSignAlert, kClearAlert, kSignAlert}));
    // A closed port: nothing built or sent.
    const size_t before = hx.bytes().size();
    EXPECT_EQ(send_to_hx_device(d, "HI", 0, 0x04, 2, run_), -1);
    EXPECT_EQ(hx.bytes().size(), before);
}

// A sign that took every frame answers each with EOT, also the frames whose
// answers the driver does not read (run sequence, clear, clock, reset). When
// it then stops answering, its first page goes unanswered: what the earlier
// frames' answers left on the line is no answer to it. The sign is flagged
// (port closed, alert raised) at once. Answering again, it is cleared by its
// first answered frame, once: later good frames send nothing more.
TEST_F(SerialSigns, HXSignThatStopsAnsweringIsFlaggedAtItsFirstPageAndClearedByItsNext) {
    _hardware* d = sign(" HX", 1);
    FakeSerialSign hx(pty.device(), hx_split, [](const std::string&) { return EOT; });
    testsupport::ClockDriver clock([&] { return hx.idle(); });
    set_run("0", 0);
    EXPECT_EQ(send_to_hx_device(d, "FIRE", 0, 0x04, 2, run_), 0);
    EXPECT_EQ(send_to_hx_device(d, "", 0, 0x08, 2, run_), 0);
    EXPECT_EQ(send_to_hx_device(d, "", 0, 0x02, 2, run_), 0);
    EXPECT_EQ(send_to_hx_device(d, kClock.c_str(), 0, 0, 2, run_), 0);
    EXPECT_EQ(send_to_hx_device(d, "", 0, 0x10, 2, run_), 0);
    ASSERT_TRUE(hx.wait_frames(7));
    EXPECT_TRUE(testsupport::eventually([&] { return hx.idle(); }));
    EXPECT_TRUE(alerts_named().empty());

    hx.answer_with([](const std::string&) { return std::string(); });
    EXPECT_EQ(send_to_hx_device(d, "LOCKDOWN", 0, 0x04, 2, run_), -1);
    EXPECT_LT(d->port_handle, 0);
    EXPECT_EQ(alerts_named(), std::vector<std::string>{kSignAlert});

    // Answering again. The port is opened without the open's own clear, as
    // a device loaded from a record in trouble is, so that only the answer
    // clears it.
    hx.answer_with([](const std::string&) { return EOT; });
    char name[16];
    d->port_handle = commport_open(d->port_number, name);
    ASSERT_GE(d->port_handle, 0);
    EXPECT_EQ(send_to_hx_device(d, "LOCKDOWN", 0, 0x04, 2, run_), 0);
    EXPECT_EQ(send_to_hx_device(d, "LOCKDOWN", 0, 0x04, 2, run_), 0);
    EXPECT_EQ(alerts_named(), (std::vector<std::string>{kSignAlert, kClearAlert}));
}

// A sign that takes the page but refuses the frame that runs it (JJJJ: a
// checksum the line garbled) runs what it ran before: the alert is not
// shown. So a run sequence, and each frame of a clear, is read as a page
// is: refused or unanswered, in report mode 2 the sign is reported not
// connected (its port closed for the reopen, which shows it everything
// again) and the delivery fails; a clear that did not clear is no success.
TEST_F(SerialSigns, HXRunSequenceOrClearTheSignRefusesIsNoDelivery) {
    _hardware* d = sign(" HX", 0x1A);
    const auto refusing = [](const char* body_start) {
        return [body_start](const std::string& frame) {
            return frame.find(std::string(STX) + body_start) != std::string::npos ? std::string("JJJJ")
                                                                                  : EOT;
        };
    };
    FakeSerialSign hx(pty.device(), hx_split, refusing("WFF"));
    testsupport::ClockDriver clock([&] { return hx.idle(); });
    set_run("0", 0);
    // The server is left showing the sign in trouble: the last alert it was
    // told of is the sign's (an answered frame before the refused one may
    // have cleared an earlier one), and the reopen tells it nothing more.
    const auto in_trouble = [&] {
        const std::vector<std::string> named = alerts_named();
        return !named.empty() && named.back() == kSignAlert;
    };
    const struct {
        const char* refused;
        int flags;
    } cases[] = {{"WFF", kDeliverMessage}, {"WFF", kDeliverSequence}, {"AA", kDeliverClear},
                 {"WFF", kDeliverClear}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.refused) + " " + std::to_string(c.flags));
        hx.answer_with(refusing(c.refused));
        EXPECT_EQ(send_to_hx_device(d, "FIRE", 0, c.flags, 2, run_), -1);
        EXPECT_LT(d->port_handle, 0);
        EXPECT_TRUE(in_trouble());
        const size_t told = alerts_named().size();
        ASSERT_GE(BannerOpenPort(d, 1), 0);
        EXPECT_EQ(alerts_named().size(), told);
    }
    // Taken, every frame: delivered, and the sign out of trouble.
    hx.answer_with([](const std::string&) { return EOT; });
    for (const int flags : {kDeliverMessage, kDeliverSequence, kDeliverClear})
        EXPECT_EQ(send_to_hx_device(d, "FIRE", 0, flags, 2, run_), 0);
    EXPECT_GE(d->port_handle, 0);
    EXPECT_EQ(alerts_named().back(), kClearAlert);
}

TEST_F(SerialSigns, HXClearResetRawAndConfigure) {
    _hardware* d = sign(" HX", 2);
    FakeSerialSign hx(pty.device(), hx_split, [](const std::string&) { return EOT; });
    testsupport::ClockDriver clock([&] { return hx.idle(); });
    EXPECT_EQ(send_to_hx_device(d, "", 0, 0x02, 2, run_), 0);
    EXPECT_EQ(send_to_hx_device(d, "", 0, 0x10, 3, run_), 0);
    EXPECT_EQ(send_to_hx_device(d, kClock.c_str(), 0, 0, 2, run_), 0);
    // ESC c: nothing is sent.
    EXPECT_EQ(send_to_hx_device(d, (ESC + "c").c_str(), 0, 0x04, 2, run_), -1);
    EXPECT_EQ(send_to_hx_device(d, (ESC + "c").c_str(), 0, 0x02, 2, run_), -1);
    // ESC R: the whole frame, head included, is one blank.
    EXPECT_EQ(send_to_hx_device(d, ("AB" + ESC + "RCD").c_str(), 0, 0, 2, run_), 0);
    ASSERT_TRUE(hx.wait_frames(5));
    const auto f = hx.frames();
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0], NUL5 + hx_frame(d, "AAI27F00000000"));
    EXPECT_EQ(f[1], NUL5 + hx_frame(d, "WFFA"));
    EXPECT_EQ(f[2], NUL5 + hx_frame(d, "RF"));
    EXPECT_EQ(f[3], NUL5 + hx_frame(d, "WA202403091405006"));
    EXPECT_EQ(f[4], NUL5 + " " + ETX + "0003" + EOT);
}

// Every control byte but CR and ESC means nothing in markup: each translator
// drops them, so no SOH, STX, ETX or EOT of a text reaches a frame. CR keeps
// its meaning (the RCD sign's new line; ignored by the others).
TEST_F(SerialSigns, ControlBytesOfATextReachNoTranslatedFrame) {
    std::string noisy = "A";
    for (int c = 1; c < 0x20; ++c)
        if (c != 0x0D && c != 0x1B) noisy += char(c);
    noisy += "B\rC";
    EXPECT_EQ(translations(sign(" HX", 1), noisy),
              (std::vector<std::string>{"ABC", "ABC", "ABC", "AB\rC"}));
}

// A graphic of the text as the formatting writes it in markup: ESC G, the
// pair's byte (1 or 2), the graphic's text and CR. These signs show the
// graphic's text alone: neither the pair's byte (an SOH or STX inside a
// frame) nor a letter beyond ASCII as its raw byte reaches a frame. The HX
// sign on COM1 takes the page and shows the text.
TEST_F(SerialSigns, AGraphicOfTheTextReachesEachFrameAsItsTextAlone) {
    const std::string markup = "FIRE " + ESC + "G" + "\x01" + "EXIT \xC9" + "\r" + " NOW";
    _hardware* hx = sign(" HX", 0x1A);
    // The CR that ends the argument: the RCD sign's new line.
    EXPECT_EQ(translations(hx, markup),
              (std::vector<std::string>{"FIRE EXIT E NOW", "FIRE EXIT <EB> NOW", "FIRE EXIT E NOW",
                                        "FIRE EXIT E\r NOW"}));

    testsupport::SignProtocol protocol(testsupport::SignProtocol::Family::hx, 0x1A);
    FakeSerialSign sign_end(pty.device(), protocol.splitter(), protocol.responder());
    testsupport::ClockDriver clock([&] { return sign_end.idle(); });
    set_run("0", 0);
    EXPECT_EQ(send_to_hx_device(hx, markup.c_str(), 0, kDeliverMessage, 2, run_), 0);
    EXPECT_TRUE(testsupport::eventually([&] { return protocol.shows("FIRE EXIT E NOW"); }));
    EXPECT_TRUE(protocol.faults().empty()) << testing::PrintToString(protocol.faults());
    EXPECT_GE(hx->port_handle, 0);
}

// A graphic of accented letters at the end of a long text: a Prolite sign
// writes each such letter as a code of several bytes, so the argument's 19
// letters can be five times as long as the room the frame keeps after its
// text. Each family stops at its frame's limit, on a whole letter.
TEST_F(SerialSigns, AnAccentedGraphicAtTheFramesEndStaysWithinTheFrame) {
    const std::string markup = std::string(39, 'A') + ESC + "G" + "\x01" + std::string(18, '\xC9') + "\r";
    _hardware* hx = sign(" HX", 1);
    _hardware* pro = add(devicetest::record("PROL TCII ", "ROOM101", "PRO"), 8);
    _hardware* exl = add(devicetest::record("EXL-3000  ", "ROOM101", "EXL"), 10);
    const int size = 60;  // the loops' limit is 40: 39 letters leave room for one more
    std::string frame;
    HXConvertText(hx, markup.c_str(), frame, size);
    EXPECT_EQ(frame, std::string(39, 'A') + "E");
    frame.clear();
    ProliteConvertText(pro, markup.c_str(), frame, size);
    EXPECT_EQ(frame, std::string(39, 'A') + sign_extended_prolite(0xC9));
    EXPECT_LE(frame.size(), size_t(size));
    frame.clear();
    SunriseConvertText(exl, markup.c_str(), frame, size);
    EXPECT_EQ(frame.substr(frame.size() - 40), std::string(39, 'A') + "E");
    EXPECT_LE(frame.size(), size_t(size));
}

// ---------------------------------------------------------------- Prolite

TEST_F(SerialSigns, ProliteOrdinaryModeGoldenWithReplies) {
    _hardware* d = sign("PROL TCII ", 5, true);
    FakeSerialSign pro(pty.device(), line_split,
                       [](const std::string&) { return std::string("<ID05>S\r\n"); });
    testsupport::ClockDriver clock([&] { return pro.idle(); });
    set_run("0", 0);
    EXPECT_EQ(send_to_prolite_device(d, "HELLO", 0, 0x04, 2, run_), 0);
    EXPECT_EQ(pro.frames(), (std::vector<std::string>{"<ID05><PA>HELLO<FZ>A\r\n", "<ID05><RPA>\r\n"}));
    // The clock, as raw data: not addressed, no reply read.
    EXPECT_EQ(send_to_prolite_device(d, kClock.c_str(), 0, 0, 2, run_), 0);
    ASSERT_TRUE(pro.wait_frames(3));
    EXPECT_EQ(pro.frames()[2], "<T2024030961405000>\r\n");
}

TEST_F(SerialSigns, ProlitePageChainsAndRunGroups) {
    _hardware* d = sign("PROL TCII ", -1);
    FakeSerialSign pro(pty.device(), line_split, nullptr);
    testsupport::ClockDriver clock([&] { return pro.idle(); });
    // Ordinary mode: pages A and C linked in a ring, then A runs.
    hardware_set_slot_line(d, 2, "THIRD");
    set_run("02", 0);
    EXPECT_EQ(send_to_prolite_device(d, "FIRST", 0, 0x04, 2, run_), 0);
    // Run-group mode with the sound field 2: "Y" then the page letters.
    ProliteSetRunGroupMode(1);
    set_run("02", 2);
    EXPECT_EQ(send_to_prolite_device(d, "NEW", 1, 0x04, 2, run_), 0);
    EXPECT_EQ(send_to_prolite_device(d, "GONE", 0, 0x02, 2, run_), 0);
    ASSERT_TRUE(pro.wait_frames(7));
    EXPECT_EQ(pro.frames(),
              (std::vector<std::string>{"<ID00><PA>FIRST<FZ>C\r\n", "<ID00><PC>THIRD<FZ>A\r\n",
                                        "<ID00><RPA>\r\n", "<ID00><PB>NEW\r\n",
                                        "<ID00><RG>YAC\r\n", "<ID00><PA>GONE\r\n",
                                        "<ID00><RG>A\r\n"}));
    EXPECT_STREQ(hardware_slot_line(d, 0), "FIRST");
    EXPECT_TRUE(enginetest::logged("ProliteSetRunGroupMode 1"));
}

TEST_F(SerialSigns, ProliteKeysReadWithTheEngineSwitchesReachTheSign) {
    // The run-group key is the Prolite row's own: read when the engine reads
    // its switches, it changes the frames a new message makes.
    configure("PROLITE_RUN_GROUP_MODE 1\n");
    banner_load_config();
    _hardware* d = sign("PROL TCII ", -1);
    FakeSerialSign pro(pty.device(), line_split, nullptr);
    testsupport::ClockDriver clock([&] { return pro.idle(); });
    set_run("02", 2);
    EXPECT_EQ(send_to_prolite_device(d, "NEW", 1, 0x04, 2, run_), 0);
    ASSERT_TRUE(pro.wait_frames(2));
    EXPECT_EQ(pro.frames(), (std::vector<std::string>{"<ID00><PB>NEW\r\n", "<ID00><RG>YAC\r\n"}));
    // A file without the key leaves the mode as it was set.
    configure("");
    banner_load_config();
    EXPECT_EQ(ProliteGetRunGroupMode(), 1);
}

TEST_F(SerialSigns, ProliteClockOfTheExtendedKinds) {
    // The fixture's own keys stay: COM1 is the pty, never the host's port.
    configure("PROLITE_EXTENDED_TIMESET 1\n");
    _hardware* d = sign("PRXP 2020 ", 3);
    d->clock_format = 1;
    std::string frame = "<ID00>";
    ProliteConvertText(d, kClock.c_str(), frame, 6000);
    EXPECT_EQ(frame, "<T20240309614050011>");  // pm, then the 24-hour format
}

TEST_F(SerialSigns, ProliteTranslationTable) {
    _hardware* tc = sign("PROL TCII ", 1);
    const struct {
        std::string in, out;
        int result;
    } cases[] = {
        {ESC + "CG" + ESC + "BR" + ESC + "CG" + ESC + "FO" + ESC + "CG" + ESC + "BY" + ESC + "CG",
         "<CM><CU><CS><CT>", 1},
        {ESC + "FQ" + ESC + "BG" + ESC + "CY" + ESC + "CR" + ESC + "BR" + ESC + "CL",
         "<CW><CZ><CX>", 1},
        {ESC + "CA" + ESC + "CD" + ESC + "CO" + ESC + "CP" + ESC + "CK" + ESC + "Cz",
         "<CF><CP><CD><CC><CC>", 1},
        {ESC + "FB" + "X" + ESC + "F1" + ESC + "F3" + ESC + "F5", "<SB>X<SJ><SA>", 1},
        {ESC + "M%" + "A" + ESC + "M%" + "B" + ESC + "M!" + "C", "<SA><FG>AB<FQ>C", 1},
        {ESC + "M\"" + "A" + ESC + "M\"" + "B", "<SE> A B", 1},
        {ESC + "M!" + ESC + "MF" + "X", "<SA><FQ>X", 1},  // a position keeps the mode
        {"A" + ESC + "d" + ESC + "t" + "\x9F" + "\r" + "\x7F", "A<FD><FT><Ej>*", 1},
        {ESC + "X" + ESC + "G" + "LOGO\r" + ESC + "J1" + ESC + "s2" + ESC + "L" + "!", "X: LOGO!",
         1},
        {"AB" + ESC + "Q1CD", "AB", 1},
        {"AB" + ESC + "rCD", "<ID00><RST>", 1},
        {"AB" + ESC + "cCD  ", "ABCD", 0},
        {"AB" + ESC, "AB", 1},
        {"AB" + ESC + "T02:0", "AB", 1},  // cut: no clock, nothing read past the end
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(ProliteConvertText(tc, c.in.c_str(), out, 6000), c.result) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
    // Run-group mode: "<Fd>", " <F8>" and "<Fc>" after a Rotate text.
    ProliteSetRunGroupMode(1);
    std::string out;
    ProliteConvertText(tc, (ESC + "M " + "A" + ESC + "d" + ESC + "t" + " " + ESC + "t").c_str(),
                       out, 6000);
    EXPECT_EQ(out, "<SA><FS>A<Fd> <F8> <F8><Fc>");
    // The Sunbuster shows every colour code as "<CC>".
    _hardware* sun = add(devicetest::record("SUNBUSTER ", "ROOM101", "SUN"), 8);
    out.clear();
    ProliteConvertText(sun, (ESC + "CG" + ESC + "CY").c_str(), out, 6000);
    EXPECT_EQ(out, "<CC><CC>");
}

TEST_F(SerialSigns, ProliteMemoryFullResetsThatSignAndAsksForItsMessages) {
    _hardware* d = sign("PROL TCII ", 5, true);
    int answered = 0;
    FakeSerialSign pro(pty.device(), line_split, [&](const std::string& frame) {
        // Full at the first page; after its reset the sign takes it.
        return std::string(answered++ == 0 ? "<ID05>F\r\n" : "<ID05>S\r\n");
    });
    testsupport::ClockDriver clock([&] { return pro.idle(); });
    set_run("0", 0);
    EXPECT_EQ(send_to_prolite_device(d, "HELLO", 0, 0x04, 2, run_), 0);
    ASSERT_TRUE(pro.wait_frames(3));
    const auto f = pro.frames();
    EXPECT_EQ(f[0], "<ID05><PA>HELLO<FZ>A\r\n");
    EXPECT_EQ(f[1], "<ID05><RST>\r\n");  // the full sign itself, not sign 01
    EXPECT_TRUE(enginetest::logged("send_data_to_prolite() Full response"));
    EXPECT_EQ(queued("SY").size(), 1u);
    EXPECT_GE(d->port_handle, 0);
}

TEST_F(SerialSigns, ProliteSilenceAndErrorsCloseThePortInReportMode2) {
    _hardware* d = sign("PROL TCII ", 5, true);
    FakeSerialSign pro(pty.device(), line_split,
                       [](const std::string&) { return std::string("<ID05><E>\r\n"); });
    testsupport::ClockDriver clock([&] { return pro.idle(); });
    // An error reply counts as success for the verification.
    EXPECT_EQ(send_to_prolite_device(d, "", 0, 0x10, 3, run_), 0);
    EXPECT_EQ(send_data_to_prolite(d, "", 1, 3), 0);
    // Refused in report mode 0: logged, the port stays.
    EXPECT_EQ(send_to_prolite_device(d, "X", 0, 0, 0, run_), -1);
    EXPECT_TRUE(enginetest::logged("send_data_to_prolite() Error response"));
    EXPECT_GE(d->port_handle, 0);
    // Silent in report mode 2: closed for a later reopen, the alert raised.
    pro.answer_with(nullptr);
    EXPECT_EQ(send_to_prolite_device(d, "X", 0, 0, 2, run_), -1);
    EXPECT_TRUE(enginetest::logged("prolite_read_response() Timeout"));
    EXPECT_LT(d->port_handle, 0);
    EXPECT_EQ(queued("sA").size(), 1u);
    EXPECT_EQ(send_to_prolite_device(d, "X", 0, 0, 2, run_), -1);  // closed: nothing
}

// A verifying sign answers every line it takes, the clock's too, whose
// answer the driver does not read. When the sign then stops answering, the
// next frame goes unanswered: the clock's answer left on the line is no
// answer to it. The sign is flagged at once (port closed, alert raised),
// not one frame later.
TEST_F(SerialSigns, ProliteSignThatStopsAnsweringAfterItsClockIsFlaggedAtItsNextFrame) {
    _hardware* d = sign("PROL TCII ", 5, true);
    FakeSerialSign pro(pty.device(), line_split,
                       [](const std::string&) { return std::string("<ID05>S\r\n"); });
    testsupport::ClockDriver clock([&] { return pro.idle(); });
    EXPECT_EQ(send_to_prolite_device(d, kClock.c_str(), 0, 0, 2, run_), 0);
    ASSERT_TRUE(pro.wait_frames(1));
    EXPECT_TRUE(testsupport::eventually([&] { return pro.idle(); }));  // its answer sent
    EXPECT_TRUE(alerts_named().empty());

    pro.answer_with(nullptr);
    EXPECT_EQ(send_to_prolite_device(d, "FIRE", 0, kDeliverRaw, 2, run_), -1);
    EXPECT_LT(d->port_handle, 0);
    EXPECT_EQ(alerts_named(), std::vector<std::string>{kSignAlert});
}

// A React sign is sent nothing: its script line is logged, with the password
// masked, and not run. So a message for it is no delivery: it answers not
// sent and the sign's system alert tells the operators, as a Daktronics
// sign's does; a run sequence alone asks nothing of it.
TEST_F(SerialSigns, ReactLineIsLoggedWithThePasswordMaskedAndTheSignIsReportedShowingNothing) {
    _hardware* d = add(devicetest::record("PROL REACT", "ROOM101", "REACT1"), 9);
    std::strcpy(d->ip_address, "10.0.0.9");
    std::strcpy(d->user_name, "admin");
    std::strcpy(d->password, "s3cret");
    EXPECT_EQ(send_to_prolite_device(d, "", 0, 0x08, 2, run_), 0);
    EXPECT_TRUE(queued("sA").empty());
    EXPECT_EQ(send_to_prolite_device(d, "FIRE", 0, 0x04, 2, run_), -1);
    EXPECT_EQ(queued("sA").size(), 1u);
    EXPECT_TRUE(enginetest::logged(
        "send_to_prolite_device_react() /home/tollgar/bin/tgprolite.sh -command new   -deviceid "
        "'REACT1' -ip '10.0.0.9' -username 'admin' -password '********' -msg 'FIRE' "));
    EXPECT_FALSE(enginetest::logged("s3cret"));
    EXPECT_NE(prolite_react_command(d, "X", 0x02, false).find("-command clear -deviceid"),
              std::string::npos);
    EXPECT_EQ(prolite_react_command(d, "X", 0x08, false), "");
}

// ---------------------------------------------------------------- A closed port

// A write that finds its sign's port closed (its line went, and the walk
// has not opened it again yet) puts nothing on the line and says so in the
// log once, however many writes follow, until the port opens again.
TEST_F(SerialSigns, AWriteOnAClosedPortIsLoggedOnceUntilThePortOpens) {
    struct Row {
        const char* kind;
        const char* writer;
        void (*write)(_hardware*);
    };
    const Row rows[] = {
        {" HX       ", "send_to_hx_device",
         [](_hardware* d) { send_to_hx_device(d, "FIRE", 0, 0x04, 2, SignRun{}); }},
        {"PROL TCII ", "send_to_prolite_device",
         [](_hardware* d) { send_to_prolite_device(d, "FIRE", 0, 0x04, 2, SignRun{}); }},
        {"RC8196    ", "send_to_cree_device",
         [](_hardware* d) { send_to_cree_device(d, "FIRE", 0, 0, SignRun{}); }},
        {"EXL-3000  ", "send_to_sunrise_device",
         [](_hardware* d) { send_to_sunrise_device(d, "FIRE", 0, 0x02, SignRun{}); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        banner_free_hardware();
        _hardware* d = sign(r.kind, 1);
        HardwareDisablePort(d, 0, 0);
        r.write(d);
        r.write(d);
        EXPECT_EQ(pty.device_read(), "");
        const std::string line = std::string(r.writer) + "() port closed, nothing written";
        EXPECT_EQ(enginetest::count_logged(line), 1);
        ASSERT_GE(BannerOpenPort(d, 1), 0);
        HardwareDisablePort(d, 0, 0);
        r.write(d);
        EXPECT_EQ(enginetest::count_logged(line), 2);
    }
}

// Each family's next write waits until its sign has taken the frame before
// (the wait that frame set on the device), whoever calls the writer: the
// next frame stays off the line while that wait runs on the clock and goes
// whole once it is over. Three signs on one line in turn, each family its
// own hold after a frame.
TEST_F(SerialSigns, TheNextFrameWaitsForTheLinesPacing) {
    struct Row {
        const char* kind;
        void (*write)(_hardware* d, const char* text);
    };
    const Row rows[] = {
        {"PROL TCII ",
         [](_hardware* d, const char* t) { send_to_prolite_device(d, t, 0, 0, 2, SignRun{}); }},
        {"RC880     ",
         [](_hardware* d, const char* t) { send_to_cree_device(d, t, 0, 0, SignRun{}); }},
        {"EXL-3000  ",
         [](_hardware* d, const char* t) { send_to_sunrise_device(d, t, 0, 0, SignRun{}); }},
    };
    const std::string first = "\xC9VACUEZ LE HALL NORD", second = "RETOUR AU CALME";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        banner_free_hardware();
        _hardware* d = sign(r.kind, 1);
        std::string line;
        r.write(d, first.c_str());
        ASSERT_TRUE(testsupport::eventually([&] {
            line += pty.device_read();
            return testsupport::device_end_idle(pty.device()) && !line.empty();
        }));
        const std::string first_frame = line;
        // How long the sign is held after its frame, on the fake clock.
        const int64_t held_ms = (int64_t(d->busy_sec) * 1000000 + d->busy_usec) / 1000 -
                                platform::clock_monotonic_ms();
        ASSERT_GT(held_ms, 1);
        std::atomic<bool> done{false};
        std::thread writer([&] {
            r.write(d, second.c_str());
            done = true;
        });
        // The writer sleeps on the clock before its frame (a writer that
        // did not wait is done at once).
        ASSERT_TRUE(
            testsupport::eventually([&] { return done || platform::clock_watch_count() > 0; }));
        if (done) {
            writer.join();
            ADD_FAILURE() << "the frame went without waiting for the line";
            continue;
        }
        platform::clock_advance_ms(held_ms - 1);
        EXPECT_FALSE(done);
        line += pty.device_read();
        EXPECT_EQ(line, first_frame);
        platform::clock_advance_ms(2);
        writer.join();
        ASSERT_TRUE(testsupport::eventually([&] {
            line += pty.device_read();
            return testsupport::device_end_idle(pty.device()) && line.size() > first_frame.size();
        }));
        EXPECT_NE(line.find("RETOUR AU CALME", first_frame.size()), std::string::npos);
    }
}

// A family writes what the display record it is handed runs, whatever the
// work queue's own record holds meanwhile (here the other order): two alerts
// on slots 0 and 1 and the run that shows slot 1 first, each record handed
// through the family's row as the node hands it, reach every serial family's
// sign as that run.
TEST_F(SerialSigns, ASignRunsTheSequenceOfTheRecordItIsHanded) {
    using Family = testsupport::SignProtocol::Family;
    struct Row {
        const char* kind;
        Family family;
    };
    const Row rows[] = {
        {" HX       ", Family::hx},
        {"PROL TCII ", Family::prolite},
        {"RC8196    ", Family::rcd},
        {"EXL-3000  ", Family::sunrise},
    };
    const std::string fire = "FEU DANS L'AILE EST \xC9VACUEZ PAR L'ESCALIER NORD";
    const std::string gas = "FUITE DE GAZ: QUITTEZ LE B\xC2TIMENT PAR LA PORTE DU JARDIN";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        banner_free_hardware();
        _hardware* d = sign(r.kind, 1);
        testsupport::SignProtocol protocol(r.family, 1);
        FakeSerialSign fake(pty.device(), protocol.splitter(), protocol.responder());
        testsupport::ClockDriver clock([&] { return fake.idle(); });
        const SignFamily* row = sign_family_of(int(d->kind));
        ASSERT_TRUE(row && row->by_record_kind);
        const auto hand = [&](int flags, int slot, const std::string& text, const char* sequence) {
            _wtc* w = db_wtc_record();
            std::memset(w->dwc_sequence, 0, sizeof w->dwc_sequence);
            std::memcpy(w->dwc_sequence, "01", 2);
            char message[256] = {}, run[32] = {};
            std::snprintf(message, sizeof message, "%s", text.c_str());
            std::snprintf(run, sizeof run, "%s", sequence);
            row->by_record_kind(d, SignRecordText{message, run, r.kind, slot, flags, 0});
        };
        hand(kDeliverMessage, 0, fire, "0");
        hand(kDeliverMessage, 1, gas, "10");
        hand(kDeliverSequence, 0, ESC + "Q10", "10");
        ASSERT_TRUE(testsupport::eventually([&] {
            return fake.idle() && protocol.shows("PAR L'ESCALIER NORD") &&
                   protocol.shows("PAR LA PORTE DU JARDIN");
        })) << testing::PrintToString(protocol.written());
        // The gas leak first, then the fire, as the handed run says.
        const std::string shown = protocol.pages_shown();
        const std::map<char, std::string> pages = protocol.pages();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_NE(pages.at(shown[0]).find("PAR LA PORTE DU JARDIN"), std::string::npos);
        EXPECT_NE(pages.at(shown[1]).find("PAR L'ESCALIER NORD"), std::string::npos);
        EXPECT_TRUE(protocol.faults().empty()) << testing::PrintToString(protocol.faults());
    }
}

// ---------------------------------------------------------------- RCD and Daktronics

TEST_F(SerialSigns, RcdFramesGolden) {
    _hardware* d = sign("RC8196    ", 1);
    FakeSerialSign rcd(pty.device(), FakeSerialSign::rcd_frames(), nullptr);
    testsupport::ClockDriver clock([&] { return rcd.idle(); });
    set_run("0", 0);
    send_to_cree_device(d, "AB", 0, 4, run_);
    set_run("", 0);
    send_to_cree_device(d, "AB", 0, 0, run_);
    ASSERT_TRUE(rcd.wait_frames(2));
    EXPECT_EQ(rcd.frames()[0], bytes({0xB1, 0x01, 0x80, 0x07, 0x0B, 0x48, 0x09, 0x41, 0x42, 0x0C,
                                      0x48, 0x33}));
    EXPECT_EQ(rcd.frames()[1], bytes({0xB1, 0x01, 0x80, 0x05, 0x0B, 0x48, 0x09, 0x41, 0x42, 0xDF}));
}

// A text alone: its page, one frame or one per page of a long text, with
// no run sequence in it or after it.
TEST_F(SerialSigns, RcdTextAloneWritesItsPagesAndNoRunSequence) {
    _hardware* d = sign("RC8196    ", 1);
    FakeSerialSign rcd(pty.device(), FakeSerialSign::rcd_frames(), nullptr);
    testsupport::ClockDriver clock([&] { return rcd.idle(); });
    set_run("0", 0);
    send_to_cree_device(d, "AB", 0, kDeliverMessage | kDeliverTextAlone, run_);
    const std::string long_text(kCreePageText + 20, 'W');
    send_to_cree_device(d, long_text.c_str(), 1, kDeliverMessage | kDeliverTextAlone, run_);
    ASSERT_TRUE(rcd.wait_frames(3));
    EXPECT_EQ(rcd.frames()[0], bytes({0xB1, 0x01, 0x80, 0x05, 0x0B, 0x48, 0x09, 0x41, 0x42, 0xDF}));
    for (size_t i = 0; i < rcd.frames().size(); ++i)
        EXPECT_EQ(rcd.frames()[i].find('\x0C'), std::string::npos) << i;
    EXPECT_EQ(rcd.frames().size(), 3u);
}

TEST_F(SerialSigns, RcdBuildCases) {
    _hardware* d = sign("RC8200    ", 300);
    std::string f;
    // Address 300: 0x01.
    set_run("01", 0);
    ASSERT_EQ(CreeBuildFrame(d, "A", f, 6000, 1, 4, run_), 1);
    f = cree_finish_frame(d, f);
    EXPECT_EQ(f.substr(0, 2), bytes({0xB1, 0x01}));
    EXPECT_EQ(f.substr(5, 1), "I");           // slot 1
    EXPECT_EQ(f.substr(f.size() - 4, 3), "\x0CHI");  // sequence 0 and 1
    // A clear gives "H" alone.
    ASSERT_EQ(CreeBuildFrame(d, "", f, 6000, 0, 2, run_), 1);
    EXPECT_EQ(f.substr(7), bytes({0x0C, 'H'}));
    // The clock at 3:45 pm on 15 March 2024.
    const std::string clock = ESC + "T" + "03:45 pm 1545 20240315";
    ASSERT_EQ(CreeBuildFrame(d, clock.c_str(), f, 6000, 0, 0, run_), 1);
    EXPECT_EQ(f.substr(4), "\x0F" "112403150345");
    // Colours, modes, time, X, DEL, CR and a letter beyond ASCII (its
    // nearest ASCII: a byte from 0x80 on is a command of the sign).
    ASSERT_EQ(CreeBuildFrame(d,
                             (ESC + "BR" + ESC + "BQ" + ESC + "M!" + ESC + "M," + ESC + "t" + ESC +
                              "Xq" + "\x7F\r\xE9" + ESC + "CR" + ESC + "L12")
                                 .c_str(),
                             f, 6000, 0, 0, run_),
              1);
    EXPECT_EQ(f.substr(7), bytes({0xD1, 0xD0, 0xB2, 0xB0}) + "X: *\re");
    // ESC Q: a run-sequence frame from offset 5.
    ASSERT_EQ(CreeBuildFrame(d, ("AB" + ESC + "Q1CD").c_str(), f, 6000, 0, 0, run_), 1);
    EXPECT_EQ(f.substr(4), "\x0C" "HI");
    // ESC c reports 0; a cut code reads nothing past the end.
    EXPECT_EQ(CreeBuildFrame(d, (ESC + "c").c_str(), f, 6000, 0, 0, run_), 0);
    EXPECT_EQ(CreeBuildFrame(d, ("AB" + ESC + "T03:4").c_str(), f, 6000, 0, 0, run_), 1);
    EXPECT_EQ(f.substr(7), "AB");
}

// A text longer than a page goes on as many pages as it needs, each frame
// whole, the run sequence naming every page of every slot in order (slot 0's
// further page is "R" after the ten slots "H" to "Q", slot 1's "T"); a page
// ends at a blank and carries the mode and colour on. A text longer than a
// slot's three pages shows what they hold, its run sequence whole. The
// sign's reading of the frames (sign_protocols.h) decodes the pages it runs.
TEST_F(SerialSigns, RcdLongTextsGoOnPagesRunInOrder) {
    _hardware* d = sign("RC880     ", 2);
    testsupport::SignProtocol protocol(testsupport::SignProtocol::Family::rcd, 2);
    FakeSerialSign rcd(pty.device(), protocol.splitter(), protocol.responder());
    testsupport::ClockDriver clock([&] { return rcd.idle(); });
    // Words of six to nine letters, 300 and 400 characters of them.
    const auto words = [](size_t length, char first) {
        std::string text;
        for (int n = 0; text.size() < length; ++n)
            text += std::string(size_t(6 + n % 4), char(first + n % 20)) + " ";
        return text.substr(0, length);
    };
    const std::string first = words(300, 'a'), second = words(400, 'A');
    const std::string mode = ESC + "M" + char(sign_mode_table[SIGN_MODE_HOLD].engine) + ESC + "BR";

    // Slot 0, run alone.
    set_run("0", 0);
    send_to_cree_device(d, (mode + first).c_str(), 0, 4, run_);
    ASSERT_TRUE(testsupport::eventually([&] { return protocol.runs().size() == 1; }));
    EXPECT_EQ(protocol.runs().back(), "HR");
    // Slot 1 beside it.
    set_run("01", 0);
    send_to_cree_device(d, second.c_str(), 1, 4, run_);
    ASSERT_TRUE(testsupport::eventually([&] { return protocol.runs().size() == 2; }));
    EXPECT_EQ(protocol.runs().back(), "HRIT");
    // The run-sequence refresh names the pages too.
    set_run("10", 0);
    send_to_cree_device(d, (ESC + "Q10").c_str(), -1, 8, run_);
    ASSERT_TRUE(testsupport::eventually([&] { return protocol.runs().size() == 3; }));
    EXPECT_EQ(protocol.runs().back(), "ITHR");
    EXPECT_TRUE(protocol.faults().empty()) << testing::PrintToString(protocol.faults());
    const std::map<char, std::string> pages = protocol.pages();
    const auto text_of = [](std::string page) {
        page.erase(std::remove_if(page.begin(), page.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
                   page.end());
        return page;
    };
    EXPECT_EQ(text_of(pages.at('H')) + text_of(pages.at('R')), first);
    EXPECT_EQ(text_of(pages.at('I')) + text_of(pages.at('T')), second);
    EXPECT_EQ(pages.at('H').back(), ' ');                  // a page ends at a blank
    EXPECT_EQ(pages.at('R').substr(0, 2), "\xB2\xD1");    // the mode and colour carried on
    for (const std::string& f : rcd.frames()) EXPECT_LE(f.size(), 242u);

    // Four pages of text: three go, and the run sequence whole.
    set_run("0", 0);
    send_to_cree_device(d, words(4 * kCreePageText, 'a').c_str(), 0, 4, run_);
    ASSERT_TRUE(testsupport::eventually([&] { return protocol.runs().size() == 4; }));
    EXPECT_EQ(protocol.runs().back(), "HRS");
    EXPECT_TRUE(enginetest::logged("send_to_cree_device() text of slot 0 longer than its 3 pages"));
    EXPECT_TRUE(protocol.faults().empty()) << testing::PrintToString(protocol.faults());

    // ESC c sends nothing; the RC880 is held 5 s after each frame.
    const size_t sent = rcd.bytes().size();
    send_to_cree_device(d, (ESC + "c").c_str(), 0, 0, run_);
    EXPECT_EQ(device_wait(d, 1), 1);
    EXPECT_EQ(rcd.bytes().size(), sent);
}

// An RCD sign cannot answer: its power may fail and come back with its line
// up and nothing on it. The walk gives it again, every interval of the
// setting, what the node keeps of it: each page first, then the run
// sequence (a run naming a page not yet written would be the sign's fault),
// so it shows its two alerts again within the interval. With the setting 0
// nothing is rewritten.
TEST_F(SerialSigns, AnRcdSignThatLostItsPagesIsRewrittenWithinTheInterval) {
    _hardware* d = sign("RC8196    ", 1);
    auto protocol = std::make_unique<testsupport::SignProtocol>(
        testsupport::SignProtocol::Family::rcd, 1);
    FakeSerialSign rcd(pty.device(), protocol->splitter(), protocol->responder());
    testsupport::ClockDriver clock([&] { return rcd.idle(); });
    const auto vb = [d](const char* kind, int flags, int slot, const char* text,
                        const char* sequence) {
        devicetest::fill_display_record(d->record_number, kind, flags, slot, text, sequence);
        banner_display_command();
    };
    vb("RC8196", kDeliverMessage, 0, "FIRE IN THE EAST WING", "0");
    vb("RC8196", kDeliverMessage, 1, "GAS LEAK: LEAVE BY THE GARDEN DOOR", "10");
    vb("RC8196", kDeliverSequence, 0, "\x1bQ10", "10");
    display_batch_flush();
    const auto shows_both = [](const testsupport::SignProtocol& p) {
        return p.shows("FIRE IN THE EAST WING") && p.shows("GAS LEAK: LEAVE BY THE GARDEN");
    };
    ASSERT_TRUE(testsupport::eventually([&] { return shows_both(*protocol); }));
    port_checks_reset();
    banner_config.sign_rewrite_seconds = 120;
    banner_rewrite_one_way_signs();  // the first comes an interval later

    // The power blips: the sign is empty, its line up.
    const size_t before = rcd.frames().size();
    protocol = std::make_unique<testsupport::SignProtocol>(testsupport::SignProtocol::Family::rcd, 1);
    rcd.answer_with(protocol->responder());
    platform::clock_advance_ms(119'000);
    banner_rewrite_one_way_signs();
    EXPECT_EQ(rcd.frames().size(), before);
    platform::clock_advance_ms(1'000);
    banner_rewrite_one_way_signs();
    ASSERT_TRUE(testsupport::eventually([&] { return shows_both(*protocol); }));
    EXPECT_TRUE(protocol->faults().empty()) << testing::PrintToString(protocol->faults());
    EXPECT_EQ(protocol->runs().size(), 1u) << testing::PrintToString(protocol->runs());
    EXPECT_EQ(protocol->written().size(), 2u);

    // Its line comes back a moment before the next pass: given everything
    // then, it is not written again at that pass, but an interval after
    // its return.
    platform::clock_advance_ms(119'000);
    const size_t before_return = rcd.frames().size();
    banner_port_now_active(d);
    display_batch_flush();
    ASSERT_TRUE(testsupport::eventually([&] { return rcd.frames().size() > before_return; }));
    ASSERT_TRUE(testsupport::eventually([&] { return rcd.idle(); }));
    const size_t after_return = rcd.frames().size();
    platform::clock_advance_ms(1'000);
    banner_rewrite_one_way_signs();
    display_batch_flush();
    EXPECT_EQ(rcd.frames().size(), after_return) << "written again a second after its return";
    platform::clock_advance_ms(119'000);
    banner_rewrite_one_way_signs();
    ASSERT_TRUE(testsupport::eventually([&] { return rcd.frames().size() > after_return; }))
        << "not rewritten an interval after its return";

    // Switched off: nothing more, however long.
    ASSERT_TRUE(testsupport::eventually([&] { return rcd.idle(); }));
    banner_config.sign_rewrite_seconds = 0;
    const size_t now = rcd.frames().size();
    platform::clock_advance_ms(600'000);
    banner_rewrite_one_way_signs();
    EXPECT_EQ(rcd.frames().size(), now);
    banner_config.sign_rewrite_seconds = 120;
}

TEST_F(SerialSigns, DaktronicsOnlyLogsAndRaisesItsSystemAlert) {
    _hardware* d = sign(" DAK GAL  ", 1);
    FakeSerialSign dak(pty.device(), FakeSerialSign::rcd_frames(), nullptr);
    send_to_daktronics_device(d, "HELLO", 3, 4);
    EXPECT_TRUE(enginetest::logged("DAK 3 4 HELLO"));
    EXPECT_EQ(dak.bytes(), "");
    // The sign shows nothing: the operators are told.
    EXPECT_EQ(queued("sA").size(), 1u);
}

// A slot's line keeps every text a display record carries; a longer one
// (no record brings it) is cut, and the cut is logged, for the Prolite and
// Sunrise signs that send their lines later.
TEST_F(SerialSigns, ASlotTextLongerThanARecordIsCutWithALogLine) {
    _hardware* exl = sign("EXL-3000  ", 0);
    ASSERT_NE(exl->lines, nullptr);
    const std::string text(7000, 'x');
    send_to_sunrise_device(exl, text.c_str(), 1, 0x04, run_);
    const int kept = exl->lines->size - 1;
    EXPECT_GE(kept + 1, int(sizeof(_wtc::dwc_msg_buffer)));
    EXPECT_EQ(std::string(hardware_slot_line(exl, 1)), std::string(size_t(kept), 'x'));
    EXPECT_TRUE(enginetest::logged("store_slot_line() LOBBY"));
    EXPECT_TRUE(enginetest::logged("slot 1 text of 7000 characters cut to " +
                                   std::to_string(kept)));
}

// ---------------------------------------------------------------- long alerts

// The longest alert a message holds (345 characters), accented letters
// among them, each character in a colour and font of its own as the
// message's attribute texts give them: the markup the server queues for it
// (ESC C, ESC F and the letter, character by character) runs to some 2,400
// bytes. Each serial sign is handed it as the node's display record, and
// what the fake sign received (sign_protocols.h) shows it to its end.
class LongAlerts : public SerialSigns {
  protected:
    static std::string alert() {
        std::string text = "\xC9VACUATION B\xC2TIMENT C: ";
        while (text.size() < 330) text += "QUITTEZ PAR L'\xC9SCALIER NORD. ";
        text.resize(330);
        return text + kEnd;
    }
    static std::string markup(const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            out += ESC + "C" + (i % 2 ? "G" : "R");
            out += ESC + "F" + (i % 2 ? "5" : "3");
            out += text[i];
        }
        return out;
    }
    // The alert as the sign shows it: each accented letter as `accented`
    // gives it (the sign's code read as "?", or its nearest ASCII).
    static std::string as_shown(const std::string& accented) {
        std::string text = alert();
        for (size_t at; (at = text.find_first_of("\xC9\xC2")) != std::string::npos;)
            text.replace(at, 1, accented.empty() ? std::string(1, text[at] == '\xC9' ? 'E' : 'A')
                                                 : accented);
        return text;
    }
    // The alert handed to the sign of the kind (its code as the record
    // carries it) into slot 0, run alone; a family that waits for its run
    // sequence (Sunrise) is handed that record after it. What the sign shows.
    std::string shown_on(const char* kind, testsupport::SignProtocol::Family family,
                         bool sequence_after) {
        _hardware* d = sign(kind, 2);
        testsupport::SignProtocol protocol(family, 2);
        FakeSerialSign fake(pty.device(), protocol.splitter(), protocol.responder());
        testsupport::ClockDriver clock([&] { return fake.idle(); });
        const std::string text = markup(alert());
        EXPECT_GT(text.size(), 2000u);
        devicetest::fill_display_record(d->record_number, kind, 0x04, 0, text.c_str(), "0");
        banner_display_command();
        display_batch_flush();
        if (sequence_after) {
            devicetest::fill_display_record(d->record_number, kind, 0x08, 0, "", "0");
            banner_display_command();
            display_batch_flush();
        }
        // The run sequence is the delivery's last frame.
        EXPECT_TRUE(testsupport::eventually([&] { return !protocol.runs().empty(); }));
        EXPECT_TRUE(protocol.faults().empty()) << testing::PrintToString(protocol.faults());
        return protocol.text_shown();
    }
    static constexpr const char* kEnd = " [FIN ALERTE 7]";
};

TEST_F(LongAlerts, AProliteSignShowsTheLongestAlertToItsEnd) {
    EXPECT_EQ(shown_on("PROL TCII ", testsupport::SignProtocol::Family::prolite, false),
              as_shown("?"));
}

TEST_F(LongAlerts, ASunriseSignShowsTheLongestAlertToItsEnd) {
    // Its page, then the attributes in force at its end.
    const std::string shown =
        shown_on("EXL-3000  ", testsupport::SignProtocol::Family::sunrise, true);
    EXPECT_EQ(shown.substr(0, shown.find('^')), as_shown(""));
}

TEST_F(LongAlerts, AnHXSignShowsTheLongestAlertToItsEnd) {
    EXPECT_EQ(shown_on(" HX       ", testsupport::SignProtocol::Family::hx, false),
              as_shown(""));
}

TEST_F(LongAlerts, AnRcdSignShowsTheLongestAlertToItsEndOnItsPages) {
    EXPECT_EQ(shown_on("RC8196    ", testsupport::SignProtocol::Family::rcd, false),
              as_shown(""));
}

// ---------------------------------------------------------------- Sunrise

TEST_F(SerialSigns, SunriseClockGoldenAndAddress) {
    _hardware* d = sign("EXL-3000  ", 0);
    EXPECT_EQ(sunrise_frame(d, kClock.c_str(), 0, run_),
              bytes({0x10, 0x08, 0x09, 0x0B, 0x00, 0x0D}) + "SETCLOCK " + "00050E0903E807" +
                  "\r\rEXIT\r");
    d->device_address = 0x21;
    EXPECT_EQ(sunrise_frame(d, "X", 0, run_)[4], 0x21);
    d->device_address = -1;
    EXPECT_EQ(sunrise_frame(d, "X", 0, run_)[4], 0);
}

TEST_F(SerialSigns, SunriseTranslationTable) {
    _hardware* d = sign("EXL-3000  ", 0);
    const struct {
        std::string in, out;
        int result;
    } cases[] = {
        {"HI" + ESC + "F1" + ESC + "s3", "HI^QS^P140", 1},
        {ESC + "M!" + "A" + ESC + "M%" + "B", "A^*IN^W100^*OUT^^iB^*STREAM^", 1},
        {ESC + "F5" + ESC + "M!" + "A" + ESC + "M\"" + "B",
         "A^QM^*IN^W100^*OUT^^iB^*STREAMSTROBE^", 1},
        {ESC + "FD" + ESC + "FB" + "X", "X^Qc", 1},  // lower case from D on
        {ESC + "d" + ESC + "t" + ESC + "Xq" + "\x7F\r\xE9", "~D;~T;X: *e", 1},
        {ESC + "BR" + ESC + "CR" + ESC + "J1" + ESC + "eZ" + ESC + "xy" + ESC + "L12" + "!", "!",
         1},
        {"AB" + ESC + "Q1CD", "AB", 1},
        {"AB" + ESC + "cCD", "ABCD", 0},
        {"AB" + ESC, "AB", 1},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(SunriseConvertText(d, c.in.c_str(), out, 6000), c.result) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
    EXPECT_TRUE(enginetest::logged("Sunrise Configure no action taken."));
}

TEST_F(SerialSigns, SunriseSlotTextsWaitForTheSequenceAndRotatePagesJoin) {
    _hardware* d = sign("EXL-3000  ", 1, true);
    FakeSerialSign exl(pty.device(), FakeSerialSign::ends_with_any({"\x1A", "EXIT\r"}),
                       [](const std::string&) { return std::string("EXL>>>"); });
    testsupport::ClockDriver clock([&] { return exl.idle(); });
    d->char_limit = 3;
    // A Hold page before a Rotate page: its trailing attributes become blanks.
    send_to_sunrise_device(d, (ESC + "M!" + ESC + "F1" + "ONE").c_str(), 0, 0x04, run_);
    send_to_sunrise_device(d, (ESC + "M " + "TWO").c_str(), 1, 0x04, run_);
    send_to_sunrise_device(d, "THREE", 2, 0x04, run_);
    EXPECT_EQ(exl.bytes(), "");  // nothing until the sequence
    EXPECT_TRUE(enginetest::logged("SUNRISE received msg for slot 1"));
    set_run("012", 0);
    send_to_sunrise_device(d, "", 0, 0x08, run_);
    ASSERT_TRUE(exl.wait_frames(1));
    EXPECT_EQ(exl.frames()[0], bytes({0x10, 0x08, 0x09, 0x0B, 0x01}) + "\rRECEIVE\r\x01^L65534" +
                                   "^n^iONE   TWO^*STREAM^^n^iTHREE^^E^B\x1A");
    EXPECT_GE(d->port_handle, 0);
    // A verifying sign that stays silent: its port is closed.
    exl.answer_with(nullptr);
    send_to_sunrise_device(d, "GONE", 0, 0x02, run_);
    ASSERT_TRUE(exl.wait_frames(2));
    EXPECT_EQ(exl.frames()[1].substr(5), "\rRECEIVE\r\x01^L65534^n^iGONE^^E^B\x1A");
    EXPECT_TRUE(enginetest::logged("SUNRISE Timeout"));
    EXPECT_LT(d->port_handle, 0);
}

// A burst on a Sunrise sign: twenty alerts of a message's whole 345
// characters, accented letters among them, more than one program frame of
// the sign takes. The program holds the pages that fit whole, in the order
// of the run sequence (the newest first), and goes; the pages that do not
// fit are left out, with a log line. Never no program at all (the sign
// would go on showing what it showed before the burst), never a page cut.
TEST_F(SerialSigns, SunriseBurstTooLongForOneProgramKeepsTheNewestPagesWhole) {
    _hardware* d = sign("EXL-3000  ", 1, true);
    FakeSerialSign exl(pty.device(), FakeSerialSign::ends_with_any({"\x1A", "EXIT\r"}),
                       [](const std::string&) { return std::string("EXL>>>"); });
    testsupport::ClockDriver clock([&] { return exl.idle(); });
    const auto alert = [](int n) {
        char mark[16];
        std::snprintf(mark, sizeof mark, "[ALERT %02d] ", n);
        std::string text = mark;
        while (text.size() < 336) text += "GEHEN SIE \xDC" "BER DEN HOF ";  // U umlaut
        text.resize(336);
        std::snprintf(mark, sizeof mark, " [END %02d]", n);
        return text + mark;
    };
    // The ASCII the sign shows of an alert (its letter beyond ASCII as the
    // nearest ASCII letters).
    const auto shown = [](std::string text) {
        for (size_t at; (at = text.find('\xDC')) != std::string::npos;) text.replace(at, 1, "U");
        return text;
    };
    std::string sequence;
    for (int slot = 0; slot < 20; ++slot) {
        const std::string text = ESC + "M!" + ESC + "F5" + alert(slot);
        send_to_sunrise_device(d, text.c_str(), slot, 0x04, run_);
        sequence.insert(sequence.begin(), char('0' + slot));  // the newest first
    }
    set_run(sequence.c_str(), 0);
    send_to_sunrise_device(d, "", 0, 0x08, run_);
    ASSERT_EQ(exl.frames().size(), 1u);  // answered: the whole frame came
    const std::string frame = exl.frames()[0];
    EXPECT_LE(frame.size(), 6000u);
    const std::string head = "\rRECEIVE\r\x01^L65534";
    ASSERT_EQ(frame.substr(5, head.size()), head);
    std::vector<std::string> pages;
    for (size_t at = frame.find("^n^i"); at != std::string::npos;) {
        const size_t next = frame.find("^n^i", at + 4);
        pages.push_back(frame.substr(at + 4, next == std::string::npos ? next : next - at - 4));
        at = next;
    }
    ASSERT_GE(pages.size(), 10u);
    EXPECT_LT(pages.size(), 20u);
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        // Slot 19 first: each page the whole alert, then its attributes.
        const std::string text = shown(alert(int(19 - i)));
        EXPECT_EQ(pages[i].substr(0, text.size()), text);
        EXPECT_EQ(pages[i].substr(text.size(), 3), "^QM");
    }
    EXPECT_GE(d->port_handle, 0);
}

}  // namespace
