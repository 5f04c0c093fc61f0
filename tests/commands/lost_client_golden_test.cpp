// The notice a node's signs show when the node loses the server, as the
// server engine queues it (node command "CS") for each sign family of the
// node: the records, byte for byte, against a golden file beside the
// drivers' wire goldens (tests/drivers/golden/lost_client.txt, see
// tests/support/wire_recorder.h). TG_UPDATE_GOLDEN=1 rewrites it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/clients/client_routing.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/system/wtc.h"
#include "engine/hardware/hardware_list.h"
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
    // The records queued, each its code and text (a launch: the first line
    // of the message it launched), then the queue emptied; "-" when none.
    static std::string queued_and_emptied() {
        std::vector<_wtc> records;
        _wtc* w = db_wtc_record();
        for (int n = db_wtc_start_raw(); n > 0; n = db_wtc_next_raw()) records.push_back(*w);
        while (db_wtc_start_raw() > 0) db_wtc_delete();
        std::string out;
        for (const _wtc& r : records) {
            std::string text(r.dwc_msg_buffer, strnlen(r.dwc_msg_buffer, sizeof r.dwc_msg_buffer));
            if (std::strncmp(r.dwc_rec_type, "BN", 2) == 0 && db_bann_setcur(r.dwc_record_num) > 0)
                text = std::string(db_bann_record()->dbn_text,
                                   strnlen(db_bann_record()->dbn_text, 69));
            out += (out.empty() ? "" : " ") + std::string(r.dwc_rec_type, 2) + "[" + text + "]";
        }
        return out.empty() ? "-" : out;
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
// notice of the system message, formatted for each, each record addressed
// to the node (ROOM202) whose signs it is for.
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
    } signs[] = {{"betabrite", 2},    {"alpha", 6},       {"ticker", 121},    {"phoenix", 26},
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

// Kind by kind, the two routers of a lost client: the family whose text
// fills the notice to the node's signs ("CS", client_sync_notify_lost_connection),
// and the notice launched for the node by the kind of its first device
// (client_sync_launch_lost_connection). Each kind has a node of its own.
TEST_F(LostClientGolden, EveryKindReachesTheSameNotice) {
    const struct {
        const char* name;
        const char* line;
    } notices[] = {{"CLIENT LOST SERVER CONNECTION", "CLIENT NOTICE"},
                   {"VANTREL LOST CONNECTION", "VANTREL NOTICE"},
                   {"LUMICASTER LOST CONNECT", "LUMICASTER NOTICE"}};
    std::vector<long> records;
    for (const auto& n : notices)
        records.push_back(file_message(n.name, [&](_bann& b) {
            std::memcpy(b.dbn_kind, "LF", 3);
            devicetest::put(b.dbn_directory, int(sizeof b.dbn_directory), "SYSTEM.DEFAULT");
            std::snprintf(b.dbn_text, 69, "%s", n.line);
        }));
    testsupport::GoldenFile golden(
        std::string(TG_GOLDEN_DIR) + "/lost_client_routing.txt",
        "Kind by kind: the lost-client notice to the node's signs and the notice launched for "
        "the node (lost_client_golden_test.cpp).",
        testsupport::GoldenFile::Wrap::lines);
    for (int kind = 0; kind < DEVICE_KIND_COUNT; ++kind) {
        char code[17] = {};
        HardwareKindCode(code, kind);
        if (code[0] == '\0' || HardwareKindIndex(code) != unsigned(kind)) continue;
        const std::string node = "K" + std::to_string(kind);
        banner_free_hardware();
        _hard h = devicetest::record(code, node.c_str(), "SIGN");
        *db_hard_record() = h;
        const int r = db_hard_add();
        ASSERT_GT(r, 0);
        _hardware* d = add(h, r);
        d->client_connected = 1;
        d->client_pid = 42;
        client_routing_reset();
        const int sent = client_sync_notify_lost_connection(node.c_str(), "7");
        std::string lines = "signs=" + std::to_string(sent) + " " + queued_and_emptied() + "\n";
        client_sync_launch_lost_connection(node.c_str());
        lines += "launched=" + queued_and_emptied() + "\n";
        golden.add(std::to_string(kind) + " " + code, lines);
    }
    EXPECT_EQ(golden.check(), "");
    if (testsupport::golden_update()) GTEST_SKIP() << "lost_client_routing.txt written";
}

}  // namespace
}  // namespace commandstest
