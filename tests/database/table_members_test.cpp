// The accessor members every table module carries, one table of modules over
// the SQLite engine: the position test, the verify step, the failing-table
// mark, the reads and moves, the write, the local write that takes the local
// path whatever the link, and the delete. Each module runs the same scene on
// three records that differ only in their last byte, so the engine's ties
// (record number order) decide where a move lands.
#include <cstring>
#include <string>
#include <vector>

#include "database/isam/isam.h"
#include "database/link/tio.h"
#include "database/records/bann_record.h"
#include "database/records/command_list_record.h"
#include "database/records/cust_record.h"
#include "database/records/event_record.h"
#include "database/records/input_record.h"
#include "database/records/link_record.h"
#include "database/records/sign_record.h"
#include "database/records/small_records.h"
#include "database/records/sort_record.h"
#include "database/records/staff_record.h"
#include "database/records/stream_record.h"
#include "database/records/syspa_record.h"
#include "database/records/thread_record.h"
#include "database/records/voice_record.h"
#include "database/records/wtc_record.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/input.h"
#include "database/tables/devices/signs.h"
#include "database/tables/messages/archive.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/messages/stream.h"
#include "database/tables/messages/thread.h"
#include "database/tables/people/cust.h"
#include "database/tables/people/link.h"
#include "database/tables/people/session_tables.h"
#include "database/tables/people/sort.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_edit.h"
#include "database/tables/schedules/event.h"
#include "database/tables/schedules/gsch.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "database/tables/voice/voice.h"
#include "platform/paths.h"
#include "tests/database/db_fixture.h"

