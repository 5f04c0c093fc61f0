// The hardware table on the SQLite engine, with a helper that files devices.
#pragma once

#include <cstring>
#include <string>

#include "database/tables/devices/hard.h"
#include "foundation/strings.h"
#include "tests/database/db_fixture.h"

namespace hardtest {

// One device as a test files it; empty texts stay empty in the record.
struct device {
    const char* kind = "";
    const char* node = "";
    const char* port = "";
    const char* deviceid = "";
    const char* owner = "";
    const char* pager_name = "";
    const char* epage = "";
    const char* ip = "";
    const char* phone = "";
    const char* code = nullptr;  // system code; null: the running one
    const char* address = "";    // attached-device address, as is
    const char* client_ip = "";
    int activity = 0;
    const char* camera_control = "";  // the list whose members may move a camera
};

class HardTest : public dbtest::TablesTest {
  protected:
    void SetUp() override {
        TablesTest::SetUp();
        dbtest::root().write("home/tollgar/tollgar.cfg",
                             "WTCISAM /home/tollgar/database/wtcisam\n"
                             "SYSPISAM /home/tollgar/database/syspisam\n"
                             "HARDISAM /home/tollgar/database/hardisam\n");
        ASSERT_EQ(db_hard_init(), 0);
    }
    void TearDown() override {
        db_hard_close();
        TablesTest::TearDown();
    }
    static void pad(char* field, const char* text, int size) {
        if (*text) string_copy_pad(field, text, size);
    }
    // Files a device and answers its record number.
    static int add(const device& d) {
        _hard* r = db_hard_record();
        std::memset(r, 0, sizeof *r);
        pad(r->device_type, d.kind, sizeof r->device_type);
        pad(r->node_name, d.node, sizeof r->node_name);
        string_copy_max(r->comm_port, d.port, sizeof r->comm_port);
        string_copy_max(r->atch_dev_adr, d.address, sizeof r->atch_dev_adr);
        pad(r->deviceid, d.deviceid, sizeof r->deviceid);
        pad(r->device_owner, d.owner, sizeof r->device_owner);
        pad(r->pager_name, d.pager_name, sizeof r->pager_name);
        pad(r->epage, d.epage, sizeof r->epage);
        pad(r->terminal_server_ip, d.ip, sizeof r->terminal_server_ip);
        pad(r->pager_phone, d.phone, sizeof r->pager_phone);
        pad(r->client_ip, d.client_ip, sizeof r->client_ip);
        pad(r->camera_control, d.camera_control, sizeof r->camera_control);
        r->device_activity_state = static_cast<signed char>(d.activity);
        if (!d.code) return db_hard_add();
        // A device of another installation: stored under its own code.
        char keep[4];
        std::memcpy(keep, db_system_code, 4);
        string_copy_code(d.code);
        db_hard_add();
        int n = db_hard_getcur();
        std::memcpy(db_system_code, keep, 4);
        return n;
    }
    static std::string field(const char* f, int width) { return std::string(f, strnlen(f, width)); }
};

}  // namespace hardtest
