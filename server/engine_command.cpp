// The server command engine as tgserver runs it, and the operator's message
// commands that go through the same tables.
//
// Each runs in a process of its own on the database file: the table modules
// keep one record buffer and one position per table, and the table engine
// one SQLite connection, per process, so a process shares the tables with
// the server through the file (WAL) and with nothing else. All three open
// the tables in link mode 0 as the node "TGSERVER", the node of the system
// parameters, so the work queue takes them for the node that keeps the
// tables: the engine reads the records addressed to its banner process, and
// a launch's "BN" is one of them.
//
// The table modules find their tables through the configuration: each
// process writes a private configuration file that holds the installation's
// own lines first (they win) and then a line for every table.
//
// The engine: one pass of check_banner_commands after another. It sleeps
// until another connection commits to the file (SQLite's data_version, as
// the server's watcher does) or a second has passed; a pass that reports
// more to do (-1) is followed by the next at once. SIGTERM or SIGINT ends it
// after the pass. A lock file next to the database allows one engine per
// database.
#include "server/engine_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands/call_executors.h"
#include "commands/command_list_operations.h"
#include "commands/message_launch_road.h"
#include "commands/server_command_loop.h"
#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/link/handshake.h"
#include "database/link/scrambler.h"
#include "database/link/tio.h"
#include "database/tables/bann.h"
#include "database/tables/command_list.h"
#include "database/tables/stream.h"
#include "database/tables/table_support.h"
#include "database/tables/wtc.h"
#include "devices/drivers/browser_sign.h"
#include "devices/drivers/device_files.h"
#include "devices/drivers/smdr.h"
#include "engine/banner_config.h"
#include "engine/banner_init.h"
#include "engine/device_drivers.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/strings.h"
#include "messages/message_launch.h"
#include "messages/message_lookups.h"
#include "platform/paths.h"
#include "server/cli_support.h"
#include "server/message_lines.h"
#include "server/server_log.h"
#include "server/store.h"

namespace {

// Every table of the library, by its configuration key.
constexpr const char* kTableKeys[] = {
    "ARCHISAM", "BANNISAM", "BVARISAM", "CLASISAM", "CONNISAM", "CUSTISAM", "DATEISAM",
    "DISTISAM", "EVNTISAM", "FIFOISAM", "FORWISAM", "GRAFISAM", "GSCHISAM", "HARDISAM",
    "INPTISAM", "LINKISAM", "LISTISAM", "PVARISAM", "SESSISAM", "SIGNISAM", "SORTISAM",
    "STAFISAM", "STSTISAM", "SYSPISAM", "TGNCISAM", "THRDISAM", "VOICISAM", "WTCISAM",
};

// The private configuration file of this process, removed at its end.
class PrivateConfig {
  public:
    ~PrivateConfig() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    bool write(std::string* error) {
        std::string text;
        const char* home = get_home_directory(nullptr, 0);
        if (home && *home) {
            std::ifstream in(std::string(home) + "/tollgar.cfg");
            std::stringstream s;
            s << in.rdbuf();
            text = s.str();
            if (!text.empty() && text.back() != '\n') text += '\n';
        }
        for (const char* key : kTableKeys)
            text += std::string(key) + " /home/tollgar/database/" + key + "\n";
        // The setting is read under the path root, as "/tmp/..." always is.
        const std::string folder = platform::rooted("/tmp");
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::string pattern = folder + "/tgserver-cfg-XXXXXX";
        const int fd = mkstemp(pattern.data());
        const std::string setting = "/tmp/" + std::filesystem::path(pattern).filename().string();
        if (fd < 0) {
            *error = "cannot write a configuration file in " + folder;
            return false;
        }
        path_ = pattern;
        const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        close(fd);
        if (!ok) {
            *error = "cannot write " + path_;
            return false;
        }
        config_set_file(setting.c_str());
        return true;
    }

