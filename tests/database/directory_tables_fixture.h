// The sort, customer and link tables on the SQLite engine beside the staff,
// system-parameter, message, work-queue and voice tables, with helpers that
// file customers, link records and mirrors, and a recording rights test
// that hides the mirrors and lists the test names.
#pragma once

#include <cstring>
#include <set>
#include <string>

#include "database/isam/isam.h"
#include "database/records/syspa_record.h"
#include "database/tables/people/cust.h"
#include "database/tables/people/link.h"
#include "database/tables/people/sort.h"
#include "database/tables/people/staff_edit.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/syspa.h"
#include "tests/database/voice_tables_fixture.h"

namespace directorytest {

using voicetest::text;

// Names the rights test refuses: class lists of user mirrors, and
// directories, sign groups and restricting lists of message mirrors.
inline std::set<std::string>& refused() {
    static std::set<std::string> s;
    return s;
}
inline int& owner_group_lookups() {
    static int n = 0;
    return n;
}
inline int& owner_groups_created() {
    static int n = 0;
    return n;
}

inline int rights(int kind, const char* name, const char*) {
    if (kind == 17) {
        const _sort* s = db_sort_record();
        return refused().count(text(s->dst_class_list)) ? 0 : 1;
    }
    std::string n(name ? name : "");
    while (!n.empty() && n.back() == ' ') n.pop_back();
    return refused().count(n) ? 0 : 1;
}

class DirectoryTablesTest : public voicetest::VoiceTablesTest {
  protected:
    void SetUp() override {
        VoiceTablesTest::SetUp();
        config(std::string(voicetest::kConfig) +
               "CUSTISAM /home/tollgar/database/custisam\n"
               "SORTISAM /home/tollgar/database/sortisam\n"
               "LINKISAM /home/tollgar/database/linkisam\n");
        refused().clear();
        owner_group_lookups() = 0;
        owner_groups_created() = 0;
        table_services s = db_table_services();
        s.list_user_may_use = rights;
        s.find_owner_group = [](const char*) { return ++owner_group_lookups(), 0; };
        s.create_list_type = [](int kind, const char* name, const char*, int, const char*, int) {
            return kind == 5 && std::strcmp(name, "ADMINISTRATION") == 0 ? ++owner_groups_created()
                                                                         : 0;
        };
        db_register_table_services(&s);
        ASSERT_EQ(db_syspa_init(), 0);
        ASSERT_EQ(db_cust_init(), 0);
        ASSERT_EQ(db_sort_init(), 0);
        ASSERT_EQ(db_link_init(), 0);
        db_sort_clear_stop();
        staff_edit_fields() = staff_editing{};
    }
    void TearDown() override {
        db_link_close();
        db_sort_close();
        db_cust_close();
        db_syspa_close();
        VoiceTablesTest::TearDown();
    }
    static _syspa& syspa() { return *db_syspa_record(); }
    static std::string code() { return std::string(db_system_code); }

    // Files a user that asks for a mirror (option byte 898 set); answers its
    // record number, with the user current.
    static int add_mirrored_user(const stafftest::user& u, uint8_t mirror = 1) {
        const int n = add_user(u);
        db_staff_record()->dsf_opt_896[2] = mirror;
        db_staff_write();
        return n;
    }
    // Files a customer under the running system code.
    static int add_customer(const char* number1, const char* number2, const char* number3,
                            const char* call_type, const char* last = "DOE") {
        _cust* c = db_cust_record();
        std::memset(c, 0, sizeof *c);
        std::memcpy(c->res_id, db_system_code, 4);
        string_copy_pad(c->dcu_last_upper, last, sizeof c->dcu_last_upper);
        normalize_dial_number(c->dcu_number1, 11, number1);
        normalize_dial_number(c->dcu_number2, 11, number2);
        normalize_dial_number(c->dcu_number3, 11, number3);
        string_copy_pad(c->dcu_call_type, call_type, sizeof c->dcu_call_type);
        db_cust_add();
        return db_cust_getcur();
    }
    // Files a link record under "~L~" without stamping it.
    static int add_link(const char* pin, const char* owner = "1001") {
        _link* l = db_link_record();
        std::memset(l, 0, sizeof *l);
        std::memcpy(l->res_id, "~L~", 4);
        string_copy_pad(l->dlk_pin, pin, sizeof l->dlk_pin);
        string_copy_pad(l->dlk_owner_pin, owner, sizeof l->dlk_owner_pin);
        char keep[4];
        std::memcpy(keep, db_system_code, 4);
        link_set_system_code();
        db_link_add_raw();
        const int n = db_link_getcur();
        std::memcpy(db_system_code, keep, 4);
        return n;
    }
    // The records of a table from its start, with their system codes.
    static int count_sort() { return count(db_sort_start_raw, db_sort_next_raw); }
    static int count_link() { return count(db_link_start_raw, db_link_next_raw); }
    static int count_wtc_of(const char* command) {
        int n = 0;
        for (int r = db_wtc_start_raw(); r > 0; r = db_wtc_next_raw())
            if (std::strncmp(db_wtc_record()->dwc_rec_type, command, 2) == 0) ++n;
        return n;
    }
};

}  // namespace directorytest
