// Tests of the instance queries and user-message upkeep over real message,
// archive, date and list tables: instance state by stream tag, unanswered
// messages, removal (in the archive tables, as the server runs it) and
// reassignment of a user's messages, intervals, date records and seconds
// taken from variables.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "messages/instance_queries.h"
#include "tests/messages/message_flow_fixture.h"

namespace {

using dbtest::fill;
using flowtest::MessageFlowTest;
using flowtest::text;

class InstanceQueriesTest : public MessageFlowTest {
  protected:
    // An instance ("ZX") of FIRE / FIRE DRILL NOW with the stream tag.
    static int instance(const char* status, const char* tag, const char* pin = "") {
        message_fields m;
        m.kind = "ZX";
        m.status = status;
        m.pin = pin;
        const int r = add_record(m);
        fill(db_bann_record()->dbn_stream_tag, tag);
        db_bann_record()->dbn_role = 'O';
        db_bann_write();
        return r;
    }
    static int state(const char* tag) {
        char name[31], padded_tag[24];
        fill(name, "FIRE DRILL NOW");
        fill(padded_tag, tag);
        return BannerCheckInstanceState("FIRE", nullptr, name, padded_tag, nullptr);
    }
    // The number of message records owned by the PIN (live table, or the
    // archive with the flag).
    static int owned(const char* pin, bool archive = false) {
        int n = 0;
        char want[11];
        fill(want, pin);
        for (int r = archive ? db_bann_archive_start_raw() : db_bann_start_raw(); r > 0;
             r = archive ? db_bann_archive_next_raw() : db_bann_next_raw())
            if (std::strncmp(db_bann_record()->dbn_pin, want, 11) == 0) ++n;
        return n;
    }
};

TEST_F(InstanceQueriesTest, InstanceStateByStreamTag) {
    EXPECT_EQ(state("TAG-1"), 0);  // no instance of the message
    const int r = instance("ACTIVE", "TAG-1");
    EXPECT_EQ(state("TAG-1"), 2);
    // The only instance carries another tag and is ACTIVE: the message ran.
    EXPECT_EQ(state("TAG-2"), 1);
    db_bann_setcur(r);
    fill(db_bann_record()->dbn_status, "NOTACTIVE");
    db_bann_write();
    EXPECT_EQ(state("TAG-1"), 1);
}

TEST_F(InstanceQueriesTest, UnansweredMessagesKeepTheCallersPlace) {
    const int other = add_record({});
    const int r = instance("ACTIVE", "T", "1234");
    fill(db_bann_record()->dbn_state, "2");
    db_bann_write();
    db_bann_setcur(other);
    char pin[11];
    fill(pin, "1234");
    EXPECT_EQ(BannerUserHasUnansweredMessage("1234"), 1);
    EXPECT_EQ(db_bann_getcur(), other);
    EXPECT_EQ(text(db_bann_record()->dbn_kind), "LF");
    EXPECT_EQ(BannerUserHasUnansweredMessage("9999"), 0);
    EXPECT_EQ(BannerUserHasUnansweredMessage("          "), 0);
    char before[12], after[12];
    std::snprintf(before, sizeof before, "%11ld", msgtest::kNow - 200);
    std::snprintf(after, sizeof after, "%11ld", msgtest::kNow - 50);
    EXPECT_EQ(BannerUserHasUnansweredMessageAfter("1234", before), 1);
    EXPECT_EQ(BannerUserHasUnansweredMessageAfter("1234", after), 0);
    db_bann_setcur(r);
    EXPECT_EQ(BannerCountActiveBySubject(pin, db_bann_record()->dbn_subject), 1);
}

TEST_F(InstanceQueriesTest, DeletingAUsersMessagesKeepsVoiceLaunchesWithoutOwner) {
    attach_archives();
    // The server runs the removal on the archive tables.
    db_bann_set_archive_mode(1);
    message_fields m;
    m.pin = "1234";
    add_record(m);
    m.kind = "VL";
    add_record(m);
    m.kind = "ZX";
    m.pin = "5555";
    add_record(m);
    db_bann_set_archive_mode(0);

    EXPECT_EQ(BannerDeleteUserMessages("0000      "), 0);  // a user without records
    EXPECT_EQ(owned("1234", true), 2);
    EXPECT_EQ(BannerDeleteUserMessages("1234      "), 2);
    EXPECT_EQ(db_bann_get_archive_mode(), 0);
    EXPECT_EQ(owned("1234", true), 0);
    EXPECT_EQ(owned("5555", true), 1);
    int voice_launches = 0;
    for (int r = db_bann_archive_start_raw(); r > 0; r = db_bann_archive_next_raw())
        if (text(db_bann_record()->dbn_kind) == "VL") {
            ++voice_launches;
            EXPECT_EQ(text(db_bann_record()->dbn_pin), "");
        }
    EXPECT_EQ(voice_launches, 1);
}

TEST_F(InstanceQueriesTest, ABlankPinOrAFailedTableCallEndsTheRemovalInLiveMode) {
    attach_archives();
    EXPECT_EQ(BannerDeleteUserMessages("          "), 0);
    EXPECT_EQ(db_bann_get_archive_mode(), 0);
    // A failure at any call of the walk ends it (a failed delete is not
    // tried again and again), and what was not removed stays.
    for (int skip = 0; skip < 12; ++skip) {
        for (int r = db_bann_archive_start_raw(); r > 0; r = db_bann_archive_start_raw())
            db_bann_archive_delete();
        db_bann_set_archive_mode(1);
        message_fields m;
        m.pin = "1234";
        add_record(m);
        add_record(m);
        db_bann_set_archive_mode(0);
        isam_sqlite_inject_error_on("BARC", ISAM_ERR_IO, 1, skip);
        const int removed = BannerDeleteUserMessages("1234      ");
        isam_sqlite_inject_error_on("BARC", 0, 0);
        EXPECT_EQ(db_bann_get_archive_mode(), 0) << skip;
        EXPECT_EQ(removed + owned("1234", true), 2) << skip;
    }
}

TEST_F(InstanceQueriesTest, ReassigningOwners) {
    message_fields m;
    m.pin = "1234";
    add_record(m);
    add_record(m);
    EXPECT_EQ(BannerReassignOwnerPin("1234      ", "1234      "), 0);
    EXPECT_EQ(owned("1234"), 2);
    char from[11], to[11];
    fill(from, "1234");
    fill(to, "7777");
    EXPECT_EQ(BannerReassignOwnerPin(from, to), 0);
    EXPECT_EQ(owned("1234"), 0);
    EXPECT_EQ(owned("7777"), 2);
}

TEST_F(InstanceQueriesTest, SpecialGroupsIntervalsAndTexts) {
    char choose[31];
    fill(choose, "CHOOSE");
    EXPECT_EQ(BannerIsSpecialSignGroup(choose), 1);
    EXPECT_EQ(BannerIsSpecialSignGroup("CHOOSE"), 0);
    struct Row {
        int stored, expected;
    } rows[] = {{0, 4}, {1, 1}, {300, 300}, {301, 4}, {-5, 4}};
    for (const Row& r : rows) {
        db_bann_record()->dbn_num_2536 = r.stored;
        db_bann_record()->dbn_num_2632 = r.stored;
        db_bann_record()->dbn_num_2636 = r.stored;
        EXPECT_EQ(BannerIntervalFirst(), r.expected) << r.stored;
        EXPECT_EQ(BannerIntervalSecond(), r.expected) << r.stored;
        EXPECT_EQ(BannerIntervalThird(), r.expected) << r.stored;
    }
    char joined[12] = "";
    BannerJoinTextLines(joined, sizeof joined, "AB ", "CD", nullptr, "EFGHIJKLM", "XYZ", 0);
    EXPECT_STREQ(joined, "AB CDEFGHIJ");
    char early[12], now[12];
    std::snprintf(early, sizeof early, "%11ld", msgtest::kNow - 10);
    std::snprintf(now, sizeof now, "%11ld", msgtest::kNow);
    BannerStampNotBeforeNow(early);
    EXPECT_STREQ(early, now);
}

TEST_F(InstanceQueriesTest, DateRecordsEndAfterTheSecondsOrNever) {
    char start[12];
    std::snprintf(start, sizeof start, "%11ld", msgtest::kNow);
    ASSERT_GT(BannerAddDateRecord(17, start, 0, "NOTE"), 0);
    EXPECT_EQ(text(db_date_record()->ddt_end_dtsec), " 1999999999");
    EXPECT_EQ(text(db_date_record()->ddt_kind), "B");
    EXPECT_EQ(text(db_date_record()->ddt_code), "P");
    EXPECT_EQ(text(db_date_record()->ddt_record), "         17");
    ASSERT_GT(BannerAddDateRecord(17, start, 60, "NOTE"), 0);
    EXPECT_EQ(std::atol(db_date_record()->ddt_end_dtsec), msgtest::kNow + 60);
}

TEST_F(InstanceQueriesTest, SecondsFromVariables) {
    define("#wait", "#duration");
    define("#when", "#dtsec");
    EXPECT_EQ(BannerVariableSeconds(0, "#undefined", 77), 77);
    EXPECT_EQ(BannerVariableSeconds(0, "#wait", 30), 30);  // no value yet
    launch_decode_set("#wait", "#duration", "   45", "");
    EXPECT_EQ(BannerVariableSeconds(0, "#wait", 30), 45);
    EXPECT_EQ(BannerVariableSeconds(0, "#when", -3), 5);  // no value, a negative default
    launch_decode_set("#when", "#dtsec", "01-JAN-20 10:00 am", "");
    EXPECT_EQ(BannerVariableSeconds(0, "#when", 100), 5);  // a time in the past
    // A value that is no time counts as none: the default, not 1980.
    for (const char* bad : {"01-JAN-20 99:99 zz", "garbage", "01-JAN-2020 10:00 am"}) {
        launch_decode_set("#when", "#dtsec", bad, "");
        EXPECT_EQ(BannerVariableSeconds(0, "#when", 100), 100) << bad;
    }
}

}  // namespace
