// The look-ups that fill some key fields and clear only the first byte of
// the one after them (so that the find starts before every stored value):
// each finds its record whatever the record buffer held before the call,
// also when the record's own field is empty. One row per look-up, each
// over a record whose cleared field is stored empty and a buffer whose
// every byte the caller's earlier use left at 0xFF.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "database/tables/devices/signs.h"
#include "database/tables/people/cust.h"
#include "database/tables/people/link.h"
#include "database/tables/people/sort.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/people/staff_removal.h"
#include "tests/database/removal_tables_fixture.h"

namespace {

using removaltest::RemovalTablesTest;
using stafftest::user;

class ClearedKeyLookupTest : public RemovalTablesTest {
  protected:
    // Files a user whose named field is then stored empty (all NUL).
    template <size_t N>
    static void add_user_emptied(const user& u, char (_staff::*field)[N]) {
        add_user(u);
        std::memset(db_staff_record()->*field, 0, N);
        ASSERT_GT(db_staff_write(), 0);
    }
    template <class Record>
    static void dirty(Record* r) {
        std::memset(r, 0xFF, sizeof *r);
    }
};

struct cleared_key_case {
    const char* what;
    std::function<void()> file;   // the record looked for, its cleared field empty
    std::function<void()> dirty;  // what the caller's earlier use left in the buffer
    std::function<int()> look;
    int expected;
};

TEST_F(ClearedKeyLookupTest, EachLookUpFindsItsRecordWhateverTheBufferHeld) {
    const cleared_key_case cases[] = {
        {"staff PIN (password cleared)",
         [] { add_user_emptied({.pin = "P1"}, &_staff::dsf_password); },
         [] { dirty(db_staff_record()); }, [] { return db_staff_find_pin("P1"); }, 1},
        {"home phone (PIN cleared)",
         [] { add_user_emptied({.pin = "P2", .home = "5550002"}, &_staff::dsf_pin); },
         [] { dirty(db_staff_record()); }, [] { return db_staff_find_home_phone("5550002   "); },
         1},
        {"work phone (PIN cleared)",
         [] { add_user_emptied({.pin = "P3", .work = "5550003"}, &_staff::dsf_pin); },
         [] { dirty(db_staff_record()); },
         [] { return db_staff_find_work_phone("5550003        "); }, 1},
        {"removal of a class, from the first PIN (PIN and password cleared)",
         [] { add_user_emptied({.pin = "P4", .klass = "OLD"}, &_staff::dsf_pin); },
         [] { dirty(db_staff_record()); }, [] { return StaffDeleteClass("OLD"); }, 1},
        {"removal of list members (both names cleared)",
         [] {
             add_user_emptied({.pin = "P5", .last = "Room", .membership = "ROOMS"},
                              &_staff::dsf_last_name);
         },
         [] { dirty(db_staff_record()); }, [] { return StaffDeleteListMembers("ROOMS"); }, 1},
        {"sort mirrors of the system (both names cleared)",
         [] {
             add_mirrored_user({.pin = "P6"});
             db_sort_add_update_delete(7, 0);
             std::memset(db_sort_record()->dst_name1, 0, sizeof db_sort_record()->dst_name1);
             std::memset(db_sort_record()->dst_name2, 0, sizeof db_sort_record()->dst_name2);
             db_sort_write();
         },
         [] { dirty(db_sort_record()); }, [] { return db_sort_delete_system(); }, 1},
        {"device's groups (group cleared)",
         [] {
             add_sign("SIGN-1", "");
             std::memset(db_signs_record()->dsg_group, 0, sizeof db_signs_record()->dsg_group);
             db_signs_write();
         },
         [] { dirty(db_signs_record()); }, [] { return db_signs_device_has_group("SIGN-1"); }, 1},
        {"group's devices (device cleared)",
         [] {
             add_sign("", "LOBBY");
             std::memset(db_signs_record()->dsg_deviceid, 0,
                         sizeof db_signs_record()->dsg_deviceid);
             db_signs_write();
         },
         [] { dirty(db_signs_record()); }, [] { return db_signs_delete_group("LOBBY"); }, 1},
        {"customer by two numbers (last name cleared)",
         [] {
             add_customer("5551000", "5552000", "", "");
             std::memset(db_cust_record()->dcu_last_upper, 0,
                         sizeof db_cust_record()->dcu_last_upper);
             db_cust_write();
         },
         [] { dirty(db_cust_record()); },
         [] { return db_cust_pair_exists("5551000", "5552000") > 0 ? 1 : 0; }, 1},
        {"link PIN (creation time cleared)", [] { add_link("_000000077"); },
         [] { dirty(db_link_record()); }, [] { return link_find_pin("_000000077") > 0 ? 1 : 0; },
         1},
    };
    for (const cleared_key_case& c : cases) {
        SCOPED_TRACE(c.what);
        c.file();
        c.dirty();
        EXPECT_EQ(c.look(), c.expected);
    }
}

// The case of the report: a user looked up after another leaves that one's
// password behind the cleared byte; the next user, stored with an empty
// password, is still found.
TEST_F(ClearedKeyLookupTest, APinLookUpAfterAnotherFindsAUserWithAnEmptyPassword) {
    add_user({.pin = "AAA1"});  // password SECRET
    add_user_emptied({.pin = "BBB2"}, &_staff::dsf_password);
    EXPECT_EQ(db_staff_find_pin("AAA1"), 1);
    EXPECT_EQ(db_staff_find_pin("BBB2"), 1);
    EXPECT_EQ(std::strncmp(db_staff_record()->dsf_pin, "BBB2", 4), 0);
}

}  // namespace
