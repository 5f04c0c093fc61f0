// Hiding and showing a message on a person's devices ("HI"), label replies
// ("RL") and Inbox escalation ("em") on seeded tables, each run through the
// server command loop: which devices a hide concerns, the slot and fifo
// states with their hide records, the label's instances answered, and the
// escalated message stopped, re-addressed, launched and answered.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/executors/message_hide_reply.h"
#include "database/tables/core/field_util.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/streams.h"
#include "tests/commands/commands_fixture.h"

namespace commandstest {
namespace {

const auto text = field_text;

class MessageHide : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        root.write("home/tollgar/tgbanner.diagnostic.level", "LABEL=vantrel\n");
        diagnostic_level_load("tgbanner", "");
    }
    void TearDown() override {
        diagnostic_level_load(nullptr, nullptr);
        CommandsTest::TearDown();
    }
    // A display device of the kind owned by the PIN.
    _hardware* sign(const char* kind, const char* id, const char* owner) {
        _hardware* d = device(kind, id, [&](_hard& h) {
            string_copy_pad(h.device_owner, owner, sizeof h.device_owner);
        });
        EXPECT_NE(d, nullptr);
        EXPECT_NE(d->display_slots, nullptr);
        return d;
    }
    static void show(_hardware* d, int slot, long message) {
        _board& b = d->display_slots[slot];
        b.record = int32_t(message);
        b.display_state = 0;
        b.priority = 1;
        b.display_limit = 30;
        d->priority_level = 1;
    }
    // Fills the fifo from entry 59 down, in the order given.
    static void wait(_hardware* d, long message, int16_t state) {
        for (int i = HARDWARE_FIFO_COUNT - 1; i >= 0; --i) {
            _board& e = d->fifo[i];
            if (e.record != 0) continue;
            e.record = int32_t(message);
            e.display_state = state;
            e.priority = 1;
            return;
        }
    }
    // Queues "HI" from the requesting device for the PIN and runs the loop.
    void hide(int flag, long message, long requesting, const char* pin) {
        const long c = queue("HI", "BM", message);
        db_wtc_setcur(int(c));
        _wtc* w = db_wtc_record();
        w->dwc_flag = flag;
        w->dwc_parent_recno = int32_t(requesting);
        string_copy_pad(w->dwc_from_pin, pin, sizeof w->dwc_from_pin);
        db_wtc_write();
        check_banner_commands();
        EXPECT_FALSE(exists(c));
    }
    // The state of the message on the device: slot or fifo, -1 when absent.
    static int state_of(const _hardware* d, long message) {
        for (int i = 0; i < d->slot_count; ++i)
            if (d->display_slots[i].record == message) return d->display_slots[i].display_state;
        for (int i = HARDWARE_FIFO_COUNT - 1; i >= 0 && d->fifo[i].record; --i)
            if (d->fifo[i].record == message) return d->fifo[i].display_state;
        return -1;
    }
    // The hide records of the message ("H" date records).
    static int hide_records(long message, long device) {
        return db_date_message_hidden(message, device);
    }
};

TEST_F(MessageHide, HidesInTheFifoAndInASlotAndShowsTheFifoEntryAgain) {
    const long m = file_message("FIRE");
    _hardware* mine = sign("VIRTL SIGN", "DESK1-SIGN", "1001");
    _hardware* theirs = sign("VIRTL SIGN", "DESK2-SIGN", "2002");
    show(mine, 0, m);
    wait(mine, m, 1);
    show(theirs, 0, m);

    hide(1, m, 0, "1001");
    // The waiting entry and the shown slot are both hidden (the hidden slot
    // goes to the fifo with the rebalancing): nothing of it is shown.
    EXPECT_NE(mine->display_slots[0].record == m && mine->display_slots[0].display_state == 0,
              true);
    EXPECT_EQ(mine->fifo[HARDWARE_FIFO_COUNT - 1].display_state, 2);
    EXPECT_EQ(state_of(mine, m), 2);
    EXPECT_EQ(enginetest::count_logged("execute_message_hide() found fifo DESK1-SIGN"), 1);
    EXPECT_EQ(enginetest::count_logged("execute_message_hide() found active so hide DESK1-SIGN"),
              1);
    // The date table keeps one hide record per message and device.
    EXPECT_EQ(hide_records(m, mine->record_number), 1);
    // Another person's sign is not touched.
    EXPECT_EQ(theirs->display_slots[0].display_state, 0);
    EXPECT_EQ(hide_records(m, theirs->record_number), 0);
    EXPECT_FALSE(enginetest::logged("found device DESK2-SIGN"));

    // Show: the first hidden fifo entry is waiting again and, the sign's
    // slot being free, comes back onto it; the hide record goes.
    hide(0, m, 0, "1001");
    EXPECT_TRUE(enginetest::logged("execute_message_hide() found fifo to show DESK1-SIGN"));
    EXPECT_EQ(mine->display_slots[0].record, m);
    EXPECT_EQ(mine->display_slots[0].display_state, 0);
    EXPECT_EQ(hide_records(m, mine->record_number), 0);
}

