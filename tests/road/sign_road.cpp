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

#include "devices/drivers/hx_sign.h"
#include "devices/drivers/prolite_sign.h"
#include "engine/bridge/gui_bridge.h"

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

void SignRoad::TearDown() {
    // The node and the server end before the drivers' settings are reset.
    stop_node();
    server_.kill_with(SIGTERM);
    prolite_sign_reset();
    NodeRoad::TearDown();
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

TerminalServer::TerminalServer(testsupport::FakeSerialSign::Splitter split,
                               testsupport::FakeSerialSign::Responder answer)
    : split_(std::move(split)), answer_(std::move(answer)) {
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
            lines_.emplace_back(fd,
                                std::make_unique<testsupport::FakeSerialSign>(fd, split_, answer_));
            ++connections_;
        }
        --accepting_;
    }
}

bool TerminalServer::any_frame(const std::string& part) {
    std::lock_guard g(lock_);
    for (const auto& line : lines_)
        for (const std::string& f : line.second->frames())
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
    : path_(std::move(path)), split_(std::move(split)), answer_(std::move(answer)) {
    up();
}

SerialLine::~SerialLine() {
    down();
}

void SerialLine::down() {
    std::lock_guard g(lock_);
    ::unlink(path_.c_str());
    sign_.reset();
    pty_.reset();
}

void SerialLine::up() {
    std::lock_guard g(lock_);
    pty_ = std::make_unique<testsupport::PtyPair>();
    sign_ = std::make_unique<testsupport::FakeSerialSign>(pty_->device(), split_, answer_);
    if (::symlink(pty_->port_path().c_str(), path_.c_str()) != 0)
        throw std::runtime_error("the serial line's path could not be made");
}

bool SerialLine::idle() const {
    std::lock_guard g(lock_);
    return !sign_ || sign_->idle();
}

bool DisplayTool::start(std::vector<std::string> args, const std::string& out) {
    args.insert(args.begin(), TG_DISPLAY_TOOL_PATH);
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
        int s = 0;
        waitpid(pid, &s, 0);
        status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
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

}  // namespace roadtest
