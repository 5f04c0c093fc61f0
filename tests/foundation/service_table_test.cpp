// Service tables: a registration takes exactly the entries it sets, whatever
// their place in the table; a reset empties every entry; a published table
// gives its readers whole tables while another thread registers.
#include <gtest/gtest.h>

#include <thread>

#include "foundation/service_table.h"

namespace {

int one() { return 1; }
int two() { return 2; }
void nothing(const char*) {}

struct Services {
    int (*first)();
    void (*middle)(const char*);
    int (*last)();
};

TEST(ServiceTable, ARegistrationTakesTheEntriesItSetsAndLeavesTheOthers) {
    struct Row {
        Services before, registered, after;
    };
    const Row rows[] = {
        {{}, {}, {}},
        {{}, {one, nullptr, nullptr}, {one, nullptr, nullptr}},
        {{}, {nullptr, nullptr, two}, {nullptr, nullptr, two}},
        {{one, nothing, one}, {}, {one, nothing, one}},
        {{one, nothing, one}, {two, nullptr, nullptr}, {two, nothing, one}},
        {{one, nullptr, one}, {nullptr, nothing, two}, {one, nothing, two}},
    };
    for (const Row& row : rows) {
        Services table = row.before;
        service_table_take(table, row.registered);
        EXPECT_EQ(table.first, row.after.first);
        EXPECT_EQ(table.middle, row.after.middle);
        EXPECT_EQ(table.last, row.after.last);
    }
}

TEST(ServiceTable, APublishedTableTakesRegistrationsAndResetsEveryEntry) {
    PublishedServiceTable<Services> table;
    EXPECT_EQ(table.get().first, nullptr);
    table.take(Services{one, nullptr, nullptr});
    table.take(Services{nullptr, nothing, two});
    EXPECT_EQ(table.get().first, one);
    EXPECT_EQ(table.get().middle, nothing);
    EXPECT_EQ(table.get().last, two);
    table.reset();
    EXPECT_EQ(table.get().first, nullptr);
    EXPECT_EQ(table.get().middle, nullptr);
    EXPECT_EQ(table.get().last, nullptr);
}

TEST(ServiceTable, AReaderSeesOnlyWholeTablesWhileAnotherThreadRegisters) {
    PublishedServiceTable<Services> table;
    table.take(Services{one, nullptr, one});
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            table.take(i % 2 ? Services{one, nullptr, one} : Services{two, nullptr, two});
        }
    });
    for (int i = 0; i < 2000; ++i) {
        const Services& seen = table.get();
        EXPECT_EQ(seen.first, seen.last);
    }
    writer.join();
}

}  // namespace
