// The sign, management, personal-variable, session, command-list, thread and
// distribution tables on the SQLite engine beside the directory tables, with
// helpers that file memberships, variables, thread records, distribution
// entries and mobile apps, and a recording set of the message services that
// the staff removal calls.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "database/tables/devices/hard.h"
#include "database/tables/devices/signs.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/messages/thread.h"
#include "database/tables/people/session_tables.h"
#include "database/tables/people/staff_removal.h"
#include "database/tables/system/small_tables.h"
#include "tests/database/directory_tables_fixture.h"

namespace removaltest {

using voicetest::text;

// What the registered message services were asked.
struct service_calls {
    std::vector<std::string> deleted_messages;  // BannerDeleteUserMessages
    std::vector<std::string> deleted_owned;     // DistributionDeleteOwnedRecords
    std::vector<long> responded;                // BannerRespondToMessage: the 1312 field
    std::string status_list;                    // what DistributionUserStatusList answers
};
inline service_calls& calls() {
    static service_calls c;
    return c;
}

class RemovalTablesTest : public directorytest::DirectoryTablesTest {
  protected:
    void SetUp() override {
        DirectoryTablesTest::SetUp();
        config(std::string(voicetest::kConfig) +
               "CUSTISAM /home/tollgar/database/custisam\n"
               "SORTISAM /home/tollgar/database/sortisam\n"
               "LINKISAM /home/tollgar/database/linkisam\n"
               "SIGNISAM /home/tollgar/database/signisam\n"
               "TGNCISAM /home/tollgar/database/tgncisam\n"
               "PVARISAM /home/tollgar/database/pvarisam\n"
               "SESSISAM /home/tollgar/database/sessisam\n"
               "STSTISAM /home/tollgar/database/ststisam\n"
               "THRDISAM /home/tollgar/database/thrdisam\n"
               "DISTISAM /home/tollgar/database/distisam\n");
        calls() = service_calls{};
        table_services s = db_table_services();
        s.banner_delete_user_messages = [](const char* pin) {
            calls().deleted_messages.push_back(pin);
            return 0;
        };
        s.distribution_delete_owned_records = [](const char* pin) {
            calls().deleted_owned.push_back(pin);
            return 0;
        };
        s.banner_respond_to_message = [](int mode, int, long, long field, long, const char*, long) {
            if (mode == 3) calls().responded.push_back(field);
            return 0;
        };
        s.distribution_user_status_list = [](const char*, char* output, int) {
            string_copy_max(output, calls().status_list.c_str(), 31);
            return calls().status_list.empty() ? 0 : 1;
        };
        db_register_table_services(&s);
        ASSERT_EQ(db_signs_init(), 0);
        ASSERT_EQ(db_manag_init(), 0);
        ASSERT_EQ(db_pvar_init(), 0);
        ASSERT_EQ(db_session_init(), 0);
        ASSERT_EQ(db_start_init(), 0);
        ASSERT_EQ(db_thrd_init(), 0);
        ASSERT_EQ(db_dist_init(), 0);
    }
    void TearDown() override {
        db_dist_close();
        db_thrd_close();
        db_start_close();
        db_session_close();
        db_pvar_close();
        db_manag_close();
        db_signs_close();
        DirectoryTablesTest::TearDown();
    }

    // A membership of a device in a visual (or intercom) group.
    static int add_sign(const char* device, const char* group, const char* intercom = "") {
        _signs* s = db_signs_record();
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, db_system_code, 4);
        dbtest::fill(s->dsg_deviceid, device);
        dbtest::fill(s->dsg_group, group);
        dbtest::fill(s->dsg_intercom, intercom);
        db_signs_add();
        return db_signs_getcur();
    }
    static std::vector<std::string> signs_of(const char* device) {
        std::vector<std::string> out;
        for (int r = db_signs_start_raw(); r > 0; r = db_signs_next_raw())
            if (text(db_signs_record()->dsg_deviceid) == device)
                out.push_back(text(db_signs_record()->dsg_group));
        return out;
    }
    static int add_pvar(const char* pin, const char* name) {
        _pvar* v = db_pvar_record();
        std::memset(v, 0, sizeof *v);
        std::memcpy(v->res_id, db_system_code, 4);
        dbtest::fill(v->dpv_code1, "");
        string_copy_max(v->dpv_code2, "UU", sizeof v->dpv_code2);
        dbtest::fill(v->dpv_pin, pin);
        dbtest::fill(v->dpv_name, name);
        db_pvar_add();
        return db_pvar_getcur();
    }
    // The PIN fields of the variable records, byte for byte (11 bytes).
    static std::vector<std::string> pvar_pins() {
        std::vector<std::string> out;
        for (int r = db_pvar_start_raw_local(); r > 0; r = db_pvar_next_raw_local())
            out.emplace_back(db_pvar_record()->dpv_pin, 11);
        return out;
    }
    static int add_dist(const char* kind, const char* list, const char* person,
                        const char* owner = "") {
        _dist* d = db_dist_record();
        std::memset(d, 0, sizeof *d);
        std::memcpy(d->res_id, db_system_code, 4);
        dbtest::fill(d->dds_kind, kind);
        dbtest::fill(d->dds_list, list);
        dbtest::fill(d->dds_person_pin, person);
        dbtest::fill(d->dds_owner_pin, owner);
        db_distr_add();
        return db_dist_getcur();
    }
    static int count_dist() { return count(db_dist_start_raw, db_dist_next_raw); }
    static int count_thrd() { return count(db_thrd_start_raw, db_thrd_next_raw); }
    static int count_session() {
        return count(db_session_start_raw_local, db_session_next_raw_local);
    }
    static void set_threads(bool on) { syspa().thread_table_enabled = on ? 'Y' : 'N'; }
};

}  // namespace removaltest
