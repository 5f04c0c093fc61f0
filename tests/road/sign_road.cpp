// What the road tests of physical signs share (see sign_road.h).
#include "tests/road/sign_road.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "drivers/signs/hx_sign.h"
#include "drivers/signs/prolite_sign.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/hardware/hardware_list.h"
#include "platform/clock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/child_wait.h"
#include "tests/support/eventually.h"

namespace roadtest {

using Family = testsupport::SignProtocol::Family;

const SignRow kSigns[6] = {
    {"Alpha", "ALPHA BIG ", 0x1C, Family::alpha, {}},
    {"BetaBrite", "BETA-BRITE", 0x05, Family::alpha, {}},
    {"HX", " HX", 0x1A, Family::hx, {}},
    {"Prolite", "PROL TCII ", 0x05, Family::prolite, {"dhc_verify=1"}},
    {"RCD", "RC8196    ", 0x01, Family::rcd, {}},
    {"Sunrise", "EXL-3000  ", 0x02, Family::sunrise, {}},
};

void PrintTo(const SignRow& row, std::ostream* out) {
    *out << row.name;
}

std::string hex_address(int address) {
    char t[8];
    std::snprintf(t, sizeof t, "x%02X", address);
    return t;
}

void SignRoad::SetUp() {
    hx_sign_reset();
    prolite_sign_reset();
    NodeRoad::SetUp();
    gui_bridge_register(GuiBridge{});
}

void SignRoad::add_device(const std::string& kind, const std::string& id,
                          const std::vector<std::string>& sets) {
    std::vector<std::string> args = {"device", "add",  "--db", db_,   "--node",
                                     node(),   "--kind", kind, "--set", "dhc_deviceid=" + id};
    for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
    tool(args);
}

void SignRoad::TearDown() {
    // The node and the server end before the drivers' settings are reset.
    stop_node();
    server_.kill_with(SIGTERM);
    prolite_sign_reset();
    NodeRoad::TearDown();
}

PoweredSign::PoweredSign(testsupport::SignProtocol::Family family, int address)
    : protocol_(std::make_shared<testsupport::SignProtocol>(family, address)),
      family_(family),
      address_(address) {}

void PoweredSign::power_cycle() {
    std::lock_guard g(lock_);
    protocol_ = std::make_shared<testsupport::SignProtocol>(family_, address_);
    powered();
}

TerminalServer::Serve PoweredSign::fakes() {
    return [this](int fd) -> std::unique_ptr<testsupport::LineFake> {
        std::shared_ptr<testsupport::SignProtocol> p = protocol();
        auto answer = p->responder();
        return std::make_unique<testsupport::FakeSerialSign>(
            fd, p->splitter(), [this, p, answer](const std::string& frame) {
                const size_t before = p->written().size();
                const std::string reply = answer(frame);
                frame_read(*p, before);
                return reply;
            });
    };
}

std::shared_ptr<testsupport::SignProtocol> PoweredSign::protocol() const {
    std::lock_guard g(lock_);
    return protocol_;
}

void SignRoad::add_lobby_sign(const SignRow& row, const DeviceLine& line) {
    std::vector<std::string> args = {"device", "add",  "--db",  db_,
                                     "--node", node(), "--kind", row.kind,
                                     "--set",  "dhc_deviceid=LOBBY",
                                     "--set",  "dhc_atch_dev_adr=" + hex_address(row.address)};
    for (const std::string& f : line.record_fields()) args.insert(args.end(), {"--set", f});
    for (const std::string& s : row.sets) args.insert(args.end(), {"--set", s});
    tool(args);
}

void SignRoad::add_paged_sign(const DeviceLine& line) {
    std::vector<std::string> args = {"device", "add",  "--db",       db_,    "--node",
                                     node(),   "--kind", "MOTOR TRNS", "--set", "dhc_deviceid=TAP5"};
    for (const std::string& f : line.record_fields()) args.insert(args.end(), {"--set", f});
    tool(args);
    tool({"device", "add", "--db", db_, "--node", node(), "--kind", "BETA-BRITE", "--set",
          "dhc_atch_dev_adr=x05", "--set", "dhc_pager_id=1234", "--set", "dhc_transmitter=TAP5",
          "--set", "dhc_deviceid=PAGED"});
}

std::string SignRoad::sign_story(const testsupport::SignProtocol& sign) {
    return "runs: " + testing::PrintToString(sign.runs()) +
           "\npages: " + testing::PrintToString(sign.pages()) +
           "\nfaults: " + testing::PrintToString(sign.faults()) + "\nserver:\n" + server_.log() +
           "\nnode:\n" + node_log();
}

namespace {

// A loopback socket bound to the port (0: one the system chooses). Bound
// with SO_REUSEPORT, so that a second one can hold the port while the first
// closes.
int bound_socket(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TerminalServer::Serve fake_signs(testsupport::FakeSerialSign::Splitter split,
                                 testsupport::FakeSerialSign::Responder answer) {
    return [split, answer](int fd) -> std::unique_ptr<testsupport::LineFake> {
        return std::make_unique<testsupport::FakeSerialSign>(fd, split, answer);
    };
}

TerminalServer::TerminalServer(testsupport::FakeSerialSign::Splitter split,
                               testsupport::FakeSerialSign::Responder answer)
    : TerminalServer(fake_signs(std::move(split), std::move(answer))) {}

TerminalServer::TerminalServer(Serve fakes) : serve_(std::move(fakes)) {
    fd_ = bound_socket(0);
    ::listen(fd_, 4);
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
}

TerminalServer::~TerminalServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    drop();
    ::close(fd_);
}

void TerminalServer::stop_listening() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    // The port stays bound by a socket that does not listen: a connect is
    // refused, and nothing else can take the port meanwhile.
    const int held = bound_socket(port_);
    if (held < 0) throw std::runtime_error("the terminal server's port could not be held");
    {
        std::lock_guard g(lock_);
        ::close(fd_);
        fd_ = held;
        listening_ = false;
    }
    drop();
}

void TerminalServer::listen_again() {
    {
        std::lock_guard g(lock_);
        ::listen(fd_, 4);
        listening_ = true;
    }
    stop_ = false;
    thread_ = std::thread([this] { serve(); });
}

void TerminalServer::serve() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) continue;
        // Taking a connection from its arrival until its sign serves it.
        ++accepting_;
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            std::lock_guard g(lock_);
            lines_.emplace_back(fd, serve_(fd));
            ++connections_;
        }
        --accepting_;
    }
}

