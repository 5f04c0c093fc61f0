// The server command engine as a program of its own (tgserver-engine): serve
// starts it as its child, and "tgserver engine" runs it. It carries the
// library's command engine, its drivers and the HTTP client they use; the
// operator's commands in tgserver load none of them, so they start in a few
// milliseconds.
//
// The engine: one pass of check_banner_commands after another, on the
// library's tables opened as the node that keeps them (library_tables.h).
// While it carries out an operator's launch or stop it keeps the records it
// queues for the nodes, and notes them with the instance once done, for the
// operator's command to watch the nodes take them.
// Between passes it sleeps until a record for its node is queued (the
// file's change notices wake it to look) or a second has passed; a pass that
// reports more to do (-1) is followed by the next at once. SIGTERM (and
// SIGINT, unless serve started it) ends it within the record being handled.
// A lock on the database file and a lock file next to it allow one engine
// per database; the lock file is made only for a file that is the suite's,
// and goes when the engine ends.
#include "server/engine_command.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_lists/command_list_operations.h"
#include "commands/executors/call_executors.h"
#include "commands/executors/message_executors.h"
#include "commands/launch/message_launch_road.h"
#include "commands/loop/server_command_loop.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/system/wtc_add_observer.h"
#include "drivers/drivers.h"
#include "drivers/links/device_files.h"
#include "drivers/links/smdr.h"
#include "drivers/signs/browser_sign.h"
#include "engine/messaging/command_list_launch.h"
#include "engine/node/banner_init.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/hyperlinks.h"
#include "messages/message_launch.h"
#include "messages/message_lookups.h"
#include "messages/message_services.h"
#include "platform/paths.h"
#include "server/cli_support.h"
#include "server/file_lock.h"
#include "server/file_watch.h"
#include "server/library_tables.h"
#include "server/server_log.h"
#include "server/store.h"

