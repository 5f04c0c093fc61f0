// The table fixture with every table of the message, stream, list and small
// table modules named in the configuration file.
#pragma once

#include <cstring>
#include <string>

#include "database/tables/core/table_services.h"
#include "tests/database/db_fixture.h"

namespace dbtest {

class ModulesTest : public TablesTest {
  protected:
    void SetUp() override {
        TablesTest::SetUp();
        root().write("home/tollgar/tollgar.cfg",
                     "WTCISAM /home/tollgar/database/wtcisam\n"
                     "SYSPISAM /home/tollgar/database/syspisam\n"
                     "ARCHISAM /home/tollgar/database/archisam\n"
                     "BANNISAM /home/tollgar/database/bannisam\n"
                     "FORWISAM /home/tollgar/database/forwisam\n"
                     "BVARISAM /home/tollgar/database/bvarisam\n"
                     "LISTISAM /home/tollgar/database/listisam\n"
                     "CLASISAM /home/tollgar/database/clasisam\n"
                     "CONNISAM /home/tollgar/database/connisam\n"
                     "DATEISAM /home/tollgar/database/dateisam\n"
                     "DISTISAM /home/tollgar/database/distisam\n"
                     "FIFOISAM /home/tollgar/database/fifoisam\n"
                     "GRAFISAM /home/tollgar/database/grafisam\n"
                     "GSCHISAM /home/tollgar/database/gschisam\n");
        db_register_table_services(nullptr);
    }
    void TearDown() override {
        db_register_table_services(nullptr);
        TablesTest::TearDown();
    }
};

// Blank-padded copy into a fixed field.
template <size_t N>
void fill(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
    for (size_t i = std::strlen(field); i < N - 1; ++i) field[i] = ' ';
}

}  // namespace dbtest
