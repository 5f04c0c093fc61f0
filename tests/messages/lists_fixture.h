// The message fixture with the list, distribution, staff and stream tables
// open as well, helpers that seed lists, distribution headers, person entries
// and users as the tables store them, and a sink that keeps the log lines.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/small_tables.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/acting_user.h"
#include "messages/distribution.h"
#include "messages/list_rights.h"
#include "messages/lists.h"
#include "tests/messages/messages_fixture.h"

namespace listtest {

using dbtest::fill;

// Makes a folder below the test root.
inline void make_dir(const std::string& relative) {
    std::filesystem::create_directories(dbtest::root().file(relative));
}

inline std::vector<std::string>& log_lines() {
    static std::vector<std::string> lines;
    return lines;
}
inline void keep_line(const char* line) {
    log_lines().push_back(line);
}
// True when a kept log line contains the text.
inline bool logged(const std::string& text) {
    for (const std::string& l : log_lines())
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// Runs `act` with one engine call on the table (its 4-letter name, "DIST")
// failing as the disk fails it, at each of the table's calls in turn, and
// then once with none failing: check(met, result) sees each run, `met` true
// when a read of a record failed during it (as the table layer counts them;
// a failed choice of key that the layer repeats is no failed read). The
// number of runs that met one.
template <class Act, class Check>
int each_failed_read(const char* table, Act act, Check check) {
    int met_count = 0;
    for (int skip = 0; skip < 500; ++skip) {
        isam_sqlite_inject_error_on(table, ISAM_ERR_IO, 1, skip);
        const long failed_before = db_read_failures();
        const auto result = act();
        const bool consumed = isam_sqlite_injection_pending() == 0;
        const bool met = db_read_failures() != failed_before;
        isam_sqlite_inject_error_on(table, 0, 0);
        check(met, result);
        if (!consumed) return met_count;
        if (met) ++met_count;
    }
    ADD_FAILURE() << "a read of " << table << " still failed after 500 calls";
    return met_count;
}

struct list_seed {
    int kind;
    const char* name;
    const char* klass = "DIR";
    const char* restricting = "";
    const char* owner = "";
    const char* second = "";
    const char* code = "ABC";
    const char* key_text = "";
};

struct user_seed {
    const char* pin;
    const char* last = "";
    const char* first = "";
    const char* klass = "GUC";
    const char* org = "";
    const char* dept = "";
    const char* group = "";
    const char* class_list = "";
    int deactivated = 0;
    const char* code = "ABC";
};

struct header_seed {
    const char* list;
    int sort_kind = 0;
    const char* org = "";
    const char* dept = "";
    const char* klass = "";
    const char* group = "";
    const char* second = "";
};

class ListsTest : public msgtest::MessagesTest {
  protected:
    void SetUp() override {
        MessagesTest::SetUp();
        dbtest::root().write("home/tollgar/tollgar.cfg",
                             "WTCISAM /home/tollgar/database/wtcisam\n"
                             "SYSPISAM /home/tollgar/database/syspisam\n"
                             "BANNISAM /home/tollgar/database/bannisam\n"
                             "FORWISAM /home/tollgar/database/forwisam\n"
                             "LISTISAM /home/tollgar/database/listisam\n"
                             "DISTISAM /home/tollgar/database/distisam\n"
                             "STAFISAM /home/tollgar/database/stafisam\n"
                             "DATEISAM /home/tollgar/database/dateisam\n");
        ASSERT_EQ(db_list_init(), 0);
        ASSERT_EQ(db_dist_init(), 0);
        ASSERT_EQ(db_staff_init(), 0);
        ASSERT_EQ(db_forw_init(), 0);
        std::memset(&acting_user, 0, sizeof acting_user);
        ListSetRightsUser("", "");
        log_lines().clear();
        log_set_sign_log_sink(keep_line);
        TimeShareSetName("");
    }
    void TearDown() override {
        log_set_sign_log_sink(nullptr);
        ListSetRightsUser("", "");
        ListSetSortRecord(nullptr);
        DistributionSetViewByOrg("VIEW BY ORG LISTS", 0);
        std::memset(&acting_user, 0, sizeof acting_user);
        staff_clear_batch_mode();
        TimeShareSetName("");
        db_forw_close();
        db_staff_close();
        db_dist_close();
        db_list_close();
        MessagesTest::TearDown();
    }

    // Adds a list record straight to the table; its record number.
    static int add_list(const list_seed& s) {
        _list* l = db_list_record();
        std::memset(l, 0, sizeof *l);
        std::memcpy(l->res_id, s.code, 4);
        l->dls_kind = static_cast<uint8_t>(s.kind);
        fill(l->dls_name, s.name);
        fill(l->dls_name2, s.name);
        string_copy_max(l->dls_class, s.klass, sizeof l->dls_class);
        fill(l->dls_restrict_list, s.restricting);
        fill(l->dls_owner_list, "SYS ADMIN LIST");
        fill(l->dls_owner, s.owner);
        fill(l->dls_list2, s.second);
        fill(l->dls_key16, s.key_text);
        return db_list_add() > 0 ? db_list_getcur() : 0;
    }

    static int add_user(const user_seed& u) {
        _staff* r = db_staff_record();
        std::memset(r, 0, sizeof *r);
        std::memcpy(r->res_id, u.code, 4);
        fill(r->dsf_pin, u.pin);
        string_copy_pad_upper(r->dsf_last_name, u.last, sizeof r->dsf_last_name);
        string_copy_pad_upper(r->dsf_first_name, u.first, sizeof r->dsf_first_name);
        fill(r->dsf_last_name_typed, u.last);
        fill(r->dsf_first_name_typed, u.first);
        string_copy_max(r->dsf_class, u.klass, sizeof r->dsf_class);
        fill(r->dsf_membership, u.org);
        fill(r->dsf_text_194, u.dept);
        fill(r->dsf_text_732, u.group);
        fill(r->dsf_class_list, u.class_list);
        r->dsf_opt_1063 = static_cast<uint8_t>(u.deactivated);
        return db_staff_add() > 0 ? db_staff_getcur() : 0;
    }

    static int add_header(const header_seed& h) {
        _dist* d = db_dist_record();
        std::memset(d, 0, sizeof *d);
        std::memcpy(d->res_id, "ABC", 4);
        std::memcpy(d->dds_kind, "DI", 3);
        fill(d->dds_list, h.list);
        d->dds_sort_kind = static_cast<uint8_t>(h.sort_kind);
        fill(d->dds_text_376, h.org);
        fill(d->dds_text_274, h.dept);
        string_copy_max(d->dds_class, h.klass, sizeof d->dds_class);
        fill(d->dds_group, h.group);
        fill(d->dds_text_165, h.second);
        return db_distr_add() > 0 ? db_dist_getcur() : 0;
    }

    static int add_person(const char* list, const char* pin, int state, const char* kind = "PE") {
        _dist* d = db_dist_record();
        std::memset(d, 0, sizeof *d);
        std::memcpy(d->res_id, "ABC", 4);
        string_copy_max(d->dds_kind, kind, sizeof d->dds_kind);
        fill(d->dds_list, list);
        fill(d->dds_person_pin, pin);
        d->dds_state = static_cast<uint8_t>(state);
        std::memcpy(d->dds_code_412, "00", 3);
        return db_distr_add() > 0 ? db_dist_getcur() : 0;
    }

    // The list name of the buffer without its padding.
    static std::string list_name() {
        std::string n(db_list_record()->dls_name, strnlen(db_list_record()->dls_name, 31));
        while (!n.empty() && n.back() == ' ') n.pop_back();
        return n;
    }
};

}  // namespace listtest
