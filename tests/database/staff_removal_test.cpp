// Staff removal: the bulk removals as tables of cases with what each asks
// for the removed PIN, the cancelled messages, the whiteboard status, guest
// PINs, the requests queued for the banner program, the side files and the
// alias rebuild.
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "tests/database/removal_tables_fixture.h"

namespace {

using namespace removaltest;
using stafftest::user;
using voicetest::kNow;

constexpr long kDay = 86400;

class StaffRemovalTest : public RemovalTablesTest {
  protected:
    // A user with a date stamp; answers its record number.
    static int add_dated(const user& u, long stamp) {
        const int n = add_user(u);
        std::snprintf(db_staff_record()->dsf_date_stamp, 12, "%11ld", stamp);
        db_staff_write();
        return n;
    }
    static std::vector<std::string> pins() {
        std::vector<std::string> out;
        staff_set_batch_mode();
        for (int r = db_staff_start_raw(); r > 0; r = db_staff_next_raw())
            out.push_back(text(db_staff_record()->dsf_pin));
        staff_clear_batch_mode();
        std::sort(out.begin(), out.end());
        return out;
    }
    // The work-queue records of a command, oldest first.
    static std::vector<_wtc> queued(const char* command) {
        std::vector<_wtc> out;
        for (int r = db_wtc_start_raw(); r > 0; r = db_wtc_next_raw())
            if (std::strncmp(db_wtc_record()->dwc_rec_type, command, 2) == 0)
                out.push_back(*db_wtc_record());
        return out;
    }
};

TEST_F(StaffRemovalTest, ExpiredCustomers) {
    const struct {
        int days;
        std::vector<std::string> left;
    } cases[] = {
        {5, {"C2", "C3", "U1"}},            // C1 is older than five days
        {20, {"C1", "C2", "C3", "U1"}},     // nobody is that old
        {30000, {"C1", "C2", "C3", "U1"}},  // days x 86,400 beyond 32 bits
        {-1, {"U1"}},                       // every customer, with a device or not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        staff_set_batch_mode();
        while (db_staff_start_raw() > 0) db_staff_delete();
        staff_clear_batch_mode();
        calls() = service_calls{};
        add_dated({.pin = "C1", .klass = "CST"}, kNow - 10 * kDay);
        add_dated({.pin = "C2", .klass = "CST"}, kNow - kDay);
        add_dated({.pin = "C3", .klass = "CST", .device1 = "PAGER"}, kNow - 10 * kDay);
        add_dated({.pin = "U1", .klass = "GUC"}, kNow - 10 * kDay);
        const int removed = StaffDeleteExpiredCustomers(c.days, kNow);
        EXPECT_EQ(pins(), c.left);
        EXPECT_EQ(removed, int(4 - c.left.size()));
        // Each removed PIN's messages and owned distribution records go too.
        EXPECT_EQ(calls().deleted_messages.size(), size_t(removed));
        EXPECT_EQ(calls().deleted_owned, calls().deleted_messages);
        if (c.days == 5) {
            EXPECT_EQ(calls().deleted_owned, std::vector<std::string>{"C1"});
        }
    }
}

TEST_F(StaffRemovalTest, AClassListMembersAndColonPins) {
    const struct {
        const char* name;
        int (*remove)();
        std::vector<std::string> left;
    } cases[] = {
        {"class GUC", [] { return StaffDeleteClass("GUC"); }, {"1:1", "3:0", "L1", "Q1", "S2"}},
        // "LST" and "QRV" users of the list stay.
        {"list SALES",
         [] { return StaffDeleteListMembers("SALES"); },
         {"1:1", "3:0", "L1", "Q1", "S2"}},
        {"colon PINs", [] { return StaffDeleteColonPins(); }, {"L1", "Q1", "S1", "S2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        staff_set_batch_mode();
        while (db_staff_start_raw() > 0) db_staff_delete();
        staff_clear_batch_mode();
        while (db_hard_start_raw() > 0) db_hard_delete();
        add_user({.pin = "S1", .klass = "GUC", .membership = "SALES"});
        add_user({.pin = "1:1", .klass = "OPT", .membership = "PARTNERS"});
        add_user({.pin = "3:0", .klass = "ADM", .membership = "PARTNERS"});
        add_user({.pin = "L1", .klass = "LST", .membership = "SALES"});
        add_user({.pin = "Q1", .klass = "QRV", .membership = "SALES"});
        add_user({.pin = "S2", .klass = "ADM", .membership = "SUPPORT"});
        add({.kind = "MOBILE APP", .deviceid = "APP-S1", .owner = "S1"});
        add({.kind = "MOBILE APP", .deviceid = "APP-S1B", .owner = "S1"});
        add({.kind = "MOBILE APP", .deviceid = "APP-1:1", .owner = "1:1"});
        add({.kind = "MOBILE APP", .deviceid = "APP-S2", .owner = "S2"});
        const int removed = c.remove();
        EXPECT_EQ(pins(), c.left);
        EXPECT_EQ(removed, int(6 - c.left.size()));
        // The mobile apps of the removed PINs went with them.
        std::vector<std::string> apps;
        for (int r = db_hard_start_raw(); r > 0; r = db_hard_next_raw())
            apps.push_back(text(db_hard_record()->deviceid));
        std::sort(apps.begin(), apps.end());
        const bool s1_gone = std::find(c.left.begin(), c.left.end(), "S1") == c.left.end();
        EXPECT_EQ(std::count(apps.begin(), apps.end(), "APP-S1"), s1_gone ? 0 : 1);
        EXPECT_EQ(std::count(apps.begin(), apps.end(), "APP-S2"), 1);
    }
}

TEST_F(StaffRemovalTest, ARemovedUsersMirrorGoes) {
    add_mirrored_user({.pin = "S1", .last = "Doe", .first = "Jane", .klass = "GUC"});
    db_sort_add_update_delete(7, 0);
    add_mirrored_user({.pin = "S2", .last = "Roe", .first = "Rich", .klass = "ADM"});
    db_sort_add_update_delete(7, 0);
    ASSERT_EQ(count_sort(), 2);
    EXPECT_EQ(StaffDeleteClass("GUC"), 1);
    EXPECT_EQ(count_sort(), 1);
}

TEST_F(StaffRemovalTest, PersonEntriesOfAPin) {
    add_dist("PE", "SALES", "1001");
    add_dist("PE", "SUPPORT", "1001");
    add_dist("PE", "SALES", "1002");
    add_dist("DI", "SALES", "1001");
    // The last find reached 1002's entry, which stays.
    EXPECT_GT(staff_delete_person_entries("1001"), 0);
    EXPECT_EQ(count_dist(), 2);
    EXPECT_EQ(staff_delete_person_entries("1009"), 0);  // nothing follows its key
}

TEST_F(StaffRemovalTest, CancellingActiveMessages) {
    const struct {
        const char* pin;
        const char* status;
        int stream;
    } messages[] = {
        {"1001", "ACTIVE", 41},
        {"1001", "NOTACTIVE", 42},
        {"1002", "ACTIVE", 43},
        {"1001", "ACTIVE", 44},
    };
    for (const auto& m : messages) {
        add_message(m.pin);
        _bann* b = db_bann_record();
        dbtest::fill(b->dbn_status, m.status);
        b->dbn_stream = m.stream;
        db_bann_write();
    }
    EXPECT_EQ(StaffCancelActiveUserMessages("1001"), 2);
    std::sort(calls().responded.begin(), calls().responded.end());
    EXPECT_EQ(calls().responded, (std::vector<long>{41, 44}));
    EXPECT_TRUE(logged("StaffCancelActiveUserMessages() cancelled 2 messages for 1001"));
    EXPECT_EQ(StaffCancelActiveUserMessages("1003"), 0);
    EXPECT_TRUE(logged("cancelled 0 messages for 1003"));
}

TEST_F(StaffRemovalTest, WhiteboardStatus) {
    auto add_status = [](const char* list, const char* code, const char* label, int number) {
        add_dist("WL", list, "");
        _dist* d = db_dist_record();
        dbtest::fill(d->dds_first_name, code);
        dbtest::fill(d->dds_text_376, label);
        d->dds_opt_407 = std::uint8_t(number);
        db_dist_write();
    };
    add_status("WORK STATUS", "IN", "In the office", 3);
    add_status("WORK STATUS", "OUT", "Gone home", 250);
    add_status("OTHER", "AWAY", "Away", 1);
    const struct {
        const char* list;
        const char* code;
        int result;
        const char* text;
        const char* upper;
        int number;
        const char* code_after;
    } cases[] = {
        {"WORK STATUS", "OUT", 0, "Gone home", "GONE HOME", 250, "OUT"},
        {"WORK STATUS", "IN", 0, "In the office", "IN THE OFFICE", 3, "IN"},
        {"WORK STATUS", "AWAY", -1, "", "", 0, "    "},  // another list's code
        {"", "IN", -1, "", "", 0, "    "},               // the user has no status list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + "/" + c.code);
        calls().status_list = c.list;
        char code[5], label[31] = "x", upper[31] = "x";
        string_copy_max(code, c.code, sizeof code);
        int number = -5;
        EXPECT_EQ(StaffFindWhiteboardStatus("1001", code, label, &number, upper), c.result);
        EXPECT_EQ(text(label), c.text);
        EXPECT_EQ(text(upper), c.upper);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(std::string(code), c.code_after);
    }
    calls().status_list = "WORK STATUS";
    char code[5] = "IN";
    EXPECT_EQ(StaffFindWhiteboardStatus("1001", code, nullptr, nullptr, nullptr), 0);
}

TEST_F(StaffRemovalTest, GuestPins) {
    char pin[11];
    StaffNextGpaPin(pin, 0);
    EXPECT_STREQ(pin, "_GPA0000");
    for (const char* p : {"_GPA0000", "_GPA0001", "_GPA0003", "1001"}) add_user({.pin = p});
    StaffNextGpaPin(pin, 0);
    EXPECT_STREQ(pin, "_GPA0002");
    add_user({.pin = "_GPA0002"});
    StaffNextGpaPin(pin, 0);
    EXPECT_STREQ(pin, "_GPA0004");
}

TEST_F(StaffRemovalTest, LocationFilesAreRemovedByTheBanner) {
    EXPECT_EQ(StaffRemoveLocationFiles("1001", "TAG-77.a"), 0);
    const auto sc = queued("SC");
    ASSERT_EQ(sc.size(), 1u);
    EXPECT_STREQ(sc[0].dwc_msg_buffer,
                 "/usr/bin/rm /home/tollgar/record/Users/sonitor*TAG-77.a*.txt; /usr/bin/rm "
                 "/home/tollgar/record/Users/mobile.location.1001.*txt &");
    EXPECT_EQ(std::string(sc[0].dwc_msg_source, 2), "NS");
    EXPECT_EQ(std::string(sc[0].dwc_msg_destin, 2), "BB");
    const auto mm = queued("mm");
    ASSERT_EQ(mm.size(), 1u);
    EXPECT_STREQ(mm[0].dwc_msg_buffer, "SONITORUPDATE_QUIET");
    EXPECT_EQ(std::string(mm[0].dwc_msg_source, 2), "DU");
    EXPECT_EQ(mm[0].dwc_return_pid, int32_t(getpid()));
    EXPECT_EQ(mm[0].dwc_return_windows_pid, 0);
}

TEST_F(StaffRemovalTest, UnsafeOrBlankIdsQueueNothing) {
    const struct {
        const char* pin;
        const char* id;
    } cases[] = {
        {"1001", "TAG;rm -rf x"}, {"1001", "TAG*"},  {"1001", "../TAG"},
        {"10/01", "TAG"},         {"10..01", "TAG"}, {"1001", "TAG 77"},
        {"   ", "TAG"},           {"1001", ""},      {nullptr, "TAG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pin ? c.pin : "(null)") + " " + c.id);
        EXPECT_EQ(StaffRemoveLocationFiles(c.pin, c.id), 0);
    }
    EXPECT_TRUE(queued("SC").empty());
    EXPECT_TRUE(queued("mm").empty());
    EXPECT_TRUE(logged("StaffRemoveLocationFiles() refused"));
}

TEST_F(StaffRemovalTest, PinCommand) {
    StaffQueuePinCommand("1001");
    const auto md = queued("mD");
    ASSERT_EQ(md.size(), 1u);
    EXPECT_STREQ(md[0].dwc_from_pin, "1001");
    EXPECT_EQ(std::string(md[0].dwc_msg_source, 2), "BB");
    EXPECT_EQ(std::string(md[0].dwc_msg_destin, 2), "BB");
    EXPECT_EQ(StaffQueueRequestHook("mD", 1), 0);
}

TEST_F(StaffRemovalTest, SideFiles) {
    make_file("/home/tollgar/record/Users/.keep", "");
    const int n = add_user({.pin = "1001", .email = "jane@example.com"});
    ASSERT_EQ(db_staff_setcur(n), n);

    char name[40] = "Mary Major  \n";
    EXPECT_EQ(StaffReportsToNameFile(2, name, sizeof name), 0);
    const std::string reports =
        "/home/tollgar/record/reports_to_name." + std::to_string(n) + ".txt";
    EXPECT_EQ(read_file(reports), "Mary Major");
    char back[40] = "";
    EXPECT_EQ(StaffReportsToNameFile(1, back, sizeof back), 1);
    EXPECT_STREQ(back, "Mary Major");
    EXPECT_EQ(StaffReportsToNameFile(3, back, sizeof back), 0);
    EXPECT_FALSE(exists(reports));
    char empty[4] = "  ";
    StaffReportsToNameFile(0, empty, sizeof empty);
    EXPECT_FALSE(exists(reports));

    char first[40] = "uuid-1", second[40] = "uuid-2,tail";
    EXPECT_EQ(StaffHoldUuidFile(first, sizeof first, second, sizeof second, 2), 0);
    const std::string hold = "/home/tollgar/record/Users/hold.uuid.1001.txt";
    EXPECT_EQ(read_file(hold), "uuid-1,uuid-2,tail");
    char a[40] = "", b[40] = "";
    EXPECT_EQ(StaffHoldUuidFile(a, sizeof a, b, sizeof b, 1), 1);
    EXPECT_STREQ(a, "uuid-1");
    EXPECT_STREQ(b, "uuid-2,tail");
    EXPECT_EQ(StaffHoldUuidFile(a, sizeof a, b, sizeof b, 3), 0);
    EXPECT_FALSE(exists(hold));
    EXPECT_EQ(StaffHoldUuidFile(a, sizeof a, b, sizeof b, 1), 0);
}

TEST_F(StaffRemovalTest, SideFilePathsTakeOnePlainName) {
    char path[200];
    const struct {
        const char* name;
        const char* want;
    } cases[] = {
        {"notes.txt  ", "/home/tollgar/record/Users/greet_notes.txt"},
        {"../../etc/passwd", ""},
        {"a/b", ""},
        {"..", ""},
        {"   ", ""},
        {"a\\b", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(staff_user_file_path(path, sizeof path, c.name, "greet_"), *c.want ? 1 : 0);
        EXPECT_STREQ(path, c.want);
    }
    EXPECT_EQ(staff_optin_file_path(path, sizeof path, "jane@example.com"), 1);
    EXPECT_STREQ(path, "/home/tollgar/record/Users/opt.jane@example.com");
    EXPECT_EQ(staff_optin_file_path(path, sizeof path, "../jane"), 0);
    EXPECT_STREQ(path, "");
}

TEST_F(StaffRemovalTest, AnOptInUsersFileGoesWithTheUser) {
    const std::string file = "/home/tollgar/record/Users/opt.jane@example.com";
    const std::string other = "/home/tollgar/record/Users/opt.joe@example.com";
    make_file(file);
    make_file(other);
    add_user({.pin = "1001", .klass = "OPT", .email = "jane@example.com"});
    add_user({.pin = "1002", .klass = "GUC", .email = "joe@example.com"});
    EXPECT_EQ(StaffDeleteClass("OPT"), 1);
    EXPECT_FALSE(exists(file));
    EXPECT_EQ(StaffDeleteClass("GUC"), 1);
    EXPECT_TRUE(exists(other));  // not an opt-in user
}

std::vector<std::vector<std::string>>& started() {
    static std::vector<std::vector<std::string>> s;
    return s;
}

TEST_F(StaffRemovalTest, AliasRebuild) {
    started().clear();
    platform::set_spawn_hook(
        [](const std::vector<std::string>& argv, const platform::SpawnOptions&, int*) -> pid_t {
            started().push_back(argv);
            return 4242;
        });
    EXPECT_EQ(StaffCheckRun_newaliases(kNow), 0);
    EXPECT_TRUE(started().empty());
    staff_set_alias_rebuild_time(kNow + 10);
    StaffCheckRun_newaliases(kNow);  // not yet due
    EXPECT_TRUE(started().empty());
    StaffCheckRun_newaliases(kNow + 11);
    ASSERT_EQ(started().size(), 1u);
    EXPECT_EQ(started()[0], std::vector<std::string>{"/usr/sbin/newaliases"});
    EXPECT_TRUE(logged("StaffCheckRun_newaliases() executing."));
    StaffCheckRun_newaliases(kNow + 100);  // done: the time was cleared
    EXPECT_EQ(started().size(), 1u);
    platform::set_spawn_hook(nullptr);
}

}  // namespace