namespace {

// serve's writer's wake when a write of the engine's lets the file's write
// lock go (--lock-free-fd); -1 when serve gave none.
int g_lock_free_fd = -1;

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

// ---- what the engine queues for the nodes ----

// While the engine carries out an operator's request about an instance (its
// launch "BN", its stop "TT" or the reply to its label "BU"), each record it
// queues for a node is kept; once it is done with the request the records
// are noted for the instance (tgserver launch and stop watch them leave the
// queue as the nodes take them). Every other record it carries out notes
// nothing: a storm of syncs costs no write.
struct Watched {
    long instance = 0;  // 0: no request of the kind is being carried out
    char code[3] = "";
    std::vector<ServerDelivery> deliveries;
};
Watched g_watched;
ServerStore* g_sessions = nullptr;  // while the engine's store is open

bool noted_code(const char* code) {
    for (const char* c : {"BN", "TT", "BU"})
        if (std::strncmp(code, c, 2) == 0) return true;
    return false;
}

void dispatch_begins(long, const _wtc* request) {
    g_watched = Watched{};
    if (!request || !noted_code(request->dwc_rec_type) || request->dwc_record_num <= 0) return;
    g_watched.instance = request->dwc_record_num;
    std::memcpy(g_watched.code, request->dwc_rec_type, 2);
}

void dispatch_ends(long, const _wtc*) {
    const Watched done = std::move(g_watched);
    g_watched = Watched{};
    if (!done.instance || !g_sessions) return;
    if (!g_sessions->note_deliveries(done.instance, done.code, done.deliveries))
        server_log("engine: what instance %ld's %s queued for the nodes could not be noted: %s",
                   done.instance, done.code,
                   g_sessions->failure_text("the file could not be written").c_str());
}

// A record for a node's banner process, not one for the engine's own node
// or the answer to a requester.
void record_queued(long record, const _wtc& w) {
    if (!g_watched.instance || std::strncmp(w.dwc_msg_destin, "BB", 2) != 0) return;
    const std::string node = field_text(w.dwc_node_name, sizeof w.dwc_node_name);
    if (node.empty() || node == ServerStore::kServerNodeName) return;
    g_watched.deliveries.push_back({record, node, long(w.dwc_record_num)});
}

// ---- the server's own address in the links it sends ----

// The engine has no link of its own to take its address from: the links of
// the pages it writes (a browser sign's page) name the address the device's
// node reached the server at, else the one serve listens on. Every address
// of the machine (0.0.0.0) names none of them.
std::string g_listen_address;

bool own_address(const char* node, char* buffer, int size) {
    std::string address;
    if (g_sessions && node && *node) address = g_sessions->reached_address(node);
    if (address.empty()) address = g_listen_address;
    if (address.empty() || size < 1) return false;
    std::snprintf(buffer, size_t(size), "%s", address.c_str());
    return true;
}

// The device state files lie in the web folder of the suite's home, where
// the pages that show the devices read them. Their folders are made at the
// start when the home exists, so the first state written (every sign's, at
// the start) finds its folder; a server machine without the home keeps no
// states, which is said once instead of a failed write per device.
bool g_states_kept = false;

void keep_device_states() {
    const std::string home = platform::rooted("/home/tollgar");
    std::error_code ec;
    if (!std::filesystem::is_directory(home, ec)) {
        server_log("engine: no home folder %s: device states are not kept", home.c_str());
        return;
    }
    for (const char* folder : {"/public_html/device_state", "/public_html/device_status"}) {
        std::filesystem::create_directories(home + folder, ec);
        if (ec) {
            server_log("engine: the folder %s%s cannot be made (%s): device states are not kept",
                       home.c_str(), folder, ec.message().c_str());
            return;
        }
    }
    g_states_kept = true;
}

int run_engine(const std::string& db, long parent, int ready_fd) {
    if (parent > 0) {
        // Started by serve: the engine ends with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) return 0;
    }
    // The file is checked before anything is made beside it: a file that is
    // not the suite's gets no lock file.
    std::string error;
    {
        ServerStore check;
        if (!check.open(db, &error, ServerStore::Open::existing))
            return failure("engine: " + error);
    }
    // One engine per database file, whatever path names it (file_lock.h).
    DatabaseLock lock;
    bool held = false;
    if (!lock.take(db, DatabaseRole::engine, &error, &held))
        return failure(held ? "engine: an engine already runs on " + db + " (" + error + ")"
                            : "engine: " + error);
    // SIGTERM ends the engine. Started by serve, it leaves SIGINT to serve:
    // a Ctrl-C at serve's terminal reaches the whole process group, and serve
    // stops its engine itself (an engine that ended on its own would be
    // taken for one that failed, and started again).
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    if (parent > 0)
        signal(SIGINT, SIG_IGN);
    else
        sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signal(SIGPIPE, SIG_IGN);
    const int stop_fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);

    LibraryTablesSetup setup;
    if (!setup.prepare(db, &error)) return failure("engine: " + error);
    // The engine's switches (DIAL_TOKEN, TGBANNER_SHOW_COMMAND, ...), as the
    // banner program reads them at its start.
    banner_load_config();
    LibraryArchives archives;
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
    state_files.write_device_state = [](int state) {
        if (g_states_kept) HardwareWriteDeviceState(state);
    };
    state_files.device_status_publish = [] {
        if (g_states_kept) HardwareDeviceStatusPublish();
    };
    state_files.browser_sign_create_html = BrowserSignCreateMessagePage;
    state_files.browser_sign_format = BrowserSignFormatMessage;
    device_drivers_register(state_files);
    keep_device_states();
    devices_register_delivery_drivers();  // the signs' frames and the pages, handed on
    BannerHyperlinkSetServerAddressSource(own_address);
    if (banner_init(0, 0, 0, 0) != 0)
        return failure("engine: " +
                       tables_failure_text(db, "the tables of " + db + " cannot be opened"));
    tgserver_no_system_code();
    // The messages that were active when the last engine ended are shown
    // again (they wait in the devices' slots for their nodes' syncs).
    board_init_register_show(board_init_show_message);
    board_init();

