// The launch road (messages started by devices, queued requests and command
// lists) and a node's sync on the server ("SY", "ID"), on seeded tables.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "commands/clients/client_sync.h"
#include "commands/command_lists/command_list_chaining.h"
#include "commands/command_lists/command_list_operations.h"
#include "commands/launch/message_launch_road.h"
#include "commands/loop/server_command_loop.h"
#include "commands/loop/server_dispatch.h"
#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/people/list.h"
#include "database/tables/system/syspa.h"
#include "database/tables/voice/voice.h"
#include "engine/hardware/hardware_list.h"
#include "engine/messaging/launch_hook.h"
#include "foundation/strings.h"
#include "messages/lists.h"
#include "messages/media_records.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"
#include "tests/commands/commands_fixture.h"

namespace commandstest {
namespace {

// A fixed-width field as text, without its trailing blanks.
constexpr auto text = field_text;

// Queues a command for "BB" of this node with fields of the test.
long queue_with(const char* code, long record, const std::function<void(_wtc&)>& fill) {
    _wtc* w = db_wtc_record();
    std::memset(w, 0, sizeof *w);
    std::memcpy(w->res_id, db_system_code, 4);
    std::memcpy(w->dwc_msg_destin, "BB", 3);
    std::memcpy(w->dwc_msg_source, "BB", 3);
    std::memcpy(w->dwc_rec_type, code, 3);
    std::memcpy(w->dwc_node_name, wtc_node_name, 16);
    std::memcpy(w->dwc_priority, "998", 4);
    std::memcpy(w->dwc_dtsec, " 1800000000", 12);
    w->dwc_record_num = int32_t(record);
    fill(*w);
    const int r = db_wtc_add();
    EXPECT_GT(r, 0);
    return r;
}

class LaunchRoad : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        // The engine runs as the node of the system parameters, as the
        // server's engine does: the requests it queues for itself ("LL",
        // "BN") are its own.
        std::memcpy(db_syspa_record()->node_name, wtc_node_name, sizeof wtc_node_name);
    }
    // The records that wait for this engine (its banner process, its node).
    std::vector<_wtc> queued_for_this_node() {
        std::vector<_wtc> out;
        for (const char* code : {"LD", "LL", "BN"})
            for (const _wtc& w : answers(code, "BB"))
                if (std::strncmp(w.dwc_node_name, wtc_node_name, 16) == 0) out.push_back(w);
        return out;
    }
    // A stored message definition of kind "LF" in ALERTS.
    long definition(const char* name, const char* pin = "SENDER", const char* group = "CHOOSE") {
        return file_message(name, [&](_bann& b) {
            std::memcpy(b.dbn_kind, "LF", 3);
            b.dbn_role = 'T';
            devicetest::put(b.dbn_pin, 11, pin);
            devicetest::put(b.dbn_sign_group, 31, group);
            b.dbn_stream = 0;
        });
    }
    static int media_records(long message) {
        int n = 0;
        for (int r = db_voice_start(); r > 0; r = db_voice_next()) {
            const _voice* v = db_voice_record();
            if (v->dvc_owner_kind == 51 && v->dvc_record_kind == 5 &&
                std::atol(std::string(v->dvc_related, sizeof v->dvc_related).c_str()) == message)
                ++n;
        }
        return n;
    }
};

TEST_F(LaunchRoad, MissingMessageLogsAndQueuesNothing) {
    EXPECT_EQ(BannerLaunchMessage("ALERTS", "NO SUCH", 0, "", "", "", "", "", 0, "", "", nullptr,
                                  nullptr),
              0);
    EXPECT_TRUE(enginetest::logged("BannerLaunchMessage in dir='ALERTS' msg='NO SUCH' not found"));
    EXPECT_TRUE(answers("LL", "BB").empty());
}

// The engine's system launches (an external strobe whose client is away) reach
// this road once the command engine has registered it.
TEST_F(LaunchRoad, EngineLaunchesComeThroughTheRegisteredHook) {
    message_launch_register_hook();
    EXPECT_EQ(banner_launch_system_message("NO SUCH"), 0);
    EXPECT_TRUE(
        enginetest::logged("BannerLaunchMessage in dir='SYSTEM.DEFAULT' msg='NO SUCH' not found"));
    banner_register_launcher(nullptr);
}

