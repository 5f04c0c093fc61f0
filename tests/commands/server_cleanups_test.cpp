// The daily clean-ups of the server loop over seeded tables: stale desktop
// clients (two side by side both go; an open, active or other-kind device
// never; a device id that would leave the log folder keeps the path
// untouched), mobile apps by their last contact, pretranslated messages with
// their files and unheard voice mail releasing its shared recording.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/loop/server_cleanups.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/voice/voice.h"
#include "engine/hardware/device_list.h"
#include "foundation/strings.h"
#include "platform/paths.h"
#include "tests/commands/commands_fixture.h"

namespace commandstest {
namespace {

namespace fs = std::filesystem;

// A dtsec text a number of days before now.
void days_ago(char (&field)[12], long days) {
    std::snprintf(field, sizeof field, "%11ld", banner_update_current_time() - days * 86400);
}

void touch(const std::string& path) {
    const std::string file = platform::rooted(path);
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << "x";
}
bool present(const std::string& path) {
    return fs::exists(platform::rooted(path));
}

class DesktopClients : public CommandsTest {
  protected:
    std::string extra_config() override {
        return "VANTREL_CLEANUP_AFTER 5\nTGBANNER_FORCE_VANTREL_CLEANUP 1\n"
               "MOBILEAPP_CLEANUP_AFTER 5\n";
    }
    _hardware* client(const char* id, long seen_days_ago) {
        return device("VIRTL SIGN", id, [&](_hard& h) { days_ago(h.last_contact, seen_days_ago); });
    }
    static bool listed(const char* id) {
        for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
            if (std::strncmp(d->device_id, id, std::strlen(id)) == 0) return true;
        return false;
    }
    static bool filed(const char* id) {
        char padded[31];
        string_copy_pad(padded, id, sizeof padded);
        return db_hard_find_deviceid(padded, 0) > 0;
    }
};

TEST_F(DesktopClients, StaleClientsGoTogetherButNeverAnOpenActiveOrOtherOne) {
    client("DESK1", 30);
    client("DESK2", 30);  // right behind DESK1
    client("RECENT", 1);
    client("OPEN", 30)->port_handle = 7;
    _hardware* active = client("ACTIVE", 30);
    active->client_connected = 1;
    active->client_pid = 4242;
    device("ALPHA 4200", "SIGN", [](_hard& h) { days_ago(h.last_contact, 30); });
    touch("/home/tollgar/log/tgbanner.DESK1.log");

    long next = 0;
    banner_cleanup_desktop_clients(next);

    EXPECT_EQ(next, banner_current_time() + 86400);
    for (const char* gone : {"DESK1", "DESK2"}) {
        EXPECT_FALSE(listed(gone)) << gone;
        EXPECT_FALSE(filed(gone)) << gone;
    }
    for (const char* kept : {"RECENT", "OPEN", "ACTIVE", "SIGN"}) {
        EXPECT_TRUE(listed(kept)) << kept;
        EXPECT_TRUE(filed(kept)) << kept;
    }
    EXPECT_FALSE(present("/home/tollgar/log/tgbanner.DESK1.log"));
    EXPECT_TRUE(enginetest::logged("VANTREL_CLEANUP deleted node DESK1"));
    EXPECT_TRUE(enginetest::logged("Checking VANTREL_CLEANUP_AFTER 5, deleted 2"));
    std::ifstream in(platform::rooted("/home/tollgar/log/vantrel_cleanup.log"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("CLEANUP running\n"), std::string::npos);
    EXPECT_NE(text.find("CLEANUP DESK1,ROOM101\n"), std::string::npos);
    EXPECT_NE(text.find("CLEANUP DESK2,ROOM101\n"), std::string::npos);
}

TEST_F(DesktopClients, AnIdThatLeavesTheLogFolderKeepsThePathUntouched) {
    client("x/../../victim", 30);
    touch("/home/tollgar/log/tgbanner.x/keep");
    touch("/home/tollgar/victim.log");
    long next = 0;
    banner_cleanup_desktop_clients(next);
    EXPECT_TRUE(present("/home/tollgar/victim.log"));
    EXPECT_TRUE(enginetest::logged("log file refused for the name 'x/../../victim'"));
    // The stale client itself still goes.
    EXPECT_FALSE(listed("x/../../victim"));
    EXPECT_TRUE(enginetest::logged("Checking VANTREL_CLEANUP_AFTER 5, deleted 1"));
}

class DesktopClientsOff : public DesktopClients {
  protected:
    std::string extra_config() override {
        return "VANTREL_CLEANUP_AFTER 0\nTGBANNER_FORCE_VANTREL_CLEANUP 1\n";
    }
};

TEST_F(DesktopClientsOff, ZeroDaysRemovesNothingWhateverTheForceKey) {
    client("DESK1", 300);
    long next = 0;
    banner_cleanup_desktop_clients(next);
    EXPECT_TRUE(listed("DESK1"));
    EXPECT_TRUE(enginetest::logged("Checking VANTREL_CLEANUP_AFTER 0, deleted 0"));
    banner_cleanup_mobile_apps(next);
    EXPECT_TRUE(enginetest::logged("Checking MOBILEAPP_CLEANUP_AFTER not enabled."));
}

TEST_F(DesktopClients, MobileAppsNotSeenForTheDaysAreDeleted) {
    for (const auto& [id, days] : {std::pair{"PHONE1", 30L}, {"PHONE2", 1L}, {"PHONE3", 30L},
                                   {"PHONE4", 40L}})
        hardware("MOBILE APP", id, [&, days = days](_hard& h) { days_ago(h.last_contact, days); });
    hardware("VIRTL SIGN", "DESK9", [](_hard& h) { days_ago(h.last_contact, 30); });
    fs::create_directories(platform::rooted("/home/tollgar/log"));
    long next = 0;
    banner_cleanup_mobile_apps(next);
    for (const char* gone : {"PHONE1", "PHONE3", "PHONE4"}) EXPECT_FALSE(filed(gone)) << gone;
    EXPECT_TRUE(filed("PHONE2"));
    EXPECT_TRUE(filed("DESK9"));
    EXPECT_TRUE(enginetest::logged("Checking MOBILEAPP_CLEANUP_AFTER 5, deleted 3"));
    EXPECT_TRUE(present("/home/tollgar/log/mobileapp_cleanup.log"));
}

class VoiceCleanups : public CommandsTest {
  protected:
    std::string extra_config() override {
        return "PRETRANSLATED_MESSAGES_DELETE_AFTER 10\nUNREAD_VOICE_MAIL_DELETE_AFTER 7\n";
    }
    static int voice(unsigned char owner_kind, long age_days, const std::string& file,
                     int references = 1, int shared = 0) {
        _voice* v = db_voice_record();
        std::memset(v, 0, sizeof *v);
        std::memcpy(v->res_id, db_system_code, 4);
        v->dvc_owner_kind = owner_kind;
        v->dvc_state = 1;
        days_ago(v->dvc_id, age_days);
        v->dvc_references = references;
        v->dvc_shared = shared;
        string_copy_max(v->dvc_directory, file.c_str(), sizeof v->dvc_directory);
        return db_voice_add() > 0 ? db_voice_getcur() : 0;
    }
    static bool exists_voice(int r) { return db_voice_setcur(r) == r; }
};

TEST_F(VoiceCleanups, OldPretranslatedMessagesGoWithTheirFiles) {
    const std::string old_file = "/home/tollgar/record/old.wav", new_file = "/home/tollgar/record/new.wav";
    touch(old_file);
    touch(new_file);
    const int old_one = voice('E', 20, old_file);
    const int new_one = voice('E', 2, new_file);
    const int mail = voice(1, 20, "/home/tollgar/record/mail.wav");
    long next = 0;
    banner_cleanup_pretranslated_messages(next);
    EXPECT_FALSE(exists_voice(old_one));
    EXPECT_FALSE(present(old_file));
    EXPECT_TRUE(exists_voice(new_one));
    EXPECT_TRUE(present(new_file));
    EXPECT_TRUE(exists_voice(mail));
    EXPECT_TRUE(enginetest::logged("Cleanup pretranslated message"));
}

TEST_F(VoiceCleanups, UnheardVoiceMailReleasesItsSharedRecording) {
    const int shared = voice(9, 0, "/home/tollgar/record/shared.wav", 2);
    const int first = voice(1, 10, "", 1, shared);
    const int second = voice(1, 10, "", 1, shared);
    const int young = voice(1, 1, "", 1, shared);
    const int orphan = voice(1, 10, "", 1, 99999);
    long next = 0;
    banner_cleanup_voice_mail(next);
    for (int r : {first, second, orphan}) EXPECT_FALSE(exists_voice(r)) << r;
    EXPECT_TRUE(exists_voice(young));
    EXPECT_FALSE(exists_voice(shared));  // two references, both released
    EXPECT_TRUE(enginetest::logged("setcur in unread voicemail delete 99999"));
    EXPECT_TRUE(enginetest::logged("Checking UNREAD_VOICE_MAIL_DELETE_AFTER 7 deleted 3"));
}

}  // namespace
}  // namespace commandstest