TEST_F(MessageHide, OtherFlagsAndHiddenSlotsChangeNothing) {
    const long m = file_message("FIRE");
    _hardware* mine = sign("VIRTL SIGN", "DESK1-SIGN", "1001");
    show(mine, 0, m);
    wait(mine, m, 1);
    hide(2, m, 0, "1001");
    EXPECT_EQ(mine->display_slots[0].display_state, 0);
    EXPECT_EQ(mine->fifo[HARDWARE_FIFO_COUNT - 1].display_state, 1);
    EXPECT_EQ(hide_records(m, mine->record_number), 0);

    // A slot hidden in place is not shown again; only fifo entries are.
    _hardware* other = sign("VIRTL SIGN", "DESK3-SIGN", "3003");
    show(other, 0, m);
    other->display_slots[0].display_state = 2;
    hide(0, m, 0, "3003");
    EXPECT_EQ(other->display_slots[0].display_state, 2);
    EXPECT_FALSE(enginetest::logged("found fifo to show DESK3-SIGN"));

    // A fifo whose last entry is empty is not scanned: the entry below it
    // stays hidden.
    other->fifo[HARDWARE_FIFO_COUNT - 2].record = int32_t(m);
    other->fifo[HARDWARE_FIFO_COUNT - 2].display_state = 2;
    hide(0, m, 0, "3003");
    EXPECT_EQ(other->fifo[HARDWARE_FIFO_COUNT - 2].display_state, 2);
}

TEST_F(MessageHide, ABlankPinConcernsNoUnownedSign) {
    const long m = file_message("FIRE");
    _hardware* lobby = sign("VIRTL SIGN", "LOBBY-SIGN", "");
    show(lobby, 0, m);
    hide(1, m, 0, "");
    EXPECT_EQ(lobby->display_slots[0].display_state, 0);
    EXPECT_EQ(state_of(lobby, m), 0);
    EXPECT_FALSE(enginetest::logged("found device LOBBY-SIGN"));
}

TEST_F(MessageHide, TheRequestingDeviceAndTheRoutedTestForRecordOne) {
    const long m = file_message("FIRE");
    // Hardware record 1: a Vantrel sign routed to 1001 (owned by nobody).
    _hardware* first = sign("VIRTL SIGN", "ROUTED-ONE", "");
    ASSERT_EQ(first->record_number, 1);
    _hardware* requesting = sign("VIRTL SIGN", "REQUESTER", "9999");
    _hardware* routed = sign("VIRTL SIGN", "ROUTED-TWO", "");
    string_copy_pad(first->personal_pins[0], "1001", 12);
    string_copy_pad(routed->personal_pins[1], "1001", 12);
    for (_hardware* d : {first, requesting, routed}) show(d, 0, m);

    hide(1, m, requesting->record_number, "1001");
    EXPECT_TRUE(enginetest::logged("execute_message_hide() requesting REQUESTER"));
    // Both routed signs are logged; only record 1 counts as concerned.
    EXPECT_TRUE(enginetest::logged("routed Vantrel device=ROUTED-ONE"));
    EXPECT_TRUE(enginetest::logged("routed Vantrel device=ROUTED-TWO"));
    EXPECT_EQ(state_of(first, m), 2);
    EXPECT_EQ(state_of(requesting, m), 2);  // the requester itself, whoever owns it
    EXPECT_EQ(state_of(routed, m), 0);
    EXPECT_FALSE(enginetest::logged("found device ROUTED-TWO"));
}

