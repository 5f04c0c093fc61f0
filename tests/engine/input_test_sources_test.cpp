// The input reader's test sources: an EN6040 receiver fed the simulated hex
// text, the EN4200 and EN6040 replay files (binary and hex text), the raw log
// of what a receiver delivered, and the ends of each source (done, a bad hex
// digit, no file), after which the switch is off and the port is read again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/hardware/hardware_list.h"
#include "engine/inputs/input_reader.h"
#include "engine/inputs/input_test_sources.h"
#include "engine/state/banner_config.h"
#include "foundation/strings.h"
#include "tests/engine/device_fixture.h"

using namespace devicetest;
using enginetest::logged;

namespace {

// Header 19, length 10: an EchoStream packet of 11 bytes.
const std::string kPacket = "\x13\x0a\x01\x02\x03\x04\x05\x06\x07\x08\x09";
const char* kPacketHex = "13 0A_0102\n030405060708 09";

class InputTestSources : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        input_test_sources_reset();
        keep_ = banner_config;
    }
    void TearDown() override {
        banner_config = keep_;
        input_test_sources_reset();
        DeviceTest::TearDown();
    }
    _hardware* receiver(const char* kind, const char* id, int record_number) {
        return add(record(kind, "ROOM101", id), record_number);
    }
    // One call of the reader for the kind: its result, the bytes in out.
    int check(int kind, std::string* out, long* record) {
        char buffer[300];
        int count = 0, flag = 0, bytes = 0;
        const int r = BannerCheckNewData(kind, buffer, int(sizeof buffer), record, -1, &count,
                                         &flag, &bytes, 0);
        out->assign(buffer, size_t(bytes));
        return r;
    }
    BannerConfig keep_;
};

TEST_F(InputTestSources, SimulatedEn6040TextIsReadAsThePortAndEndsOnce) {
    ASSERT_NE(receiver("ECHOS 6040", "RX6040", 31), nullptr);
    std::string got;
    long record = 0;
    EXPECT_EQ(check(323, &got, &record), 0);  // no simulation, a closed port: nothing
    string_copy_max(en6040_data.text, kPacketHex, int(sizeof en6040_data.text));
    en6040_data.ready = 1;
    en6040_data.position = 0;
    EXPECT_EQ(check(323, &got, &record), 1);
    EXPECT_EQ(got, kPacket);
    EXPECT_EQ(record, 31);
    EXPECT_EQ(check(323, &got, &record), 0);
    EXPECT_TRUE(logged("BannerCheckNewData() simulated EN6040 data done."));
    EXPECT_EQ(en6040_data.ready, 0);
    EXPECT_EQ(check(323, &got, &record), 0);
    EXPECT_EQ(enginetest::count_logged("simulated EN6040 data done."), 1);

    // A bad digit ends it too, with a clear line.
    string_copy_max(en6040_data.text, "13 0A 0G", int(sizeof en6040_data.text));
    en6040_data.ready = 1;
    EXPECT_EQ(check(323, &got, &record), 0);
    EXPECT_TRUE(logged("simulated EN6040 bad hex digit"));
    EXPECT_EQ(en6040_data.ready, 0);
}

TEST_F(InputTestSources, ReplayFilesAreReadOnceAndTheRawLogKeepsEachByte) {
    ASSERT_NE(receiver("ECHOS RECV", "RX4200", 41), nullptr);
    ASSERT_NE(receiver("ECHOS 6040", "RX6040", 42), nullptr);
    root.write("home/tollgar/log/.keep", "");  // the installation's log folder
    root.write("home/tollgar/en4200_raw_data.raw", kPacket);
    banner_config.en4200_raw_data_read = 1;
    banner_config.en4200_raw_data_log = 1;
    std::string got;
    long record = 0;
    EXPECT_EQ(check(321, &got, &record), 1);
    EXPECT_EQ(got, kPacket);
    EXPECT_EQ(record, 41);
    EXPECT_TRUE(logged("EN4200 read - starting index=0"));
    EXPECT_TRUE(logged("EN4200 read - complete size read"));
    EXPECT_EQ(check(321, &got, &record), 0);
    EXPECT_TRUE(logged("EN4200 read - complete "));
    EXPECT_EQ(banner_config.en4200_raw_data_read, 0);  // the replay ran once
    EXPECT_EQ(root.read("home/tollgar/log/tgbanner.RX4200.raw"), kPacket);

    // EN6040: the hex text file comes first; a bad digit ends the replay.
    root.write("home/tollgar/en6040_raw_data.txt", std::string(kPacketHex) + " 13 XY");
    banner_config.en6040_raw_data_read = 1;
    EXPECT_EQ(check(323, &got, &record), 1);
    EXPECT_EQ(got, kPacket);
    EXPECT_EQ(record, 42);
    EXPECT_EQ(check(323, &got, &record), 0);
    EXPECT_TRUE(logged("EN6040 read error - TXT index="));
    EXPECT_EQ(banner_config.en6040_raw_data_read, 0);

    // Without either file: both are named and the switch goes off.
    std::remove(root.file("home/tollgar/en6040_raw_data.txt").c_str());
    banner_config.en6040_raw_data_read = 1;
    EXPECT_EQ(check(323, &got, &record), 0);
    EXPECT_TRUE(logged("EN6040 read - TXT no file"));
    EXPECT_TRUE(logged("EN6040 read - RAW no file"));
    EXPECT_EQ(banner_config.en6040_raw_data_read, 0);

    // The binary EN6040 file when there is no text file.
    root.write("home/tollgar/en6040_raw_data.raw", kPacket);
    banner_config.en6040_raw_data_read = 1;
    EXPECT_EQ(check(323, &got, &record), 1);
    EXPECT_EQ(got, kPacket);
    EXPECT_TRUE(logged("EN6040 read - RAW starting index=0"));
}

}  // namespace