bool TerminalServer::any_frame(const std::string& part) {
    std::lock_guard g(lock_);
    for (const auto& line : lines_)
        if (auto* sign = dynamic_cast<testsupport::FakeSerialSign*>(line.second.get()))
            for (const std::string& f : sign->frames())
                if (f.find(part) != std::string::npos) return true;
    return false;
}

bool TerminalServer::idle() {
    std::lock_guard g(lock_);
    // A connection not yet taken is a line whose sign has still to answer.
    pollfd p{fd_, POLLIN, 0};
    if ((listening_ && ::poll(&p, 1, 0) > 0) || accepting_ > 0) return false;
    for (const auto& line : lines_)
        if (!line.second->idle()) return false;
    return true;
}

void TerminalServer::drop() {
    std::lock_guard g(lock_);
    for (auto& line : lines_) {
        ::shutdown(line.first, SHUT_RDWR);
        line.second.reset();
        ::close(line.first);
    }
    lines_.clear();
}

SerialLine::SerialLine(std::string path, testsupport::FakeSerialSign::Splitter split,
                       testsupport::FakeSerialSign::Responder answer)
    : SerialLine(std::move(path), fake_signs(std::move(split), std::move(answer))) {}

SerialLine::SerialLine(std::string path, TerminalServer::Serve fakes)
    : path_(std::move(path)), serve_(std::move(fakes)) {
    up();
}

SerialLine::~SerialLine() {
    down();
}

void SerialLine::down() {
    std::lock_guard g(lock_);
    ::unlink(path_.c_str());
    fake_.reset();
    pty_.reset();
}

void SerialLine::up() {
    std::lock_guard g(lock_);
    pty_ = std::make_unique<testsupport::PtyPair>();
    fake_ = serve_(pty_->device());
    if (::symlink(pty_->port_path().c_str(), path_.c_str()) != 0)
        throw std::runtime_error("the serial line's path could not be made");
}

bool SerialLine::idle() const {
    std::lock_guard g(lock_);
    return !fake_ || fake_->idle();
}

PagedSign::PagedSign(int address)
    : sign_(Family::alpha, address, true), split_(sign_.splitter()), read_(sign_.responder()) {}

TerminalServer::Serve PagedSign::terminals() {
    return [this](int fd) -> std::unique_ptr<testsupport::LineFake> {
        testsupport::FakeTapTerminal::Listener listener;
        listener.block = [this](const std::string& block) { take(block); };
        listener.fault = [this](const std::string& fault) {
            std::lock_guard g(lock_);
            faults_.push_back("terminal: " + fault);
        };
        auto terminal = std::make_unique<testsupport::FakeTapTerminal>(fd, listener);
        terminal->answer_by_default(testsupport::FakeTapTerminal::Answer::ack_cr);
        return terminal;
    };
}

std::vector<std::string> PagedSign::faults() const {
    std::vector<std::string> all;
    {
        std::lock_guard g(lock_);
        all = faults_;
    }
    for (const std::string& f : sign_.faults()) all.push_back("sign: " + f);
    return all;
}

