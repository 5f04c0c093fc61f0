// The archive-number, connection, date, distribution, queue, graphic and
// general schedule tables.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/tables/messages/archive.h"
#include "database/tables/messages/bann.h"
#include "database/tables/schedules/date.h"
#include "database/tables/schedules/gsch.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/wtc.h"
#include "tests/database/modules_fixture.h"

namespace {

using dbtest::fill;
using dbtest::ModulesTest;

TEST(SmallRecords, Layouts) {
    EXPECT_EQ(sizeof(_archive), 64u);
    EXPECT_EQ(offsetof(_archive, dar_number), 60u);
    EXPECT_EQ(sizeof(_conn), 344u);
    EXPECT_EQ(sizeof(_date), 468u);
    EXPECT_EQ(offsetof(_date, ddt_added_dtsec), 93u);
    EXPECT_EQ(sizeof(_dist), 576u);
    EXPECT_EQ(offsetof(_dist, dds_pin_420), 420u);
    EXPECT_EQ(sizeof(_fifo), 768u);
    EXPECT_EQ(sizeof(_graph), 6184u);
    EXPECT_EQ(sizeof(_gsch), 172u);
    EXPECT_EQ(offsetof(_gsch, dgs_target2), 74u);
}

// ---- archive numbers ----

class ArchiveTest : public ModulesTest {
  protected:
    void TearDown() override {
        db_archive_close();
        ModulesTest::TearDown();
    }
    static void add(const char* code, int number, int time) {
        _archive* a = db_archive_record();
        std::memset(a, 0, sizeof *a);
        std::memcpy(a->res_id, code, 4);
        std::snprintf(a->dar_time1, 12, "%11d", time);
        a->dar_number = number;
        ASSERT_GT(db_archive_add(), 0);
    }
};

TEST_F(ArchiveTest, InitMakesTheControlRecordOnce) {
    ASSERT_EQ(db_archive_init(), 0);
    EXPECT_STREQ(db_archive_record()->res_id, "ABC");  // init copied the code
    ASSERT_EQ(db_archive_start_raw(), 1);
    EXPECT_STREQ(db_archive_record()->res_id, "  A");
    EXPECT_EQ(db_archive_record()->dar_number, 0);
    EXPECT_EQ(db_archive_current(), 0);  // the control record is not of this system
    db_archive_close();
    ASSERT_EQ(db_archive_init(), 0);
    EXPECT_EQ(db_archive_start_raw(), 1);
    EXPECT_EQ(db_archive_next_raw(), 0);
}

// The engine keeps each table under its own configuration key: the archive
// configured with the work queue's path, and a work queue under a base name
// that names no table, each keep their own records.
std::vector<std::string> g_engine_lines;

TEST_F(ArchiveTest, TablesConfiguredWithOnePathOrAnOddNameStayApart) {
    const char* configs[] = {
        "WTCISAM /home/tollgar/database/wtcisam\nARCHISAM /home/tollgar/database/wtcisam\n",
        "WTCISAM /srv/tables/queue.dat\nARCHISAM /srv/tables/archive-2026\n",
    };
    int round = 0;
    for (const char* config : configs) {
        SCOPED_TRACE(config);
        isam_sqlite_set_path((db_path_ + ".apart" + std::to_string(++round)).c_str());
        dbtest::root().write("home/tollgar/tollgar.cfg", config);
        g_engine_lines.clear();
        log_set_sign_log_sink([](const char* line) { g_engine_lines.emplace_back(line); });
        ASSERT_EQ(db_wtc_init(), 0);
        ASSERT_EQ(db_archive_init(), 0);
        log_set_sign_log_sink(nullptr);
        const bool shared = std::strstr(config, "archive-2026") == nullptr;
        bool noted = false;
        for (const std::string& line : g_engine_lines)
            noted = noted ||
                    line.find("WTCISAM and ARCHISAM are both configured as") != std::string::npos;
        EXPECT_EQ(noted, shared);
        add("ABC", 7, 70);
        _wtc* w = db_wtc_record();
        std::memset(w, 0, sizeof *w);
        std::memcpy(w->res_id, "ABC", 3);
        std::memcpy(w->dwc_rec_type, "VB", 2);
        ASSERT_GT(db_wtc_add_raw(), 0);
        // One record in the work queue, the archive's control record and ours.
        int queued = 0;
        for (int r = db_wtc_start_raw(); r > 0; r = db_wtc_next_raw()) ++queued;
        EXPECT_EQ(queued, 1);
        int archived = 0;
        for (int r = db_archive_start_raw(); r > 0; r = db_archive_next_raw()) ++archived;
        EXPECT_EQ(archived, 2);
        EXPECT_EQ(db_archive_read_number(), 7);
        db_archive_close();
        db_wtc_close();
    }
}

TEST_F(ArchiveTest, OpenNumberFindAndSteps) {
    ASSERT_EQ(db_archive_init(), 0);
    add("ABC", 3, 30);
    add("ABC", 5, 50);
    EXPECT_EQ(db_archive_read_number(), 5);
    db_archive_close();
    ASSERT_EQ(db_archive_init(), 0);
    EXPECT_EQ(db_archive_current(), 5);
    EXPECT_EQ(db_archive_active_number(), 0);
    EXPECT_EQ(db_archive_find_number(), 3);
    EXPECT_EQ(db_archive_step_number(2), 5);
    EXPECT_EQ(db_archive_step_number(1), 3);
    EXPECT_EQ(db_archive_step_number(1), -1);  // the control record: another system
    EXPECT_EQ(db_archive_switch_to(5), 0);
    EXPECT_EQ(db_archive_roll_over(-1), 0);
    talvik_link_mode = 2;
    EXPECT_EQ(db_archive_read_number(), 0);
    EXPECT_EQ(db_archive_current(), 0);
}

TEST(ArchiveText, LongRightAndDotLong) {
    char text[8];
    text_set_long_right(42, text, sizeof text);
    EXPECT_STREQ(text, "     42");
    char dotted[10] = "ab";
    text_append_dot_long(dotted, sizeof dotted, 12345);
    EXPECT_STREQ(dotted, "ab.12345");
    text_append_dot_long(dotted, sizeof dotted, 9);
    EXPECT_STREQ(dotted, "ab.12345.");
}

// ---- connections ----

class ConnTest : public ModulesTest {
  protected:
    void SetUp() override {
        ModulesTest::SetUp();
        ASSERT_EQ(db_conn_init(), 0);
    }
    void TearDown() override {
        db_conn_close();
        ModulesTest::TearDown();
    }
    static int add(const char* code, const char* a, const char* b) {
        _conn* c = db_conn_record();
        std::memset(c, 0, sizeof *c);
        std::memcpy(c->res_id, code, 4);
        fill(c->dcn_name1, a);
        fill(c->dcn_name2, b);
        return db_conn_add() > 0 ? db_conn_getcur() : 0;
    }
};

TEST_F(ConnTest, FindPair) {
    const int ab = add("ABC", "ALPHA", "BETA");
    add("ABC", "ALPHA", "BETAX");
    add("ABD", "GAMMA", "DELTA");
    EXPECT_GT(ab, 0);
    EXPECT_EQ(db_conn_find_pair("ALPHA", "BETA"), ab);
    EXPECT_EQ(db_conn_find_pair("ALPHA          ", "BETA  "), ab);
    EXPECT_EQ(db_conn_find_pair("ALPHA", "BET"), 0);    // the next record differs
    EXPECT_EQ(db_conn_find_pair("GAMMA", "DELTA"), 0);  // another system
    _conn before = *db_conn_record();
    EXPECT_EQ(db_conn_find_pair("ALPHA", "   "), 0);  // blank: no engine call
    EXPECT_EQ(db_conn_find_pair("", "BETA"), 0);
    EXPECT_EQ(std::memcmp(&before, db_conn_record(), sizeof before), 0);
    EXPECT_EQ(db_conn_start_raw_local(), ab);
    EXPECT_GT(db_conn_next_raw_local(), 0);
    talvik_link_mode = 2;
    EXPECT_EQ(db_conn_find_pair("ALPHA", "BETA"), 0);
}

// ---- dates ----

class DateTest : public ModulesTest {
  protected:
    void SetUp() override {
        ModulesTest::SetUp();
        ASSERT_EQ(db_date_init(), 0);
    }
    void TearDown() override {
        db_date_close();
        db_bann_close();
        ModulesTest::TearDown();
    }
    static int add(const char* kind, long record, const char* name, long start = 0, long end = 0,
                   long device = 0, const char* code = "ABC") {
        _date* d = db_date_record();
        std::memset(d, 0, sizeof *d);
        std::memcpy(d->res_id, code, 4);
        fill(d->ddt_kind, kind);
        if (record) std::snprintf(d->ddt_record, 12, "%11ld", record);
        if (!record) fill(d->ddt_record, "");
        if (kind[0] == 'D') fill(d->ddt_code, "P");
        if (device) std::snprintf(d->ddt_device, 12, "%11ld", device);
        std::snprintf(d->ddt_start_dtsec, 12, "%11ld", start);
        std::snprintf(d->ddt_end_dtsec, 12, "%11ld", end);
        std::strcpy(d->ddt_name, name);
        return db_date_add() > 0 ? db_date_getcur() : 0;
    }
    static int count() {
        int n = 0;
        for (int r = db_date_start(); r > 0 && n < 100; r = db_date_next()) ++n;
        return n;
    }
};

TEST_F(DateTest, AddStampsTheTimeAndPadsTheName) {
    const int n = add("S", 0, "SCHED");
    ASSERT_EQ(db_date_setcur(n), n);
    EXPECT_STREQ(db_date_record()->ddt_name, "SCHED     ");
    char want[12];
    std::snprintf(want, sizeof want, "%11ld", 1700000000L - 315532800L);
    EXPECT_STREQ(db_date_record()->ddt_added_dtsec, want);
}

TEST_F(DateTest, ScheduleExistsAndFindByRecord) {
    add("S", 0, "NIGHT");
    add("S", 0, "DAY", 0, 0, 0, "ABD");
    const int b = add("B", 77, "");
    EXPECT_EQ(db_date_schedule_exists("NIGHT"), 1);
    EXPECT_EQ(db_date_schedule_exists("NIGHT     "), 1);
    EXPECT_EQ(db_date_schedule_exists("NIGH"), 0);
    EXPECT_EQ(db_date_schedule_exists("DAY"), 0);
    EXPECT_EQ(db_date_schedule_exists("   "), 0);
    EXPECT_EQ(db_date_find_by_record(77), b);
    EXPECT_EQ(db_date_find_by_record(76), 0);
    EXPECT_EQ(db_date_find_by_record(0), 0);
    talvik_link_mode = 2;
    EXPECT_EQ(db_date_schedule_exists("NIGHT"), 0);
    EXPECT_EQ(db_date_find_by_record(77), 0);
}

TEST_F(DateTest, InRangeLooksAtTheRangeAndTheOneBefore) {
    add("D", 0, "", 1000, 2000);
    add("D", 0, "", 3000, 4000);
    db_date_setkey(0);
    EXPECT_EQ(db_date_in_range("       1000"), 1);
    EXPECT_EQ(db_date_in_range("       1500"), 1);
    EXPECT_EQ(db_date_in_range("       3500"), 1);
    EXPECT_EQ(db_date_in_range("       2500"), 0);
    EXPECT_EQ(db_date_in_range("       5000"), 0);
    EXPECT_EQ(db_date_in_range("        500"), 0);
    EXPECT_EQ(db_date_in_range(""), 0);
}

TEST_F(DateTest, RenameGivesEveryRecordTheNewName) {
    add("S", 0, "OLD");
    add("D", 0, "OLD");
    add("S", 0, "OTHER");
    EXPECT_EQ(db_date_rename("OLD", "OLD"), 0);
    db_date_rename("OLD", "NEW");
    EXPECT_EQ(db_date_schedule_exists("OLD"), 0);
    EXPECT_EQ(db_date_schedule_exists("NEW"), 1);
    EXPECT_EQ(db_date_schedule_exists("OTHER"), 1);
    EXPECT_EQ(count(), 3);
    talvik_link_mode = 2;
    EXPECT_EQ(db_date_rename("NEW", "X"), 0);  // the walk cannot run over the text link
}

TEST_F(DateTest, HideUnhideAndHidden) {
    ASSERT_EQ(db_bann_init(), 0);
    _bann* b = db_bann_record();
    std::memset(b, 0, sizeof *b);
    std::memcpy(b->res_id, "ABC", 4);
    std::snprintf(b->dbn_launch_dtsec, 12, "%11d", 555);
    fill(b->dbn_pin, "OWNER");
    ASSERT_GT(db_bann_add_raw(), 0);
    const int m = db_bann_getcur();

    db_date_setkey(5);
    EXPECT_EQ(db_date_hide_message(m, 10), 0);
    EXPECT_EQ(db_date_hide_message(m, 10), 0);  // again: the old record is replaced
    EXPECT_EQ(db_date_hide_message(m, 11), 0);
    EXPECT_EQ(db_date_hide_message(m, 12), 0);
    EXPECT_EQ(db_date_hide_message(999, 10), 0);  // no such message: nothing
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(db_date_message_hidden(m, 10), 1);
    EXPECT_EQ(db_date_message_hidden(m, 13), 0);
    EXPECT_EQ(db_date_message_hidden(m + 1, 10), 0);
    ASSERT_GT(db_date_start(), 0);
    const _date* d = db_date_record();
    EXPECT_EQ(std::atol(d->ddt_start_dtsec), 555);
    EXPECT_STREQ(d->ddt_name, "OWNER     ");

    // The key number is restored: key 5 still orders by name.
    add("S", 0, "ZSCHED");
    _date* k = db_date_record();
    std::memcpy(k->res_id, "ABC", 4);
    fill(k->ddt_name, "ZSCHED");
    std::memset(k->ddt_kind, 0, sizeof k->ddt_kind);
    EXPECT_GT(db_date_find(), 0);
    EXPECT_STREQ(k->ddt_name, "ZSCHED    ");

    db_date_unhide_message(m, 11);
    EXPECT_EQ(db_date_message_hidden(m, 11), 0);
    EXPECT_EQ(db_date_message_hidden(m, 12), 1);
    db_date_unhide_message(m, 0);
    EXPECT_EQ(db_date_message_hidden(m, 10), 0);
    EXPECT_EQ(db_date_message_hidden(m, 12), 0);
    EXPECT_EQ(count(), 1);
}

TEST_F(DateTest, UnhideOneDeviceStopsAtAnotherDevice) {
    add("H", 5, "", 0, 0, 20);
    add("H", 5, "", 0, 0, 30);
    db_date_unhide_message(5, 10);  // positions on device 20: stops, deletes nothing
    EXPECT_EQ(count(), 2);
}

TEST_F(DateTest, DeleteMessageDatesEndsWhenNothingIsLeft) {
    ASSERT_EQ(db_bann_init(), 0);
    _bann* b = db_bann_record();
    std::memset(b, 0, sizeof *b);
    std::memcpy(b->res_id, "ABC", 4);
    ASSERT_GT(db_bann_add_raw(), 0);
    const int m = db_bann_getcur();
    add("B", m, "");
    add("B", m, "");
    add("B", m + 1, "");
    db_bann_set_date_reference();
    EXPECT_EQ(db_date_delete_message_dates(), 0);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(db_date_delete_message_dates(), 0);  // none left: the walk stops at once
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(db_date_find_by_record(m + 1), 3);
}

// ---- distribution, queue, graphic ----

TEST_F(ModulesTest, DistributionAndQueueAddFindAndWalk) {
    ASSERT_EQ(db_dist_init(), 0);
    _dist* d = db_dist_record();
    std::memcpy(d->res_id, "ABC", 4);
    fill(d->dds_kind, "PE");
    fill(d->dds_owner_pin, "P1");
    ASSERT_GT(db_distr_add(), 0);
    EXPECT_EQ(db_dist_start_raw(), 1);
    EXPECT_EQ(db_dist_next_raw(), 0);
    db_dist_close();

    ASSERT_EQ(db_fifo_init(), 0);
    _fifo* f = db_fifo_record();
    for (int t : {30, 10, 20}) {
        std::memcpy(f->res_id, "ABC", 4);
        std::snprintf(f->dff_dtsec, 12, "%11d", t);
        ASSERT_GT(db_fifo_add(), 0);
    }
    EXPECT_EQ(db_fifo_start_raw_local(), 2);  // in time order
    EXPECT_EQ(db_fifo_next_raw_local(), 3);
    db_fifo_close();
}

TEST_F(ModulesTest, GraphicFindName) {
    ASSERT_EQ(db_graph_init(), 0);
    _graph* g = db_graph_record();
    std::memcpy(g->res_id, "ABC", 4);
    fill(g->dgr_name, "LOGO");
    ASSERT_GT(db_graph_add(), 0);
    std::memset(g, 0, sizeof *g);
    EXPECT_EQ(db_graph_find_name("LOGO"), 1);
    EXPECT_STREQ(g->dgr_name, "LOGO               ");
    EXPECT_EQ(db_graph_find_name("LOGO       "), 1);
    EXPECT_EQ(db_graph_find_name("LOG"), 0);
    EXPECT_EQ(db_graph_find_name(" "), 0);
    std::memcpy(db_system_code, "ABD", 4);
    EXPECT_EQ(db_graph_find_name("LOGO"), 0);
    db_graph_close();
    talvik_link_mode = 2;
    ASSERT_EQ(db_graph_init(), 0);
    EXPECT_EQ(db_graph_find_name("LOGO"), 0);
    EXPECT_EQ(db_graph_find(), -1);
    db_graph_close();
}

TEST(GraphPairs, TwoEntriesAtMost) {
    graph_pairs_clear();
    EXPECT_EQ(graph_pairs_present(), 0);
    graph_pairs_add("A", "G1");
    EXPECT_EQ(graph_pairs_present(), 1);
    graph_pairs_add("B", "G2");
    graph_pairs_add("C", "G3");  // both in use: nothing changes
    graph_pairs_clear();
    EXPECT_EQ(graph_pairs_present(), 0);
}

TEST(SmallHelpers, YesChar) {
    EXPECT_EQ(is_yes_char('1'), 1);
    EXPECT_EQ(is_yes_char('Y'), 1);
    EXPECT_EQ(is_yes_char('y'), 1);
    EXPECT_EQ(is_yes_char('N'), 0);
    EXPECT_EQ(is_yes_char(0), 0);
    EXPECT_EQ(distribution_spawn_voice_launch(1, "P", "T", "F", 3), 0);
}

// ---- general schedules ----

class GschTest : public ModulesTest {
  protected:
    void SetUp() override {
        ModulesTest::SetUp();
        ASSERT_EQ(db_gsch_init(), 0);
    }
    void TearDown() override {
        db_gsch_close();
        ModulesTest::TearDown();
    }
};

TEST(GschTime, EncodeAndDecode) {
    char value[12];
    gsch_encode_time("MON", "", "08:30 am", value);
    EXPECT_STREQ(value, "     130600");
    gsch_encode_time("M-F", "DD-MMM-YY", "12:00 am", value);
    EXPECT_STREQ(value, "    1000000");
    gsch_encode_time("SUN", "-", "garbage", value);
    EXPECT_STREQ(value, "          0");

    char day[8] = "M-F", date[16] = "x", time[16];
    gsch_decode_time(day, date, time, "    1100000");  // the largest weekly value
    EXPECT_STREQ(day, "M-F");
    EXPECT_STREQ(date, "");
    std::strcpy(day, "MON");
    gsch_decode_time(day, date, time, "     130600");
    EXPECT_STREQ(day, "MON");
    EXPECT_STREQ(time, "08:30 am");

    gsch_encode_time("MON", "05-MAR-24", "02:15 pm", value);
    EXPECT_GT(std::atol(value), 1100001);
    gsch_decode_time(day, date, time, value);
    EXPECT_STREQ(date, "05-MAR-24");
    EXPECT_STREQ(time, "02:15 pm");
    EXPECT_STREQ(day, "TUE");
    gsch_decode_time(day, date, time, "    1100001");  // a date, early in 1980
    EXPECT_STREQ(date, "13-JAN-80");

    // A date that cannot be read: no value of an earlier call, the empty time.
    ASSERT_NE(gsch_encode_time("MON", "05-MAR-24", "02:15 pm", value), nullptr);
    EXPECT_EQ(gsch_encode_time("MON", "45-MAR-24", "02:15 pm", value), nullptr);
    EXPECT_STREQ(value, "           ");
}

int operation_kind(const char* code) {
    if (std::strncmp(code, "CHGLOC", 6) == 0) return 4;
    if (std::strncmp(code, "SPECL3", 6) == 0) return 3;
    if (std::strncmp(code, "LAUNCH", 6) == 0) return 14;
    return -1;
}

TEST_F(GschTest, FillRecordByOperationKind) {
    table_services s{};
    s.command_list_operation_kind = operation_kind;
    db_register_table_services(&s);
    const _gsch* g = db_gsch_record();
    gsch_fill_record("S1", "MON", 'E', "CHGLOC", "", "08:30 am", "first", "second", "third");
    EXPECT_STREQ(g->dgs_operation, "CHGLOC ");
    EXPECT_STREQ(g->dgs_target, "SECOND                        ");
    EXPECT_EQ(g->dgs_target2[0], ' ');
    EXPECT_STREQ(g->dgs_time, "     130600");
    EXPECT_EQ(g->dgs_option, 'E');
    gsch_fill_record("S1", "MON", 0, "SPECL3", "", "", "first", "second", "third");
    EXPECT_STREQ(g->dgs_target, "third                         ");
    gsch_fill_record("S1", "MON", 0, "LAUNCH", "", "", "first", "second", "third");
    EXPECT_STREQ(g->dgs_target2, "first                         ");
    gsch_fill_record("S1", "MON", 0, "BOGUS", "", "", "first", "second", "third");
    EXPECT_STREQ(g->dgs_operation, "LAUNCHL");
    EXPECT_STREQ(g->dgs_target, "SECOND                        ");
    EXPECT_STREQ(g->dgs_target2, "first                         ");
}

TEST_F(GschTest, RenameAllRecordsOfTheName) {
    for (const char* t : {"08:00 am", "09:00 am"}) {
        gsch_fill_record("OLD", "MON", 0, "LAUNCH", "", t, "a", "b", "c");
        ASSERT_GT(db_gsch_add(), 0);
    }
    gsch_fill_record("KEEP", "MON", 0, "LAUNCH", "", "", "a", "b", "c");
    ASSERT_GT(db_gsch_add(), 0);
    db_gsch_rename("OLD", "NEW");
    int olds = 0, news = 0, keeps = 0;
    const _gsch* g = db_gsch_record();
    for (int r = db_gsch_start(); r > 0; r = db_gsch_next()) {
        olds += std::strncmp(g->dgs_name, "OLD ", 4) == 0;
        news += std::strncmp(g->dgs_name, "NEW ", 4) == 0;
        keeps += std::strncmp(g->dgs_name, "KEEP", 4) == 0;
    }
    EXPECT_EQ(olds, 0);
    EXPECT_EQ(news, 2);
    EXPECT_EQ(keeps, 1);
    talvik_link_mode = 2;
    EXPECT_EQ(db_gsch_rename("NEW", "X"), 0);
}

}  // namespace
