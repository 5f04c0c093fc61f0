// The list fixture with every table a launch, a response or an archive run
// touches open on the fresh SQLite file (work queue, voice, thread, archive
// number, long values, personal values, command lists, events), the message
// support's services registered, and helpers that seed definitions,
// instances and voice records and read files by the system's own paths.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "database/isam/isam.h"
#include "database/tables/messages/archive.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/messages/thread.h"
#include "database/tables/people/session_tables.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/wtc.h"
#include "database/tables/voice/voice.h"
#include "foundation/config.h"
#include "messages/message_requests.h"
#include "messages/message_services.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"
#include "platform/paths.h"
#include "tests/messages/lists_fixture.h"

namespace flowtest {

using dbtest::fill;

constexpr const char* kConfig =
    "HOME /home/tollgar\n"
    "WTCISAM /home/tollgar/database/wtcisam\n"
    "SYSPISAM /home/tollgar/database/syspisam\n"
    "ARCHISAM /home/tollgar/database/archisam\n"
    "BANNISAM /home/tollgar/database/bannisam\n"
    "FORWISAM /home/tollgar/database/forwisam\n"
    "LISTISAM /home/tollgar/database/listisam\n"
    "DISTISAM /home/tollgar/database/distisam\n"
    "STAFISAM /home/tollgar/database/stafisam\n"
    "DATEISAM /home/tollgar/database/dateisam\n"
    "BVARISAM /home/tollgar/database/bvarisam\n"
    "PVARISAM /home/tollgar/database/pvarisam\n"
    "STSTISAM /home/tollgar/database/ststisam\n"
    "EVNTISAM /home/tollgar/database/evntisam\n"
    "VOICISAM /home/tollgar/database/voicisam\n"
    "THRDISAM /home/tollgar/database/thrdisam\n";

template <size_t N>
std::string text(const char (&field)[N]) {
    std::string s(field, strnlen(field, N));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A path of the system, under the private root.
inline std::string rooted(const std::string& path) {
    return platform::rooted(path);
}
inline bool exists(const std::string& path) {
    return std::ifstream(rooted(path)).good();
}
inline std::string read_file(const std::string& path) {
    std::ifstream in(rooted(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
inline void write_file(const std::string& path, const std::string& content) {
    std::string r = rooted(path);
    dbtest::root().write(r.substr(dbtest::root().path().size() + 1), content);
}

class MessageFlowTest : public listtest::ListsTest {
  protected:
    void SetUp() override {
        ListsTest::SetUp();
        dbtest::root().write("home/tollgar/tollgar.cfg", kConfig);
        config_reset_home();
        ASSERT_EQ(db_wtc_init(), 0);
        ASSERT_EQ(db_archive_init(), 0);
        ASSERT_EQ(db_bvar_init(), 0);
        ASSERT_EQ(db_pvar_init(), 0);
        ASSERT_EQ(db_start_init(), 0);
        ASSERT_EQ(db_event_init(), 0);
        ASSERT_EQ(db_voice_init(), 0);
        ASSERT_EQ(db_thrd_init(), 0);
        VariableArraysClear();
        ChainVariablesClear();
        messages_register_table_services();
        streams_register_services();
        messages_register_message_services();
        listtest::make_dir("home/tollgar/record");
        std::memset(wtc_node_name, ' ', 15);
        wtc_node_name[15] = 0;
        std::memcpy(wtc_node_name, "SERVER1", 7);
    }
    void TearDown() override {
        MessageSetAnswerPause(nullptr);
        StreamSetHooks(nullptr);
        db_bann_archive_use_table(nullptr);
        db_forw_archive_use_table(nullptr);
        for (isam_table* t : {bann_archive_, forw_archive_})
            if (t) isam_close(t);
        db_register_table_services(nullptr);
        VariableArraysClear();
        db_thrd_close();
        db_voice_close();
        db_event_close();
        db_start_close();
        db_pvar_close();
        db_bvar_close();
        db_archive_close();
        db_wtc_close();
        ListsTest::TearDown();
    }

    // Opens the two archives as the server keeps them and hands them over.
    void attach_archives() {
        bann_archive_ = isam_open_table(platform::rooted("/home/tollgar/database/bannarch").c_str(),
                                        "BARC", ISAM_MODE_OPEN);
        forw_archive_ = isam_open_table(platform::rooted("/home/tollgar/database/forwarch").c_str(),
                                        "FARC", ISAM_MODE_OPEN);
        ASSERT_NE(bann_archive_, nullptr);
        ASSERT_NE(forw_archive_, nullptr);
        db_bann_archive_use_table(bann_archive_);
        db_forw_archive_use_table(forw_archive_);
    }

    // A variable definition, so that the stream keeps its values.
    static int define(const char* name, const char* kind) {
        const int r = add_list({LIST_VARIABLE, name});
        _list* l = db_list_record();
        string_copy_pad(l->dls_var_kind, kind, sizeof l->dls_var_kind);
        l->dls_scope = 1;
        db_list_write();
        return r;
    }

    struct message_fields {
        const char* directory = "FIRE";
        const char* name = "FIRE DRILL NOW";
        const char* kind = "LF";
        const char* status = "";
        const char* pin = "";
        const char* launched_by = "";
        const char* text = "";
        const char* archive = "";
        const char* label = "";
    };
    // Adds a message record as stored and leaves it current; its number.
    static int add_record(const message_fields& m) {
        _bann* b = db_bann_record();
        std::memset(b, 0, sizeof *b);
        std::memcpy(b->res_id, "ABC", 4);
        fill(b->dbn_directory, m.directory);
        fill(b->dbn_kind, m.kind);
        fill(b->dbn_name, m.name);
        fill(b->dbn_status, m.status);
        fill(b->dbn_pin, m.pin);
        fill(b->dbn_launched_by, m.launched_by);
        fill(b->dbn_label, m.archive);
        fill(b->dbn_label2, m.label);
        fill(b->dbn_code_1172, "A");
        std::snprintf(b->dbn_launch_dtsec, 12, "%11ld", msgtest::kNow - 100);
        string_copy_max(b->dbn_text, m.text, 70);
        b->dbn_role = 'T';
        b->dbn_visible = 1;
        const int r = db_bann_add_raw();
        return r > 0 ? db_bann_getcur() : r;
    }

    // Adds a voice record of a message (owner kind, record kind) whose file
    // lies under the record folder; its record number.
    static int add_recording(int owner_kind, int record_kind, long related, const char* file,
                             const std::string& content = "RIFF") {
        write_file(std::string("/home/tollgar/record/") + file, content);
        _voice* v = db_voice_record();
        std::memset(v, 0, sizeof *v);
        std::memcpy(v->res_id, "ABC", 4);
        v->dvc_owner_kind = static_cast<uint8_t>(owner_kind);
        v->dvc_record_kind = static_cast<uint8_t>(record_kind);
        v->dvc_state = 1;
        v->dvc_references = 1;
        std::snprintf(v->dvc_related, 12, "%11ld", related);
        fill(v->dvc_directory, (std::string("/home/tollgar/record/") + file).c_str());
        return db_voice_add() > 0 ? db_voice_getcur() : -1;
    }

    // How many work-queue records carry the command.
    static int queued(const char* command) {
        int n = 0;
        for (int r = db_wtc_start_raw(); r > 0; r = db_wtc_next_raw())
            if (std::strncmp(db_wtc_record()->dwc_rec_type, command, 2) == 0) ++n;
        return n;
    }
    // Makes the first queued record of the command current; false when none.
    static bool find_queued(const char* command) {
        for (int r = db_wtc_start_raw(); r > 0; r = db_wtc_next_raw())
            if (std::strncmp(db_wtc_record()->dwc_rec_type, command, 2) == 0) return true;
        return false;
    }

    isam_table* bann_archive_ = nullptr;
    isam_table* forw_archive_ = nullptr;
};

}  // namespace flowtest
