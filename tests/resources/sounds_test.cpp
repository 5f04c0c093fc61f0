// The client's WAVE sounds are files made by resources/sounds/make_sounds.sh;
// each must be there and be a plain PCM WAVE file the sound player can take.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const kSounds[] = {
    "SPEAKERTONE1",
    "SPEAKERTONE2",
    "PAGERTONE",
    "APP_ACTIVE_THREAT",
    "APP_AGGRESSION",
    "APP_ALL_CLEAR",
    "APP_CAMERA_ACTIVATED",
    "APP_CLEAR",
    "APP_DOOR_ENTRY",
    "APP_DOOR_HELD_OPEN",
    "APP_EMERGENCY",
    "APP_EMERGENCY_TONE",
    "APP_GLASS_BREAK",
    "APP_HOLD_IN_CLASSROOM",
    "APP_LOCKDOWN",
    "APP_LOCKOUT",
    "APP_NOTIFICATION",
    "APP_NURSE_CALL",
    "APP_SEVERE_WEATHER",
    "APP_SHELTER_IN_PLACE",
    "APP_SHOT_DETECTED",
    "APP_SILENCE",
    "APP_SITUATION_REPORT",
};
static_assert(std::size(kSounds) == 23);

uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

uint16_t le16(const std::vector<unsigned char>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(Sounds, EverySoundIsAShortPcmWaveFile) {
    for (const char* name : kSounds) {
        SCOPED_TRACE(name);
        const std::string path = std::string(TG_SOURCE_DIR) + "/resources/sounds/" + name + ".wav";
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in.good()) << path;
        const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
        ASSERT_GE(b.size(), 44u);
        ASSERT_EQ("RIFF", std::string(b.begin(), b.begin() + 4));
        ASSERT_EQ("WAVE", std::string(b.begin() + 8, b.begin() + 12));
        EXPECT_EQ(b.size() - 8, le32(b, 4));

        // Walk the chunks: a 16-bit mono 22,050 Hz PCM format, then the data.
        bool format_seen = false;
        uint32_t data_bytes = 0;
        for (size_t at = 12; at + 8 <= b.size();) {
            const std::string id(b.begin() + at, b.begin() + at + 4);
            const uint32_t size = le32(b, at + 4);
            ASSERT_LE(at + 8 + size, b.size()) << id;
            if (id == "fmt ") {
                ASSERT_GE(size, 16u);
                EXPECT_EQ(1, le16(b, at + 8));        // PCM
                EXPECT_EQ(1, le16(b, at + 10));       // mono
                EXPECT_EQ(22050u, le32(b, at + 12));  // samples per second
                EXPECT_EQ(44100u, le32(b, at + 16));  // bytes per second
                EXPECT_EQ(2, le16(b, at + 20));       // block align
                EXPECT_EQ(16, le16(b, at + 22));      // bits per sample
                format_seen = true;
            } else if (id == "data") {
                EXPECT_TRUE(format_seen) << "data before fmt";
                data_bytes = size;
            }
            at += 8 + size + (size & 1);
        }
        EXPECT_TRUE(format_seen);
        EXPECT_GT(data_bytes, 0u);
        EXPECT_LE(data_bytes, 4u * 44100u) << "longer than 4 s";
    }
}

}  // namespace
