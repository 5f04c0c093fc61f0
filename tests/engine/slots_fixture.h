// Fixture of the message-slot and fifo tests: the device fixture with the
// queue and stream tables open too, messages filed in the message table, and
// sign devices whose slots the tests fill.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/small_tables.h"
#include "engine/state/engine_clock.h"
#include "engine/sign/device_fifo.h"
#include "engine/sign/message_slots.h"
#include "engine/state/banner_config.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"

namespace slotstest {

class SlotsTest : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        configure(
            "FIFOISAM /home/tollgar/database/fifoisam\n"
            "FORWISAM /home/tollgar/database/forwisam\n"
            "EVNTISAM /home/tollgar/database/evntisam\n");
        ASSERT_EQ(db_fifo_init(), 0);
        ASSERT_EQ(db_forw_init(), 0);
        ASSERT_EQ(db_event_init(), 0);
        message_slots_reset_config();
        banner_config.use_fifo = 0;
        launch_flag = 0;
        fifo_when_to_check = 0;
        platform::clock_set_fake(1700000000);
        banner_update_current_time();
    }
    void TearDown() override {
        banner_config.use_fifo = 0;
        launch_flag = 0;
        db_event_close();
        db_forw_close();
        db_fifo_close();
        DeviceTest::TearDown();
    }
    // A sign of the kind (its code) at the end of the device list.
    _hardware* sign(const char* kind, int number) {
        _hardware* d = add(devicetest::record(kind, "ROOM101", "SIGN"), number);
        d->update = 0;
        return d;
    }
    // Files a message (name, kind "ZX", then the filler's fields) and leaves
    // it the current message; its record number.
    static long file_message(const char* name, const std::function<void(_bann&)>& fill = {}) {
        _bann* b = db_bann_record();
        std::memset(b, 0, sizeof *b);
        std::memcpy(b->res_id, "ABC", 4);
        devicetest::put(b->dbn_name, int(sizeof b->dbn_name), name);
        devicetest::put(b->dbn_directory, int(sizeof b->dbn_directory), "ALERTS");
        std::memcpy(b->dbn_kind, "ZX", 3);
        b->dbn_visible = 1;
        b->dbn_limit_1196 = 5;
        b->dbn_limit_1200 = 3;
        if (fill) fill(*b);
        const int r = db_bann_add();
        EXPECT_GT(r, 0);
        EXPECT_GT(db_bann_setcur(r), 0);
        return r;
    }
    // A shown slot of a message record, started at `start`, of a priority.
    static void show(_hardware* d, int slot, long record, int start, int priority = 1) {
        _board& b = d->display_slots[slot];
        std::memset(&b, 0, sizeof b);
        b.record = std::int32_t(record);
        b.start_time = b.first_start = start;
        b.priority = priority;
        b.display_limit = 30;
    }
    // A fifo entry of a message record.
    static void wait(_hardware* d, int position, long record, int priority = 1) {
        _board& b = d->fifo[position];
        std::memset(&b, 0, sizeof b);
        b.record = std::int32_t(record);
        b.priority = priority;
        b.start_time = b.first_start = 100 + position;
    }
    // The fifo's occupied entries form one block from 59 down.
    static void expect_block(const _hardware* d) {
        int k = HARDWARE_FIFO_COUNT;
        while (k > 0 && d->fifo[k - 1].record != 0) --k;
        for (int i = 0; i < k; ++i)
            EXPECT_EQ(d->fifo[i].record, 0) << "hole below the block at " << i;
    }
    static std::vector<long> fifo_records(const _hardware* d) {
        std::vector<long> out;
        for (int i = HARDWARE_FIFO_COUNT - 1; i >= 0 && d->fifo[i].record; --i)
            out.push_back(d->fifo[i].record);
        return out;
    }
};

}  // namespace slotstest
