// The device fifo: pushes byte for byte, a full fifo with the fifo mode off
// and on, removal with the disk records coming back, the restart that finds
// them again, and the priority rebalancing around it. Every move keeps the
// fifo's block of entries whole.
#include "engine/sign/device_fifo.h"
#include "engine/hardware/fifo_records.h"
#include "engine/messaging/message_stop.h"

#include <set>
#include <string>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/system/syspa.h"
#include "engine/hardware/device_list.h"
#include "foundation/strings.h"
#include "tests/engine/slots_fixture.h"

namespace {

using slotstest::SlotsTest;

class DeviceFifo : public SlotsTest {
  protected:
    // The queue-table records in table order: device, message and slot bytes.
    static std::vector<_fifo> disk() {
        std::vector<_fifo> out;
        _fifo* f = db_fifo_record();
        for (int r = db_fifo_start_raw_local(); r > 0; r = db_fifo_next_raw_local())
            out.push_back(*f);
        return out;
    }
    static long number(const char* field) { return std::atol(std::string(field, 11).c_str()); }
    // A fifo holding 59 down to `low`, records 1000 + position.
    static void fill(_hardware* d, int low) {
        for (int i = 59; i >= low; --i) wait(d, i, 1000 + i);
    }
    // This node the database node in the fifo mode, and a sign of the record
    // number whose full fifo moved `pushed` entries (1000 up) to the disk.
    _hardware* sign_with_disk_records(int number, int pushed) {
        banner_config.use_fifo = 1;
        string_copy_pad(db_syspa_record()->node_name, "ROOM101", 16);
        system_forget_database_node();
        EXPECT_EQ(system_is_database_node(), 1);
        _hardware* d = sign("BETA-BRITE", number);
        fill(d, 0);
        for (int i = 0; i < pushed; ++i) {
            show(d, 0, 10 + i, 100);
            push_fifo(d, 0, 0, 0);
        }
        return d;
    }
};

TEST_F(DeviceFifo, PushesFillFromTheTopByteForByte) {
    _hardware* d = sign("BETA-BRITE", 1);
    d->sound_option = 1;
    d->sounding_count = 2;
    show(d, 0, 10, 100);
    d->display_slots[0].sound_index = 3;
    d->display_slots[0].display_key = 44;
    std::memcpy(d->display_slots[0].name, "FIRE", 5);
    const _board slot = d->display_slots[0];
    EXPECT_EQ(push_fifo(d, 0, 2, 44), 59);
    EXPECT_EQ(std::memcmp(&d->fifo[59], &slot, sizeof slot), 0);
    EXPECT_EQ(d->sounding_count, 1);  // a sounding message left the display
    EXPECT_TRUE(enginetest::logged("PUSHING 0 FIFO[59] = 10"));
    // Slot -1 loads the current message straight into the next position.
    const long r = file_message("WAITING");
    EXPECT_EQ(push_fifo(d, -1, 3, 5), 58);
    EXPECT_EQ(d->fifo[58].record, r);
    EXPECT_EQ(d->fifo[58].display_code, 3);
    EXPECT_EQ(d->sounding_count, 1);
    EXPECT_EQ(assign_fifo_seq_num_and_load_data(d, 0, 0), 57);
    expect_block(d);

    // stop_msg pushes and clears the slot and keeps the current message.
    show(d, 4, 11, 100);
    EXPECT_EQ(stop_msg(d, 4), 4);
    EXPECT_EQ(d->display_slots[4].record, 0);
    EXPECT_EQ(d->fifo[56].record, 11);
    EXPECT_EQ(db_bann_getcur(), r);
}

TEST_F(DeviceFifo, AFullFifoWithTheFifoModeOffGivesUpItsOldestEntry) {
    _hardware* d = sign("BETA-BRITE", 1);
    fill(d, 0);
    show(d, 0, 10, 100);
    EXPECT_EQ(push_fifo(d, 0, 0, 0), 59);
    EXPECT_EQ(d->fifo[59].record, 10);
    EXPECT_EQ(d->fifo[58].record, 1058);
    EXPECT_TRUE(enginetest::logged("message 1059 at FIFO[59] is lost"));
    EXPECT_TRUE(disk().empty());
    // A message loaded into the freed position is fresh: it takes its own
    // priority, not that of the entry it replaced.
    file_message("NEW");
    fill(d, 0);
    EXPECT_EQ(assign_fifo_seq_num_and_load_data(d, 0, 0), 59);
    EXPECT_EQ(d->fifo[59].priority, 5);
}

TEST_F(DeviceFifo, AFullFifoWithTheFifoModeOnMovesEntryZeroToTheQueueTable) {
    banner_config.use_fifo = 1;
    _hardware* d = sign("BETA-BRITE", 7);
    fill(d, 0);
    const _board zero = d->fifo[0];
    show(d, 0, 10, 100);
    EXPECT_EQ(push_fifo(d, 0, 0, 0), 59);
    EXPECT_EQ(d->disk_fifo_count, 1);
    EXPECT_EQ(d->fifo[59].record, 10);
    for (int i = 0; i < 59; ++i) ASSERT_EQ(d->fifo[i].record, 1001 + i);
    const std::vector<_fifo> records = disk();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(std::string(records[0].res_id), "ABC");
    EXPECT_EQ(number(records[0].dff_record1), 7);
    EXPECT_EQ(number(records[0].dff_record2), 1000);
    EXPECT_EQ(std::memcmp(records[0].dff_board, &zero, sizeof zero), 0);
    EXPECT_TRUE(enginetest::logged("Warning! Using disk fifo for"));

    // A failed add still shifts the fifo; the lost message is named.
    db_fifo_close();
    show(d, 1, 11, 100);
    push_fifo(d, 1, 0, 0);
    EXPECT_EQ(d->disk_fifo_count, 1);
    EXPECT_EQ(d->fifo[59].record, 11);
    EXPECT_EQ(d->fifo[0].record, 1002);
    EXPECT_TRUE(enginetest::logged("---> ERROR ADD PUSH FIFO ON DISK for"));
    EXPECT_TRUE(enginetest::logged("message 1001 is lost"));
}

TEST_F(DeviceFifo, RemovalKeepsTheBlockAndTakesBackTheDiskRecords) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        banner_config.use_fifo = mode;
        banner_free_hardware();
        _hardware* d = sign("BETA-BRITE", 1);
        fill(d, 50);
        fifo_remove_entry(d, 57);
        for (int i = 51; i <= 57; ++i) EXPECT_EQ(d->fifo[i].record, 1000 + i - 1);
        EXPECT_EQ(d->fifo[50].record, 0);
        EXPECT_EQ(d->fifo[58].record, 1058);
        expect_block(d);
    }
    // Fifo mode, a full fifo and a record on disk: the record fills position
    // 0 again and leaves the table.
    banner_free_hardware();
    _hardware* d = sign("BETA-BRITE", 1);
    fill(d, 0);
    show(d, 0, 10, 100);
    push_fifo(d, 0, 0, 0);  // 1000 to disk
    ASSERT_EQ(d->disk_fifo_count, 1);
    fifo_remove_entry(d, 57);  // holds 1058
    EXPECT_EQ(d->fifo[0].record, 1000);
    EXPECT_EQ(d->fifo[1].record, 1001);
    EXPECT_EQ(d->fifo[57].record, 1057);
    EXPECT_EQ(d->disk_fifo_count, 0);
    EXPECT_TRUE(disk().empty());
    expect_block(d);
}

