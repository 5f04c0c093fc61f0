// Intercom zones: the zone list built from the audio groups, a message
// claiming a zone and the shared speaker in a second zone, the relay closure
// recorded in the contacts file (not written under a name from a bad stamp),
// the release, the public-address number of held zones, the audio array, the
// unicast stop of a stopped message and the expiry of a zone's audio state.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/voice/intercom_zones.h"
#include "database/records/list_record.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "messages/streams.h"
#include "platform/paths.h"
#include "tests/commands/commands_fixture.h"
#include "tests/support/child_wait.h"

namespace commandstest {
namespace {

class IntercomZones : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        banner_intercom_zones_reset();
        std::filesystem::create_directories(platform::rooted("/home/tollgar/record/contacts"));
        std::filesystem::create_directories(platform::rooted("/home/tollgar/log"));
    }
    void TearDown() override {
        banner_intercom_zones_reset();
        intercom_pending_expiries() = 0;
        CommandsTest::TearDown();
    }
    // An audio group with the speakers (by device id) as its members.
    static long zone(const char* name, std::initializer_list<const char*> ids, int delivery = 4) {
        for (const char* id : ids) {
            _signs* s = db_signs_record();
            std::memset(s, 0, sizeof *s);
            std::memcpy(s->res_id, "ABC", 4);
            devicetest::put(s->dsg_deviceid, 31, id);
            devicetest::put(s->dsg_group, 31, "");
            devicetest::put(s->dsg_intercom, 31, name);
            EXPECT_GT(db_signs_add(), 0);
        }
        const long r = ListCreateAudioGroup(name, delivery, "zone");
        EXPECT_GT(r, 0);
        return r;
    }
    static const intercom_member* member_of(long list_record, const char* id) {
        intercom_zone* z = banner_intercom_zone_find(list_record);
        if (!z) return nullptr;
        for (const intercom_member& m : z->members)
            if (m.record && std::strncmp(m.device_id, id, std::strlen(id)) == 0) return &m;
        return nullptr;
    }
    static std::string contacts() {
        std::ifstream in(platform::rooted(intercom_contacts_path()));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// A message claims zone A: its speakers are busy there and the speaker it
// shares with zone B is busy in B too; B itself stays free. The relay on the
// speaker's node is recorded, and the release clears every mark.
TEST_F(IntercomZones, BusyZoneMarksSharedSpeakerInBothZonesAndReleaseClearsAll) {
    device("AND IP SPK", "SPK1");
    device("AND IP SPK", "SPK2");
    _hardware* relay = device("WIRED DR  ", "RELAY1");
    relay->contact_state = 1;
    const long a = zone("ZONE A", {"SPK1", "SPK2"});
    const long b = zone("ZONE B", {"SPK2"});
    ASSERT_EQ(banner_load_intercom_zones(), 2);
    ASSERT_EQ(banner_intercom_zones()->list_record, b);  // the last made is the head

    const long msg = file_message(
        "PAGE ALL", [](_bann& m) { devicetest::put(m.dbn_launch_dtsec, 12, " 1400000000"); });
    IntercomMarkBusy(a, msg, 300, 0, nullptr);
    EXPECT_EQ(banner_intercom_zone_find(a)->message, msg);
    EXPECT_EQ(banner_intercom_zone_find(a)->priority, 300);
    EXPECT_EQ(banner_intercom_zone_find(b)->message, 0);
    EXPECT_EQ(member_of(a, "SPK1")->message, msg);
    EXPECT_EQ(member_of(a, "SPK2")->message, msg);
    EXPECT_EQ(member_of(b, "SPK2")->message, msg);
    EXPECT_EQ(member_of(b, "SPK2")->priority, 300);
    // SPK1, SPK2 in A and SPK2 again for its entry in B.
    // The relay's device id as stored (blank-padded), once per marked entry.
    const std::string line = "\1" + std::string("RELAY1").append(24, ' ') + "\n";
    EXPECT_EQ(contacts(), line + line + line);

    EXPECT_EQ(IntercomMarkAvailable(msg), msg);
    EXPECT_EQ(banner_intercom_zone_find(a)->message, 0);
    EXPECT_EQ(banner_intercom_zone_find(a)->priority, 0);
    EXPECT_EQ(member_of(a, "SPK1")->message, 0);
    EXPECT_EQ(member_of(b, "SPK2")->message, 0);
    EXPECT_EQ(member_of(b, "SPK2")->priority, 0);
}

// The engine's start builds one zone per audio group, with its speakers; a
// start again replaces them instead of adding a second set.
TEST_F(IntercomZones, EngineStartBuildsTheZones) {
    device("AND IP SPK", "SPK1");
    ASSERT_GT(ListCreateSignGroup("LOBBY", "visual"), 0);  // not a zone
    const long a = zone("ZONE A", {"SPK1"});
    banner_prepare_groups();
    banner_prepare_groups();
    ASSERT_NE(banner_intercom_zones(), nullptr);
    EXPECT_EQ(banner_intercom_zones()->list_record, a);
    EXPECT_EQ(banner_intercom_zones()->next, nullptr);
    EXPECT_NE(member_of(a, "SPK1"), nullptr);
    // An audio group added later goes to the head.
    const long b = zone("ZONE B", {});
    ASSERT_GT(db_list_setcur(int(b)), 0);
    ASSERT_NE(banner_intercom_zone_add(), nullptr);
    EXPECT_EQ(banner_intercom_zones()->list_record, b);
    EXPECT_EQ(banner_intercom_zone_find(a)->list_record, a);
}

// A speaker is claimed by its own hardware record or device id alone; a relay
// that is switched off is not recorded, and a launch stamp that is not one
// file-name part writes no contacts file.
TEST_F(IntercomZones, SpeakerClaimedByRecordOrIdAndContactsNameChecked) {
    device("WIRED DR  ", "RELAY1");  // state 0
    device("AND IP SPK", "SPK3");
    _hardware* spk = device("AND IP SPK", "SPK1");  // record 3: no list record shares it
    const long a = zone("ZONE A", {"SPK1", "SPK3"});
    banner_load_intercom_zones();
    const long msg =
        file_message("ONE", [](_bann& m) { devicetest::put(m.dbn_launch_dtsec, 12, "../../x"); });
    IntercomMarkBusy(spk->record_number, msg, 10, 0, nullptr);
    EXPECT_EQ(member_of(a, "SPK1")->message, msg);
    EXPECT_EQ(member_of(a, "SPK3")->message, 0);
    EXPECT_EQ(banner_intercom_zone_find(a)->message, 0);
    IntercomMarkBusy(0, msg, 10, 0, "SPK3");
    EXPECT_EQ(member_of(a, "SPK3")->message, msg);
    EXPECT_EQ(intercom_contacts_path(), "");

    BannerAddContactClosureToMessage("ZONE A", "RELAY9", 0);
    EXPECT_TRUE(enginetest::logged("contacts file name refused"));
    long record = 0;
    char id[31] = {};
    EXPECT_EQ(BannerFindContactRelay(spk->device_id, &record, id, sizeof id), 0);
    EXPECT_EQ(BannerFindContactRelay("NOPE", &record, id, sizeof id), 0);
}

// The zones the current message holds take the public-address number and
// the speak-later request; with no zone held a warning is logged.
TEST_F(IntercomZones, MeetMeNumberGoesToHeldZones) {
    device("AND IP SPK", "SPK1");
    const long a = zone("ZONE A", {"SPK1"});
    banner_load_intercom_zones();
    const long msg = file_message("PA");
    const long work = queue("rc", "VA");
    db_wtc_setcur(int(work));
    db_bann_setcur(int(msg));
    std::ofstream(platform::rooted("/home/tollgar/tgbanner.diagnostic.level"))
        << "LABEL=intercom\n";
    diagnostic_level_load("tgbanner", "");
    EXPECT_EQ(IntercomSetMeetMe(7, 1), 7);
    EXPECT_TRUE(enginetest::logged("DID NOT FIND"));
    IntercomMarkBusy(a, msg, 5, 0, nullptr);
    EXPECT_EQ(IntercomSetMeetMe(12, 0), 12);
    EXPECT_EQ(banner_intercom_zone_find(a)->pa_number, 12);
    EXPECT_EQ(banner_intercom_zone_find(a)->speak_later, work);
    IntercomMarkAvailable(msg);
    diagnostic_level_load(nullptr, nullptr);
    EXPECT_EQ(banner_intercom_zone_find(a)->pa_number, 0);
}

TEST_F(IntercomZones, AudioArrayRemembersNamesUntilEmptied) {
    BannerMapAudio(nullptr);
    EXPECT_EQ(BannerMapAudio("NORTH"), 0);
    EXPECT_EQ(BannerMapAudio("NORTH"), 1);
    EXPECT_EQ(BannerMapAudio("SOUTH"), 0);
    BannerMapAudio(nullptr);
    EXPECT_EQ(BannerMapAudio("NORTH"), 0);
    for (int i = 1; i < 100; ++i) BannerMapAudio(("G" + std::to_string(i)).c_str());
    EXPECT_EQ(BannerMapAudio("FULL"), 0);
    EXPECT_TRUE(enginetest::logged("BannerMapAudio() no space left in array."));
}

// The stop of a message ends the unicast stream of its audio group.
TEST_F(IntercomZones, StopMessageEndsTheGroupsUnicastStream) {
    const long g = zone("STREAMED", {}, 9);
    ASSERT_GT(db_list_setcur(int(g)), 0);
    std::memcpy(db_list_record()->dls_address, "239.1.1.2", 9);
    ASSERT_GT(db_list_write(), 0);
    const long msg = file_message(
        "STREAM", [](_bann& m) { devicetest::put(m.dbn_audio_group, 31, "STREAMED"); });
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    const std::string pidfile = platform::rooted("/home/tollgar/log/unicast.239.1.1.2.pid");
    std::ofstream(pidfile) << child << "\n";
    db_bann_setcur(int(msg));
    IntercomStopMessage(msg);
    int status = 0;
    ASSERT_TRUE(testsupport::reap_child(child, &status, "the stream's process"));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(std::filesystem::exists(pidfile));
    EXPECT_EQ(intercom_stop_in_progress(), 0);
}

// The groups of the message's multi-audio sign records: a group kind with a
// stream of its own (5) has its second list's stream stopped; kind 35 not.
TEST_F(IntercomZones, StopMessageEndsTheStreamsOfItsMultiAudioGroups) {
    auto streamed = [](const char* name, const char* address) {
        const long g = zone(name, {}, 11);  // "B"
        EXPECT_GT(db_list_setcur(int(g)), 0);
        std::memcpy(db_list_record()->dls_address, address, std::strlen(address));
        EXPECT_GT(db_list_write(), 0);
    };
    streamed("FIRST", "239.1.1.3");
    streamed("SECOND", "239.1.1.4");
    auto multi = [](const char* name, int kind, const char* second) {
        const int r = CreateListType(LIST_MULTI_AUDIO_SIGN, name, "", 31, "multi", 0);
        EXPECT_GT(r, 0);
        EXPECT_GT(db_list_setcur(r), 0);
        db_list_record()->dls_opt_571 = std::uint8_t(kind);
        devicetest::put(db_list_record()->dls_list2, 31, second);
        EXPECT_GT(db_list_write(), 0);
        return r;
    };
    const int m1 = multi("M1", 5, "FIRST");
    const int m2 = multi("M2", 35, "SECOND");
    const long msg = file_message("MULTI", [](_bann& b) {
        b.dbn_stream = 4711;
        devicetest::put(b.dbn_stream_tag, 24, "TAG4711");
        devicetest::put(b.dbn_audio_group, 31, "RECIPIENTS LOCATION");
    });
    WriteMultiAudioSignStreamNumberData("TAG4711", 4711, m1);
    WriteMultiAudioSignStreamNumberData("TAG4711", 4711, m2);
    pid_t children[2];
    const char* files[2] = {"/home/tollgar/log/unicast.239.1.1.3.pid",
                            "/home/tollgar/log/unicast.239.1.1.4.pid"};
    for (int i = 0; i < 2; ++i) {
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            pause();
            _exit(0);
        }
        std::ofstream(platform::rooted(files[i])) << children[i] << "\n";
    }
    db_bann_setcur(int(msg));
    IntercomStopMessage(msg);
    int status = 0;
    ASSERT_TRUE(testsupport::reap_child(children[0], &status, "the first stream's process"));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(std::filesystem::exists(platform::rooted(files[0])));
    EXPECT_TRUE(std::filesystem::exists(platform::rooted(files[1])));  // kind 35: left
    kill(children[1], SIGKILL);
    waitpid(children[1], &status, 0);
}

// Zones whose audio-state expiry passed are cleared; those ahead are counted
// for the next pass; with no pending count nothing is looked at.
TEST_F(IntercomZones, ExpiredZonesGoBackToStateZero) {
    const long a = zone("ZONE A", {});
    const long b = zone("ZONE B", {});
    banner_load_intercom_zones();
    const long now = datetime_seconds_now();
    banner_intercom_zone_find(a)->expiry = std::int32_t(now - 5);
    banner_intercom_zone_find(b)->expiry = std::int32_t(now + 60);
    intercom_pending_expiries() = 0;
    IntercomUpdateExpiredZones();
    EXPECT_NE(banner_intercom_zone_find(a)->expiry, 0);
    intercom_pending_expiries() = 2;
    IntercomUpdateExpiredZones();
    EXPECT_EQ(banner_intercom_zone_find(a)->expiry, 0);
    EXPECT_NE(banner_intercom_zone_find(b)->expiry, 0);
    EXPECT_EQ(intercom_pending_expiries(), 1);
}

// A renamed speaker's names are refreshed in its zones.
TEST_F(IntercomZones, CheckUpdateTakesTheNewDeviceId) {
    _hardware* spk = device("AND IP SPK", "SPK1");
    const long a = zone("ZONE A", {"SPK1"});
    banner_load_intercom_zones();
    ASSERT_GT(db_hard_setcur(spk->record_number), 0);
    devicetest::put(db_hard_record()->deviceid, 31, "SPK1B");
    IntercomCheckUpdate();
    EXPECT_NE(member_of(a, "SPK1B"), nullptr);
    EXPECT_TRUE(enginetest::logged("old name was 'SPK1' updated to new name 'SPK1B'"));
}

}  // namespace
}  // namespace commandstest
