// The notice a node's signs show when the node loses the server, as the
// server engine queues it (node command "CS") for each sign family of the
// node: the records, byte for byte, against a golden file beside the
// drivers' wire goldens (tests/drivers/golden/lost_client.txt, see
// tests/support/wire_recorder.h). TG_UPDATE_GOLDEN=1 rewrites it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "commands/clients/client_routing.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/system/wtc.h"
#include "engine/devices/hardware_list.h"
#include "platform/clock.h"
#include "tests/commands/commands_fixture.h"
#include "tests/support/pending_values.h"
#include "tests/support/wire_recorder.h"

namespace commandstest {
namespace {

class LostClientGolden : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        client_routing_reset();
        testsupport::forget_pending_work_values();
        platform::clock_set_fake(1709993100);  // Saturday 9 March 2024, 14:05 UTC
        banner_update_current_time();
    }
    void TearDown() override {
        client_routing_reset();
        CommandsTest::TearDown();
    }
    // A sign of the kind on node ROOM202, its client active.
    _hardware* sign(int kind, const char* id) {
        char code[17] = {};
        HardwareKindCode(code, kind);
        _hard h = devicetest::record(code, "ROOM202", id);
        std::memcpy(h.atch_dev_adr, "01", 3);
        *db_hard_record() = h;
        const int r = db_hard_add();
        EXPECT_GT(r, 0);
        _hardware* d = add(h, r);
        d->client_connected = 1;
        d->client_pid = 42;
        return d;
    }
};

// One sign of each family the notice is made for (BetaBrite, Alpha, ticker,
// Phoenix, Phoenix 5010, text sign) and one it is not (Color Cell): the
// notice of the system message, formatted for each. The records carry no
// node name today: the node is set where the "CS" row of the work queue
// does not read it (it reads the pending node). A mend of that changes this
// golden file, on purpose.
TEST_F(LostClientGolden, TheNoticeOfEveryFamilyIsQueuedTheSame) {
    file_message("CLIENT LOST SERVER CONNECTION", [](_bann& b) {
        std::memcpy(b.dbn_kind, "LF", 3);
        devicetest::put(b.dbn_directory, int(sizeof b.dbn_directory), "SYSTEM.DEFAULT");
        std::snprintf(b.dbn_text, 69, "%s", "SERVER LOST: CALL 4400");
        std::memset(b.dbn_text2, 'R', 22);
        std::memset(b.dbn_attr1, '3', 22);
    });
    const struct {
        const char* name;
        int kind;
    } signs[] = {{"betabrite", 2},   {"alpha", 6},         {"ticker", 121}, {"phoenix", 26},
                 {"phoenix5010", 28}, {"text_sign", 130}, {"color_cell", 339}};
    testsupport::GoldenFile golden(
        std::string(TG_GOLDEN_DIR) + "/lost_client.txt",
        "The lost-client notice queued for each sign family (lost_client_golden_test.cpp).");
    for (const auto& s : signs) {
        banner_free_hardware();
        sign(s.kind, "SIGN");
        size_t before = 0;
        _wtc* w = db_wtc_record();
        for (int r = db_wtc_start_raw(); r > 0; r = db_wtc_next_raw()) ++before;
        const int sent = client_sync_notify_lost_connection("ROOM202", "7");
        std::string records = "sent=" + std::to_string(sent) + "\n";
        size_t i = 0;
        for (int r = db_wtc_start_raw(); r > 0; r = db_wtc_next_raw())
            if (i++ >= before) records += "-- record\n" + testsupport::wtc_golden(*w);
        golden.add(s.name, records);
    }
    EXPECT_EQ(golden.check(), "");
    if (testsupport::golden_update()) GTEST_SKIP() << "lost_client.txt written";
}

}  // namespace
}  // namespace commandstest
