// The work queue takes message and date fields from the open message and
// date tables.
#include <cstdio>
#include <cstring>

#include "database/tables/messages/bann.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/schedules/date.h"
#include "database/tables/system/syspa.h"
#include "foundation/strings.h"
#include "tests/database/modules_fixture.h"

namespace {

class WtcFieldsTest : public dbtest::ModulesTest {
  protected:
    void SetUp() override {
        ModulesTest::SetUp();
        program_type = 32;
        ASSERT_EQ(db_syspa_init(), 0);
        program_type = 1024;
        string_copy_code("ABC");
        ASSERT_EQ(db_wtc_init(), 0);
        std::strcpy(wtc_pending_text, "text");
        string_copy_pad(wtc_pending_node, wtc_node_name_trimmed, sizeof wtc_pending_node);
    }
    void TearDown() override {
        db_date_close();
        db_bann_close();
        db_wtc_close();
        db_syspa_close();
        ModulesTest::TearDown();
    }
};

TEST_F(WtcFieldsTest, ClosedTablesGiveZero) {
    ASSERT_EQ(command_wtc(0, 101, 1, 2, 3, 4), 0);
    EXPECT_EQ(db_wtc_record()->dwc_return_windows_pid, 0);
    ASSERT_EQ(command_wtc(0, 15, 1, 2, 3, 4), 0);
    EXPECT_EQ(db_wtc_record()->dwc_parent_recno, 0);
}

TEST_F(WtcFieldsTest, MessageNumberDateRecordAndCurrentMessage) {
    ASSERT_EQ(db_bann_init(), 0);
    ASSERT_EQ(db_date_init(), 0);
    _bann* b = db_bann_record();
    std::memcpy(b->res_id, "ABC", 4);
    std::memcpy(b->dbn_number, "1234567", 7);  // a full field, no NUL
    std::memcpy(b->dbn_pin, "9999999999", 11);
    ASSERT_GT(db_bann_add_raw(), 0);
    const int m = db_bann_getcur();
    std::snprintf(db_date_record()->ddt_record, 12, "%11d", 42);

    ASSERT_EQ(command_wtc(0, 101, 1, 2, 3, 4), 0);  // "DS"
    EXPECT_EQ(db_wtc_record()->dwc_return_windows_pid, 1234567);
    ASSERT_EQ(command_wtc(0, 15, 1, 2, 3, 4), 0);
    EXPECT_EQ(db_wtc_record()->dwc_parent_recno, 42);
    ASSERT_EQ(command_wtc(0, 56, 1, 2, 3, 4), 0);
    EXPECT_EQ(db_wtc_record()->dwc_record_num, m);
}

}  // namespace