// A block is STX, the pager id, CR, the text, CR, ETX, three checksum
// characters and CR (the terminal checked it); the texts run on from block
// to block (a page longer than a block goes in several), so an escape or a
// frame cut by a block's end is read with the next.
void PagedSign::take(const std::string& block) {
    const size_t id_end = block.find('\r');
    const size_t etx = block.rfind('\x03');
    if (id_end == std::string::npos || etx == std::string::npos || etx < id_end + 2) return;
    std::lock_guard g(lock_);
    escaped_ += block.substr(id_end + 1, etx - 1 - (id_end + 1));
    size_t i = 0;
    for (; i < escaped_.size(); ++i) {
        if (escaped_[i] != ']') {
            frames_ += escaped_[i];
            continue;
        }
        if (i + 1 == escaped_.size()) break;  // its second byte comes with the next block
        const char next = escaped_[++i];
        frames_ += next == '}' ? ']' : char(next - 0x20);
    }
    escaped_.erase(0, i);
    for (;;) {
        // The pager takes each page's head ("7000", or "7712" with its
        // speaker) before the frames it hands the sign.
        if (frames_.compare(0, 4, "7000") == 0 || frames_.compare(0, 4, "7712") == 0)
            frames_.erase(0, 4);
        const size_t n = split_(frames_);
        if (n == 0) break;
        read_(frames_.substr(0, n));
        frames_.erase(0, n);
    }
}

bool DisplayTool::start(std::vector<std::string> args, const std::string& out) {
    args.insert(args.begin(), TG_DISPLAY_TOOL_PATH);
    return start_program(std::move(args), out);
}

bool DisplayTool::start_program(std::vector<std::string> args, const std::string& out) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0;
}

int DisplayTool::wait() {
    if (pid > 0) {
        int s = -1;
        testsupport::reap_child(pid, &s, "a program the road test started");
        status = testsupport::exit_code(s);
        pid = -1;
    }
    return status;
}

DisplayTool::~DisplayTool() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        wait();
    }
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

DeviceLine::DeviceLine(int com, std::string path, TerminalServer::Serve fakes, int port_field)
    : com_(com),
      port_field_(port_field),
      serial_(std::make_unique<SerialLine>(std::move(path), std::move(fakes))) {}

DeviceLine::DeviceLine(TerminalServer::Serve fakes)
    : terminal_server_(std::make_unique<TerminalServer>(std::move(fakes))) {}

std::unique_ptr<DeviceLine> DeviceLine::make(LineKind kind, std::string com1_path,
                                             TerminalServer::Serve fakes) {
    if (kind == LineKind::serial)
        return std::make_unique<DeviceLine>(1, std::move(com1_path), std::move(fakes));
    return std::make_unique<DeviceLine>(std::move(fakes));
}

std::vector<std::string> DeviceLine::record_fields() const {
    if (serial_) {
        char port[32];
        std::snprintf(port, sizeof port, "dhc_comm_port=%02d", com_ - 1);
        if (port_field_ <= 0) return {port};
        return {port, "dhc_terminal_server_port=" + std::to_string(port_field_)};
    }
    return {"dhc_terminal_server_ip=127.0.0.1",
            "dhc_terminal_server_port=" + terminal_server_->port()};
}

std::string DeviceLine::config_line() const {
    return serial_ ? "COM" + std::to_string(com_) + "_DEVICE " + serial_->path() + "\n" : "";
}

bool DeviceLine::idle() const {
    return serial_ ? serial_->idle() : terminal_server_->idle();
}

void DeviceLine::down() {
    if (serial_)
        serial_->down();
    else
        terminal_server_->stop_listening();
}

void DeviceLine::up() {
    if (serial_)
        serial_->up();
    else
        terminal_server_->listen_again();
}

bool node_time_passes(int64_t ms) {
    const int64_t from = platform::clock_monotonic_ms();
    return testsupport::eventually([&] { return platform::clock_monotonic_ms() > from + ms; });
}

void LineRoad::TearDown() {
    SignRoad::TearDown();
    clock_.reset();
    line_.reset();
}

void LineRoad::start_line(LineKind kind, TerminalServer::Serve fakes,
                          std::vector<std::string>& args) {
    line_ = DeviceLine::make(kind, root.file("com1"), std::move(fakes));
    if (kind == LineKind::serial) enginetest::write_config(line_->config_line());
    for (const std::string& field : line_->record_fields()) args.insert(args.end(), {"--set", field});
    platform::clock_set_fake(1'797'260'645);
    clock_ = std::make_unique<testsupport::ClockDriver>([this] { return line_idle(); },
                                                        kNodeClockStepMs);
}

std::string virtual_sign_lines(_hardware* device, const char* letters) {
    std::string shown;
    for (const char* c = letters; c && *c; ++c) {
        const int slot = *c - '0';
        if (slot < 0 || slot >= HARDWARE_SLOT_COUNT) continue;
        if (const char* line = hardware_slot_line(device, slot)) shown += std::string(line) + "|";
    }
    return shown;
}

}  // namespace roadtest
