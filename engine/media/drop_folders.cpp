// Drop folders of the desktop (see drop_folders.h).
//
// Divisions, in order: the folder table and its lock; the monitor thread's
// stop and pauses; the run list on disk; the change notices of the command
// folders; one pass over the folders (command folders and the "api_files"
// folder); registering folders and the status file; the monitor log;
// starting and stopping the thread; the run list's text.
//
// A folder name from the hardware record is one path component; the desktop
// folder is "$HOME/Desktop". The command tool comes from QUENAT_PROGRAM
// (default "quenat" in the install folder) and gets the command file's path
// as one argument.
//
// Rule: the monitor thread never touches the engine's tables (they close with
// every lost connection); what it needs of them is copied into the folder's
// entry when the banner thread registers the folder.
#include "engine/media/drop_folders.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "database/tables/devices/hard.h"
#include "database/tables/system/syspa.h"
#include "engine/media/media_drivers.h"
#include "foundation/banner_waits.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/paths.h"

namespace {

// A command file that is new or changed since it ran and whose writing the
// folder's notices did not show: run once its state has held for
// kDropCommandFileHoldMs.
struct Waiting {
    DropFileState state;
    int64_t since_ms = 0;  // monotonic time the state was first seen
};

// What a folder's change notices showed of a file: made and not written
// since (a hard link, or a writer that has not written yet), written and
// not closed, or closed after writing (or renamed in whole).
enum class Written { made, writing, closed };

struct Folder {
    std::string path;     // empty: a free entry
    std::string command;  // empty: the "api_files" folder
    // Command files handed to the tool and still there, each as it was when
    // it ran; kept in the folder's run list on disk, so that a restart of
    // the client does not run them again.
    std::map<std::string, DropFileState> sent;
    std::map<std::string, Waiting> waiting;
    // The folder's change notices (a command folder's; -1: none, its files
    // wait by the hold): what they showed of each file they named.
    int watch = -1;
    std::map<std::string, Written> closed;
    // Copied from the tables at registration, for the command API's server route.
    std::string client;       // the hardware record's node name
    std::string system_node;  // the system record's node name
};

std::mutex g_lock;
Folder g_folders[kDropFolderCount];
// The change notices of the command folders, one descriptor for all of them
// (-1: none yet, or none to be had). Made and read under g_lock; the monitor
// thread also waits on it between passes.
std::atomic<int> g_notices{-1};
// Read by the monitor thread while a test may set them.
std::atomic<bool> g_manual{false};
std::atomic<DropPause> g_pause{nullptr};
std::atomic<bool> g_log_on{false};

// The monitor thread, started and stopped on the banner thread (and once
// more at exit); its stop is an event that every wait of the thread takes.
std::mutex g_thread_lock;
std::thread g_thread;
platform::Handle stop_event() {
    static const platform::Handle event = platform::event_create(true, false);
    return event;
}
bool stopping() {
    return platform::event_is_set(stop_event());
}

std::string home() {
    char h[200] = {};
    get_home_directory(h, sizeof h);
    return h;
}

// A field without control characters.
bool plain_field(const char* text, size_t size) {
    for (size_t i = 0; i < size && text[i]; ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7f) return false;
    return true;
}

// A pause of the passes: false when the stop came (the pass then ends).
bool pause_ms(int64_t ms) {
    if (const DropPause pause = g_pause.load()) {
        pause(ms);
        return !stopping();
    }
    return banner_sleep_ms(ms);
}

void monitor_log(const std::string& line) {
    if (g_log_on) BannerFolderMonitorLog(line.data(), int(line.size()));
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

long file_size(const std::string& native) {
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

DropFileState file_state(const std::string& native) {
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) return {};
    return {long(st.st_size), int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// The run list of a command folder: the folder's path with ".ran", beside
// it (a name in the folder itself would be a command file of its own).
std::string run_list_path(const std::string& native) {
    return native + ".ran";
}

void load_run_list(const std::string& native, std::map<std::string, DropFileState>* sent) {
    std::ifstream in(run_list_path(native), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    *sent = drop_folder_parse_run_list(text.str());
}

// Written whole to a new file that then takes the list's name, so that a
// crash leaves the old list or the new one.
void save_run_list(const std::string& native, const std::map<std::string, DropFileState>& sent) {
    const std::string path = run_list_path(native), fresh = path + ".new";
    const std::string text = drop_folder_format_run_list(sent);
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out || std::rename(fresh.c_str(), path.c_str()) != 0) {
        log_printf(3, 1, "", "BannerFolderMonitorThread() cannot write %s: %s", path.c_str(),
                   std::strerror(errno));
        std::remove(fresh.c_str());
    }
}

// --- The change notices of the command folders -------------------------------
//
// A command file runs when its writer has closed it (IN_CLOSE_WRITE), or when
// a writer's rename put it there whole (IN_MOVED_TO); one still being
// written (created or changed, not yet closed) waits, however long its
// writer pauses. A file the notices say nothing of (there before the watch
// began, or after notices were lost) waits by the hold instead.

constexpr uint32_t kWatchMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO |
                                IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR;

// Watches the command folder of the entry (lock held) when it is not yet.
void watch_folder(Folder& folder, const std::string& native) {
    if (folder.watch >= 0) return;
    if (g_notices < 0) g_notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (g_notices < 0) return;  // none to be had: the hold serves
    folder.watch = ::inotify_add_watch(g_notices, native.c_str(), kWatchMask);
    folder.closed.clear();
}

// One notice for the folder it names (lock held).
void take_notice(const inotify_event& e) {
    if (e.mask & IN_Q_OVERFLOW) {
        // Notices were lost: no file's state is known from them any longer.
        for (Folder& f : g_folders) f.closed.clear();
        return;
    }
    for (Folder& f : g_folders) {
        if (f.path.empty() || f.watch != e.wd) continue;
        if (e.mask & IN_IGNORED) {  // the folder went: watched again when it is back
            f.watch = -1;
            f.closed.clear();
            return;
        }
        if (!e.len) return;
        const std::string name = e.name;
        if (e.mask & (IN_DELETE | IN_MOVED_FROM))
            f.closed.erase(name);
        else if (e.mask & (IN_CLOSE_WRITE | IN_MOVED_TO))
            f.closed[name] = Written::closed;
        else if (e.mask & IN_MODIFY)
            f.closed[name] = Written::writing;
        else if (e.mask & IN_CREATE)
            f.closed.try_emplace(name, Written::made);
        return;
    }
}

// Takes every notice that has come, for every folder.
void take_notices() {
    std::lock_guard g(g_lock);
    if (g_notices < 0) return;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(g_notices, buffer, sizeof buffer);
        if (n <= 0) return;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            take_notice(*e);
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
}

// The pause between two passes: it ends early when a notice comes, so that
// a command file runs at the pass after it was closed. False when the stop came.
bool pause_between_passes(int64_t ms) {
    const int notices = g_notices;
    if (g_pause.load() || notices < 0) return pause_ms(ms);
    return banner_wait_ready(notices, platform::WaitOn::readable, ms) != kWaitStopped;
}

// A media file is sent once its size held for one wait; false when the stop
// came first.
bool wait_until_stable(const std::string& native) {
    long last = 0;
    for (;;) {
        const long current = file_size(native);
        char line[120];
        std::snprintf(line, sizeof line, "Waiting on file current_size=%ld last_size=%ld\n",
                      current, last);
        monitor_log(line);
        if (current == last) return true;
        last = current;
        if (!pause_ms(1100)) return false;
    }
}

// The command tool with the command file as one argument. False when the
// tool could not be started: the file did not run.
bool run_command_file(const std::string& file, size_t position, const std::string& name) {
    char tool[200] = {};
    if (config_get_key(nullptr, "QUENAT_PROGRAM", tool, sizeof tool) != 0 || !tool[0])
        std::snprintf(tool, sizeof tool, "%s/quenat", home().c_str());
    const char* argv[] = {tool, "-e", "-f", file.c_str(), nullptr};
    if (run_program(argv, 0) <= 0) {
        monitor_log("Could not start " + std::string(tool) + " for " + name +
                    ": tried again at the next pass\n");
        return false;
    }
    monitor_log("Sending file list=" + std::to_string(position) + " ptr=" + name + "\n" + tool +
                " -e -f \"" + file + "\"\n");
    return true;
}

bool skipped_name(const std::filesystem::directory_entry& e, const std::string& name) {
    std::error_code ec;
    if (e.is_directory(ec) || name.empty() || name[0] == '.') return true;
    if (lower(name).find("thumbs.db") != std::string::npos) return true;
    return !string_has_text(name.substr(0, 4).c_str(), 5);
}

// The "api_files" folder: a command file runs through the tool once in each
// form it takes, once its writer has closed it (or, where the notices say
// nothing of it, once its size and time have held): a file still being
// written would run half-written, and never again in its final form.
// True when the run list changed.
bool command_file_pass(Folder& folder, const std::string& native,
                       const std::vector<std::string>& names) {
    bool changed = false;
    const int64_t now = platform::clock_monotonic_ms();
    std::map<std::string, Waiting> waiting;
    for (const std::string& name : names) {
        const DropFileState state = file_state(native + "/" + name);
        if (state.size < 0) continue;
        if (const auto ran = folder.sent.find(name);
            ran != folder.sent.end() && ran->second == state) {
            monitor_log("File in current list " + name + "\n");
            continue;
        }
        const auto seen = folder.closed.find(name);
        const Written written = seen == folder.closed.end() ? Written::made : seen->second;
        // Still being written, or made empty by a writer that has not
        // written yet: it waits for its close, however long that takes. A
        // file that came whole without a writer's close (a hard link) waits
        // by the hold, as one the notices said nothing of.
        if (written == Written::writing || (written == Written::made && state.size == 0 &&
                                            seen != folder.closed.end())) {
            monitor_log("Waiting on file " + name + " being written\n");
            continue;
        }
        Waiting w{state, now};
        if (const auto was = folder.waiting.find(name);
            was != folder.waiting.end() && was->second.state == state)
            w.since_ms = was->second.since_ms;
        if (written != Written::closed && now - w.since_ms < kDropCommandFileHoldMs) {
            monitor_log("Waiting on file " + name + " size=" + std::to_string(state.size) + "\n");
            waiting[name] = w;
            continue;
        }
        monitor_log(name + "\n");
        // A file whose tool did not start has not run: it stays off the run
        // list, so a later pass runs it.
        if (!run_command_file(folder.path + "/" + name, folder.sent.size(), name)) continue;
        monitor_log("Adding file to list at " + std::to_string(folder.sent.size()) + " " + name +
                    "\n");
        // Remembered while the file stays, with no bound: a list that is
        // full would forget files that are still there and run them again.
        folder.sent[name] = state;
        changed = true;
    }
    folder.waiting.swap(waiting);
    return changed;
}

// One folder: its forgotten command files, then each new file.
bool folder_pass(int index) {
    Folder folder;
    {
        std::lock_guard g(g_lock);
        folder = g_folders[index];
    }
    const std::string& path = folder.path;
    const std::string& command = folder.command;
    const std::string native = platform::rooted(path);
    // Only what the pass changes goes back: the entry's other fields may
    // have been set again by a registration meanwhile.
    const auto keep = [&] {
        std::lock_guard g(g_lock);
        g_folders[index].sent = folder.sent;
        g_folders[index].waiting = folder.waiting;
    };
    monitor_log("Top of loop search=" + path + "\n");
    size_t position = 0;
    bool forgot = false;
    for (auto it = folder.sent.begin(); it != folder.sent.end(); ++position) {
        if (file_size(native + "/" + it->first) < 0) {
            monitor_log("File done position=" + std::to_string(position) + ", name=" + it->first +
                        "\n");
            it = folder.sent.erase(it);
            forgot = true;
        } else {
            ++it;
        }
    }
    if (forgot) save_run_list(native, folder.sent);
    std::error_code ec;
    std::filesystem::directory_iterator it(native, ec);
    if (ec) {
        monitor_log("\tFindFirstFileA invalid handle handle=-1\n");
        keep();
        return false;
    }
    monitor_log("\tFindFirstFileA search_pattern=" + path + "/* handle=1 file_name=.\n");
    if (!pause_ms(600)) {
        keep();
        return false;
    }
    if (command.empty()) {
        // What the notices say of the files, up to the moment they are listed.
        take_notices();
        std::lock_guard g(g_lock);
        watch_folder(g_folders[index], native);
        folder.closed = g_folders[index].closed;
    }
    std::vector<std::string> names;
    for (const auto& e : it) {
        const std::string name = e.path().filename().string();
        monitor_log("\tFindNextFileA search=" + path + " file_name=" + name + "\n");
        if (!skipped_name(e, name)) names.push_back(name);
    }
    if (command.empty()) {
        // A file closed after the folder was opened for the listing is not
        // always in it: the notice names it.
        for (const auto& [name, written] : folder.closed) {
            const std::filesystem::directory_entry e(native + "/" + name, ec);
            if (written == Written::closed && !ec && e.exists(ec) && !skipped_name(e, name) &&
                std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
        if (command_file_pass(folder, native, names)) save_run_list(native, folder.sent);
        keep();
        return false;
    }
    bool any = false;
    for (const std::string& name : names) {
        const std::string file = native + "/" + name;
        if (!pause_ms(2100)) break;
        any = true;
        const bool media = BannerFolderMonitorIsMedia(name.c_str());
        if (media && !wait_until_stable(file)) break;
        if (media_drivers().client_api_send(folder.client.c_str(), folder.system_node.c_str(),
                                            command.c_str(), media ? file.c_str() : nullptr) == 1) {
            ::unlink(file.c_str());
            monitor_log("unlink " + file + "\n");
        } else {
            monitor_log("Error sending " + path + " " + name + "\n");
        }
    }
    keep();
    return any;
}

void monitor_thread() {
    banner_wait_set_thread_stop(stop_event());
    while (!stopping())
        if (!BannerFolderMonitorPass() && !pause_between_passes(2100)) break;
}

// The node names a folder's sends need, from the tables while they are open.
void copy_table_names(std::string& client, std::string& system_node) {
    client.clear();
    system_node.clear();
    if (const _hard* rec = db_hard_record())
        client = field_text(rec->node_name, sizeof rec->node_name);
    if (db_syspa_record()) {
        char node[32] = {};
        system_node = system_node_name(node, sizeof node);
    }
}

}  // namespace

int BannerFolderMonitorIsMedia(const char* name) {
    static constexpr const char* kMedia[] = {".ppt", ".pps", ".pptx", ".mov", ".mpg", ".mp4",
                                             ".m4v", ".jpg", ".jpeg", ".png", ".gif", ".wmv"};
    const std::string n = lower(name ? name : "");
    for (const char* m : kMedia)
        if (n.find(m) != std::string::npos) return 1;
    return 0;
}

int BannerFolderMonitorAdd(const char* command, const char* folder_text, int) {
    std::string folder = folder_text ? folder_text : "";
    while (!folder.empty() && folder.back() == ' ') folder.pop_back();
    std::string path;
    if (folder.empty() || folder.find("api_files") != std::string::npos) {
        path = home() + "/api_files";
    } else if (!platform::safe_file_name(folder)) {
        log_printf(3, 1, "", "BannerFolderMonitorAdd() folder name refused '%s'", folder.c_str());
        return -1;
    } else if (char base[200] = {};
               config_get_key(nullptr, "DRAG_DROP_FOLDER", base, sizeof base) == 0 && base[0]) {
        path = (std::string(base) + "/" + folder).substr(0, 199);
    } else {
        const char* h = std::getenv("HOME");
        path = std::string(h ? h : "") + "/Desktop/" + folder;
    }
    std::string client, system_node;
    copy_table_names(client, system_node);
    int index = -1;
    {
        // One entry per folder: every sync registers its devices' folders
        // again, and a second entry would run each command file twice.
        std::lock_guard g(g_lock);
        for (int i = 0; i < kDropFolderCount && index < 0; ++i)
            if (g_folders[i].path == path) index = i;
        for (int i = 0; i < kDropFolderCount && index < 0; ++i)
            if (g_folders[i].path.empty()) index = i;
        if (index >= 0) {
            Folder& f = g_folders[index];
            f.command = std::string(command ? command : "").substr(0, 499);
            f.client = client;
            f.system_node = system_node;
            // A command folder taken again after a restart of the client
            // knows what ran before it.
            if (f.path.empty() && f.command.empty())
                load_run_list(platform::rooted(path), &f.sent);
            f.path = path;
        }
    }
    if (index < 0) return -1;
    std::error_code ec;
    std::filesystem::create_directories(platform::rooted(path), ec);
    // A command folder's files run as their writers close them: watched
    // from now on.
    std::lock_guard g(g_lock);
    if (g_folders[index].command.empty()) watch_folder(g_folders[index], platform::rooted(path));
    return index;
}

void BannerFolderMonitorStatus(int valid) {
    const _hard* rec = db_hard_record();
    if (!rec) return;
    const std::string id = field_text(rec->deviceid, sizeof rec->deviceid);
    const std::string epage = field_text(rec->epage, sizeof rec->epage);
    if (!platform::safe_file_name(id)) return;
    std::string text;
    if (!valid) {
        text = "Error missing directory, message name, or device owner for deviceid=" + id +
               " folder=" + epage + ".";
    } else {
        const _syspa* sys = db_syspa_record();
        std::lock_guard g(g_lock);
        for (const Folder& f : g_folders) {
            if (f.path.empty() || f.path.find(epage) == std::string::npos) continue;
            text += "Valid folder monitoring deviceid=" + id + " folder=" + epage +
                    " path=" + f.path + "\n";
            if (sys && flag_is_yes(sys->restrict_quenat))
                text +=
                    "Warning! System Parameters has Restrict QUENAT enabled, this may stop "
                    "desired operation.\n";
        }
    }
    SystemWriteFile(text.data(), int(text.size()), (home() + "/" + id + ".status.txt").c_str(), 0);
}

void BannerFolderMonitorLog(const char* data, int length) {
    SystemWriteFile(data, length, (home() + "/file_data.txt").c_str(), 1);
}

void BannerFolderMonitorStart() {
    _hard* rec = db_hard_record();
    if (!rec) return;
    bool valid = false;
    // The fields become lines of the command text: a line break inside one
    // would add commands of its own.
    const bool clean = plain_field(rec->device_owner, sizeof rec->device_owner) &&
                       plain_field(rec->directory, sizeof rec->directory) &&
                       plain_field(rec->msg_name_default, sizeof rec->msg_name_default) &&
                       plain_field(rec->epage, sizeof rec->epage);
    if (!clean)
        log_printf(3, 1, "", "BannerFolderMonitorStart() control character in the record of %s",
                   field_text(rec->deviceid, sizeof rec->deviceid).c_str());
    if (clean && string_has_text(rec->device_owner, sizeof rec->device_owner)) {
        valid = true;
        if (string_has_text(rec->directory, sizeof rec->directory) &&
            string_has_text(rec->msg_name_default, sizeof rec->msg_name_default)) {
            const std::string owner = field_text(rec->device_owner, sizeof rec->device_owner);
            char command[500];
            std::snprintf(command, sizeof command,
                          "QUENAT_PIN=%s\nSENDTO=%s\nDIRECTORY=%s\nMESSAGENAME=%s\nSEND\nQUIT\n",
                          owner.c_str(), owner.c_str(),
                          field_text(rec->directory, sizeof rec->directory).c_str(),
                          field_text(rec->msg_name_default, sizeof rec->msg_name_default).c_str());
            BannerFolderMonitorAdd(command, field_text(rec->epage, sizeof rec->epage).c_str(), 0);
        } else {
            string_copy_pad(rec->epage, "api_files", int(sizeof rec->epage));
            BannerFolderMonitorAdd("", "api_files", 0);
        }
    }
    BannerFolderMonitorStatus(valid);
    if (g_manual) return;
    std::lock_guard g(g_thread_lock);
    if (g_thread.joinable()) return;
    static const bool at_exit = std::atexit(BannerFolderMonitorStop) == 0;
    (void)at_exit;
    g_log_on = SystemFileSize((home() + "/file_debug.txt").c_str(), "") > 0;
    platform::event_reset(stop_event());
    g_thread = std::thread(monitor_thread);
}

void BannerFolderMonitorStop() {
    std::lock_guard g(g_thread_lock);
    if (!g_thread.joinable()) return;
    platform::event_set(stop_event());
    g_thread.join();
    platform::event_reset(stop_event());  // passes run by hand (tests) are not stopped
}

bool BannerFolderMonitorPass() {
    // Every pass empties the notices, even one whose folders cannot be
    // read: notices left waiting would end every pause between passes.
    take_notices();
    int count = 0;
    {
        std::lock_guard g(g_lock);
        for (const Folder& f : g_folders)
            if (!f.path.empty()) ++count;
    }
    bool sent = false;
    for (int i = 0; i < kDropFolderCount; ++i) {
        bool used;
        {
            std::lock_guard g(g_lock);
            used = !g_folders[i].path.empty();
        }
        if (used && folder_pass(i)) sent = true;
    }
    return sent && count > 0;
}

void drop_folders_reset(bool manual, DropPause pause) {
    BannerFolderMonitorStop();
    std::lock_guard g(g_lock);
    for (Folder& f : g_folders) f = Folder{};
    if (g_notices >= 0) ::close(g_notices);
    g_notices = -1;
    g_manual = manual;
    g_pause = pause;
    g_log_on = manual;
}

bool drop_folders_monitor_running() {
    std::lock_guard g(g_thread_lock);
    return g_thread.joinable();
}

const char* drop_folder_path(int index) {
    std::lock_guard g(g_lock);
    return index >= 0 && index < kDropFolderCount ? g_folders[index].path.c_str() : "";
}

const char* drop_folder_command(int index) {
    std::lock_guard g(g_lock);
    return index >= 0 && index < kDropFolderCount ? g_folders[index].command.c_str() : "";
}

namespace {

// Bytes that would break a line of the run list, and the escape itself.
bool escaped_byte(unsigned char c) {
    return c < 0x20 || c == 0x7f || c == '%';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A number of the list: digits only, within int64_t (a sign, anything else
// or an overflow refuses the line).
bool read_number(std::string_view text, int64_t* out) {
    if (text.empty()) return false;
    int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || n > (INT64_MAX - (c - '0')) / 10) return false;
        n = n * 10 + (c - '0');
    }
    *out = n;
    return true;
}

}  // namespace

std::map<std::string, DropFileState> drop_folder_parse_run_list(std::string_view text) {
    std::map<std::string, DropFileState> out;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const size_t a = line.find(' ');
        const size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
        int64_t size = 0, mtime = 0;
        if (b == std::string_view::npos || !read_number(line.substr(0, a), &size) ||
            !read_number(line.substr(a + 1, b - a - 1), &mtime))
            continue;
        std::string name;
        bool good = true;
        for (size_t i = b + 1; i < line.size() && good; ++i) {
            if (line[i] != '%') {
                name += line[i];
                continue;
            }
            const int hi = i + 2 < line.size() ? hex_value(line[i + 1]) : -1;
            const int lo = hi >= 0 ? hex_value(line[i + 2]) : -1;
            good = lo >= 0;
            name += char(hi * 16 + lo);
            i += 2;
        }
        if (good && !name.empty() && name.find('/') == std::string::npos && name.find('\0') == std::string::npos)
            out[name] = {long(size), mtime};
    }
    return out;
}

std::string drop_folder_format_run_list(const std::map<std::string, DropFileState>& files) {
    std::string text;
    for (const auto& [name, state] : files) {
        text += std::to_string(state.size) + " " + std::to_string(state.mtime_ns) + " ";
        for (const char c : name) {
            if (!escaped_byte(static_cast<unsigned char>(c))) {
                text += c;
                continue;
            }
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", unsigned(static_cast<unsigned char>(c)));
            text += hex;
        }
        text += '\n';
    }
    return text;
}
