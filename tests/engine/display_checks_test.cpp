// Message-display checks: the virtual-display look-up, personal matches by
// owner, desktop user and personal PIN, the ACU table, external strobes,
// flasher cancelling and the expiry of a message being launched.
#include "engine/messaging/display_checks.h"
#include "engine/media/media_players.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/tables/messages/bann.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/system/syspa.h"
#include "engine/state/engine_clock.h"
#include "engine/messaging/device_groups.h"
#include "engine/messaging/launch_hook.h"
#include "engine/sign/message_slots.h"
#include "engine/sign/node_delivery.h"
#include "engine/state/device_drivers.h"
#include "foundation/strings.h"
#include "messages/lists.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tests/engine/device_fixture.h"
#include "tests/engine/server_engine_fixture.h"

namespace {

// What the command engine's launcher saw (directory, name), one entry per launch.
std::vector<std::string> g_launched;
long record_launch(const char* directory, const char* name, int device_flag, const char*,
                   const char*, const char*, const char*, const char*, long, const char*,
                   const char*, const char*, const char*) {
    g_launched.push_back(std::string(directory ? directory : "(null)") + "|" + (name ? name : "") +
                         "|" + std::to_string(device_flag));
    return 5;
}

using devicetest::put;
using devicetest::record;
using enginetest::logged;

class DisplayChecks : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        g_launched.clear();
        banner_register_launcher(record_launch);
        banner_device_groups_reset();
        node_delivery_reset();
        banner_acu_table_reset();
        std::memset(db_bann_record(), 0, sizeof(_bann));
    }
    void TearDown() override {
        launch_flag = 0;
        banner_register_launcher(nullptr);
        banner_device_groups_reset();
        DeviceTest::TearDown();
    }
    _hardware* device(const char* kind, const char* id, int number, const char* owner = "") {
        _hard rec = record(kind, "ROOM202", id);
        put(rec.device_owner, sizeof rec.device_owner, owner);
        _hardware* d = add(rec, number);
        d->client_connected = 1;
        d->client_pid = 99;
        return d;
    }
    static void message_pin(const char* pin) {
        put(db_bann_record()->dbn_pin, sizeof db_bann_record()->dbn_pin, pin);
    }
};

TEST_F(DisplayChecks, FirstVirtualDisplay) {
    long record = 0;
    device("BETA-BRITE", "SIGN", 3);
    EXPECT_EQ(BannerFindVirtualDisplay(&record), 0);
    device("MAGICINFOT", "TICK", 4);
    device("MMPC      ", "PLAYER", 5);
    EXPECT_EQ(BannerFindVirtualDisplay(&record), 1);
    EXPECT_EQ(record, 4);
}

TEST_F(DisplayChecks, PersonalMatches) {
    _hardware* ticker = device("VIRTL SIGN", "TICK", 4, "1111");
    _hardware* player = device("MMPC      ", "PLAYER", 5, "1111");
    _hardware* sign = device("BETA-BRITE", "SIGN", 6, "1111");
    message_pin("1111");
    // Not a personal message: no display match.
    EXPECT_EQ(BannerPersonalDisplayMatch(ticker), 0);
    db_bann_record()->dbn_personal_option = 'Y';
    EXPECT_EQ(BannerPersonalDisplayMatch(ticker), 1);
    EXPECT_EQ(BannerPersonalDisplayMatch(sign), 0);
    message_pin("2222");
    EXPECT_EQ(BannerPersonalDisplayMatch(ticker), 0);
    std::strcpy(ticker->windows_user, "2222");
    EXPECT_EQ(BannerDeviceOwnerMatch(ticker), 1);
    EXPECT_EQ(BannerPersonalDisplayMatch(ticker), 1);
    std::strcpy(sign->personal_pins[1], "2222       ");
    EXPECT_EQ(BannerDeviceOwnerMatch(sign), 1);
    message_pin("");
    EXPECT_EQ(BannerDeviceOwnerMatch(ticker), 0);

    message_pin("1111");
    EXPECT_EQ(BannerPersonalMediaMatch(player), 0);
    db_bann_record()->dbn_camera_option = 'Y';
    EXPECT_EQ(BannerPersonalMediaMatch(player), 1);
    EXPECT_EQ(BannerPersonalMediaMatch(sign), 0);
    player->update = 0;
    BannerUpdatePersonalMediaPlayers();
    EXPECT_EQ(player->update, 1);
}