  private:
    std::string path_;
};

// The database file made ready by the server's own store (its system
// parameters name the node "TGSERVER"), then this process made that node.
bool prepare(const std::string& db, PrivateConfig& config, std::string* error) {
    {
        ServerStore store;
        if (!store.open(db, error)) return false;
    }
    if (!config.write(error)) return false;
    isam_sqlite_set_path(db.c_str());
    talvik_link_mode = 0;
    string_copy_max(talvik_use_node_name, ServerStore::kServerNodeName,
                    sizeof talvik_use_node_name);
    program_type = 1024;
    scrambler_register_system();
    return true;
}

// The message and stream archives live in tables of their own that the
// table modules take handed over when the tables are local.
class Archives {
  public:
    Archives() {
        bann_ = open_archive("/home/tollgar/database/bannarch", "BARC");
        forw_ = open_archive("/home/tollgar/database/forwarch", "FARC");
        db_bann_archive_use_table(bann_);
        db_forw_archive_use_table(forw_);
    }
    ~Archives() {
        db_bann_archive_use_table(nullptr);
        db_forw_archive_use_table(nullptr);
        for (isam_table* t : {bann_, forw_})
            if (t) isam_close(t);
    }
    Archives(const Archives&) = delete;
    Archives& operator=(const Archives&) = delete;

  private:
    // The server or an operator's command may hold the file's write lock
    // (it creates its tables at its start): the open is tried again for a
    // few seconds, as the table layer does for the other tables.
    static isam_table* open_archive(const char* path, const char* name) {
        isam_table* t = nullptr;
        for (int tries = 0; !t && tries < 250; ++tries) {
            t = isam_open_table(platform::rooted(path).c_str(), name, ISAM_MODE_OPEN);
            if (!t) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return t;
    }

    isam_table* bann_ = nullptr;
    isam_table* forw_ = nullptr;
};

// The store's records carry no system code; nor do this process's requests.
void no_system_code() {
    db_system_code[0] = '\0';
}

// A failure of the work itself (exit code 1; usage errors give 2).
int failure(const std::string& message) {
    fail(message);
    return 1;
}

bool required(const Args& a, const char* name, std::string* out, const char* command) {
    auto it = a.options.find(name);
    if (it == a.options.end() || it->second.empty()) {
        fail(std::string(command) + ": --" + name + " is required");
        return false;
    }
    *out = it->second;
    return true;
}

// A directory or message name: 1 to 30 printable characters without quotes.
bool name_ok(const std::string& s) {
    if (s.empty() || s.size() > 30) return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F || c == '"') return false;
    return true;
}

// ---- the engine ----

volatile sig_atomic_t g_parent_gone = 0;

int run_engine(const std::string& db, long parent) {
    if (parent > 0) {
        // Started by serve: the engine ends with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) return 0;
    }
    const std::string lock_path = db + ".engine.lock";
    const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return fail("engine: cannot open the lock file " + lock_path);
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        close(lock);
        return failure("engine: an engine already runs on " + db + " (lock file " + lock_path +
                       ")");
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signal(SIGPIPE, SIG_IGN);
    const int stop_fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);

    PrivateConfig config;
    std::string error;
    if (!prepare(db, config, &error)) {
        close(lock);
        return failure("engine: " + error);
    }
    // The engine's switches (DIAL_TOKEN, TGBANNER_SHOW_COMMAND, ...), as the
    // banner program reads them at its start.
    banner_load_config();
    Archives archives;
    command_list_register_services();
    message_launch_register_hook();
    // The device state files of the web folder: a system alert or its clear
    // writes the device's alarm status there. The pages of the browser signs
    // are the server's too: the display writes them into its web folder and
    // sends the signs their addresses. (The other driver entries stay with
    // the nodes that drive the devices.)
    DeviceDrivers state_files{};
    state_files.write_device_state = [](int state) { HardwareWriteDeviceState(state); };
    state_files.device_status_publish = HardwareDeviceStatusPublish;
    state_files.browser_sign_create_html = BrowserSignCreateMessagePage;
    state_files.browser_sign_format = BrowserSignFormatMessage;
    device_drivers_register(state_files);
    if (banner_init(0, 0, 0, 0) != 0) {
        close(lock);
        return failure("engine: the tables of " + db + " cannot be opened");
    }
    no_system_code();
    server_log("engine: running on %s (pid %ld)", db.c_str(), long(getpid()));

