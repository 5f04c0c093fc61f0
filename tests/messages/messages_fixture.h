// The table fixture with the message, date and system-parameter tables open
// on a fresh SQLite file, the step-filter switches as at start, and helpers
// that seed message and date records as the tables store them.
#pragma once

#include <cstdio>
#include <cstring>

#include "database/tables/messages/bann.h"
#include "database/tables/schedules/date.h"
#include "database/tables/system/syspa.h"
#include "messages/message_lookups.h"
#include "tests/database/modules_fixture.h"

namespace msgtest {

using dbtest::fill;

// dtsec of the fake clock's now: 1700000000 is Tuesday 2023-11-14 22:13:20 UTC.
constexpr long kNow = 1700000000L - 315532800L;
constexpr long kDay = 86400;
constexpr long kTuesday = kNow - 80000;  // midnight of that Tuesday
constexpr long kHour = 3600;

struct message_seed {
    const char* directory;
    const char* kind;
    const char* name;
    const char* status = "ACTIVE";
    char role = 0;
    const char* code = "ABC";
};

class MessagesTest : public dbtest::ModulesTest {
  protected:
    void SetUp() override {
        ModulesTest::SetUp();
        ASSERT_EQ(db_bann_init(), 0);
        ASSERT_EQ(db_date_init(), 0);
        ASSERT_EQ(db_syspa_init(), 0);
        BannerSetSkipOldMessages(0);
        BannerSetSkipDelayedLaunches(0);
        BannerSetRightsFilter(1);
    }
    void TearDown() override {
        BannerSetSkipOldMessages(0);
        BannerSetSkipDelayedLaunches(0);
        BannerSetRightsFilter(1);
        db_syspa_close();
        db_date_close();
        db_bann_close();
        ModulesTest::TearDown();
    }

    // Adds a message record as the message support keeps it; its record number.
    static int add_message(const message_seed& s) {
        _bann* b = db_bann_record();
        std::memset(b, 0, sizeof *b);
        std::memcpy(b->res_id, s.code, 4);
        fill(b->dbn_directory, s.directory);
        fill(b->dbn_kind, s.kind);
        fill(b->dbn_name, s.name);
        fill(b->dbn_status, s.status);
        fill(b->dbn_code_1172, "A");
        b->dbn_role = static_cast<uint8_t>(s.role);
        b->dbn_visible = 1;
        const int r = db_bann_add_raw();
        return r > 0 ? db_bann_getcur() : r;
    }

    // Adds a date record: kind, message record, entry kind, start, end,
    // the seven weekday flags (Sunday first) and the range marker.
    static int add_date(const char* kind, long record, const char* entry, const char* start,
                        const char* end, const char* flags = "       ", char marker = ' ') {
        _date* d = db_date_record();
        std::memset(d, 0, sizeof *d);
        std::memcpy(d->res_id, "ABC", 4);
        fill(d->ddt_kind, kind);
        std::snprintf(d->ddt_record, sizeof d->ddt_record, "%11ld", record);
        fill(d->ddt_code, entry);
        fill(d->ddt_start_dtsec, start);
        fill(d->ddt_end_dtsec, end);
        std::memcpy(d->ddt_weekdays, flags, sizeof d->ddt_weekdays);
        d->ddt_range_marker = static_cast<uint8_t>(marker);
        const int r = db_date_add();
        return r > 0 ? db_date_getcur() : r;
    }
    static int add_date(const char* kind, long record, const char* entry, long start, long end,
                        const char* flags = "       ", char marker = ' ') {
        char s[12], e[12];
        std::snprintf(s, sizeof s, "%11ld", start);
        std::snprintf(e, sizeof e, "%11ld", end);
        return add_date(kind, record, entry, s, e, flags, marker);
    }
};

}  // namespace msgtest
