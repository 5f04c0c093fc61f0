// The list fixture with the command-list, voice, customer, long-value and
// personal tables open as well, the message-variable arrays cleared, and
// helpers that define variables, seed voice recordings of definitions and
// command-list SETVARL entries as the tables store them.
#pragma once

#include <cstring>
#include <string>

#include "database/tables/messages/command_list.h"
#include "database/tables/people/cust.h"
#include "database/tables/people/session_tables.h"
#include "database/tables/voice/voice.h"
#include "messages/variable_arrays.h"
#include "messages/variable_scope.h"
#include "tests/messages/lists_fixture.h"

namespace texttest {

using dbtest::fill;

constexpr const char* kConfig =
    "WTCISAM /home/tollgar/database/wtcisam\n"
    "SYSPISAM /home/tollgar/database/syspisam\n"
    "BANNISAM /home/tollgar/database/bannisam\n"
    "FORWISAM /home/tollgar/database/forwisam\n"
    "LISTISAM /home/tollgar/database/listisam\n"
    "DISTISAM /home/tollgar/database/distisam\n"
    "STAFISAM /home/tollgar/database/stafisam\n"
    "DATEISAM /home/tollgar/database/dateisam\n"
    "BVARISAM /home/tollgar/database/bvarisam\n"
    "PVARISAM /home/tollgar/database/pvarisam\n"
    "STSTISAM /home/tollgar/database/ststisam\n"
    "VOICISAM /home/tollgar/database/voicisam\n"
    "CUSTISAM /home/tollgar/database/custisam\n";

class MessageTextsTest : public listtest::ListsTest {
  protected:
    void SetUp() override {
        ListsTest::SetUp();
        dbtest::root().write("home/tollgar/tollgar.cfg", kConfig);
        ASSERT_EQ(db_bvar_init(), 0);
        ASSERT_EQ(db_pvar_init(), 0);
        ASSERT_EQ(db_start_init(), 0);
        ASSERT_EQ(db_voice_init(), 0);
        ASSERT_EQ(db_cust_init(), 0);
        VariableArraysClear();
        listtest::make_dir("home/tollgar/public_html/global_variables");
        listtest::make_dir("home/tollgar/record");
    }
    void TearDown() override {
        VariableArraysClear();
        db_cust_close();
        db_voice_close();
        db_start_close();
        db_pvar_close();
        db_bvar_close();
        ListsTest::TearDown();
    }

    // A variable definition; its record number.
    static int define(const char* name, const char* kind, int scope = 1, int format_code = 0) {
        const int r = add_list({LIST_VARIABLE, name});
        _list* l = db_list_record();
        string_copy_pad(l->dls_var_kind, kind, sizeof l->dls_var_kind);
        l->dls_scope = static_cast<uint8_t>(scope);
        l->dls_opt_502 = static_cast<uint8_t>(format_code);
        db_list_write();
        return r;
    }

    // A voice recording of a variable definition, stored under "record/".
    static int add_recording(int definition, const char* stored_path) {
        _voice* v = db_voice_record();
        std::memset(v, 0, sizeof *v);
        std::memcpy(v->res_id, "ABC", 4);
        v->dvc_owner_kind = 13;
        v->dvc_record_kind = 2;
        char related[12];
        std::snprintf(related, sizeof related, "%11d", definition);
        std::memcpy(v->dvc_related, related, sizeof related);
        fill(v->dvc_id, "");
        string_copy_pad(v->dvc_directory, stored_path, sizeof v->dvc_directory);
        return db_voice_add() > 0 ? db_voice_getcur() : 0;
    }

    // A SETVARL entry of a message's command list.
    static int add_setvar(const char* directory, const char* message, const char* variable,
                          const char* value, const char* number = "1") {
        _stst* s = db_start_record();
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, "ABC", 4);
        fill(s->dst_directory, directory);
        fill(s->dst_message, message);
        fill(s->dst_operation_number, number);
        fill(s->dst_operation, "SETVARL");
        fill(s->dst_column_a, variable);
        fill(s->dst_column_b, value);
        return db_start_add() > 0 ? db_start_getcur() : 0;
    }

    static std::string trimmed(const char* field, size_t width) {
        std::string s(field, strnlen(field, width));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

}  // namespace texttest
