// Tests of the message editing form over a real message table: defaults
// from the configuration, the store of an untouched form, '#' PIN
// variables, pages and schedules, seconds kept only for members of the
// system's list, the load of option bytes as letters, the display-mode
// table and the position names.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "messages/message_form.h"
#include "tests/messages/message_flow_fixture.h"

namespace {

using flowtest::MessageFlowTest;
using flowtest::text;

class MessageFormTest : public MessageFlowTest {
  protected:
    void configure(const std::string& extra) {
        dbtest::root().write("home/tollgar/tollgar.cfg", std::string(flowtest::kConfig) + extra);
        config_reset_home();
    }
    static uint8_t byte(int offset) {
        return reinterpret_cast<const uint8_t*>(db_bann_record())[offset];
    }
    static char* image_text(int offset) {
        return reinterpret_cast<char*>(&banner_message_form().image) + offset;
    }
};

TEST_F(MessageFormTest, DefaultsAndTheStoreOfAnUntouchedForm) {
    configure("DEFAULT_PRIORITY 3\n");
    BannerMessageFormDefaults();
    message_form& f = banner_message_form();
    EXPECT_EQ(f.priority, 3);
    EXPECT_EQ(f.later_priority, 3);
    EXPECT_EQ(f.duration.hours + f.duration.minutes + f.duration.seconds, 0);
    EXPECT_EQ(f.later_priority_time.hours + f.later_priority_time.minutes, 0);
    std::memset(db_bann_record(), 0, sizeof(_bann));
    string_copy_pad(image_text(9), "TEST", 31);
    string_copy_pad(image_text(141), "FIRE", 31);
    EXPECT_EQ(BannerMessageFormStore(0, 0, 0), 1);
    struct Row {
        int offset;
        uint8_t value;
    } rows[] = {{282, 'Y'},  {1348, 'Y'}, {1436, 'Y'}, {2414, 'Y'}, {1171, 1},   {2413, 1},
                {2542, 1},   {2640, 1},   {2659, 1},   {2662, 1},   {2663, 1},   {267, '2'},
                {1154, '2'}, {2468, '2'}, {2543, '1'}, {268, '0'},  {73, 'N'},   {2631, 'N'},
                {1448, 'N'}, {280, 1},    {1440, 'K'}, {2664, 'T'}, {2668, '0'}, {1352, 0}};
    for (const Row& r : rows) EXPECT_EQ(byte(r.offset), r.value) << r.offset;
    const _bann* b = db_bann_record();
    EXPECT_EQ(text(b->dbn_code_276), "RT");
    EXPECT_EQ(text(b->dbn_kind), "LF");
    EXPECT_EQ(text(b->dbn_status), "NOTACTIVE");
    EXPECT_EQ(std::string(b->dbn_sound_options, 4), "NONE");
    EXPECT_EQ(b->dbn_limit_1196, 3);
    EXPECT_EQ(b->dbn_duration, 0);
    EXPECT_EQ(std::string(b->dbn_text2, 3), "GGG");
    EXPECT_EQ(std::string(b->dbn_attr1, 3), "NNN");
    EXPECT_EQ(text(b->dbn_name), "TEST");
    EXPECT_EQ(text(b->dbn_dial), "8378");  // the name on a telephone keypad

    configure("DEFAULT_DURATION 5400\n");
    BannerMessageFormDefaults();
    EXPECT_EQ(f.priority, 0);
    EXPECT_EQ(f.duration.hours, 1);
    EXPECT_EQ(f.duration.minutes, 30);
    EXPECT_EQ(f.later_priority_time.hours, 1);
    EXPECT_EQ(f.later_priority_time.minutes, 30);
}

TEST_F(MessageFormTest, APinVariablePagesAndSchedules) {
    BannerMessageFormDefaults();
    message_form& f = banner_message_form();
    string_copy_max(f.pin_variables[0], "#sender", 20);
    string_copy_pad(image_text(40), "lobby", 31);
    f.duration = {0, 10, 0};
    EXPECT_EQ(BannerMessageFormStore(0, 1, 0), 1);
    const _bann* b = db_bann_record();
    EXPECT_EQ(std::string(b->dbn_pin), ">         ");
    EXPECT_STREQ(message_options().sendto_var, "#sender");
    EXPECT_EQ(text(b->dbn_sign_group), "LOBBY");
    EXPECT_EQ(b->dbn_duration, 600);
    EXPECT_EQ(b->dbn_num_1204, 600);  // equal priorities: the whole duration
    EXPECT_EQ(std::string(b->dbn_launch_dtsec), std::string(b->dbn_created_dtsec));

    EXPECT_EQ(BannerMessageFormStore(0, 0, 1), 1);  // a page
    EXPECT_EQ(text(b->dbn_kind), "PG");
    EXPECT_EQ(text(b->dbn_sign_group), "NO SIGNS");
    EXPECT_EQ(std::string(b->dbn_text2_more, 69), std::string(69, 'G'));
    EXPECT_EQ(std::string(b->dbn_attr1_more, 69), std::string(69, 'N'));

    BannerMessageFormDefaults();
    string_copy_max(image_text(6), "SC", 3);
    f.duration = {2, 0, 0};
    BannerMessageFormStore(0, 0, 0);
    EXPECT_EQ(b->dbn_duration, 0);  // a schedule has no duration
}

TEST_F(MessageFormTest, SecondsAreKeptOnlyForTheSystemsList) {
    add_header({"SYSTEM LIST", 8});
    add_person("SYSTEM LIST", "B1", 1);
    dbtest::fill(db_syspa_record()->member_list, "SYSTEM LIST");
    BannerMessageFormDefaults();
    message_form& f = banner_message_form();
    f.duration = {1, 30, 20};
    BannerMessageFormStore(0, 0, 0);
    EXPECT_EQ(db_bann_record()->dbn_duration, 5400);
    std::strcpy(acting_user.pin, "B1        ");
    BannerMessageFormStore(0, 0, 0);
    EXPECT_EQ(db_bann_record()->dbn_duration, 5420);
    db_bann_record()->dbn_duration = 5420;
    BannerMessageFormLoad();
    EXPECT_EQ(f.duration.seconds, 20);
}

TEST_F(MessageFormTest, LoadShowsOptionBytesAsLetters) {
    message_fields m;
    m.name = "LOADED";
    add_record(m);
    _bann* b = db_bann_record();
    b->dbn_opt_73[0] = '4';
    b->dbn_opt_73[1] = 0;
    string_copy_max(b->dbn_activation_control, "plain", 20);
    string_copy_max(b->dbn_activation_value, "some text", 51);
    std::memset(b->dbn_sound_options, ' ', 7);
    b->dbn_sound_options[7] = 0;
    b->dbn_display_code = 27;
    b->dbn_limit_1196 = 7;
    db_bann_write();
    BannerMessageFormLoad();
    message_form& f = banner_message_form();
    EXPECT_EQ(f.option[73], 'D');
    EXPECT_EQ(f.option[74], 'N');
    EXPECT_STREQ(image_text(1132), "");
    EXPECT_STREQ(image_text(1460), "");
    EXPECT_STREQ(image_text(1336), "NONE");
    EXPECT_EQ(BannerMessageFormMediaKind(), 27);
    EXPECT_EQ(f.priority, 7);
    EXPECT_EQ(text(*reinterpret_cast<char(*)[31]>(image_text(9))), "LOADED");
    string_copy_max(b->dbn_activation_control, "#when", 20);
    db_bann_write();
    BannerMessageFormLoad();
    EXPECT_STREQ(image_text(1132), "#when");
    EXPECT_STREQ(image_text(1460), "some text");
}

// The fields the form reads and writes one by one reach the form from their
// own bytes and go back to them: speed, colour, position, the letter at 1438,
// the alternate-value flag, the audio codes, the interval numbers, the font
// code's low byte and the activation texts. Each holds a value its
// neighbours do not, so a neighbour read or written in its place shows.
TEST_F(MessageFormTest, LoadAndStoreCarryEachFieldFromAndToItsOwnBytes) {
    message_fields m;
    m.name = "\xC9VACUATION \xC9" "COLE NORD";
    add_record(m);
    _bann* b = db_bann_record();
    b->dbn_speed = 5;
    b->dbn_background = 'R';
    b->dbn_position = 2;
    b->dbn_opt_1438 = 'C';
    b->dbn_opt_1456[1] = 7;
    b->dbn_audio_opt[0] = 'A';
    b->dbn_audio_opt[1] = 'B';
    b->dbn_num_2536 = 1111;
    b->dbn_num_2632 = 2222;
    b->dbn_num_2636 = 3333;
    b->dbn_num_1164 = 0x1234;
    string_copy_max(b->dbn_activation_control, "#wing", 20);
    string_copy_max(b->dbn_activation_value, "WEST WING \xC9TAGE 2   ", 51);
    db_bann_write();
    BannerMessageFormLoad();
    message_form& f = banner_message_form();
    EXPECT_EQ(f.speed, 5);
    EXPECT_EQ(f.colour, 'R');
    EXPECT_STREQ(f.position, "BOTTOM");
    EXPECT_EQ(f.option[offsetof(_bann, dbn_opt_1438)], 'C');
    EXPECT_EQ(f.option[offsetof(_bann, dbn_opt_1456[1])], 7);
    EXPECT_EQ(f.image.dbn_num_2536, 1111);
    EXPECT_EQ(f.image.dbn_num_2632, 2222);
    EXPECT_EQ(f.image.dbn_num_2636, 3333);
    EXPECT_EQ(f.image.dbn_num_1164, 0x34);
    EXPECT_STREQ(f.image.dbn_activation_control, "#wing");

    std::memset(b, 0, sizeof *b);
    ASSERT_EQ(BannerMessageFormStore(0, 0, 0), 1);
    EXPECT_EQ(b->dbn_speed, 5);
    EXPECT_EQ(b->dbn_background, 'R');
    EXPECT_EQ(b->dbn_position, 2);
    EXPECT_EQ(b->dbn_opt_1438, 'C');
    EXPECT_EQ(b->dbn_opt_1456[1], 7);
    EXPECT_EQ(b->dbn_audio_opt[0], 'A');
    EXPECT_EQ(b->dbn_audio_opt[1], 'B');
    EXPECT_EQ(b->dbn_num_2536, 1111);
    EXPECT_EQ(b->dbn_num_2632, 2222);
    EXPECT_EQ(b->dbn_num_2636, 3333);
    EXPECT_EQ(b->dbn_num_1164, 0x34);
    EXPECT_STREQ(b->dbn_activation_control, "#wing");
    EXPECT_STREQ(b->dbn_activation_value, "WEST WING \xC9TAGE 2");
    EXPECT_EQ(text(b->dbn_name), "\xC9VACUATION \xC9" "COLE NORD");
}

TEST_F(MessageFormTest, ModesPositionsAndTimes) {
    EXPECT_STREQ(BannerDisplayModeCode("ZZ"), "RT");
    EXPECT_STREQ(BannerDisplayModeCode("WI"), "WI");
    EXPECT_EQ(BannerDisplayModeIndex("WI"), 15);
    EXPECT_EQ(BannerDisplayModeIndex("BO"), -1);  // a position, not a mode
    char position[8];
    EXPECT_STREQ(BannerPositionName(position, 0), "FILL  ");
    EXPECT_STREQ(position, "FILL  ");
    EXPECT_STREQ(BannerPositionName(nullptr, 3), "TOP   ");
    int h, m, s;
    BannerSecondsToTime(5420, &h, &m, &s, 0);
    EXPECT_EQ(h * 10000 + m * 100 + s, 13000);
    EXPECT_EQ(BannerTimeToSeconds(1, 30, 20, 1), 5420);
}

}  // namespace
