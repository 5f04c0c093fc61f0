// Message look-ups on seeded tables: the find by directory, kind and name,
// the definition record, the n-th ACTIVE instance with its switches, and
// whether the record in the buffer exists; the rights switch of the filter.
#include <gtest/gtest.h>

#include <cstring>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/core/table_services.h"
#include "tests/messages/messages_fixture.h"

namespace {

using dbtest::fill;
using msgtest::message_seed;

class LookupsTest : public msgtest::MessagesTest {
  protected:
    void SetUp() override {
        MessagesTest::SetUp();
        evac_fire_ = add_message({"FIRE", "LF", "EVAC"});
        evac_police_ = add_message({"POLICE", "LF", "EVAC"});
        drill_ = add_message({"FIRE", "SC", "DRILL"});
        evacuate_ = add_message({"FIRE", "LF", "EVACUATE"});
    }
    int evac_fire_ = 0, evac_police_ = 0, drill_ = 0, evacuate_ = 0;
};

// Nobody may use anything: the rights test hides every record.
int deny_all(int, const char*, const char*) {
    return 0;
}

TEST_F(LookupsTest, FindMessageComparesTheFirstRecordOfItsKey) {
    struct {
        const char* directory;
        const char* kind;
        const char* name;
        int want;  // 0: not found
    } cases[] = {
        {"FIRE", "LF", "EVAC", evac_fire_},
        {"FIRE", "", "EVAC", evac_fire_},  // a blank kind is "LF"
        {"FIRE", "  ", "EVAC", evac_fire_},
        {"FIRE", nullptr, "EVAC", evac_fire_},
        {"POLICE", "LF", "EVAC", evac_police_},
        {"FIRE", "SC", "DRILL", drill_},
        {"FIRE", "LF", "DRILL", 0},      // lands on the "SC" record
        {"AMBULANCE", "LF", "EVAC", 0},  // lands on the FIRE directory
        {"ZZZ", "LF", "EVAC", 0},        // lands on a longer name
        {"FIRE", "LF", "EVA", 0},
        {"fire", "LF", "EVAC", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.directory << "/" << (c.kind ? c.kind : "null") << "/" << c.name);
        EXPECT_EQ(BannerFindMessage(c.directory, c.kind, c.name), c.want);
    }
}

TEST_F(LookupsTest, FindMessageWithABlankDirectoryOrNameAsksNothing) {
    db_bann_setkey(7);
    ASSERT_EQ(db_bann_setcur(drill_), drill_);
    _bann* b = db_bann_record();
    const _bann before = *b;
    EXPECT_EQ(BannerFindMessage("", "LF", "EVAC"), 0);
    EXPECT_EQ(BannerFindMessage("   ", "LF", "EVAC"), 0);
    EXPECT_EQ(BannerFindMessage(nullptr, "LF", "EVAC"), 0);
    EXPECT_EQ(BannerFindMessage("FIRE", "LF", ""), 0);
    EXPECT_EQ(BannerFindMessage("FIRE", "LF", "  \r\n"), 0);
    EXPECT_EQ(std::memcmp(&before, b, sizeof before), 0);
    EXPECT_EQ(db_bann_getcur(), drill_);
    EXPECT_EQ(db_bann_getkey(), 7);
    // A find restores the caller's key too.
    EXPECT_EQ(BannerFindMessage("FIRE", "LF", "EVAC"), evac_fire_);
    EXPECT_EQ(db_bann_getkey(), 7);
    EXPECT_EQ(db_bann_getcur(), evac_fire_);
}

TEST_F(LookupsTest, FindMessageWithTheTableClosedOrFailingIsNotFound) {
    db_bann_setkey(10);  // the look-up's own key: the failing call is the find
    isam_sqlite_inject_error(ISAM_ERR_IO, 1);
    EXPECT_EQ(BannerFindMessage("FIRE", "LF", "EVAC"), 0);
    isam_sqlite_inject_error(0, 0);
    EXPECT_EQ(BannerFindMessage("FIRE", "LF", "EVAC"), evac_fire_);
    db_bann_close();
    EXPECT_EQ(BannerFindMessage("FIRE", "LF", "EVAC"), 0);
    EXPECT_EQ(BannerMessageExists(), 0);
    EXPECT_EQ(BannerFindDefinitionRecord("FIRE", "EVAC"), 0);
    EXPECT_EQ(BannerFindActiveInstanceByIndex("FIRE", "ZX", "EVAC", 0), 0);
}

TEST_F(LookupsTest, OverTheLinkTheRecordReachedCannotBeComparedSoNothingIsFound) {
    // Over the server link a find does not bring the record back: comparing
    // the buffer with what was asked would always match.
    talvik_link_mode = 2;
    EXPECT_EQ(BannerFindMessage("FIRE", "LF", "EVAC"), 0);
    EXPECT_EQ(BannerFindDefinitionRecord("FIRE", "EVAC"), 0);
    EXPECT_EQ(BannerFindActiveInstanceByIndex("FIRE", "LF", "EVAC", 0), 0);
    EXPECT_EQ(BannerMessageExists(), 0);
    talvik_link_mode = 0;
    EXPECT_EQ(BannerFindMessage("FIRE", "LF", "EVAC"), evac_fire_);
}

TEST_F(LookupsTest, DefinitionRecordIsTheOneMarkedT) {
    const int copy = add_message({"FIRE", "ZX", "ALARM", "ACTIVE", 'O'});
    EXPECT_EQ(BannerFindDefinitionRecord("FIRE", "ALARM"), 0);  // only a marked copy
    const int definition = add_message({"FIRE", "LF", "ALARM", "NOTACTIVE", 'T'});
    db_bann_setkey(5);
    ASSERT_EQ(db_bann_setcur(copy), copy);
    EXPECT_EQ(BannerFindDefinitionRecord("FIRE", "ALARM"), 1);
    EXPECT_EQ(db_bann_getcur(), definition);
    EXPECT_EQ(db_bann_getkey(), 5);
    EXPECT_EQ(BannerFindDefinitionRecord("POLICE", "ALARM"), 0);
    EXPECT_EQ(BannerFindDefinitionRecord("FIRE", "ALAR"), 0);
    EXPECT_EQ(BannerFindDefinitionRecord("", "ALARM"), 0);
    EXPECT_EQ(BannerFindDefinitionRecord("FIRE", " "), 0);
}

TEST_F(LookupsTest, ActiveInstanceByIndexPassesOverOtherDirectories) {
    const int first = add_message({"FIRE", "ZX", "ALARM"});
    add_message({"POLICE", "ZX", "ALARM"});
    add_message({"FIRE", "ZX", "ALARM", "NOTACTIVE"});
    const int second = add_message({"FIRE", "ZX", "ALARM"});
    add_message({"FIRE", "ZX", "ALARM", "ACTIVE", 0, "ABD"});  // another system
    const int definition = add_message({"FIRE", "LF", "ALARM"});
    const int police = add_message({"POLICE", "ZX", "ALARM"});
    struct {
        const char* directory;
        int n;
        int want;
    } cases[] = {
        {"FIRE", 0, first}, {"FIRE", 1, second},   {"FIRE", 2, 0},
        {"FIRE", -1, 0},    {"POLICE", 1, police}, {"AMBULANCE", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.directory << " " << c.n);
        EXPECT_EQ(BannerFindActiveInstanceByIndex(c.directory, "ZX", "ALARM", c.n), c.want);
    }
    EXPECT_EQ(BannerFindActiveInstanceByIndex("FIRE", "LF", "ALARM", 0), definition);
}

TEST_F(LookupsTest, ActiveInstanceByIndexSeesHiddenRecordsAndRestoresTheSwitches) {
    const int first = add_message({"FIRE", "ZX", "ALARM"});
    table_services deny{};
    deny.list_user_may_use = deny_all;
    db_register_table_services(&deny);
    BannerSetSkipOldMessages(1);
    db_bann_setkey(12);
    // The filter hides the instance from a plain look-up...
    EXPECT_EQ(BannerFindMessage("FIRE", "ZX", "ALARM"), 0);
    // ...but not from the walk, which puts every switch and the key back.
    EXPECT_EQ(BannerFindActiveInstanceByIndex("FIRE", "ZX", "ALARM", 0), first);
    EXPECT_EQ(db_bann_getkey(), 12);
    EXPECT_EQ(BannerSetSkipOldMessages(1), 1);
    EXPECT_EQ(BannerSetRightsFilter(1), 1);
    EXPECT_EQ(BannerFindMessage("FIRE", "ZX", "ALARM"), 0);
}

TEST_F(LookupsTest, RightsSwitchSuspendsOnlyTheRightsTest) {
    table_services deny{};
    deny.list_user_may_use = deny_all;
    db_register_table_services(&deny);
    EXPECT_EQ(BannerFindMessage("FIRE", "LF", "EVAC"), 0);
    EXPECT_EQ(BannerSetRightsFilter(0), 1);
    EXPECT_EQ(BannerFindMessage("FIRE", "LF", "EVAC"), evac_fire_);
    // The delayed launches are still hidden while the rights test is off.
    add_message({"FIRE", "ZL", "LATER"});
    EXPECT_EQ(BannerSetSkipDelayedLaunches(1), 0);
    EXPECT_EQ(BannerFindMessage("FIRE", "ZL", "LATER"), 0);
    EXPECT_EQ(BannerSetSkipDelayedLaunches(0), 1);
    EXPECT_GT(BannerFindMessage("FIRE", "ZL", "LATER"), 0);
    EXPECT_EQ(BannerSetRightsFilter(1), 0);
}

TEST_F(LookupsTest, MessageExistsLeavesBufferAndKeyAsTheyWere) {
    _bann* b = db_bann_record();
    db_bann_setkey(6);
    ASSERT_EQ(db_bann_setcur(evac_police_), evac_police_);
    fill(b->dbn_label, "KEEP ME");
    const _bann police = *b;
    EXPECT_EQ(BannerMessageExists(), 1);
    EXPECT_EQ(std::memcmp(&police, b, sizeof police), 0);
    EXPECT_EQ(db_bann_getkey(), 6);

    struct {
        const char* field;
        void (*change)(_bann&);
    } misses[] = {
        {"name", [](_bann& r) { fill(r.dbn_name, "EVA"); }},
        {"directory", [](_bann& r) { fill(r.dbn_directory, "FIRE DEPT"); }},
        {"kind", [](_bann& r) { fill(r.dbn_kind, "SC"); }},
        {"code", [](_bann& r) { std::memcpy(r.res_id, "ABD", 4); }},
        // Past the last record: the find reads nothing and the buffer stays
        // equal to its copy; only the find's result tells.
        {"past the end", [](_bann& r) { fill(r.dbn_name, "ZZZZ"); }},
    };
    for (const auto& m : misses) {
        SCOPED_TRACE(m.field);
        *b = police;
        m.change(*b);
        const _bann changed = *b;
        EXPECT_EQ(BannerMessageExists(), 0);
        EXPECT_EQ(std::memcmp(&changed, b, sizeof changed), 0);
    }
}

}  // namespace