TEST_F(LaunchRoad, PlaceholdersAreFilledAndOneLaunchRequestIsQueued) {
    const long evac = definition("EVACUATE");
    EXPECT_EQ(BannerLaunchMessage("ALERTS", "EVACUATE", 0, "FIRE DOOR 3", nullptr, "", nullptr, "",
                                  7, "", "", "LOBBY SIGNS", nullptr),
              evac);
    ASSERT_GT(db_bann_setcur(int(evac)), 0);
    const _bann& b = *db_bann_record();
    EXPECT_EQ(text(b.dbn_pin, 11), "SYSADMIN");  // no manager: the system administrator
    EXPECT_EQ(text(b.dbn_sign_group, 31), "LOBBY SIGNS");
    EXPECT_EQ(text(b.dbn_label, 31), "FIRE DOOR 3");
    const auto ll = answers("LL", "BB");
    ASSERT_EQ(ll.size(), 1u);
    EXPECT_EQ(ll[0].dwc_record_num, evac);
    EXPECT_EQ(ll[0].dwc_hard_recno, 7);

    // A sign group other than "CHOOSE" is kept whatever the override says.
    const long drill = definition("DRILL", "SENDER", "ALL SIGNS");
    BannerLaunchMessage("ALERTS", "DRILL", 0, "", nullptr, "", nullptr, "", 0, "", "",
                        "LOBBY SIGNS", nullptr);
    ASSERT_GT(db_bann_setcur(int(drill)), 0);
    EXPECT_EQ(text(db_bann_record()->dbn_sign_group, 31), "ALL SIGNS");
}

TEST_F(LaunchRoad, AMediaPathLeavesExactlyOneMediaRecord) {
    const long evac = definition("EVACUATE");
    for (const char* path : {"/home/tollgar/record/a.mp4", "/home/tollgar/record/b.mp4"})
        ASSERT_EQ(BannerLaunchMessage("ALERTS", "EVACUATE", 0, "", "", "", "", "", 0, path, "",
                                      nullptr, nullptr),
                  evac);
    EXPECT_EQ(media_records(evac), 1);
}

TEST_F(LaunchRoad, CommandListLaunchesResolveVariablesAndRefuseTheParent) {
    const long evac = definition("EVACUATE");
    chain_decode_set("#target", "", "  EVACUATE", "");
    EXPECT_EQ(BannerLaunchOnLaunch("ALERTS", "LF", "#target", 5, 0, 0, 0), evac);
    EXPECT_EQ(answers("LL", "BB").size(), 1u);

    // The record the command list runs for: refused, except for the
    // schedule (26) and caller kind 8.
    command_list_current().instance = evac;
    EXPECT_EQ(BannerLaunchOnLaunch("ALERTS", "LF", "EVACUATE", 5, 0, 0, 0), evac);
    EXPECT_TRUE(enginetest::logged(
        "Warning! Launch on Launch ignored cannot launch on launch of parent ALERTS LF EVACUATE"));
    EXPECT_EQ(answers("LL", "BB").size(), 1u);
    EXPECT_EQ(BannerLaunchOnAnswer("ALERTS", "LF", "EVACUATE", 26, 0, 0), evac);
    const auto ll = answers("LL", "BB");
    ASSERT_EQ(ll.size(), 2u);
    EXPECT_EQ(ll[1].dwc_stream_number, evac);  // the schedule's stream is the record itself

    EXPECT_EQ(BannerLaunchOnNoAnswer("ALERTS", "LF", "GONE", 5, 0, 1), 0);
    EXPECT_TRUE(enginetest::logged("Warning! API Launch msg not found dir='ALERTS' LF msg='GONE'"));
}

