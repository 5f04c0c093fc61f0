// Tests of the message options file with real options files under a
// temporary root and real list and stream tables: the round trip of every
// key compared byte for byte, 1,000 floor-plan groups, duplicate floor
// plans, line ends in values, archive mode, the line-value reader, the CAP
// variables, the group adds and the registered services.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "database/tables/messages/stream.h"
#include "messages/list_rights.h"
#include "messages/message_options.h"
#include "messages/message_services.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"
#include "tests/messages/message_texts_fixture.h"

namespace {

using dbtest::fill;
using listtest::logged;
using texttest::MessageTextsTest;

std::string read_file(const std::string& relative) {
    std::ifstream in(dbtest::root().file(relative), std::ios::binary);
    if (!in) return "<none>";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class MessageOptionsTest : public MessageTextsTest {
  protected:
    void SetUp() override {
        MessageTextsTest::SetUp();
        std::memset(&message_options(), 0, sizeof(message_option_block));
        std::memset(&message_options_saved(), 0, sizeof(message_option_block));
        db_bann_set_archive_mode(0);
    }
    void TearDown() override {
        db_bann_set_archive_mode(0);
        db_register_table_services(nullptr);
        StreamSetHooks(nullptr);
        ListSetGroupNumberSinks(nullptr);
        MessageTextsTest::TearDown();
    }
    static std::string numbers(std::initializer_list<int> records) {
        std::string s;
        for (int r : records) s += " " + std::to_string(r) + ",";
        return s;
    }
};

// Every single key with a value of its own, in the file's order.
const char* const kSingleKeys[] = {"callerid=",
                                   "voicepassword=",
                                   "video_deviceid_caller=",
                                   "video_deviceid_callee=",
                                   "help_note_title=",
                                   "senders_note_title=",
                                   "recipients_note_title=",
                                   "audio_stream_deviceid=",
                                   "jump_directory=",
                                   "screen_template_destin_1=",
                                   "screen_template_destin_2=",
                                   "screen_template_destin_3=",
                                   "screen_template_destin_4=",
                                   "screen_template_destin_5=",
                                   "screen_template_destin_6=",
                                   "hyperlink=",
                                   "ga_default_locations=",
                                   "sendto_var=",
                                   "sendcc_var=",
                                   "send2cc_var=",
                                   "caller_var=",
                                   "callee_var=",
                                   "reply_directory=",
                                   "reply_msg_name=",
                                   "alt_reply_directory=",
                                   "confirm_launch_hint=",
                                   "cap_event=",
                                   "cap_event_code=",
                                   "cap_fips=",
                                   "cap_headline=",
                                   "cap_parameters=",
                                   "cap_description=",
                                   "cap_instruction=",
                                   "blackboard_template_id="};

char* field_for(message_option_block& b, const std::string& key) {
    struct row {
        const char* key;
        char* field;
    };
    const row rows[] = {
        {"callerid=", b.callerid},
        {"voicepassword=", b.voicepassword},
        {"video_deviceid_caller=", b.video_deviceid_caller},
        {"video_deviceid_callee=", b.video_deviceid_callee},
        {"help_note_title=", b.help_note_title},
        {"senders_note_title=", b.senders_note_title},
        {"recipients_note_title=", b.recipients_note_title},
        {"audio_stream_deviceid=", b.audio_stream_deviceid},
        {"jump_directory=", b.jump_directory},
        {"screen_template_destin_1=", b.screen_template_destin[0]},
        {"screen_template_destin_2=", b.screen_template_destin[1]},
        {"screen_template_destin_3=", b.screen_template_destin[2]},
        {"screen_template_destin_4=", b.screen_template_destin[3]},
        {"screen_template_destin_5=", b.screen_template_destin[4]},
        {"screen_template_destin_6=", b.screen_template_destin[5]},
        {"hyperlink=", b.hyperlink},
        {"ga_default_locations=", b.default_locations},
        {"sendto_var=", b.sendto_var},
        {"sendcc_var=", b.sendcc_var},
        {"send2cc_var=", b.send2cc_var},
        {"caller_var=", b.caller_var},
        {"callee_var=", b.callee_var},
        {"reply_directory=", b.reply_directory},
        {"reply_msg_name=", b.reply_msg_name},
        {"alt_reply_directory=", b.alt_reply_directory},
        {"confirm_launch_hint=", b.confirm_launch_hint},
        {"cap_event=", b.cap_event},
        {"cap_event_code=", b.cap_event_code},
        {"cap_fips=", b.cap_fips},
        {"cap_headline=", b.cap_headline},
        {"cap_parameters=", b.cap_parameters},
        {"cap_description=", b.cap_description},
        {"cap_instruction=", b.cap_instruction},
        {"blackboard_template_id=", b.blackboard_template_id},
    };
    for (const row& r : rows)
        if (key == r.key) return r.field;
    return nullptr;
}

TEST_F(MessageOptionsTest, EveryKeyRoundTripsByteForByte) {
    const int lobby = add_list({LIST_SIGN_GROUP, "LOBBY"});
    const int gym = add_list({LIST_SIGN_GROUP, "GYM"});
    const int bells = add_list({LIST_AUDIO_GROUP, "BELLS"});
    const int east = add_list({LIST_BUILDING_GROUP, "EAST"});
    const int map = add_list({LIST_FLOOR_PLAN_GROUP, "MAP ONE"});
    message_option_block& b = message_options();
    // A number naming a list of another kind, or no list, is dropped.
    string_copy_max(b.sign_numbers, numbers({lobby, bells, 999, gym}).c_str(), 2400);
    string_copy_max(b.audio_numbers, numbers({bells}).c_str(), 2400);
    string_copy_max(b.building_numbers, numbers({east}).c_str(), 2400);
    string_copy_max(b.floor_plan_numbers, numbers({map}).c_str(), 12000);
    std::string expected =
        "signgroup=LOBBY                         \nsigngroup=GYM                           \n"
        "audiogroup=BELLS                         \nbuildinggroup=EAST                          \n"
        "floorplangroup=MAP ONE                       \n";
    int i = 0;
    for (const char* key : kSingleKeys) {
        const std::string value = "v" + std::to_string(i++);
        string_copy_max(field_for(b, key), value.c_str(), 10);
        expected += std::string(key) + value + "\n";
    }
    EXPECT_EQ(BannerOptions(77, 0), 0);
    EXPECT_EQ(read_file("home/tollgar/record/message.77"), expected);
    struct stat st {};
    ASSERT_EQ(stat(dbtest::root().file("home/tollgar/record/message.77").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // it holds the voice password
    EXPECT_FALSE(logged("v1"));           // whose value is never logged

    std::memset(&b, 0, sizeof b);
    EXPECT_EQ(BannerOptions(77, 1), 1);
    EXPECT_EQ(std::string(b.sign_numbers), numbers({lobby, gym}));
    EXPECT_EQ(std::string(b.audio_numbers), numbers({bells}));
    EXPECT_EQ(b.sign_records[1], gym);
    EXPECT_EQ(b.floor_plan_records[0], map);
    EXPECT_EQ(trimmed(b.building_names[0], 31), "EAST");
    i = 0;
    for (const char* key : kSingleKeys)
        EXPECT_EQ(std::string(field_for(b, key)), "v" + std::to_string(i++)) << key;
    EXPECT_EQ(std::memcmp(&b, &message_options_saved(), sizeof b), 0);
    // The reply fields are read from the message's file, whatever the block held.
    std::memset(&b, 0, sizeof b);
    EXPECT_STREQ(BannerOptionsReplyDirectory(77), "v22");
    std::memset(&b, 0, sizeof b);
    EXPECT_STREQ(BannerOptionsReplyMessageName(77), "v23");
    EXPECT_STREQ(BannerOptionsAltReplyDirectory(77), "v24");

    // Write again: the same bytes.
    EXPECT_EQ(BannerOptions(77, 2), 0);
    EXPECT_EQ(read_file("home/tollgar/record/message.77"), expected);
    EXPECT_STREQ(BannerOptionsReplyMessageName(78), "");  // a message without options

    // Mode 3 deletes the file and clears the block; a missing file reads empty.
    EXPECT_EQ(BannerOptions(77, 3), 0);
    EXPECT_EQ(read_file("home/tollgar/record/message.77"), "<none>");
    EXPECT_EQ(BannerOptions(77, 1), 0);
    EXPECT_STREQ(b.callerid, "");
    EXPECT_EQ(BannerOptions(77, 5), 0);  // any other mode does nothing
}

TEST_F(MessageOptionsTest, LineEndsInAValueCannotAddAKey) {
    const int lobby = add_list({LIST_SIGN_GROUP, "LOBBY"});
    (void)lobby;
    message_option_block& b = message_options();
    string_copy_max(b.callerid, "555\nsigngroup=LOBBY\r", sizeof b.callerid);
    BannerOptions(78, 0);
    EXPECT_EQ(read_file("home/tollgar/record/message.78"), "callerid=555signgroup=LOBBY\n");
    BannerOptions(78, 1);
    EXPECT_STREQ(b.sign_numbers, "");
    EXPECT_EQ(b.sign_records[0], 0);
}

TEST_F(MessageOptionsTest, AThousandFloorPlansComeBackAndDuplicatesAreSkipped) {
    std::string list;
    for (int i = 0; i < OPTION_FLOOR_PLAN_SLOTS; ++i) {
        char name[31];
        std::snprintf(name, sizeof name, "PLAN %04d", i);
        list += numbers({add_list({LIST_FLOOR_PLAN_GROUP, name})});
    }
    message_option_block& b = message_options();
    string_copy_max(b.floor_plan_numbers, list.c_str(), sizeof b.floor_plan_numbers);
    BannerOptions(79, 0);
    std::memset(&b, 0, sizeof b);
    ASSERT_EQ(BannerOptions(79, 1), 1);
    EXPECT_EQ(std::string(b.floor_plan_numbers), list);
    EXPECT_EQ(trimmed(b.floor_plan_names[999], 31), "PLAN 0999");
    EXPECT_GT(b.floor_plan_records[999], 0);
    // An add and a rewrite keeps all of them.
    const int extra = add_list({LIST_FLOOR_PLAN_GROUP, "PLAN EXTRA"});
    BannerOptionsAddFloorPlanGroup(b.floor_plan_records[10], 79);  // already there: nothing
    BannerOptionsAddFloorPlanGroup(extra, 79);
    BannerOptions(79, 1);
    EXPECT_EQ(std::string(b.floor_plan_numbers), list);  // the 1,001st has no slot
    EXPECT_EQ(trimmed(b.floor_plan_names[999], 31), "PLAN 0999");

    // A floor plan named twice is written once, with the log line; a sign
    // group named twice is written twice.
    const int map = add_list({LIST_FLOOR_PLAN_GROUP, "MAP"});
    const int lobby = add_list({LIST_SIGN_GROUP, "LOBBY"});
    std::memset(&b, 0, sizeof b);
    string_copy_max(b.floor_plan_numbers, numbers({map, map}).c_str(), sizeof b.floor_plan_numbers);
    string_copy_max(b.sign_numbers, numbers({lobby, lobby}).c_str(), sizeof b.sign_numbers);
    BannerOptions(80, 0);
    EXPECT_EQ(read_file("home/tollgar/record/message.80"),
              "signgroup=LOBBY                         \nsigngroup=LOBBY                         \n"
              "floorplangroup=MAP                           \n");
    EXPECT_TRUE(
        logged("ERROR: BannerOptions(): Skipping saving map 'MAP                           ' "
               "to 'message.80' due to matching existing entry"));
}

TEST_F(MessageOptionsTest, ArchiveModeWritesAndDeletesNothing) {
    message_option_block& b = message_options();
    string_copy_max(b.callerid, "555", sizeof b.callerid);
    BannerOptions(81, 0);
    db_bann_set_archive_mode(1);
    string_copy_max(b.callerid, "666", sizeof b.callerid);
    BannerOptions(81, 0);
    EXPECT_EQ(read_file("home/tollgar/record/message.81"), "callerid=555\n");
    BannerOptions(81, 3);
    EXPECT_EQ(read_file("home/tollgar/record/message.81"), "callerid=555\n");
    EXPECT_STREQ(b.callerid, "666");
}

TEST(BannerOptionLineValue, NthLineOfAKey) {
    const char* text = "a=1\nxa=no\na=two words\nab=3\n";
    char value[20];
    EXPECT_STREQ(BannerOptionLineValue(1, text, "a=", value, sizeof value), "1");
    EXPECT_STREQ(BannerOptionLineValue(2, text, "a=", value, sizeof value), "two words");
    EXPECT_STREQ(BannerOptionLineValue(3, text, "a=", value, sizeof value), "");
    EXPECT_STREQ(BannerOptionLineValue(1, text, "ab=", value, sizeof value), "3");
    EXPECT_STREQ(BannerOptionLineValue(2, text, "a=", value, 4), "two");
    EXPECT_STREQ(BannerOptionLineValue(1, "A=1\n", "a=", value, sizeof value), "");
}

TEST_F(MessageOptionsTest, CapFieldsBecomeLaunchVariablesOnlyWithAllSevenOptions) {
    ASSERT_GT(add_message({"DIR", "ZX", "CAP"}), 0);
    _bann* bann = db_bann_record();
    message_option_block& b = message_options();
    string_copy_max(b.cap_event, "Flood", sizeof b.cap_event);
    string_copy_max(b.cap_headline, " starts blank", sizeof b.cap_headline);
    std::memcpy(bann->dbn_opt_2460, "1111110", 7);
    EXPECT_EQ(BannerLaunchCAPVariables(), 0);
    EXPECT_STREQ(VariableArrayValue(launch_variables(), "#cap_event"), "");
    std::memcpy(bann->dbn_opt_2460, "1111111", 7);
    EXPECT_EQ(BannerLaunchCAPVariables(), 1);
    EXPECT_STREQ(VariableArrayValue(launch_variables(), "#cap_event"), "Flood");
    EXPECT_STREQ(VariableArrayValue(launch_variables(), "#cap_headline"), "");
}

TEST_F(MessageOptionsTest, GroupAddsGoToTheSavedCopy) {
    const int lobby = add_list({LIST_SIGN_GROUP, "LOBBY"});
    const int east = add_list({LIST_BUILDING_GROUP, "EAST"});
    const int bells = add_list({LIST_AUDIO_GROUP, "BELLS"});
    add_list({LIST_SIGN_GROUP, "CHIMES"});  // a sign group is no audio group
    BannerOptionsAddSignGroup("LOBBY");
    BannerOptionsAddSignGroup("NOWHERE");
    BannerOptionsAddBuildingGroup("EAST");
    BannerOptionsAddAudioGroup("BELLS");
    BannerOptionsAddAudioGroup("CHIMES");
    const message_option_block& s = message_options_saved();
    EXPECT_EQ(std::string(s.sign_names[0]), "LOBBY" + std::string(25, ' '));
    EXPECT_EQ(s.sign_records[0], lobby);
    EXPECT_EQ(s.sign_records[1], 0);
    EXPECT_EQ(std::string(s.sign_numbers), numbers({lobby, 0}));
    EXPECT_EQ(s.building_records[0], 0);  // the building add keeps no number in its slot
    EXPECT_EQ(std::string(s.building_numbers), numbers({east}));
    EXPECT_EQ(std::string(s.audio_names[1]), "CHIMES" + std::string(24, ' '));
    EXPECT_EQ(s.audio_records[0], bells);
    EXPECT_EQ(s.audio_records[1], 0);
    EXPECT_EQ(std::string(s.audio_numbers), numbers({bells, 0}));
    EXPECT_STREQ(message_options().sign_numbers, "");
    EXPECT_STREQ(message_options().audio_numbers, "");

    // A kind whose 200 slots are taken adds nothing more.
    for (int i = 2; i < OPTION_GROUP_SLOTS; ++i) BannerOptionsAddAudioGroup("BELLS");
    const std::string full = s.audio_numbers;
    BannerOptionsAddAudioGroup("BELLS");
    EXPECT_EQ(std::string(s.audio_numbers), full);
    EXPECT_EQ(std::string(s.sign_numbers), numbers({lobby, 0}));
}

TEST_F(MessageOptionsTest, RegisteredBlockNoteTitlesAndGroupNumbers) {
    messages_register_table_services();
    streams_register_services();
    message_options_register_services();
    EXPECT_EQ(table_message_option_block(), static_cast<void*>(&message_options()));
    const int lobby = add_list({LIST_SIGN_GROUP, "LOBBY"});
    ASSERT_GT(add_message({"DIR", "ZX", "FIRE"}), 0);
    _bann* bann = db_bann_record();
    bann->dbn_stream = 42;
    fill(bann->dbn_stream_tag, "TAG42");
    EXPECT_GT(ListApplyGroupNumbers(numbers({lobby}).c_str(), 1), 0);
    EXPECT_EQ(std::string(message_options().sign_numbers), numbers({lobby}));

    string_copy_max(message_options().help_note_title, "Help for #city", 51);
    WriteNoteTitlesToStreamNumberData("TAG42", 42);
    char value[60];
    ASSERT_EQ(StreamGetVariableText(42, ">help_label", value, sizeof value), 1);
    EXPECT_EQ(trimmed(value, sizeof value), "Help for #city");

    // The help title names a variable: it becomes the value.
    define("#city", "#text20");
    launch_decode_set("#city", "#text20", "Boston", "");
    char title[60] = "";
    BannerNoteTitle(1, "default", title, sizeof title, "", 0);
    EXPECT_STREQ(title, "Help for Boston");
    BannerNoteTitle(2, "default", title, sizeof title, "", 0);
    EXPECT_STREQ(title, "default");
    char kept[60] = "mine";
    BannerNoteTitle(1, "default", kept, sizeof kept, kept, 1);
    EXPECT_STREQ(kept, "mine");
}

// One call registers every service of the message support; registering a
// module again (or in another order) keeps what the others registered, the
// archive of closed list members among them.
TEST_F(MessageOptionsTest, OneCallRegistersEveryServiceAndAgainKeepsThem) {
    messages_register_all();
    const auto all_there = [] {
        const table_services s = db_table_services();
        const stream_hooks h = StreamGetHooks();
        return s.list_user_may_use && s.stream_delete_records && s.message_option_block &&
               s.banner_respond_to_message && h.note_title && h.archive_finished;
    };
    EXPECT_TRUE(all_there());
    message_options_register_services();
    EXPECT_TRUE(all_there());
    StreamSetHooks(nullptr);
    db_register_table_services(nullptr);
    messages_register_message_services();
    messages_register_table_services();
    streams_register_services();
    EXPECT_TRUE(all_there());
}

TEST_F(MessageOptionsTest, ExtraGroupsBecomeStreamRecords) {
    const int own = add_list({LIST_SIGN_GROUP, "LOBBY"});
    const int extra = add_list({LIST_SIGN_GROUP, "GYM"});
    const int bells = add_list({LIST_AUDIO_GROUP, "BELLS"});
    ASSERT_GT(add_message({"DIR", "ZX", "FIRE"}), 0);
    _bann* bann = db_bann_record();
    fill(bann->dbn_sign_group, "LOBBY");
    bann->dbn_stream = 7;
    fill(bann->dbn_stream_tag, "TAG7");
    message_option_block& b = message_options();
    b.sign_records[0] = own;
    b.sign_records[1] = extra;
    b.audio_records[0] = bells;
    BannerWriteMultiAudioSignStreams();
    EXPECT_EQ(StreamFirstMultiAudioSignGroup(7, 0) + StreamNextMultiAudioSignGroup(7, 0),
              extra + bells);
    EXPECT_EQ(StreamNextMultiAudioSignGroup(7, 0), 0);
}

}  // namespace
