// Device sockets on loopback: connect, send and read with their time-outs on
// the seam clock, refused connects, the connect that does not wait, the
// address translation file, and the host and adapter look-ups.
#include "foundation/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/thread.h"
#include "tests/foundation/port_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_root.h"

namespace {

// A loopback listener on a port of the system's choosing.
struct Listener {
    int fd = -1;
    int port = 0;
    explicit Listener(int backlog = 8, const char* address = "127.0.0.1") {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, address, &a.sin_addr);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, backlog);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { close(fd); }
    std::string port_text() const { return std::to_string(port); }
    int accept_one(sockaddr_in* peer = nullptr) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        int s = accept(fd, reinterpret_cast<sockaddr*>(&a), &len);
        if (peer) *peer = a;
        return s;
    }
};

class Sockets : public ::testing::Test {
  protected:
    void SetUp() override {
        porttest::write_config("");
        porttest::install_port_fakes();
    }
    void TearDown() override { platform::clock_use_real(); }
    testsupport::TempRoot root;
};

TEST_F(Sockets, ConnectsSendsAndReadsOnLoopback) {
    Listener l;
    const int s = SystemSocketConnect("node", "127.0.0.1", l.port_text().c_str(), 5);
    ASSERT_GE(s, 0);
    const int peer = l.accept_one();
    ASSERT_GE(peer, 0);
    EXPECT_EQ(SystemSocketWritable(s), 1);
    EXPECT_EQ(SystemSocketWritable(-1), 0);

    EXPECT_EQ(SystemSocketWriteText(s, "GET /status\r\n"), 0);
    char buf[64] = "";
    ASSERT_EQ(recv(peer, buf, sizeof buf, 0), 13);
    EXPECT_EQ(std::string(buf, 13), "GET /status\r\n");

    ASSERT_EQ(send(peer, "OK", 2, 0), 2);
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(SystemSocketReadTimeout(s, buf, sizeof buf, 5), 2);
    EXPECT_EQ(std::string(buf, 3), std::string("OK\0", 3));  // the rest of the buffer was emptied
    EXPECT_EQ(SystemSocketReadTimeout(s, buf, sizeof buf, 0), 0);  // nothing more: a time-out
    EXPECT_EQ(SystemSocketReadTimeout(s, nullptr, 4, 0), -1);
    EXPECT_EQ(SystemSocketReadTimeout(-1, buf, 4, 0), -1);

    close(peer);
    EXPECT_EQ(SystemSocketReadTimeout(s, buf, sizeof buf, 5), 0);  // the peer closed
    EXPECT_EQ(SystemSocketClose(s), 0);
    EXPECT_EQ(SystemSocketClose(-1), -1);
}

TEST_F(Sockets, ReadTotalNeedsEveryByte) {
    Listener l;
    const int s = SystemSocketConnect("", "127.0.0.1", l.port_text().c_str(), 5);
    ASSERT_GE(s, 0);
    int peer = l.accept_one();
    ASSERT_EQ(send(peer, "abcd", 4, 0), 4);
    ASSERT_EQ(send(peer, "efgh", 4, 0), 4);
    char buf[8];
    EXPECT_EQ(SystemSocketReadTimeoutTotal(s, buf, 8, 5), 8);
    EXPECT_EQ(std::string(buf, 8), "abcdefgh");

    // The peer closes after half the bytes.
    ASSERT_EQ(send(peer, "1234", 4, 0), 4);
    close(peer);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SystemSocketReadTimeoutTotal(s, buf, 8, 5), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("did not read total amount 4/8"),
              std::string::npos);
    SystemSocketClose(s);
}

TEST_F(Sockets, ReadTotalTimesOutOnTheSeamClock) {
    Listener l;
    const int s = SystemSocketConnect("", "127.0.0.1", l.port_text().c_str(), 5);
    ASSERT_GE(s, 0);
    int peer = l.accept_one();
    ASSERT_EQ(send(peer, "ab", 2, 0), 2);
    platform::clock_set_fake(1'700'000'000);
    struct Reader {
        int s;
        std::atomic<pid_t> tid{0};
        std::atomic<int> result{99};
        char buf[4];
        static int run(void* p) {
            auto* r = static_cast<Reader*>(p);
            r->tid = gettid();
            r->result = SystemSocketReadTimeoutTotal(r->s, r->buf, 4, 3);
            return 0;
        }
    } r{s};
    auto t = platform::Thread::create(&Reader::run, &r, false);
    while (r.tid == 0) sched_yield();
    ASSERT_TRUE(porttest::asleep_or_ended(r.tid, *t));
    platform::clock_advance_ms(2999);
    ASSERT_TRUE(porttest::asleep_or_ended(r.tid, *t));
    EXPECT_FALSE(t->has_ended());
    platform::clock_advance_ms(1);
    ASSERT_TRUE(t->join());
    EXPECT_EQ(r.result, -1);
    close(peer);
    SystemSocketClose(s);
}

// Fills the backlog of a listener that never accepts (made with backlog 0):
// further handshakes are not answered, so a connect to it really waits. The
// sockets that fill it, for the caller to close.
std::vector<int> fill_backlog(const Listener& l) {
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(l.port));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        pollfd p{c, POLLOUT, 0};
        const bool done = poll(&p, 1, 200) == 1;
        fillers.push_back(c);
        if (!done) break;  // this one already hangs: the backlog is full
    }
    return fillers;
}

