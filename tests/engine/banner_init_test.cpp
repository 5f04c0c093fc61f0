// The engine's table opening at start-up, over a live link to a scripted
// server: it succeeds, and a failure is told apart by its cause; on the local
// engine each table with a key of its own opens from it.
#include "engine/node/banner_init.h"
#include "engine/state/node_state.h"

#include <gtest/gtest.h>

#include "database/isam/sqlite_engine.h"
#include "database/link/link_state.h"
#include "database/link/tio.h"
#include "database/tables/devices/input.h"
#include "database/tables/devices/signs.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/people/cust.h"
#include "database/tables/people/link.h"
#include "database/tables/people/session_tables.h"
#include "database/tables/people/sort.h"
#include "database/tables/people/staff.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/syspa.h"
#include "database/tables/voice/voice.h"
#include "engine/hardware/hardware_list.h"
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
        // Whether this is the database node is kept once answered; here the
        // answer must come from the server's system record.
        system_forget_database_node();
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

// Each of these tables opens from its own configuration key at its place in
// the open list (the customers tenth, after the hardware; the voice messages
// fourteenth, after the fifo; the staff seventeenth, after the group
// schedules, and the links next; the sort table twentieth, after the graphs;
// the inputs and then the events; the signs, management, personal variables,
// sessions and command lists last); without the key the engine cannot start, with it the table opens
// and banner_close_databases closes it. The other tables are passed by: the
// archives need an archive number.
struct OwnKeyTable {
    const char* config;
    int position;
    int (*init)();
    bool (*open)();
};
int g_position = -1;
int (*g_init)() = nullptr;
const OwnKeyTable kOwnKeyTables[] = {
    {"CUSTISAM /home/tollgar/database/custisam\n", 9, db_cust_init,
     [] { return db_cust_record() != nullptr; }},
    {"STAFISAM /home/tollgar/database/stafisam\n", 16, db_staff_init,
     [] { return db_staff_record() != nullptr; }},
    {"LINKISAM /home/tollgar/database/linkisam\n", 17, db_link_init,
     [] { return db_link_record() != nullptr; }},
    {"SORTISAM /home/tollgar/database/sortisam\n", 19, db_sort_init,
     [] { return db_sort_record() != nullptr; }},
    {"VOICISAM /home/tollgar/database/voicisam\n", 13, db_voice_init,
     [] { return db_voice_record() != nullptr; }},
    {"INPTISAM /home/tollgar/database/inptisam\n", 21, db_input_init,
     [] { return db_input_record() != nullptr; }},
    {"EVNTISAM /home/tollgar/database/evntisam\n", 22, db_event_init,
     [] { return db_event_record() != nullptr; }},
    {"SIGNISAM /home/tollgar/database/signisam\n", 23, db_signs_init,
     [] { return db_signs_record() != nullptr; }},
    {"TGNCISAM /home/tollgar/database/tgncisam\n", 24, db_manag_init,
     [] { return db_manag_record() != nullptr; }},
    {"PVARISAM /home/tollgar/database/pvarisam\n", 25, db_pvar_init,
     [] { return db_pvar_record() != nullptr; }},
    {"SESSISAM /home/tollgar/database/sessisam\n", 26, db_session_init,
     [] { return db_session_record() != nullptr; }},
    {"STSTISAM /home/tollgar/database/ststisam\n", 27, db_start_init,
     [] { return db_start_record() != nullptr; }},
};

TEST(BannerInitLocal, TablesOpenFromTheirConfigurationKeys) {
    for (const OwnKeyTable& t : kOwnKeyTables) {
        for (const bool with_key : {true, false}) {
            SCOPED_TRACE(std::string(t.config) + (with_key ? " given" : " missing"));
            testsupport::TempRoot root;
            root.write("home/tollgar/tollgar.cfg", with_key ? t.config : "HARDISAM x\n");
            config_reset_home();
            isam_sqlite_set_path(root.file("tables.db").c_str());
            banner_start_hooks_reset();
            g_exit_code = -1;
            g_position = t.position;
            g_init = t.init;
            banner_start_hooks().exit_process = [](int code) { g_exit_code = code; };
            banner_start_hooks().database_node_start = [] {};
            banner_start_hooks().open_table = [](int position) {
                return position == g_position ? g_init() : 0;
            };
            talvik_link_mode = 0;
            tio_link_failed_flag = 0;
            const int rc = banner_init(0, 0, 0, 0);
            EXPECT_EQ(rc == 0, with_key);
            EXPECT_EQ(g_exit_code, with_key ? -1 : 1);
            EXPECT_EQ(t.open(), with_key);
            banner_close_databases();
            EXPECT_FALSE(t.open());
            banner_free_hardware();
            banner_start_hooks_reset();
        }
    }
}

}  // namespace