// Repeats come while the table still has room, so a second entry of the
// same ACU would take a place; other kinds and a full table add nothing.
TEST_F(DisplayChecks, AcuTableHoldsTenOnce) {
    for (int i = 1; i <= 3; ++i) BannerRememberAcu(device("ACU       ", "ACU", 100 + i));
    BannerRememberAcu(device("ACU       ", "AGAIN", 101));
    BannerRememberAcu(device("ACU       ", "AGAIN", 103));
    BannerRememberAcu(device("BETA-BRITE", "SIGN", 200));
    for (int i = 4; i <= 12; ++i) BannerRememberAcu(device("ACU       ", "ACU", 100 + i));
    const long* table = banner_acu_table();
    const std::vector<long> held(table, table + 10);
    std::vector<long> expected;
    for (int i = 1; i <= 10; ++i) expected.push_back(100 + i);
    EXPECT_EQ(held, expected);
}

TEST_F(DisplayChecks, ExternalStrobes) {
    reinterpret_cast<unsigned char*>(db_syspa_record())[96 + 1] = 3;  // event 5
    _hardware* strobe = device("EXTN STROB", "STROBE", 7);
    strobe->groups[0][0] = 42;
    BannerExternalStrobe(5, "FIRE GROUP                    ", 42);
    std::vector<_wtc> es = queued("ES");
    ASSERT_EQ(es.size(), 1u);
    EXPECT_STREQ(es[0].dwc_msg_buffer, "{FIRE GROUP,3}");
    EXPECT_EQ(es[0].dwc_record_num, 7);
    // Another group, other events and the launch: nothing.
    BannerExternalStrobe(5, "OTHER                         ", 43);
    EXPECT_TRUE(logged("External strobe NOT sent for visual group OTHER"));
    BannerExternalStrobe(3, "FIRE GROUP                    ", 42);
    BannerExternalStrobe(5, "NO SIGNS                      ", 42);
    EXPECT_EQ(queued("ES").size(), 1u);
    // A strobe whose client is not active launches the system message.
    strobe->client_pid = 0;
    BannerExternalStrobe(5, "FIRE GROUP                    ", 42);
    EXPECT_EQ(g_launched, std::vector<std::string>{"(null)|EXTERNAL STROBE               |0"});
    // Without a launcher (a node with no command engine) the launch is logged, not lost silently.
    banner_register_launcher(nullptr);
    BannerExternalStrobe(5, "FIRE GROUP                    ", 42);
    EXPECT_TRUE(logged("msg='EXTERNAL STROBE' not launched: no launcher on this node"));
    EXPECT_EQ(g_launched.size(), 1u);
}

TEST_F(DisplayChecks, ExternalStrobeOfTheAllSignsGroup) {
    _hardware* strobe = device("EXTN STROB", "STROBE", 7);
    strobe->groups[0][0] = 42;
    // While "ALL SIGNS" is unknown, group record 0 names no group.
    BannerExternalStrobe(5, "NOWHERE                       ", 0);
    EXPECT_TRUE(queued("ES").empty());
    banner_default_groups().all_signs = 77;
    BannerExternalStrobe(5, "ALL SIGNS                     ", 77);
    EXPECT_EQ(queued("ES").size(), 1u);
    BannerExternalStrobe(5, "OTHER                         ", 78);
    EXPECT_EQ(queued("ES").size(), 1u);
}

