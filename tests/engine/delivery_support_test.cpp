// Delivery support: page splitting by character limit, link overrides,
// play-time accounting of media slots, XML element text and sound options.
#include "engine/sign/delivery_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tests/support/temp_root.h"

namespace {

std::string split(int limit, const std::string& text, std::size_t size = 6000) {
    std::vector<char> buf(size, '\0');
    std::snprintf(buf.data(), size, "%s", text.c_str());
    banner_split_by_limit(limit, buf.data(), size);
    return buf.data();
}

TEST(DeliverySupport, SplitsIntoPagesOfTheLimit) {
    const std::string text = "7000ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // 30 characters
    const std::string got = split(20, text);
    EXPECT_EQ(got, text.substr(0, 14) + "^0103~" + "7000" + text.substr(14, 10) + "^0203~" +
                       "7000" + text.substr(24) + "^0303~");
    EXPECT_EQ(got.substr(0, 20).size(), 20u);
    EXPECT_EQ(got.substr(40).size(), 16u);
}

TEST(DeliverySupport, SplitEdgeCases) {
    struct Row {
        int limit;
        std::string text, want;
    } rows[] = {
        {0, "7000AB~CD", "7000AB~CD"},         // no limit: nothing at all
        {5, "7000AB~CD", "7000AB"},            // small limit: only cut at "~"
        {20, "7000short", "7000short^0101~"},  // one page
        // a "^" of the text is treated as a marker and gets the total
        {20, "7000^AB0000", "7000^AB0100^0101~"},
    };
    for (const auto& r : rows) EXPECT_EQ(split(r.limit, r.text), r.want) << r.text;
    // A "^" within the last four characters of the text: its digits would fall
    // into the marker that follows; both stay as they are.
    EXPECT_EQ(split(20, "7000ab^c"), "7000ab^c^0101~");
    // A buffer too small for the markers is never overrun: nothing is inserted.
    EXPECT_EQ(split(20, "7000ABCDEFGHIJKLMNOPQRSTUVWXYZ", 34), "7000ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST(DeliverySupport, HrefOverrides) {
    const testsupport::TempRoot temp;
    const std::filesystem::path root = temp.path();
    const auto dir = root / "etc/tollgar";
    std::filesystem::create_directories(dir);
    platform::set_root_dir(root.string());
    std::ofstream(dir / "href_pc_override") << "  http://old.example=https://new.example \n";
    std::ofstream(dir / "href_mobile_override") << "no equals sign here\n";
    BannerLoadHrefOverrides();
    char text[200] = "see HTTP://OLD.example/x and http://old.example/y";
    BannerApplyHrefOverrides(text, sizeof text, "mobile");
    EXPECT_STREQ(text, "see HTTP://OLD.example/x and http://old.example/y");
    BannerApplyHrefOverrides(text, sizeof text, "pc");
    EXPECT_STREQ(text, "see https://new.example/x and http://old.example/y");
    char small[28] = "http://old.example/abcdefgh";       // 27 characters
    BannerApplyHrefOverrides(small, sizeof small, "pc");  // would not fit: unchanged
    EXPECT_STREQ(small, "http://old.example/abcdefgh");

    // CAP addresses: the e-page itself, or one file of the CAP folder.
    char url[64];
    BannerDetermineCAP_URL("  https://cap.example/feed ", url, sizeof url);
    EXPECT_STREQ(url, "https://cap.example/feed");
    std::filesystem::create_directories(dir / "cap");
    std::ofstream(dir / "cap" / "feed1") << " https://cap.example/one\n";
    BannerDetermineCAP_URL("file:feed1", url, sizeof url);
    EXPECT_STREQ(url, "https://cap.example/one");
    for (const char* bad : {"file:../href_pc_override", "file:cap/feed1", "file:missing"}) {
        BannerDetermineCAP_URL(bad, url, sizeof url);
        EXPECT_STREQ(url, "") << bad;
    }

    std::filesystem::remove_all(root);
    BannerLoadHrefOverrides();  // nothing there: every override empty
    platform::set_root_dir("");
}

TEST(DeliverySupport, PlayTimeAccounting) {
    platform::clock_set_fake(1'700'000'000);
    banner_update_current_time();
    const long now = banner_current_time();
    std::vector<_board> slots(HARDWARE_SLOT_COUNT), fifo(HARDWARE_FIFO_COUNT);
    _hardware device{};
    device.display_slots = slots.data();
    device.fifo = fifo.data();
    slots[1] = {};
    slots[1].record = 5, slots[1].playing = 1, slots[1].media_kind = 8;
    slots[1].start_time = static_cast<std::int32_t>(now - 30), slots[1].played = 4;
    slots[2].record = 6, slots[2].playing = 1, slots[2].media_kind = 1;  // not timed
    slots[2].start_time = static_cast<std::int32_t>(now - 30);
    fifo[59].record = 7, fifo[59].playing = 1, fifo[59].media_kind = 26;
    fifo[59].start_time = static_cast<std::int32_t>(now - 10);
    BannerPauseOtherSlots(&device, 0);
    EXPECT_EQ(slots[1].played, 34);
    EXPECT_EQ(slots[2].played, 0);
    EXPECT_EQ(fifo[59].played, 10);
    EXPECT_EQ(slots[1].playing + slots[2].playing + fifo[59].playing, 0);

    slots[3].play_time = 20, slots[3].played = 25, slots[3].started = 0;
    int started = -1;
    EXPECT_EQ(BannerSlotStartPlay(&device, 3, &started), 0);  // played past the play time
    EXPECT_EQ(started, 0);
    EXPECT_EQ(slots[3].playing, 1);
    slots[3].played = 12;
    EXPECT_EQ(BannerSlotStartPlay(&device, 3, &started), 12);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(BannerSlotStartPlay(&device, -1, &started), 0);
    platform::clock_use_real();
}

TEST(DeliverySupport, XmlTagValueAndSoundOptions) {
    char out[16] = "untouched";
    EXPECT_EQ(xml_get_tag_value("<b>", "<a>1</a>", out, sizeof out), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(xml_get_tag_value("<a>", "x<a>value</a>rest", out, sizeof out), 1);
    EXPECT_STREQ(out, "value");
    EXPECT_EQ(xml_get_tag_value("<a>", "<a>no closing tag here at all", out, sizeof out), 1);
    EXPECT_STREQ(out, "no closing tag ");  // bounded by the output size
    EXPECT_EQ(xml_get_tag_value("<A>", "<a>x</a>", out, sizeof out), 0);  // case-sensitive

    EXPECT_EQ(banner_sound_option_index("NONE   "), 0);
    EXPECT_EQ(banner_sound_option_index("TONE 2 "), 2);
    EXPECT_EQ(banner_sound_option_index("CHOOSE "), 16);
    EXPECT_EQ(banner_sound_option_index("TONE 2"), 0);  // exact comparison
}

}  // namespace
