// "la" and "lu" through the dispatch table: an added audio group becomes a
// zone at the head of the intercom zone list, a changed one refills its own
// zone (and only it), other list kinds and missing records change nothing.
#include <cstring>
#include <string>

#include "commands/executors/list_actions.h"
#include "commands/voice/intercom_zones.h"
#include "database/records/list_record.h"
#include "engine/hardware/hardware_list.h"
#include "messages/lists.h"
#include "tests/commands/commands_fixture.h"

namespace commandstest {
namespace {

class ListActions : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        banner_intercom_zones_reset();
    }
    void TearDown() override {
        banner_intercom_zones_reset();
        CommandsTest::TearDown();
    }
    static void run(const char* code, long list_record) {
        const long r = queue(code, "BM", list_record);
        ASSERT_EQ(db_wtc_setcur(int(r)), r);
        server_dispatch_run(*server_dispatch_row(code));
        EXPECT_FALSE(exists(r));
    }
    // A speaker of the zone (by the sign table's intercom key).
    static void speaker(const char* id, const char* zone) {
        _signs* s = db_signs_record();
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, db_system_code, 4);
        devicetest::put(s->dsg_deviceid, 31, id);
        devicetest::put(s->dsg_group, 31, "");
        devicetest::put(s->dsg_intercom, 31, zone);
        ASSERT_GT(db_signs_add(), 0);
    }
    static int members(const intercom_zone* z) {
        int n = 0;
        for (const intercom_member& m : z->members) n += m.record != 0;
        return n;
    }
};

TEST_F(ListActions, AddedAudioGroupsGoAtTheHeadAndChangesRefillTheirZone) {
    const long hall = ListCreateAudioGroup("HALL", 4, "zone");
    const long yard = ListCreateAudioGroup("YARD", 4, "zone");
    run("la", hall);
    run("la", yard);
    ASSERT_NE(banner_intercom_zones(), nullptr);
    EXPECT_EQ(banner_intercom_zones()->list_record, yard);
    EXPECT_EQ(banner_intercom_zones()->next->list_record, hall);
    EXPECT_TRUE(enginetest::logged("execute_list_database_action() add for intercom HALL"));
    EXPECT_EQ(members(banner_intercom_zone_find(hall)), 0);

    // A speaker joins the hall: "lu" refills that zone only.
    device("IP SPEAKER", "SPK-1");
    speaker("SPK-1", "HALL");
    run("lu", hall);
    EXPECT_TRUE(enginetest::logged("execute_list_database_action() update for intercom HALL"));
    EXPECT_EQ(members(banner_intercom_zone_find(hall)), 1);
    EXPECT_EQ(members(banner_intercom_zone_find(yard)), 0);
}

// An audio group the zone list holds already (loaded at the engine's start
// after the group was added, or an "la" queued twice) stays one zone: a
// second zone of it would keep the speakers it had when it was made, and
// its calls would still take a speaker that has left the group.
TEST_F(ListActions, AnAudioGroupAddedTwiceStaysOneZone) {
    const long hall = ListCreateAudioGroup("HALL", 4, "zone");
    device("IP SPEAKER", "SPK-1");
    speaker("SPK-1", "HALL");
    const int membership = db_signs_getcur();
    ASSERT_EQ(banner_load_intercom_zones(), 1);
    run("la", hall);
    run("la", hall);
    auto zones_of = [](long list_record, int* with_members) {
        int n = 0;
        *with_members = 0;
        for (const intercom_zone* z = banner_intercom_zones(); z; z = z->next)
            if (z->list_record == list_record) {
                ++n;
                *with_members += members(z) > 0;
            }
        return n;
    };
    int with_members = 0;
    EXPECT_EQ(zones_of(hall, &with_members), 1);
    EXPECT_EQ(with_members, 1);

    // The speaker leaves the hall: no zone of the hall keeps it.
    ASSERT_EQ(db_signs_setcur(membership), membership);
    ASSERT_GE(db_signs_delete(), 0);
    run("lu", hall);
    EXPECT_EQ(zones_of(hall, &with_members), 1);
    EXPECT_EQ(with_members, 0);
}

TEST_F(ListActions, OtherKindsAndMissingRecordsChangeNothing) {
    const long signs = ListCreateSignGroup("LOBBY", "signs");
    run("la", signs);
    run("la", 99999);
    EXPECT_EQ(banner_intercom_zones(), nullptr);
    // A changed audio group without a zone makes none.
    const long hall = ListCreateAudioGroup("HALL", 4, "zone");
    run("lu", hall);
    EXPECT_EQ(banner_intercom_zones(), nullptr);
    EXPECT_FALSE(enginetest::logged("for intercom"));
}

}  // namespace
}  // namespace commandstest
