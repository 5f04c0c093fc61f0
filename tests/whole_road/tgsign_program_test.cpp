// The tgsign program as a person or a script meets it, each run a process of
// its own: -help, -version, a bad option or value, a missing server and a
// missing display are answered without a window or a server; and a client
// showing its signs, given a second SIGTERM while it ends on the first (a
// signal to a script's process group and the script's own clean-up kill),
// saves its session once and exits, its log holding each entry once and
// nothing that reads as a fault. And the client as tgsign runs it, in this
// process, against a server that does not know its node or cannot be
// reached: a notice says so until the server serves the node.
//
// Every wait is for the child's exit or a line of a log, against a generous
// bound; nothing asserts that something was quick.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QWidget>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/tellmar_dlg.h"
#include "engine/bridge/gui_bridge.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/server/server_harness.h"
#include "tests/support/eventually.h"
#include "tests/support/loopback_listen.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_root.h"
#include "tests/support/thread_state.h"
#include "tests/whole_road/whole_road_fixture.h"

extern char** environ;

namespace {

using Strings = std::vector<std::string>;

// A child process with its pidfd, so its end can be waited for with a bound.
class Child {
  public:
    // Starts tgsign with the words, the test's environment with the changes
    // ("NAME=value" sets, "NAME" removes), output and errors into out_file.
    Child(const Strings& words, const Strings& env_changes, const std::string& out_file)
        : Child(words, env_changes, out_file, -1) {}
    // The same with output and errors into the descriptor (a pipe's end).
    Child(const Strings& words, const Strings& env_changes, int out_fd)
        : Child(words, env_changes, "", out_fd) {}
    ~Child() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (pidfd_ >= 0) ::close(pidfd_);
    }
    pid_t pid() const { return pid_; }
    // The raw wait status once the child has ended within the bound.
    std::optional<int> wait_end(int limit_ms = 30000) {
        if (status_ || pid_ <= 0) return status_;
        pollfd p{pidfd_, POLLIN, 0};
        if (::poll(&p, 1, limit_ms) != 1) return std::nullopt;
        int status = 0;
        if (::waitpid(pid_, &status, 0) == pid_) status_ = status;
        return status_;
    }

  private:
    Child(const Strings& words, const Strings& env_changes, const std::string& out_file,
          int out_fd) {
        Strings env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool changed = false;
            for (const std::string& c : env_changes)
                changed |= entry.starts_with(c.substr(0, c.find('=')) + "=");
            if (!changed) env.push_back(entry);
        }
        for (const std::string& c : env_changes)
            if (c.find('=') != std::string::npos) env.push_back(c);
        std::vector<char*> argv{const_cast<char*>(TGSIGN_PATH)}, envp;
        for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        if (out_fd >= 0)
            posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
        else
            posix_spawn_file_actions_addopen(&fa, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0600);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        if (posix_spawn(&pid_, TGSIGN_PATH, &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        if (pid_ > 0) pidfd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
    }

    pid_t pid_ = -1;
    int pidfd_ = -1;
    std::optional<int> status_;
};

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// No display and no Qt platform: the answers need neither. A command line
// that cannot reach a server or holds a value that cannot be right, and a
// machine without a display, are each told in a line and end the program
// with a non-zero code, never a client that runs on without showing anything.
TEST(TgsignProgram, HelpVersionBadOptionsAndNoDisplayAnswerWithoutAWindow) {
    testsupport::TempRoot root;
    const Strings no_display = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    struct Case {
        Strings words;
        int code;
        const char* says;
        Strings env = {};  // set after the display is taken away
    };
    const Case cases[] = {
        {{"-help"}, 0, "-server_ip ADDRESS"},
        {{"-version"}, 0, "tgsign 05.00.32"},
        {{"-server_ip", "127.0.0.1", "-no_such_option"}, 2, "unknown option '-no_such_option'"},
        {{}, 2, "tgsign: no server given: -server_ip ADDRESS"},
        {{"-port", "6520"}, 2, "tgsign: no server given"},
        {{"-server_ip", "127.0.0.1", "-port", "abc"}, 2, "-port 'abc': not a port number"},
        {{"-server_ip", "127.0.0.1", "-port", "70000"}, 2, "-port '70000': not a port number"},
        {{"-server_ip", "127.0.0.1", "-send_data_timeout", "-5"},
         2,
         "-send_data_timeout '-5': not a whole number of 2-second steps"},
        {{"-server_ip", "127.0.0.1"}, 1, "tgsign: no display to show alerts on"},
        // A display that is named but cannot be opened: no abort inside Qt.
        {{"-server_ip", "127.0.0.1"},
         1,
         "set QT_QPA_PLATFORM=offscreen",
         {"DISPLAY=:9876", "XAUTHORITY=" + root.file("none")}},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& w : c.words) label += w + " ";
        SCOPED_TRACE(label);
        Strings env = no_display;
        env.insert(env.end(), c.env.begin(), c.env.end());
        Child child(c.words, env, root.file("out"));
        ASSERT_GT(child.pid(), 0);
        const std::optional<int> status = child.wait_end();
        ASSERT_TRUE(status.has_value()) << "still running";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), c.code);
        EXPECT_NE(root.read("out").find(c.says), std::string::npos) << root.read("out");
    }
}

