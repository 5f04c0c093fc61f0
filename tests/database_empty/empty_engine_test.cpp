// The desktop client's empty engine: no table opens, and nothing breaks.
#include <gtest/gtest.h>

#include "database/isam/isam.h"
#include "database/link/tio.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/syspa.h"
#include "tests/support/temp_root.h"

namespace {

TEST(EmptyEngine, EveryEntryAnswersAsAnAbsentEngine) {
    EXPECT_EQ(isam_open("wtcisam", ISAM_MODE_OPEN), nullptr);
    EXPECT_EQ(isam_getbuff(nullptr, 0), nullptr);
    EXPECT_EQ(isam_find(nullptr, nullptr), 0);
    EXPECT_EQ(isam_pos(nullptr), 0);
    EXPECT_EQ(isam_find_open_table("wtcisam"), nullptr);
    EXPECT_EQ(isam_writeheader(nullptr, 0), 0);
    EXPECT_EQ(readheader(nullptr), 0);
}

TEST(EmptyEngine, TablesCannotOpenLocallyAndTheirMembersDoNothing) {
    testsupport::TempRoot root;
    root.write("home/tollgar/tollgar.cfg", "WTCISAM wtcisam\nSYSPISAM syspisam\n");
    talvik_link_mode = 0;
    EXPECT_EQ(db_wtc_init(), 1);
    EXPECT_EQ(db_syspa_init(), 1);
    EXPECT_EQ(db_wtc_record(), nullptr);
    EXPECT_EQ(db_wtc_find(), 0);
    EXPECT_EQ(db_wtc_next(), 0);
    EXPECT_EQ(db_wtc_add(), 0);
    EXPECT_EQ(db_wtc_delete(), 0);
    EXPECT_EQ(command_wtc(1, 68, 5, 5, 1, 1), 0);
    EXPECT_EQ(command_wtc(0, 66, 5, 5, 1, 1), 1);
    EXPECT_EQ(system_get_value_i(), 600);
}

}  // namespace
