// The input, event and voice-message tables on the SQLite engine beside the
// staff, hardware, message and work-queue tables, with helpers that file
// inputs, events, voice records, messages and work-queue records, and the
// files of the private root these tables read and write.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/devices/input.h"
#include "database/tables/messages/bann.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "database/tables/voice/voice.h"
#include "foundation/log.h"
#include "platform/paths.h"
#include "tests/database/modules_fixture.h"
#include "tests/database/staff_fixture.h"

namespace voicetest {

// dtsec of the fake clock's start (1700000000, TZ=UTC).
constexpr long kNow = 1700000000L - 315532800L;

// The configuration every test starts with; a test may write its own.
inline const char* kConfig =
    "WTCISAM /home/tollgar/database/wtcisam\n"
    "SYSPISAM /home/tollgar/database/syspisam\n"
    "HARDISAM /home/tollgar/database/hardisam\n"
    "STAFISAM /home/tollgar/database/stafisam\n"
    "CONNISAM /home/tollgar/database/connisam\n"
    "BANNISAM /home/tollgar/database/bannisam\n"
    "INPTISAM /home/tollgar/database/inptisam\n"
    "EVNTISAM /home/tollgar/database/evntisam\n"
    "VOICISAM /home/tollgar/database/voicisam\n"
    "RECORDDIR /home/tollgar/record\n"
    "ZAPBASE none\n";

template <size_t N>
std::string text(const char (&field)[N]) {
    std::string s(field, strnlen(field, N));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The log lines of the running test.
inline std::string& log_text() {
    static std::string s;
    return s;
}

class VoiceTablesTest : public stafftest::StaffTest {
  protected:
    void SetUp() override {
        StaffTest::SetUp();
        log_text().clear();
        log_set_sign_log_sink([](const char* line) { log_text() += std::string(line) + "\n"; });
        config(kConfig);
        ASSERT_EQ(db_wtc_init(), 0);
        ASSERT_EQ(db_bann_init(), 0);
        ASSERT_EQ(db_input_init(), 0);
        ASSERT_EQ(db_event_init(), 0);
        ASSERT_EQ(db_voice_init(), 0);
    }
    void TearDown() override {
        log_set_sign_log_sink(nullptr);
        db_voice_close();
        db_event_close();
        db_input_close();
        db_bann_close();
        db_wtc_close();
        StaffTest::TearDown();
    }
    static void config(const std::string& text) {
        dbtest::root().write("home/tollgar/tollgar.cfg", text);
    }
    // A file below the private root, by the path the system names it.
    static bool exists(const std::string& path) {
        return std::ifstream(platform::rooted(path)).good();
    }
    static void make_file(const std::string& path, const std::string& content = "x") {
        std::string rooted = platform::rooted(path);
        dbtest::root().write(rooted.substr(dbtest::root().path().size() + 1), content);
    }
    static std::string read_file(const std::string& path) {
        std::ifstream in(platform::rooted(path));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Files a message and leaves it current; answers its record number.
    static int add_message(const char* pin, const char* forward = "", int duration = 0) {
        _bann* b = db_bann_record();
        std::memset(b, 0, sizeof *b);
        std::memcpy(b->res_id, db_system_code, 4);
        dbtest::fill(b->dbn_name, "FIRE DRILL");
        dbtest::fill(b->dbn_pin, pin);
        if (*forward) dbtest::fill(b->dbn_forward_pin, forward);
        std::memcpy(b->dbn_launched_by, "LAUNCHER  ", 11);
        b->dbn_duration = duration;
        b->dbn_limit_1196 = 11;
        b->dbn_limit_1200 = 12;
        b->dbn_num_1204 = 13;
        b->dbn_visible = 1;
        db_bann_add_raw();
        return db_bann_getcur();
    }
    // Files a work-queue record of a command code; answers its record number.
    static int add_wtc(const char* command, const char* data = "5550100") {
        _wtc* w = db_wtc_record();
        std::memset(w, 0, sizeof *w);
        std::memcpy(w->res_id, db_system_code, 4);
        string_copy_pad(w->dwc_rec_type, command, sizeof w->dwc_rec_type);
        string_copy_pad(w->dwc_data, data, sizeof w->dwc_data);
        db_wtc_add();
        return db_wtc_getcur();
    }
    static bool logged(const std::string& part) {
        return log_text().find(part) != std::string::npos;
    }
    static bool wtc_exists(int record) { return record > 0 && db_wtc_setcur(record) > 0; }
    // Files an input record as a device would; answers its record number.
    static int add_input(const char* kind, const char* device, const char* id, long stamp,
                         const char* label = "") {
        _input* r = db_input_record();
        std::memset(r, 0, sizeof *r);
        std::memcpy(r->res_id, db_system_code, 4);
        string_copy_pad(r->din_kind, kind, sizeof r->din_kind);
        string_copy_pad(r->din_deviceid, device, sizeof r->din_deviceid);
        string_copy_pad(r->din_id, id, sizeof r->din_id);
        string_copy_pad(r->din_label, label, sizeof r->din_label);
        string_copy_pad(r->din_location, "", sizeof r->din_location);
        std::snprintf(r->din_dtsec, sizeof r->din_dtsec, "%11ld", stamp);
        std::memcpy(r->din_sort, r->din_dtsec, 12);
        db_descending_key(r->din_sort);
        db_input_add();
        return db_input_getcur();
    }
    // Files a voice record; answers its record number.
    static int add_voice(int owner_kind, int record_kind, const char* pin, const char* file,
                         const char* directory = "/home", int references = 1, int shared = 0,
                         long related = 0, const char* id = "         34", int state = 1) {
        _voice* v = db_voice_record();
        std::memset(v, 0, sizeof *v);
        std::memcpy(v->res_id, db_system_code, 4);
        v->dvc_owner_kind = std::uint8_t(owner_kind);
        v->dvc_record_kind = std::uint8_t(record_kind);
        v->dvc_state = std::uint8_t(state);
        string_copy_pad(v->dvc_owner_pin, pin, sizeof v->dvc_owner_pin);
        string_copy_pad(v->dvc_file_name, file, sizeof v->dvc_file_name);
        string_copy_pad(v->dvc_directory, directory, sizeof v->dvc_directory);
        string_copy_pad(v->dvc_id, id, sizeof v->dvc_id);
        std::snprintf(v->dvc_related, sizeof v->dvc_related, "%11ld", related);
        v->dvc_references = references;
        v->dvc_shared = shared;
        db_voice_add();
        return db_voice_getcur();
    }
    // Counts the records of a table from its start.
    static int count(int (*start)(), int (*next)()) {
        int n = 0;
        for (int r = start(); r > 0; r = next()) ++n;
        return n;
    }
};

}  // namespace voicetest
