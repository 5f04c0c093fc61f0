// The operator's message commands (see message_commands.h).
//
// Each opens the library's tables on the database as the engine opens them
// (tgserver_with_library_tables), so a record is written as the message
// support writes it and the engine reads it as its own.
//
// init makes the database and gives it what the engine looks for on every
// installation: the sign group "ALL SIGNS" (a message for it goes to every
// sign; the engine finds the group by name) and the system message the
// lost-connection notice of a sync is formatted from. Without the group a
// new database could not show a launched message anywhere.
//
// A launch waits for the engine's answer, which says whether the message
// reached a device. Without an answer in time the launch is withdrawn when
// the engine has not taken it yet (its request and its instance removed, so
// no engine shows it later while the operator believes it failed); one the
// engine has taken is reported as in the engine's hands. The wait looks
// again as soon as another connection commits to the file (the engine's
// answer is such a commit), not only at the message support's 200 ms steps,
// so a launch returns within milliseconds of the answer.
#include "server/message_commands.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/people/staff_vocabulary.h"
#include "database/tables/system/wtc.h"
#include "foundation/strings.h"
#include "messages/lists.h"
#include "messages/message_launch.h"
#include "messages/message_lookups.h"
#include "messages/message_requests.h"
#include "messages/streams.h"
#include "server/cli_support.h"
#include "server/file_watch.h"
#include "server/library_tables.h"
#include "server/message_lines.h"
#include "server/store.h"

namespace {

// What a new installation starts with.
constexpr const char* kAllSigns = "ALL SIGNS";
constexpr const char* kSystemDirectory = "SYSTEM.DEFAULT";
// The message of the lost-connection notice (the engine looks it up by this
// name, of the form kind "LF"). Its text is what a node shows when it loses
// the server, as the server's own notice says it. It names no sign group:
// the notice is formatted for the node's own signs, and a launch of it is
// shown nowhere else.
constexpr const char* kLostConnection = "CLIENT LOST SERVER CONNECTION";
constexpr const char* kLostConnectionText = "Connection to the server lost";

// A directory or message name: 1 to 30 printable characters without quotes.
bool name_ok(const std::string& s) {
    if (s.empty() || s.size() > 30) return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F || c == '"') return false;
    return true;
}

std::string trimmed(const char* field, size_t width) {
    std::string t(field, strnlen(field, width));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

struct Definition {
    std::string directory, name, text, sign_group;
    const char* kind = nullptr;  // the record's kind; null: the defaults' own
};

// Writes the definition record of a message (as the message support's new
// record defaults make it) and its command-list lines; the record number,
// 0 (with a reason) when a write failed.
int define_message(const Definition& d, const std::vector<_stst>& lines, std::string* error) {
    _bann* b = db_bann_record();
    std::memset(b, 0, sizeof *b);
    BannerNewRecordDefaults();
    string_copy_max(b->res_id, db_system_code, sizeof b->res_id);
    if (d.kind) string_copy_pad(b->dbn_kind, d.kind, sizeof b->dbn_kind);
    string_copy_pad(b->dbn_directory, d.directory.c_str(), sizeof b->dbn_directory);
    string_copy_pad(b->dbn_name, d.name.c_str(), sizeof b->dbn_name);
    string_copy_pad(b->dbn_sign_group, d.sign_group.c_str(), sizeof b->dbn_sign_group);
    string_copy_max(b->dbn_text, d.text.c_str(), sizeof b->dbn_text);
    b->dbn_visible = 1;
    const int record = db_bann_add();
    if (record <= 0) {
        *error = "the message could not be written";
        return 0;
    }
    for (const _stst& line : lines) {
        *db_start_record() = line;
        if (db_start_add() <= 0) {
            *error = "a command-list line could not be written";
            return 0;
        }
    }
    return record;
}

// A list of the kind, usable by every user class (the list table's lowest).
bool make_list(int kind, const char* name) {
    return CreateListType(kind, name, "", 31, "", STAFF_CLASS_COUNT - 1) > 0;
}

// The database with what an installation starts with; 0, or a failure.
int initialise(const std::string& db) {
    std::string error;
    {
        ServerStore store;
        if (!store.open(db, &error)) return failure("init: " + error);
    }
    if (!tgserver_prepare_engine_tables(db, &error)) return failure("init: " + error);
    return tgserver_with_library_tables(db, [&] {
        if (!make_list(1, kAllSigns) || !make_list(2, kSystemDirectory))
            return failure("init: the lists could not be written");
        Definition lost;
        lost.directory = kSystemDirectory;
        lost.name = kLostConnection;
        lost.text = kLostConnectionText;
        lost.kind = "LF";
        if (!define_message(lost, {}, &error)) return failure("init: " + error);
        return 0;
    });
}

}  // namespace