// A changed message is sent again to the devices that show it by default;
// the system's default message to every device with slots.
TEST_F(DisplayChecks, ResendOfTheCurrentMessage) {
    _hardware* lobby = device("BETA-BRITE", "LOBBY", 3);
    _hardware* hall = device("BETA-BRITE", "HALL", 4);
    _hardware* strobe = device("EXTN STROB", "STROBE", 5);  // no message slots
    ASSERT_TRUE(RecordHasMessageSlots(lobby));
    ASSERT_FALSE(RecordHasMessageSlots(strobe));
    string_copy_pad(lobby->default_message, "WELCOME", sizeof lobby->default_message);
    string_copy_pad(lobby->default_directory, "SIGNS", sizeof lobby->default_directory);
    _bann* b = db_bann_record();
    auto reset = [&] { lobby->update = hall->update = strobe->update = 0; };
    struct Case {
        const char *name, *directory;
        int lobby, hall;
    };
    _syspa* sys = db_syspa_record();
    string_copy_pad(sys->default_message_name, "GOOD MORNING", sizeof sys->default_message_name);
    string_copy_pad(sys->default_message_directory, "SYSTEM.DEFAULT",
                    sizeof sys->default_message_directory);
    const Case cases[] = {
        {"WELCOME", "SIGNS", 1, 0},                // the lobby's default
        {"WELCOME", "OTHER", 0, 0},                // same name, other directory
        {"GOOD MORNING", "SYSTEM.DEFAULT", 1, 1},  // the system's default: every sign
        {"", "", 0, 0},                            // no name: nobody's default
    };
    for (const Case& c : cases) {
        reset();
        string_copy_pad(b->dbn_name, c.name, sizeof b->dbn_name);
        string_copy_pad(b->dbn_directory, c.directory, sizeof b->dbn_directory);
        check_resend_current_message();
        EXPECT_EQ(lobby->update, c.lobby) << c.name << "/" << c.directory;
        EXPECT_EQ(hall->update, c.hall) << c.name << "/" << c.directory;
        EXPECT_EQ(strobe->update, 0);
    }
}

// The live video's stop address names the server, the message record and its
// creation time without the time's leading blanks.
TEST_F(DisplayChecks, LiveVideoStopAddress) {
    std::filesystem::create_directories(platform::rooted("/home/tollgar/bin"));
    std::ofstream(platform::rooted("/home/tollgar/bin/.server.dns")) << "alerts.example\n";
    _bann* b = db_bann_record();
    std::memset(b, 0, sizeof *b);
    string_copy_pad(b->dbn_name, "LIVE", sizeof b->dbn_name);
    std::memcpy(b->dbn_created_dtsec, " 1400000000", 12);
    const long record = db_bann_getcur();  // the record in the buffer
    char url[300];
    banner_live_video_stop_url(url, sizeof url);
    EXPECT_EQ(std::string(url),
              "https://alerts.example/~tollgar/bin/tgquenat.cgi?livevideosource_03D_1_023_qrv-"
              "stop_03D_1_023_qrv-id_03D_Name-" +
                  std::to_string(record) + ".1400000000");
    char cut[20];
    banner_live_video_stop_url(cut, sizeof cut);
    EXPECT_EQ(std::string(cut), "https://alerts.exam");
}

TEST_F(DisplayChecks, FlasherCancelAndExpiry) {
    _hardware* audio = device("BETA-BRITE", "AUDIO", 8);
    _hardware* speaker = device("AND IP SGN", "SPEAK", 9);
    audio->pending_sound = speaker->pending_sound = 12;
    ASSERT_NE(speaker->display_slots, nullptr);
    speaker->display_slots[1].record = 77;
    std::filesystem::create_directories(platform::rooted("/home/tollgar/record"));
    IPSpeakerAudioOnly(audio, 0, 77);  // the audio device plays it as audio only
    banner_process_event(77);
    EXPECT_EQ(audio->pending_sound, 0);
    EXPECT_EQ(speaker->pending_sound, 0);
    const std::vector<_wtc> vb = queued("VB");
    ASSERT_EQ(vb.size(), 2u);
    EXPECT_EQ(vb[0].dwc_message_type, 1);
    EXPECT_EQ(vb[1].dwc_operation, 1);

    // Expiry: only while launching, by the interval index.
    char launched[32];
    std::snprintf(launched, sizeof launched, "%11ld", banner_current_time() - 130);
    std::memcpy(db_bann_record()->dbn_launch_dtsec, launched, 11);
    db_bann_record()->dbn_opt_2628[1] = 'C';  // index 2: 120 seconds
    EXPECT_EQ(BannerMessageExpired(), 0);
    launch_flag = 1;
    EXPECT_EQ(BannerMessageExpired(), 1);
    db_bann_record()->dbn_opt_2628[1] = 'D';  // 180 seconds: not yet
    EXPECT_EQ(BannerMessageExpired(), 0);
    db_bann_record()->dbn_opt_2628[1] = 'H';  // index 7: no interval
    EXPECT_EQ(BannerMessageExpired(), 0);
}

