// The voice-message table and the voice files: translation of stored names
// and records into local paths, the recording directories, shared
// recordings, the removal and renaming of a user's recordings, the adders,
// the media text of a message and the phone channels.
#include <string>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/core/table_services.h"
#include "foundation/company.h"
#include "tests/database/voice_tables_fixture.h"

namespace {

using voicetest::kConfig;
using voicetest::kNow;
using voicetest::text;

class VoiceTest : public voicetest::VoiceTablesTest {
  protected:
    static std::string translate(const char* stored) {
        char out[200] = "?";
        const int r = VoiceTranslateFileName(out, sizeof out, stored, 6000);
        return r == 0 ? std::string(out) : "error " + std::to_string(r);
    }
    // Reopens the voice table after a configuration change.
    static void reopen(const std::string& config_text) {
        config(config_text);
        db_voice_close();
        ASSERT_EQ(db_voice_init(), 0);
    }
};

TEST_F(VoiceTest, StoredPathsAreTakenFromTheirRecordFolderUnderHome) {
    config(std::string(kConfig) + "HOME /q\n");
    struct Case {
        const char* stored;
        const char* local;
    };
    const Case cases[] = {
        {"/home/tollgar/record/lf.12.34.wav", "/q/record/lf.12.34.wav"},
        {"C:\\tollgar\\record\\greet\\gr.1001.zad", "/q/record/greet/gr.1001.zad"},
        {"record/lf.1.2.vox   ", "/q/record/lf.1.2.vox"},
        // A ".." component would leave home's record folder.
        {"/home/tollgar/record/../../etc/passwd", "error -1"},
        {"record/..", "error -1"},
        {"record/a..b.wav", "/q/record/a..b.wav"},
    };
    for (const Case& c : cases) EXPECT_EQ(translate(c.stored), c.local) << c.stored;
    config(std::string(kConfig) + "HOME /q/\n");
    EXPECT_EQ(translate("/home/tollgar/record/lf.12.34.wav"), "/q/record/lf.12.34.wav");
}

TEST_F(VoiceTest, RecordsGiveTheirFileUnderTheirDirectory) {
    struct Case {
        int owner_kind, record_kind;
        const char* file;
        const char* id;
        const char* directory;
        const char* local;
    };
    const std::string multimedia =
        std::string("/tollgar/public_html/multimedia") + TimeShareGetSlashName();
    const std::string media = "/srv" + multimedia + "/clip.mp3";
    const std::string mp3 = "/home" + multimedia + "/mp3.12.34.mp3";
    const Case cases[] = {
        {10, 2, "", "         34", "/home", "/home/tollgar/record/lf.12.34.wav"},
        {11, 1, "", "         34", "/home", "/home/tollgar/record/lf.12.34.vox"},
        {10, 3, "", "         34", "/home", "/home/tollgar/record/lf.12.34.gsm"},
        {10, 4, "", "         34", "/home", "/home/tollgar/record/lf.12.34"},
        {10, 6, "", "         34", "/home", mp3.c_str()},
        // Only leading blanks are skipped: an id's trailing blanks stay inside.
        {10, 2, "", "34         ", "/home", "/home/tollgar/record/lf.12.34         .wav"},
        {3, 2, "gr.1001.zad", "", "/home/tollgar", "/home/tollgar/record/gr.1001.zad"},
        {3, 2, "gr.1001.zad", "", "/home/", "/home/tollgar/record/gr.1001.zad"},
        {51, 6, "clip.mp3", "", "/srv", media.c_str()},
        {4, 2, "", "", "/home", "/home/tollgar/record/"},
        // A record's file name that is not one plain component gives no path.
        {3, 2, "../../etc/passwd", "", "/home", "error -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        add_voice(c.owner_kind, c.record_kind, "1001", c.file, c.directory, 1, 0, 12, c.id);
        EXPECT_EQ(translate(text(db_voice_record()->dvc_directory).c_str()), c.local);
    }
}

TEST_F(VoiceTest, RecordingDisks) {
    struct Case {
        const char* value;
        int count;
        const char* disks[4];
    };
    const Case cases[] = {
        {"/d1,/d2;d3 0 /d5", 4, {"/d1", "/d2", "/d3", ""}},
        // A "0" inside a path is a character of it.
        {"/disk0 /disk10:/x", 3, {"/disk0", "/disk10", "/x", ""}},
        {"  a b c d e", 4, {"/a", "/b", "/c", "/d"}},
        {"0", 1, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        reopen(std::string("RECORDDISKS ") + c.value + "\n" + kConfig);
        EXPECT_EQ(voice_load_record_disks(), c.count);
        for (int i = 0; i < 4; ++i) EXPECT_STREQ(voice_record_disk(i), c.disks[i]) << i;
    }
    reopen(std::string(kConfig) + "HOME /h1\n");
    EXPECT_EQ(voice_load_record_disks(), 1);
    EXPECT_STREQ(voice_record_disk(0), "/h1");
    char out[200];
    voice_pick_record_disk(out, sizeof out);
    EXPECT_STREQ(out, "/h1");
    char path[260];
    EXPECT_STREQ(voice_format_message_file(path, "/home", "tollgar/record", "bann.name", 7, ".zad"),
                 "/home/tollgar/record/bann.name.7.zad");
}

TEST_F(VoiceTest, ASharedRecordingKeepsItsFileUntilBothVoiceMailsAreDeleted) {
    reopen("RECORDDIR tollgar/record\n" + std::string(kConfig));
    const std::string file = "/home/tollgar/record/lf.5.6.wav";
    make_file(file);
    const int shared = add_voice(13, 2, "", "lf.5.6.wav", "/home", 2);
    add_voice(1, 2, "1001", "lf.5.6.wav", "/home", 1, shared);
    add_voice(1, 2, "1002", "lf.5.6.wav", "/home", 1, shared);
    EXPECT_EQ(voice_count_user_messages(1, "1001"), 1);
    voice_delete_user_recordings("1001");
    EXPECT_EQ(voice_count_user_messages(1, "1001"), 0);
    EXPECT_TRUE(exists(file));
    ASSERT_GT(db_voice_setcur(shared), 0);
    EXPECT_EQ(db_voice_record()->dvc_references, 1);
    voice_delete_user_recordings("1002");
    EXPECT_EQ(voice_count_user_messages(1, "1002"), 0);
    EXPECT_FALSE(exists(file));
    EXPECT_EQ(db_voice_setcur(shared), 0);
}

TEST_F(VoiceTest, DeletingAUsersRecordingsTakesGreetingsNamesAndTheirFiles) {
    reopen("RECORDDIR tollgar/record\n" + std::string(kConfig));
    for (const char* f : {"gr.1001.zad", "name.1001.zad", "dist.1001.zad", "gr.1002.zad"})
        make_file(std::string("/home/tollgar/record/") + f);
    add_voice(3, 2, "1001", "gr.1001.zad");
    add_voice(4, 2, "1001", "name.1001.zad");
    add_voice(5, 2, "1001", "dist.1001.zad");
    add_voice(3, 2, "1002", "gr.1002.zad");
    add_voice(5, 2, "1001", "../../tollgar.cfg");  // its file is not touched
    voice_delete_user_recordings("1001");
    for (int kind : {3, 4, 5}) EXPECT_EQ(voice_find_user_record(kind, "1001"), 0) << kind;
    for (const char* f : {"gr.1001.zad", "name.1001.zad", "dist.1001.zad"})
        EXPECT_FALSE(exists(std::string("/home/tollgar/record/") + f)) << f;
    EXPECT_TRUE(exists("/home/tollgar/record/gr.1002.zad"));
    EXPECT_GT(voice_find_user_record(3, "1002"), 0);
    EXPECT_TRUE(exists("/home/tollgar/tollgar.cfg"));
    EXPECT_TRUE(logged("voice_delete_user_recordings() not a plain file name: ../../tollgar.cfg"));
    // Without RECORDDIR nothing is removed.
    std::string without(kConfig);
    without.erase(without.find("RECORDDIR"),
                  std::string("RECORDDIR /home/tollgar/record\n").size());
    reopen(without);
    voice_delete_user_recordings("1002");
    EXPECT_TRUE(exists("/home/tollgar/record/gr.1002.zad"));
    EXPECT_GT(voice_find_user_record(3, "1002"), 0);
}

TEST_F(VoiceTest, RenamingAUserMovesGreetingFilesToTheNewPin) {
    const std::string dir = "/home/tollgar/record";
    make_file(dir + "/gr.1001.zad", "hello");
    add_voice(3, 2, "1001", "gr.1001.zad");
    add_voice(1, 2, "1001", "lf.7.8.wav");
    add_voice(1, 2, "1003", "lf.9.9.wav");
    EXPECT_EQ(VoiceRenameUserRecordings("1001", "2002"), 1);
    EXPECT_FALSE(exists(dir + "/gr.1001.zad"));
    EXPECT_EQ(read_file(dir + "/gr.2002.zad"), "hello");
    ASSERT_GT(voice_find_user_record(3, "2002"), 0);
    EXPECT_EQ(text(db_voice_record()->dvc_file_name), "gr.2002.zad");
    ASSERT_GT(voice_find_user_record(1, "2002"), 0);
    EXPECT_EQ(text(db_voice_record()->dvc_file_name), "lf.7.8.wav");
    EXPECT_EQ(voice_find_user_record(1, "1001"), 0);
    EXPECT_GT(voice_find_user_record(1, "1003"), 0);
    // The same user after the cut at the first blank: nothing to do.
    EXPECT_EQ(VoiceRenameUserRecordings("2002", "2002 old"), 0);
    EXPECT_EQ(VoiceRenameUserRecordings("2002", "2002"), 0);
    // A new PIN that is no plain name moves the records but no file.
    EXPECT_EQ(VoiceRenameUserRecordings("2002", "../x"), 1);
    EXPECT_TRUE(exists(dir + "/gr.2002.zad"));
}

// A rename the table refuses at any of its calls leaves each greeting
// reachable: the file is at the name its record gives, under the old PIN or
// the new one, never moved away from a record that still names the old.
TEST_F(VoiceTest, ARenameTheTableRefusesLeavesEveryGreetingAtItsRecordsName) {
    const std::string dir = "/home/tollgar/record";
    bool whole = false;
    for (int skip = 0; !whole && skip < 40; ++skip) {
        SCOPED_TRACE("calls before the failure: " + std::to_string(skip));
        const std::string from = "10" + std::to_string(10 + skip);
        const std::string to = "20" + std::to_string(10 + skip);
        make_file(dir + "/gr." + from + ".zad", "hello " + from);
        add_voice(3, 2, from.c_str(), ("gr." + from + ".zad").c_str());
        isam_sqlite_inject_error_on("VOIC", ISAM_ERR_IO, 1, skip);
        VoiceRenameUserRecordings(from.c_str(), to.c_str());
        whole = isam_sqlite_injection_pending() != 0;
        isam_sqlite_inject_error_on("VOIC", 0, 0);
        const bool renamed = voice_find_user_record(3, to.c_str()) > 0;
        ASSERT_TRUE(renamed || voice_find_user_record(3, from.c_str()) > 0);
        const std::string file = text(db_voice_record()->dvc_file_name);
        EXPECT_EQ(file, "gr." + (renamed ? to : from) + ".zad");
        EXPECT_EQ(read_file(dir + "/" + file), "hello " + from);
    }
    EXPECT_TRUE(whole) << "the sweep did not reach the rename's end";
}

TEST_F(VoiceTest, ReferenceCountingAndTheFilesOfRecords) {
    make_file("/home/tollgar/record/gr.1001.zad");
    add_voice(3, 2, "1001", "gr.1001.zad", "/home", 2);
    const int r = db_voice_getcur();
    EXPECT_EQ(voice_mail_delete_with_file(), 0);  // one reference left: rewritten
    ASSERT_GT(db_voice_setcur(r), 0);
    EXPECT_EQ(db_voice_record()->dvc_references, 1);
    EXPECT_EQ(voice_mail_delete_with_file(), 0);
    EXPECT_EQ(db_voice_setcur(r), 0);
    EXPECT_FALSE(exists("/home/tollgar/record/gr.1001.zad"));
    // Voice mail keeps its file; a missing file is an error.
    add_voice(1, 2, "1001", "lf.1.1.wav");
    EXPECT_EQ(voice_mail_delete_with_file(), -1);
    add_voice(4, 2, "1001", "name.1001.zad");
    EXPECT_EQ(voice_mail_delete_with_file(), -1);
    EXPECT_TRUE(
        logged("voice_mail_delete_with_file() error 2 deleting file "
               "/home/tollgar/record/name.1001.zad"));
    // A note's file is named by its PINs and id.
    const std::string note = std::string("/home/tollgar/record/usernote") + TimeShareGetDotName() +
                             ".1002.1001." + std::to_string(kNow) + ".txt";
    make_file(note);
    add_voice(61, 4, "1001", "", "/home", 1, 0, 0, std::to_string(kNow).c_str());
    string_copy_pad(db_voice_record()->dvc_pin2, "1002", 11);
    EXPECT_EQ(voice_mail_delete_with_file(), 0);
    EXPECT_FALSE(exists(note));
}

TEST_F(VoiceTest, ReleaseForMessage) {
    reopen("RECORDDIR tollgar/record\n" + std::string(kConfig));
    make_file("/home/tollgar/record/msg.wav");
    const int shared = add_voice(13, 2, "", "msg.wav", "/home", 1);
    const int own = add_voice(10, 2, "1001", "", "/home", 1, shared);
    add_message("1001");
    db_bann_record()->dbn_voice_record = own;
    db_bann_write();
    EXPECT_EQ(db_voice_release_for_message(), 1);
    EXPECT_EQ(db_bann_record()->dbn_voice_record, 0);
    EXPECT_EQ(db_voice_setcur(own), 0);
    EXPECT_EQ(db_voice_setcur(shared), 0);
    EXPECT_FALSE(exists("/home/tollgar/record/msg.wav"));
    EXPECT_EQ(db_voice_release_for_message(), 0);  // nothing left to release
    db_bann_record()->dbn_voice_record = 9999;
    EXPECT_EQ(db_voice_release_for_message(), 0);
    EXPECT_EQ(db_bann_record()->dbn_voice_record, 0);
}

// A release the table refuses at any of its calls reports no success it
// did not make, and a recording's file goes only with its last record: a
// record that stays names a file that is there.
TEST_F(VoiceTest, AReleaseTheTableRefusesKeepsTheFileOfEveryRecordLeft) {
    reopen("RECORDDIR tollgar/record\n" + std::string(kConfig));
    const std::string dir = "/home/tollgar/record";
    for (int references : {2, 1}) {
        bool whole = false;
        for (int skip = 0; !whole && skip < 20; ++skip) {
            SCOPED_TRACE(std::to_string(references) +
                         " references, calls before the failure: " + std::to_string(skip));
            const std::string file = "gr.3" + std::to_string(references * 100 + skip) + ".zad";
            make_file(dir + "/" + file, "hello");
            const int r = add_voice(3, 2, "1001", file.c_str(), "/home", references);
            isam_sqlite_inject_error_on("VOIC", ISAM_ERR_IO, 1, skip);
            const int result = voice_mail_delete_with_file();
            whole = isam_sqlite_injection_pending() != 0;
            isam_sqlite_inject_error_on("VOIC", 0, 0);
            const bool kept = db_voice_setcur(r) > 0;
            if (kept) {
                EXPECT_EQ(read_file(dir + "/" + file), "hello");
            }
            if (result == 0 && references == 2) {
                ASSERT_TRUE(kept);
                EXPECT_EQ(db_voice_record()->dvc_references, 1);
            }
            if (result == 0 && references == 1) {
                EXPECT_FALSE(kept || exists(dir + "/" + file));
            }
            if (kept) db_voice_delete();
        }
        EXPECT_TRUE(whole) << "the sweep did not reach the release's end";
    }
    // A message's shared recording, released with the message's record.
    bool whole = false;
    for (int skip = 0; !whole && skip < 20; ++skip) {
        SCOPED_TRACE("a message's recording, calls before the failure: " + std::to_string(skip));
        const std::string file = "msg" + std::to_string(skip) + ".wav";
        make_file(dir + "/" + file, "hello");
        const int shared = add_voice(13, 2, "", file.c_str(), "/home", 1);
        const int own = add_voice(10, 2, "1001", "", "/home", 1, shared);
        add_message("1001");
        db_bann_record()->dbn_voice_record = own;
        db_bann_write();
        isam_sqlite_inject_error_on("VOIC", ISAM_ERR_IO, 1, skip);
        db_voice_release_for_message();
        whole = isam_sqlite_injection_pending() != 0;
        isam_sqlite_inject_error_on("VOIC", 0, 0);
        if (db_voice_setcur(shared) > 0) {
            EXPECT_EQ(read_file(dir + "/" + file), "hello");
            db_voice_delete();
        }
        if (db_voice_setcur(own) > 0) db_voice_delete();
    }
    EXPECT_TRUE(whole) << "the sweep did not reach the release's end";
}

TEST_F(VoiceTest, AddersLookUpsAndPrompts) {
    struct Case {
        int message_type, record_kind;
    };
    for (const Case c : {Case{1, 1}, Case{100, 3}, Case{6, 6}, Case{2, 2}, Case{0, 2}}) {
        ASSERT_GT(voice_add_recording("/home", "", "  42", " 1384467200", 10, c.message_type,
                                      "f.wav", "1001", "1002", "a note"),
                  0);
        EXPECT_EQ(db_voice_record()->dvc_record_kind, c.record_kind) << c.message_type;
        EXPECT_EQ(db_voice_find_for_record(10, c.record_kind, "42", " 1384467200"), 1);
    }
    const _voice& v = *db_voice_record();
    EXPECT_EQ(std::string(v.dvc_related), "         42");
    EXPECT_EQ(v.dvc_references, 1);
    EXPECT_EQ(v.dvc_state, 1);
    EXPECT_EQ(tables::number(v.dvc_sort), 1999999999 - 1384467200);
    EXPECT_EQ(text(v.dvc_pin3), "");
    EXPECT_EQ(text(v.dvc_description), "a note");
    EXPECT_EQ(db_voice_find_for_record(10, 2, "42", "other"), 0);
    EXPECT_EQ(db_voice_find_for_recno(10, 2, 42), 1);
    EXPECT_EQ(db_voice_find_for_recno(10, 2, 43), 0);

    EXPECT_GT(voice_add_message_recording(7, "/home", "m.wav", "1001"), 0);
    EXPECT_EQ(voice_add_message_recording(7, "/home", "m2.wav", "1001"), 0);  // exists already
    EXPECT_GT(voice_add_kind_d_record("/home", "8", "1001"), 0);
    EXPECT_EQ(db_voice_record()->dvc_owner_kind, 68);
    EXPECT_GT(voice_add_kind_e_record("/home", "8", "1001"), 0);
    EXPECT_EQ(db_voice_record()->dvc_owner_kind, 69);
    EXPECT_EQ(db_voice_find_for_recno(69, 4, 8), 1);
    EXPECT_EQ(tables::number(db_voice_record()->dvc_id), kNow);

    for (int kind : {32, 36, 40, 41}) add_voice(kind, 2, "1001", "p.wav");
    voice_delete_user_prompts("1001");
    for (int kind : {32, 36, 40}) EXPECT_EQ(voice_find_user_record(kind, "1001"), 0) << kind;
    EXPECT_GT(voice_find_user_record(41, "1001"), 0);
    add_voice(1, 2, "1001", "a.wav", "/home", 1, 0, 0, "         34", 2);
    add_voice(1, 2, "1001", "b.wav", "/home", 1, 0, 0, "         35", 2);
    add_voice(1, 2, "1001", "c.wav");
    EXPECT_EQ(voice_count_user_messages(2, "1001"), 2);
    EXPECT_EQ(voice_count_user_messages(1, "1001"), 1);
}

TEST_F(VoiceTest, StaffRecordingAvailableOnlyWithAFile) {
    add_voice(19, 4, "", "rec.wav", "/home", 1, 0, 5);
    EXPECT_EQ(staff_recording_available(5), 0);  // no file
    make_file("/home/tollgar/record/rec.wav");
    EXPECT_EQ(staff_recording_available(5), 1);
    EXPECT_EQ(staff_recording_available(6), 0);
}

TEST_F(VoiceTest, MessageTextBecomesAMediaTextRecord) {
    const int message = add_message("1001");
    make_file("/home/tollgar/public_html/multimedia/old.txt");
    VoiceSaveMessageText("Evacuate the east wing");
    const std::string path = std::string("/home/tollgar/public_html/multimedia/") +
                             TimeShareGetNameSlash() + std::to_string(kNow) + "." +
                             std::to_string(message);
    EXPECT_EQ(read_file(path), "Evacuate the east wing");
    ASSERT_EQ(db_voice_find_for_recno(51, 5, message), 1);
    const int first = db_voice_getcur();
    EXPECT_EQ(text(db_voice_record()->dvc_file_name), "FIRE DRILL");
    EXPECT_EQ(text(db_voice_record()->dvc_directory), path);
    // With a media record found (and left current) the old one is replaced.
    table_services s{};
    s.find_media_record = [](long record, const char*) -> long {
        return db_voice_find_for_recno(51, 5, record) ? db_voice_getcur() : 0;
    };
    db_register_table_services(&s);
    ASSERT_GT(db_bann_setcur(message), 0);
    VoiceSaveMessageText("All clear");
    EXPECT_EQ(db_voice_setcur(first), 0);
    EXPECT_EQ(db_voice_find_for_recno(51, 5, message), 1);
}

TEST_F(VoiceTest, PhoneChannels) {
    add({.kind = "DIRECTLINE",
         .node = "N1",
         .port = "07",
         .deviceid = "L7",
         .epage = "SIP/desk7",
         .phone = "201"});
    add({.kind = "DIRECTLINE", .node = "N1", .port = "08", .deviceid = "L8", .phone = "202"});
    const int other =
        add({.kind = "SIGN", .node = "N1", .port = "09", .deviceid = "S", .phone = "203"});
    char name[64] = "";
    EXPECT_EQ(VoiceFindPhoneChannel("~201", name, sizeof name, 0), 7);
    EXPECT_STREQ(name, "SIP/desk7");
    EXPECT_EQ(VoiceFindPhoneChannel("202", name, sizeof name, 0), 8);
    EXPECT_STREQ(name, "DAHDI/8");
    EXPECT_EQ(VoiceFindPhoneChannel("203", name, sizeof name, 0), 0);
    EXPECT_EQ(VoiceFindPhoneChannel("203", name, sizeof name, other), 0);
    EXPECT_EQ(VoiceFindPhoneChannel("299", nullptr, 0, 0), 0);
    // With ZAPBASE the channel is the port's distance from it.
    reopen("ZAPBASE 100\n" + std::string(kConfig));
    EXPECT_EQ(VoiceFindPhoneChannel("!102", name, sizeof name, 0), 3);
    EXPECT_STREQ(name, "DAHDI/3");
    EXPECT_EQ(VoiceFindPhoneChannel("104", name, sizeof name, 0), 0);
    EXPECT_EQ(VoiceFindPhoneChannel("201", name, sizeof name, 0), 0);
}

TEST(VoiceText, SmallRoutines) {
    char text[64] = "call the front desk   ";
    voice_drop_last_word(text, sizeof text);
    EXPECT_STREQ(text, "call the front");
    char one[16] = "word";
    voice_drop_last_word(one, sizeof one);
    EXPECT_STREQ(one, "");
    char path[64] = "/home/tollgar/tollgar/record/x.wav";
    voice_fix_doubled_home(path);
    EXPECT_STREQ(path, "/home/tollgar/record/x.wav");
    char single[64] = "/home/tollgar/record/x.wav";
    voice_fix_doubled_home(single);
    EXPECT_STREQ(single, "/home/tollgar/record/x.wav");
    char blanks[32] = "a b  c";
    voice_blanks_to_underscores(blanks);
    EXPECT_STREQ(blanks, "a_b__c");
    EXPECT_STREQ(voice_session_id("given", 1), "given");
    EXPECT_STREQ(voice_session_id("0123456789abcdefXYZ", 0), "0123456789abcde");
    EXPECT_STREQ(voice_session_id("given", 1), "0123456789abcde");
}

}  // namespace
