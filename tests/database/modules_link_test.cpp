// Every module of the message, stream, list and small tables over a link
// whose requests fail (the stand-in link answers -1): init allocates the
// record buffer, the members give -1, close frees the buffer. Without a link
// the same modules open their local tables.
#include <string>

#include "database/tables/messages/archive.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/list.h"
#include "database/tables/schedules/date.h"
#include "database/tables/schedules/gsch.h"
#include "database/tables/system/small_tables.h"
#include "tests/database/modules_fixture.h"

namespace {

struct Module {
    const char* name;
    int (*init)();
    int (*close)();
    int (*find)();
    int (*next)();
    int (*setkey)(int);
    int (*getcur)();
    const void* (*record)();
};

#define MODULE(p, rec)                                                 \
    Module {                                                           \
#p, p##init, p##close, p##find, p##next, p##setkey, p##getcur, \
            [] { return static_cast<const void*>(rec()); }             \
    }

const Module kModules[] = {
    MODULE(db_bann_, db_bann_record),   MODULE(db_forw_, db_forw_record),
    MODULE(db_bvar_, db_bvar_record),   MODULE(db_list_, db_list_record),
    MODULE(db_class_, db_class_record), MODULE(db_archive_, db_archive_record),
    MODULE(db_conn_, db_conn_record),   MODULE(db_date_, db_date_record),
    MODULE(db_dist_, db_dist_record),   MODULE(db_fifo_, db_fifo_record),
    MODULE(db_graph_, db_graph_record), MODULE(db_gsch_, db_gsch_record),
};

class ModulesLinkTest : public dbtest::ModulesTest {};

TEST_F(ModulesLinkTest, FailedRequestsGiveMinusOne) {
    talvik_link_mode = 2;
    for (const Module& m : kModules) {
        ASSERT_EQ(m.init(), 0) << m.name;
        ASSERT_NE(m.record(), nullptr) << m.name;
        EXPECT_EQ(m.setkey(3), 0) << m.name;  // stored, nothing sent
        EXPECT_EQ(m.find(), -1) << m.name;
        EXPECT_EQ(m.next(), -1) << m.name;
        EXPECT_EQ(m.close(), 0) << m.name;
        EXPECT_EQ(m.record(), nullptr) << m.name;
    }
}

TEST_F(ModulesLinkTest, LocalTablesOpenAndClose) {
    for (const Module& m : kModules) {
        ASSERT_EQ(m.init(), 0) << m.name;
        ASSERT_NE(m.record(), nullptr) << m.name;
        EXPECT_STREQ(static_cast<const char*>(m.record()), "ABC") << m.name;
        EXPECT_EQ(m.find(), 0) << m.name;  // every table is empty but the archive numbers'
        EXPECT_EQ(m.close(), 0) << m.name;
        EXPECT_EQ(m.record(), nullptr) << m.name;
    }
}

TEST_F(ModulesLinkTest, AMissingConfigurationKeyFailsTheOpen) {
    dbtest::root().write("home/tollgar/tollgar.cfg", "WTCISAM /home/tollgar/database/wtcisam\n");
    for (const Module& m : kModules) {
        EXPECT_EQ(m.init(), 1) << m.name;
        EXPECT_EQ(m.record(), nullptr) << m.name;
    }
}

}  // namespace
