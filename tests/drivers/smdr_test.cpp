// SMDR call records of a Valcom system on seeded tables: the record columns,
// calls opened and released through their sessions, the launch variables of
// each operation, the Valcom configuration copy and the rooms made from it.
#include "drivers/links/smdr.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/list.h"
#include "database/tables/people/session_tables.h"
#include "database/tables/system/small_tables.h"
#include "engine/node/input_polling.h"
#include "foundation/strings.h"
#include "messages/lists.h"
#include "messages/variable_arrays.h"
#include "tests/engine/server_engine_fixture.h"

namespace {

constexpr const char* kDevice = "VALCOM1";
constexpr const char* kDirectory = "SMDR.PAGES                    ";

class Smdr : public servertest::ServerEngineTest {
  protected:
    void SetUp() override {
        ServerEngineTest::SetUp();
        configure(
            "HOME /home/tollgar\n"
            "SESSISAM /home/tollgar/database/sessisam\n"
            "BVARISAM /home/tollgar/database/bvarisam\n"
            "STSTISAM /home/tollgar/database/ststisam\n"
            "PVARISAM /home/tollgar/database/pvarisam\n"
            "LISTISAM /home/tollgar/database/listisam\n"
            "SIGNISAM /home/tollgar/database/signisam\n"
            "EVNTISAM /home/tollgar/database/evntisam\n"
            "DATEISAM /home/tollgar/database/dateisam\n"
            "STAFISAM /home/tollgar/database/stafisam\n"
            "FORWISAM /home/tollgar/database/forwisam\n"
            "DISTISAM /home/tollgar/database/distisam\n");
        ASSERT_EQ(db_session_init(), 0);
        ASSERT_EQ(db_bvar_init(), 0);
        ASSERT_EQ(db_pvar_init(), 0);
        for (const char* op : {"PAGE", "RELEASE", "ADA CALL", "EMERGENCY", "SCHED ON", "CALL"})
            message(kDirectory, op);
        sys_update(
            "[STATIONS]\n:0101FRONT OFFICE\n:0003GYM\n"
            "[GROUPNAMES]\n" +
            groups());
    }
    void TearDown() override {
        db_pvar_close();
        db_bvar_close();
        db_session_close();
        ServerEngineTest::TearDown();
    }
    // Group names 1..20: item 19 is "EAST WING".
    static std::string groups() {
        std::string s;
        for (int i = 1; i <= 20; ++i)
            s += i == 19 ? ":EAST WING\n" : ":GROUP " + std::to_string(i) + "\n";
        return s;
    }
    static void message(const char* directory, const char* name) {
        _bann* b = db_bann_record();
        std::memset(b, 0, sizeof *b);
        std::memcpy(b->res_id, db_system_code, 4);
        string_copy_pad(b->dbn_kind, "LF", sizeof b->dbn_kind);
        string_copy_pad(b->dbn_name, name, sizeof b->dbn_name);
        string_copy_pad(b->dbn_directory, directory, sizeof b->dbn_directory);
        string_copy_pad(b->dbn_state, "NOTACTIVE", sizeof b->dbn_state);
        ASSERT_GT(db_bann_add(), 0);
    }
    void sys_update(const std::string& content) {
        root.write("home/tollgar/update/ccinfo.txt", content);
        ValcomSMDRSysUpdate(kDevice);
    }
    static void handle(const std::string& record) {
        VariableArraysClear();
        SMDRHandleRecord(kDevice, kDirectory, record.c_str());
    }
    static std::string var(const char* name) {
        const char* v = VariableArrayValue(launch_variables(), name);
        std::string s = v ? v : "";
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // Sessions of calls (kind 2) and stations (kind 1).
    static int sessions(int kind) {
        int n = 0;
        for (int r = db_session_start_raw_local(); r > 0; r = db_session_next_raw_local())
            if (db_session_record()->dse_kind == kind) ++n;
        return n;
    }
    int launched() { return int(queued("BN").size()); }
    static std::string rec(const char* time, const char* from, const char* to, const char* op) {
        return std::string("03/15/24 ") + time + "  " + from + " " + to + "  " + op;
    }
};

TEST_F(Smdr, ColumnsAreReadAsFarAsTheRecordGoes) {
    struct row {
        const char* record;
        const char* originator;
        const char* destination;
        const char* operation;
    };
    const row rows[] = {
        {"03/15/24 14:05:09  0101 0003  PAGE      ", "0101", "0003", "PAGE"},
        {"03/15/24 14:05:09  0101 0003  EMER TONE\r\n", "0101", "0003", "EMER TONE"},
        {"03/15/24 14:05:09  0101 00", "0101", "00", ""},
        {"03/15/24", "", "", ""},
        {"", "", "", ""},
    };
    for (const row& r : rows) {
        smdr_record out;
        SMDRParseRecord(r.record, &out);
        EXPECT_EQ(std::string(out.originator).substr(0, 4).find_last_not_of(' ') + 1,
                  std::strlen(r.originator))
            << r.record;
        EXPECT_EQ(std::string(out.originator, std::strlen(r.originator)), r.originator);
        EXPECT_EQ(std::string(out.destination, std::strlen(r.destination)), r.destination);
        EXPECT_EQ(std::strlen(out.originator), 20u);
        EXPECT_STREQ(out.operation, r.operation) << r.record;
    }
    EXPECT_EQ(smdr_default_baud(), 1200);
}

TEST_F(Smdr, APageOpensACallLaunchesWithItsNamesAndReleaseEndsIt) {
    handle(rec("14:05:09", "0101", "0003", "PAGE"));
    EXPECT_EQ(sessions(2), 1);
    EXPECT_EQ(sessions(1), 2);
    EXPECT_EQ(launched(), 1);
    EXPECT_EQ(var("#smdr_originator"), "0101");
    EXPECT_EQ(var("#smdr_destination"), "0003");
    EXPECT_EQ(var("#smdr_organization"), kDevice);
    EXPECT_EQ(var("#smdr_name"), "EAST WING");
    // No rooms carry a sign group: the stations stand in.
    EXPECT_EQ(var("#smdr_org_sgroup"), "0101");
    EXPECT_EQ(var("#smdr_dest_sgroup"), "0003");

    handle(rec("14:06:10", "0101", "0003", "RELEASE"));
    EXPECT_EQ(launched(), 2);
    EXPECT_EQ(sessions(2), 0);
    EXPECT_EQ(sessions(1), 0);
}

TEST_F(Smdr, APageToZeroIsAllCallAndAScheduleToZeroIsAll) {
    handle(rec("14:05:09", "0101", "0000", "PAGE"));
    EXPECT_EQ(var("#smdr_name"), "All Call");
    handle(rec("14:05:19", "0202", "0000", "SCHED ON"));
    EXPECT_EQ(var("#smdr_name"), "ALL");
    // A schedule leaves no call behind; the page's call stays open.
    EXPECT_EQ(sessions(2), 1);
    EXPECT_EQ(sessions(1), 2);
}

TEST_F(Smdr, AnAdaCallIgnoresEmergencyAndSurvivesRelease) {
    handle(rec("14:00:00", "0101", "0003", "ADA CALL"));
    const int after_call = launched();
    handle(rec("14:00:05", "0101", "0003", "EMERGENCY"));
    EXPECT_EQ(launched(), after_call);  // no reply, no launch
    handle(rec("14:00:09", "0101", "0003", "RELEASE"));
    EXPECT_EQ(sessions(2), 1);
    EXPECT_EQ(sessions(1), 2);
    EXPECT_TRUE(enginetest::logged("SMDRDeleteSession not activated"));
    handle(rec("14:00:20", "0101", "0003", "ADA CLEAR"));
    EXPECT_EQ(sessions(2), 0);
    EXPECT_EQ(sessions(1), 0);
}

TEST_F(Smdr, TwoCallsFromOneStationOpenTwoCalls) {
    handle(rec("14:00:00", "0101", "0003", "CALL"));
    handle(rec("14:00:01", "0101", "0004", "CALL"));
    EXPECT_EQ(sessions(2), 2);
    EXPECT_EQ(sessions(1), 4);
    EXPECT_EQ(CheckSkipSMDRState("ADA CALL  ", "EMERGENCY"), 1);
    EXPECT_EQ(CheckSkipSMDRState("CALL", "EMERGENCY"), 0);
    char label[31];
    SMDRSessionLabel(label, 42);
    EXPECT_EQ(std::string(label), "         42               SMDR");
}

TEST_F(Smdr, BoardSectionsOfOneNameNumberInOneSequence) {
    sys_update("[ZONES-BOARD00]\n:A\n:B\n[ZONES-BOARD01]\n:C\n[TONES]\n:0A\n");
    char data[81];
    EXPECT_EQ(SMDRSystemData(kDevice, "ZONES", 1, data), 1);
    EXPECT_STREQ(data, "A");
    EXPECT_EQ(SMDRSystemData(kDevice, "ZONES", 2, data), 1);
    EXPECT_STREQ(data, "B");
    EXPECT_EQ(SMDRSystemData(kDevice, "ZONES", 3, data), 1);
    EXPECT_STREQ(data, "C");
    EXPECT_EQ(SMDRSystemData(kDevice, "TONES", 1, data), 1);
    EXPECT_EQ(SMDRSystemData(kDevice, "TONES", 2, data), 0);
    EXPECT_STREQ(data, "");
    // The file is consumed; the copy stays until the next update.
    EXPECT_FALSE(std::filesystem::exists(root.file("home/tollgar/update/ccinfo.txt")));
    ValcomSMDRSysUpdate(kDevice);  // gone: one log line, nothing changes
    EXPECT_EQ(SMDRSystemData(kDevice, "ZONES", 3, data), 1);
    EXPECT_TRUE(enginetest::logged("ValcomSMDRSysUpdate cannot open"));
}

TEST_F(Smdr, StationsBecomeRoomsAndNamesComeByPrefix) {
    char data[81];
    EXPECT_EQ(SMDRSystemDataByPrefix(kDevice, "STATIONS", "0003", data), 1);
    EXPECT_STREQ(data, "GYM");
    EXPECT_EQ(SMDRSystemDataByPrefix(kDevice, "STATIONS", "0999", data), 0);
    EXPECT_GT(ListFindRoom("0101      ", kDevice), 0);
    // A second update rewrites the room's description.
    sys_update("[STATIONS]\n:0101MAIN OFFICE\n");
    ASSERT_GT(ListFindRoom("0101      ", kDevice), 0);
    EXPECT_EQ(std::string(db_list_record()->dls_description, 11), "MAIN OFFICE");
    handle(rec("14:00:00", "0101", "0003", "CALL"));
    EXPECT_EQ(var("#smdr_name"), "MAIN OFFICE");
}

TEST_F(Smdr, TonesEventsAndRelaysNameTheirTextMessages) {
    std::string cfg = "[STATIONS]\n:0101FRONT OFFICE\n[TONES]\n:0A\n[RELAYS]\n:03\n:00\n[EVENTS]\n";
    for (int i = 1; i <= 11; ++i) cfg += ":00000\n";
    cfg += ":12140B\n[TEXTMESSAGES]\n";
    for (int i = 1; i <= 11; ++i) cfg += ":MSG" + std::to_string(i) + "\n";
    sys_update(cfg);
    handle(rec("14:05:09", "0101", "0001", "EMER TONE"));
    EXPECT_EQ(var("#smdr_name"), "MSG10");
    handle(rec("14:05:09", "1201", "0000", "EVENT ON"));
    EXPECT_EQ(var("#smdr_name"), "MSG11");
    handle(rec("15:05:09", "1201", "0000", "EVENT ON"));  // another hour: no event line
    EXPECT_TRUE(enginetest::logged("SMDR EVENT ON not found 1215050900"));
    handle(rec("14:05:09", "0101", "0001", "FRELAY ON"));
    EXPECT_EQ(var("#smdr_name"), "MSG3");
    handle(rec("14:05:09", "0101", "0002", "FRELAY OFF"));
    EXPECT_EQ(var("#smdr_name"), "FRONT OFFICE");  // relay 0: the station's name stays
    EXPECT_TRUE(enginetest::logged("SMDR operation FRELAY OFF no text message"));
}

TEST_F(Smdr, TheEngineTakesQueuedRecordsOfTheNodesSmdrDevice) {
    _hard h = devicetest::record("SMDR IN   ", "ROOM101", kDevice);
    string_copy_pad(h.directory, kDirectory, sizeof h.directory);
    *db_hard_record() = h;
    const int device = db_hard_add();
    ASSERT_GT(device, 0);
    // As the node's input reader queues them.
    for (const std::string& r :
         {rec("14:05:09", "0101", "0003", "PAGE"), rec("14:06:10", "0101", "0003", "RELEASE")})
        banner_queue_input(int(WtcCommand::SM), device, r.c_str(), int(r.size()));
    ASSERT_EQ(queued("SM").size(), 2u);
    EXPECT_EQ(SMDRTakeQueuedRecords(), 2);
    EXPECT_EQ(queued("SM").size(), 0u);
    EXPECT_EQ(launched(), 2);
    EXPECT_EQ(sessions(2), 0);
    EXPECT_EQ(sessions(1), 0);
    EXPECT_TRUE(enginetest::logged("SMDR Record 03/15/24 14:06:10  0101 0003  RELEASE"));
    // A record of a device that is gone is dropped with a log line.
    const std::string stray = rec("14:07:00", "0101", "0003", "PAGE");
    banner_queue_input(int(WtcCommand::SM), device + 50, stray.c_str(), int(stray.size()));
    EXPECT_EQ(SMDRTakeQueuedRecords(), 0);
    EXPECT_EQ(queued("SM").size(), 0u);
}

// A queued record is handled once: when the queue will not let it go (a
// failed delete, or any other step of the take that fails) it waits for a
// later pass instead of being handled now and again on every pass after.
TEST_F(Smdr, AQueuedRecordIsHandledOnceWhenTheQueueFails) {
    _hard h = devicetest::record("SMDR IN   ", "ROOM101", kDevice);
    string_copy_pad(h.directory, kDirectory, sizeof h.directory);
    *db_hard_record() = h;
    const int device = db_hard_add();
    ASSERT_GT(device, 0);
    bool a_pass_left_it = false;
    for (int skip = 0; skip < 12; ++skip) {
        const std::string r = rec("14:05:09", "0101", "0003", "PAGE");
        banner_queue_input(int(WtcCommand::SM), device, r.c_str(), int(r.size()));
        const int before = launched();
        isam_sqlite_inject_error_on("_WTC", ISAM_ERR_IO, 1, skip);
        const int first = SMDRTakeQueuedRecords();
        isam_sqlite_inject_error_on("_WTC", 0, 0);
        if (first == 0 && queued("SM").size() == 1) a_pass_left_it = true;
        const int later = SMDRTakeQueuedRecords() + SMDRTakeQueuedRecords();
        EXPECT_EQ(first + later, 1) << "skip " << skip;
        EXPECT_LE(launched() - before, 1) << "skip " << skip;
        EXPECT_EQ(queued("SM").size(), 0u) << "skip " << skip;
    }
    EXPECT_TRUE(a_pass_left_it);
}

}  // namespace