TEST_F(MessageHide, AnUnknownRequesterStillReachesTheOwnersSigns) {
    const long m = file_message("FIRE");
    _hardware* mine = sign("SUNBUSTER ", "HALL-SIGN", "1001");
    show(mine, 0, m);
    hide(1, m, 777, "1001");
    EXPECT_FALSE(enginetest::logged("execute_message_hide() requesting"));
    EXPECT_EQ(state_of(mine, m), 2);
    EXPECT_EQ(hide_records(m, mine->record_number), 1);
}

class LabelReply : public CommandsTest {
  protected:
    static long labelled(const char* name, const char* label, const char* status = "ACTIVE") {
        return file_message(name, [&](_bann& b) {
            devicetest::put(b.dbn_status, int(sizeof b.dbn_status), status);
            devicetest::put(b.dbn_label2, int(sizeof b.dbn_label2), label);
            devicetest::put(b.dbn_pin, int(sizeof b.dbn_pin), "1001");
            b.dbn_stream = 0;
        });
    }
    void reply(const char* label) {
        const long c = queue("RL");
        db_wtc_setcur(int(c));
        string_copy_max(db_wtc_record()->dwc_msg_buffer, label, 31);
        db_wtc_write();
        check_banner_commands();
        EXPECT_FALSE(exists(c));
    }
    static char flag_of(long record) {
        EXPECT_GT(db_bann_setcur(int(record)), 0);
        return db_bann_record()->dbn_flag_letter[0];
    }
};

TEST_F(LabelReply, AnswersEveryActiveLabelledInstance) {
    const long a = labelled("FIRE", "BLDG A");
    const long b = labelled("FIRE", "BLDG A");
    const long closed = labelled("FIRE", "BLDG A", "NOTACTIVE");
    const long other = labelled("FLOOD", "BLDG B");
    reply("BLDG A");
    EXPECT_EQ(flag_of(a), 'S');
    EXPECT_EQ(flag_of(b), 'S');
    EXPECT_NE(flag_of(closed), 'S');
    EXPECT_NE(flag_of(other), 'S');
    EXPECT_TRUE(enginetest::logged("execute_label_reply BLDG A"));

    reply("NO SUCH");
    EXPECT_TRUE(enginetest::logged("execute_label_reply 'NO SUCH' not found."));
}

class InboxEscalation : public CommandsTest {
  protected:
    // Queues "em" from "BM" (no answer asked for) and runs the loop.
    void escalate(long message, const char* from, const char* to) {
        const long c = queue("em", "BM", message);
        db_wtc_setcur(int(c));
        _wtc* w = db_wtc_record();
        w->dwc_expect_return = 0;
        w->dwc_return_pid = 4321;
        w->dwc_return_windows_pid = 77;
        string_copy_pad(w->dwc_from_pin, from, sizeof w->dwc_from_pin);
        string_copy_pad(w->dwc_guon_table, to, sizeof w->dwc_guon_table);
        db_wtc_write();
        check_banner_commands();
        EXPECT_FALSE(exists(c));
    }
    static void event(long parent, const char* kind) {
        _event* e = db_event_record();
        std::memset(e, 0, sizeof *e);
        std::memcpy(e->res_id, db_system_code, 4);
        devicetest::put(e->dev_type, int(sizeof e->dev_type), kind);
        std::snprintf(e->dev_parent, sizeof e->dev_parent, "%11ld", parent);
        ASSERT_GT(db_event_add(), 0);
    }
    static void clear_queue() {
        std::vector<int> all;
        for (int r = db_wtc_start_raw(); r > 0; r = db_wtc_next_raw()) all.push_back(r);
        for (int r : all)
            if (db_wtc_setcur(r) > 0) db_wtc_delete();
    }
    static int events_of(long parent) {
        int n = 0;
        for (int r = db_event_start_raw(); r > 0; r = db_event_next_raw())
            if (std::atol(db_event_record()->dev_parent) == parent) ++n;
        return n;
    }
};

