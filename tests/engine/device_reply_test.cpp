// The reply reader against a serial line (a pty opened as COM1) and a socket
// pair, on the fake clock: the device is played from the reader's own waits,
// each chunk written once the reader waits, the clock moved only while it
// waits for more.
#include "engine/hardware/device_reply.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/hardware/device_status.h"
#include "engine/node/banner_thread.h"
#include "foundation/banner_events.h"
#include "foundation/serial.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"

namespace {

using devicetest::record;
using enginetest::logged;

struct Device {
    std::vector<std::string> chunks;  // each written once the reader waits
    int gap_ms = 0;                   // clock moved before each chunk
    bool hang_up = false;             // the device end closes after the chunks
};

// The device end of one exchange, played from the reader's own waits (a
// ClockDriver): each time the reader waits with nothing to read, the next
// chunk is written, after its gap on the clock; once none is left (the line
// hung up after the last one when asked), the reader's wait runs out on the
// clock. The reader is given nothing before it waits and time moves only
// while it waits.
class Player {
  public:
    Player(int fd, Device d) : fd_(fd), device_(std::move(d)), clock_([this] { return play(); }) {}

  private:
    // On the reader's thread, inside its wait: true once this turn is played.
    bool play() {
        if (next_ < device_.chunks.size()) {
            const std::string& c = device_.chunks[next_++];
            if (device_.gap_ms) platform::clock_advance_ms(device_.gap_ms);
            EXPECT_EQ(::write(fd_, c.data(), c.size()), ssize_t(c.size()));
        }
        if (next_ == device_.chunks.size() && device_.hang_up && fd_ >= 0) {
            ::shutdown(fd_, SHUT_RDWR);
            ::close(fd_);
            fd_ = -1;
        }
        return true;
    }
    int fd_;
    Device device_;
    size_t next_ = 0;
    testsupport::ClockDriver clock_;
};

class DeviceReply : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        hardware_wait_for_reset_options();
        HardwareWaitForEveryOffset(0);
    }
    void TearDown() override {
        HardwareWaitForEveryOffset(0);
        hardware_wait_for_reset_options();
        if (serial_ >= 0) commport_close(serial_);
        for (int fd : pair_)
            if (fd >= 0) ::close(fd);
        DeviceTest::TearDown();
    }
    // The reader's handle on the serial line, and the device end.
    int serial() {
        char name[16];
        serial_ = commport_open(0, name);
        EXPECT_GE(serial_, 0);
        return serial_;
    }
    // A connected socket pair: the reader's end (a device with an IP address
    // makes it a socket for the reader) and the device end.
    _hardware* networked() {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0);
        _hardware* d = add(record(" HX       ", "ROOM101", "NET"), 9);
        std::strcpy(d->ip_address, "127.0.0.1");
        return d;
    }
    int serial_ = -1;
    int pair_[2] = {-1, -1};
};

struct Case {
    const char* name;
    Device device;
    const char* expected;
    const char* stop1;
    const char* stop2;
    int size;
    int result;
    const char* buffer;  // what the buffer holds afterwards (up to its first NUL)
};

const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {"split over reads", {{"O", "K\r"}}, "OK\r", nullptr, nullptr, 64, 1, "OK\r"},
        {"stop text first", {{"ERR", "OR\rOK\r"}}, "OK\r", "ERROR", nullptr, 64, 0, "ERROR"},
        {"second stop text", {{"NAK OK"}}, "OK", "BUSY", "NAK", 64, 0, "NAK"},
        {"a byte completing both", {{"OK"}}, "OK", "K", nullptr, 64, 1, "OK"},
        {"match leaves the rest unread", {{"OK\rMORE"}}, "OK", nullptr, nullptr, 64, 1, "OK"},
        {"buffer size 1 reads nothing", {{"OK"}}, "OK", nullptr, nullptr, 1, 0, ""},
        {"silence ends the wait", {{"NO"}}, "OK", nullptr, nullptr, 64, 0, "NO"},
        {"a NUL hides the text", {{std::string("\0OK", 3)}}, "OK", nullptr, nullptr, 64, 0, ""},
        // A device chattering every 3 s never lets the 5 s of silence pass:
        // only the full buffer ends the wait.
        {"chattering ends on a full buffer",
         {std::vector<std::string>(12, "x"), 3000},
         "OK",
         nullptr,
         nullptr,
         8,
         0,
         "xxxxxxx"},
    };
    return c;
}

TEST_F(DeviceReply, SerialLineTable) {
    const int handle = serial();
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        pty.device_read();
        char buffer[64];
        int r;
        {
            Player p(pty.device(), c.device);
            r = HardwareWaitFor(handle, nullptr, c.expected, c.stop1, c.stop2, buffer, c.size, 5);
        }
        EXPECT_EQ(r, c.result);
        EXPECT_STREQ(buffer, c.buffer);
        // Flush what the reader left for the next case.
        char rest[64];
        while (commport_read(handle, rest, sizeof rest) > 0) {
        }
    }
}

TEST_F(DeviceReply, SocketTable) {
    _hardware* d = networked();
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        char buffer[64];
        int r;
        {
            Player p(pair_[1], c.device);
            r = HardwareWaitFor(pair_[0], d, c.expected, c.stop1, c.stop2, buffer, c.size, 5);
        }
        EXPECT_EQ(r, c.result);
        EXPECT_STREQ(buffer, c.buffer);
        char rest[64];
        while (::recv(pair_[0], rest, sizeof rest, MSG_DONTWAIT) > 0) {
        }
    }
}

