// The server command engine as tgserver runs it, and the library's tables as
// the operator's commands that go through them open them.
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
// The engine: one pass of check_banner_commands after another. Between
// passes it sleeps until a record for its node is queued (the file's change
// notices wake it to look) or a second has passed; a pass that reports more
// to do (-1) is followed by the next at once. SIGTERM or SIGINT ends it
// within the record being handled. A lock file next to the database allows
// one engine per database.
#include "server/engine_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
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
#include "commands/message_executors.h"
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
#include "devices/drivers/drivers.h"
#include "devices/drivers/smdr.h"
#include "engine/banner_config.h"
#include "engine/banner_init.h"
#include "engine/command_list_launch.h"
#include "engine/device_drivers.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/message_launch.h"
#include "messages/message_lookups.h"
#include "messages/message_services.h"
#include "platform/paths.h"
#include "server/cli_support.h"
#include "server/file_watch.h"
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
    if (!database_exists(db, error)) return false;
    {
        ServerStore store;
        if (!store.open(db, error)) return false;
    }
    if (!config.write(error)) return false;
    // The node file of the server's own node (it keeps the monitor's stop
    // password) belongs with the server's data, beside the database: the
    // home directory of the suite need not exist on a server machine.
    std::error_code ec;
    const std::string folder = std::filesystem::absolute(db, ec).parent_path().string();
    SystemSetNodeFileFolder(ec ? nullptr : folder.c_str());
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

// ---- the engine ----

// The engine's stop (a signal descriptor): asked between passes and before
// every record a pass reads.
int g_stop_fd = -1;

bool stop_asked() {
    pollfd p{g_stop_fd, POLLIN, 0};
    return g_stop_fd >= 0 && poll(&p, 1, 0) > 0;
}

// Records for the engine's node were queued since its last read: set by the
// wait between passes, taken by the pass (see server_loop_set_queue_news).
bool g_queue_news = true;

bool take_queue_news() {
    const bool news = g_queue_news;
    g_queue_news = false;
    return news;
}

// Whether records for the engine's node were queued after *seen; *seen
// moves on to the newest record of the queue. True when the queue cannot be
// read: a pass looks itself.
bool records_for_engine(ServerStore& queue, long* seen) {
    std::vector<std::pair<long, std::string>> fresh;
    if (!queue.queued_since(*seen, &fresh)) return true;
    bool ours = false;
    for (const auto& [recno, node] : fresh) {
        *seen = std::max(*seen, recno);
        ours = ours || node == ServerStore::kServerNodeName;
    }
    return ours;
}

int run_engine(const std::string& db, long parent, int ready_fd) {
    if (parent > 0) {
        // Started by serve: the engine ends with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) return 0;
    }
    std::string missing;
    if (!database_exists(db, &missing)) return failure("engine: " + missing);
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
    // The message support's services (streams, options, responses, the
    // archive of closed list members), as the banner program registers them.
    messages_register_all();
    command_list_register_services();
    message_launch_register_hook();
    // Every message record the executors report added or changed counts as
    // changed here: the command lists of launch, close and answer run (the
    // library's own hook reports no change, so none of them would).
    notify_message_added_register([](long record, int) { return record > 0 ? 1 : 0; });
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
    devices_register_delivery_drivers();  // the signs' frames and the pages, handed on
    if (banner_init(0, 0, 0, 0) != 0) {
        close(lock);
        return failure("engine: the tables of " + db + " cannot be opened");
    }
    no_system_code();
    // The messages that were active when the last engine ended are shown
    // again (they wait in the devices' slots for their nodes' syncs).
    board_init_register_show(board_init_show_message);
    board_init();
    server_log("engine: running on %s (pid %ld)", db.c_str(), long(getpid()));

    // What wakes the engine between passes: a record queued for it. The
    // file's change notices say when to look; the store's look at the
    // records queued since says whether any is the engine's.
    ServerStore queue;
    if (!queue.open(db, &error)) {
        banner_close_databases();
        close(lock);
        return failure("engine: " + error);
    }
    FileWatch watch;
    if (!watch.watch(db))
        server_log("engine: no change notices for %s; the work queue is looked at every 100 ms",
                   db.c_str());
    g_stop_fd = stop_fd;
    server_loop_set_stop_check(stop_asked);
    server_loop_set_queue_news(take_queue_news);
    long seen = 0;
    records_for_engine(queue, &seen);
    // serve hears that this engine reads its queue now.
    if (ready_fd >= 0) {
        const char ready = 1;
        if (write(ready_fd, &ready, 1) != 1)
            server_log("engine: serve could not be told that the engine is ready");
        close(ready_fd);
    }
    while (!stop_asked()) {
        // Call records of the nodes' SMDR inputs: the dispatch leaves "SM"
        // queued, the engine takes them before it.
        SMDRTakeQueuedRecords();
        const int result = check_banner_commands();
        if (result < 0) continue;
        // The next pass: at once when records for the engine came during
        // this one, else when one comes, at the latest a second on (the
        // message processor's timers).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!(g_queue_news = records_for_engine(queue, &seen))) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0 ||
                watch.wait(stop_fd, int(left.count())) != FileWatch::Wake::written)
                break;
        }
    }
    server_loop_set_queue_news(nullptr);
    server_loop_set_stop_check(nullptr);
    queue.close();
    server_log("engine: stopped");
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
    if (!parse(argc, argv, 2, {"db", "parent", "ready-fd"}, &a, &error)) return fail(error);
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
    // serve's pipe: one byte there says the engine reads its queue. The
    // programs the engine starts do not inherit it.
    long ready_fd = -1;
    if (auto it = a.options.find("ready-fd");
        it != a.options.end() && !to_int(it->second, 3, 1023, &ready_fd))
        return fail("engine: bad ready descriptor " + it->second);
    if (ready_fd >= 0) fcntl(int(ready_fd), F_SETFD, FD_CLOEXEC);
    return run_engine(db, parent, int(ready_fd));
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