// The output of a program on a pipe, read here: the test can stop reading
// and fill the pipe, so that the program's next write to it blocks, holding
// the program at that line until the test reads on.
class PipeOutput {
  public:
    PipeOutput() {
        if (::pipe2(fds_, O_CLOEXEC) != 0) return;
        // A second, non-blocking description of the write end: filling
        // through it never blocks the test, while the program's own writes
        // (the first description) still block on a full pipe.
        filler_ = ::open(("/proc/self/fd/" + std::to_string(fds_[1])).c_str(),
                         O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~PipeOutput() {
        for (int fd : {fds_[0], fds_[1], filler_})
            if (fd >= 0) ::close(fd);
    }
    int write_end() const { return fds_[1]; }
    // The program has its copy: this process keeps only the filler's.
    void close_write_end() {
        ::close(fds_[1]);
        fds_[1] = -1;
    }
    // Reads what came (within the bound) until the text is there, or the end.
    bool wait_for(const std::string& text, int limit_ms = 60000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
        while (text_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_some(int(left.count()))) return false;
        }
        return true;
    }
    // Reads (within the bound) until every writer has closed its end.
    bool read_to_end(int limit_ms = 60000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
        while (!ended_) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            read_some(int(left.count()));
        }
        return true;
    }
    // Fills the pipe with filler bytes, which the reading leaves out, and
    // lets go of the filler's end (the end of the output comes when the
    // program's end closes).
    bool fill() {
        const std::string block(4096, '\0');
        bool full = false;
        for (;;) {
            if (::write(filler_, block.data(), block.size()) < 0) {
                full = errno == EAGAIN;
                break;
            }
        }
        ::close(filler_);
        filler_ = -1;
        return full;
    }
    // Everything read so far, without the filler.
    const std::string& text() const { return text_; }

  private:
    bool read_some(int limit_ms) {
        pollfd p{fds_[0], POLLIN, 0};
        if (::poll(&p, 1, limit_ms) != 1) return false;
        char buffer[4096];
        const ssize_t n = ::read(fds_[0], buffer, sizeof buffer);
        ended_ = ended_ || n == 0;
        if (n <= 0) return false;
        for (ssize_t i = 0; i < n; ++i)
            if (buffer[i] != '\0') text_ += buffer[i];
        return true;
    }
    int fds_[2] = {-1, -1};
    int filler_ = -1;
    bool ended_ = false;
    std::string text_;
};