    sqlite3* watch = nullptr;
    sqlite3_stmt* version = nullptr;
    if (sqlite3_open_v2(db.c_str(), &watch, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(watch, 50);
        sqlite3_prepare_v2(watch, "PRAGMA data_version", -1, &version, nullptr);
    }
    auto data_version = [&]() -> long long {
        long long v = -1;
        if (version && sqlite3_step(version) == SQLITE_ROW) v = sqlite3_column_int64(version, 0);
        if (version) sqlite3_reset(version);
        return v;
    };
    auto stopping = [&] {
        pollfd p{stop_fd, POLLIN, 0};
        return stop_fd >= 0 && poll(&p, 1, 0) > 0;
    };
    long long seen = data_version();
    while (!stopping()) {
        // Call records of the nodes' SMDR inputs: the dispatch leaves "SM"
        // queued, the engine takes them before it.
        SMDRTakeQueuedRecords();
        const int result = check_banner_commands();
        if (result < 0) continue;
        // Wait for another connection's commit, a stop or a second.
        for (int waited = 0; waited < 1000 && !stopping(); waited += 5) {
            const long long v = data_version();
            if (v != seen) {
                seen = v;
                break;
            }
            pollfd p{stop_fd, POLLIN, 0};
            poll(&p, stop_fd >= 0 ? 1 : 0, 5);
        }
        seen = data_version();
    }
    server_log("engine: stopped");
    sqlite3_finalize(version);
    sqlite3_close(watch);
    banner_close_databases();
    if (stop_fd >= 0) close(stop_fd);
    close(lock);
    return 0;
}

}  // namespace

bool tgserver_prepare_engine_tables(const std::string& db, std::string* error) {
    isam_sqlite_set_path(db.c_str());
    std::vector<isam_table*> open;
    bool ok = true;
    auto take = [&](const char* path, const char* name) {
        isam_table* t = nullptr;
        for (int tries = 0; !t && tries < 250; ++tries) {
            t = isam_open_table(platform::rooted(path).c_str(), name, ISAM_MODE_OPEN);
            if (!t) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (t)
            open.push_back(t);
        else if (ok) {
            ok = false;
            *error = std::string("cannot create table ") + name + " in " + db;
        }
    };
    for (const char* key : kTableKeys)
        take((std::string("/home/tollgar/database/") + key).c_str(), key);
    take("/home/tollgar/database/bannarch", "BARC");
    take("/home/tollgar/database/forwarch", "FARC");
    for (isam_table* t : open) isam_close(t);
    return ok;
}

int tgserver_engine_command(int argc, char** argv) {
    Args a;
    std::string error;
    if (!parse(argc, argv, 2, {"db", "parent"}, &a, &error)) return fail(error);
    if (a.help) {
        std::fputs(
            "usage: tgserver engine --db FILE\n"
            "Runs the server command engine on the database FILE (serve starts it on its\n"
            "own). One engine runs per database.\n",
            stdout);
        return 0;
    }
    if (!a.positional.empty()) return fail("engine: unexpected argument " + a.positional[0]);
    std::string db;
    if (!required(a, "db", &db, "engine")) return 2;
    long parent = 0;
    if (auto it = a.options.find("parent");
        it != a.options.end() && !to_int(it->second, 1, 1L << 30, &parent))
        return fail("engine: bad parent " + it->second);
    return run_engine(db, parent);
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
            "characters) and the sign group it goes to (ALL SIGNS by default).\n"
            "Each --line gives the message a command-list line: an operation code such\n"
            "as LAUNCHL or TERMINB and up to three operands; a refused line adds nothing.\n",
            a.help ? stdout : stderr);
        return a.help ? 0 : 2;
    }
    if (a.positional.size() != 1 || a.positional[0] != "add")
        return fail("message: expected 'message add --db FILE --dir DIR --name NAME --text TEXT'");
    std::string db, dir, name, text;
    if (!required(a, "db", &db, "message") || !required(a, "dir", &dir, "message") ||
        !required(a, "name", &name, "message") || !required(a, "text", &text, "message"))
        return 2;
    std::string signs = "ALL SIGNS";
    if (auto it = a.options.find("signs"); it != a.options.end()) signs = it->second;
    if (!name_ok(dir)) return fail("message: bad directory '" + dir + "' (1 to 30 characters)");
    if (!name_ok(name)) return fail("message: bad name '" + name + "' (1 to 30 characters)");
    if (!name_ok(signs)) return fail("message: bad sign group '" + signs + "'");
    if (text.size() > 209) return fail("message: the text is longer than 209 characters");
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return fail("message: the text holds a control character");

    PrivateConfig config;
    if (!prepare(db, config, &error)) return fail("message: " + error);
    Archives archives;
    if (banner_open_databases() != 0)
        return fail("message: the tables of " + db + " cannot be opened");
    no_system_code();
    int rc = 0;
    std::vector<std::string> line_texts;
    for (const auto& [option, value] : a.all)
        if (option == "line") line_texts.push_back(value);
    std::vector<_stst> lines;
    if (BannerFindDefinitionRecord(dir.c_str(), name.c_str())) {
        rc = fail("message: " + dir + "/" + name + " is already defined");
    } else if (!message_lines_from_text(dir, name, line_texts, &lines, &error)) {
        rc = failure("message: " + error);
    } else {
        _bann* b = db_bann_record();
        std::memset(b, 0, sizeof *b);
        BannerNewRecordDefaults();
        // A definition is of kind "LF", as the message form makes it: the
        // server's own launches (hot keys, "LD" requests, system alerts)
        // find their messages by that kind.
        string_copy_max(b->dbn_kind, "LF", sizeof b->dbn_kind);
        string_copy_max(b->res_id, db_system_code, sizeof b->res_id);
        string_copy_pad(b->dbn_directory, dir.c_str(), sizeof b->dbn_directory);
        string_copy_pad(b->dbn_name, name.c_str(), sizeof b->dbn_name);
        string_copy_pad(b->dbn_sign_group, signs.c_str(), sizeof b->dbn_sign_group);
        string_copy_max(b->dbn_text, text.c_str(), sizeof b->dbn_text);
        b->dbn_visible = 1;
        const int r = db_bann_add();
        if (r <= 0)
            rc = fail("message: the message could not be written");
        else
            std::printf("message %s/%s defined (record %d)\n", dir.c_str(), name.c_str(), r);
        for (const _stst& line : lines) {
            if (rc != 0) break;
            *db_start_record() = line;
            if (db_start_add() <= 0) rc = failure("message: a command-list line could not be written");
        }
        if (rc == 0 && !lines.empty()) std::printf("%zu command-list lines\n", lines.size());
    }
    banner_close_databases();
    return rc;
}

