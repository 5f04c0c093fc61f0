// The operator's message commands (see message_commands.h).
//
// Each opens the library's tables on the database as the engine opens them
// (tgserver_with_library_tables), so a record is written as the message
// support writes it and the engine reads it as its own.
//
// init makes the database and gives it what the engine looks for on every
// installation: the sign group "ALL SIGNS" (a message for it goes to every
// sign; the engine finds the group by name) and the system messages of
// "SYSTEM.DEFAULT" that the server's code raises as alerts (system_messages.h),
// among them the one the lost-connection notice of a sync is formatted from.
// Without the group a new database could not show a launched message
// anywhere; without an alert's message the alert would be dropped.
//
// A launch waits for the engine's answer, which says whether the message
// reached a device. Without an answer in time the launch is withdrawn when
// the engine has not taken it yet (its request and its instance removed, so
// no engine shows it later while the operator believes it failed); one the
// engine has taken is reported as in the engine's hands. The wait looks
// again as soon as another connection commits to the file (the engine's
// answer is such a commit), not only at the message support's 200 ms steps,
// so a launch returns within milliseconds of the answer. A launch by name
// goes the hot key's road ("LD"), to which the engine answers nothing: the
// command waits for the request to be taken and for the instance it made to
// be shown or marked not shown. A stop queues the library's terminate
// ("TT") for each running instance, or replies to a label, and waits until
// none of them is active.
//
// Divisions, in order: names and message definitions; init; message add;
// the launch's waits (the commit wait, withdrawal, the engine's time); the
// running instances and a launch's stop lines; launch by name; launch;
// stop.
#include "server/message_commands.h"

#include <sqlite3.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/command_lists/command_list_chaining.h"
#include "commands/command_lists/command_list_maintenance.h"
#include "commands/command_lists/command_list_operations.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/people/staff_vocabulary.h"
#include "database/tables/queue/wtc_request.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/instance_queries.h"
#include "messages/lists.h"
#include "messages/message_launch.h"
#include "messages/message_lookups.h"
#include "messages/message_requests.h"
#include "messages/responses.h"
#include "messages/streams.h"
#include "messages/text_operations.h"
#include "platform/clock.h"
#include "platform/wait.h"
#include "server/cli_support.h"
#include "server/device_commands.h"
#include "server/file_lock.h"
#include "server/file_watch.h"
#include "server/launch_report.h"
#include "server/library_tables.h"
#include "server/message_lines.h"
#include "server/operator_text.h"
#include "server/store.h"
#include "server/system_messages.h"