TEST_F(DeviceReply, BytesAfterTheMatchStayInThePort) {
    _hardware* d = networked();
    char buffer[64];
    {
        Player p(pair_[1], {{"OK\r>PROMPT"}});
        EXPECT_EQ(HardwareWaitFor(pair_[0], d, "OK\r", nullptr, nullptr, buffer, 64, 5), 1);
    }
    char rest[64] = {};
    EXPECT_EQ(::recv(pair_[0], rest, sizeof rest, MSG_DONTWAIT), 7);
    EXPECT_STREQ(rest, ">PROMPT");
}

TEST_F(DeviceReply, NulBytesAreDroppedOrSearchedPast) {
    const int handle = serial();
    const std::string reply("\0O\0K", 4);
    char buffer[64];
    {
        // Every-offset mode finds the text behind a NUL.
        HardwareWaitForEveryOffset(1);
        Player p(pty.device(), {{std::string("\0OK", 3)}});
        EXPECT_EQ(HardwareWaitFor(handle, nullptr, "OK", nullptr, nullptr, buffer, 64, 5), 1);
        HardwareWaitForEveryOffset(0);
    }
    // With the flag file, NUL bytes are never stored and do not count
    // toward the buffer: four bytes on the line fit a buffer of three.
    root.write("etc/tollgar/use_pelmod_wait_for_translate_null", "1");
    hardware_wait_for_reset_options();
    {
        Player p(pty.device(), {{reply}});
        EXPECT_EQ(HardwareWaitFor(handle, nullptr, "OK", nullptr, nullptr, buffer, 3, 5), 1);
    }
    EXPECT_STREQ(buffer, "OK");
}

TEST_F(DeviceReply, AClosedLineIsAReadError) {
    _hardware* d = networked();
    char buffer[64];
    {
        Player p(pair_[1], {{"PART"}, 0, true});
        pair_[1] = -1;  // closed by the player
        EXPECT_EQ(HardwareWaitFor(pair_[0], d, "OK", nullptr, nullptr, buffer, 64, 5), -1);
    }
    EXPECT_STREQ(buffer, "PART");
    EXPECT_TRUE(logged("HardwareWaitFor error ID:'NET"));
    EXPECT_EQ(HardwareWaitFor(-1, d, "OK", nullptr, nullptr, buffer, 64, 5), 0);
}

TEST_F(DeviceReply, VerboseLoggingShowsEachByte) {
    enginetest::write_config("HARDWARE_WAIT_FOR_VERBOSE_LOGGING 1\nCOM1_DEVICE " + pty.port_path() +
                             "\n");
    hardware_wait_for_reset_options();
    const int handle = serial();
    char buffer[64];
    Player p(pty.device(), {{"OK"}});
    EXPECT_EQ(HardwareWaitFor(handle, nullptr, "OK", nullptr, nullptr, buffer, 64, 5), 1);
    EXPECT_TRUE(logged("HardwareWaitFor() ret_amount=0 i=2 status=1 buf='OK'"));
}

TEST_F(DeviceReply, WaitUpToReadsABinaryReplyOfNBytes) {
    _hardware* d = networked();
    (void)d;
    char buffer[16];
    const std::string reply(
        "\xAA\xFF\x01\x03"
        "A\x11\x00\x01"
        "EXTRA",
        13);
    {
        Player p(pair_[1], {{reply.substr(0, 3), reply.substr(3)}});
        EXPECT_EQ(HardwareWaitUpTo(pair_[0], buffer, 8, 0, 2), 8);
    }
    EXPECT_EQ(std::string(buffer, 8), reply.substr(0, 8));
    {
        Player p(pair_[1], {{}});
        EXPECT_EQ(HardwareWaitUpTo(pair_[0], buffer, 8, 0, 2), 5);  // the rest, then silence
    }
    EXPECT_STREQ(buffer, "EXTRA");
    {
        Player p(pair_[1], {{}});
        EXPECT_EQ(HardwareWaitUpTo(pair_[0], buffer, 8, 0, 2), 0);
    }
    EXPECT_EQ(HardwareWaitUpTo(-1, buffer, 8, 0, 2), 0);
}

// A Stop while the banner thread waits for a silent device ends the thread
// at once, inside the wait.
class ReplyStop : public enginetest::EngineTest {
  protected:
    void TearDown() override {
        if (BannerThreadExists()) {
            platform::clock_advance_ms(30'000);
            RequestBannerThreadExit(GetBannerEvent(kBannerStopEvent), nullptr);
        }
        EngineTest::TearDown();
    }
};

std::atomic<int> g_socket{-1};
std::atomic<int> g_waits_done{0};

TEST_F(ReplyStop, AStopEndsTheBannerThreadInsideTheWait) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    g_socket = pair[0];
    g_waits_done = 0;
    banner_set_thread_main_for_tests([](int, const char* const*) {
        char buffer[16];
        HardwareWaitFor(g_socket, nullptr, "OK", nullptr, nullptr, buffer, 16, 30);
        ++g_waits_done;  // a wait that returned: the stop was missed
        return 0;
    });
    const char* entries[] = {"-nodebug"};
    ASSERT_EQ(CreateBannerThread(1, entries), 1);
    ASSERT_EQ(ResumeBannerThread(), 1);
    ASSERT_TRUE(enginetest::in_timed_wait());
    std::atomic<int> stopped{-1};
    std::thread stopper(
        [&] { stopped = RequestBannerThreadExit(GetBannerEvent(kBannerStopEvent), nullptr); });
    const bool ended = testsupport::eventually([&] { return stopped.load() != -1; });
    if (!ended) platform::clock_advance_ms(60'000);
    stopper.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(g_waits_done, 0);
    ::close(pair[0]);
    ::close(pair[1]);
}

}  // namespace
