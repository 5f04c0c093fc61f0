// The event table: the voice-call kinds, the other adders and their due
// times, deletion by parent and by kind, the call stop that removes only a
// dial record of the work queue, the voice-mail log and the colour names.
#include <string>

#include "tests/database/voice_tables_fixture.h"

namespace {

using voicetest::kNow;
using voicetest::log_text;
using voicetest::text;

class EventTest : public voicetest::VoiceTablesTest {
  protected:
    static long due() { return tables::number(db_event_record()->dev_due); }
    static int kinds_stored(int kind) {
        int n = 0;
        for (int r = db_event_start_raw(); r > 0; r = db_event_next_raw())
            if (db_event_record()->dev_kind == kind) ++n;
        return n;
    }
};

TEST_F(EventTest, VoiceCallKindsSevenEightAndNine) {
    const int message = add_message("1001");
    const int call = add_wtc("DC");
    struct Case {
        int mode, no_retry, kind;
        const char* type;
    };
    // The first mode-1 call finds no kind 8 event yet; the second does.
    const Case cases[] = {
        {0, 0, 7, "A"}, {1, 0, 8, "I"}, {1, 0, 9, "J"}, {1, 1, 8, "I"}, {2, 0, 8, "I"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.no_retry);
        ASSERT_EQ(EventVoiceCallAdd(c.mode, "XYZW", 0, c.no_retry), 0);
        const _event& e = *db_event_record();
        EXPECT_EQ(e.dev_kind, c.kind);
        EXPECT_STREQ(e.dev_type, c.type);
        EXPECT_EQ(e.dev_selector, 1);
        EXPECT_EQ(tables::number(e.dev_parent), call);
        EXPECT_EQ(tables::number(e.dev_subject), message);
        EXPECT_EQ(std::string(e.dev_owner_pin), "1001      ");
        EXPECT_EQ(std::string(e.dev_code), "XYZ");
        EXPECT_EQ(std::string(e.dev_blank), " ");
        EXPECT_EQ(e.dev_limit_1, 11);
        EXPECT_EQ(e.dev_limit_2, 12);
        EXPECT_EQ(e.dev_number, 13);
        EXPECT_EQ(due(), kNow + 60);  // no system parameters: the redispatch default
        EXPECT_EQ(std::string(e.dev_start, 11), std::string(e.dev_due, 11));
    }
    ASSERT_EQ(EventVoiceCallAdd(0, "", 1, 0), 0);
    EXPECT_EQ(due(), kNow + 2);  // the short delay
    EXPECT_GT(EventFindVoiceCallOfMessage(message), 0);
    EXPECT_EQ(db_event_record()->dev_kind, 8);
    EXPECT_EQ(EventFindVoiceCallOfMessage(message + 1), 0);
}

TEST_F(EventTest, OtherAddersAndTheirDueTimes) {
    const int message = add_message("1001", "", 0);
    EXPECT_EQ(EventAudioIntervalAdd(45), 0);
    EXPECT_EQ(db_event_record()->dev_kind, 10);
    EXPECT_STREQ(db_event_record()->dev_type, "B");
    EXPECT_EQ(due(), kNow + 45);
    EXPECT_EQ(tables::number(db_event_record()->dev_parent), message);

    const int hard = add({.kind = "CAMERA", .node = "N1", .deviceid = "CAM1"});
    ASSERT_GT(hard, 0);
    ASSERT_GT(db_hard_setcur(hard), 0);
    // A message of duration 0: the recording ends after 300 seconds.
    const int camera = EventCameraCancelActiveRecord();
    EXPECT_GT(camera, 0);
    EXPECT_EQ(db_event_getcur(), camera);
    EXPECT_EQ(db_event_record()->dev_kind, 11);
    EXPECT_EQ(db_event_record()->dev_selector, 2);
    EXPECT_EQ(due(), kNow + 300);
    EXPECT_EQ(tables::number(db_event_record()->dev_subject), hard);
    db_bann_record()->dbn_duration = 90;
    EventCameraCancelActiveRecord();
    EXPECT_EQ(due(), kNow + 90);

    const int input = add_input("50", "", "B1", kNow);
    EXPECT_EQ(EventLocatorAdd(77), 0);
    EXPECT_EQ(db_event_record()->dev_kind, 17);
    EXPECT_STREQ(db_event_record()->dev_type, "L");
    EXPECT_EQ(due(), kNow + 4);
    EXPECT_EQ(tables::number(db_event_record()->dev_parent), 77);
    EXPECT_EQ(tables::number(db_event_record()->dev_subject), input);
    EXPECT_EQ(std::string(db_event_record()->dev_pin2), "          ");
}

TEST_F(EventTest, DeletionByParentIncludingTheBlankParent) {
    add_message("1001");
    EventLocatorAdd(0);  // a blank parent
    EventLocatorAdd(0);
    EventLocatorAdd(5);
    EventAudioIntervalAdd(10);  // parent: the message
    EXPECT_EQ(EventExistsForParent(0, "L"), 1);
    EXPECT_EQ(EventExistsForParent(5, "L"), 1);
    EXPECT_EQ(EventExistsForParent(6, "L"), 0);
    db_event_setkey(3);
    EXPECT_EQ(EventDeleteByParentRecord(0, "L"), 2);
    EXPECT_EQ(EventExistsForParent(0, "L"), 0);
    EXPECT_EQ(EventExistsForParent(5, "L"), 1);
    EXPECT_EQ(EventDeleteByParentRecord(5, "B"), 0);
    EXPECT_EQ(kinds_stored(10), 1);
}

TEST_F(EventTest, TheCallStopRemovesOnlyADialRecord) {
    struct Case {
        const char* command;  // of the call's work-queue record; "" when it is gone
        bool removed;
    };
    const Case cases[] = {{"DC", true}, {"DS", true}, {"VB", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        log_text().clear();
        const int message = add_message("1001");
        const int call = add_wtc(*c.command ? c.command : "DC");
        ASSERT_EQ(EventVoiceCallAdd(2, "ABC", 0, 0), 0);
        if (!*c.command) db_wtc_delete();
        const int other = add_wtc("DC");
        EventCheckStopPBXEventByParentRecord(message, "I");
        EXPECT_EQ(EventFindVoiceCallOfMessage(message), 0);  // the event always goes
        EXPECT_EQ(wtc_exists(call), *c.command && !c.removed);
        EXPECT_TRUE(wtc_exists(other));
        EXPECT_EQ(logged("EventCheckStopPBXEventByParentRecord() removing call from LAUNCHER   to "
                         "1001       for 5550100"),
                  c.removed);
    }
}

// The walk by parent stops the call of the message of the same number once
// it is done, also when it deleted nothing; for "B" it stops no call.
TEST_F(EventTest, DeletionByParentStopsTheCallForVoiceCallTypes) {
    add_wtc("VB");  // work-queue and message record numbers differ
    const int message = add_message("1001");
    const int call = add_wtc("DC");
    ASSERT_EQ(EventVoiceCallAdd(2, "ABC", 0, 0), 0);
    ASSERT_NE(call, message);
    EXPECT_EQ(EventDeleteByParentRecord(message, "B"), 0);
    EXPECT_GT(EventFindVoiceCallOfMessage(message), 0);
    EXPECT_TRUE(wtc_exists(call));
    EXPECT_EQ(EventDeleteByParentRecord(message, "I"), 0);
    EXPECT_EQ(EventFindVoiceCallOfMessage(message), 0);
    EXPECT_FALSE(wtc_exists(call));
}

TEST_F(EventTest, DeleteAllOfKindTakesBothSelectorsOfThisSystemOnly) {
    add_message("1001");
    for (int i = 0; i < 3; ++i) EventLocatorAdd(i);  // kind 17, selector 2
    db_event_record()->dev_selector = 1;
    db_event_record()->dev_due[10] = '9';
    db_event_add();            // kind 17, selector 1
    EventAudioIntervalAdd(5);  // kind 10
    std::memcpy(db_event_record()->res_id, "XYZ", 4);
    db_event_record()->dev_kind = 17;
    db_event_add();  // another system's
    EXPECT_EQ(EventDeleteAllOfKind(17), 0);
    EXPECT_EQ(kinds_stored(17), 1);
    EXPECT_EQ(std::string(db_event_record()->res_id), "XYZ");
    EXPECT_EQ(kinds_stored(10), 1);
}

TEST_F(EventTest, VoiceMailLogLinesPerKind) {
    const std::string log = "/home/tollgar/record/voicemail.log";
    make_file("/home/tollgar/record/other.txt");  // the folder exists
    char when[12];
    std::snprintf(when, sizeof when, "%11ld", kNow - 86400 - 3600);
    for (int kind = 1; kind <= 5; ++kind)
        VoiceMailLogEvent(kind, kind == 4 ? "/home/tollgar/record/lf.1.2.wav" : "1001", "5550100",
                          when, log.c_str());
    // The caller's text lands in the line as it is: no shell reads it.
    VoiceMailLogEvent(3, "1002", "a; rm -rf / \"$(id)\" 'q'", when, log.c_str());
    VoiceMailLogEvent(1, "1003", "x", when, "");
    // Nor can it forge a line: control characters become blanks.
    VoiceMailLogEvent(2, "1004\r", "5550100\n14-NOV-23 10:13 pm PIN 1001 DELETED\t", when,
                      log.c_str());
    EXPECT_EQ(read_file(log),
              "14-NOV-23 10:13 pm PIN 1001 DELETED message on 13-NOV-23 09:13 pm from 5550100\n"
              "14-NOV-23 10:13 pm PIN 1001 SAVED message on 13-NOV-23 09:13 pm from 5550100\n"
              "14-NOV-23 10:13 pm PIN 1001 NEW message on 13-NOV-23 09:13 pm from 5550100\n"
              "14-NOV-23 10:13 pm Voice File not deleted /home/tollgar/record/lf.1.2.wav\n"
              "14-NOV-23 10:13 pm PIN 1002 NEW message on 13-NOV-23 09:13 pm from a; rm -rf / "
              "\"$(id)\" 'q'\n"
              "14-NOV-23 10:13 pm PIN 1004  SAVED message on 13-NOV-23 09:13 pm from 5550100 "
              "14-NOV-23 10:13 pm PIN 1001 DELETED \n");
}

TEST(EventColours, NameOrDefault) {
    EXPECT_STREQ(color_name_or_default(0, 5, "given"), "given");
    for (int index : {0, 141, 142}) EXPECT_STREQ(color_name_or_default(1, index, "given"), "given");
    EXPECT_STREQ(color_name_or_default(1, 5, "given"), system_color_name(5));
    EXPECT_STRNE(color_name_or_default(1, 5, "given"), "given");
}

}  // namespace
