// Recording, media players and device files of a message: the stop-recording
// request to the control units showing it or to the server's node, once;
// the camera stop from four plain process ids only (never a shell line), the
// camera-cancel event made due and the five files always deleted; the
// audio-only marks of IP speakers; the appliance hand-over as an argument
// vector.
#include "engine/media/media_players.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/records/event_record.h"
#include "database/tables/schedules/event.h"
#include "engine/state/server_message_fields.h"
#include "foundation/datetime.h"
#include "platform/paths.h"
#include "tests/engine/server_engine_fixture.h"
#include "tests/support/recording_spawner.h"

namespace {

using devicetest::put;

class MediaPlayers : public servertest::ServerEngineTest {
  protected:
    void SetUp() override {
        ServerEngineTest::SetUp();
        std::filesystem::create_directories(platform::rooted("/home/tollgar/record"));
    }
    static std::string record_file(const char* name, long record) {
        return platform::rooted("/home/tollgar/record/" + std::string(name) + "." +
                                std::to_string(record));
    }
    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path) << text;
    }
};

TEST_F(MediaPlayers, StopRecordingGoesToTheControlUnitsShowingItOnce) {
    _hardware* acu = device("ACU       ", "ACU1");
    ASSERT_NE(acu->display_slots, nullptr);
    const long msg = file_message("RECORD");
    acu->display_slots[0].record = std::int32_t(msg);
    BannerStopRecording(msg);
    EXPECT_TRUE(enginetest::logged("Request stop recording for dir=ALERTS msg=RECORD."));
    auto ms = queued("Ms");
    ASSERT_EQ(ms.size(), 1u);
    EXPECT_EQ(ms[0].dwc_parent_recno, acu->record_number);
    EXPECT_EQ(ms[0].dwc_flag & 0x20, 0x20);
    ASSERT_GT(db_bann_setcur(int(msg)), 0);
    EXPECT_EQ(bann_field(&_bann::dbn_call_mode) & 0x20, 0x20);  // written with the record

    BannerStopRecording(msg);
    EXPECT_TRUE(
        enginetest::logged("Duplicate request to stop recording for dir=ALERTS msg=RECORD."));
    EXPECT_EQ(queued("Ms").size(), 1u);

    // No control unit shows it: the server's own node is asked.
    const long other = file_message("OTHER");
    BannerStopRecording(other);
    ms = queued("Ms");
    ASSERT_EQ(ms.size(), 2u);
    EXPECT_EQ(ms[1].dwc_parent_recno, 0);
    EXPECT_EQ(std::string(ms[1].dwc_node_name, 15), "server__bclient");
}

TEST_F(MediaPlayers, CameraStopNeedsFourPlainProcessIdsAndFilesAlwaysGo) {
    const long msg =
        file_message("CAMERA", [](_bann& b) { reinterpret_cast<unsigned char*>(&b)[2483] = 'Y'; });
    const char* pids[] = {"pid.vlc.int", "pid.vlc.term", "pid.vlc.script", "pid.record.vlc.int"};
    auto all = [&](const char* script_text) {
        write(record_file(pids[0], msg), "101\n");
        write(record_file(pids[1], msg), "102");
        write(record_file(pids[2], msg), script_text);
        write(record_file(pids[3], msg), "104 \n");
        write(record_file("event.recno.vlc", msg), "0");
    };
    auto gone = [&] {
        for (const char* p : pids)
            if (std::filesystem::exists(record_file(p, msg))) return false;
        return !std::filesystem::exists(record_file("event.recno.vlc", msg));
    };
    {
        testsupport::RecordingSpawner spawner;
        all("103");
        banner_stop_media_players(0);
        ASSERT_EQ(spawner.starts().size(), 1u);
        EXPECT_EQ(spawner.starts()[0].argv,
                  (std::vector<std::string>{"/home/tollgar/bin/tgfunctions", "-stop_camera", "104",
                                            "101", "102", "103"}));
        EXPECT_TRUE(gone());
    }
    {
        // A pid file holding more than a number starts nothing.
        testsupport::RecordingSpawner spawner;
        all("103\"; rm -rf / #");
        banner_stop_media_players(0);
        EXPECT_TRUE(spawner.starts().empty());
        EXPECT_TRUE(enginetest::logged("refused: not process ids"));
        EXPECT_TRUE(gone());
    }
    {
        // Three of four files: no stop, all deleted; keep-running: no stop.
        testsupport::RecordingSpawner spawner;
        all("103");
        std::filesystem::remove(record_file(pids[1], msg));
        banner_stop_media_players(0);
        all("103");
        banner_stop_media_players(1);
        EXPECT_TRUE(spawner.starts().empty());
        EXPECT_TRUE(gone());
    }
}

