// The message-flow fixture with the hardware, sign, input, class and sort
// tables open as well, for the operations that walk every table that can
// hold a list's name or a device, and helpers that seed devices and signs.
#pragma once

#include <cstring>
#include <string>

#include "database/tables/devices/hard.h"
#include "database/tables/devices/input.h"
#include "database/tables/devices/signs.h"
#include "database/tables/people/list.h"
#include "database/tables/people/sort.h"
#include "tests/messages/message_flow_fixture.h"

namespace sidetest {

using dbtest::fill;

class SideTablesTest : public flowtest::MessageFlowTest {
  protected:
    void SetUp() override {
        MessageFlowTest::SetUp();
        dbtest::root().write("home/tollgar/tollgar.cfg",
                             std::string(flowtest::kConfig) +
                                 "HARDISAM /home/tollgar/database/hardisam\n"
                                 "SIGNISAM /home/tollgar/database/signisam\n"
                                 "INPTISAM /home/tollgar/database/inptisam\n"
                                 "CLASISAM /home/tollgar/database/clasisam\n"
                                 "SORTISAM /home/tollgar/database/sortisam\n" +
                                 extra_config());
        config_reset_home();
        ASSERT_EQ(db_hard_init(), 0);
        ASSERT_EQ(db_signs_init(), 0);
        ASSERT_EQ(db_input_init(), 0);
        ASSERT_EQ(db_class_init(), 0);
        ASSERT_EQ(db_sort_init(), 0);
    }
    void TearDown() override {
        db_sort_close();
        db_class_close();
        db_input_close();
        db_signs_close();
        db_hard_close();
        MessageFlowTest::TearDown();
    }
    // Further configuration lines of a test's fixture.
    virtual std::string extra_config() const { return ""; }

    // A device of the kind code with the device id; its record number.
    static int add_device(const char* code, const char* deviceid, const char* epage = "") {
        _hard* h = db_hard_record();
        std::memset(h, 0, sizeof *h);
        std::memcpy(h->res_id, "ABC", 4);
        fill(h->device_type, code);
        fill(h->deviceid, deviceid);
        fill(h->epage, epage);
        fill(h->node_name, "SERVER1");
        std::memcpy(h->comm_port, "00", 3);
        return db_hard_add() > 0 ? db_hard_getcur() : 0;
    }
    // A sign-table membership of the device in a visual or intercom group.
    static int add_sign(const char* deviceid, const char* group, const char* intercom) {
        _signs* s = db_signs_record();
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, "ABC", 4);
        fill(s->dsg_deviceid, deviceid);
        fill(s->dsg_group, group);
        fill(s->dsg_intercom, intercom);
        return db_signs_add() > 0 ? db_signs_getcur() : 0;
    }
};

}  // namespace sidetest
