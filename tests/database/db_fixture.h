// A private root with a configuration file naming the local tables, and a
// fresh SQLite database file per test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "database/isam/sqlite_engine.h"
#include "database/link/tio.h"
#include "database/tables/core/table_support.h"
#include "foundation/company.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/sockets.h"
#include "foundation/system.h"
#include "foundation/text.h"
#include "platform/clock.h"
#include "tests/support/temp_root.h"

namespace dbtest {

// One root for the whole program: the home folder is found once per process.
inline testsupport::TempRoot& root() {
    static testsupport::TempRoot r;
    return r;
}

inline int& pauses() {
    static int n = 0;
    return n;
}

// Retry pauses move the fake clock instead of sleeping.
inline void fake_pause(int ms) {
    ++pauses();
    platform::clock_advance_ms(ms);
}

class TablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int counter = 0;
        root().write("home/tollgar/tollgar.cfg",
                     "WTCISAM /home/tollgar/database/wtcisam\n"
                     "SYSPISAM /home/tollgar/database/syspisam\n"
                     "ARCHISAM /home/tollgar/database/archisam\n"
                     "NOSUCHISAM /home/tollgar/database/nosuchisam\n");
        db_path_ = root().file("tables" + std::to_string(++counter) + ".db");
        isam_sqlite_set_path(db_path_.c_str());
        platform::clock_set_fake(1700000000);
        db_set_retry_pause(fake_pause);
        pauses() = 0;
        talvik_link_mode = 0;
        program_type = 1024;
        string_copy_code("ABC");
    }
    void TearDown() override {
        isam_sqlite_inject_error(0, 0);
        db_set_retry_pause(nullptr);
        platform::clock_use_real();
        talvik_link_mode = 0;
    }
    static void string_copy_code(const char* code) {
        for (int i = 0; i < 4; ++i) db_system_code[i] = 0;
        for (int i = 0; i < 3 && code[i]; ++i) db_system_code[i] = code[i];
    }
    std::string db_path_;
};

}  // namespace dbtest