namespace {

// A second handle on a table, handed to an archive module as its table.
isam_table* g_archive_table = nullptr;
void open_archive_table(const char* path, void (*use)(isam_table*)) {
    g_archive_table = isam_open(platform::rooted(path).c_str(), ISAM_MODE_OPEN);
    use(g_archive_table);
}
void close_archive_table(void (*use)(isam_table*)) {
    use(nullptr);
    if (g_archive_table) isam_close(g_archive_table);
    g_archive_table = nullptr;
}

// One table module: how the scene opens it, adds and finds its records, and
// the members it brings (null: the module has no such member, or it is not
// one of those this test is about).
struct Module {
    const char* name;
    int database;
    int record_size;
    void* (*record)();
    int (*open)();
    void (*close)();
    int (*add)();
    int (*getcur)();
    int (*setcur)(int);
    int (*pos)();
    int (*verify)(int);
    int foreign_result;  // verify of a record of another system code
    int (*seterror)();
    int (*read)();
    int (*find)();
    int (*next)();
    int (*prev)();
    int (*start)();
    int (*write)();
    int (*write_local)();
    int (*del)();
};

template <class F>
void* as_record(F f) {
    return static_cast<void*>(f());
}

const Module kModules[] = {
    {"archive numbers", 28, int(sizeof(_archive)), [] { return as_record(db_archive_record); },
     [] {
         // The control record the first open makes is another system's: it
         // goes, so that the scene's records are the table's only ones.
         const int r = db_archive_init();
         if (db_archive_start_raw() > 0) db_archive_delete();
         return r;
     },
     [] { db_archive_close(); }, db_archive_add, db_archive_getcur, db_archive_setcur,
     db_archive_pos, db_archive_verify, -1, db_archive_seterror, db_archive_read, nullptr,
     nullptr, nullptr, db_archive_start, db_archive_write, nullptr, db_archive_delete},
    {"messages", 8, int(sizeof(_bann)), [] { return as_record(db_bann_record); }, db_bann_init,
     [] { db_bann_close(); }, db_bann_add_raw, db_bann_getcur, db_bann_setcur, nullptr, nullptr,
     0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, db_bann_write_local,
     nullptr},
    {"message archive", 1, int(sizeof(_bann)), [] { return as_record(db_bann_record); },
     [] {
         const int r = db_bann_init();
         open_archive_table("/home/tollgar/database/bannisam", db_bann_archive_use_table);
         return r != 0 ? r : db_bann_archive_init();
     },
     [] {
         db_bann_archive_close();
         close_archive_table(db_bann_archive_use_table);
         db_bann_close();
     },
     db_bann_archive_add, db_bann_archive_getcur, db_bann_archive_setcur, nullptr, nullptr, 0,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, db_bann_archive_write_local,
     nullptr},
    {"stream archive", 2, int(sizeof(_forw)), [] { return as_record(db_forw_record); },
     [] {
         const int r = db_forw_init();
         open_archive_table("/home/tollgar/database/forwisam", db_forw_archive_use_table);
         return r != 0 ? r : db_forw_archive_init();
     },
     [] {
         db_forw_archive_close();
         close_archive_table(db_forw_archive_use_table);
         db_forw_close();
     },
     db_forw_archive_add, db_forw_archive_getcur, db_forw_archive_setcur, nullptr, nullptr, 0,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, db_forw_archive_write_local,
     nullptr},
    {"schedules", 26, int(sizeof(_gsch)), [] { return as_record(db_gsch_record); }, db_gsch_init,
     [] { db_gsch_close(); }, db_gsch_add, db_gsch_getcur, db_gsch_setcur, nullptr, nullptr, 0,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, db_gsch_write_local,
     nullptr},
    {"work queue", 12, int(sizeof(_wtc)), [] { return as_record(db_wtc_record); }, db_wtc_init,
     [] { db_wtc_close(); }, db_wtc_add, db_wtc_getcur, db_wtc_setcur, nullptr, nullptr, 0,
     db_wtc_seterror, nullptr, nullptr, nullptr, db_wtc_prev, nullptr, nullptr, nullptr,
     nullptr},
    {"customers", 19, int(sizeof(_cust)), [] { return as_record(db_cust_record); }, db_cust_init,
     [] { db_cust_close(); }, db_cust_add, db_cust_getcur, db_cust_setcur, db_cust_pos,
     db_cust_verify, -1, db_cust_seterror, db_cust_read, nullptr, nullptr, db_cust_prev,
     db_cust_start, nullptr, nullptr, db_cust_delete},
    {"events", 27, int(sizeof(_event)), [] { return as_record(db_event_record); },
     db_event_init, [] { db_event_close(); }, db_event_add, db_event_getcur, db_event_setcur,
     db_event_pos, db_event_verify, -1, nullptr, db_event_read, nullptr, nullptr, db_event_prev,
     db_event_start, nullptr, nullptr, nullptr},
    {"inputs", 14, int(sizeof(_input)), [] { return as_record(db_input_record); },
     db_input_init, [] { db_input_close(); }, db_input_add, db_input_getcur, db_input_setcur,
     db_input_pos, db_input_verify, -1, db_input_seterror, db_input_read, nullptr, nullptr,
     db_input_prev, db_input_start, nullptr, db_input_write_local, nullptr},
    {"links", 31, int(sizeof(_link)), [] { return as_record(db_link_record); }, db_link_init,
     [] { db_link_close(); }, db_link_add, db_link_getcur, db_link_setcur, db_link_pos,
     db_link_verify, -1, db_link_seterror, db_link_read, nullptr, db_link_next, db_link_prev,
     db_link_start, nullptr, db_link_write_local, nullptr},
    {"signs", 18, int(sizeof(_signs)), [] { return as_record(db_signs_record); },
     db_signs_init, [] { db_signs_close(); }, db_signs_add, db_signs_getcur, db_signs_setcur,
     db_signs_pos, db_signs_verify, -1, db_signs_seterror, db_signs_read, nullptr, nullptr,
     db_signs_prev, db_signs_start, nullptr, nullptr, nullptr},
    {"sorts", 30, int(sizeof(_sort)), [] { return as_record(db_sort_record); }, db_sort_init,
     [] { db_sort_close(); }, db_sort_add, db_sort_getcur, db_sort_setcur, db_sort_pos,
     db_sort_verify, -1, db_sort_seterror, db_sort_read, nullptr, nullptr, nullptr, nullptr,
     nullptr, db_sort_write_local, nullptr},
    {"staff", 7, int(sizeof(_staff)), [] { return as_record(db_staff_record); }, db_staff_init,
     [] { db_staff_close(); }, db_staff_add, db_staff_getcur, db_staff_setcur, db_staff_pos,
     db_staff_verify, -1, nullptr, db_staff_read, nullptr, nullptr, nullptr, nullptr,
     db_staff_write_quiet, nullptr, nullptr},
    {"command lists", 20, int(sizeof(_start)), [] { return as_record(db_start_record); },
     db_start_init, [] { db_start_close(); }, db_start_add, db_start_getcur, db_start_setcur,
     db_start_pos, db_start_verify, -1, db_start_seterror, db_start_read, nullptr, nullptr,
     nullptr, db_start_start, nullptr, nullptr, nullptr},
    {"threads", 32, int(sizeof(_thrd)), [] { return as_record(db_thrd_record); }, db_thrd_init,
     [] { db_thrd_close(); }, db_thrd_add, db_thrd_getcur, db_thrd_setcur, db_thrd_pos,
     db_thrd_verify, -1, db_thrd_seterror, db_thrd_read, nullptr, db_thrd_next, db_thrd_prev,
     db_thrd_start, nullptr, nullptr, db_thrd_delete},
    {"voice messages", 21, int(sizeof(_voice)), [] { return as_record(db_voice_record); },
     db_voice_init, [] { db_voice_close(); }, db_voice_add, db_voice_getcur, db_voice_setcur,
     db_voice_pos, db_voice_verify, -1, nullptr, db_voice_read, db_voice_find, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr},
    // Its verify compares no system code: the position alone decides.
    {"system parameters", 5, int(sizeof(_syspa)), [] { return as_record(db_syspa_record); },
     db_syspa_init, [] { db_syspa_close(); }, db_syspa_add, db_syspa_getcur, db_syspa_setcur,
     db_syspa_pos, db_syspa_verify, 7, db_syspa_seterror, nullptr, nullptr, nullptr, nullptr,
     db_syspa_start, db_syspa_write_unlocked, nullptr, db_syspa_delete},
};

class TableMembers : public dbtest::TablesTest {
  protected:
    void SetUp() override {
        TablesTest::SetUp();
        std::string cfg;
        for (const char* key : {"ARCH", "BANN", "FORW", "GSCH", "WTC", "CUST", "EVNT", "INPT",
                                "LINK", "SIGN", "SORT", "STAF", "STST", "THRD", "VOIC", "SYSP"}) {
            std::string lower(key);
            for (char& c : lower) c = char(c - 'A' + 'a');
            cfg += std::string(key) + "ISAM /home/tollgar/database/" + lower + "isam\n";
        }
        dbtest::root().write("home/tollgar/tollgar.cfg", cfg);
    }
    void TearDown() override {
        talvik_link_mode = 0;
        TablesTest::TearDown();
    }
};

char* bytes(const Module& m) {
    return static_cast<char*>(m.record());
}
char& last_byte(const Module& m) {
    return bytes(m)[m.record_size - 1];
}

// The last byte of record n as the table holds it (read back with setcur).
int stored_last_byte(const Module& m, int n) {
    last_byte(m) = 0;
    return m.setcur(n) > 0 ? static_cast<unsigned char>(last_byte(m)) : -1;
}

TEST_F(TableMembers, EveryModuleKeepsTheTemplatesMeanings) {
    for (const Module& m : kModules) {
        SCOPED_TRACE(m.name);
        ASSERT_EQ(m.open(), 0);
        ASSERT_NE(m.record(), nullptr);
        // Three records of this system that differ in their last byte only.
        int n[3] = {};
        for (int i = 0; i < 3; ++i) {
            std::memset(bytes(m), 0, size_t(m.record_size));
            std::memcpy(bytes(m), "ABC", 4);
            last_byte(m) = char(i + 1);
            ASSERT_GT(m.add(), 0) << i;
            n[i] = m.getcur();
            ASSERT_GT(n[i], 0) << i;
        }

        if (m.seterror) {
            db_failing_table = 0;
            EXPECT_EQ(m.seterror(), 1);
            EXPECT_EQ(db_failing_table, m.database);
            db_failing_table = 0;
        }
        if (m.pos) {
            ASSERT_GT(m.setcur(n[0]), 0);
            EXPECT_EQ(m.pos(), 1);
        }
        if (m.verify) {
            ASSERT_GT(m.setcur(n[1]), 0);
            EXPECT_EQ(m.verify(7), 7);
            // An engine read error: -2, and the table named as failing.
            db_failing_table = 0;
            EXPECT_EQ(m.verify(-1), -2);
            EXPECT_EQ(db_failing_table, m.database);
            db_failing_table = 0;
            // A record of another system code.
            ASSERT_GT(m.setcur(n[1]), 0);
            string_copy_code("XYZ");
            EXPECT_EQ(m.verify(7), m.foreign_result);
            string_copy_code("ABC");
        }
        if (m.read) {
            // The record named by the buffer's key fields: the first of the
            // three equal keys.
            ASSERT_GT(m.setcur(n[2]), 0);
            EXPECT_GT(m.read(), 0);
            EXPECT_EQ(m.getcur(), n[0]);
            EXPECT_EQ(last_byte(m), 1);
        }
        if (m.find) {
            ASSERT_GT(m.setcur(n[1]), 0);
            EXPECT_GT(m.find(), 0);
            EXPECT_EQ(m.getcur(), n[0]);
        }
        if (m.next) {
            ASSERT_GT(m.setcur(n[0]), 0);
            EXPECT_GT(m.next(), 0);
            EXPECT_EQ(m.getcur(), n[1]);
            EXPECT_EQ(last_byte(m), 2);
        }
        if (m.prev) {
            ASSERT_GT(m.setcur(n[2]), 0);
            EXPECT_GT(m.prev(), 0);
            EXPECT_EQ(m.getcur(), n[1]);
            EXPECT_EQ(last_byte(m), 2);
        }
        if (m.start) {
            ASSERT_GT(m.setcur(n[2]), 0);
            EXPECT_GT(m.start(), 0);
            EXPECT_EQ(m.getcur(), n[0]);
            EXPECT_EQ(last_byte(m), 1);
        }
        if (m.write) {
            ASSERT_GT(m.setcur(n[1]), 0);
            last_byte(m) = 0x57;
            EXPECT_GE(m.write(), 0);
            EXPECT_EQ(stored_last_byte(m, n[1]), 0x57);
        }
        if (m.write_local) {
            // The local path whatever the link says: with the link marked up,
            // every other member would send a request instead.
            ASSERT_GT(m.setcur(n[1]), 0);
            last_byte(m) = 0x4C;
            talvik_link_mode = 2;
            EXPECT_GE(m.write_local(), 0);
            talvik_link_mode = 0;
            EXPECT_EQ(stored_last_byte(m, n[1]), 0x4C);
            EXPECT_EQ(stored_last_byte(m, n[0]), 1);
        }
        if (m.del) {
            ASSERT_GT(m.setcur(n[2]), 0);
            EXPECT_GE(m.del(), 0);
            EXPECT_LE(m.setcur(n[2]), 0);
            EXPECT_EQ(stored_last_byte(m, n[1]) > 0, true);
        }
        m.close();
    }
}

// The management table's own members: the find of db_manag_system_has_record,
// and the raw walk that skips the verify step (a record of another system is
// reached, where the verifying walk would stop on it).
TEST_F(TableMembers, ManagementFindAndRawWalk) {
    dbtest::root().write("home/tollgar/tollgar.cfg", "TGNCISAM /home/tollgar/database/tgncisam\n");
    ASSERT_EQ(db_manag_init(), 0);
    _manag* r = db_manag_record();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(db_manag_system_has_record(), 0);
    // The other system's record is added as that system adds it.
    for (const char* code : {"ABC", "ZZZ"}) {
        string_copy_code(code);
        std::memset(r, 0, sizeof *r);
        std::memcpy(r->res_id, code, 4);
        ASSERT_GT(db_manag_add(), 0);
    }
    string_copy_code("ABC");
    std::memset(r, 0, sizeof *r);
    std::memcpy(r->res_id, "ABC", 4);
    EXPECT_GT(db_manag_find(), 0);
    EXPECT_STREQ(r->res_id, "ABC");
    EXPECT_EQ(db_manag_system_has_record(), 1);
    EXPECT_GT(db_manag_start_raw(), 0);
    EXPECT_STREQ(r->res_id, "ABC");
    EXPECT_GT(db_manag_next_raw(), 0);
    EXPECT_STREQ(r->res_id, "ZZZ");
    EXPECT_LE(db_manag_next_raw(), 0);
    db_manag_close();
}

}  // namespace