TEST_F(DeviceFifo, ARestartWithTheFifoModeOnFindsTheDiskRecordsAgain) {
    sign_with_disk_records(3, 2);
    _hardware* other = sign("BETA-BRITE", 4);
    fill(other, 0);
    show(other, 0, 20, 100);
    push_fifo(other, 0, 0, 0);
    ASSERT_EQ(disk().size(), 3u);

    banner_free_hardware();
    _hardware* again = sign("BETA-BRITE", 3);
    EXPECT_EQ(again->disk_fifo_count, 2);
    fill(again, 0);
    fifo_remove_entry(again, 59);
    EXPECT_EQ(again->fifo[0].record, 1000);  // the oldest record comes back first
    EXPECT_EQ(again->disk_fifo_count, 1);
    system_clear_database_node();
}

// The restart's count of a sign's records on disk meets a read the disk
// fails: the records are still there, and each comes back to the sign as
// its fifo makes room, the oldest first, however many the count missed.
TEST_F(DeviceFifo, ARestartWhoseCountFailedToReadStillTakesTheDiskRecordsBack) {
    sign_with_disk_records(3, 3);
    ASSERT_EQ(disk().size(), 3u);

    banner_free_hardware();
    isam_sqlite_inject_error_on("FIFO", ISAM_ERR_IO, 1000);
    _hardware* again = sign("BETA-BRITE", 3);
    isam_sqlite_inject_error_on("FIFO", 0, 0);
    fill(again, 0);
    for (int back = 0; back < 3; ++back) fifo_remove_entry(again, 59);
    EXPECT_EQ(again->fifo[0].record, 1002);
    EXPECT_EQ(again->fifo[1].record, 1001);
    EXPECT_EQ(again->fifo[2].record, 1000);
    EXPECT_TRUE(disk().empty());
    // With nothing more on disk a removal leaves the freed place empty.
    fifo_remove_entry(again, 59);
    EXPECT_EQ(again->fifo[0].record, 0);
    EXPECT_EQ(again->fifo[1].record, 1002);
    expect_block(again);
    system_clear_database_node();
}