// The checks that read people and lists: the staff and list tables open.
class PeopleChecks : public servertest::ServerEngineTest {
  protected:
    static int site(const char* name) {
        _list* l = db_list_record();
        std::memset(l, 0, sizeof *l);
        std::memcpy(l->res_id, "ABC", 4);
        l->dls_kind = LIST_SITE;
        string_copy_pad(l->dls_name, name, int(sizeof l->dls_name));
        EXPECT_GT(db_list_add(), 0);
        return db_list_getcur();
    }
    static int person(const char* pin, const char* site_name) {
        _staff* s = db_staff_record();
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, "ABC", 4);
        string_copy_pad(s->dsf_pin, pin, int(sizeof s->dsf_pin));
        string_copy_pad(s->dsf_connection, site_name, int(sizeof s->dsf_connection));
        EXPECT_GT(db_staff_add(), 0);
        return db_staff_getcur();
    }
    static void message(const char* pin, const char* launched_by) {
        _bann* b = db_bann_record();
        std::memset(b, 0, sizeof *b);
        string_copy_pad(b->dbn_pin, pin, int(sizeof b->dbn_pin));
        string_copy_pad(b->dbn_launched_by, launched_by, int(sizeof b->dbn_launched_by));
    }
};

// The site of the message's person, else of its launcher; the staff record
// that was current stays current whatever was looked up.
TEST_F(PeopleChecks, MessageUserSite) {
    const int north = site("NORTH CAMPUS");
    const int south = site("SOUTH CAMPUS");
    person("1001", "NORTH CAMPUS");
    person("2002", "SOUTH CAMPUS");
    person("3003", "ANNEX");  // a site that is not listed
    const int bystander = person("4004", "NORTH CAMPUS");
    const struct {
        const char* pin;
        const char* launched_by;
        int site;
    } cases[] = {
        {"1001", "2002", north},  // the person's own site
        {"9999", "2002", south},  // an unknown person: the launcher's
        {"3003", "2002", south},  // a person without a listed site: the launcher's
        {"", "1001", north},      // no person: the launcher's
        {"9999", "8888", 0},      // nobody known
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pin) + "/" + c.launched_by);
        message(c.pin, c.launched_by);
        ASSERT_EQ(db_staff_setcur(bystander), bystander);
        EXPECT_EQ(BannerMessageUserSite(), c.site);
        EXPECT_EQ(db_staff_getcur(), bystander);
        EXPECT_EQ(std::string(db_staff_record()->dsf_pin, 4), "4004");
    }
}

// A text goes to a device whose client is active with its macros decoded, in
// slot 0 as a slot text, cut to 346 characters; to an inactive one nothing goes.
TEST_F(PeopleChecks, DecodedTextGoesOnlyToAnActiveClient) {
    _list* l = db_list_record();
    std::memset(l, 0, sizeof *l);
    std::memcpy(l->res_id, "ABC", 4);
    l->dls_kind = LIST_VARIABLE;
    string_copy_pad(l->dls_name, "#curdate", int(sizeof l->dls_name));
    string_copy_pad(l->dls_name2, "#curdate", int(sizeof l->dls_name2));
    string_copy_pad(l->dls_var_kind, "#curdate", int(sizeof l->dls_var_kind));
    l->dls_scope = 1;
    ASSERT_GT(db_list_add(), 0);
    setenv("TZ", "UTC", 1);
    tzset();
    platform::clock_set_fake(1700000000);  // 14-NOV-23
    banner_update_current_time();

    _hardware* console = device("OPERATOR C", "CONSOLE");
    console->client_connected = 1;
    console->client_pid = 99;
    _hardware* idle = device("OPERATOR C", "IDLE CONSOLE");
    BannerSendDecodedText(idle, "never sent #curdate");
    BannerSendDecodedText(nullptr, "no device");
    EXPECT_TRUE(queued("VB").empty());

    BannerSendDecodedText(console, "\xC9vacuation du b\xE2timent B le #curdate");
    const std::string long_text(400, 'x');
    BannerSendDecodedText(console, long_text.c_str());
    const std::vector<_wtc> vb = queued("VB");
    ASSERT_EQ(vb.size(), 2u);
    EXPECT_STREQ(vb[0].dwc_msg_buffer, "\xC9vacuation du b\xE2timent B le 14-NOV-23");
    EXPECT_EQ(vb[0].dwc_message_type, kDeliverMessage);
    EXPECT_EQ(std::string(vb[1].dwc_msg_buffer), std::string(346, 'x'));
}

}  // namespace