namespace {

// What a new installation starts with.
constexpr const char* kAllSigns = "ALL SIGNS";
constexpr const char* kSystemDirectory = "SYSTEM.DEFAULT";
// The characters a message's text holds: its lines of 69 characters.
constexpr size_t kMessageTextLimit = size_t(BANN_TEXT_LINES) * (BANN_LINE_SIZE - 1);

// Why a directory, message, sign group, label or PIN cannot be taken, after
// "the name": 1 to `most` characters, no double quote, and the rules of
// every name the operator gives (operator_text.h); empty when it can.
std::string name_problem(const std::string& s, size_t most = 30) {
    if (s.empty() || s.size() > most) return "holds 1 to " + std::to_string(most) + " characters";
    if (s.find('"') != std::string::npos) return "holds a double quote";
    return operator_name_problem(s);
}

// A look-up that found nothing may have met a read that failed: the
// fault's wording then (never "no such message"), empty when none failed.
std::string read_fault(const std::string& db) {
    return tables_failure_text(db, "");
}

// The refusal of a bad name: "COMMAND: bad WHAT 'NAME': the name ...".
int refuse_name(const char* command, const char* what, const std::string& name,
                const std::string& problem) {
    return fail(std::string(command) + ": bad " + what + " '" + name + "': the name " + problem);
}

// The defined message (not an instance) whose directory and name are the
// given ones but for their case, as "DIR/NAME"; empty when there is none.
std::string message_alike(const std::string& directory, const std::string& name) {
    const _bann* b = db_bann_record();
    for (int r = db_bann_start_raw(); r > 0; r = db_bann_next_raw()) {
        if (std::strncmp(b->dbn_kind, "ZX", 2) == 0) continue;
        const std::string dir = field_text(b->dbn_directory, sizeof b->dbn_directory);
        const std::string own = field_text(b->dbn_name, sizeof b->dbn_name);
        if (strcasecmp(dir.c_str(), directory.c_str()) == 0 &&
            strcasecmp(own.c_str(), name.c_str()) == 0)
            return dir + "/" + own;
    }
    return "";
}

struct Definition {
    std::string directory, name, text, sign_group;
    const char* kind = nullptr;  // the record's kind; null: the defaults' own
};

// Writes the definition record of a message (as the message support's new
// record defaults make it) and its command-list lines; the record number,
// 0 (with a reason) when a write failed.
//
// The lines go first and the message record last: a write a fault cuts
// short (a full disk) leaves no message without its lines (an all-clear
// that would end nothing), which a second add would call defined already;
// what it leaves are lines of a message not defined, which the next add of
// that message removes before it writes its own (none doubled, none of an
// earlier add's taken for its own).
int define_message(const Definition& d, const std::vector<_stst>& lines, std::string* error) {
    db_start_setkey(1);
    command_list_delete_message(d.directory.c_str(), d.name.c_str());
    if (command_list_message_has_lines(d.directory.c_str(), d.name.c_str())) {
        *error = tables_failure_text(isam_sqlite_path(),
                                     "the command-list lines of an earlier add of the message "
                                     "could not be removed");
        return 0;
    }
    for (const _stst& line : lines) {
        *db_start_record() = line;
        if (db_start_add() <= 0) {
            *error =
                tables_failure_text(isam_sqlite_path(), "a command-list line could not be written");
            return 0;
        }
    }
    _bann* b = db_bann_record();
    std::memset(b, 0, sizeof *b);
    BannerNewRecordDefaults();
    string_copy_max(b->res_id, db_system_code, sizeof b->res_id);
    if (d.kind) string_copy_pad(b->dbn_kind, d.kind, sizeof b->dbn_kind);
    string_copy_pad(b->dbn_directory, d.directory.c_str(), sizeof b->dbn_directory);
    string_copy_pad(b->dbn_name, d.name.c_str(), sizeof b->dbn_name);
    string_copy_pad(b->dbn_sign_group, d.sign_group.c_str(), sizeof b->dbn_sign_group);
    // The text goes line by line as the record holds it: 69 characters and
    // a NUL a line, the further lines in the second area.
    BannerSplitMessageText(
        d.text.c_str(), bann_text_line(b, BannText::message, 0),
        bann_text_line(b, BannText::message, 1), bann_text_line(b, BannText::message, 2),
        bann_text_line(b, BannText::message, 3), bann_text_line(b, BannText::message, 4));
    b->dbn_visible = 1;
    const int record = db_bann_add();
    if (record <= 0) {
        *error = tables_failure_text(isam_sqlite_path(), "the message could not be written");
        return 0;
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
            return failure("init: " + tables_failure_text(db, "the lists could not be written"));
        // The engine looks each up by its name in the form kind "LF".
        for (const SystemMessage& m : system_messages()) {
            Definition d;
            d.directory = kSystemDirectory;
            d.name = m.name;
            d.text = m.text;
            d.sign_group = m.sign_group;
            d.kind = "LF";
            if (!define_message(d, {}, &error)) return failure("init: " + error);
        }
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
            "group ALL SIGNS (every sign) and the system messages of SYSTEM.DEFAULT that\n"
            "the server raises as alerts (server/README.md lists them). Every other\n"
            "command works on a database made so.\n",
            stdout);
        return 0;
    }
    if (!a.positional.empty()) return fail("init: unexpected argument " + a.positional[0]);
    std::string db;
    if (!required(a, "db", &db, "init")) return 2;
    std::error_code ec;
    if (std::filesystem::exists(db, ec)) return fail("init: " + db + " exists already");
    // A serve or an engine that still runs on a file of that name (deleted
    // under it) would never see the new one: alerts queued there would
    // reach no node.
    for (const char* lock : {".serve.lock", ".engine.lock"})
        if (lock_file_held(db + lock))
            return fail("init: a tgserver still runs on " + db + " (its lock file " + db + lock +
                        " is held): stop it first, then make the database");
    const int rc = initialise(db);
    if (rc != 0) {
        // Half a database is no database: it goes, so that init can run again.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db + suffix, ec);
        return rc;
    }
    // The path as the operator gave it, its control bytes shown as escapes
    // (as every refusal shows them), never sent to the terminal as commands.
    std::printf("database %s made: sign group %s, %zu system messages in %s\n",
                operator_text_shown(db).c_str(), kAllSigns, system_messages().size(),
                kSystemDirectory);
    return 0;
}

