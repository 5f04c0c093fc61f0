// The engine's table opening at start-up, over a live link to a scripted
// server: it succeeds, and a failure is told apart by its cause; on the local
// engine the staff table opens from its configuration key.
#include "engine/banner_init.h"

#include <gtest/gtest.h>

#include "database/isam/sqlite_engine.h"
#include "database/link/link_state.h"
#include "database/link/tio.h"
#include "database/tables/staff.h"
#include "database/tables/syspa.h"
#include "engine/hardware_list.h"
#include "tests/link/table_link_fixture.h"

namespace {

using linktest::PeerRecords;
using linktest::ScriptedPeer;

int g_exit_code = -1;

class BannerInitOverLink : public linktest::TableLinkTest {
protected:
    void SetUp() override {
        TableLinkTest::SetUp();
        banner_start_hooks_reset();
        g_exit_code = -1;
        banner_start_hooks().exit_process = [](int code) { g_exit_code = code; };
        banner_start_hooks().database_node_start = [] {};
    }
    void TearDown() override {
        banner_close_databases();
        banner_free_hardware();
        banner_start_hooks_reset();
        TableLinkTest::TearDown();
    }
};

TEST_F(BannerInitOverLink, TablesOpenAgainstTheServer) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 1, .currency = 2, .edit = [](PeerRecords& r) {
                     linktest::put(r.syspa.res_id, "ABC");
                 }});
    peer.answer({.result = 1, .currency = 1});
    ASSERT_NO_FATAL_FAILURE(open(peer, false));
    EXPECT_EQ(banner_init(0, 0, 0, 0), 0);
    EXPECT_EQ(g_exit_code, -1);
    EXPECT_EQ(tio_link_failed(), 0);
    EXPECT_NE(db_syspa_record(), nullptr);
    EXPECT_NE(db_staff_record(), nullptr);           // opened without a request of its own
    EXPECT_EQ(banner_get_hardware_list(), nullptr);  // a client's list waits for the sync
    banner_close_databases();
    EXPECT_EQ(db_staff_record(), nullptr);
}

TEST_F(BannerInitOverLink, LostLinkAtOpeningIsAReconnectNotAnExit) {
    ScriptedPeer peer;
    peer.handshake();
    peer.close();
    ASSERT_NO_FATAL_FAILURE(open(peer, false));
    ASSERT_TRUE(peer.join());
    // The system parameters' read meets the closed link; the next table
    // then cannot be opened.
    banner_start_hooks().open_table = [](int index) { return index == 0 ? db_syspa_init() : -1; };
    EXPECT_EQ(banner_init(0, 0, 0, 0), -1);
    EXPECT_GT(tio_link_failed(), 0);
    EXPECT_EQ(g_exit_code, -1);  // the desktop stays up
}

TEST(BannerInitLocal, TableThatCannotBeOpenedEndsWithExitCodeOne) {
    testsupport::TempRoot root;  // no configuration: no table path
    banner_start_hooks_reset();
    g_exit_code = -1;
    banner_start_hooks().exit_process = [](int code) { g_exit_code = code; };
    talvik_link_mode = 0;
    tio_link_failed_flag = 0;
    EXPECT_NE(banner_init(0, 0, 0, 0), 0);
    EXPECT_EQ(g_exit_code, 1);
    banner_start_hooks_reset();
}

// The staff table opens from its own configuration key, fifteenth of the
// open list (after the group schedules); without the key the engine cannot
// start. The other tables are passed by: the archives need an archive number.
TEST(BannerInitLocal, StaffTableOpensFromItsConfigurationKey) {
    for (const bool with_staff : {true, false}) {
        SCOPED_TRACE(with_staff);
        testsupport::TempRoot root;
        root.write("home/tollgar/tollgar.cfg",
                   with_staff ? "STAFISAM /home/tollgar/database/stafisam\n" : "HARDISAM x\n");
        config_reset_home();
        isam_sqlite_set_path(root.file("tables.db").c_str());
        banner_start_hooks_reset();
        g_exit_code = -1;
        banner_start_hooks().exit_process = [](int code) { g_exit_code = code; };
        banner_start_hooks().database_node_start = [] {};
        banner_start_hooks().open_table = [](int position) {
            return position == 14 ? db_staff_init() : 0;
        };
        talvik_link_mode = 0;
        tio_link_failed_flag = 0;
        const int rc = banner_init(0, 0, 0, 0);
        EXPECT_EQ(rc == 0, with_staff);
        EXPECT_EQ(g_exit_code, with_staff ? -1 : 1);
        EXPECT_EQ(db_staff_record() != nullptr, with_staff);
        banner_close_databases();
        EXPECT_EQ(db_staff_record(), nullptr);
        banner_free_hardware();
        banner_start_hooks_reset();
    }
}

}  // namespace