// A sent instance ("ZX") is archived when stopped and is filed anew; a
// message of another kind is rewritten in place.
TEST_F(InboxEscalation, StopsReaddressesLaunchesAndAnswers) {
    struct Case {
        const char* kind;
        bool same_record;
    };
    for (const Case& k : {Case{"ZX", false}, Case{"LF", true}}) {
        SCOPED_TRACE(k.kind);
        const long m = file_message("INBOX NOTE", [&](_bann& b) {
            std::memcpy(b.dbn_kind, k.kind, 3);
            devicetest::put(b.dbn_pin, int(sizeof b.dbn_pin), "1001");
            devicetest::put(b.dbn_status, int(sizeof b.dbn_status), "ACTIVE");
            b.dbn_stream = 0;
        });
        _hardware* d = device("VIRTL SIGN", k.kind);
        ASSERT_NE(d, nullptr);
        d->display_slots[0].record = int32_t(m);
        for (const char* kind : {"B", "A", "I"}) event(m, kind);

        escalate(m, "1001", "2002");
        EXPECT_TRUE(enginetest::logged(
            "execute_inbox_escalation() from pin=1001 to pin=2002 dir=ALERTS msg=INBOX NOTE"));
        // Stopped for the old recipient, its events gone.
        EXPECT_NE(d->display_slots[0].record, m);
        EXPECT_EQ(events_of(m), 0);
        // Re-addressed and launched anew: the loop carried the launch
        // request out, and an instance of the re-addressed record waits for
        // its delivery ("BN").
        EXPECT_TRUE(answers("LL", "BB").empty());
        const auto bn = answers("BN", "BB");
        ASSERT_EQ(bn.size(), 1u);
        ASSERT_GT(db_bann_setcur(bn[0].dwc_record_num), 0);
        const long launched = db_bann_record()->dbn_source_record;
        EXPECT_EQ(launched == m, k.same_record);
        EXPECT_EQ(text(db_bann_record()->dbn_pin, 11), "2002");
        ASSERT_GT(db_bann_setcur(int(launched)), 0);
        const _bann& b = *db_bann_record();
        EXPECT_EQ(text(b.dbn_pin, sizeof b.dbn_pin), "2002");
        EXPECT_EQ(text(b.dbn_name, sizeof b.dbn_name), "INBOX NOTE");
        EXPECT_EQ(text(b.dbn_status, sizeof b.dbn_status), "ACTIVE");
        // Answered although no answer was asked for, with this node as return node.
        const auto bp = answers("BP", "BM");
        ASSERT_EQ(bp.size(), 1u);
        EXPECT_EQ(std::string(bp[0].dwc_pid), "      4321");
        EXPECT_EQ(text(bp[0].dwc_return_node, 16), text(wtc_node_name, 16));
        EXPECT_EQ(bp[0].dwc_pid_or_pin, 0);
        clear_queue();
    }
}

TEST_F(InboxEscalation, AnUnreadableMessageIsOnlyAnswered) {
    escalate(9999, "1001", "2002");
    EXPECT_TRUE(answers("LL", "BB").empty());
    EXPECT_EQ(answers("BP", "BM").size(), 1u);
    EXPECT_FALSE(enginetest::logged("execute_inbox_escalation() from"));
}

// Only the PIN a message is addressed to can have it moved away.
TEST_F(InboxEscalation, AMessageOfAnotherPinStaysWhereItIs) {
    const long m = file_message("INBOX NOTE", [](_bann& b) {
        std::memcpy(b.dbn_kind, "LF", 3);
        devicetest::put(b.dbn_pin, int(sizeof b.dbn_pin), "3003");
        devicetest::put(b.dbn_status, int(sizeof b.dbn_status), "ACTIVE");
    });
    escalate(m, "1001", "2002");
    EXPECT_TRUE(enginetest::logged("execute_inbox_escalation() message 1 is not for pin=1001"));
    EXPECT_TRUE(answers("LL", "BB").empty());
    EXPECT_EQ(answers("BP", "BM").size(), 1u);
    ASSERT_GT(db_bann_setcur(int(m)), 0);
    EXPECT_EQ(text(db_bann_record()->dbn_pin, sizeof db_bann_record()->dbn_pin), "3003");
    EXPECT_EQ(text(db_bann_record()->dbn_status, sizeof db_bann_record()->dbn_status), "ACTIVE");
}

}  // namespace
}  // namespace commandstest
