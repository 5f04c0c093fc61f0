// What the road tests of physical signs share: the node fixture of a node
// whose signs are devices on its ports (ROOM101, no desktop windows, the sign
// drivers' kept settings reset around each test), a terminal server on
// loopback whose every connection is one fake sign's line, a serial line
// that can go down for a while, and the server's display tool started as its
// own process.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/road/node_road_fixture.h"
#include "tests/support/clock_driver.h"
#include "tests/support/fake_serial_sign.h"
#include "tests/support/fake_tap_terminal.h"
#include "tests/support/pty_pair.h"
#include "tests/support/sign_protocols.h"

struct _hardware;

namespace roadtest {

// The node's clock is fake while tgserver keeps real time: each wait of the
// node moves it by ten seconds at most (a ClockDriver's step), well inside
// the link's time-outs, so that a poll the server holds for a second never
// looks like a dead link.
inline constexpr int64_t kNodeClockStepMs = 10000;

// One sign of each serial family, as the road tests add it.
struct SignRow {
    const char* name;
    const char* kind;
    int address;
    testsupport::SignProtocol::Family family;
    std::vector<std::string> sets;  // more fields of its hardware record
};
extern const SignRow kSigns[6];
void PrintTo(const SignRow& row, std::ostream* out);
// The address as the record's field takes it ("x1A").
std::string hex_address(int address);

class DeviceLine;

class SignRoad : public NodeRoad {
  protected:
    std::string node() const override { return "ROOM101"; }
    void SetUp() override;
    void TearDown() override;
    // A device of the kind added to the node by the operator's command, its
    // id and the record fields given ("name=value" each).
    void add_device(const std::string& kind, const std::string& id,
                    const std::vector<std::string>& sets);
    // "tgserver device add" of the row's sign LOBBY on the line (the line's
    // record fields and the row's own).
    void add_lobby_sign(const SignRow& row, const DeviceLine& line);
    // A TAP terminal TAP5 on the line, and a BetaBrite PAGED (address 05,
    // pager id 1234) paged through it.
    void add_paged_sign(const DeviceLine& line);
    // What the sign read (its runs, pages and faults), then the server's and
    // the node's logs: the tail of a failure's story.
    std::string sign_story(const testsupport::SignProtocol& sign);
};

// A terminal server on loopback: it takes every connection the node makes
// and serves it with a fake sign that cuts and answers as given, until the
// line drops. It may also stop listening for a while: its connections are
// closed and every connect is refused until it listens again, on the same
// port (kept bound meanwhile, so nothing else takes it).
class TerminalServer {
  public:
    // The fake that serves one line (a connection's descriptor).
    using Serve = std::function<std::unique_ptr<testsupport::LineFake>(int fd)>;

    // Each line a fake sign that cuts and answers as given.
    TerminalServer(testsupport::FakeSerialSign::Splitter split,
                   testsupport::FakeSerialSign::Responder answer);
    explicit TerminalServer(Serve fakes);
    ~TerminalServer();
    TerminalServer(const TerminalServer&) = delete;
    TerminalServer& operator=(const TerminalServer&) = delete;

    std::string port() const { return std::to_string(port_); }
    // The connections taken so far.
    int connections() const { return connections_; }
    // Whether a frame holding the part reached a line still connected.
    bool any_frame(const std::string& part);
    // Every line's sign has answered what reached it (for a ClockDriver).
    bool idle();
    // The line drops: every connection is closed.
    void drop();
    // The line goes down (connections closed, connects refused) and comes back.
    void stop_listening();
    void listen_again();

  private:
    void serve();
    Serve serve_;
    int fd_ = -1;
    int port_ = 0;
    bool listening_ = true;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> accepting_{0};
    std::mutex lock_;
    std::vector<std::pair<int, std::unique_ptr<testsupport::LineFake>>> lines_;
    std::thread thread_;
};

// Each line a fake sign that cuts and answers as given.
TerminalServer::Serve fake_signs(testsupport::FakeSerialSign::Splitter split,
                                 testsupport::FakeSerialSign::Responder answer);

// A serial line that can be down for a while. The node's port is a path
// (COMn_DEVICE) that links to the port side of a pty whose device side a fake
// sign serves, cutting and answering as given. Down, the pty is gone, so the
// port the node holds fails on every read and write, and the path names
// nothing, so the port cannot be opened again; up, a new pty is behind the
// same path.
class SerialLine {
  public:
    SerialLine(std::string path, testsupport::FakeSerialSign::Splitter split,
               testsupport::FakeSerialSign::Responder answer);
    SerialLine(std::string path, TerminalServer::Serve fakes);
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    const std::string& path() const { return path_; }
    void down();
    void up();
    // The sign has answered what reached it; a line that is down is idle.
    bool idle() const;

