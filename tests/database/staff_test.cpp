// The staff table module on the SQLite engine: the scan of a system's users,
// the rights filter of find, next and previous with batch mode (also over a
// long run of hidden users on a small stack), the per-user limit, the
// SYSADMIN value taken at the opening and the work areas.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <string>

#include "database/tables/people/staff.h"
#include "database/tables/people/staff_table.h"
#include "tests/database/staff_fixture.h"

namespace {

using stafftest::StaffTest;
using stafftest::user;

// Key 0 positioned at a PIN (or, with an empty PIN, at the system's first
// user): the filtered find.
int find_at(const char* pin) {
    db_staff_setkey(0);
    _staff* s = db_staff_record();
    std::memcpy(s->res_id, db_system_code, 4);
    std::memset(s->dsf_pin, 0, sizeof s->dsf_pin);
    if (*pin) string_copy_pad(s->dsf_pin, pin, sizeof s->dsf_pin);
    std::memset(s->dsf_password, 0, sizeof s->dsf_password);
    return db_staff_find();
}

TEST_F(StaffTest, KeyZeroScansTheSystemsUsersInPinOrder) {
    add_user({.pin = "300"});
    add_user({.pin = "100"});
    add_user({.pin = "050", .code = "ABB"});  // another system, before this one
    add_user({.pin = "200"});
    add_user({.pin = "150", .code = "ABD"});  // another system, after this one
    std::string seen;
    for (int r = find_at(""); r > 0; r = db_staff_next()) seen += pin() + ";";
    EXPECT_EQ(seen, "100       ;200       ;300       ;");
}

TEST_F(StaffTest, RightsFilterStepsOverHiddenUsersUnlessInBatchMode) {
    add_user({.pin = "100", .class_list = "STAFF"});
    add_user({.pin = "200", .class_list = "NURSES"});
    add_user({.pin = "300", .class_list = "STAFF"});
    stafftest::hidden_lists() = {"NURSES"};

    EXPECT_GT(find_at("200"), 0);
    EXPECT_EQ(pin(), "300       ");  // find lands past the hidden user
    EXPECT_GT(find_at("100"), 0);
    EXPECT_GT(db_staff_next(), 0);
    EXPECT_EQ(pin(), "300       ");
    EXPECT_GT(db_staff_prev(), 0);
    EXPECT_EQ(pin(), "100       ");
    EXPECT_GT(db_staff_step_filtered(10, 1), 0);  // called on its own, from user 100
    EXPECT_EQ(pin(), "100       ");

    staff_set_batch_mode();
    EXPECT_GT(find_at("200"), 0);
    EXPECT_EQ(pin(), "200       ");
    EXPECT_GT(find_at("100"), 0);
    EXPECT_GT(db_staff_next(), 0);
    EXPECT_EQ(pin(), "200       ");
    staff_clear_batch_mode();

    // A hidden user at the end: the step reaches nothing.
    stafftest::hidden_lists() = {"STAFF"};
    EXPECT_LE(find_at("300"), 0);
}

struct hidden_run {
    int result = 0;
    std::string pin;
};

void* walk_on_small_stack(void* arg) {
    auto* out = static_cast<hidden_run*>(arg);
    out->result = find_at("");
    out->pin = std::string(db_staff_record()->dsf_pin, 10);
    return nullptr;
}

TEST_F(StaffTest, LongRunOfHiddenUsersOnASmallStack) {
    // Each hidden user costs one engine move in a loop, not a nested call:
    // thousands of them fit the stack of a small thread.
    constexpr int kHidden = 3000;
    staff::lock();  // one transaction for the seeds
    for (int i = 0; i < kHidden; ++i) {
        char p[12];
        std::snprintf(p, sizeof p, "H%05d", i);
        add_user({.pin = p, .class_list = "HIDDEN"});
    }
    add_user({.pin = "Z1", .class_list = "SHOWN"});
    staff::unlock();
    stafftest::hidden_lists() = {"HIDDEN"};
    stafftest::rights_calls() = 0;

    hidden_run run;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, walk_on_small_stack, &run), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_GT(run.result, 0);
    EXPECT_EQ(run.pin, "Z1        ");
    EXPECT_EQ(stafftest::rights_calls(), kHidden + 1);
}

TEST_F(StaffTest, PerUserLimitReadsZeroOrLessAsFifty) {
    const struct { int stored, limit; } cases[] = {{0, 50}, {-3, 50}, {1, 1}, {120, 120}};
    for (const auto& c : cases) {
        db_staff_record()->dsf_user_limit = c.stored;
        EXPECT_EQ(staff_user_limit(), c.limit) << c.stored;
    }
}

TEST_F(StaffTest, SysadminValueIsTakenWhenTheTableOpens) {
    EXPECT_EQ(staff_sysadmin_value(), STAFF_SYSADMIN_DEFAULT);  // an empty table
    add_user({.pin = "SYSADMIN", .sysadmin_value = 77});
    add_user({.pin = "SYSADMIN", .sysadmin_value = 99, .code = "ABD"});
    db_staff_setkey(4);
    // A second init while open only resets the code and the key.
    ASSERT_EQ(db_staff_init(), 0);
    EXPECT_EQ(staff_sysadmin_value(), STAFF_SYSADMIN_DEFAULT);
    EXPECT_EQ(db_staff_record()->res_id, std::string("ABC"));

    db_staff_close();
    EXPECT_EQ(db_staff_record(), nullptr);
    db_staff_setkey(4);  // the closed module keeps the key it is told
    ASSERT_EQ(db_staff_init(), 0);
    EXPECT_EQ(staff_sysadmin_value(), 77);
    EXPECT_EQ(db_staff_record()->res_id, std::string("ABC"));
    EXPECT_EQ(stafftest::rights_calls(), 1);  // the look-up ran through the filter
    EXPECT_EQ(db_staff_next(), -1);           // key 0 again: the next user is another system's
}

TEST_F(StaffTest, WorkAreasAreTwoSeparateBuffers) {
    char* a = db_staff_record_buffer();
    char* b = db_staff_work_area();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    std::memset(a, 'a', STAFF_WORK_AREA_SIZE);
    std::memset(b, 'b', STAFF_WORK_AREA_SIZE);
    EXPECT_EQ(a[STAFF_WORK_AREA_SIZE - 1], 'a');
    EXPECT_NE(static_cast<void*>(a), static_cast<void*>(db_staff_record()));
}

TEST_F(StaffTest, DeleteRemovesTheUser) {
    add_user({.pin = "100"});
    add_user({.pin = "200"});
    ASSERT_GT(find_at("100"), 0);
    EXPECT_GE(db_staff_delete(), 0);
    ASSERT_GT(find_at(""), 0);
    EXPECT_EQ(pin(), "200       ");
}

TEST_F(StaffTest, OpeningWithoutItsConfigurationKeyFails) {
    db_staff_close();
    dbtest::root().write("home/tollgar/tollgar.cfg", "WTCISAM /home/tollgar/database/wtcisam\n");
    EXPECT_EQ(db_staff_init(), 1);
    EXPECT_EQ(db_staff_record(), nullptr);
}

}  // namespace
