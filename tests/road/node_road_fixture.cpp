// The node-on-a-real-server fixture (see node_road_fixture.h).
#include "tests/road/node_road_fixture.h"

#include <arpa/inet.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>

#include <cstdlib>
#include <sstream>

#include "database/link/handshake.h"
#include "drivers/drivers.h"
#include "engine/media/media_drivers.h"
#include "engine/node/banner_main.h"
#include "engine/node/banner_thread.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_state.h"
#include "foundation/banner_events.h"
#include "platform/clock.h"
#include "tests/support/eventually.h"
#include "tests/support/thread_state.h"

namespace roadtest {

namespace {

// The node's connection to the server: the descriptor of this process whose
// peer is the server's port; -1 when there is none.
int node_link(int port) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const int fd = std::atoi(e.path().filename().c_str());
        sockaddr_in peer{};
        socklen_t n = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &n) == 0 &&
            peer.sin_family == AF_INET && ntohs(peer.sin_port) == port)
            return fd;
    }
    return -1;
}

// The bytes a TCP connection has sent that the other end has acknowledged.
long bytes_sent(int fd) {
    tcp_info info{};
    socklen_t n = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &n) != 0) return -1;
    return long(info.tcpi_bytes_acked);
}

}  // namespace

void NodeRoad::SetUp() {
    EngineTest::SetUp();
    platform::clock_use_real();
    banner_start_hooks().open_table = nullptr;  // the real tables, over the link
    banner_main_steps() = BannerMainSteps{};    // the engine's own node loop and sync
    enginetest::reset_device_drivers();
    media_drivers_reset();
    if (register_drivers()) devices_register_drivers();
    enginetest::write_node_name(node());
    db_ = root.file("suite.db");
    tool({"init", "--db", db_});
    tool({"node", "add", "--db", db_, node()});
}

void NodeRoad::TearDown() {
    stop_node();
    server_.kill_with(SIGTERM);
    enginetest::reset_device_drivers();
    media_drivers_reset();
    EngineTest::TearDown();
}

void NodeRoad::tool(const std::vector<std::string>& args) {
    const auto r = servertest::run_tool(servertest::waiting_for_the_node(args));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
}

void NodeRoad::serve_and_sync(const std::vector<std::string>& extra) {
    std::vector<std::string> args = server_arguments();
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(server_.start(db_, root.file("server.log"), args));
    start_node();
}

void NodeRoad::start_node() {
    const std::string port = std::to_string(server_.port());
    // A node on the fake clock, which its waits move by a step as long as
    // the first packet's own limit, waits for the real server's first packet
    // as long as the link's time-out says.
    if (platform::clock_is_fake()) talvik_set_first_packet_timeout(0);
    const char* entries[] = {"-server_ip", "127.0.0.1", "-port", port.c_str()};
    ASSERT_EQ(CreateBannerThread(4, entries), 1);
    ASSERT_EQ(ResumeBannerThread(), 1);
    ASSERT_TRUE(
        testsupport::eventually([] { return enginetest::logged("Hardware SYNC complete"); }))
        << server_.log();
}

void NodeRoad::stop_node() {
    // A stop waits ten seconds on the node's clock; on the fake clock they can
    // pass before the thread has had the machine's time to end, and a thread
    // left running would go on using what the test and the program's exit
    // tear down. So ask again until it has ended, for the machine's time.
    const bool ended = testsupport::eventually([] {
        return !BannerThreadExists() ||
               RequestBannerThreadExit(GetBannerEvent(kBannerStopEvent), nullptr) == 1;
    });
    EXPECT_TRUE(ended && !BannerThreadExists()) << "the node's thread did not end";
}

int NodeRoad::alarm_status(const std::string& node, const std::string& device_id) {
    std::istringstream lines(servertest::run_tool({"devices", "--db", db_, "--node", node}).out);
    // KIND, DEVICE, PORT, then the status as a number and its name.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.size() >= 4 && w[w.size() - 4] == device_id)
            return std::atoi(w[w.size() - 2].c_str());
    }
    return -1;
}

std::string NodeRoad::queue() { return servertest::run_tool({"queue", "--db", db_}).out; }

bool NodeRoad::queue_empty() {
    return testsupport::eventually(
        [&] { return queue().find("\n0 record(s) queued") != std::string::npos; });
}

void NodeRoad::settle(const std::function<bool()>& fakes) {
    const pid_t node = enginetest::banner_tid();
    // The cheap looks first: the queue is read by running the server's command.
    const auto quiet = [&] {
        return testsupport::thread_state(node) == 'S' && server_.idle() && (!fakes || fakes()) &&
               queue().find("\n0 record(s) queued") != std::string::npos &&
               testsupport::thread_state(node) == 'S' && server_.idle();
    };
    ASSERT_TRUE(testsupport::eventually(quiet)) << "the system did not go quiet\n"
                                                << server_.log() << queue() << node_log();
    // Quiet once is not yet final: the node sleeps in a poll the server
    // holds, and the pass that follows its answer may still act on what came
    // before. The node's next request comes only at the end of that pass.
    const int link = node_link(server_.port());
    ASSERT_GE(link, 0) << "the node's connection to the server was not found";
    const long sent = bytes_sent(link);
    ASSERT_TRUE(testsupport::eventually([&] { return bytes_sent(link) > sent && quiet(); }))
        << "the node did not come back quiet with its next request\n"
        << server_.log() << queue() << node_log();
}

std::string NodeRoad::node_log() {
    std::string all;
    for (const std::string& l : enginetest::log_lines()) all += l + "\n";
    return all;
}

}  // namespace roadtest