int tgserver_init_command(int argc, char** argv) {
    Args a;
    std::string error;
    if (!parse(argc, argv, 2, {"db"}, &a, &error)) return fail(error);
    if (a.help) {
        std::fputs(
            "usage: tgserver init --db FILE\n"
            "Makes a new database FILE with what an installation starts with: the sign\n"
            "group ALL SIGNS (every sign) and the system message of the lost-connection\n"
            "notice (SYSTEM.DEFAULT/CLIENT LOST SERVER CONNECTION). Every other command\n"
            "works on a database made so.\n",
            stdout);
        return 0;
    }
    if (!a.positional.empty()) return fail("init: unexpected argument " + a.positional[0]);
    std::string db;
    if (!required(a, "db", &db, "init")) return 2;
    std::error_code ec;
    if (std::filesystem::exists(db, ec)) return fail("init: " + db + " exists already");
    const int rc = initialise(db);
    if (rc != 0) {
        // Half a database is no database: it goes, so that init can run again.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db + suffix, ec);
        return rc;
    }
    std::printf("database %s made: sign group %s, message %s/%s\n", db.c_str(), kAllSigns,
                kSystemDirectory, kLostConnection);
    return 0;
}

int tgserver_message_command(int argc, char** argv) {
    Args a;
    std::string error;
    if (!parse(argc, argv, 2, {"db", "dir", "name", "text", "signs", "line"}, &a, &error))
        return fail(error);
    if (a.help || a.positional.empty()) {
        std::fputs(
            "usage: tgserver message add --db FILE --dir DIR --name NAME --text TEXT "
            "[--signs GROUP]\n"
            "                            [--line OPCODE,A,B,C]...\n"
            "Defines the message NAME in the directory DIR: its text (1 to 209 "
            "characters) and the sign group it goes to (ALL SIGNS by default), a list\n"
            "of kind 1 ('tgserver list add --kind 1').\n"
            "Each --line gives the message a command-list line: an operation code such\n"
            "as LAUNCHL or TERMINB and up to three operands; a refused line adds nothing.\n",
            a.help ? stdout : stderr);
        return a.help ? 0 : 2;
    }
    if (a.positional.size() != 1 || a.positional[0] != "add")
        return fail("message: expected 'message add --db FILE --dir DIR --name NAME --text TEXT'");
    Definition d;
    std::string db;
    if (!required(a, "db", &db, "message") || !required(a, "dir", &d.directory, "message") ||
        !required(a, "name", &d.name, "message") || !required(a, "text", &d.text, "message"))
        return 2;
    d.sign_group = kAllSigns;
    if (auto it = a.options.find("signs"); it != a.options.end()) d.sign_group = it->second;
    // The form kind the look-ups of the engine take by default: a command
    // list's launch line and the launch road find the message by it.
    d.kind = "LF";
    if (!name_ok(d.directory))
        return fail("message: bad directory '" + d.directory + "' (1 to 30 characters)");
    if (!name_ok(d.name)) return fail("message: bad name '" + d.name + "' (1 to 30 characters)");
    if (!name_ok(d.sign_group)) return fail("message: bad sign group '" + d.sign_group + "'");
    if (d.text.size() > 209) return fail("message: the text is longer than 209 characters");
    for (unsigned char c : d.text)
        if (c < 0x20 || c == 0x7F) return fail("message: the text holds a control character");
    std::vector<std::string> line_texts;
    for (const auto& [option, value] : a.all)
        if (option == "line") line_texts.push_back(value);

    return tgserver_with_library_tables(db, [&] {
        std::vector<_stst> lines;
        if (BannerFindDefinitionRecord(d.directory.c_str(), d.name.c_str()))
            return fail("message: " + d.directory + "/" + d.name + " is already defined");
        // A group that is no sign group would show the message nowhere.
        if (ListFindSignGroup(d.sign_group.c_str()) <= 0)
            return fail("message: there is no sign group '" + d.sign_group +
                        "' ('tgserver list add --kind 1 --name NAME' makes one)");
        if (!message_lines_from_text(d.directory, d.name, line_texts, &lines, &error))
            return failure("message: " + error);
        const int record = define_message(d, lines, &error);
        if (!record) return failure("message: " + error);
        std::printf("message %s/%s defined (record %d)\n", d.directory.c_str(), d.name.c_str(),
                    record);
        if (!lines.empty()) std::printf("%zu command-list lines\n", lines.size());
        return 0;
    });
}

namespace {

// The pause between the message support's looks for the engine's answer:
// it ends when another connection has committed to the file (the kernel's
// change notices of the file's folder, then SQLite's data_version until the
// commit shows), or after the step the message support asked for. Without
// notices or a connection of its own it is the message support's own pause,
// and a pause another caller installed is left as it is.
class CommitWait {
  public:
    explicit CommitWait(const std::string& db) {
        if (sqlite3_open_v2(db.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &version_, nullptr) != SQLITE_OK ||
            !watch_.watch(db))
            return;
        changed();
        // A pause someone else put (a test's) stays.
        if (const MessageAnswerPause other = MessageSetAnswerPause(&CommitWait::pause)) {
            MessageSetAnswerPause(other);
            return;
        }
        active_ = this;
    }
    ~CommitWait() {
        if (active_ == this) {
            MessageSetAnswerPause(nullptr);
            active_ = nullptr;
        }
        sqlite3_finalize(version_);
        sqlite3_close(db_);
    }
    CommitWait(const CommitWait&) = delete;
    CommitWait& operator=(const CommitWait&) = delete;