TEST_F(LaunchRoad, QueuedLaunchRequestLaunchesFromTheDefaultDirectory) {
    file_message("CODE BLUE", [](_bann& b) {
        std::memcpy(b.dbn_kind, "LF", 3);
        b.dbn_role = 'T';
        devicetest::put(b.dbn_directory, 31, "SYSTEM.DEFAULT");
    });
    const long request =
        queue_with("LD", 0, [](_wtc& w) { std::strcpy(w.dwc_msg_buffer, "CODE BLUE"); });
    // The engine's passes until nothing is left for it: the "LD" queues the
    // launch request, the request becomes an instance, the instance is shown.
    for (int pass = 0; pass < 5 && !queued_for_this_node().empty(); ++pass) check_banner_commands();
    EXPECT_FALSE(exists(request));
    EXPECT_TRUE(answers("LL", "BB").empty());
    EXPECT_TRUE(answers("BN", "BB").empty());
    EXPECT_EQ(enginetest::count_logged("New Message: dir='SYSTEM.DEFAULT' msg='CODE BLUE'"), 1);
}

// A launch request carries its stream's launch variables to the instance it
// becomes; a request for a message that is gone is dropped with a log line.
TEST_F(LaunchRoad, ALaunchRequestBecomesAnInstanceWithItsLaunchVariables) {
    define_variable("#nodename", "#text20");
    const long m = definition("EVACUATE", "SYSADMIN", "ALL SIGNS");
    ASSERT_GT(BannerLaunchMessage("ALERTS", "EVACUATE", 1, nullptr, nullptr, "DOOR9", nullptr,
                                  "ROOM101", 0, nullptr, nullptr, nullptr, nullptr),
              0);
    ASSERT_EQ(answers("LL", "BB").size(), 1u);
    for (int pass = 0; pass < 5 && !queued_for_this_node().empty(); ++pass) check_banner_commands();
    EXPECT_TRUE(answers("LL", "BB").empty());
    long instance = 0;
    for (int r = db_bann_start(); r > 0; r = db_bann_next())
        if (db_bann_record()->dbn_source_record == m && text(db_bann_record()->dbn_kind, 2) == "ZX")
            instance = r;
    ASSERT_GT(instance, 0);
    char value[52] = "";
    EXPECT_EQ(StreamReadLaunchVariables(instance, "#nodename", value, sizeof value, nullptr), 1);
    EXPECT_EQ(text(value, sizeof value), "ROOM101");
    EXPECT_EQ(enginetest::count_logged("New Message: dir='ALERTS' msg='EVACUATE'"), 1);

    queue_with("LL", 99999, [](_wtc&) {});
    check_banner_commands();
    EXPECT_TRUE(answers("LL", "BB").empty());
    EXPECT_TRUE(enginetest::logged("BannerCarryOutLaunchRequest() message record 99999 not found"));
}

// Two devices launch the same message before the loop carries out either
// request (an alarm on two doors at once): each instance keeps the variables
// of its own launch, none takes the other's (an accented node name in the
// records' code page).
TEST_F(LaunchRoad, TwoLaunchesOfOneMessageKeepTheirOwnVariables) {
    define_variable("#nodename", "#text20");
    const long m = definition("EVACUATE", "SYSADMIN", "ALL SIGNS");
    for (const char* node : {"SALLE 101 \xe9T\xe9", "ROOM202"})
        ASSERT_EQ(BannerLaunchMessage("ALERTS", "EVACUATE", 1, nullptr, nullptr, "DOOR9", nullptr,
                                      node, 0, nullptr, nullptr, nullptr, nullptr),
                  m);
    for (int pass = 0; pass < 6 && !queued_for_this_node().empty(); ++pass) check_banner_commands();
    EXPECT_TRUE(answers("LL", "BB").empty());
    EXPECT_EQ(instance_values(m, "#nodename"),
              (std::vector<std::string>{"ROOM202", "SALLE 101 \xe9T\xe9"}));
    EXPECT_EQ(enginetest::count_logged("New Message: dir='ALERTS' msg='EVACUATE'"), 2);
}

class NodeSync : public CommandsTest {
  protected:
    long sync_request(const char* code, long record, long pid, long windows_pid,
                      const char* identity = "") {
        return queue_with(code, record, [&](_wtc& w) {
            devicetest::put(w.dwc_return_node, 16, "ROOM101");
            w.dwc_return_pid = int32_t(pid);
            w.dwc_return_windows_pid = int32_t(windows_pid);
            std::snprintf(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer, "%s", identity);
        });
    }
};

