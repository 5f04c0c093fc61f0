// A sign of another node paged through that node's transmitter: an alert
// whose page the work queue refused never reached the node, so it is owed
// to the sign like one that found the node away, and the node's next sync
// pages it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "commands/clients/client_sync.h"
#include "commands/launch/message_launch_road.h"
#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/system/syspa.h"
#include "engine/hardware/hardware_list.h"
#include "engine/messaging/device_groups.h"
#include "engine/sign/engine_services.h"
#include "messages/lists.h"
#include "tests/commands/commands_fixture.h"
#include "tests/engine/engine_fixture.h"

namespace commandstest {
namespace {

class PagedDelivery : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        // The engine's own delivery, not the fixture's recorder: what it
        // queues is what is checked.
        engine_services_reset();
        enginetest::reset_device_drivers();
        // The notices of deliveries to other nodes are asked for.
        db_syspa_record()->delivery_notices = 'Y';
    }
    void TearDown() override {
        isam_sqlite_inject_error_on("_WTC", 0, 0);
        enginetest::reset_device_drivers();
        CommandsTest::TearDown();
    }
    // The pages queued for node ROOM202 that carry the text.
    int pages_with(const std::string& text) {
        int n = 0;
        for (const _wtc& w : answers("VP", "BB"))
            if (std::string(w.dwc_msg_buffer, strnlen(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer))
                    .find(text) != std::string::npos)
                ++n;
        return n;
    }
    // Node ROOM202 syncs ("SY" of its banner process).
    static void node_syncs() {
        const long r = queue("SY", "BB", -1);
        ASSERT_EQ(db_wtc_setcur(int(r)), r);
        _wtc* w = db_wtc_record();
        devicetest::put(w->dwc_return_node, 16, "ROOM202");
        w->dwc_return_pid = 4100;
        db_wtc_write();
        ASSERT_EQ(db_wtc_setcur(int(r)), r);
        execute_bann_sync();
    }
    // The alert shown on the sign group LOBBY.
    static void display(const char* name, const char* text) {
        file_message(name, [&](_bann& b) {
            string_copy_pad(b.dbn_sign_group, "LOBBY", sizeof b.dbn_sign_group);
            string_copy_pad(b.dbn_status, "ACTIVE", sizeof b.dbn_status);
            string_copy_max(b.dbn_text, text, sizeof b.dbn_text);
            b.dbn_display_flag = 1;
        });
        char operation = 0;
        display_new_message(nullptr, -1, 0, 0, 0, 0, 0, &operation, 0);
    }
};

// The signs paged: a BetaBrite sign (its Adaptive frames), and signs whose
// drivers read the sign markup (HX, Prolite, RCD): each family's page.
class PagedFamily : public PagedDelivery, public ::testing::WithParamInterface<const char*> {};

TEST_P(PagedFamily, AnAlertWhosePageTheQueueRefusedIsPagedAtTheNodesNextSync) {
    device("MOTOR TRNS", "TAP5", [](_hard& h) { devicetest::put(h.node_name, 16, "ROOM202"); });
    _hardware* sign = device(GetParam(), "PAGED", [](_hard& h) {
        devicetest::put(h.node_name, 16, "ROOM202");
        devicetest::put(h.pager_id, sizeof h.pager_id, "1234");
        devicetest::put(h.transmitter, sizeof h.transmitter, "TAP5");
    });
    ASSERT_GT(ListCreateSignGroup("LOBBY", "test"), 0);
    member("PAGED", "LOBBY");
    banner_prepare_groups();
    node_syncs();
    ASSERT_EQ(sign->client_connected, 1);
    ASSERT_EQ(sign->device_route, 2u);

    display("H01", "H01 FIRE IN THE EAST WING");
    EXPECT_EQ(pages_with("H01 FIRE"), 1);

    // The work queue refuses every add while the next alert is shown: its
    // page never reaches the node.
    isam_sqlite_inject_error_on("_WTC", ISAM_ERR_IO, 1000);
    display("H02", "H02 GAS LEAK IN THE LAB");
    isam_sqlite_inject_error_on("_WTC", 0, 0);
    EXPECT_EQ(pages_with("H02 GAS"), 0);
    // Nor is it reported delivered.
    EXPECT_EQ(enginetest::count_logged("delivery SUCCESS to ROOM202"), 1);
    EXPECT_TRUE(enginetest::logged("delivery not available notice for ROOM202"));

    // The node's next sync pages the sign the alert it never got, once;
    // the one it got is not paged again.
    node_syncs();
    EXPECT_EQ(pages_with("H02 GAS"), 1);
    EXPECT_EQ(pages_with("H01 FIRE"), 1);
}

INSTANTIATE_TEST_SUITE_P(Signs, PagedFamily,
                         ::testing::Values("BETA-BRITE", " HX       ", "PROL TCII ", "RC8196    "),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
}  // namespace commandstest
