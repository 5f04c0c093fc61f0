// Fixture of the server engine tests: the device fixture with the list, sign,
// event, date, staff, distribution and stream tables open too, this node made
// the database node, and the stand-ins of unlanded routines reset.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "database/tables/devices/hard.h"
#include "database/tables/devices/signs.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/schedules/date.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/syspa.h"
#include "engine/messaging/message_display.h"
#include "engine/sign/sign_format.h"
#include "messages/lists.h"
#include "messages/message_zones.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"

namespace servertest {

class ServerEngineTest : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        configure(
            "LISTISAM /home/tollgar/database/listisam\n"
            "SIGNISAM /home/tollgar/database/signisam\n"
            "EVNTISAM /home/tollgar/database/evntisam\n"
            "DATEISAM /home/tollgar/database/dateisam\n"
            "STAFISAM /home/tollgar/database/stafisam\n"
            "FORWISAM /home/tollgar/database/forwisam\n"
            "DISTISAM /home/tollgar/database/distisam\n");
        ASSERT_EQ(db_list_init(), 0);
        ASSERT_EQ(db_signs_init(), 0);
        ASSERT_EQ(db_event_init(), 0);
        ASSERT_EQ(db_date_init(), 0);
        ASSERT_EQ(db_staff_init(), 0);
        ASSERT_EQ(db_forw_init(), 0);
        ASSERT_EQ(db_dist_init(), 0);
        message_zone_numbers_reset();
    }
    void TearDown() override {
        db_dist_close();
        db_forw_close();
        db_staff_close();
        db_date_close();
        db_event_close();
        db_signs_close();
        db_list_close();
        DeviceTest::TearDown();
    }
    // Files a hardware record and builds its device at the end of the list.
    _hardware* device(const char* kind, const char* id,
                      const std::function<void(_hard&)>& fill = {}) {
        _hard h = devicetest::record(kind, "ROOM101", id);
        if (fill) fill(h);
        *db_hard_record() = h;
        const int r = db_hard_add();
        EXPECT_GT(r, 0);
        return add(h, r);
    }
    // Files a hardware record without a device (range and match records).
    static int hardware(const char* kind, const char* id, const std::function<void(_hard&)>& fill) {
        _hard h = devicetest::record(kind, "ROOM101", id);
        fill(h);
        *db_hard_record() = h;
        const int r = db_hard_add();
        EXPECT_GT(r, 0);
        return r;
    }
    // A membership of the device id in the visual group.
    static void member(const char* id, const char* group) {
        _signs* s = db_signs_record();
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, "ABC", 4);
        devicetest::put(s->dsg_deviceid, 31, id);
        devicetest::put(s->dsg_group, 31, group);
        devicetest::put(s->dsg_intercom, 31, "");
        ASSERT_GT(db_signs_add(), 0);
    }
    // Files a message (kind "ZX", directory ALERTS) and leaves it current.
    static long file_message(const char* name, const std::function<void(_bann&)>& fill = {}) {
        _bann* b = db_bann_record();
        std::memset(b, 0, sizeof *b);
        std::memcpy(b->res_id, "ABC", 4);
        devicetest::put(b->dbn_name, int(sizeof b->dbn_name), name);
        devicetest::put(b->dbn_directory, int(sizeof b->dbn_directory), "ALERTS");
        std::memcpy(b->dbn_kind, "ZX", 3);
        b->dbn_visible = 1;
        if (fill) fill(*b);
        const int r = db_bann_add();
        EXPECT_GT(r, 0);
        EXPECT_GT(db_bann_setcur(r), 0);
        return r;
    }
    // Launches a message of that name and first text line to the sign group
    // as the server does: filed (display flag set), its sign texts formatted
    // from the record (the run starting at `first`), the drivers' calls
    // emptied, then displayed on every device the group addresses. Whether
    // a device took it into a slot.
    static int launch_to_group(const char* name, const std::string& text, const char* group,
                               const _hardware* first) {
        file_message(name, [&](_bann& b) {
            b.dbn_display_flag = 1;
            devicetest::put(b.dbn_text, 69, text.c_str());
        });
        sign_format_input_from_record();
        init_text_buffers(first);
        format_message();
        terminate_text_buffers();
        devicetest::drivers().calls.clear();
        int shown = 0;
        display_message(1, nullptr, -1, 0, 0, group, 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
        return shown;
    }
};

}  // namespace servertest
