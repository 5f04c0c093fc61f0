// The node loop's once-a-minute retry of closed ports, against loopback
// ports that refuse and then take connections, on the fake clock.
//
// Divisions:
//   the fixture and the HX writes' recorder;
//   a reopened sign shown again (its pages, then its run), and the runs
//     after a node's sync;
//   the walks over closed ports and lines in trouble;
//   the TNPP link checks, strobes and the camera.
#include "engine/node/port_checks.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "database/link/packet.h"
#include "database/link/tio.h"
#include "database/tables/system/wtc.h"
#include "drivers/paging/transmitter_paging.h"
#include "drivers/signs/sign_writers.h"
#include "engine/hardware/device_status.h"
#include "engine/state/engine_clock.h"
#include "engine/display/display_batch.h"
#include "engine/display/display_command.h"
#include "engine/display/shown_slots.h"
#include "engine/ports/device_ports.h"
#include "engine/ports/start_services.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_state.h"
#include "foundation/serial.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/loopback_listen.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_spawner.h"

namespace {

using devicetest::record;
using enginetest::count_logged;
using enginetest::logged;

class PortChecks : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        hardware_status_reset_options();
        port_checks_reset();
    }
    // A sign on a loopback port.
    _hardware* sign(const char* id, int record_number, const enginetest::RefusingPort& port) {
        _hardware* d = add(record(" HX       ", "ROOM101", id), record_number);
        std::strcpy(d->ip_address, "127.0.0.1");
        d->ip_port = std::atoi(port.port().c_str());
        d->port_number = 0;
        return d;
    }
    // A sign on a serial port (COMn, n from 1) of this node.
    _hardware* serial_sign(const char* id, int record_number, int com) {
        _hardware* d = add(record(" HX       ", "ROOM101", id), record_number);
        d->port_number = com - 1;
        return d;
    }
    // A sign behind a terminal server on a loopback port.
    _hardware* networked_sign(const char* id, int record_number, const std::string& port) {
        _hardware* d = add(record(" HX       ", "ROOM101", id), record_number);
        std::strcpy(d->ip_address, "127.0.0.1");
        d->ip_port = std::atoi(port.c_str());
        d->port_number = 0;
        return d;
    }
    // A display command for the HX sign of record 12, carried out.
    static void vb(int flags, int slot, const char* text, const char* sequence) {
        vb(12, flags, slot, text, sequence);
    }
    // A display command for the sign of the record (of the kind code given,
    // with the sound given), carried out.
    static void vb(int record_number, int flags, int slot, const char* text,
                   const char* sequence, const char* kind = " HX", int sound = 0) {
        devicetest::fill_display_record(record_number, kind, flags, slot, text, sequence);
        db_wtc_record()->dwc_sound_with_message = uint8_t(sound);
        // Carried out as the node loop does when nothing follows it.
        banner_display_command();
        display_batch_flush();
    }
    // The devices the system alerts queued so far name, in order.
    std::vector<long> alerted() {
        std::vector<long> records;
        for (const _wtc& w : queued("sA")) records.push_back(w.dwc_record_num);
        return records;
    }
    // The system alerts queued so far: the name, then the record number.
    std::vector<std::string> alert_names() {
        std::vector<std::string> out;
        for (const _wtc& w : queued("sA"))
            out.push_back(std::string(w.dwc_msg_buffer) + std::to_string(w.dwc_record_num));
        return out;
    }
    const std::string kSign = "SYSTEM ALERT SIGN             ";
    const std::string kClear = "SYSTEM ALERT CLEAR            ";
};

// A networked unit that takes no connection at all: its port listens with
// a queue of one that a connection already fills, so every connect's
// opening is dropped and the connect waits for its time-out.
class SilentUnit {
  public:
    SilentUnit() {
        listener_ = testsupport::loopback_listen(&port_, 0);
        filler_ = testsupport::loopback_connect(port_);
    }
    ~SilentUnit() {
        ::close(filler_);
        ::close(listener_);
    }
    std::string port() const { return std::to_string(port_); }

  private:
    int port_ = 0, listener_ = -1, filler_ = -1;
};