// Whether the process's main thread is held in a write to a full pipe.
bool held_in_write(pid_t pid) {
    std::ifstream channel("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                          "/wchan");
    std::string where;
    std::getline(channel, where);
    if (where.find("pipe_write") != std::string::npos) return true;
    // A kernel that hides wait channels: the system call the thread sleeps in.
    std::ifstream call("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/syscall");
    long number = -1;
    return call >> number && number == SYS_write && testsupport::thread_state(pid, pid) == 'S';
}

// A client showing its signs against the server as users run it (with its
// engine) is given two SIGTERMs: the second one arrives while the first one's
// session end is under way (the client is held there, in a log line's write
// to its full output pipe, until the second has been sent), as a script's
// clean-up kill after a signal to its process group does. The client ends
// once, with its session saved, and exits normally.
TEST(TgsignProgram, ASecondSigtermDuringTheSessionEndEndsTheClientOnceWithItsSessionSaved) {
    testsupport::TempRoot root;
    const std::string db = root.file("suite.db");
    for (const Strings& args :
         {Strings{"init", "--db", db}, Strings{"node", "add", "--db", db, "ROOM7"},
          Strings{"device", "add", "--db", db, "--node", "ROOM7", "--kind", "VIRTL SIGN"},
          Strings{"display", "--db", db, "--sign", "scrolling"}})
        ASSERT_EQ(servertest::run_tool(args).status, 0) << args[0];
    servertest::ServerProcess server;
    ASSERT_TRUE(server.start(db, root.file("server.log")));
    ASSERT_TRUE(server.wait_log("engine: running on", 1, 60000)) << server.log();
    root.write("client/home/tollgar/tollgar.cfg", "HOSTNAME ROOM7\n");
    const std::string client = root.file("client");
    // The client's runtime folder must be private, or Qt makes one of its own
    // in the system temp folder and leaves it there.
    std::filesystem::permissions(client, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    PipeOutput out;
    Child child({"-server_ip", "127.0.0.1", "-port", std::to_string(server.port())},
                {"TOLLGAR_ROOT=" + client, "XDG_CONFIG_HOME=" + client + "/config",
                 "XDG_RUNTIME_DIR=" + client, "QT_QPA_PLATFORM=offscreen"},
                out.write_end());
    out.close_write_end();
    ASSERT_GT(child.pid(), 0);

    // Connected, synced, and an alert on the ticker: the sign windows are up.
    ASSERT_TRUE(server.wait_log("node ROOM7: sync requested", 1, 60000)) << server.log();
    ASSERT_EQ(servertest::run_tool(
                  {"alert", "--db", db, "--node", "ROOM7", "--text", "Drill", "--sound", "U"})
                  .status,
              0);
    ASSERT_TRUE(out.wait_for("New message 'VIRTL SIGN'")) << out.text();

    // The first TERM: the client's session end logs its first line and is
    // held there, the output pipe being full; the second TERM comes now.
    ASSERT_TRUE(out.fill());
    ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
    ASSERT_TRUE(testsupport::eventually([&] { return held_in_write(child.pid()); })) << out.text();
    ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
    ASSERT_TRUE(out.read_to_end()) << out.text();
    const std::optional<int> status = child.wait_end(60000);
    ASSERT_TRUE(status.has_value()) << "tgsign still runs\n" << out.text();
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n"
                                    << out.text();
    EXPECT_EQ(WEXITSTATUS(*status), 0);

    const std::string& log = out.text();
    EXPECT_EQ(count_of(log, "tgsign received SIGTERM: saving"), 1) << log;
    // The second is noted while the end pumps its messages, or, when the end
    // is past its last pump, left unread: never a second end.
    EXPECT_LE(count_of(log, "tgsign received SIGTERM while ending: ignored."), 1) << log;
    EXPECT_EQ(count_of(log, "Banner thread peaceful termination acknowledged."), 1) << log;
    // The log says what arrived, once, with its line; not the developers' lines.
    EXPECT_EQ(count_of(log, "New message 'VIRTL SIGN' 5 1 ENCRYPTED 'Drill'"), 1) << log;
    EXPECT_EQ(count_of(log, "'Drill'"), 1) << log;
    // A healthy run and its stop: one line per entry (no blank line, no log
    // repeated as one line), and no line that reads as a fault (the close cut
    // short by the stop is no time-out; Qt's notices of the off-screen
    // platform and of a missing sound output are left out, the latter said
    // once in the client's own words).
    for (const char* never :
         {"structure size", "\n\n", "[LF ]", "WAIT_OBJECT_O", "Timeout waiting on close.",
          "This plugin does not support", "No audio device detected",
          "Banner thread already being terminated."})
        EXPECT_EQ(count_of(log, never), 0) << never << "\n" << log;
    // The link's time-outs are named as what they are.
    EXPECT_EQ(count_of(log,
                       "TIMEOUT 60 120 (the server's send and receive time-outs, in "
                       "2-second steps)"),
              1)
        << log;
    // Each line of the client's own carries the time it was written, from
    // the first on (Qt's own notices are not the client's).
    const std::regex stamped("[0-9]{2}-[A-Z]{3}-[0-9]{2} [0-9]{1,2}:[0-9]{2} [ap]m .+");
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("qt.", 0) != 0) {
            EXPECT_TRUE(std::regex_match(line, stamped)) << line;
        }
    EXPECT_LE(count_of(log, "No sound output found"), 1) << log;
    // The client said goodbye to the server rather than vanish.
    EXPECT_TRUE(server.wait_log("node ROOM7: closed", 1, 60000)) << server.log();
    // Its settings are in its store: the scrolling sign was the one shown.
    uint32_t type = 0;
    std::string data;
    bool saved = false;
    {
        const testsupport::ScopedEnv config("XDG_CONFIG_HOME", client + "/config");
        saved = platform::registry_get(kTellmarStateKey, "Parameters", &type, &data);
    }
    EXPECT_TRUE(saved);
    EXPECT_EQ(data, std::string(4, '\0'));
}

// Another service in the suite server's place on its port (a mistyped port,
// a hung server): it takes every connection and answers it with the reply
// and closes it, or, with no reply, holds it open and says nothing.
class StandIn {
  public:
    StandIn(int port, std::string reply) : reply_(std::move(reply)) {
        fd_ = testsupport::loopback_listen_on(port);
        listening_ = fd_ >= 0 && ::pipe2(wake_, O_CLOEXEC) == 0;
        if (listening_) thread_ = std::thread([this] { serve(); });
    }
    ~StandIn() {
        if (thread_.joinable()) {
            (void)!::write(wake_[1], "x", 1);
            thread_.join();
        }
        for (int fd : held_) ::close(fd);
        for (int fd : {fd_, wake_[0], wake_[1]})
            if (fd >= 0) ::close(fd);
    }
    bool listening() const { return listening_; }
    int connections() const { return connections_.load(); }

  private:
    void serve() {
        for (;;) {
            pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
            if (p[1].revents) return;
            if (!(p[0].revents & POLLIN)) continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            ++connections_;
            if (reply_.empty()) {
                held_.push_back(c);
                continue;
            }
            (void)!::write(c, reply_.data(), reply_.size());
            ::close(c);
        }
    }

    std::string reply_;
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    bool listening_ = false;
    std::vector<int> held_;
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// Standard error of this process gathered in a file while it lives.
class StandardErrorToFile {
  public:
    explicit StandardErrorToFile(const std::string& path) : path_(path) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StandardErrorToFile() {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    std::string text() const {
        std::fflush(stderr);
        std::ifstream in(path_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::string path_;
    int saved_ = -1;
};

// The notices of a client that gets no alert, as tgsign runs it in this
// process: a server (without its engine) on the test's database, where only
// the nodes the test adds are known, and the client as node DESK9, trying
// again a second after each failure.
class ServerNotice : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = wholeroad::client_root("DESK9");
        db_ = root_->file("suite.db");
        ASSERT_EQ(servertest::run_tool({"init", "--db", db_}).status, 0);
    }
    void TearDown() override {
        if (dlg_) dlg_->OnClose();
        dlg_.reset();
        forget_desktop_root();
        forget_node_name();
    }
    void add_node(const std::string& node) {
        ASSERT_EQ(servertest::run_tool({"node", "add", "--db", db_, node}).status, 0);
    }
    void start_client(const Strings& more = {}) {
        dlg_ = std::make_unique<CTellmarDlg>();
        Strings words = {"-server_ip", "127.0.0.1", "-port", std::to_string(server_.port())};
        words.insert(words.end(), more.begin(), more.end());
        dlg_->Create(words);
    }
    // Closes the client, as the user does; the next start is a new client.
    void close_client() {
        if (dlg_) dlg_->OnClose();
        dlg_.reset();
        bridge::reset();
    }
    int lines_with(const std::string& text) const {
        int n = 0;
        for (const std::string& line : dlg_->sign_log()) n += count_of(line, text);
        return n;
    }
    bool notice_shows(const std::string& text) {
        return pump_until([&] { return dlg_->server_notice().rfind(text, 0) == 0; }, 6000);
    }
    bool notice_gone() {
        return pump_until([&] { return dlg_->server_notice().empty(); }, 6000);
    }
    // The node synced. (The GUI thread pumps while it waits: the engine's
    // log lines wait for it.)
    bool synced() {
        return pump_until(
            [&] { return count_of(server_.log(), "node DESK9: sync requested") >= 1; }, 6000);
    }

    std::unique_ptr<testsupport::TempRoot> root_;
    std::string db_;
    servertest::ServerProcess server_;
    std::unique_ptr<CTellmarDlg> dlg_;
};

// A node the server does not know: the server says so in place of the sync
// packet, and the client, which otherwise would wait on a blank screen, shows
// a notice with the reason and puts it in its Sign Log in the alert colours,
// once, however often it tries again; the notice goes once the node is added.
TEST_F(ServerNotice, TheUserIsToldThatTheServerDoesNotKnowTheNode) {
    add_node("ROOM7");
    ASSERT_TRUE(server_.start(db_, root_->file("server.log"), {"--no-engine"}));
    start_client();
    const std::string told = "The server does not know node DESK9";
    // Two refusals: the first tells the user, the second only logs.
    EXPECT_TRUE(
        pump_until([&] { return count_of(server_.log(), "node DESK9 is not in") >= 2; }, 6000))
        << server_.log();
    desktop::pump_messages();
    EXPECT_EQ(lines_with(told), 1);
    EXPECT_GE(lines_with("talvik_client_check_sync() the server does not know node DESK9"), 1);
    // On the screen: a notice, while the main dialog stays hidden.
    EXPECT_EQ(dlg_->server_notice().rfind(told, 0), 0u) << dlg_->server_notice();
    EXPECT_FALSE(dlg_->widget()->isVisible());
    EXPECT_EQ(lines_with("SYNC packet expected"), 0);

    // The node is added: the client is served at its next attempt, and the
    // notice goes from the screen (alerts reach the workstation again).
    add_node("DESK9");
    EXPECT_TRUE(notice_gone()) << dlg_->server_notice();
    EXPECT_TRUE(synced()) << server_.log();
    EXPECT_EQ(lines_with(told), 1);
}

// A server that cannot be reached, from the start or after it was lost: a
// notice on the screen says so and names the server, once however often the
// client tries again, and goes when the server serves the node again. Without
// it a person at the workstation would believe it covered.
TEST_F(ServerNotice, TheUserIsToldWhileTheServerCannotBeReached) {
    add_node("DESK9");
    ASSERT_TRUE(server_.start(db_, root_->file("server.log"), {"--no-engine"}));
    server_.kill_with(SIGTERM);  // its port is closed now
    start_client();
    const std::string told = "Cannot reach the server 127.0.0.1:" + std::to_string(server_.port());
    // Pointed at a closed port: told at the first failed attempt, and once
    // only however often the client tries again.
    EXPECT_TRUE(notice_shows(told)) << dlg_->server_notice();
    EXPECT_TRUE(pump_until([&] { return lines_with("Attempting to open socket") >= 3; }, 6000));
    EXPECT_EQ(lines_with(told), 1);
    EXPECT_FALSE(dlg_->widget()->isVisible());

    // The server starts there: the notice goes once the node is served.
    ASSERT_TRUE(server_.restart());
    EXPECT_TRUE(notice_gone()) << dlg_->server_notice();
    EXPECT_TRUE(synced()) << server_.log();

    // The server is lost: told again (a new run of failures), and withdrawn again.
    server_.kill_with(SIGKILL);
    EXPECT_TRUE(notice_shows(told)) << dlg_->server_notice();
    EXPECT_EQ(lines_with(told), 2);
    ASSERT_TRUE(server_.restart());
    EXPECT_TRUE(notice_gone()) << dlg_->server_notice();
}

// A port that takes the connection but is no suite server: another service
// that answers in its own protocol and closes, or one that says nothing (a
// web server waiting for the request, a server that hangs). A suite server
// speaks first at once, so the client waits for its first packet ten
// seconds, not the link's own time-out (here the default, 240 s, beyond the
// test's wait limit). Either is told as a server that cannot be reached,
// with the reason, once however often the client tries again, in the window
// and on standard error; the log never says "connected" to it. The notice
// goes once the suite server answers on that port.
TEST_F(ServerNotice, APortThatIsNoSuiteServerIsToldWithItsReason) {
    add_node("DESK9");
    ASSERT_TRUE(server_.start(db_, root_->file("server.log"), {"--no-engine"}));
    server_.kill_with(SIGTERM);  // its port is free for the stand-in
    struct Case {
        const char* label;
        std::string reply;
        const char* reason;
    };
    const Case cases[] = {
        {"another service", "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n",
         "(it does not answer as a suite server)"},
        {"a silent service", "", "(it does not answer as a suite server)"},
    };
    const std::string connected = "tgbanner connected to the server";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string told =
            "Cannot reach the server 127.0.0.1:" + std::to_string(server_.port()) + " " + c.reason;
        {
            StandIn stand_in(server_.port(), c.reply);
            ASSERT_TRUE(stand_in.listening());
            const StandardErrorToFile err(root_->file(std::string("err-") + c.label));
            start_client();
            EXPECT_TRUE(wholeroad::await([&] { return dlg_->server_notice().rfind(told, 0) == 0; }))
                << dlg_->server_notice();
            // Quiet: the client has tried twice more since.
            EXPECT_TRUE(wholeroad::await([&] { return stand_in.connections() >= 3; }))
                << stand_in.connections();
            desktop::pump_messages();
            EXPECT_EQ(lines_with(told), 1);
            EXPECT_EQ(count_of(err.text(), told), 1) << err.text();
            EXPECT_EQ(lines_with(connected), 0);
            EXPECT_EQ(dlg_->server_notice().rfind(told, 0), 0u) << dlg_->server_notice();
        }
        // The suite server takes the port: the node is served, the notice goes.
        ASSERT_TRUE(server_.restart());
        EXPECT_TRUE(notice_gone()) << dlg_->server_notice();
        EXPECT_TRUE(synced()) << server_.log();
        EXPECT_EQ(lines_with(connected), 1);
        close_client();
        server_.kill_with(SIGTERM);
    }
}

// The service behind the port changes while the client tries again: the
// notice tells the new reason each time it changes (and each reason once
// while it holds), in the window and the Sign Log; it goes once the suite
// server serves the node.
TEST_F(ServerNotice, TheNoticeTellsItsReasonAgainWhenItChanges) {
    add_node("DESK9");
    ASSERT_TRUE(server_.start(db_, root_->file("server.log"), {"--no-engine"}));
    server_.kill_with(SIGTERM);  // nothing listens on its port now
    const std::string server =
        "Cannot reach the server 127.0.0.1:" + std::to_string(server_.port());
    const std::string refused = server + " (the connection was refused)";
    const std::string no_suite = server + " (it does not answer as a suite server)";
    start_client();
    ASSERT_TRUE(notice_shows(refused)) << dlg_->server_notice();
    {
        StandIn web(server_.port(), "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
        ASSERT_TRUE(web.listening());
        EXPECT_TRUE(notice_shows(no_suite)) << dlg_->server_notice();
        EXPECT_TRUE(wholeroad::await([&] { return web.connections() >= 3; }));
        desktop::pump_messages();
        EXPECT_EQ(lines_with(refused), 1);
        EXPECT_EQ(lines_with(no_suite), 1);
    }
    // The other service has gone: refused again, told again.
    EXPECT_TRUE(notice_shows(refused)) << dlg_->server_notice();
    const int refusals = lines_with("Connection refused by");
    EXPECT_TRUE(
        pump_until([&] { return lines_with("Connection refused by") >= refusals + 2; }, 6000));
    desktop::pump_messages();
    EXPECT_EQ(lines_with(refused), 2);
    EXPECT_EQ(lines_with(no_suite), 1);
    ASSERT_TRUE(server_.restart());
    EXPECT_TRUE(notice_gone()) << dlg_->server_notice();
    EXPECT_TRUE(synced()) << server_.log();
}

}  // namespace
