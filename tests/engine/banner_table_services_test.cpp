// The banner program's start registers the message support's rights test
// and class-list resolver in the table services, before anything can open a
// table, so the step filters of the list, message and staff tables use them.
#include <gtest/gtest.h>

#include <vector>

#include "database/tables/core/table_services.h"
#include "engine/node/banner_main.h"
#include "messages/distribution.h"
#include "messages/list_rights.h"

namespace {

TEST(BannerTableServices, TheStartRegistersTheRightsTest) {
    db_register_table_services(nullptr);
    ASSERT_EQ(db_table_services().list_user_may_use, nullptr);
    // Without the banner events (no banner thread) the start ends at its
    // first look at the stop event, after the registrations.
    std::vector<const char*> entries{"-debug"};
    tgbanner_main(int(entries.size()), entries.data());
    EXPECT_EQ(db_table_services().list_user_may_use, &ListUserMayUse);
    EXPECT_EQ(db_table_services().distribution_resolve_class_list, &DistributionResolveClassList);
    db_register_table_services(nullptr);
}

}  // namespace