// The slot that gives way is the oldest shown message of the lowest
// priority, whatever the device's level: by priority, then start time, then
// (within one second) record number; hidden slots never give way.
TEST_F(DeviceFifo, OldestShownMessageOfTheLowestPriority) {
    _hardware* d = sign("BETA-BRITE", 1);
    EXPECT_EQ(push_oldest_message_onto_fifo(d), -1);
    d->priority_level = 2;
    show(d, 1, 10, 300, 2);
    show(d, 2, 16, 200, 1);
    show(d, 3, 12, 200, 1);  // same second as slot 2, launched before it
    show(d, 4, 13, 100, 2);  // older, but of a higher priority
    show(d, 5, 14, 50, 1);
    d->display_slots[5].display_state = 2;  // hidden: not shown
    EXPECT_EQ(push_oldest_message_onto_fifo(d), 3);
    EXPECT_EQ(d->fifo[59].record, 12);
    EXPECT_EQ(d->display_slots[3].record, 0);
    EXPECT_EQ(push_oldest_message_onto_fifo(d), 2);
    EXPECT_EQ(d->fifo[58].record, 16);
    // Only the higher priority is left: its oldest goes.
    EXPECT_EQ(push_oldest_message_onto_fifo(d), 4);
    EXPECT_EQ(push_oldest_message_onto_fifo(d), 1);
    EXPECT_EQ(push_oldest_message_onto_fifo(d), -1);
    EXPECT_EQ(d->display_slots[5].record, 14);
}

// Ten slots and 26 alerts launched within a few seconds, of the device's
// level or not: the sign ends with the newest ten shown, the others waiting.
TEST_F(DeviceFifo, TwentySixAlertsOnTenSlotsLeaveTheNewestTenShown) {
    for (const int level : {1, 3}) {
        SCOPED_TRACE(level);
        banner_free_hardware();
        _hardware* d = sign("BETA-BRITE", 1);
        d->slot_count = 10;
        d->priority_level = level;
        for (int n = 0; n < 26; ++n) {
            int slot = -1;
            for (int i = 0; i < 10 && slot < 0; ++i)
                if (d->display_slots[i].record == 0) slot = i;
            if (slot < 0) slot = push_oldest_message_onto_fifo(d);
            ASSERT_GE(slot, 0);
            show(d, slot, 100 + n, 1000 + n / 4, 1);
        }
        std::set<long> shown_records;
        for (int i = 0; i < 10; ++i) shown_records.insert(d->display_slots[i].record);
        std::set<long> newest;
        for (int n = 16; n < 26; ++n) newest.insert(100 + n);
        EXPECT_EQ(shown_records, newest);
        expect_block(d);
    }
}

TEST_F(DeviceFifo, RebalancingCountdownAndSwap) {
    _hardware* d = sign("BETA-BRITE", 1);
    show(d, 0, 10, 100, 1);
    d->display_slots[0].display_state = 2;  // hidden: a rebalancing pushes it
    fifo_when_to_check = -3;
    check_pop_fifo(1);
    EXPECT_EQ(fifo_when_to_check, 1);
    EXPECT_EQ(d->display_slots[0].record, 10);  // no rebalancing
    EXPECT_TRUE(enginetest::logged("check_pop_fifo() action=1 when_to_check=-3."));
    fifo_when_to_check = 9;
    check_pop_fifo(-5);  // above 5 counts as 5
    EXPECT_EQ(fifo_when_to_check, 0);
    EXPECT_EQ(d->display_slots[0].record, 0);
    EXPECT_EQ(d->fifo[59].record, 10);
    EXPECT_EQ(d->update, 1);

    // The swap needs the fifo mode.
    banner_free_hardware();
    d = sign("BETA-BRITE", 1);
    for (int i = 0; i < d->slot_count; ++i) show(d, i, 10 + i, 100 + i, 1);
    d->priority_level = 1;
    wait(d, 59, 90, 1);
    swap_fifo_stack(0);
    EXPECT_EQ(d->fifo[58].record, 0);
    banner_config.use_fifo = 1;
    swap_fifo_stack(0);
    EXPECT_EQ(d->fifo[58].record, 10);  // the oldest shown message made room
    EXPECT_EQ(d->display_slots[0].record, 0);
    expect_block(d);
}

