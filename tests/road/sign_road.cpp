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

#include "devices/drivers/hx_sign.h"
#include "devices/drivers/prolite_sign.h"
#include "engine/bridge/gui_bridge.h"

namespace roadtest {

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

TerminalServer::TerminalServer(testsupport::FakeSerialSign::Splitter split,
                               testsupport::FakeSerialSign::Responder answer)
    : split_(std::move(split)), answer_(std::move(answer)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
}

TerminalServer::~TerminalServer() {
    stop_ = true;
    thread_.join();
    drop();
    ::close(fd_);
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
    // A connection not yet taken is a line whose sign has still to answer.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 || accepting_ > 0) return false;
    std::lock_guard g(lock_);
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
