// Message display: the outside-line routing rules, destination resolution
// and the per-launch done flags of display_message.
#include "engine/message_display.h"

#include <cstring>

#include "database/tables/staff_lookups.h"
#include "engine/device_groups.h"
#include "engine/server_message_fields.h"
#include "messages/variable_arrays.h"
#include "tests/engine/server_engine_fixture.h"

namespace {

using devicetest::put;

class MessageDisplayTest : public servertest::ServerEngineTest {
  protected:
    void SetUp() override {
        ServerEngineTest::SetUp();
        banner_device_groups_reset();
    }
    static void person(const char* pin, const char* group) {
        _staff* s = db_staff_record();
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, "ABC", 4);
        put(s->dsf_pin, 11, pin);
        put(s->dsf_sign_group, 31, group);
        ASSERT_GT(db_staff_add(), 0);
    }
};

TEST_F(MessageDisplayTest, RouteLineRules) {
    EXPECT_EQ(banner_route_line_allows(3, "3175551234", 1), 1);  // no rule: every route
    configure("ROUTE_LINE 317XXXXXXX 1,2\n");
    struct Case {
        int route;
        const char* number;
        int allowed;
    };
    const Case cases[] = {
        {1, "3175551234", 1}, {2, "3175551234  ", 1}, {3, "3175551234", 0},
        {3, "31755512345", 1},  // eleven digits: no full match
        {3, "4175551234", 1},   // another prefix
    };
    EXPECT_EQ(banner_route_line_allows(1, "3175551234", 1), 1);
    for (const Case& c : cases)
        EXPECT_EQ(banner_route_line_allows(c.route, c.number, 0), c.allowed) << c.number << " " << c.route;
    EXPECT_TRUE(enginetest::logged("ROUTE_LINE rule 317XXXXXXX 1,2"));
}

TEST_F(MessageDisplayTest, SenderLocationOfAnUnknownLauncherIsNoSigns) {
    person("1001", "EAST WING");
    file_message("FIND", [](_bann& b) {
        put(b.dbn_sign_group, 31, "SENDER LOCATION");
        put(b.dbn_pin, 11, "1001");
        put(b.dbn_launched_by, 11, "9999");
    });
    char out[31];
    display_resolve_destination(out);
    EXPECT_EQ(std::string(out), std::string("NO SIGNS") + std::string(22, ' '));
    EXPECT_TRUE(enginetest::logged("display_resolve_destination() unknown PIN=9999."));
    // The record was rewritten with the resolved group.
    db_bann_setcur(db_bann_getcur());
    EXPECT_EQ(bann_text(kBannSignGroup, 31), "NO SIGNS");
    // The message's own person resolves to that person's group.
    file_message("FIND2", [](_bann& b) {
        put(b.dbn_sign_group, 31, "STAFF LOCATION");
        put(b.dbn_pin, 11, "1001");
    });
    display_resolve_destination(out);
    EXPECT_EQ(bann_text(kBannSignGroup, 31), "EAST WING");
}

TEST_F(MessageDisplayTest, EmptyVariableDestinationIsBlank) {
    std::memset(launch_variables(), 0, sizeof(_msgvar) * MSGVAR_COUNT);
    file_message("VAR", [](_bann& b) { put(b.dbn_sign_group, 31, "#where"); });
    char out[31];
    display_resolve_destination(out);
    EXPECT_EQ(std::string(out), std::string(30, ' '));
}

TEST_F(MessageDisplayTest, DoneDeviceIsSkippedUntilTheNextLaunch) {
    ASSERT_GT(ListCreateSignGroup("ALL SIGNS", "all"), 0);
    banner_load_default_groups();
    _hardware* d = device("VIRTL SIGN", "DESK1");
    file_message("FIRE", [](_bann& b) { reinterpret_cast<unsigned char*>(&b)[kBannDisplayFlag] = 1; });
    int shown = 0;
    display_message(1, nullptr, -1, 0, 0, "ALL SIGNS", 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(d->display_done[1], 1);
    const auto sent = devicetest::drivers().calls.size();
    display_message(0, nullptr, -1, 0, 0, "ALL SIGNS", 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
    EXPECT_EQ(devicetest::drivers().calls.size(), sent);  // done: skipped
    display_message(1, nullptr, -1, 0, 0, "ALL SIGNS", 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
    EXPECT_GT(devicetest::drivers().calls.size(), sent);
}

TEST_F(MessageDisplayTest, FifoArgumentAndFlashOption) {
    ASSERT_GT(ListCreateSignGroup("ALL SIGNS", "all"), 0);
    banner_load_default_groups();
    _hardware* d = device("VIRTL SIGN", "DESK1");
    file_message("WAIT", [](_bann& b) { reinterpret_cast<unsigned char*>(&b)[kBannDisplayFlag] = 1; });
    int shown = 0;
    display_message(1, nullptr, -1, 0, 0, "ALL SIGNS", 0, 0, 0, 0, 0, &shown, "", 0, 1, 0, 0);
    EXPECT_EQ(shown, 0);  // the fifo argument: waiting, not shown
    int waiting = 0;
    for (int i = 0; i < HARDWARE_FIFO_COUNT; ++i) waiting += d->fifo[i].record == db_bann_getcur();
    EXPECT_EQ(waiting, 1);
    file_message("FLASH", [](_bann& b) {
        auto* bytes = reinterpret_cast<unsigned char*>(&b);
        bytes[kBannDisplayFlag] = 1;
        bytes[1459] = 'Y';
    });
    display_message(1, nullptr, -1, 0, 0, "ALL SIGNS", 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
    EXPECT_EQ(shown, 1);
    EXPECT_GT(d->extra_file_end, 0);
}

}  // namespace