TEST_F(NodeSync, SyncSendsTheNodesRecordsInKindOrderAndMarksItsDevices) {
    _hardware* sign = device("VIRTL SIGN", "DESK1-SIGN");
    _hardware* beta = device("BETA-BRITE", "HALL-SIGN");
    device("BETA-BRITE", "PAGER-1", [](_hard& h) { devicetest::put(h.pager_id, 12, "1234"); });
    const long r = sync_request("SY", -1, 4100, 0);
    ASSERT_EQ(db_wtc_setcur(int(r)), r);
    execute_bann_sync();
    EXPECT_FALSE(exists(r));
    const auto hs = answers("HS", "BB");
    ASSERT_EQ(hs.size(), 3u);  // two records, the wireless one skipped, then the count
    // BetaBrite kinds come before the desktop's virtual sign.
    EXPECT_EQ(hs[0].dwc_parent_recno, beta->record_number);
    EXPECT_EQ(hs[0].dwc_flag, 73);
    EXPECT_EQ(hs[1].dwc_parent_recno, sign->record_number);
    EXPECT_EQ(hs[2].dwc_parent_recno, 3);  // the wireless record is counted as visited
    EXPECT_EQ(hs[2].dwc_flag, 0);
    EXPECT_TRUE(enginetest::logged("skipping wireless device PAGER-1"));
    EXPECT_EQ(sign->client_pid, 4100);
    EXPECT_EQ(sign->client_connected, 1);

    // A test client's pids are left as they were; the devices stay active.
    const long t = sync_request("SY", 0, 4200, 0, "TESTING_WINDOWS_NAME");
    ASSERT_EQ(db_wtc_setcur(int(t)), t);
    execute_bann_sync();
    EXPECT_EQ(sign->client_pid, 4100);
    EXPECT_EQ(answers("HS", "BB").back().dwc_parent_recno, 0);  // marked only: count 0

    // "ID" of another process touches nothing; of the node's process it
    // marks every device gone.
    const long other = sync_request("ID", 0, 9999, 0);
    ASSERT_EQ(db_wtc_setcur(int(other)), other);
    execute_mark_client_not_active();
    EXPECT_EQ(sign->client_connected, 1);
    EXPECT_TRUE(enginetest::logged("execute_mark_client_not_active NOT found 'ROOM101' 9999 0."));
    const long gone = sync_request("ID", 0, 4100, 0);
    ASSERT_EQ(db_wtc_setcur(int(gone)), gone);
    execute_mark_client_not_active();
    EXPECT_EQ(sign->client_connected, 0);
    EXPECT_EQ(sign->client_pid, 0);
    EXPECT_EQ(beta->client_pid, 0);
}