    // What wakes the engine between passes: a record queued for it. The
    // file's change notices say when to look; the store's look at the
    // records queued since says whether any is the engine's.
    ServerStore queue;
    if (!queue.open(db, &error, ServerStore::Open::existing)) {
        banner_close_databases();
        return failure("engine: " + error);
    }
    g_sessions = &queue;
    // The devices a launch reached are noted for the operator's launch,
    // which names them (tgserver launch).
    message_executors_set_reached_hook([](long instance, const std::vector<long>& devices) {
        if (g_sessions && !g_sessions->note_reached(instance, devices))
            server_log("engine: the devices that instance %ld reached could not be noted: %s",
                       instance, g_sessions->failure_text("the file could not be written").c_str());
    });
    wtc_set_add_observer(record_queued);
    server_loop_set_dispatch_watch(dispatch_begins, dispatch_ends);
    FileWatch watch;
    if (!watch.watch(db))
        server_log("engine: no change notices for %s; the work queue is looked at every 100 ms",
                   db.c_str());
    g_stop_fd = stop_fd;
    server_loop_set_stop_check(stop_asked);
    server_loop_set_queue_news(take_queue_news);
    long seen = 0;
    records_for_engine(queue, &seen);
    server_log("engine: running on %s (pid %ld)", db.c_str(), long(getpid()));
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
        g_queue_news = records_for_engine(queue, &seen);
        if (!g_queue_news)
            watch.wait_for(stop_fd, 1000,
                           [&] { return g_queue_news = records_for_engine(queue, &seen); });
    }
    server_loop_set_dispatch_watch(nullptr, nullptr);
    wtc_set_add_observer(nullptr);
    server_loop_set_queue_news(nullptr);
    server_loop_set_stop_check(nullptr);
    message_executors_set_reached_hook(nullptr);
    g_sessions = nullptr;
    queue.close();
    server_log("engine: stopped");
    banner_close_databases();
    if (stop_fd >= 0) close(stop_fd);
    return 0;
}

}  // namespace

int tgserver_engine_main(int argc, char** argv) {
    keep_freed_memory();
    Args a;
    std::string error;
    if (!parse(argc, argv, 1, {"db", "parent", "ready-fd", "lock-free-fd", "listen"}, &a, &error))
        return fail(error);
    if (a.help) {
        std::fputs(
            "usage: tgserver engine --db FILE [--listen ADDR]\n"
            "Runs the server command engine on the database FILE (serve starts it on its\n"
            "own). One engine runs per database.\n"
            "  --listen ADDR  the address serve listens on (serve passes its own): the links\n"
            "                 the engine sends a node's devices name the address the node\n"
            "                 reached, else this one\n",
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
    // serve's eventfd: a count there at the end of each write of the
    // engine's tells serve's writer, which may wait for the write lock the
    // engine held, that it is free.
    if (auto it = a.options.find("lock-free-fd"); it != a.options.end()) {
        long lock_free_fd = -1;
        if (!to_int(it->second, 3, 1023, &lock_free_fd))
            return fail("engine: bad lock descriptor " + it->second);
        fcntl(int(lock_free_fd), F_SETFD, FD_CLOEXEC);
        g_lock_free_fd = int(lock_free_fd);
        isam_sqlite_on_write_end(
            [](void*) {
                const uint64_t one = 1;
                if (write(g_lock_free_fd, &one, sizeof one) < 0) {
                    // The counter is full: the writer has a wake pending anyway.
                }
            },
            nullptr);
    }
    if (auto it = a.options.find("listen"); it != a.options.end()) {
        in_addr parsed{};
        if (inet_pton(AF_INET, it->second.c_str(), &parsed) != 1)
            return fail("engine: listen address " + it->second + " is not an IPv4 address");
        if (parsed.s_addr != htonl(INADDR_ANY)) g_listen_address = it->second;
    }
    return run_engine(db, parent, int(ready_fd));
}
