// A database as an installation has it, made by the tgserver program itself
// in the test's own root: `init`, node DESK1 with a desktop sign and a
// desktop pager, then what the test adds (more_commands). The programs the
// test starts keep their files below its root (TOLLGAR_ROOT).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/server/server_harness.h"
#include "tests/support/temp_root.h"

namespace servertest {

class InstalledDatabase : public ::testing::Test {
  protected:
    using Strings = std::vector<std::string>;

    void SetUp() override {
        root_.write("home/tollgar/tollgar.cfg", "");
        setenv("TOLLGAR_ROOT", root_.path().c_str(), 1);
        db_ = root_.file("suite.db");
        std::vector<Strings> commands = {
            {"init", "--db", db_},
            {"node", "add", "--db", db_, "DESK1"},
            {"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN"},
            {"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL PAGE"},
        };
        for (Strings& more : more_commands()) commands.push_back(std::move(more));
        for (const Strings& args : commands) {
            const auto r = run_tool(args);
            ASSERT_EQ(r.status, 0) << testing::PrintToString(args) << r.err;
        }
    }
    void TearDown() override { unsetenv("TOLLGAR_ROOT"); }
    // The commands of the test's own after the installation's.
    virtual std::vector<Strings> more_commands() const { return {}; }

    testsupport::TempRoot root_;
    std::string db_;
};

}  // namespace servertest