// A device record asks its node for a software update ("software", bit 2 of
// the update flags); the sync's "HS" carries the record and the flag is then
// cleared. When the work queue refuses that "HS", the node never hears of the
// update: the flag stays on the record for the next sync. A sweep puts the
// queue's one failure at each of its calls in the sync in turn.
TEST_F(NodeSync, AnUpdateFlagIsClearedOnlyWhenTheRecordCarryingItWasQueued) {
    _hardware* sign = device("BETA-BRITE", "HALL-SIGN");
    const int record = sign->record_number;
    auto set_flag = [&](uint8_t flags) {
        ASSERT_EQ(db_hard_setcur(record), record);
        db_hard_record()->update_mode = flags;
        ASSERT_GT(db_hard_write(), 0);
    };
    auto flag_on_record = [&] {
        EXPECT_EQ(db_hard_setcur(record), record);
        return int(db_hard_record()->update_mode);
    };
    auto flag_sent = [&] {
        for (const _wtc& w : answers("HS", "BB")) {
            _hard carried;
            std::memcpy(&carried, w.dwc_msg_buffer, sizeof carried);
            // The record itself (flag 73), not the closing count.
            if (w.dwc_flag == 73 && w.dwc_parent_recno == record && (carried.update_mode & 2) != 0)
                return true;
        }
        return false;
    };
    auto clear_queue = [] {
        for (int guard = 0; guard < 1000 && db_wtc_start() > 0; ++guard) db_wtc_delete();
        EXPECT_LE(db_wtc_start(), 0);
    };
    bool failed_the_hs = false;
    for (int skip = 0; skip < 200; ++skip) {
        clear_queue();
        set_flag(2);
        const long r = sync_request("SY", -1, 4100, 0);
        ASSERT_EQ(db_wtc_setcur(int(r)), r);
        isam_sqlite_inject_error_on("_WTC", ISAM_ERR_IO, 1, skip);
        execute_bann_sync();
        const bool past_the_end = isam_sqlite_injection_pending() != 0;
        isam_sqlite_inject_error_on("_WTC", 0, 0);
        const bool sent = flag_sent();
        if (!sent) failed_the_hs = true;
        EXPECT_TRUE(sent || flag_on_record() == 2) << "failure at call " << skip;
        if (past_the_end) break;
    }
    EXPECT_TRUE(failed_the_hs);  // the sweep reached the add of the record's "HS"

    // Sent: the flag is cleared, one bit a sync.
    clear_queue();
    set_flag(2);
    const long r = sync_request("SY", -1, 4100, 0);
    ASSERT_EQ(db_wtc_setcur(int(r)), r);
    execute_bann_sync();
    EXPECT_TRUE(flag_sent());
    EXPECT_EQ(flag_on_record(), 0);
}

// A node takes the closing "HS" of its sync for the end of its device list.
// A sweep puts one refusal of the work queue at each of the sync's calls
// on it in turn: whatever it meets, a closing record goes out only after
// the record of every one of the node's devices; a sync whose answer lost
// a device is not closed (the server answers it once the engine's time is
// up) rather than closed without the device.
TEST_F(NodeSync, ASyncIsClosedOnlyAfterTheRecordOfEveryDevice) {
    const int beta = device("BETA-BRITE", "HALL-SIGN")->record_number;
    const int sign = device("VIRTL SIGN", "DESK1-SIGN")->record_number;
    auto clear_queue = [] {
        for (int guard = 0; guard < 1000 && db_wtc_start() > 0; ++guard) db_wtc_delete();
        EXPECT_LE(db_wtc_start(), 0);
    };
    int unclosed = 0;
    bool past_the_end = false;
    for (int skip = 0; skip < 200 && !past_the_end; ++skip) {
        SCOPED_TRACE("failure at call " + std::to_string(skip));
        clear_queue();
        const long r = sync_request("SY", -1, 4100, 0);
        ASSERT_EQ(db_wtc_setcur(int(r)), r);
        isam_sqlite_inject_error_on("_WTC", ISAM_ERR_IO, 1, skip);
        execute_bann_sync();
        past_the_end = isam_sqlite_injection_pending() != 0;
        isam_sqlite_inject_error_on("_WTC", 0, 0);
        std::set<long> devices;
        bool closed = false;
        for (const _wtc& w : answers("HS", "BB")) {
            if (w.dwc_flag == 0) {
                closed = true;
                EXPECT_EQ(w.dwc_parent_recno, 2);
                EXPECT_EQ(devices, (std::set<long>{beta, sign}));
            } else {
                EXPECT_FALSE(closed) << "a device record after the closing one";
                devices.insert(w.dwc_parent_recno);
            }
        }
        if (!closed) ++unclosed;
    }
    EXPECT_TRUE(past_the_end);
    EXPECT_GT(unclosed, 0);  // the sweep met the device records
}

