// The message and card-access timers: the device state written first, the
// event's kind, type and due time (a day for a message without duration),
// the timer kind made due again, and mode 3 writing state 3 of a record.
#include <cstring>
#include <string>
#include <vector>

#include "database/tables/core/field_util.h"
#include "database/tables/schedules/event.h"
#include "engine/state/engine_clock.h"
#include "engine/state/device_drivers.h"
#include "engine/timers/engine_timers.h"
#include "engine/timers/message_timer_events.h"
#include "tests/engine/server_engine_fixture.h"

namespace {

class MessageTimerEvents : public servertest::ServerEngineTest {
  protected:
    void SetUp() override {
        ServerEngineTest::SetUp();
        message_timer_events_reset();
        states().clear();
        DeviceDrivers d{};
        d.write_device_state = [](int state) {
            states().push_back(std::to_string(db_hard_getcur()) + ":" + std::to_string(state));
        };
        device_drivers_register(d);
    }
    static std::vector<std::string>& states() {
        static std::vector<std::string> v;
        return v;
    }
    // The event of the kind, read back.
    static bool event_of_kind(int kind, _event& out) {
        _event* e = db_event_record();
        for (int r = db_event_start_raw(); r > 0; r = db_event_next_raw())
            if (e->dev_kind == kind) {
                out = *e;
                return true;
            }
        return false;
    }
};

TEST_F(MessageTimerEvents, MessageTimerDueAfterTheDurationOrADay) {
    const int panel = hardware("CONTACT IN", "PANEL", [](_hard&) {});
    ASSERT_EQ(db_hard_setcur(panel), panel);
    file_message("NO DURATION");
    const long now = banner_update_current_time();
    banner_add_message_event(0, 0);
    EXPECT_EQ(states(), std::vector<std::string>{std::to_string(panel) + ":1"});
    _event e{};
    ASSERT_TRUE(event_of_kind(23, e));
    EXPECT_EQ(e.dev_type[0], 'M');
    EXPECT_EQ(tables::number(e.dev_due), now + 86400);

    states().clear();
    banner_add_message_event(3, panel);
    EXPECT_EQ(states(), std::vector<std::string>{std::to_string(panel) + ":3"});
    states().clear();
    banner_add_message_event(3, 0);
    banner_add_message_event(5, panel);
    EXPECT_TRUE(states().empty());
}

TEST_F(MessageTimerEvents, CardAccessTimerAfterTenSeconds) {
    const long now = banner_update_current_time();
    EXPECT_EQ(banner_add_card_access_event(), 0);
    _event e{};
    ASSERT_TRUE(event_of_kind(25, e));
    EXPECT_EQ(e.dev_type[0], 'N');
    EXPECT_EQ(tables::number(e.dev_due), now + 10);
}

}  // namespace