TEST_F(DeviceFifo, PushingLowerPriorityMessages) {
    _hardware* d = sign("BETA-BRITE", 1);
    d->min_priority = 2;
    show(d, 0, 10, 100, 5);
    show(d, 1, 11, 100, 1);  // below the minimum
    show(d, 2, 12, 100, 3);
    show(d, 3, 13, 100, 3);
    d->display_slots[0].display_limit = 2;
    d->priority_level = 1;
    // The level becomes 5 (the priority of the limiting slot); of the slots
    // below it only those beyond the limit of 2 go.
    PriorityPushLowerPriorityMessages(nullptr, -1, -1);
    EXPECT_EQ(fifo_records(d), (std::vector<long>{11, 12, 13}));
    EXPECT_EQ(d->display_slots[0].record, 10);
    EXPECT_EQ(d->priority_level, 1);  // restored
    EXPECT_EQ(PriorityHighestDisplayed(d), 5);
    EXPECT_EQ(PriorityHighestWaiting(d), 3);
    PriorityPopHigherPriorityMessages(d);
    EXPECT_EQ(d->priority_level, 1);
    EXPECT_TRUE(enginetest::logged("highest_dispayed=5 highest_fifo=3."));
}

// A message filed without a priority (0) is of the lowest priority, not
// below the minimum of every device (1 when its record gives none): a
// rebalancing, which a device's update runs, leaves it shown.
TEST_F(DeviceFifo, AMessageWithoutAPriorityStaysShownThroughARebalancing) {
    _hardware* d = sign("BETA-BRITE", 1);
    ASSERT_EQ(d->min_priority, 1);
    show(d, 0, 10, 100, 0);
    show(d, 1, 11, 101, 0);
    d->display_slots[0].display_limit = d->display_slots[1].display_limit = 0;
    PriorityPushLowerPriorityMessages(d, -1, -1);
    PriorityPushLowerPriorityMessages(nullptr, -1, -1);
    EXPECT_EQ(d->display_slots[0].record, 10);
    EXPECT_EQ(d->display_slots[1].record, 11);
    EXPECT_TRUE(fifo_records(d).empty());
}

TEST_F(DeviceFifo, DeletingAMessageFromEveryFifo) {
    _hardware* a = sign("BETA-BRITE", 1);
    _hardware* b = sign("BETA-BRITE", 2);
    const long r = file_message("GONE");
    fill(a, 55);
    a->fifo[57].record = int32_t(r);
    fill(b, 57);
    b->fifo[58].linked = int32_t(r);
    EXPECT_EQ(fifo_delete(r, 0, 2), 0);
    EXPECT_EQ(fifo_records(a), (std::vector<long>{1059, 1058, 1056, 1055}));
    EXPECT_EQ(fifo_records(b), (std::vector<long>{1059, 1057}));
    expect_block(a);
    expect_block(b);
    // The record was ended with update type 2: inactive, restart text set.
    ASSERT_GT(db_bann_setcur(int(r)), 0);
    EXPECT_EQ(std::string(db_bann_record()->dbn_status, 11), "RETIRED    ");  // a sent instance
    EXPECT_STREQ(db_bann_record()->dbn_code_1160, "1");

    // A displayed response with its stamp is deleted with the response flag.
    const long response = file_message("ANSWER", [](_bann& m) {
        devicetest::put(m.dbn_directory, int(sizeof m.dbn_directory), "SYSTEM.DISPLAYED.RESPONSE");
        std::memcpy(m.dbn_reply_dtsec, " 1434567890", 12);
    });
    EXPECT_EQ(fifo_delete(response, 1, 0), 1);
    EXPECT_LE(db_bann_setcur(int(response)), 0);
    EXPECT_EQ(fifo_delete(0, 1, 1), 0);

    // In the fifo mode the message's disk records go too.
    banner_config.use_fifo = 1;
    fill(a, 0);
    a->fifo[0].record = int32_t(r);
    show(a, 0, 10, 100);
    push_fifo(a, 0, 0, 0);  // r to disk
    ASSERT_EQ(a->disk_fifo_count, 1);
    fifo_delete(r, 0, 0);
    EXPECT_EQ(a->disk_fifo_count, 0);
    EXPECT_TRUE(disk().empty());
}

}  // namespace