// Clients lost at once (an outage: the server queues an "ID" for each node)
// are, like syncs, one run of the engine's read: their writes are committed
// together, not a commit (a disk sync) each, and every node's devices are
// marked gone.
TEST_F(NodeSync, LostClientsReadTogetherAreCommittedAsOneRun) {
    std::vector<_hardware*> signs;
    std::vector<long> ids;
    for (int i = 0; i < 5; ++i) {
        const std::string node = "ROOM20" + std::to_string(i);
        const _hard h =
            devicetest::record("VIRTL SIGN", node.c_str(), ("SIGN-" + std::to_string(i)).c_str());
        *db_hard_record() = h;
        const int r = db_hard_add();
        ASSERT_GT(r, 0);
        signs.push_back(add(h, r));
        signs.back()->client_connected = 1;
        ids.push_back(queue_with("ID", 0, [&](_wtc& w) {
            devicetest::put(w.dwc_return_node, 16, node.c_str());
        }));
    }
    int ended = 0;
    isam_sqlite_on_write_end([](void* count) { ++*static_cast<int*>(count); }, &ended);
    check_banner_commands();
    isam_sqlite_on_write_end(nullptr, nullptr);
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_FALSE(exists(ids[i])) << i;
        EXPECT_EQ(signs[i]->client_connected, 0) << i;
    }
    EXPECT_GT(ended, 0);
    EXPECT_LT(ended, int(ids.size())) << "writes that let the file's lock go";
}

// Each node's sync marks its own devices only and sends its own records,
// whatever other nodes have (one whose name begins with it, one whose name
// it begins with); the engine finds a node's devices through an index that
// follows the device list: a device built after a sync is in the node's next
// one, a device taken off the list is not.
TEST_F(NodeSync, EachNodesSyncReachesItsOwnDevicesAsTheListChanges) {
    auto build = [&](const char* node, const char* id) {
        _hard h = devicetest::record("VIRTL SIGN", node, id);
        *db_hard_record() = h;
        const int r = db_hard_add();
        EXPECT_GT(r, 0);
        return add(h, r);
    };
    _hardware* shorter = build("ROOM10", "SHORT-SIGN");
    _hardware* own = build("ROOM102", "OWN-SIGN");
    _hardware* longer = build("ROOM1020", "LONG-SIGN");
    auto sync = [&](long pid) {
        const long r = queue_with("SY", -1, [&](_wtc& w) {
            devicetest::put(w.dwc_return_node, 16, "ROOM102");
            w.dwc_return_pid = int32_t(pid);
        });
        EXPECT_EQ(db_wtc_setcur(int(r)), r);
        execute_bann_sync();
        return answers("HS", "BB");
    };
    auto hs = sync(4200);
    ASSERT_EQ(hs.size(), 2u);
    EXPECT_EQ(hs[0].dwc_parent_recno, own->record_number);
    EXPECT_EQ(hs[1].dwc_parent_recno, 1);
    EXPECT_EQ(own->client_pid, 4200);
    EXPECT_EQ(shorter->client_pid, 0);
    EXPECT_EQ(longer->client_pid, 0);

    _hardware* second = build("ROOM102", "OWN-SIGN-2");
    sync(4300);
    EXPECT_EQ(own->client_pid, 4300);
    EXPECT_EQ(second->client_pid, 4300);

    hardware_unlink_device(own);
    sync(4400);
    EXPECT_EQ(own->client_pid, 4300);
    EXPECT_EQ(second->client_pid, 4400);
    EXPECT_EQ(shorter->client_pid, 0);
    EXPECT_EQ(longer->client_pid, 0);
}

TEST_F(NodeSync, RoutedPinSlotsHoldTwoPins) {
    _hardware* sign = device("VIRTL SIGN", "DESK1-SIGN");
    EXPECT_EQ(BannerAddAlternateRoutePin(sign, "1001"), 1);
    EXPECT_EQ(BannerAddAlternateRoutePin(sign, "1002"), 1);
    EXPECT_EQ(BannerAddAlternateRoutePin(sign, "1001"), 1);  // already there
    EXPECT_EQ(BannerAddAlternateRoutePin(sign, "1003"), 0);
    EXPECT_EQ(text(sign->personal_pins[0], 11), "1001");
    EXPECT_EQ(text(sign->personal_pins[1], 11), "1002");
    EXPECT_EQ(BannerRemoveAlternateRoutePin(sign, "1001"), 1);
    EXPECT_EQ(BannerRemoveAlternateRoutePin(sign, "1001"), 0);
    BannerClearAlternateRoutes(sign);
    EXPECT_EQ(text(sign->personal_pins[1], 11), "");
}

}  // namespace
}  // namespace commandstest