  private:
    // Whether another connection committed since the last look.
    bool changed() {
        int64_t v = last_;
        if (sqlite3_step(version_) == SQLITE_ROW) v = sqlite3_column_int64(version_, 0);
        sqlite3_reset(version_);
        const bool news = last_ >= 0 && v != last_;
        last_ = v;
        return news;
    }
    static void pause(long milliseconds) {
        active_->watch_.wait_for(-1, int(milliseconds), [] { return active_->changed(); });
    }

    static inline CommitWait* active_ = nullptr;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* version_ = nullptr;
    int64_t last_ = -1;
    FileWatch watch_;
};

// The launch request ("BN") of the instance while it is still queued,
// current in the work queue's buffer; false when the engine has taken it.
bool launch_request_queued(long instance) {
    _wtc* w = db_wtc_record();
    db_wtc_setkey(1);
    std::memset(w, 0, sizeof *w);
    string_copy_max(w->res_id, db_system_code, sizeof w->res_id);
    std::memcpy(w->dwc_rec_type, "BN", 3);
    for (int r = db_wtc_find(); r > 0; r = db_wtc_next()) {
        if (std::strncmp(w->res_id, db_system_code, sizeof w->res_id) != 0 ||
            std::strncmp(w->dwc_rec_type, "BN", 2) != 0)
            return false;
        if (w->dwc_record_num == instance && std::strncmp(w->dwc_msg_destin, "BB", 2) == 0)
            return true;
    }
    return false;
}

// Takes back a launch the engine has not taken: its request, then its
// instance and the instance's stream. False when the request was gone (the
// engine has it).
bool withdraw_launch(long instance) {
    if (!launch_request_queued(instance) || db_wtc_delete() < 0) return false;
    if (db_bann_setcur(int(instance)) == instance) db_bann_delete();
    StreamDeleteRecords(int(instance));
    return true;
}

}  // namespace

int tgserver_launch_command(int argc, char** argv) {
    Args a;
    std::string error;
    if (!parse(argc, argv, 2, {"db", "dir", "name"}, &a, &error)) return fail(error);
    if (a.help) {
        std::fputs(
            "usage: tgserver launch --db FILE --dir DIR --name NAME\n"
            "Launches the message: a new instance is written and the engine asked to\n"
            "deliver it; prints the instance's record number once the engine answered\n"
            "that it reached a device. Fails when its sign group does not exist or\n"
            "holds no device, and when the engine does not answer within 15 seconds\n"
            "(a launch the engine has not taken by then is withdrawn).\n",
            stdout);
        return 0;
    }
    if (!a.positional.empty()) return fail("launch: unexpected argument " + a.positional[0]);
    std::string db, dir, name;
    if (!required(a, "db", &db, "launch") || !required(a, "dir", &dir, "launch") ||
        !required(a, "name", &name, "launch"))
        return 2;
    if (!name_ok(dir) || !name_ok(name)) return fail("launch: bad directory or name");
    const std::string message = dir + "/" + name;
    return tgserver_with_library_tables(db, [&] {
        const int definition = BannerFindDefinitionRecord(dir.c_str(), name.c_str());
        if (!definition) return fail("launch: no message " + message);
        const _bann* b = db_bann_record();
        const std::string group = trimmed(b->dbn_sign_group, sizeof b->dbn_sign_group);
        if (ListFindSignGroup(group.c_str()) <= 0)
            return failure("launch: the sign group '" + group + "' of " + message +
                           " does not exist; nothing was launched");
        BannerFindDefinitionRecord(dir.c_str(), name.c_str());
        const CommitWait wait(db);
        char pin[12] = "";
        const int r = BannerLaunchNewMessage(0, pin, "", dir.c_str(), name.c_str(), nullptr, 1,
                                             int(WtcProcess::BM));
        const long instance = db_bann_getcur();
        if (r == 1 && MessageLastAnswerValue() > 0) {
            std::printf("%ld\n", instance);
            return 0;
        }
        if (r == 1)
            return failure("launch: " + message + " (record " + std::to_string(instance) +
                           ") reached no device: no sign is in its group '" + group + "'");
        if (instance <= 0 || instance == definition)
            return failure("launch: the launch of " + message + " could not be written");
        if (withdraw_launch(instance))
            return failure(
                "launch: the engine did not answer within 15 seconds (is 'tgserver "
                "serve' running on " +
                db +
                "?); the launch was withdrawn, nothing "
                "is shown");
        return failure("launch: the engine took the launch of " + message + " (record " +
                       std::to_string(instance) +
                       ") but did not answer within 15 seconds; it is in the engine's hands "
                       "and may still be shown");
    });
}
