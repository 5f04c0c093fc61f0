// The staff table on the SQLite engine beside the hardware and connection
// tables, with a helper that files users and a recording rights test.
#pragma once

#include <cstring>
#include <set>
#include <string>

#include "database/tables/core/table_services.h"
#include "database/tables/people/staff.h"
#include "database/tables/system/small_tables.h"
#include "tests/database/hard_fixture.h"

namespace stafftest {

// One user as a test files it; empty texts stay empty in the record.
struct user {
    const char* pin = "";
    const char* last = "";   // stored upper case in the key field, as typed at 697
    const char* first = "";  // likewise
    const char* short_name = "";
    const char* klass = "GUC";
    const char* reports_to = "";
    const char* email = "";
    const char* home = "";
    const char* work = "";
    const char* addition = "";
    const char* alt_id = "";
    const char* membership = "";
    const char* class_list = "";
    const char* device1 = "";
    const char* device2 = "";
    const char* cell = "";
    const char* other = "";
    const char* title = "";
    const char* name_addition = "";
    const char* call_at = "W";
    const char* message_group = "";
    const char* connection = "";
    int mask = 4095;
    int critical = (1 << 24) | (2 << 16) | (3 << 8) | 4;
    int limit = 0;
    int sysadmin_value = 0;
    const char* code = nullptr;  // system code; null: the running one
};

// The users the recording rights test hides: their class list names.
inline std::set<std::string>& hidden_lists() {
    static std::set<std::string> s;
    return s;
}
inline int& rights_calls() {
    static int n = 0;
    return n;
}
// Kind 3 looks at the staff record in the buffer: hidden when its class
// list is one of the hidden ones.
inline int rights_test(int kind, const char*, const char*) {
    ++rights_calls();
    if (kind != 3) return 1;
    const _staff* s = db_staff_record();
    std::string list(s->dsf_class_list, strnlen(s->dsf_class_list, sizeof s->dsf_class_list));
    while (!list.empty() && list.back() == ' ') list.pop_back();
    return hidden_lists().count(list) ? 0 : 1;
}

class StaffTest : public hardtest::HardTest {
  protected:
    void SetUp() override {
        HardTest::SetUp();
        dbtest::root().write("home/tollgar/tollgar.cfg",
                             "WTCISAM /home/tollgar/database/wtcisam\n"
                             "SYSPISAM /home/tollgar/database/syspisam\n"
                             "HARDISAM /home/tollgar/database/hardisam\n"
                             "STAFISAM /home/tollgar/database/stafisam\n"
                             "CONNISAM /home/tollgar/database/connisam\n");
        hidden_lists().clear();
        rights_calls() = 0;
        table_services s{};
        s.list_user_may_use = rights_test;
        db_register_table_services(&s);
        ASSERT_EQ(db_staff_init(), 0);
        ASSERT_EQ(db_conn_init(), 0);
    }
    void TearDown() override {
        staff_clear_batch_mode();
        db_register_table_services(nullptr);
        db_conn_close();
        db_staff_close();
        HardTest::TearDown();
    }
    // Files a user and answers its record number.
    static int add_user(const user& u) {
        _staff* r = db_staff_record();
        std::memset(r, 0, sizeof *r);
        string_copy_pad(r->dsf_pin, u.pin, sizeof r->dsf_pin);
        string_copy_pad(r->dsf_password, "SECRET", sizeof r->dsf_password);
        string_copy_pad_upper(r->dsf_last_name, u.last, sizeof r->dsf_last_name);
        string_copy_pad_upper(r->dsf_first_name, u.first, sizeof r->dsf_first_name);
        string_copy_pad(r->dsf_last_name_typed, u.last, sizeof r->dsf_last_name_typed);
        string_copy_pad(r->dsf_first_name_typed, u.first, sizeof r->dsf_first_name_typed);
        string_copy_pad_upper(r->dsf_short_name, u.short_name, sizeof r->dsf_short_name);
        string_copy_max(r->dsf_class, u.klass, sizeof r->dsf_class);
        string_copy_pad(r->dsf_reports_to, u.reports_to, sizeof r->dsf_reports_to);
        string_copy_pad_lower(r->dsf_email, u.email, sizeof r->dsf_email);
        string_copy_pad(r->dsf_home_phone, u.home, sizeof r->dsf_home_phone);
        string_copy_pad(r->dsf_work_phone, u.work, sizeof r->dsf_work_phone);
        string_copy_pad(r->dsf_work_addition, u.addition, sizeof r->dsf_work_addition);
        string_copy_pad(r->dsf_alt_id, u.alt_id, sizeof r->dsf_alt_id);
        string_copy_pad(r->dsf_membership, u.membership, sizeof r->dsf_membership);
        string_copy_pad(r->dsf_class_list, u.class_list, sizeof r->dsf_class_list);
        string_copy_pad(r->dsf_device1, u.device1, sizeof r->dsf_device1);
        string_copy_pad(r->dsf_device2, u.device2, sizeof r->dsf_device2);
        string_copy_pad(r->dsf_cell_phone, u.cell, sizeof r->dsf_cell_phone);
        string_copy_pad(r->dsf_other_phone, u.other, sizeof r->dsf_other_phone);
        string_copy_max(r->dsf_title, u.title, sizeof r->dsf_title);
        string_copy_max(r->dsf_name_addition, u.name_addition, sizeof r->dsf_name_addition);
        string_copy_max(r->dsf_call_at, u.call_at, sizeof r->dsf_call_at);
        string_copy_pad(r->dsf_message_group, u.message_group, sizeof r->dsf_message_group);
        string_copy_pad(r->dsf_connection, u.connection, sizeof r->dsf_connection);
        r->dsf_device_mask = u.mask;
        r->dsf_critical_order = u.critical;
        r->dsf_user_limit = u.limit;
        r->dsf_sysadmin_value = u.sysadmin_value;
        std::memcpy(r->res_id, u.code ? u.code : db_system_code, 4);
        char keep[4];
        std::memcpy(keep, db_system_code, 4);
        if (u.code) string_copy_code(u.code);
        // A user of another system is filed under its own code.
        db_staff_add();
        const int n = db_staff_getcur();
        std::memcpy(db_system_code, keep, 4);
        return n;
    }
    static std::string pin() { return field(db_staff_record()->dsf_pin, 11); }
};

}  // namespace stafftest
