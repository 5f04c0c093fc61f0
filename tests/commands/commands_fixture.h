// Fixture of the server command engine tests: the server engine fixture (its
// tables on SQLite, this node the database node) with the command-list and
// voice tables, the loop's state, the dispatch overrides, the executors'
// flags and the stand-ins reset; helpers to queue a command for "BB".
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/executors/message_executors.h"
#include "commands/loop/message_processor.h"
#include "commands/loop/server_command_loop.h"
#include "commands/loop/server_dispatch.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/wtc.h"
#include "database/tables/voice/voice.h"
#include "engine/hardware/ip_functions.h"
#include "engine/state/engine_clock.h"
#include "engine/timers/engine_timers.h"
#include "foundation/strings.h"
#include "messages/streams.h"
#include "tests/engine/server_engine_fixture.h"

namespace commandstest {

// A fixed-width field as text, without its trailing blanks.
inline std::string field_text(const char* field, size_t size) {
    std::string s(field, strnlen(field, size));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class CommandsTest : public servertest::ServerEngineTest {
  public:
    // Whether the work-queue record still exists.
    static bool exists(long recno) { return db_wtc_setcur(int(recno)) == recno; }

  protected:
    void SetUp() override {
        ServerEngineTest::SetUp();
        configure(extra_config() +
                  "LISTISAM /home/tollgar/database/listisam\n"
                  "SIGNISAM /home/tollgar/database/signisam\n"
                  "EVNTISAM /home/tollgar/database/evntisam\n"
                  "DATEISAM /home/tollgar/database/dateisam\n"
                  "STAFISAM /home/tollgar/database/stafisam\n"
                  "FORWISAM /home/tollgar/database/forwisam\n"
                  "DISTISAM /home/tollgar/database/distisam\n"
                  "STSTISAM /home/tollgar/database/ststisam\n"
                  "VOICISAM /home/tollgar/database/voicisam\n");
        ASSERT_EQ(db_start_init(), 0);
        ASSERT_EQ(db_voice_init(), 0);
        server_loop_reset();
        server_dispatch_reset();
        banner_process_reset();
        message_executors_reset();
        engine_timers_reset();
    }
    void TearDown() override {
        server_dispatch_reset();
        banner_process_reset();
        server_loop_reset();
        db_voice_close();
        db_start_close();
        ServerEngineTest::TearDown();
    }
    // Keys a test adds to the configuration (first occurrence wins).
    virtual std::string extra_config() { return ""; }

    // Queues a command for "BB" on this node (or another); its record number.
    static long queue(const char* code, const char* source = "BM", long record = 0,
                      const char* node = nullptr, const char* priority = "998") {
        _wtc* w = db_wtc_record();
        std::memset(w, 0, sizeof *w);
        std::memcpy(w->res_id, db_system_code, 4);
        std::memcpy(w->dwc_msg_destin, "BB", 3);
        std::memcpy(w->dwc_msg_source, source, 3);
        std::memcpy(w->dwc_rec_type, code, 3);
        if (node)
            devicetest::put(w->dwc_node_name, 16, node);
        else
            std::memcpy(w->dwc_node_name, wtc_node_name, 16);
        std::memcpy(w->dwc_priority, priority, 4);
        std::memcpy(w->dwc_dtsec, " 1800000000", 12);
        w->dwc_record_num = int32_t(record);
        const int r = db_wtc_add();
        EXPECT_GT(r, 0);
        return r;
    }
    // Files a user of this system (class MGR, sign group OLD).
    static void seed_user(const char* pin, const char* last) {
        _staff* r = db_staff_record();
        std::memset(r, 0, sizeof *r);
        std::memcpy(r->res_id, db_system_code, 4);
        string_copy_pad(r->dsf_pin, pin, sizeof r->dsf_pin);
        string_copy_pad(r->dsf_last_name, last, sizeof r->dsf_last_name);
        string_copy_max(r->dsf_class, "MGR", sizeof r->dsf_class);
        string_copy_pad(r->dsf_sign_group, "OLD", sizeof r->dsf_sign_group);
        ASSERT_GT(db_staff_add(), 0);
    }
    // Files a distribution list header: its sort kind, the organisation its
    // members belong to and the list of its owners.
    static void list_header(const char* name, int sort_kind, const char* org = "",
                            const char* owners = "") {
        _dist* d = db_dist_record();
        std::memset(d, 0, sizeof *d);
        std::memcpy(d->res_id, db_system_code, 4);
        std::memcpy(d->dds_kind, "DI", 3);
        string_copy_pad(d->dds_list, name, 31);
        string_copy_pad(d->dds_text_376, org, 31);
        string_copy_pad(d->dds_text_196, owners, 31);
        d->dds_sort_kind = uint8_t(sort_kind);
        ASSERT_GT(db_distr_add(), 0);
    }
    // The user's record, read again from the table.
    static _staff person(const char* pin) {
        EXPECT_EQ(db_staff_find_pin(pin), 1);
        return *db_staff_record();
    }
    // Fills the list buffer with a message-variable definition (the kind
    // blank padded); the caller adds it.
    static _list* variable_definition(const char* name, const char* kind, int scope = 1) {
        _list* l = db_list_record();
        std::memset(l, 0, sizeof *l);
        std::memcpy(l->res_id, db_system_code, 4);
        l->dls_kind = LIST_VARIABLE;
        string_copy_pad(l->dls_name, name, sizeof l->dls_name);
        string_copy_pad(l->dls_name2, name, sizeof l->dls_name2);
        string_copy_pad(l->dls_var_kind, kind, sizeof l->dls_var_kind);
        l->dls_scope = uint8_t(scope);
        return l;
    }
    // Defines a message variable (a stream keeps only defined variables).
    static void define_variable(const char* name, const char* kind, int scope = 1) {
        variable_definition(name, kind, scope);
        ASSERT_GT(db_list_add(), 0);
    }
    // The value of a launch variable in each instance ("ZX") launched from
    // the definition, sorted.
    static std::vector<std::string> instance_values(long definition, const char* name) {
        std::vector<std::string> out;
        for (int r = db_bann_start(); r > 0; r = db_bann_next())
            if (db_bann_record()->dbn_source_record == definition &&
                field_text(db_bann_record()->dbn_kind, 2) == "ZX") {
                char value[52] = "";
                StreamReadLaunchVariables(r, name, value, sizeof value, nullptr);
                out.push_back(field_text(value, sizeof value));
                db_bann_setcur(r);
            }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The records of a code addressed to the process, in table order.
    std::vector<_wtc> answers(const char* code, const char* destination) {
        std::vector<_wtc> out;
        for (const _wtc& w : queued(code))
            if (std::strncmp(w.dwc_msg_destin, destination, 3) == 0) out.push_back(w);
        return out;
    }
};

}  // namespace commandstest