TEST_F(Sockets, ConnectTimesOutWhenNobodyAnswers) {
    Listener l(0);
    const std::vector<int> fillers = fill_backlog(l);
    platform::clock_set_fake(1'700'000'000);
    struct Connector {
        std::string port;
        std::atomic<pid_t> tid{0};
        std::atomic<int> result{99};
        static int run(void* p) {
            auto* c = static_cast<Connector*>(p);
            c->tid = gettid();
            c->result = SystemSocketConnect("signnode", "127.0.0.1", c->port.c_str(), 10);
            return 0;
        }
    } c{l.port_text()};
    testing::internal::CaptureStderr();
    auto t = platform::Thread::create(&Connector::run, &c, false);
    while (c.tid == 0) sched_yield();
    ASSERT_TRUE(porttest::asleep_or_ended(c.tid, *t));
    EXPECT_FALSE(t->has_ended());
    platform::clock_advance_ms(10'000);
    ASSERT_TRUE(t->join());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.result, -1);
    EXPECT_NE(log.find("SystemSocketConnect timeout on connect node=signnode ip=127.0.0.1 port=" +
                       l.port_text() + "."),
              std::string::npos)
        << log;
    for (int f : fillers) close(f);
}

TEST_F(Sockets, RefusedConnectIsLoggedAndClosed) {
    int port;
    {
        Listener gone;
        port = gone.port;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(SystemSocketConnect("n", "127.0.0.1", std::to_string(port).c_str(), 5), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("SystemSocketConnect error "),
              std::string::npos);
    EXPECT_EQ(SystemSocketConnect("n", "not an address", "80", 5), -1);
}

// The connect that does not wait, row by row: what the start gives and then,
// polled, what the result says; a socket it gives is non-blocking and closed
// on exec.
TEST_F(Sockets, ConnectStartAndResultRowByRow) {
    Listener listening;
    int closed_port;
    {
        Listener gone;
        closed_port = gone.port;
    }
    const struct {
        const char* name;
        const char* address;
        std::string port;
        int outcome;
    } rows[] = {
        {"listening", "127.0.0.1", listening.port_text(), 1},
        {"a host name", "localhost", listening.port_text(), 1},
        {"refused", "127.0.0.1", std::to_string(closed_port), -1},
        {"empty address", "", listening.port_text(), -1},
        {"no address", nullptr, listening.port_text(), -1},
        {"no such port", "127.0.0.1", "notaport", -1},
    };
    for (const auto& row : rows) {
        const int s = socket_connect_start(row.address, row.port.c_str());
        int outcome = -1;
        if (s >= 0) {
            EXPECT_NE(fcntl(s, F_GETFL) & O_NONBLOCK, 0) << row.name;
            EXPECT_NE(fcntl(s, F_GETFD) & FD_CLOEXEC, 0) << row.name;
            EXPECT_TRUE(testsupport::eventually([&] {
                outcome = socket_connect_result(s);
                return outcome != 0;
            })) << row.name;
            close(s);
        }
        EXPECT_EQ(outcome, row.outcome) << row.name;
    }
    EXPECT_EQ(socket_connect_result(-1), -1);
}

// A connect that fails at once says why, in the texts the link's log line
// has always shown; one under way leaves the reason alone.
TEST_F(Sockets, ConnectStartGivesTheReasonOfAFailure) {
    Listener listening;
    const struct {
        const char* name;
        const char* address;
        std::string port;
        std::string why;
    } rows[] = {
        {"empty address", "", listening.port_text(), gai_strerror(EAI_NONAME)},
        {"no address", nullptr, listening.port_text(), gai_strerror(EAI_NONAME)},
        {"no such port", "127.0.0.1", "notaport", gai_strerror(EAI_SERVICE)},
        {"listening", "127.0.0.1", listening.port_text(), "untouched"},
    };
    for (const auto& row : rows) {
        std::string why = "untouched";
        const int s = socket_connect_start(row.address, row.port.c_str(), &why);
        if (s >= 0) close(s);
        EXPECT_EQ(why, row.why) << row.name;
        EXPECT_EQ(s >= 0, row.why == "untouched") << row.name;
    }
}

TEST_F(Sockets, ConnectResultSaysUnderWayWhileNobodyAnswers) {
    Listener l(0);
    const std::vector<int> fillers = fill_backlog(l);
    const int s = socket_connect_start("127.0.0.1", l.port_text().c_str());
    ASSERT_GE(s, 0);
    EXPECT_EQ(socket_connect_result(s), 0);
    close(s);
    for (int f : fillers) close(f);
}

TEST_F(Sockets, TranslationFileRedirectsADeviceAddress) {
    Listener l;
    root.write("etc/tollgar/translate/translate_10.20.30.40:9100.txt",
               "127.0.0.1:" + l.port_text() + "\r\n");
    testing::internal::CaptureStderr();
    const int s = SystemSocketConnect("sign", "10.20.30.40   ", "9100", 5);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_GE(s, 0) << log;
    EXPECT_GE(l.accept_one(), 0);
    EXPECT_NE(log.find("SystemSocketConnect() Translation found 10.20.30.40:9100 to 127.0.0.1:" +
                       l.port_text()),
              std::string::npos);
    SystemSocketClose(s);

    // An empty translation file changes nothing.
    root.write("etc/tollgar/translate/translate_127.0.0.1:" + l.port_text() + ".txt", "");
    const int s2 = SystemSocketConnect("", "127.0.0.1", l.port_text().c_str(), 5);
    EXPECT_GE(s2, 0);
    SystemSocketClose(s2);
}

TEST_F(Sockets, BindAddressWithoutPortBindsTheDestinationPort) {
    Listener l;
    porttest::write_config("BIND_ADDRESS 127.0.0.2\n");
    const int s = SystemSocketConnect("", "127.0.0.1", l.port_text().c_str(), 5);
    ASSERT_GE(s, 0);
    sockaddr_in peer{};
    const int a = l.accept_one(&peer);
    ASSERT_GE(a, 0);
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    EXPECT_STREQ(text, "127.0.0.2");
    EXPECT_EQ(ntohs(peer.sin_port), l.port);
    close(a);
    SystemSocketClose(s);

    porttest::write_config("BIND_ADDRESS 127.0.0.2\nBIND_PORT notaport\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(SystemSocketConnect("", "127.0.0.1", l.port_text().c_str(), 5), -1);
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("BIND_ADDRESS=127.0.0.2 BIND_PORT=notaport"),
        std::string::npos);
}

TEST_F(Sockets, WriteOnAFullSocketReturnsTheLengthAndAPartialWriteIsCompleted) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sv), 0);
    std::vector<char> block(65536, 'f');
    while (send(sv[0], block.data(), block.size(), MSG_DONTWAIT) > 0) {
    }
    EXPECT_EQ(SystemSocketWrite(sv[0], "abc", 3), 3);  // nothing taken

    // Drain, then write far more than the socket holds while a reader takes it.
    char buf[65536];
    while (read(sv[1], buf, sizeof buf) > 0) {
    }
    std::string data(1 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    struct Reader {
        int fd;
        size_t want;
        std::string got;
        static int run(void* p) {
            auto* r = static_cast<Reader*>(p);
            char b[8192];
            while (r->got.size() < r->want) {
                pollfd pf{r->fd, POLLIN, 0};
                poll(&pf, 1, -1);
                ssize_t n = read(r->fd, b, sizeof b);
                if (n > 0)
                    r->got.append(b, size_t(n));
                else if (n == 0)
                    break;
            }
            return 0;
        }
    } r{sv[1], data.size(), {}};
    auto t = platform::Thread::create(&Reader::run, &r, false);
    EXPECT_EQ(SystemSocketWrite(sv[0], data.data(), int(data.size())), 0);
    ASSERT_TRUE(t->join());
    EXPECT_TRUE(r.got == data);

    close(sv[1]);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SystemSocketWrite(sv[0], "abc", 3), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("SystemSocketWrite error "),
              std::string::npos);
    close(sv[0]);
}

