// The command line of tgserver: the server itself and the operator's commands.
// The engine is a program of its own (tgserver-engine): "tgserver engine"
// runs it, so that no other command loads what only the engine needs.
//
// Divisions, in order: usage and help texts; serve (its stop signals, its
// start's waits, the start itself); node; alert and page; display; queue
// and nodes; the table of commands; the stop signals held at the program's
// first code of its own; the entry.
#include "server/cli.h"

#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/link/handshake.h"
#include "database/tables/devices/device_kinds.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "server/cli_support.h"
#include "server/database_file.h"
#include "server/device_commands.h"
#include "server/engine_child.h"
#include "server/file_left.h"
#include "server/file_lock.h"
#include "server/library_tables.h"
#include "server/list_commands.h"
#include "server/message_commands.h"
#include "server/operator_text.h"
#include "server/serve_hold.h"
#include "server/server.h"
#include "server/server_log.h"
#include "server/store.h"

namespace {

constexpr const char* kUsage =
    "usage: tgserver COMMAND [OPTIONS]\n"
    "commands:\n"
    "  init --db FILE\n"
    "  serve --db FILE [--port N] [--listen ADDR] [--idle-timeout S] [--hold-ms MS]\n"
    "        [--max-clients N] [--identify-timeout S] [--link-timeouts SEND,RECV]\n"
    "        [--no-engine]   (port 6520 and address 127.0.0.1 unless given)\n"
    "  engine --db FILE [--listen ADDR]\n"
    "  message add --db FILE --dir DIR --name NAME --text TEXT [--signs GROUP]\n"
    "        [--line OPCODE,A,B,C]...\n"
    "  launch --db FILE --dir DIR --name NAME [--label LABEL]\n"
    "  launch --db FILE --by-name NAME [--pin PIN]\n"
    "  stop --db FILE --dir DIR --name NAME | --label LABEL\n"
    "  node add --db FILE NAME\n"
    "  node remove --db FILE NAME\n"
    "  device add --db FILE --node NAME --kind KIND [--set dhc_KEY=VALUE]...\n"
    "  device remove --db FILE --device ID\n"
    "  devices --db FILE --node NAME\n"
    "  alert --db FILE --node NAME --text TEXT [--slot N] [--sound LETTER] [--fg N] [--bg N]\n"
    "        [--priority N]\n"
    "  page --db FILE --node NAME --text TEXT [--pin PIN]\n"
    "  send --db FILE [--node NAME] --code XX [--device ID] [--text TEXT] [--set "
    "dwc_KEY=VALUE]...\n"
    "  list add --db FILE --kind N --name NAME [--owner ORG] [--class CODE] [--var-kind KIND]\n"
    "  display --db FILE --sign scrolling|list\n"
    "  queue --db FILE\n"
    "  nodes --db FILE\n"
    "  --version\n"
    "Every command but init works on a database that init made.\n"
    "Each command takes --help, and --verbose to show the library's own trace lines too.\n";

// Whether two texts are equal. By hand, character by character: the
// command word is read before the C library has been initialised
// (tgserver_hold_stop_signals).
bool same_text(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (!*a) return true;
    }
}

// Whether the argument is --verbose, which may stand anywhere on the line.
bool is_verbose(const char* arg) {
    return same_text(arg, "--verbose");
}

// The command word: the first argument that is not --verbose; null when
// there is none.
const char* command_word(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (!is_verbose(argv[i])) return argv[i];
    return nullptr;
}

struct Help {
    const char* command;
    const char* text;
};

