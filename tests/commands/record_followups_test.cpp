// Date and device-owner follow-ups through the dispatch table: a date of a
// scheduled kind added changes no schedule, a change from the scheduler only
// reloads, a missing message is logged; "hD" copies the record's owner.
#include <cstring>
#include <string>

#include "commands/executors/record_followups.h"
#include "database/records/small_records.h"
#include "database/tables/devices/hard.h"
#include "database/tables/schedules/date.h"
#include "engine/hardware/hardware_list.h"
#include "tests/commands/commands_fixture.h"

namespace commandstest {
namespace {

class RecordFollowups : public CommandsTest {
  protected:
    static void run(const char* code, long record) {
        ASSERT_EQ(db_wtc_setcur(int(record)), record);
        server_dispatch_run(*server_dispatch_row(code));
    }
    static long date(const char* kind) {
        _date* d = db_date_record();
        std::memset(d, 0, sizeof *d);
        std::memcpy(d->res_id, db_system_code, 4);
        d->ddt_kind[0] = kind[0];
        const int r = db_date_add();
        EXPECT_GT(r, 0);
        return r;
    }
    static long date_command(const char* code, long date_record, long message,
                             const char* source = "BM") {
        const long r = queue(code, source, date_record);
        db_wtc_record()->dwc_parent_recno = int32_t(message);
        db_wtc_write();
        return r;
    }
};

TEST_F(RecordFollowups, DateChanges) {
    const long msg = file_message("WEEKLY");
    // A schedule date added: nothing examined.
    long r = date_command("ND", date("S"), msg);
    run("ND", r);
    EXPECT_FALSE(exists(r));
    EXPECT_FALSE(enginetest::logged("execute_date_new() examine schedules."));
    // Another kind: the message is examined.
    r = date_command("ND", date("B"), msg);
    run("ND", r);
    EXPECT_TRUE(enginetest::logged("execute_date_new() examine schedules."));
    // A date whose message is gone: logged, nothing else.
    r = date_command("DD", 0, 99999);
    run("DD", r);
    EXPECT_FALSE(exists(r));
    EXPECT_TRUE(enginetest::logged("execute_date_delete() ---> ERROR"));
    // From the scheduler: only the reload, no message read.
    r = date_command("UD", date("B"), 99999, "SO");
    run("UD", r);
    EXPECT_FALSE(exists(r));
    EXPECT_FALSE(enginetest::logged("execute_date_update() ---> ERROR"));
}

TEST_F(RecordFollowups, ChangedDialScheduleDateRaisesTheReloadFlag) {
    const long msg = file_message("DIALS");
    // Another kind of date leaves the flag down.
    long r = date_command("UD", date("B"), msg);
    run("UD", r);
    EXPECT_EQ(banner_timer_reload, 0);
    // A dial-schedule date raises it, also for a change from the scheduler.
    r = date_command("UD", date("d"), msg, "SO");
    run("UD", r);
    EXPECT_EQ(banner_timer_reload, 1);
    banner_timer_reload = 0;
    // An added one does not.
    r = date_command("ND", date("d"), msg);
    run("ND", r);
    EXPECT_EQ(banner_timer_reload, 0);
}

TEST_F(RecordFollowups, DeviceOwnerCopiedFromTheRecord) {
    _hardware* d = device("VIRTL SIGN", "SIGN-9");
    ASSERT_EQ(db_hard_setcur(d->record_number), d->record_number);
    devicetest::put(db_hard_record()->device_owner, 11, "1001");
    db_hard_write();
    long r = queue("hD", "BM", d->record_number);
    run("hD", r);
    EXPECT_FALSE(exists(r));
    EXPECT_EQ(std::string(d->owner, 4), "1001");
    EXPECT_TRUE(enginetest::logged("execute_hardware_device_owner() deviceid='SIGN-9"));
    // A record not in the device list: nothing logged.
    const int before = enginetest::count_logged("execute_hardware_device_owner()");
    r = queue("hD", "BM", 77777);
    run("hD", r);
    EXPECT_FALSE(exists(r));
    EXPECT_EQ(enginetest::count_logged("execute_hardware_device_owner()"), before);
}

}  // namespace
}  // namespace commandstest
