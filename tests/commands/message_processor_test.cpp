// The server's message processor: the walk of the 33 timer kinds, the 300 s
// re-arm, one hand-over per due event and call, the intercom priority and
// its ties, and the dial-token fall-back.
#include <string>
#include <vector>

#include "database/tables/core/field_util.h"
#include "database/tables/schedules/event.h"
#include "engine/state/engine_clock.h"
#include "engine/state/banner_config.h"
#include "tests/commands/commands_fixture.h"

namespace commandstest {
namespace {

std::vector<int>& handed() {
    static std::vector<int> h;
    return h;
}
int g_step_result = 0;
int recording_step(int, int* result) {
    handed().push_back(db_event_getcur());
    *result = g_step_result;
    return *result;
}

class MessageProcessor : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        handed().clear();
        g_step_result = 0;
        banner_process_set_step(recording_step);
        now = banner_update_current_time();
        banner_config.dial_token = 1;
    }
    void TearDown() override {
        banner_config.dial_token = 1;
        CommandsTest::TearDown();
    }
    // Files an event; its record number.
    static int event(int kind, int phase, char type, long due, long message = 0,
                     const char* token = "001", int running = 0, int after = 0, int duration = 0,
                     long request = 0) {
        _event* e = db_event_record();
        std::memset(e, 0, sizeof *e);
        std::memcpy(e->res_id, db_system_code, 4);
        tables::put_recno(e->dev_due, due);
        tables::put_recno(e->dev_parent, request);
        tables::put_recno(e->dev_subject, message);
        e->dev_kind = uint8_t(kind);
        e->dev_selector = uint8_t(phase);
        e->dev_type[0] = type;
        std::memcpy(e->dev_code, token, 4);
        e->dev_limit_1 = running;
        e->dev_limit_2 = after;
        e->dev_duration = duration;
        const int r = db_event_add();
        EXPECT_GT(r, 0);
        return r;
    }
    long now = 0;
};

TEST_F(MessageProcessor, FirstCallWalksEveryKindAndRearmsIn300Seconds) {
    EXPECT_EQ(banner_process(), 0);
    EXPECT_TRUE(handed().empty());
    int kinds = 0;
    for (timer_kind* t = timer_kind_table; t->kind; ++t, ++kinds)
        EXPECT_EQ(t->due, now + 300) << t->name;
    EXPECT_EQ(kinds, 33);
    EXPECT_GE(banner_process_last_finds(), 33);
    // Nothing is due at the next call.
    banner_process();
    EXPECT_EQ(banner_process_last_finds(), 0);
}

// A due event goes to the step once per call, however often the step leaves
// it where it is; the kind stays due at that event's time. A later event is
// not handed over and sets the due time.
TEST_F(MessageProcessor, EachDueEventOncePerCall) {
    const int due = event(4, 2, 'B', now - 10);
    event(4, 2, 'B', now + 50);
    const int other_type = event(4, 2, 'A', now - 20);
    banner_process();
    EXPECT_EQ(handed(), (std::vector<int>{due}));
    (void)other_type;
    const timer_kind& stop = timer_kind_table[0];
    ASSERT_STREQ(stop.name, "NORMAL STOP");
    EXPECT_EQ(stop.due, now - 20);  // the first event of the kind and phase
    banner_process();
    EXPECT_EQ(handed(), (std::vector<int>{due, due}));
}

// A step that reports non-zero leaves the kind due and untouched.
TEST_F(MessageProcessor, AStepThatReportsWorkLeavesTheKindDue) {
    event(15, 2, 'B', now - 1);
    g_step_result = 1;
    banner_process();
    for (timer_kind* t = timer_kind_table; t->kind; ++t) {
        if (t->kind == 15) {
            EXPECT_EQ(t->due, 0) << t->name;
        }
    }
}

TEST_F(MessageProcessor, IntercomCallsByPriority) {
    // A message launched now that runs 100 s, and one long over.
    const long running =
        file_message("RUNNING", [&](_bann& b) { tables::put_recno(b.dbn_launch_dtsec, now); });
    const long over =
        file_message("OVER", [&](_bann& b) { tables::put_recno(b.dbn_launch_dtsec, now - 1000); });
    // Running priority 5 within the duration; after it 7 for the other.
    event(8, 1, 'I', now - 30, running, "001", 5, 1, 100);
    const int second = event(8, 1, 'I', now - 20, over, "001", 9, 7, 100);
    banner_process();
    ASSERT_FALSE(handed().empty());
    EXPECT_EQ(handed().front(), second);
}

TEST_F(MessageProcessor, IntercomTiesKeepTheFirstInKeyOrder) {
    const long m =
        file_message("CALL", [&](_bann& b) { tables::put_recno(b.dbn_launch_dtsec, now); });
    const int first = event(8, 1, 'I', now - 30, m, "001", 4, 0, 100);
    event(8, 1, 'I', now - 20, m, "001", 4, 0, 100);
    banner_process();
    ASSERT_FALSE(handed().empty());
    EXPECT_EQ(handed().front(), first);
    // No priority above 0 and a message gone: the first is still the choice.
    for (int r = db_event_start_raw(); r > 0; r = db_event_start_raw()) db_event_delete();
    handed().clear();
    engine_timers_reset();
    const int gone = event(8, 1, 'I', now - 40, 999, "001", 0, 0, 100);
    banner_process();
    ASSERT_FALSE(handed().empty());
    EXPECT_EQ(handed().front(), gone);
}

TEST_F(MessageProcessor, DialTokensFallBackToOne) {
    const long request = queue("DC");
    dial_token_state().counter = 7;
    const int call = event(7, 1, 'A', now - 5, 0, "001", 0, 0, 0, request);
    banner_process();
    EXPECT_EQ(dial_token_state().counter, 1);
    EXPECT_EQ(handed(), (std::vector<int>{call}));
    EXPECT_EQ(dial_token_state().next_counter_time, now + 60);
}

TEST_F(MessageProcessor, ADialTokenCallWithoutItsRequestIsNotHandedOver) {
    event(7, 1, 'A', now - 5, 0, "001", 0, 0, 0, 4242);
    banner_process();
    EXPECT_TRUE(handed().empty());
}

}  // namespace
}  // namespace commandstest