TEST_F(MediaPlayers, CameraCancelEventIsMadeDueNow) {
    platform::clock_set_fake(1797243342);
    const long msg =
        file_message("CAMERA", [](_bann& b) { reinterpret_cast<unsigned char*>(&b)[2599] = 'Y'; });
    _event* e = db_event_record();
    std::memset(e, 0, sizeof *e);
    std::memcpy(e->res_id, "ABC", 4);
    put(e->dev_due, 12, " 1999999999");
    e->dev_kind = 11;
    const int ev = db_event_add();
    ASSERT_GT(ev, 0);
    write(record_file("event.recno.vlc", msg), std::to_string(ev));
    ASSERT_GT(db_bann_setcur(int(msg)), 0);
    testsupport::RecordingSpawner spawner;
    banner_stop_media_players(0);
    ASSERT_GT(db_event_setcur(ev), 0);
    char now[kDtsecSize];
    datetime_now_dtsec(now);
    EXPECT_EQ(std::string(db_event_record()->dev_due, 11), std::string(now, 11));
}

TEST_F(MediaPlayers, AudioOnlyMarksMatchWholeLines) {
    _hardware* a = device("AND IP SPK", "SPK12");
    _hardware* b = device("AND IP SPK", "PK12");
    _hardware* c = device("AND IP SPK", "SPK1");
    IPSpeakerAudioOnly(a, 0, 5);
    EXPECT_EQ(IPSpeakerAudioOnly(a, 1, 5), 1);
    EXPECT_EQ(IPSpeakerAudioOnly(b, 1, 5), 1);  // ends a listed id: a substring match
    EXPECT_EQ(IPSpeakerAudioOnly(c, 1, 5), 0);  // a listed id's beginning is not its line
    EXPECT_EQ(IPSpeakerAudioOnly(a, 1, 6), 0);  // no file
    EXPECT_EQ(IPSpeakerAudioOnly(a, 2, 5), 0);
    IPSpeakerAudioOnly(nullptr, 3, 5);
    EXPECT_EQ(IPSpeakerAudioOnly(a, 1, 5), 0);
}

TEST_F(MediaPlayers, RemoteApplianceGetsTheFileAsArguments) {
    device(" EMOTE APL", "APP1", [](_hard& h) {
        put(h.terminal_server_ip, 16, "10.1.2.3");
        put(h.terminal_server_port, 6, "8080");
        put(h.epage, 60, "x\" ; reboot");
    });
    testsupport::RecordingSpawner spawner;
    EXPECT_EQ(BannerRemoteApplianceSend("/home/tollgar/api_output/remote_appliance.1.api"), 0);
    ASSERT_EQ(spawner.starts().size(), 1u);
    EXPECT_EQ(spawner.starts()[0].argv,
              (std::vector<std::string>{
                  "/home/tollgar/bin/tgfunctions", "-RemoteAppliance", "10.1.2.3",
                  "/home/tollgar/api_output/remote_appliance.1.api", "8080", "x\" ; reboot"}));
}

}  // namespace