int tgserver_launch_command(int argc, char** argv) {
    Args a;
    std::string error;
    if (!parse(argc, argv, 2, {"db", "dir", "name"}, &a, &error)) return fail(error);
    if (a.help) {
        std::fputs(
            "usage: tgserver launch --db FILE --dir DIR --name NAME\n"
            "Launches the message: a new instance is written and the engine asked to\n"
            "deliver it; prints the instance's record number once the engine answered.\n",
            stdout);
        return 0;
    }
    if (!a.positional.empty()) return fail("launch: unexpected argument " + a.positional[0]);
    std::string db, dir, name;
    if (!required(a, "db", &db, "launch") || !required(a, "dir", &dir, "launch") ||
        !required(a, "name", &name, "launch"))
        return 2;
    if (!name_ok(dir) || !name_ok(name)) return fail("launch: bad directory or name");
    PrivateConfig config;
    if (!prepare(db, config, &error)) return fail("launch: " + error);
    Archives archives;
    if (banner_open_databases() != 0)
        return fail("launch: the tables of " + db + " cannot be opened");
    no_system_code();
    int rc = 0;
    if (!BannerFindDefinitionRecord(dir.c_str(), name.c_str())) {
        rc = fail("launch: no message " + dir + "/" + name);
    } else {
        char pin[12] = "";
        const int r = BannerLaunchNewMessage(0, pin, "", dir.c_str(), name.c_str(), nullptr, 1,
                                             int(WtcProcess::BM));
        const long instance = db_bann_getcur();
        if (r == 1)
            std::printf("%ld\n", instance);
        else
            rc = failure(
                "launch: the engine did not answer (is 'tgserver serve' or 'tgserver "
                "engine' running on " +
                db + "?)");
    }
    banner_close_databases();
    return rc;
}

int tgserver_with_library_tables(const std::string& db, const std::function<int()>& body) {
    PrivateConfig config;
    std::string error;
    if (!prepare(db, config, &error)) return fail(error);
    Archives archives;
    if (banner_open_databases() != 0) return fail("the tables of " + db + " cannot be opened");
    no_system_code();
    const int rc = body();
    banner_close_databases();
    return rc;
}
