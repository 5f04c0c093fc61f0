// Packet framing, the byte reader and the binary and compressed codecs,
// over a socket pair standing for a server session's standard input and output.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "database/link/link_state.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/link/tio.h"
#include "platform/clock.h"
#include "tests/support/clock_driver.h"

namespace {

class Packets : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        tio_stdin_fd = sv[0];
        tio_stdout_fd = sv[0];
        talvik_link_mode = 0;
        tio_clear_link_failed();
        ASSERT_EQ(talvik_get_head(), 0);  // no socket: the session's descriptors
    }
    void TearDown() override {
        talvik_free_head_and_close();
        tio_clear_link_failed();
        tio_stdin_fd = 0;
        tio_stdout_fd = 1;
        close(sv[0]);
        close(sv[1]);
    }
    std::string take(size_t n) {
        std::string s(n, '\0');
        size_t got = 0;
        while (got < n) {
            const ssize_t r = read(sv[1], s.data() + got, n - got);
            if (r <= 0) break;
            got += size_t(r);
        }
        s.resize(got);
        return s;
    }
    void give(const std::string& bytes) {
        ASSERT_EQ(write(sv[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    int sv[2] = {-1, -1};
};

TEST_F(Packets, GoldenPacketsOfTheFraming) {
    EXPECT_EQ(tio_send_packet("", 0, 1), 11);
    EXPECT_EQ(take(11), std::string("\x01"
                                    "0000"
                                    "000000"));
    EXPECT_EQ(tio_send_packet("abc", 3, 1), 14);
    EXPECT_EQ(take(14), std::string("\x01"
                                    "0003"
                                    "abc"
                                    "000294"));
    // A middle packet carries flag 0; bytes above 127 count unsigned.
    EXPECT_EQ(tio_send_packet("\xff\x80", 2, 0), 13);
    EXPECT_EQ(take(13), std::string("\x00"
                                    "0002"
                                    "\xff\x80"
                                    "000383",
                                    13));
}

TEST_F(Packets, ReaderTakesPacketsAndTheirLastFlag) {
    give(
        std::string("\x00"
                    "0002"
                    "hi"
                    "000209"
                    "\x01"
                    "0003"
                    "abc"
                    "000294",
                    28));
    char buf[16];
    int last = -1;
    EXPECT_EQ(tio_recv_packet(buf, sizeof buf, &last), 2);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(std::string(buf, 2), "hi");
    EXPECT_EQ(tio_recv_packet(buf, sizeof buf, &last), 3);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(tio_link_failed(), 0);
}

TEST_F(Packets, BadPacketsFailTheLinkAndEverythingAfterFailsAtOnce) {
    struct Case {
        const char* name;
        std::string bytes;
        int buffer;
    };
    const Case cases[] = {
        {"bad checksum",
         std::string("\x01"
                     "0003"
                     "abc"
                     "000295"),
         16},
        {"longer than the buffer",
         std::string("\x01"
                     "0010"
                     "0123456789"
                     "000525"),
         4},
        {"end of input in the data",
         std::string("\x01"
                     "0010"
                     "01234"),
         16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tio_clear_link_failed();
        give(c.bytes);
        if (c.bytes.size() < 11) shutdown(sv[1], SHUT_WR);
        char buf[16];
        int last = 0;
        EXPECT_EQ(tio_recv_packet(buf, c.buffer, &last), -1);
        EXPECT_EQ(tio_link_failed(), 1);
        // Nothing more is read or written while the flag is set.
        EXPECT_EQ(tio_send_packet("x", 1, 1), -1);
        EXPECT_EQ(tio_recv_packet(buf, sizeof buf, &last), -1);
        if (c.bytes.size() < 11) break;  // the input has ended
        // Drop what the failed read left behind.
        char drain[64];
        while (recv(sv[1], drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
        while (recv(sv[0], drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
    }
}

// Every byte of the length and checksum fields is a digit: a sign, a blank
// or a "0x" used to end the number, so "+003" read as an empty packet whose
// checksum (the data bytes) also read as 0, and the packet passed.
TEST_F(Packets, LengthAndChecksumFieldsHoldDigitsOnly) {
    const std::string data = "abc";  // sum 294
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"length with a sign", "\x01+003abc000294"},
        {"length with a blank", "\x01 003abc000294"},
        {"length in hex",
         "\x01"
         "0x03abc000294"},
        {"length with trailing blanks",
         "\x01"
         "3   abc000294"},
        {"empty packet, length with a sign", "\x01+000000000"},
        {"checksum with a sign",
         "\x01"
         "0003abc+00294"},
        {"checksum with trailing blanks",
         "\x01"
         "0003abc294   "},
        {"checksum in hex",
         "\x01"
         "0003abc0x0126"},
        {"empty packet, checksum with a blank",
         "\x01"
         "0000 00000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tio_clear_link_failed();
        // A good packet follows: the damaged one must not let it through.
        give(c.bytes +
             "\x01"
             "0002hi000209");
        char buf[16];
        std::memset(buf, '-', sizeof buf);
        int last = 0;
        EXPECT_EQ(tio_recv_packet(buf, sizeof buf, &last), -1);
        EXPECT_EQ(tio_link_failed(), 1);
        EXPECT_EQ(tio_recv_packet(buf, sizeof buf, &last), -1);
        char drain[64];
        while (recv(sv[1], drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
        while (recv(sv[0], drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
    }
    // The reader is fine again once the flag is cleared.
    tio_clear_link_failed();
    give(
        "\x01"
        "0003abc000294");
    char buf[16];
    int last = 0;
    EXPECT_EQ(tio_recv_packet(buf, sizeof buf, &last), 3);
    EXPECT_EQ(std::string(buf, 3), data);
}

TEST_F(Packets, AMessageIsCutIntoPacketsTheFieldsCanDescribe) {
    // 10,000 bytes of 0xFF: one packet would need 5 length digits and a
    // checksum of 2,550,000.
    const std::string data(10000, '\xff');
    ASSERT_EQ(tio_send_message(data.data(), int(data.size())), 0);
    std::string joined;
    int packets = 0;
    for (;;) {
        const std::string header = take(5);
        ASSERT_EQ(header.size(), 5u);
        const int n = std::stoi(header.substr(1, 4));
        EXPECT_LE(n, kTioPacketDataMax);
        joined += take(size_t(n));
        const std::string sum = take(6);
        EXPECT_EQ(std::stol(sum), 255L * n);
        ++packets;
        if (header[0] & 1) break;
    }
    EXPECT_EQ(packets, 3);
    EXPECT_EQ(joined, data);
    // A packet too large for the fields is refused, not sent garbled.
    EXPECT_EQ(tio_send_packet(data.data(), 9999, 1), -1);
    EXPECT_EQ(tio_link_failed(), 1);
}

// The checksum is summed many bytes at a time: every length around those
// steps, with bytes above 127, gives the plain byte sum.
TEST_F(Packets, ChecksumIsThePlainByteSumForEveryLength) {
    std::string data;
    for (int i = 0; i < kTioPacketDataMax; ++i) data.push_back(char((i * 151 + 7) & 0xFF));
    for (const int n : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 1000, 1031, kTioPacketDataMax}) {
        SCOPED_TRACE(n);
        for (const int offset : {0, 1, 5}) {
            const int length = std::min(n, kTioPacketDataMax - offset);
            long sum = 0;
            for (int i = 0; i < length; ++i)
                sum += static_cast<unsigned char>(data[size_t(offset + i)]);
            ASSERT_EQ(tio_send_packet(data.data() + offset, length, 1), 11 + length);
            const std::string packet = take(size_t(11 + length));
            EXPECT_EQ(std::stol(packet.substr(size_t(5 + length))), sum);
            give(packet);
            std::string back(size_t(length), '\0');
            int last = 0;
            EXPECT_EQ(tio_recv_packet(back.data(), length, &last), length);
            EXPECT_EQ(back, data.substr(size_t(offset), size_t(length)));
        }
    }
}

TEST(BinaryCodec, RequestHeaderGolden) {
    char h[34];
    tio_binary_header(h, 8, 3, 12345, 2);
    const std::string expect(
        "8\0\0\0"
        "3\0\0\0"
        "12345\0\0\0\0\0\0\0"
        "K2\0\0"
        "\0\0\0\0\0\0\0\0\0\0",
        34);
    EXPECT_EQ(std::string(h, 34), expect);
    int d, c, k;
    long r;
    ASSERT_TRUE(tio_parse_binary_header(h, &d, &c, &r, &k));
    EXPECT_EQ(d, 8);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(r, 12345);
    EXPECT_EQ(k, 2);
    // Only the first twelve characters of a long record number go.
    tio_binary_header(h, 34, 20, -1234567890123L, 12);
    EXPECT_EQ(std::string(h + 8, 12), "-12345678901");
}

TEST(CompressedCodec, RunLengthTokensGolden) {
    struct Case {
        std::string record, tokens;
    };
    const Case cases[] = {
        // Five equal bytes stay literal; six make a run of all but the last.
        {"aaaaab", std::string("\x06"
                               "aaaaab")},
        {"aaaaaab", std::string("\x85"
                                "a"
                                "\x02"
                                "ab")},
        // The last byte never extends a run.
        {"xaaaaaa", std::string("\x01"
                                "x"
                                "\x85"
                                "a"
                                "\x01"
                                "a")},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string out;
        tio_rle_encode(reinterpret_cast<const unsigned char*>(c.record.data()),
                       int(c.record.size()), out);
        EXPECT_EQ(out, c.tokens) << c.record;
        std::string back(c.record.size(), '?');
        tio_rle_decode(reinterpret_cast<const unsigned char*>(out.data()), int(out.size()),
                       reinterpret_cast<unsigned char*>(back.data()), int(back.size()));
        EXPECT_EQ(back, c.record);
    }
}

TEST(CompressedCodec, RoundTripOfLongRunsAndTheSpecialTokens) {
    std::string record(1000, '\0');
    for (int i = 0; i < 1000; ++i) record[size_t(i)] = i < 300 ? ' ' : char(i * 7);
    std::string out;
    tio_rle_encode(reinterpret_cast<const unsigned char*>(record.data()), 1000, out);
    EXPECT_LT(out.size(), record.size());
    std::string back(1000, '?');
    tio_rle_decode(reinterpret_cast<const unsigned char*>(out.data()), int(out.size()),
                   reinterpret_cast<unsigned char*>(back.data()), 1000);
    EXPECT_EQ(back, record);
    // 0 stands for nothing, 128 skips one byte; a short buffer keeps its tail.
    const std::string tokens(
        "\x00"
        "\x80"
        "Z"
        "\x02"
        "ok"
        "\x83"
        "x",
        9);
    std::string small(6, '-');
    tio_rle_decode(reinterpret_cast<const unsigned char*>(tokens.data()), int(tokens.size()),
                   reinterpret_cast<unsigned char*>(small.data()), 4);
    EXPECT_EQ(small, "okxx--");
}

TEST(CompressedCodec, ReplyMessageGolden) {
    std::string out;
    tio_compressed_message(1, 42, "aaaaaaaq", 8, out);
    EXPECT_EQ(out, std::string("\x01"
                               "1"
                               "\x02"
                               "42"
                               "\x86"
                               "a"
                               "\x02"
                               "aq"));
}

// The wait for input on a descriptor: ready with bytes waiting, the time
// passed without any, and a peer that closed (ready, but nothing to read).
TEST_F(Packets, WaitForInputTellsBytesSilenceAndAClosedPeer) {
    EXPECT_EQ(tio_wait_for_input(-1, 0), -1);
    EXPECT_EQ(tio_wait_for_input(sv[0], 0), 0);
    platform::clock_set_fake(1700000000);
    {
        testsupport::ClockDriver clock;  // two seconds of silence on the fake clock
        EXPECT_EQ(tio_wait_for_input(sv[0], 2), 0);
    }
    platform::clock_use_real();
    give("x");
    EXPECT_EQ(tio_wait_for_input(sv[0], -1), 1);  // no limit: ready at once
    EXPECT_EQ(tio_wait_for_input(sv[0], 5), 1);
    shutdown(sv[1], SHUT_WR);
    EXPECT_EQ(tio_wait_for_input(sv[0], 5), 1);  // the byte before the close still counts
    char byte;
    ASSERT_EQ(read(sv[0], &byte, 1), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(tio_wait_for_input(sv[0], -1), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("perhaps peer closed socket"),
              std::string::npos);
}

// A descriptor numbered above what a select set holds (1024) is waited for
// like any other.
TEST_F(Packets, WaitForInputServesAHighDescriptorNumber) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    constexpr int kHigh = 1500;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= rlim_t(kHigh))
        GTEST_SKIP() << "the descriptor limit " << limit.rlim_max << " is below " << kHigh;
    const rlimit saved = limit;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= rlim_t(kHigh)) {
        limit.rlim_cur = kHigh + 1;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    ASSERT_EQ(dup2(sv[0], kHigh), kHigh);
    EXPECT_EQ(tio_wait_for_input(kHigh, 0), 0);
    give("x");
    EXPECT_EQ(tio_wait_for_input(kHigh, 5), 1);
    close(kHigh);
    setrlimit(RLIMIT_NOFILE, &saved);
}

}  // namespace
