// The node's own work on a sign reaches the sign's family row and nothing
// else: a family registered with one row (for a kind no family of the
// drivers takes) is handed the clock's time parts, the slot letters to run,
// the lost-connection turn, the reset, the sign check and the reconnect,
// with no writer of the driver table called on the way.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/hardware/hardware_list.h"
#include "engine/hardware/node_sync.h"
#include "engine/ports/device_ports.h"
#include "engine/ports/sign_checks.h"
#include "engine/sign/message_slots.h"
#include "engine/sign/sign_clock.h"
#include "engine/state/device_drivers.h"
#include "engine/state/lost_connection_texts.h"
#include "tests/engine/device_fixture.h"

namespace {

constexpr int kScreenKind = 118;  // "DIGITALS": no family of the drivers takes it

std::vector<std::string>& steps() {
    static std::vector<std::string> s;
    return s;
}
int g_answer = 1;

int is_screen(int kind) {
    return kind == kScreenKind ? 1 : 0;
}

constexpr SignFamily kScreen{
    .is = is_screen,
    .set_clock =
        [](_hardware*, const SignClockTime& t) {
            steps().push_back(std::string("clock ") + t.hhmm + " " + t.hhmmss + " " +
                              t.hh_mm_ampm + " day" + std::to_string(t.day_of_week) + " " +
                              t.yymmdd + " " + t.yyyymmdd);
        },
    .run_sequence = [](_hardware*, const char* s) { steps().push_back(std::string("run ") + s); },
    // The slots as the engine ordered them, "+" for the extra file.
    .sequence_text =
        [](const _hardware*, std::span<const int> slots, bool with_extra, std::string* labels) {
            std::string order = with_extra ? "+" : "";
            for (const int slot : slots) order += std::to_string(slot) + ",";
            *labels = "L" + order;
            return "S" + order;
        },
    .lost_connection = [](_hardware*, const char* text) {
        steps().push_back(std::string("lost ") + text);
    },
    .soft_reset = [](_hardware*) { steps().push_back("reset"); },
    .check_ask =
        [](_hardware*) {
            steps().push_back("ask");
            return 1;
        },
    .check_answer =
        [](_hardware*, int, int single) {
            steps().push_back("answer single=" + std::to_string(single));
            return g_answer;
        },
    .reconnect =
        [](_hardware*) {
            steps().push_back("reconnect");
            return 1;
        },
};

class FamilyRowSteps : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        steps().clear();
        g_answer = 1;
        std::vector<SignFamily> rows{kScreen};
        for (const SignFamily& row : sign_families()) rows.push_back(row);
        kept_.assign(sign_families().begin(), sign_families().end());
        sign_families_register(rows.data(), int(rows.size()));
        devicetest::drivers().calls.clear();
    }
    void TearDown() override {
        banner_free_lost_connection_texts();
        sign_families_register(kept_.data(), int(kept_.size()));
        DeviceTest::TearDown();
    }
    _hardware* screen() {
        _hardware* d = add(devicetest::record("DIGITALS  ", "ROOM101", "LOBBY"), 9);
        EXPECT_EQ(int(d->kind), kScreenKind);
        std::strcpy(d->date_yymmdd, "261214");  // a Monday
        std::strcpy(d->date_yyyymmdd, "20261214");
        return d;
    }
    std::vector<SignFamily> kept_;
};

TEST_F(FamilyRowSteps, TheClockAndTheRunSequenceReachTheRow) {
    _hardware* d = screen();
    d->hour_offset = 3600;  // an hour ahead
    d->update = 1;
    set_board_time(d, 13 * 3600 + 5 * 60 + 9);
    ASSERT_EQ(steps().size(), 1u);
    EXPECT_EQ(steps()[0], "clock 1405 140509 02:05 pm day2 261214 20261214");
    EXPECT_EQ(d->update, 1);  // kept for a sign that does not re-run

    // No slot holds a message: the row is told to run nothing.
    steps().clear();
    d->update = 1;
    update_seq_numbers(d);
    ASSERT_EQ(steps().size(), 1u);
    EXPECT_EQ(steps()[0], "run ");
    // The engine wrote nothing itself: no writer of the table was called.
    EXPECT_TRUE(devicetest::drivers().calls.empty());
}

TEST_F(FamilyRowSteps, TheRowWritesTheRunSequenceTextOfTheSlotsInTheEnginesOrder) {
    _hardware* d = screen();
    ASSERT_NE(d->display_slots, nullptr);
    ASSERT_GT(d->slot_count, 3);
    // Newest first; a slot without a start time ends the run.
    const struct {
        int slot, start;
    } shown[] = {{0, 100}, {1, 0}, {3, 300}};
    for (const auto& s : shown) {
        d->display_slots[s.slot].record = 20 + s.slot;
        d->display_slots[s.slot].start_time = s.start;
    }
    char text[128], labels[128];
    EXPECT_EQ(update_seq_numbers_inline(text, labels, d, -1, 0x4000), 0);
    EXPECT_STREQ(text, "S+3,0,");
    EXPECT_STREQ(labels, "L+3,0,");
    EXPECT_EQ(d->current_slot, 3);
    // A first slot goes in front; no extra file unless asked for.
    EXPECT_EQ(update_seq_numbers_inline(text, labels, d, 0, 0), 0);
    EXPECT_STREQ(text, "S0,3,");
    EXPECT_EQ(d->current_slot, 0);
    // The refresh hands the row's text to its run step.
    d->update = 1;
    update_seq_numbers(d);
    ASSERT_EQ(steps().size(), 1u);
    EXPECT_EQ(steps()[0], "run S3,0,");

    // A row without the step gets no text and no labels.
    SignFamily bare = kScreen;
    bare.sequence_text = nullptr;
    sign_families_register(&bare, 1);
    std::strcpy(labels, "stale");
    EXPECT_EQ(update_seq_numbers_inline(text, labels, d, -1, 0x4000), 0);
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(labels, "");
    EXPECT_EQ(d->current_slot, 3);
    EXPECT_TRUE(devicetest::drivers().calls.empty());
}

TEST_F(FamilyRowSteps, LostConnectionResetCheckAndReconnectReachTheRow) {
    _hardware* d = screen();
    banner_show_lost_connection();  // the server sent the row no notice
    banner_set_lost_connection_text(sign_family_of(kScreenKind), "Server lost");
    banner_show_lost_connection();
    banner_software_reset_sign(d);
    EXPECT_EQ(steps(), (std::vector<std::string>{"lost Server lost", "reset"}));

    // The check asks through the row and reads the answer through it.
    steps().clear();
    // Taken as open; the device list closes it with the device.
    d->port_handle = open("/dev/null", O_WRONLY);
    ASSERT_GE(d->port_handle, 0);
    d->verify = 1;
    EXPECT_EQ(board_verify_write(d, 0), d);
    EXPECT_EQ(d->verify & 0x10, 0x10);
    EXPECT_EQ(board_verify(d, 0, 0), 1);
    g_answer = -1;
    EXPECT_EQ(board_verify(d, 0, 0), -1);
    EXPECT_EQ(steps(), (std::vector<std::string>{"ask", "answer single=1", "answer single=1"}));
    EXPECT_TRUE(devicetest::drivers().calls.empty());
}

}  // namespace