const Help kHelp[] = {
    {"serve",
     "usage: tgserver serve --db FILE [--port N] [--listen ADDR] [--idle-timeout S] "
     "[--hold-ms MS]\n"
     "                      [--max-clients N] [--identify-timeout S] [--link-timeouts SEND,RECV]\n"
     "                      [--no-engine]\n"
     "Runs the server on the database FILE ('tgserver init' makes a new one).\n"
     "  --port N          TCP port, 6520 by default; 0 lets the system choose and prints it\n"
     "  --listen ADDR     IPv4 address to listen on, 127.0.0.1 by default\n"
     "  --idle-timeout S  drop a client silent for S seconds (60)\n"
     "  --hold-ms MS      hold an empty poll MS milliseconds before answering BK (1000)\n"
     "  --max-clients N   refuse connections beyond N clients (20000)\n"
     "  --identify-timeout S\n"
     "                    close a connection that has not identified itself within S\n"
     "                    seconds (10)\n"
     "  --link-timeouts SEND,RECV\n"
     "                    the send and receive time-outs the nodes are told at their\n"
     "                    sync, in the link's 2-second steps (60,120)\n"
     "  --no-engine       do not start the server command engine ('tgserver engine') as\n"
     "                    a child process on the same database\n"
     "Only nodes added with 'tgserver node add' are served.\n"},
    {"node",
     "usage: tgserver node add --db FILE NAME\n"
     "       tgserver node remove --db FILE NAME\n"
     "Adds the node NAME (1 to 15 letters, digits, '-', '_' or '.').\n"
     "Removes the node NAME with its devices (the engine, when it runs, tells the node) and\n"
     "the records queued for it; the server refuses the node from then on. Refused while a\n"
     "client is connected as the node: end that client first.\n"},
    {"alert",
     "usage: tgserver alert --db FILE --node NAME --text TEXT [--slot N] [--sound LETTER] "
     "[--fg N] [--bg N] [--priority N]\n"
     "Queues a display command (\"VB\") for the node's virtual sign; the text (1 to 2000\n"
     "characters, no control character) travels scrambled.\n"
     "  --slot N        line of the virtual sign 1 to 25 (letter '1' onwards), 1 by default\n"
     "  --sound LETTER  sound letter to play with the message: K or L a speaker tone, M the\n"
     "                  client's tone3.wav, N to a the alert sounds (see server/README.md)\n"
     "  --fg N, --bg N  foreground and background colour numbers (255 and 0)\n"
     "  --priority N    1 to 999, 1 by default (higher is more urgent)\n"},
    {"page",
     "usage: tgserver page --db FILE --node NAME --text TEXT [--pin PIN]\n"
     "Queues a page (\"VP\") for the node's virtual pager: the text (1 to 5999 characters,\n"
     "no double quote or control character) is listed in its pager window.\n"},
    {"display",
     "usage: tgserver display --db FILE --sign scrolling|list\n"
     "Chooses the sign the desktop clients show: the scrolling sign (the ticker) or the list\n"
     "sign. The clients take their display settings from the server and read them when they\n"
     "connect.\n"},
    {"queue", "usage: tgserver queue --db FILE\nLists the work queue.\n"},
    {"nodes", "usage: tgserver nodes --db FILE\nLists the nodes, their devices and connections.\n"},
};

const char* help_of(const std::string& command) {
    for (const Help& h : kHelp)
        if (command == h.command) return h.text;
    return kUsage;
}

const ServerDevice* device_of_kind(const std::vector<ServerDevice>& devices, const char* code) {
    char padded[11];
    std::snprintf(padded, sizeof padded, "%-10s", code);
    for (const ServerDevice& d : devices)
        if (std::memcmp(d.rec.device_type, padded, 10) == 0) return &d;
    return nullptr;
}