  private:
    std::string path_;
    TerminalServer::Serve serve_;
    mutable std::mutex lock_;  // idle() comes from the node's thread
    std::unique_ptr<testsupport::PtyPair> pty_;
    std::unique_ptr<testsupport::LineFake> fake_;
};

// Where a road's device is reached.
enum class LineKind { serial, terminal_server };

// The line of one device of a road: a serial line (a path the node's
// configuration names as its COMn port) or a terminal server on loopback,
// each connection served by the fakes given. It knows the fields of the
// device's hardware record that name its port, whether its device has
// answered, and the line going down and coming back.
class DeviceLine {
  public:
    // A serial line on COMn (n from 1), its port's path the file given. A
    // record may carry a TCP port besides its comm port (a value copied from
    // a terminal server's record, say): when `port_field` is above 0 its
    // record_fields give it that port field too, which names no other port.
    DeviceLine(int com, std::string path, TerminalServer::Serve fakes, int port_field = 0);
    // A terminal server.
    explicit DeviceLine(TerminalServer::Serve fakes);
    // COM1 or a terminal server, by the kind.
    static std::unique_ptr<DeviceLine> make(LineKind kind, std::string com1_path,
                                            TerminalServer::Serve fakes);

    // The --set fields of the hardware record that name the port: the
    // comm port, or the terminal server's address and port.
    std::vector<std::string> record_fields() const;
    // The line of the node's configuration that names a serial port's
    // path ("COMn_DEVICE ..."), empty behind a terminal server.
    std::string config_line() const;
    bool idle() const;
    void down();
    void up();

  private:
    int com_ = 0;
    int port_field_ = 0;
    std::unique_ptr<SerialLine> serial_;
    std::unique_ptr<TerminalServer> terminal_server_;
};

// Waits until the node's clock is the milliseconds past now.
bool node_time_passes(int64_t ms);

// A road of one device on one line that goes down and comes back, the
// node's clock fake and moved by its waits (by kNodeClockStepMs at most)
// once the line's device has answered (start_line; a test may make its own
// line and clock driver instead). The line and the driver end after the
// node, before the fakes the test holds.
class LineRoad : public SignRoad {
  protected:
    void TearDown() override;
    // The line of the kind, the node's configuration naming it, the fields
    // that name its port added to the record's arguments ("--set" each),
    // and the node's clock made fake and driven.
    void start_line(LineKind kind, TerminalServer::Serve fakes, std::vector<std::string>& args);
    bool line_idle() const { return line_->idle(); }
    void line_down() { line_->down(); }
    void line_up() { line_->up(); }

    std::unique_ptr<DeviceLine> line_;
    std::unique_ptr<testsupport::ClockDriver> clock_;
};

// A BetaBrite sign paged through a TAP terminal: each line's terminal checks
// what it receives as a terminal does (fake_tap_terminal.h) and acknowledges
// every block; the pager takes each page's head ("7000") and hands the sign
// the rest, the control bytes spelled out on the way ("]" and the byte plus
// 0x20, "]}" for "]"); the sign reads the Alpha frames they carry, in the
// order the blocks came. The sign and
// the faults of every terminal outlast the lines the test opens.
// One physical sign on a line whose fake may lose its power: the sign that
// comes back starts empty (a new protocol). A subclass notes what each
// frame did: frame_read gets the protocol that read it and the number of
// page writes it held before the frame; lock_ guards protocol_ and what a
// subclass keeps, and is held by power_cycle while it calls powered.
class PoweredSign {
  public:
    PoweredSign(testsupport::SignProtocol::Family family, int address);
    virtual ~PoweredSign() = default;
    PoweredSign(const PoweredSign&) = delete;
    PoweredSign& operator=(const PoweredSign&) = delete;
    void power_cycle();
    // A fake for each connection the line takes, reading as the sign.
    TerminalServer::Serve fakes();
    std::shared_ptr<testsupport::SignProtocol> protocol() const;

  protected:
    virtual void powered() {}
    virtual void frame_read(const testsupport::SignProtocol& p, size_t written_before) = 0;
    mutable std::mutex lock_;
    std::shared_ptr<testsupport::SignProtocol> protocol_;

  private:
    testsupport::SignProtocol::Family family_;
    int address_;
};

class PagedSign {
  public:
    explicit PagedSign(int address);
    PagedSign(const PagedSign&) = delete;
    PagedSign& operator=(const PagedSign&) = delete;

    // A terminal for each line (a SerialLine's or a TerminalServer's).
    TerminalServer::Serve terminals();
    const testsupport::SignProtocol& sign() const { return sign_; }
    // The terminals' faults, then the sign's.
    std::vector<std::string> faults() const;

  private:
    void take(const std::string& block);
    testsupport::SignProtocol sign_;
    testsupport::FakeSerialSign::Splitter split_;
    testsupport::FakeSerialSign::Responder read_;
    mutable std::mutex lock_;
    std::string escaped_, frames_;  // what the blocks carried, not yet read
    std::vector<std::string> faults_;
};

// tg_display_tool, started without waiting, its output to a file.
struct DisplayTool {
    pid_t pid = -1;
    int status = -1;
    bool start(std::vector<std::string> args, const std::string& out = "/dev/null");
    // Another program of the tests' own, its path first in argv.
    bool start_program(std::vector<std::string> argv, const std::string& out = "/dev/null");
    int wait();
    ~DisplayTool();
};

// Lines joined, for a failure's message.
std::string joined(const std::vector<std::string>& lines);

// What a virtual sign's display shows: the line of each slot its letters
// name ("0" to "9" and on), each followed by "|".
std::string virtual_sign_lines(_hardware* device, const char* letters);

}  // namespace roadtest
