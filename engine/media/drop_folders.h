// Drop folders of the desktop: a file dropped into the folder of a
// file-monitor device ("FILE MONTR") goes to the suite's server with the
// device's prepared command, which launches the device's default message
// with it; a command file dropped into the "api_files" folder is run through
// the suite's command-line tool.
//
// The folder table is filled by the banner thread and read by the one
// monitor thread of the process: a lock guards it. One entry per folder,
// however often a sync registers it; each keeps its own list of the command
// files already handed to the tool, and a copy of the node names its sends
// need, so the monitor thread never reads the engine's tables. A command
// file is remembered, with its size and time, for as long as it stays in its
// folder, however many the folder holds, and across restarts of the client
// (the folder's run list on disk): a file run again could be an alert sent
// again. It is handed over at the first pass after its writer closed it (the
// kernel's change notices of the folder: a close after writing, or the
// rename that put it there whole); one still being written waits, however
// long its writer pauses. A file the notices say nothing of (there before
// the folder was watched, or when notices were lost) is handed over once its
// size and time have held. A file rewritten or replaced under the same name
// runs once more. A file whose tool could not be started has not run: it is
// handed over again at a later pass. Between passes the thread wakes at a notice. The thread is
// started by the first registration and stopped when the banner thread ends
// (and at exit); every wait of it takes its stop.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

inline constexpr int kDropFolderCount = 140;
// A command file whose writing the folder's notices did not show runs once
// its size and modification time have held this long: one still being
// written would run half-written.
inline constexpr int64_t kDropCommandFileHoldMs = 8000;

// For the current hardware record (a file-monitor device): registers its
// folder, writes its status file and starts the monitor thread once.
void BannerFolderMonitorStart();
// Registers a folder with its command text in the first free entry (none
// free: nothing) and makes the folder on disk. The entry's index, or -1.
int BannerFolderMonitorAdd(const char* command, const char* folder, int unused);
// Stops the monitor thread and waits for it to end (nothing when none runs);
// the next registration starts it again.
void BannerFolderMonitorStop();
// Writes the status file of the current hardware record's device.
void BannerFolderMonitorStatus(int valid);
// Appends the bytes to the monitor's log file "file_data.txt".
void BannerFolderMonitorLog(const char* data, int length);
// 1 for the name of a picture, video or presentation file (any case).
int BannerFolderMonitorIsMedia(const char* name);
// One pass over every folder; true when something was sent in it.
bool BannerFolderMonitorPass();

// Tests: forget every folder; manual set keeps the monitor thread from
// starting (the test runs the passes); the pause the passes take (null: a
// real wait).
using DropPause = void (*)(int64_t ms);
void drop_folders_reset(bool manual, DropPause pause);
// Whether the monitor thread runs.
bool drop_folders_monitor_running();
// The path and the command text of a registered entry ("" when free).
const char* drop_folder_path(int index);
const char* drop_folder_command(int index);

// What a command folder ran, as its run list keeps it across restarts: each
// file's size and modification time (ns) when it ran. A file that is still
// there in that form does not run again; changed, it runs once more.
struct DropFileState {
    long size = -1;
    int64_t mtime_ns = 0;
    bool operator==(const DropFileState&) const = default;
};
// The run list's text: a line per file, its size, its time, a blank and its
// name, whose bytes below 0x20, 0x7f and "%" are written "%XX". Lines that
// do not read so, and names that are no file name, are passed over.
std::map<std::string, DropFileState> drop_folder_parse_run_list(std::string_view text);
std::string drop_folder_format_run_list(const std::map<std::string, DropFileState>& files);