// serve's SIGTERM and SIGINT, blocked for the life of the object and read
// through a signal descriptor (whose readiness is the stop); SIGPIPE is
// ignored. When serve returns, the signals taken are read off and the mask
// is as it was, so serve run in another program's process (a test) leaves
// it as it found it. The tgserver program has blocked them already at its
// first code of its own (tgserver_hold_stop_signals); a signal that came since
// is pending, and the descriptor reads it.
struct StopSignals {
    sigset_t set{}, before{};
    int fd = -1;
    StopSignals() {
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGINT);
        pthread_sigmask(SIG_BLOCK, &set, &before);
        signal(SIGPIPE, SIG_IGN);
        fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    ~StopSignals() {
        signalfd_siginfo info;
        while (fd >= 0 && read(fd, &info, sizeof info) == ssize_t(sizeof info)) {
        }
        if (fd >= 0) close(fd);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    bool asked() const {
        pollfd p{fd, POLLIN, 0};
        return fd >= 0 && poll(&p, 1, 0) > 0;
    }
};

// The file serve's start works on, for the lines of its waits.
std::string g_start_file;

void report_start_wait(int waited_ms) {
    if (waited_ms == 0)
        server_log("serve: another program holds the write lock of %s: waiting for it (5 seconds "
                   "at most; Ctrl-C ends serve)",
                   g_start_file.c_str());
    else
        server_log("serve: still waiting for the write lock of %s (%d.%d s)",
                   g_start_file.c_str(), waited_ms / 1000, waited_ms % 1000 / 100);
}

// A file copied over or found damaged while served: the log beside it is
// the old database's, and would be copied into the file by the next
// program to open it (a restored copy made malformed), so it is set aside
// where none takes it; a damaged file is noted, so that no command writes
// into it (file_left.h). Once the engine has ended: it had the log open.
void leave_file(const std::string& db, bool damaged, const std::string& what) {
    std::string error;
    const std::string aside = database_set_log_aside(db, &error);
    if (!error.empty())
        server_log("%s; the next program to open %s copies it into the file", error.c_str(),
                   db.c_str());
    else if (!aside.empty())
        server_log("the log serve left beside %s was set aside as %s, so that no program copies "
                   "it into the file %s (it holds what was written since the log was last "
                   "copied into the file)",
                   db.c_str(), aside.c_str(), damaged ? "found damaged" : "put in its place");
    if (!damaged) return;
    if (database_note_damage(db, what, long(getpid()), aside, &error))
        server_log("noted in %s: no command writes into %s until a backup is put in its place",
                   database_damage_note_path(db).c_str(), db.c_str());
    else
        server_log("%s", error.c_str());
}

int cmd_serve(const Args& a) {
    keep_freed_memory();
    // SQLite keeps counts of its memory under one lock for the whole
    // process, taken at every allocation and free. serve's loop, writer and
    // file watcher each read and write through connections of their own, and
    // a fan-out's reads (each record a 6 kB allocation) waited on that lock
    // for the writer's: a twentieth of the loop's time. Nothing here reads
    // the counts. Taken before SQLite's first use, which it must precede.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    ServerSettings s;
    if (!a.positional.empty()) return fail("serve: unexpected argument " + a.positional[0]);
    const auto db = a.options.find("db");
    if (db == a.options.end() || db->second.empty()) return fail("serve: --db FILE is required");
    s.db_path = db->second;
    long v = 0;
    if (auto it = a.options.find("port"); it != a.options.end()) {
        if (!to_int(it->second, 0, 65535, &v)) return fail("serve: bad port " + it->second);
        s.port = int(v);
        s.print_port = s.port == 0;
    }
    if (auto it = a.options.find("listen"); it != a.options.end()) {
        if (!ipv4_address_ok(it->second))
            return fail("serve: bad listen address " + it->second + " (not an IPv4 address)");
        s.listen_address = it->second;
    }
    if (auto it = a.options.find("idle-timeout"); it != a.options.end()) {
        if (!to_int(it->second, 1, 86400, &v)) return fail("serve: bad idle time-out " + it->second);
        s.idle_timeout_s = int(v);
    }
    if (auto it = a.options.find("hold-ms"); it != a.options.end()) {
        if (!to_int(it->second, 1, 60000, &v)) return fail("serve: bad hold time " + it->second);
        s.hold_ms = int(v);
    }
    if (auto it = a.options.find("max-clients"); it != a.options.end()) {
        if (!to_int(it->second, 1, 1000000, &v))
            return fail("serve: bad client limit " + it->second);
        s.max_clients = int(v);
    }
    if (auto it = a.options.find("identify-timeout"); it != a.options.end()) {
        if (!to_int(it->second, 1, 3600, &v))
            return fail("serve: bad identify time-out " + it->second);
        s.identify_timeout_s = int(v);
    }
    if (auto it = a.options.find("link-timeouts"); it != a.options.end()) {
        const size_t comma = it->second.find(',');
        long send = 0, recv = 0;
        if (comma == std::string::npos || !to_int(it->second.substr(0, comma), 1, 3600, &send) ||
            !to_int(it->second.substr(comma + 1), 1, 3600, &recv))
            return fail("serve: bad link time-outs " + it->second);
        s.send_timeout = int(send);
        s.recv_timeout = int(recv);
    }
    // Without --max-clients the cap is what the descriptor limit allows (each
    // client is a descriptor): a lower limit is a machine's setting, not a
    // fault of this start.
    if (rlimit r{}; !a.options.count("max-clients") && getrlimit(RLIMIT_NOFILE, &r) == 0 &&
                    r.rlim_max != RLIM_INFINITY && r.rlim_max < rlim_t(s.max_clients) + 64)
        s.max_clients = std::max(1, int(r.rlim_max) - 64);
    // SIGTERM and SIGINT stop the server from its first moment: blocked, so
    // that none is lost (not even one whose action a shell that started
    // serve in the background set to ignore), and read through a descriptor
    // that each step of the start asks; the loop ends at its first round.
    const StopSignals stop;
    const int stop_fd = stop.fd;
    const auto stop_asked = [&stop] { return stop.asked(); };
    // Every wait of this process for another program's lock on the file
    // gives up at once when a stop signal is pending.
    ServerStore::give_up_waits_on(stop_fd);
    // The start's waits say so in the log: a start that seems to hang says
    // what it waits for, and for how long it has.
    g_start_file = s.db_path;
    ServerStore::report_lock_waits(report_start_wait);
    struct WaitsAgain {
        ~WaitsAgain() {
            ServerStore::give_up_waits_on(-1);
            ServerStore::report_lock_waits(nullptr);
        }
    } waits_again;
    // A file another serve holds, under any name, is refused before it is
    // opened: SQLite would make a log beside a second name of the file.
    if (database_lock_held(s.db_path, DatabaseRole::serve))
        return failure("serve: " + serve_refusal(s.db_path));
    // A file an earlier serve found damaged is served no more (file_left.h).
    if (const std::string noted = database_noted_damage(s.db_path); !noted.empty())
        return failure("serve: " + noted);
    // The database first, before anything slow: a file that is not the
    // suite's, or one that cannot be written now (the disk full, read-only),
    // ends serve at once with the reason. The first look only reads.
    {
        ServerStore store;
        std::string error;
        if (!store.open(s.db_path, &error, ServerStore::Open::read_only)) {
            if (stop_asked()) return 0;
            return fail_for(store.open_fault(), "serve: " + error);
        }
    }
    if (stop_asked()) return 0;
    // One serve per database file, whatever path names it (file_lock.h): a
    // second would take over the rows of who is connected (a connected desk
    // would look gone, and could be removed from under its client). The
    // holder is named (serve_hold.h).
    DatabaseLock serve_lock;
    std::string lock_error;
    bool held = false;
    if (!serve_lock.take(s.db_path, DatabaseRole::serve, &lock_error, &held) && held)
        return failure("serve: " + serve_refusal(s.db_path));
    const std::string starting = "pid " + std::to_string(getpid());
    serve_lock.write_note(starting + " (starting)");
    // A damaged file is refused before anything is written to it: served,
    // its nodes would look unknown and alerts would fail one by one.
    if (database_quick_check(s.db_path, stop_asked) == DatabaseFault::damaged)
        return failure("serve: " + database_fault_text(s.db_path, DatabaseFault::damaged) +
                       "; serve does not start on it and wrote nothing to it");
    if (stop_asked()) return 0;
    {
        ServerStore store;
        std::string error;
        if (!store.open(s.db_path, &error, ServerStore::Open::existing)) {
            if (stop_asked()) return 0;
            return fail_for(store.open_fault(), "serve: " + error);
        }
        DatabaseFault fault = store.check_writable();
        // The rows of who is connected are an earlier serve's: cleared
        // only under the lock.
        if (fault == DatabaseFault::none && serve_lock.held())
            fault = serve_take_over(store, s.db_path);
        if (fault != DatabaseFault::none) {
            if (stop_asked()) return 0;
            return failure("serve: " + database_fault_text(s.db_path, fault));
        }
    }
    if (stop_asked()) return 0;
    if (!serve_lock.held()) return failure("serve: " + lock_error);
    s.db_fd = serve_lock.file_descriptor();
    // Started: the server's own waits are its writer's, not the operator's.
    ServerStore::report_lock_waits(nullptr);
    s.on_listening = [&serve_lock, &starting, &s](int port) {
        serve_lock.write_note(starting + " listening on " + s.listen_address + ":" +
                              std::to_string(port));
    };
    std::string error;
    EngineState engine_state;
    engine_state.notify_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    engine_state.lock_free_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    EngineChild engine(engine_state);
    if (!a.options.count("no-engine")) {
        if (tgserver_prepare_engine_tables(s.db_path, &error, stop_asked)) {
            engine.start(s.db_path, s.listen_address);
            // A node's sync is answered by the engine, which knows its devices.
            s.engine = &engine_state;
        } else if (!stop_asked()) {
            server_log("engine: not started: %s", error.c_str());
        }
    }
    std::string lost;
    const int r = server_run(s, stop_fd, &lost);
    engine.stop();
    for (int fd : {engine_state.notify_fd, engine_state.lock_free_fd})
        if (fd >= 0) close(fd);
    if (r == 3 || r == 4) leave_file(s.db_path, r == 4, lost);
    return r == 0 ? 0 : 1;
}

int cmd_node(const Args& a) {
    if (a.positional.size() == 2 && a.positional[0] == "remove")
        return tgserver_node_remove(a, a.positional[1]);
    if (a.positional.size() != 2 || a.positional[0] != "add")
        return fail("node: expected 'node add --db FILE NAME' or 'node remove --db FILE NAME'");
    ServerStore store;
    std::string error;
    if (!open_store(store, a, &error)) return fail_for(store.open_fault(), error);
    if (!store.add_node(a.positional[1], &error)) return fail_change(store, "node add: " + error);
    std::printf("node %s added\n", a.positional[1].c_str());
    return 0;
}

// The node's device of a kind, or a message.
bool target_device(ServerStore& store, const std::string& node, const char* kind,
                   ServerDevice* out, std::string* error) {
    if (!server_node_name_valid(node)) {
        *error = "invalid node name '" + node + "'";
        return false;
    }
    if (!store.node_known(node)) {
        *error = store.unknown_node_text(node);
        return false;
    }
    const std::vector<ServerDevice> devices = store.devices_of(node);
    const ServerDevice* d = device_of_kind(devices, kind);
    if (!d) {
        *error = "node " + node + " has no " + kind + " device";
        return false;
    }
    *out = *d;
    return true;
}

int cmd_alert(const Args& a) {
    if (!a.positional.empty()) return fail("alert: unexpected argument " + a.positional[0]);
    const auto node = a.options.find("node");
    const auto text = a.options.find("text");
    if (node == a.options.end() || text == a.options.end())
        return fail("alert: --node and --text are required");
    if (text->second.empty()) return fail("alert: the text is empty");
    if (const std::string why = text_refusal("alert", "text", text->second); !why.empty())
        return fail(why);
    // The scrambler takes a text that shows something: blanks alone would
    // leave the sign's line empty while the operator believes it warned.
    if (operator_text_blank(text->second))
        return fail("alert: the text is blank (it holds only spaces)");
    std::string record_text = text->second;
    if (!operator_text_to_record("alert", &record_text)) return 2;
    if (record_text.size() > 2000) return fail("alert: the text is longer than 2000 characters");
    long slot = 1, fg = 255, bg = 0, priority = 1;
    if (auto it = a.options.find("slot"); it != a.options.end() && !to_int(it->second, 1, 25, &slot))
        return fail("alert: bad slot " + it->second + " (1 to 25)");
    if (auto it = a.options.find("fg"); it != a.options.end() &&
                                        !to_int(it->second, 0, 0xFFFFFF, &fg))
        return fail("alert: bad foreground colour " + it->second);
    if (auto it = a.options.find("bg"); it != a.options.end() &&
                                        !to_int(it->second, 0, 0xFFFFFF, &bg))
        return fail("alert: bad background colour " + it->second);
    if (auto it = a.options.find("priority");
        it != a.options.end() && !to_int(it->second, 1, 999, &priority))
        return fail("alert: bad priority " + it->second + " (1 to 999)");
    unsigned char sound = 0;
    if (auto it = a.options.find("sound"); it != a.options.end()) {
        // The sound letters run from 'K' to 'a' (six of them are not letters
        // at all, '[' to '`'); a digit would name a line of the sign instead.
        const std::string& s = it->second;
        if (s.size() != 1 || s[0] < 'K' || s[0] > 'a')
            return fail("alert: bad sound letter '" + s + "' (K to a)");
        sound = static_cast<unsigned char>(s[0]);
    }
    ServerStore store;
    std::string error;
    if (!open_store(store, a, &error)) return fail_for(store.open_fault(), error);
    ServerDevice device;
    if (!target_device(store, node->second, "VIRTL SIGN", &device, &error)) return fail(error);
    auto w = std::make_unique<_wtc>();
    fill_common(*w, "VB", node->second, &device, int(priority));
    // A virtual sign's slot letter names its line: '0' is line 0 (the
    // clearing letter), '1' line 1 and so on; the kind has 26 lines.
    const char letter = char('0' + slot);
    // The virtual sign is an encrypted display: the text after the slot
    // letter travels scrambled (flag bit 0x04).
    w->dwc_msg_buffer[0] = letter;
    if (!scramble_display_text(record_text, w->dwc_msg_buffer + 1))
        return fail("alert: the text could not be scrambled");
    w->dwc_message_type = 1 | 4;
    w->dwc_operation = uint8_t(slot);
    w->dwc_sound_with_message = sound;
    w->dwc_sequence[0] = letter;
    w->dwc_return_pid = int32_t(fg);
    w->dwc_return_windows_pid = int32_t(bg);
    const long recno = store.queue(*w);
    if (!recno)
        return failure("alert: " + store.failure_text("the alert could not be queued") +
                       "; nothing was queued");
    std::printf("alert %ld queued for node %s\n", recno, node->second.c_str());
    return 0;
}

int cmd_page(const Args& a) {
    if (!a.positional.empty()) return fail("page: unexpected argument " + a.positional[0]);
    const auto node = a.options.find("node");
    const auto text = a.options.find("text");
    if (node == a.options.end() || text == a.options.end())
        return fail("page: --node and --text are required");
    // Texts travel quoted without escaping: a quote would cut the text short.
    if (text->second.find('"') != std::string::npos)
        return fail("page: the text may not contain a double quote");
    if (const std::string why = text_refusal("page", "text", text->second); !why.empty())
        return fail(why);
    std::string record_text = text->second;
    if (!operator_text_to_record("page", &record_text)) return 2;
    if (record_text.empty() || record_text.size() > 5999)
        return fail("page: the text must hold 1 to 5999 characters");
    std::string pin = "0";
    if (auto it = a.options.find("pin"); it != a.options.end()) pin = it->second;
    if (const std::string why = text_refusal("page", "PIN", pin); !why.empty()) return fail(why);
    // In the records' character set, as the text: an accented letter is one
    // character of the record, not the two bytes of its UTF-8.
    if (!operator_text_to_record("page", &pin)) return 2;
    if (pin.empty() || pin.size() > 30 || pin.find('"') != std::string::npos)
        return fail("page: bad PIN (1 to 30 characters, no double quote)");
    ServerStore store;
    std::string error;
    if (!open_store(store, a, &error)) return fail_for(store.open_fault(), error);
    ServerDevice device;
    if (!target_device(store, node->second, "VIRTL PAGE", &device, &error)) return fail(error);
    auto w = std::make_unique<_wtc>();
    fill_common(*w, "VP", node->second, &device, 1);
    std::snprintf(w->dwc_data, sizeof w->dwc_data, "%-30s", pin.c_str());
    std::memcpy(w->dwc_msg_buffer, record_text.data(), record_text.size());
    const long recno = store.queue(*w);
    if (!recno)
        return failure("page: " + store.failure_text("the page could not be queued") +
                       "; nothing was queued");
    std::printf("page %ld queued for node %s\n", recno, node->second.c_str());
    return 0;
}

// The display settings of the desktop signs live in the system parameters;
// with central control on, a client applies them as soon as it has read them.
int cmd_display(const Args& a) {
    if (!a.positional.empty()) return fail("display: unexpected argument " + a.positional[0]);
    const auto sign = a.options.find("sign");
    if (sign == a.options.end() || (sign->second != "scrolling" && sign->second != "list"))
        return fail("display: --sign scrolling or --sign list is required");
    ServerStore store;
    std::string error;
    if (!open_store(store, a, &error)) return fail_for(store.open_fault(), error);
    // The settings go onto the record as it is: a record that could not be
    // read is not written (zeros would take the server's node name).
    _syspa s{};
    if (!store.syspa(&s))
        return failure("display: " +
                       store.failure_text("the system parameters could not be read") +
                       "; the display is as it was");
    s.vantrel_central_control = 'Y';
    s.vantrel_scroll_or_static = sign->second == "scrolling" ? 1 : 0;
    if (!store.set_syspa(s))
        return failure(
            "display: " + store.failure_text("the system parameters could not be written") +
            "; the display is as it was");
    std::printf("desktop clients show the %s sign\n", sign->second.c_str());
    return 0;
}

// A record's time stamp (seconds since 1980 in local time) as the local date
// and time, "-" when it holds none.
std::string local_time_of(const char (&dtsec)[12]) {
    const std::string stamp = field_text(dtsec, sizeof dtsec);
    if (stamp.empty() || stamp.find_first_not_of(" 0123456789") != std::string::npos) return "-";
    char date[16] = "", time[16] = "";
    datetime_from_dtsec("YYYYMMDD", "HHMMSS", nullptr, date, time, dtsec);
    if (std::strlen(date) != 8 || std::strlen(time) != 6) return "-";
    char text[24];
    std::snprintf(text, sizeof text, "%.4s-%.2s-%.2s %.2s:%.2s:%.2s", date, date + 4, date + 6,
                  time, time + 2, time + 4);
    return text;
}

// A record's priority as the operator gives it (1 to 999, higher first):
// the record keeps 999 less it, so that the queue's ascending order of the
// text serves the most urgent first (fill_common). A text that is no such
// number is shown as it stands.
std::string priority_as_given(const char (&kept)[4]) {
    const std::string text = field_text(kept, sizeof kept);
    long v = 0;
    if (text.size() != 3 || !to_int(text, 0, 999, &v)) return text.empty() ? "-" : text;
    return std::to_string(999 - v);
}

int cmd_queue(const Args& a) {
    if (!a.positional.empty()) return fail("queue: unexpected argument " + a.positional[0]);
    ServerStore store;
    std::string error;
    if (!open_store(store, a, &error, true))
        return fail_for(store.open_fault(), error);
    const auto list = store.queue_list();
    // A read that a fault cut short is no list (not an empty queue).
    if (const std::string fault = store.fault_text(); !fault.empty())
        return failure("queue: " + fault + "; the queue cannot be listed");
    std::printf("%-8s %-15s %-4s %-4s %-19s %-10s %s\n", "RECORD", "NODE", "CMD", "PRI", "TIME",
                "KIND", "TEXT");
    for (const ServerQueued& q : list) {
        const _wtc& w = q.rec;
        std::string text;
        // Only a display command's text travels scrambled; another record
        // may carry the flag from the buffer it was made in (a node's "sA").
        if (std::strncmp(w.dwc_rec_type, "VB", 2) == 0 && (w.dwc_message_type & 4))
            text = "(scrambled, " + std::to_string(strnlen(w.dwc_msg_buffer + 1, 5998)) + " chars)";
        else
            text = std::string(w.dwc_msg_buffer, strnlen(w.dwc_msg_buffer, 60));
        // What a node queued reaches the terminal with its controls escaped.
        std::printf("%-8ld %-15s %-4s %-4s %-19s %-10s %s\n", q.recno,
                    record_text_shown(field_text(w.dwc_node_name, 16)).c_str(),
                    record_text_shown(std::string_view(w.dwc_rec_type, strnlen(w.dwc_rec_type, 2)))
                        .c_str(),
                    priority_as_given(w.dwc_priority).c_str(), local_time_of(w.dwc_dtsec).c_str(),
                    record_text_shown(field_text(w.dwc_return_node, 16)).c_str(),
                    record_text_shown(text).c_str());
    }
    std::printf("%zu record(s) queued\n", list.size());
    return 0;
}

int cmd_nodes(const Args& a) {
    if (!a.positional.empty()) return fail("nodes: unexpected argument " + a.positional[0]);
    ServerStore store;
    std::string error;
    if (!open_store(store, a, &error, true))
        return fail_for(store.open_fault(), error);
    const auto sessions = store.sessions();
    // Read whole before it is shown: a read that a fault cut short is no list.
    std::string lines;
    for (const std::string& n : store.nodes()) {
        std::string where, groups;
        for (const ServerSessionRow& s : sessions)
            if (s.node == n) where += (where.empty() ? "" : ", ") + s.ip;
        for (const std::string& g : store.visual_groups(n))
            groups += (groups.empty() ? "" : ",") + record_text_shown(g);
        char line[512];
        std::snprintf(line, sizeof line, "%-15s %-8zu %-16s %s\n", n.c_str(),
                      store.devices_of(n).size(), where.empty() ? "no" : where.c_str(),
                      groups.empty() ? "-" : groups.c_str());
        lines += line;
    }
    if (const std::string fault = store.fault_text(); !fault.empty())
        return failure("nodes: " + fault + "; the nodes cannot be listed");
    std::printf("%-15s %-8s %-16s %s\n", "NODE", "DEVICES", "CONNECTED", "VISUAL GROUPS");
    std::fputs(lines.c_str(), stdout);
    return 0;
}

// The commands: their options and what runs them. A new command is a row:
// either its options and a function of the parsed arguments, or a function
// that reads the whole command line itself (whole).
struct Command {
    const char* name;
    std::vector<std::string> options;
    int (*run)(const Args&);
    int (*whole)(int argc, char** argv);
};

const Command kCommands[] = {
    {"serve",
     {"db", "port", "listen", "idle-timeout", "hold-ms", "max-clients", "identify-timeout",
      "link-timeouts", "no-engine!"},
     cmd_serve,
     nullptr},
    {"init", {}, nullptr, tgserver_init_command},
    {"node", {"db"}, cmd_node, nullptr},
    {"engine", {}, nullptr, tgserver_run_engine_program},
    {"message", {}, nullptr, tgserver_message_command},
    {"launch", {}, nullptr, tgserver_launch_command},
    {"stop", {}, nullptr, tgserver_stop_command},
    {"device", {}, nullptr, tgserver_device_command},
    {"send", {}, nullptr, tgserver_device_command},
    {"devices", {}, nullptr, tgserver_device_command},
    {"list", {}, nullptr, tgserver_list_command},
    {"alert", {"db", "node", "text", "slot", "sound", "fg", "bg", "priority"}, cmd_alert, nullptr},
    {"page", {"db", "node", "text", "pin"}, cmd_page, nullptr},
    {"display", {"db", "sign"}, cmd_display, nullptr},
    {"queue", {"db"}, cmd_queue, nullptr},
    {"nodes", {"db"}, cmd_nodes, nullptr},
};

const Command* command_of(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace

void tgserver_hold_stop_signals(int argc, char** argv) {
    const char* command = command_word(argc, argv);
    if (!command || !same_text(command, "serve")) return;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

int tgserver_main(int argc, char** argv) {
    // --verbose, wherever it stands: the library's own trace lines reach
    // standard error too. Without it they stay off an operator's screen;
    // serve's standard error is its log, where they belong.
    bool verbose = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (is_verbose(argv[i]))
            verbose = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    log_set_standard_error(verbose || command == "serve" ? 1 : 0);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "--version") {
        // The version it tells its clients: one of another version is asked to update.
        std::printf("tgserver %s\n", kTalvikSoftwareVersion);
        return 0;
    }
    const Command* c = command_of(command);
    if (!c) return fail("unknown command '" + command + "' (try --help)");
    if (c->whole) return c->whole(argc, argv);
    Args a;
    std::string error;
    if (!parse(argc, argv, 2, c->options, &a, &error)) {
        std::fputs(help_of(command), stderr);
        return fail(error);
    }
    if (a.help) {
        std::fputs(help_of(command), stdout);
        return 0;
    }
    return c->run(a);
}
