// The library's tables on the server's database (see library_tables.h).
//
// Each process that uses them (the engine, an operator's command) opens them
// on the database file itself: the table modules keep one record buffer and
// one position per table, and the table engine one SQLite connection, per
// process, so a process shares the tables with the server through the file
// (WAL) and with nothing else. All open the tables in link mode 0 as the node
// "TGSERVER", the node of the system parameters, so the work queue takes
// them for the node that keeps the tables: the engine reads the records
// addressed to its banner process, and a launch's "BN" is one of them.
//
// The table modules find their tables through the configuration: each
// process writes a private configuration file that holds the installation's
// own lines first (they win) and then a line for every table.
#include "server/library_tables.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/link/handshake.h"
#include "database/link/scrambler.h"
#include "database/link/tio.h"
#include "database/tables/set/table_set.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/paths.h"
#include "server/cli_support.h"
#include "server/database_file.h"
#include "server/store.h"

namespace {

// Every table of the library, by its configuration key.
constexpr const char* kTableKeys[] = {
    "ARCHISAM", "BANNISAM", "BVARISAM", "CLASISAM", "CONNISAM", "CUSTISAM", "DATEISAM",
    "DISTISAM", "EVNTISAM", "FIFOISAM", "FORWISAM", "GRAFISAM", "GSCHISAM", "HARDISAM",
    "INPTISAM", "LINKISAM", "LISTISAM", "PVARISAM", "SESSISAM", "SIGNISAM", "SORTISAM",
    "STAFISAM", "STSTISAM", "SYSPISAM", "TGNCISAM", "THRDISAM", "VOICISAM", "WTCISAM",
};

// The archives' tables, by their paths under the root and their names.
constexpr const char* kMessageArchive = "/home/tollgar/database/bannarch";
constexpr const char* kStreamArchive = "/home/tollgar/database/forwarch";

// The server or another program may hold the file's write lock (it creates
// its tables at its start): an open is tried again while the file is
// locked, for about five seconds, as the table layer does for the other
// tables; any other failure (the disk full, a file that is no database) is
// final at once. stop, when given, is asked between the tries.
isam_table* open_table_retrying(const std::string& path, const char* name,
                                const std::function<bool()>& stop = {}) {
    for (int tries = 0;; ++tries) {
        isam_table* t =
            isam_open_table(platform::rooted(path.c_str()).c_str(), name, ISAM_MODE_OPEN);
        if (t || isam_errno != ISAM_ERR_LOCKED || tries >= 250 || (stop && stop())) return t;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

bool tgserver_prepare_engine_tables(const std::string& db, std::string* error,
                                    const std::function<bool()>& stop) {
    isam_sqlite_set_path(db.c_str());
    std::vector<isam_table*> open;
    bool ok = true;
    auto take = [&](const std::string& path, const char* name) {
        if (!ok) return;
        isam_table* t = open_table_retrying(path, name, stop);
        if (t) {
            open.push_back(t);
            return;
        }
        ok = false;
        const DatabaseFault fault = database_fault_of_engine(isam_errno);
        if (stop && stop())
            *error = "stopped while the tables of " + db + " were made ready";
        else if (fault != DatabaseFault::none)
            *error = database_fault_text(db, fault);
        else
            *error = std::string("cannot create the table ") + name + " in " + db;
    };
    for (const char* key : kTableKeys) take(std::string("/home/tollgar/database/") + key, key);
    take(kMessageArchive, "BARC");
    take(kStreamArchive, "FARC");
    for (isam_table* t : open) isam_close(t);
    return ok;
}

LibraryTablesSetup::~LibraryTablesSetup() {
    if (!config_path_.empty()) std::remove(config_path_.c_str());
}

bool LibraryTablesSetup::prepare(const std::string& db, std::string* error) {
    if (!database_exists(db, error)) return false;
    // The database file made ready by the server's own store (its system
    // parameters name the node "TGSERVER"); a file that is not the suite's
    // is refused there, before anything is written to it.
    {
        ServerStore store;
        if (!store.open(db, error, ServerStore::Open::existing)) {
            fault_ = store.open_fault();
            return false;
        }
    }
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
    if (fd < 0) {
        *error = "cannot write a configuration file in " + folder;
        return false;
    }
    config_path_ = pattern;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    if (!written) {
        *error = "cannot write " + config_path_;
        return false;
    }
    const std::string setting = "/tmp/" + std::filesystem::path(pattern).filename().string();
    config_set_file(setting.c_str());
    // The node file of the server's own node (it keeps the monitor's stop
    // password) belongs with the server's data, beside the database: the
    // home directory of the suite need not exist on a server machine.
    const std::string data = std::filesystem::absolute(db, ec).parent_path().string();
    SystemSetNodeFileFolder(ec ? nullptr : data.c_str());
    isam_sqlite_set_path(db.c_str());
    talvik_link_mode = 0;
    string_copy_max(talvik_use_node_name, ServerStore::kServerNodeName,
                    sizeof talvik_use_node_name);
    program_type = 1024;
    scrambler_register_system();
    // The server's programs find and wake each other (the desktop client does not).
    SystemProcessLookupsEnable(1);
    return true;
}

LibraryArchives::LibraryArchives() {
    bann_ = open_table_retrying(kMessageArchive, "BARC");
    forw_ = open_table_retrying(kStreamArchive, "FARC");
    db_bann_archive_use_table(bann_);
    db_forw_archive_use_table(forw_);
}

LibraryArchives::~LibraryArchives() {
    db_bann_archive_use_table(nullptr);
    db_forw_archive_use_table(nullptr);
    for (isam_table* t : {bann_, forw_})
        if (t) isam_close(t);
}

void tgserver_no_system_code() {
    db_system_code[0] = '\0';
}

int tgserver_with_library_tables(const std::string& db, const std::function<int()>& body) {
    LibraryTablesSetup setup;
    std::string error;
    if (!setup.prepare(db, &error)) return fail_for(setup.fault(), error);
    LibraryArchives archives;
    int failed = -1;
    if (db_open_all_tables(&failed) != 0) {
        db_close_all_tables();
        return fail(
            tables_failure_text(db, "the " + std::string(db_table_modules()[size_t(failed)].name) +
                                        " table of " + db + " cannot be opened"));
    }
    tgserver_no_system_code();
    // What the body's changes meet is theirs to report (tables_failure_text).
    isam_sqlite_take_failure();
    const int rc = body();
    db_close_all_tables();
    return rc;
}