TEST_F(PortChecks, AClosedSignIsRetriedEachMinuteUntilItAnswers) {
    enginetest::RefusingPort port;
    _hardware* d = sign("HX1", 12, port);
    add(record("VIRTL SIGN", "ROOM101", "VS"), 13);  // nothing to reopen

    // The first walk: the connect is refused, the alert raised, the server
    // told the sign is not connected.
    banner_retry_closed_ports();
    EXPECT_LT(d->port_handle, 0);
    ASSERT_EQ(queued("sA").size(), 1u);
    EXPECT_STREQ(queued("sA")[0].dwc_msg_buffer, "SYSTEM ALERT SIGN             ");
    ASSERT_EQ(queued("us").size(), 1u);
    EXPECT_EQ(queued("us")[0].dwc_flag, 2);

    // Not due again within the minute; the next failure raises no alert.
    banner_retry_closed_ports();
    EXPECT_EQ(alerted(), std::vector<long>{12});
    platform::clock_advance_ms(60'000);
    banner_retry_closed_ports();
    EXPECT_EQ(queued("sA").size(), 1u);
    EXPECT_EQ(queued("us").size(), 1u);

    // The sign comes back: a minute later it is open, reported connected
    // and its messages asked for again; it stays in trouble until it takes
    // what it is shown (an open says nothing of the sign behind the port).
    port.start_listening();
    banner_retry_closed_ports();
    EXPECT_LT(d->port_handle, 0);  // not due yet
    platform::clock_advance_ms(60'000);
    banner_retry_closed_ports();
    EXPECT_GE(d->port_handle, 0);
    EXPECT_TRUE(logged("Port now active on ID:'HX1"));
    ASSERT_EQ(queued("us").size(), 2u);
    EXPECT_EQ(queued("us")[1].dwc_flag, 1);
    EXPECT_EQ(queued("SY").size(), 1u);
    EXPECT_EQ(d->alert_raised, 1);
    EXPECT_EQ(queued("sA").size(), 1u);
}

// The HX writes as the sign's row hands them on, each "text|page" for a page
// written alone, else "text|run" and the record's run sequence; a sound the
// record carries follows.
void record_hx_writes() {
    SignWriters w{};
    w.send_to_hx = [](_hardware*, const char* text, int, int flags, int, const SignRun& run) {
        std::string call = std::string("hx ") + text;
        if (flags & kDeliverTextAlone)
            call += "|page";
        else
            call += "|run " + std::string(run.sequence);
        if (run.sound) call += "|sound";
        devicetest::drivers().calls.push_back(call);
        return 0;
    };
    sign_writers_register(w);
}

// What a sign was given while its line was down goes to it again when the
// walk opens its port, in the order that shows nothing it should not: the
// page of each slot the last run sequence names, alone and in the run's
// order, then that run once. The slot whose alert stopped meanwhile (FLOOD,
// slot 1) is not written; the clear before them is not (they rewrite what
// it would empty), nor a clock setting; no sound goes again. Once open, the
// next walks leave it alone.
TEST_F(PortChecks, AReopenedSignGetsThePagesItRunsThenTheRunOnce) {
    record_hx_writes();
    enginetest::RefusingPort port;
    _hardware* d = sign("HX1", 12, port);
    vb(0x02, 0, "CLEARED", "");
    vb(0x04, 0, "OLD", "0");
    vb(0x04, 1, "FLOOD", "10");
    vb(0x04, 0, "FIRE", "01");
    vb(12, 0x04, 2, "GAS", "201", " HX", 1);
    vb(0x08, -1, "SEQUENCE", "20");
    vb(0x01, 0, "CLOCK", "");
    EXPECT_EQ(devicetest::calls_of("hx").size(), 7u);
    devicetest::drivers().calls.clear();

    port.start_listening();
    banner_retry_closed_ports();
    ASSERT_GE(d->port_handle, 0);
    EXPECT_EQ(devicetest::calls_of("hx"),
              (std::vector<std::string>{"GAS|page", "FIRE|page", "SEQUENCE|run 20"}));
    EXPECT_TRUE(logged("Shown again on HX1: 3 display command(s)"));
    platform::clock_advance_ms(60'000);
    banner_retry_closed_ports();
    EXPECT_EQ(devicetest::calls_of("hx").size(), 3u);
}

// The last record a text: the other pages alone, then that record whole
// (its page and its run). A run that names the default page the clear
// wrote, whose slot no text was kept for since, gets the clear first.
TEST_F(PortChecks, AReopenedSignEndsWithItsLastTextAndGetsTheDefaultPageItRuns) {
    record_hx_writes();
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> given;  // flags, slot, text, run
        std::vector<std::string> again;
    };
    const Case cases[] = {
        {"texts",
         {{"2", "0", "CLEARED", ""}, {"4", "0", "FIRE", "0"}, {"4", "1", "GAS", "10"}},
         {"FIRE|page", "GAS|run 10"}},
        {"the default page run",
         {{"2", "0", "CLEARED", ""}, {"4", "1", "GAS", "01"}},
         {"CLEARED|run ", "GAS|run 01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enginetest::RefusingPort port;
        _hardware* d = sign("HX1", 12, port);
        for (const auto& g : c.given)
            vb(std::atoi(g[0].c_str()), std::atoi(g[1].c_str()), g[2].c_str(), g[3].c_str());
        devicetest::drivers().calls.clear();
        port.start_listening();
        banner_retry_closed_ports();
        ASSERT_GE(d->port_handle, 0);
        EXPECT_EQ(devicetest::calls_of("hx"), c.again);
        banner_free_hardware();
        port_checks_reset();
    }
}

// After a sync of the whole node the server writes each sign anew, in slots
// its engine may have given other messages: a text whose run names a page
// not given since writes its page alone, and the text that completes the
// pages runs them; a run alone goes as it came. A run that waits for a page
// that never comes is carried out when the node has done everything queued,
// as it came, and the node then leaves the runs alone until the next sync or
// clear.
TEST_F(PortChecks, AfterASyncNoRunNamesAPageBeforeItIsGivenAgain) {
    record_hx_writes();
    enginetest::RefusingPort port;
    port.start_listening();
    sign("HX1", 12, port);
    vb(0x02, 0, "CLEARED", "");
    for (const char* text : {"OLD0|0", "OLD1|10", "OLD2|210"})
        vb(0x04, text[3] - '0', text, std::string(text).substr(5).c_str());
    devicetest::drivers().calls.clear();

    banner_signs_rewritten();
    vb(0x04, 0, "NEW0", "210");
    vb(0x04, 1, "NEW1", "210");
    vb(0x04, 2, "NEW2", "210");
    vb(0x08, -1, "SEQUENCE", "210");
    EXPECT_EQ(banner_run_waiting(), 0);
    EXPECT_EQ(devicetest::calls_of("hx"),
              (std::vector<std::string>{"NEW0|page", "NEW1|page", "NEW2|run 210",
                                        "SEQUENCE|run 210"}));

    // A run alone that names pages not given goes all the same, and ends the
    // wait of the text before it.
    devicetest::drivers().calls.clear();
    banner_signs_rewritten();
    vb(0x04, 0, "FIRST", "10");
    vb(0x08, -1, "SEQUENCE", "10");
    EXPECT_EQ(banner_run_waiting(), 0);
    EXPECT_EQ(devicetest::calls_of("hx"),
              (std::vector<std::string>{"FIRST|page", "SEQUENCE|run 10"}));

    // Slot 1 is never given again: the text's run waits, then goes as it
    // came, and the runs after it are left alone.
    devicetest::drivers().calls.clear();
    banner_signs_rewritten();
    vb(0x04, 0, "LAST", "10");
    EXPECT_EQ(devicetest::calls_of("hx"), std::vector<std::string>{"LAST|page"});
    EXPECT_EQ(banner_run_waiting(), 1);
    EXPECT_TRUE(logged("The run of HX1 waited for pages that did not come"));
    vb(0x04, 2, "NEXT", "210");
    EXPECT_EQ(devicetest::calls_of("hx"),
              (std::vector<std::string>{"LAST|page", "LAST|run 10", "NEXT|run 210"}));
    EXPECT_EQ(banner_run_waiting(), 0);
}

// A sign whose last command was a clear shows just that: the clear is what
// goes again.
TEST_F(PortChecks, AClearAloneIsShownAgain) {
    enginetest::RefusingPort port;
    _hardware* d = sign("HX1", 12, port);
    vb(0x04, 0, "FIRE", "0");
    vb(0x02, 0, "CLEARED", "");
    devicetest::drivers().calls.clear();
    port.start_listening();
    banner_retry_closed_ports();
    ASSERT_GE(d->port_handle, 0);
    EXPECT_EQ(devicetest::calls_of("hx"), std::vector<std::string>{"CLEARED"});
}

// A line whose other end hangs up while the node is idle (here the terminal
// server closes the connection) is closed on the node's next pass, reported
// disconnected, and the walk tries it again at once, then every few seconds
// while it stays down; within seconds of its return the sign is open again
// and shown what it showed.
TEST_F(PortChecks, ALineThatHangsUpIsOpenedAgainWithinSecondsOfItsReturn) {
    enginetest::RefusingPort unit;
    unit.start_listening();
    _hardware* d = sign("HX1", 12, unit);
    ASSERT_GE(BannerOpenPort(d, 1), 0);
    const int peer = unit.accept_connection(5000);
    ASSERT_GE(peer, 0);
    vb(0x04, 0, "FIRE", "0");
    banner_periodic_device_checks(1);  // open and quiet: left alone
    EXPECT_GE(d->port_handle, 0);
    devicetest::drivers().calls.clear();

    // The terminal server goes: the connection closes, and its port refuses
    // until it is back.
    enginetest::RefusingPort down;
    d->ip_port = std::atoi(down.port().c_str());
    ::close(peer);
    ASSERT_TRUE(testsupport::eventually([&] {
        banner_periodic_device_checks(1);
        return d->port_handle < 0;
    }));
    EXPECT_TRUE(logged("Line hung up on ID:'HX1"));
    ASSERT_FALSE(queued("us").empty());
    EXPECT_EQ(queued("us").back().dwc_flag, 2);
    banner_periodic_device_checks(0);  // the walk at once: still down
    EXPECT_LT(d->port_handle, 0);
    EXPECT_TRUE(devicetest::calls_of("hx").empty());

    // The walk comes again three seconds later: with the wait of the
    // node's pass and the sign's writes, within ten seconds of the return.
    down.start_listening();
    platform::clock_advance_ms(3'000);
    banner_periodic_device_checks(0);
    ASSERT_GE(d->port_handle, 0);
    EXPECT_TRUE(logged("Port now active on ID:'HX1"));
    EXPECT_EQ(devicetest::calls_of("hx"), std::vector<std::string>{"FIRE"});
}

// Every closed device is tried on every walk, whatever failed before it: a
// sync left two serial signs and a networked one to the walk, none of them
// reachable. Each raises its alert once; the quick walks that follow raise
// none again while the lines stay down; the port that appears is opened by
// the next quick walk, its sign shown what it was given and its alert
// cleared, while the other stays in trouble.
TEST_F(PortChecks, EveryClosedDeviceIsTriedOnEveryWalk) {
    const std::string com3 = root.file("com3");
    configure("COM2_DEVICE " + root.file("com2") + "\nCOM3_DEVICE " + com3 + "\n");
    enginetest::RefusingPort unit;
    sign("NETWORKED", 12, unit);
    _hardware* com2_sign = serial_sign("COM2 SIGN", 13, 2);
    _hardware* com3_sign = serial_sign("COM3 SIGN", 14, 3);
    vb(14, 0x04, 0, "FIRE IN HALL B", "0");
    banner_update_current_time();
    banner_retry_ports_soon();
    banner_retry_closed_ports();
    EXPECT_EQ(alerted(), (std::vector<long>{12, 13, 14}));
    for (int i = 0; i < 3; ++i) {
        platform::clock_advance_ms(3'000);
        banner_retry_closed_ports();
    }
    EXPECT_EQ(alerted(), (std::vector<long>{12, 13, 14}));
    EXPECT_EQ(count_logged("OPEN ERROR 2 ON COM3"), 4);  // tried at each walk

    devicetest::drivers().calls.clear();
    ASSERT_EQ(::symlink(pty.port_path().c_str(), com3.c_str()), 0);
    platform::clock_advance_ms(3'000);
    banner_retry_closed_ports();
    EXPECT_GE(com3_sign->port_handle, 0);
    EXPECT_LT(com2_sign->port_handle, 0);
    EXPECT_EQ(devicetest::calls_of("hx"), std::vector<std::string>{"FIRE IN HALL B"});
    EXPECT_EQ(alert_names(), (std::vector<std::string>{kSign + "12", kSign + "13", kSign + "14",
                                                       kClear + "14"}));
}

// The quick walk lasts some minutes: a line still down then waits for the
// minute's walk.
TEST_F(PortChecks, TheQuickWalkGivesWayToTheMinutesWalk) {
    const std::string com2 = root.file("com2");
    configure("COM2_DEVICE " + com2 + "\n");
    _hardware* d = serial_sign("COM2 SIGN", 13, 2);
    banner_update_current_time();
    banner_retry_ports_soon();
    for (int second = 0; second <= 300; second += 3) {
        banner_retry_closed_ports();
        platform::clock_advance_ms(3'000);
    }
    EXPECT_EQ(count_logged("OPEN ERROR 2 ON COM2"), 101);
    ASSERT_EQ(::symlink(pty.port_path().c_str(), com2.c_str()), 0);
    for (int second = 3; second < 60; second += 3) {
        banner_retry_closed_ports();
        platform::clock_advance_ms(3'000);
    }
    EXPECT_LT(d->port_handle, 0);
    platform::clock_advance_ms(3'000);
    banner_retry_closed_ports();
    EXPECT_GE(d->port_handle, 0);
}

// A line that hangs up puts its sign in trouble on the node's next pass.
// Back, it leaves trouble only once its sign has been shown again what it
// missed: a line that opens but takes nothing (its writes stall) stays in
// trouble, with no second alert, until a walk shows the sign its text.
TEST_F(PortChecks, AHungUpLineIsInTroubleUntilItsSignIsShownAgain) {
    const std::string com2 = root.file("com2");
    configure("COM2_DEVICE " + com2 + "\n");
    auto line = std::make_unique<testsupport::PtyPair>();
    ASSERT_EQ(::symlink(line->port_path().c_str(), com2.c_str()), 0);
    _hardware* d = add(record("ALPHA BIG ", "ROOM101", "ALPHA1"), 12);
    d->port_number = 1;
    d->device_address = 0x1C;
    ASSERT_GE(BannerOpenPort(d, 1), 0);
    vb(12, 0x04, 0, "FIRE IN HALL B", "0", "ALPHA BIG ");
    banner_update_current_time();
    banner_periodic_device_checks(1);
    EXPECT_TRUE(alert_names().empty());

    // The adapter is pulled: the port's path and its line are gone.
    ::unlink(com2.c_str());
    line.reset();
    banner_periodic_device_checks(1);
    EXPECT_LT(d->port_handle, 0);
    EXPECT_EQ(alert_names(), std::vector<std::string>{kSign + "12"});
    for (int i = 0; i < 3; ++i) {
        platform::clock_advance_ms(3'000);
        banner_periodic_device_checks(0);
    }
    EXPECT_EQ(alert_names(), std::vector<std::string>{kSign + "12"});

    // Back, but every write stalls: the driver closes the port again.
    line = std::make_unique<testsupport::PtyPair>();
    ASSERT_EQ(::symlink(line->port_path().c_str(), com2.c_str()), 0);
    devicetest::drivers().on_banb = [](_hardware* device, const char*) {
        HardwareDisablePort(device, 1, 1);
        HardwareReportLineDown(device);
    };
    platform::clock_advance_ms(3'000);
    banner_periodic_device_checks(0);
    EXPECT_LT(d->port_handle, 0);
    EXPECT_EQ(alert_names(), std::vector<std::string>{kSign + "12"});

    // It takes what it is sent: shown again, then out of trouble.
    devicetest::drivers().on_banb = nullptr;
    devicetest::drivers().calls.clear();
    platform::clock_advance_ms(3'000);
    banner_periodic_device_checks(0);
    EXPECT_GE(d->port_handle, 0);
    bool shown = false;
    for (const std::string& frame : devicetest::calls_of("banb"))
        shown = shown || frame.find("FIRE IN HALL B") != std::string::npos;
    EXPECT_TRUE(shown) << testing::PrintToString(devicetest::calls_of("banb"));
    EXPECT_EQ(alert_names(), (std::vector<std::string>{kSign + "12", kClear + "12"}));
}

// A networked unit that does not answer a connect at all holds the node for
// the connect's time-out: after one such the walk leaves the other networked
// devices to the next walk, which starts its networked tries after it. The
// serial ports are tried on every walk all the same.
TEST_F(PortChecks, AConnectThatNeverAnswersHoldsBackOnlyTheOtherConnects) {
    configure("COM2_DEVICE " + root.file("com2") + "\n");
    SilentUnit silent;
    enginetest::RefusingPort refusing;
    networked_sign("SILENT", 12, silent.port());
    networked_sign("REFUSING", 13, refusing.port());
    serial_sign("COM2 SIGN", 14, 2);
    // The silent connect's wait ends at its time-out on the fake clock.
    const auto walk = [] {
        std::thread clock([] {
            if (enginetest::in_timed_wait()) platform::clock_advance_ms(10'000);
        });
        banner_retry_closed_ports();
        clock.join();
    };
    walk();
    EXPECT_EQ(alerted(), (std::vector<long>{12, 14}));
    platform::clock_advance_ms(60'000);
    walk();
    EXPECT_EQ(alerted(), (std::vector<long>{12, 14, 13}));
}

TEST_F(PortChecks, ThePassStatusDecidesWhenTheChecksRun) {
    enginetest::RefusingPort port;
    sign("HX1", 12, port);
    for (int i = 0; i < 160; ++i) banner_periodic_device_checks(1);  // busy passes
    EXPECT_TRUE(queued("us").empty());
    banner_periodic_device_checks(1);  // the 161st
    EXPECT_EQ(queued("us").size(), 1u);
    port_checks_reset();
    platform::clock_advance_ms(60'000);
    banner_periodic_device_checks(0);    // a pass with nothing to do
    EXPECT_EQ(queued("sA").size(), 1u);  // still raised: no second alert
}

// ---- the TNPP link checks, strobes and the camera ----

class TnppLink : public PortChecks {
  protected:
    void SetUp() override {
        PortChecks::SetUp();
        link_register_port_services();  // reads of terminal-server sockets
        // The transmitter's answers, as the node registers them.
        DeviceDrivers d{};
        d.tnpp_link_status = tnpp_link_status;
        device_drivers_register(d);
    }
    // A TNPP transmitter on a loopback terminal server; the peer's end.
    _hardware* transmitter(int* peer) {
        _hardware* d = add(record("TNPP      ", "ROOM101", "TX1"), 40);
        d->verify = 0;
        std::strcpy(d->ip_address, "127.0.0.1");
        d->ip_port = std::atoi(server.port().c_str());
        server.start_listening();
        EXPECT_GE(BannerOpenPort(d, 1), 0);
        *peer = server.accept_connection(5000);
        return d;
    }
    // What the peer received, waiting (bounded) for `count` bytes; the
    // stream keeps the order of the answers, so a byte that should not have
    // been sent shows in place of the next one expected.
    static std::string peer_read(int peer, size_t count) {
        std::string got;
        testsupport::eventually([&] {
            char buf[64];
            const ssize_t n = ::recv(peer, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) got.append(buf, size_t(n));
            return got.size() >= count;
        });
        return got;
    }
    static void arrive(_hardware* d, int peer, const std::string& bytes) {
        ASSERT_EQ(::send(peer, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
        testsupport::eventually([&] { return port_bytes_ready(d, d->port_handle) > 0; });
    }
    enginetest::RefusingPort server;
};

TEST_F(TnppLink, EachLinkCheckGetsOneAnswerAndNoneWithoutADriver) {
    BannerReadIntervals();
    int peer = -1;
    _hardware* d = transmitter(&peer);
    ASSERT_GE(peer, 0);
    arrive(d, peer, "\x05");
    banner_tnpp_link_checks();
    EXPECT_EQ(peer_read(peer, 1), "\x04");
    banner_tnpp_link_checks();  // nothing new: nothing answered
    arrive(d, peer,
           "\x01"
           "0000");
    banner_tnpp_link_checks();
    EXPECT_EQ(peer_read(peer, 1), "\x06");  // no second EOT before the ACK
    // An unknown value is read and not answered: the next check answers
    // the next ENQ alone.
    arrive(d, peer, "?");
    banner_tnpp_link_checks();
    EXPECT_EQ(port_bytes_ready(d, d->port_handle), 0);
    arrive(d, peer, "\x05");
    banner_tnpp_link_checks();
    EXPECT_EQ(peer_read(peer, 1), "\x04");
    // Without a transmitter driver the check is read and not answered.
    enginetest::reset_device_drivers();
    arrive(d, peer, "\x05");
    banner_tnpp_link_checks();
    EXPECT_EQ(port_bytes_ready(d, d->port_handle), 0);
    char c = 0;
    EXPECT_EQ(::recv(peer, &c, 1, MSG_DONTWAIT), -1);
    ::close(peer);
}

TEST_F(TnppLink, LinkChecksWaitForAPageWhenTheLinkOpensPerCall) {
    configure("TNPP_ALWAYS_CONNECT 0\n");
    BannerReadIntervals();
    int peer = -1;
    _hardware* d = transmitter(&peer);
    arrive(d, peer, "\x05");
    banner_tnpp_link_checks();
    // The ENQ stays for the next page call to read; nothing was answered.
    EXPECT_EQ(port_bytes_ready(d, d->port_handle), 1);
    char c = 0;
    EXPECT_EQ(::recv(peer, &c, 1, MSG_DONTWAIT), -1);
    ::close(peer);
}

TEST_F(PortChecks, AClosedTnppTransmitterIsLeftAloneWhenItsLinkOpensPerCall) {
    for (const int always : {0, 1}) {
        SCOPED_TRACE(always);
        configure(always ? "" : "TNPP_ALWAYS_CONNECT 0\n");
        BannerReadIntervals();
        port_checks_reset();
        banner_free_hardware();
        enginetest::RefusingPort port;
        _hardware* d = add(record("TNPP      ", "ROOM101", "TNPP1"), 12);
        std::strcpy(d->ip_address, "127.0.0.1");
        d->ip_port = std::atoi(port.port().c_str());
        const size_t before = alerted().size();
        banner_retry_closed_ports();
        EXPECT_EQ(alerted().size() - before, size_t(always));
        EXPECT_LT(d->port_handle, 0);
    }
}

// External strobes are reconnected every hour, counted from the node's first
// pass whether it had strobes then or not: a strobe's line is left alone
// until the hour is over, then closed (the strobe sees its line drop). Its
// port is not opened again here: a strobe's line is its driver's to open,
// and a strobe reports no connection state to the server.
TEST_F(PortChecks, StrobesAreReconnectedHourly) {
    banner_reconnect_strobes();  // no strobes yet: the hour starts all the same
    int line[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line), 0);
    _hardware* d = add(record("EXTN STROB", "ROOM101", "STROBE1"), 21);
    std::strcpy(d->ip_address, "127.0.0.1");
    d->port_handle = line[0];
    d->connection_state = 0;
    // The strobe's end of its line: still open, or closed by the node.
    const auto dropped = [&] {
        char c = 0;
        return ::recv(line[1], &c, 1, MSG_DONTWAIT) == 0;
    };
    platform::clock_advance_ms(3'599'000);
    banner_update_current_time();
    banner_reconnect_strobes();
    EXPECT_FALSE(dropped());
    EXPECT_EQ(d->port_handle, line[0]);

    platform::clock_advance_ms(1'000);
    banner_update_current_time();
    banner_reconnect_strobes();
    EXPECT_TRUE(dropped());
    EXPECT_LT(d->port_handle, 0);
    EXPECT_TRUE(queued("us").empty());
    ::close(line[1]);
}

TEST_F(PortChecks, TheCameraScriptRunsEveryFiveMinutesWhileTheCameraIsThere) {
    testsupport::RecordingSpawner spawner;
    banner_usb_camera_check();  // no flag file
    root.write("tmp/Lumicaster/lumicaster_usb_camera_present", "1");
    banner_usb_camera_check();  // the first sighting only schedules
    EXPECT_TRUE(spawner.starts().empty());
    platform::clock_advance_ms(299'000);
    banner_update_current_time();
    banner_usb_camera_check();
    EXPECT_TRUE(spawner.starts().empty());
    platform::clock_advance_ms(1'000);
    banner_update_current_time();
    banner_usb_camera_check();
    ASSERT_EQ(spawner.starts().size(), 1u);
    EXPECT_EQ(spawner.starts()[0].argv.back(), "-v4l_check");
    EXPECT_NE(spawner.starts()[0].argv[0].find("/home/tollgar/bin/tglumicaster_camera.sh"),
              std::string::npos);
    banner_sync_mode = 1;  // a synced node never runs it
    platform::clock_advance_ms(300'000);
    banner_update_current_time();
    banner_usb_camera_check();
    banner_sync_mode = 0;
    EXPECT_EQ(spawner.starts().size(), 1u);
}

}  // namespace