int tgserver_message_command(int argc, char** argv) {
    Args a;
    std::string error;
    if (!parse(argc, argv, 2, {"db", "dir", "name", "text", "signs", "line+"}, &a, &error))
        return fail(error);
    if (a.help || a.positional.empty()) {
        std::fputs(
            "usage: tgserver message add --db FILE --dir DIR --name NAME --text TEXT "
            "[--signs GROUP]\n"
            "                            [--line OPCODE,A,B,C]...\n"
            "Defines the message NAME in the directory DIR: its text (1 to 345 "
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
    const std::pair<const char*, const std::string*> names[] = {
        {"directory", &d.directory}, {"name", &d.name}, {"sign group", &d.sign_group}};
    for (const auto& [what, name] : names)
        if (const std::string why = name_problem(*name); !why.empty())
            return refuse_name("message add", what, *name, why);
    if (const std::string why = text_refusal("message add", "text", d.text); !why.empty())
        return fail(why);
    if (!operator_text_to_record("message add", &d.text)) return 2;
    if (d.text.size() > kMessageTextLimit)
        return fail("message add: the text is longer than " + std::to_string(kMessageTextLimit) +
                    " characters (" + std::to_string(d.text.size()) + "), all a message holds");
    std::vector<std::string> line_texts;
    for (const auto& [option, value] : a.all)
        if (option == "line") line_texts.push_back(value);

    return tgserver_with_library_tables(db, [&] {
        std::vector<_stst> lines;
        if (BannerFindDefinitionRecord(d.directory.c_str(), d.name.c_str()))
            return fail("message add: " + d.directory + "/" + d.name + " is already defined");
        // A message that differs from another only in case would be a
        // second message an operator takes for the first.
        if (const std::string twin = message_alike(d.directory, d.name); !twin.empty())
            return fail("message add: " + twin + " is already defined (" + d.directory + "/" +
                        d.name + " differs from it only in case)");
        // A look-up that a failed read answered is said as the fault, never
        // as a missing group or a line the lists refuse (nor taken for a
        // message not yet defined, below): nothing is defined.
        const auto read_failed = [&] {
            const std::string fault = tables_failure_text(db, "");
            return fault.empty() ? 0 : failure("message add: " + fault + "; nothing was defined");
        };
        // A group that is no sign group would show the message nowhere.
        if (ListFindSignGroup(d.sign_group.c_str()) <= 0) {
            if (const int r = read_failed()) return r;
            return fail("message add: there is no sign group '" + d.sign_group +
                        "' ('tgserver list add --kind 1 --name NAME' makes one)");
        }
        if (!message_lines_from_text(d.directory, d.name, line_texts, &lines, &error)) {
            if (const int r = read_failed()) return r;
            return failure("message add: " + error);
        }
        if (const int r = read_failed()) return r;
        const int record = define_message(d, lines, &error);
        if (!record) return failure("message add: " + error);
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

// The request of the code ("BN" a launch, "TT" and "BU" a stop) for the
// instance while it is still queued, current in the work queue's buffer;
// false when there is none (the engine has taken it, or it was never
// written).
bool request_queued(const char* code, long instance) {
    _wtc* w = db_wtc_record();
    db_wtc_setkey(1);
    std::memset(w, 0, sizeof *w);
    string_copy_max(w->res_id, db_system_code, sizeof w->res_id);
    std::memcpy(w->dwc_rec_type, code, 3);
    for (int r = db_wtc_find(); r > 0; r = db_wtc_next()) {
        if (std::strncmp(w->res_id, db_system_code, sizeof w->res_id) != 0 ||
            std::strncmp(w->dwc_rec_type, code, 2) != 0)
            return false;
        if (w->dwc_record_num == instance && std::strncmp(w->dwc_msg_destin, "BB", 2) == 0)
            return true;
    }
    return false;
}

bool launch_request_queued(long instance) {
    return request_queued("BN", instance);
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

// Every wait of these commands for the engine: as long as a launch waits
// for its answer.
constexpr int64_t kEngineWaitMs = 15000;

// Looks every 100 ms until done() holds or the engine's time is up.
bool within_engine_time(int64_t since, const std::function<bool()>& done) {
    for (;;) {
        if (done()) return true;
        if (platform::clock_monotonic_ms() - since >= kEngineWaitMs) return false;
        platform::sleep_ms(100);
    }
}

// A launch the engine answered: its instance, its sign group, whether it
// reached a device, and, when it reached none, what its stop lines ended.
struct Launched {
    long instance = 0;
    std::string group;
    bool reached = false;
    std::string stopped;  // "2 instance(s) of ALERTS/FIRE, ..."; empty when none
};

bool active(const _bann& b) {
    return std::strncmp(b.dbn_status, "ACTIVE     ", 11) == 0;
}

// The running instances ("ZX", ACTIVE) that `of` picks, in the table's order.
std::vector<long> active_instances(const std::function<bool(const _bann&)>& of) {
    std::vector<long> out;
    const _bann* b = db_bann_record();
    for (int r = db_bann_start_raw(); r > 0; r = db_bann_next_raw())
        if (std::strncmp(b->dbn_kind, "ZX", 2) == 0 && active(*b) && of(*b)) out.push_back(r);
    return out;
}

// The highest record number of the message table (0 when it is empty).
long last_message_record() {
    long last = 0;
    for (int r = db_bann_start_raw(); r > 0; r = db_bann_next_raw()) last = std::max(last, long(r));
    return last;
}

bool is_message(const _bann& b, const std::string& dir, const std::string& name) {
    return field_text(b.dbn_directory, sizeof b.dbn_directory) == dir &&
           field_text(b.dbn_name, sizeof b.dbn_name) == name;
}

// The running instances a launch's stop lines ("TERMINB": before its own
// launch, the engine ends every running instance of the message, or of the
// label, a line names) are to end, each line's with its name.
struct StopTarget {
    std::string what;  // "DIR/NAME", or "label LABEL"
    std::vector<long> instances;
};

// The stop lines of the message DIR/NAME and the instances now running of
// what each names; lines that name nothing running are left out. A label
// taken from a chain variable is known only to the engine and left out too.
std::vector<StopTarget> stop_targets(const std::string& dir, const std::string& name) {
    std::vector<std::pair<std::string, std::string>> lines;
    if (command_list_first_line(dir.c_str(), name.c_str(), "TERMINB")) do {
            const _stst& s = *db_start_record();
            lines.emplace_back(field_text(s.dst_column_a, sizeof s.dst_column_a),
                               field_text(s.dst_column_b, sizeof s.dst_column_b));
        } while (db_start_next() > 0 && command_list_line_of(dir.c_str(), name.c_str(), "TERMINB"));
    std::vector<StopTarget> out;
    for (const auto& [a, b] : lines) {
        StopTarget t;
        if (a.find("LABEL:") != std::string::npos) {
            if (b.empty() || b[0] == '#') continue;
            const std::string label = b;
            t.what = "label " + label;
            t.instances = active_instances([&label](const _bann& m) {
                return field_text(m.dbn_label2, sizeof m.dbn_label2) == label;
            });
        } else {
            t.what = a + "/" + b;
            t.instances = BannerActiveInstances(a.c_str(), b.c_str());
        }
        if (!t.instances.empty()) out.push_back(std::move(t));
    }
    return out;
}

// What the stop lines ended, once the engine has carried them out (within
// the engine's time from since): "2 instance(s) of ALERTS/FIRE, ..." for
// each target of which any instance ended; empty when none did.
std::string stops_carried_out(const std::vector<StopTarget>& targets, int64_t since) {
    if (targets.empty()) return "";
    const auto ended = [](long r) {
        return db_bann_setcur(int(r)) != r || !active(*db_bann_record());
    };
    within_engine_time(since, [&] {
        for (const StopTarget& t : targets)
            for (long r : t.instances)
                if (!ended(r)) return false;
        return true;
    });
    std::string out;
    for (const StopTarget& t : targets) {
        const auto n = std::count_if(t.instances.begin(), t.instances.end(), ended);
        if (n > 0)
            out += (out.empty() ? "" : ", ") + std::to_string(n) + " instance(s) of " + t.what;
    }
    return out;
}

// What a launch answered prints: the report of the devices it reached, or,
// for a launch that reached none but ended what its stop lines name (an
// all-clear whose group holds no sign), what it stopped.
int report_launched(const std::string& db, const std::string& message, const Launched& l,
                    long node_wait_s) {
    if (l.reached) return launch_report(db, message, l.instance, l.group, node_wait_s);
    std::printf("launched %s: instance %ld, shown on no device (sign group %s); it stopped %s\n",
                message.c_str(), l.instance, l.group.empty() ? "-" : l.group.c_str(),
                l.stopped.c_str());
    return 0;
}

// The launch of a system message by name, as a hot key asks for it: "LD"
// for the engine, which launches the message of that name in SYSTEM.DEFAULT
// with the PIN as the launching user's. Once the engine has taken the
// request, its instance says whether it reached a device (shown) or not
// (marked not shown).
int launch_by_name(const std::string& db, const std::string& name, const std::string& pin,
                   long node_wait_s) {
    const std::string message = std::string(kSystemDirectory) + "/" + name;
    Launched launched;
    const int r = tgserver_with_library_tables(db, [&] {
        if (BannerFindMessage(kSystemDirectory, "LF", name.c_str()) <= 0) {
            if (const std::string fault = read_fault(db); !fault.empty())
                return failure("launch: " + fault + "; nothing was launched");
            return fail("launch: no message " + message +
                        " (a launch by name takes the messages of " + kSystemDirectory +
                        "); nothing was launched");
        }
        const long before = last_message_record();
        const std::vector<StopTarget> stops = stop_targets(kSystemDirectory, name);
        _wtc* w = db_wtc_record();
        std::memset(w, 0, sizeof *w);
        string_copy_pad(w->dwc_from_pin, pin.c_str(), sizeof w->dwc_from_pin);
        string_copy_max(wtc_pending_text, name.c_str(), sizeof wtc_pending_text);
        if (command_wtc(WtcAction::add, WtcCommand::LD, WtcProcess::BB, WtcProcess::BB,
                        SystemGetBannerPid(), 0) != 0)
            return failure("launch: the launch of " + message + " could not be queued");
        const long request = db_wtc_getcur();
        const int64_t since = platform::clock_monotonic_ms();
        if (!within_engine_time(since, [&] { return db_wtc_setcur(int(request)) <= 0; })) {
            if (db_wtc_setcur(int(request)) == request) db_wtc_delete();
            return failure("launch: the engine did not take the launch of " + message +
                           " within 15 seconds (is 'tgserver serve' running on " + db +
                           "?); it was withdrawn, nothing is shown");
        }
        // The instance the launch made: shown (ACTIVE) or not shown ("N").
        long instance = 0;
        bool shown = false;
        within_engine_time(since, [&] {
            const _bann* b = db_bann_record();
            for (int r = db_bann_start_raw(); r > 0; r = db_bann_next_raw())
                if (r > before && std::strncmp(b->dbn_kind, "ZX", 2) == 0 &&
                    is_message(*b, kSystemDirectory, name) &&
                    (active(*b) || b->dbn_flag_letter[0] == 'N')) {
                    instance = r;
                    shown = active(*b);
                    return true;
                }
            return false;
        });
        if (instance) {
            launched.instance = instance;
            launched.group =
                db_bann_setcur(int(instance)) == instance
                    ? field_text(db_bann_record()->dbn_sign_group, sizeof db_bann_record()->dbn_sign_group)
                    : "";
            launched.reached = shown;
            if (!shown) launched.stopped = stops_carried_out(stops, platform::clock_monotonic_ms());
            if (shown || !launched.stopped.empty()) return 0;
            return failure("launch: " + message + " (record " + std::to_string(instance) +
                           ") reached no device: no sign is in its group");
        }
        return failure("launch: the engine took the launch of " + message +
                       " but showed no instance of it within 15 seconds (its activation "
                       "control may refuse it: see the engine's log)");
    });
    return r == 0 ? report_launched(db, message, launched, node_wait_s) : r;
}

}  // namespace

int tgserver_launch_command(int argc, char** argv) {
    Args a;
    std::string error;
    if (!parse(argc, argv, 2, {"db", "dir", "name", "label", "by-name", "pin", "node-wait"}, &a,
               &error))
        return fail(error);
    if (a.help) {
        std::fputs(
            "usage: tgserver launch --db FILE --dir DIR --name NAME [--label LABEL] [--node-wait "
            "S]\n"
            "       tgserver launch --db FILE --by-name NAME [--pin PIN] [--node-wait S]\n"
            "Launches the message: a new instance is written and the engine asked to\n"
            "deliver it; once the engine answered that it reached a device and each\n"
            "node took what the engine queued for it (or the node wait is over), prints\n"
            "the instance's record number and each device it reached (as 'devices'\n"
            "shows them, with their node) with what became of it there: shown (its node\n"
            "took it and the device is not in trouble), sent to its node but not taken,\n"
            "queued for a node not connected, or in trouble (the device's alarm status).\n"
            "Fails when no device is known to show it, when its sign group does not exist\n"
            "or holds no device (a message that only ends others by its stop lines says\n"
            "what it stopped), and when the engine does not answer within 15 seconds (a\n"
            "launch the engine has not taken by then is withdrawn).\n"
            "  --label LABEL  the instance carries the label: 'tgserver stop --label'\n"
            "                 ends every running instance that carries it\n"
            "  --by-name NAME launches the message NAME of SYSTEM.DEFAULT as a desktop's\n"
            "                 hot key does (\"LD\" for the engine), with PIN as the\n"
            "                 launching user (SYSADMIN when none is given)\n",
            stdout);
        std::fputs(kNodeWaitHelp, stdout);
        return 0;
    }
    if (!a.positional.empty()) return fail("launch: unexpected argument " + a.positional[0]);
    std::string db, dir, name, label;
    if (!required(a, "db", &db, "launch")) return 2;
    long node_wait_s = 0;
    if (!node_wait_option(a, "launch", &node_wait_s)) return 2;
    if (auto it = a.options.find("by-name"); it != a.options.end()) {
        if (a.options.count("dir") || a.options.count("name") || a.options.count("label"))
            return fail("launch: --by-name takes no --dir, --name or --label");
        std::string pin;
        if (auto p = a.options.find("pin"); p != a.options.end()) pin = p->second;
        if (const std::string why = name_problem(it->second); !why.empty())
            return refuse_name("launch", "name", it->second, why);
        // No PIN, or an empty one, launches as SYSADMIN.
        if (!pin.empty())
            if (const std::string why = name_problem(pin, 10); !why.empty())
                return refuse_name("launch", "PIN", pin, why);
        return launch_by_name(db, it->second, pin, node_wait_s);
    }
    if (a.options.count("pin")) return fail("launch: --pin goes with --by-name");
    if (!required(a, "dir", &dir, "launch") || !required(a, "name", &name, "launch")) return 2;
    if (const std::string why = name_problem(dir); !why.empty())
        return refuse_name("launch", "directory", dir, why);
    if (const std::string why = name_problem(name); !why.empty())
        return refuse_name("launch", "name", name, why);
    if (auto it = a.options.find("label"); it != a.options.end()) {
        label = it->second;
        if (const std::string why = name_problem(label); !why.empty())
            return refuse_name("launch", "label", label, why);
    }
    const std::string message = dir + "/" + name;
    Launched launched;
    const int result = tgserver_with_library_tables(db, [&] {
        const int definition = BannerFindDefinitionRecord(dir.c_str(), name.c_str());
        if (!definition) {
            if (const std::string fault = read_fault(db); !fault.empty())
                return failure("launch: " + fault + "; nothing was launched");
            return fail("launch: no message " + message);
        }
        const _bann* b = db_bann_record();
        const std::string group = field_text(b->dbn_sign_group);
        if (ListFindSignGroup(group.c_str()) <= 0) {
            if (const std::string fault = read_fault(db); !fault.empty())
                return failure("launch: " + fault + "; nothing was launched");
            return failure("launch: the sign group '" + group + "' of " + message +
                           " does not exist; nothing was launched");
        }
        const std::vector<StopTarget> stops = stop_targets(dir, name);
        BannerFindDefinitionRecord(dir.c_str(), name.c_str());
        const CommitWait wait(db);
        char pin[12] = "";
        const int r =
            BannerLaunchNewMessage(0, pin, "", dir.c_str(), name.c_str(),
                                   label.empty() ? nullptr : label.c_str(), 1, int(WtcProcess::BM));
        const long instance = db_bann_getcur();
        if (r == 1) {
            launched.instance = instance;
            launched.group = group;
            launched.reached = MessageLastAnswerValue() > 0;
            if (!launched.reached)
                launched.stopped = stops_carried_out(stops, platform::clock_monotonic_ms());
            if (launched.reached || !launched.stopped.empty()) return 0;
            return failure("launch: " + message + " (record " + std::to_string(instance) +
                           ") reached no device: no sign is in its group '" + group + "'");
        }
        const bool written = instance > 0 && instance != definition;
        // A write of the launch failed (the disk full, the file read-only):
        // said in the fault's words, never taken for the engine's silence.
        if (const std::string fault = tables_failure_text(db, ""); !fault.empty()) {
            if (!written || !launch_request_queued(instance))
                return failure("launch: " + fault + "; nothing was launched");
            if (withdraw_launch(instance))
                return failure("launch: " + fault + "; the launch was withdrawn, nothing is shown");
            return failure("launch: " + fault + "; the launch of " + message + " (record " +
                           std::to_string(instance) +
                           ") is queued and could not be withdrawn: the engine shows it once it "
                           "reads it");
        }
        if (!written) return failure("launch: the launch of " + message + " could not be written");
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
    return result == 0 ? report_launched(db, message, launched, node_wait_s) : result;
}

int tgserver_stop_command(int argc, char** argv) {
    Args a;
    std::string error;
    if (!parse(argc, argv, 2, {"db", "dir", "name", "label", "node-wait"}, &a, &error))
        return fail(error);
    if (a.help) {
        std::fputs(
            "usage: tgserver stop --db FILE --dir DIR --name NAME [--node-wait S]\n"
            "       tgserver stop --db FILE --label LABEL [--node-wait S]\n"
            "Ends every running instance of the message (or every one that carries the\n"
            "label, as 'tgserver launch --label' gives it): the engine takes it off\n"
            "every sign and it is no longer active, so no restart shows it again.\n"
            "Once each node took what the engine queued for it (or the node wait is\n"
            "over), prints each device the instances were on with what became of it\n"
            "there: taken off, sent to its node but not taken, queued for a node not\n"
            "connected, or in trouble. Fails when nothing of the kind is running, when\n"
            "the engine has not carried the stop out within 15 seconds (it is carried\n"
            "out once an engine runs), and when no device is known to have taken it off.\n",
            stdout);
        std::fputs(kNodeWaitHelp, stdout);
        return 0;
    }
    if (!a.positional.empty()) return fail("stop: unexpected argument " + a.positional[0]);
    std::string db, dir, name, label;
    if (!required(a, "db", &db, "stop")) return 2;
    long node_wait_s = 0;
    if (!node_wait_option(a, "stop", &node_wait_s)) return 2;
    const bool by_label = a.options.count("label") != 0;
    if (by_label) {
        if (a.options.count("dir") || a.options.count("name"))
            return fail("stop: --label takes no --dir or --name");
        label = a.options.at("label");
        if (const std::string why = name_problem(label); !why.empty())
            return refuse_name("stop", "label", label, why);
    } else {
        if (!required(a, "dir", &dir, "stop") || !required(a, "name", &name, "stop")) return 2;
        if (const std::string why = name_problem(dir); !why.empty())
            return refuse_name("stop", "directory", dir, why);
        if (const std::string why = name_problem(name); !why.empty())
            return refuse_name("stop", "name", name, why);
    }
    const std::string what = by_label ? "label " + label : dir + "/" + name;
    std::vector<long> stopped;
    const int r = tgserver_with_library_tables(db, [&] {
        const std::vector<long> running =
            by_label ? active_instances([&](const _bann& b) {
                return field_text(b.dbn_label2, sizeof b.dbn_label2) == label;
            })
                     : BannerActiveInstances(dir.c_str(), name.c_str());
        if (running.empty()) {
            if (const std::string fault = read_fault(db); !fault.empty())
                return failure("stop: " + fault + "; nothing was queued");
            return failure("stop: nothing of " + what + " is running");
        }
        bool refused = false;
        if (by_label) {
            // The library's road of a reply to a label: each instance is
            // answered ("BU"), and the engine stops what it shows.
            BannerReplyToLabel(1, label.c_str(), "", "");
        } else {
            // The library's terminate ("TT"), one per instance.
            for (long r : running)
                if (db_bann_setcur(int(r)) != r || command_list_queue_terminate() != 0)
                    refused = true;
        }
        // After a write the disk refused, what was queued is read back and
        // the operator told what stays running. An instance ended already
        // was stopped by a running engine, which took its request. A request
        // a running engine takes at once is off the queue before its
        // instance has ended: an instance neither queued nor ended is given
        // the engine's time to end before it counts as one whose stop was
        // not queued.
        const std::string fault = tables_failure_text(db, "");
        const char* code = by_label ? "BU" : "TT";
        size_t queued = running.size();
        if (refused || !fault.empty()) {
            std::vector<bool> counted(running.size(), false);
            const auto count = [&] {
                for (size_t i = 0; i < running.size(); ++i) {
                    const long r = running[i];
                    if (!counted[i])
                        counted[i] = request_queued(code, r) ||
                                     (db_bann_setcur(int(r)) == r && !active(*db_bann_record()));
                }
                queued = size_t(std::count(counted.begin(), counted.end(), true));
                return queued == running.size();
            };
            if (!count() && engine_running(db))
                within_engine_time(platform::clock_monotonic_ms(), count);
        }
        if (queued == 0)
            return failure("stop: " +
                           (fault.empty() ? "the stop of " + what + " could not be queued" : fault) +
                           "; nothing was queued");
        if (queued < running.size())
            return failure("stop: " +
                           (fault.empty() ? std::string("a stop request could not be queued")
                                          : fault) +
                           "; the stop of " + std::to_string(queued) + " of " +
                           std::to_string(running.size()) + " instance(s) of " + what +
                           " is queued for the engine, the others run on: stop them again");
        const bool ended = within_engine_time(platform::clock_monotonic_ms(), [&] {
            for (long r : running)
                if (db_bann_setcur(int(r)) == r && active(*db_bann_record())) return false;
            return true;
        });
        if (!ended)
            return failure("stop: the engine has not ended " + what +
                           " within 15 seconds (is 'tgserver serve' running on " + db +
                           "?); the stop stays queued for it");
        stopped = running;
        return 0;
    });
    if (r != 0) return r;
    return stop_report(db, what, stopped, by_label ? "BU" : "TT", node_wait_s);
}
