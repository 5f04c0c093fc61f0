// The stop of a Sonitor button test over SQLite tables: the tested button
// and its location leave their alarm, the button's old alarm inputs are
// deleted, another message's stop touches nothing, and the current hardware
// record is kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "database/tables/devices/hard.h"
#include "database/tables/devices/input.h"
#include "database/tables/messages/stream.h"
#include "engine/inputs/server_monitors.h"
#include "tests/engine/server_engine_fixture.h"

using devicetest::put;
using enginetest::count_logged;

namespace {

class SonitorTestStop : public servertest::ServerEngineTest {
  protected:
    void SetUp() override {
        ServerEngineTest::SetUp();
        configure("INPTISAM /home/tollgar/database/inptisam\n");
        ASSERT_EQ(db_input_init(), 0);
    }
    void TearDown() override {
        db_input_close();
        ServerEngineTest::TearDown();
    }
    static int in_alarm(const char* kind, const char* id, const char* epage) {
        return hardware(kind, id, [&](_hard& h) {
            h.device_alarm_status = 1;
            put(h.epage, int(sizeof h.epage), epage);
        });
    }
    static void variable(long stream, const char* name, const char* value) {
        _forw* f = db_forw_record();
        std::memset(f, 0, sizeof *f);
        std::memcpy(f->res_id, "ABC", 4);
        std::snprintf(f->dfw_stream, sizeof f->dfw_stream, "%11ld", stream);
        put(f->dfw_name, int(sizeof f->dfw_name), name);
        put(f->dfw_value, int(sizeof f->dfw_value), value);
        ASSERT_GT(db_forw_add(), 0);
    }
    static void alarm_input(const char* device_id, const char* kind) {
        _input in{};
        std::memcpy(in.res_id, "ABC", 4);
        std::memcpy(in.din_kind, kind, 3);
        put(in.din_deviceid, int(sizeof in.din_deviceid), device_id);
        put(in.din_id, int(sizeof in.din_id), "T1");
        *db_input_record() = in;
        ASSERT_GT(db_input_add(), 0);
    }
    static int alarm_of(int record) {
        EXPECT_GT(db_hard_setcur(record), 0);
        return db_hard_record()->device_alarm_status;
    }
    static int inputs_of(const char* device_id, const char* kind) {
        int n = 0;
        for (int r = db_input_start_raw(); r > 0; r = db_input_next_raw())
            if (std::strncmp(db_input_record()->din_kind, kind, 2) == 0 &&
                std::strncmp(db_input_record()->din_deviceid, device_id, std::strlen(device_id)) ==
                    0)
                ++n;
        return n;
    }
};

TEST_F(SonitorTestStop, TheTestedButtonAndItsLocationLeaveTheirAlarm) {
    const int tag = in_alarm("SONITORTAG", "TAG7", "tag-7");
    const int place = in_alarm("SONITORLT ", "ROOM 12", "LOC-12");
    const int other = in_alarm("SONITORTAG", "TAG8", "tag-8");
    alarm_input("TAG7", "60");
    alarm_input("TAG7", "60");
    alarm_input("TAG7", "02");  // a check-in, not an alarm
    alarm_input("TAG8", "60");
    const int keep = hardware("VIRTL SIGN", "DESK", [](_hard&) {});
    ASSERT_GT(db_hard_setcur(keep), 0);

    // Another message's stop changes nothing.
    file_message("FIRE DRILL", [](_bann& b) { b.dbn_stream = 5; });
    banner_stop_sonitor_test();
    EXPECT_EQ(alarm_of(tag), 1);
    EXPECT_EQ(count_logged("banner_stop_sonitor_test()"), 0);

    ASSERT_GT(db_hard_setcur(keep), 0);
    file_message("SONITOR BUTTON TEST", [](_bann& b) { b.dbn_stream = 9; });
    variable(9, "#SonitorDeviceID", "TAG7");
    variable(9, "#SonitorLocationID", "LOC-12");
    ASSERT_GT(db_hard_setcur(keep), 0);
    banner_stop_sonitor_test();
    EXPECT_EQ(db_hard_getcur(), keep);  // the current record is kept
    EXPECT_EQ(alarm_of(tag), 0);
    EXPECT_EQ(alarm_of(place), 0);
    EXPECT_EQ(alarm_of(other), 1);
    EXPECT_EQ(inputs_of("TAG7", "60"), 0);
    EXPECT_EQ(inputs_of("TAG7", "02"), 1);
    EXPECT_EQ(inputs_of("TAG8", "60"), 1);
    EXPECT_EQ(count_logged("banner_stop_sonitor_test() clearing old alarm for deviceid='TAG7'"), 2);
    EXPECT_EQ(count_logged("banner_stop_sonitor_test() Deviceid=TAG7"), 1);
}

}  // namespace