TEST(HostLookups, NamesAddressesAndAdapters) {
    char out[16] = "junk";
    EXPECT_STREQ(host_name_to_address("localhost", out, sizeof out), "127.0.0.1");
    char small[5];
    EXPECT_STREQ(host_name_to_address("127.0.0.1", small, sizeof small), "127.");
    EXPECT_STREQ(host_name_to_address("", out, sizeof out), "");

    char mac[13] = "unchanged";
    EXPECT_EQ(host_adapter_mac_for_address(0, "127.0.0.1", mac, sizeof mac),
              0);  // loopback has no gateway
    EXPECT_STREQ(mac, "unchanged");
    testing::internal::CaptureStdout();
    host_adapter_mac_for_address(1, "203.0.113.77", mac, sizeof mac);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("\tAdapter Name: \tlo\n"),
              std::string::npos);

    const char* local = host_local_address(0);
    ASSERT_NE(local, nullptr);
    if (*local) {
        EXPECT_EQ(host_adapter_mac_for_address(0, local, nullptr, 0), 1);
    }

    SystemSetSocketAddress("192.168.100.200:extra");
    char addr[32];
    SystemGetSocketAddress(addr, sizeof addr);
    EXPECT_STREQ(addr, "192.168.100.200");
    EXPECT_STREQ(SystemGetSocketAddress(nullptr, 0), "192.168.100.200");
    EXPECT_EQ(SystemSocketReceive(), -1);
    EXPECT_EQ(SystemSocketStartup(), 0);
}

}  // namespace
