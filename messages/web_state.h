// Web state files and change stamps: the small text files under the web
// folder "/home/tollgar/public_html/" through which the server's pages learn
// about changes. "device_state/" holds the one-line summary of when things
// last changed ("last_change.txt") and the reload request
// ("notify_reload.txt"); "directory_state/" holds per-directory state numbers
// and flash switches, named by the directory padded with blanks to 30
// characters. Every path carries the company subfolder (TimeShareGetNameSlash).
//
// A directory name holding a separator ('/' or '\') names no file: nothing
// is written and every read gives 0.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The change stamps are process-wide plain globals without a
// lock.
#pragma once

#include <string>

// The change stamps, fields 3 to 9 of the summary line: each holds "0" until
// its setter stores the current dtsec text. Field 3 is the chat stop, 7 the
// audio group and 9 the directory; 4, 5, 6 and 8 have only the setter by number.
constexpr int kChangeStampFirst = 3;
constexpr int kChangeStampLast = 9;
// Stores now in the stamp of the field (3 to 9) and returns the stamp ("" for
// another field).
const char* BannerStampChangeTime(int field);
const char* BannerStampStopChangeTime();
const char* BannerStampAudioChangeTime();
const char* BannerStampDirectoryChangeTime();
// Every stamp back to "0" (tests).
void BannerResetChangeStamps();

// Writes the summary line: now, the reload stamp, then the stamps 3 to 9,
// separated by ","; at most 499 characters. Returns the bytes written or a
// negative number when the file cannot be written.
int BannerWriteDeviceStateChange();
// Writes now to the reload file, then the summary line.
int BannerWriteDeviceStateReload();
// The first 11 characters of the reload file without trailing white space,
// "0" when it cannot be read. The text lives until the next call.
const char* BannerReadReloadStamp();
// Field 3 of the summary file (at most 11 characters, "" when the file cannot
// be read). The text lives until the next call.
const char* BannerReadChatStopStamp();

// The path of a directory's file in the directory-state folder: the prefix,
// the directory padded to 30 characters and the suffix; "" (logged) when the
// name holds a separator.
std::string BannerDirectoryFilePath(const char* prefix, const char* directory, const char* suffix);

// The number in the directory's state file, 0 when it cannot be read.
int BannerReadDirectoryState(const char* directory);
// Modes 0 and 2 empty the file (it reads back as 0) and give 0; any other
// mode reads it: bit 0 of the number for the flash files, the number itself
// for the events file, 0 when it cannot be read.
int BannerDirectoryMenuFlash(int mode, const char* directory);
int BannerDirectoryOrbitonFlash(int mode, const char* directory);
long BannerDirectoryEventsMonitor(int mode, const char* directory);
