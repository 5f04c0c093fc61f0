// Showing a web page on this node, and the small services around the kiosk
// browser and the media player's outside programs: the kiosk process, the
// address the kiosk shows, the player's restart time, ending the players,
// the player's volume option, the media player table
// and content downloads.
//
// Every program starts from an argument vector (foundation/process.h): an
// address is one argument and is never read by a shell. Only http, https and
// file addresses are opened; anything else that names a scheme is refused.
// Windows-only programs (Internet Explorer, taskkill, the Signtel
// interpreter) have Linux stand-ins where one exists (pkill for taskkill)
// and are otherwise logged and skipped.
#pragma once

#include <string>

struct _hardware;
struct MediaPlayerRow;

// Opens url (a page name without a scheme is a browser-sign page of the
// server): remote 0 on this node's own display, else for a media player or
// a remote screen; kiosk non-zero adds the kiosk option; option_letter 'Y'
// asks for full screen on a media player. The second argument is not read.
void BannerBrowserGotoURL(const char* url, const char* unused, int remote, int kiosk,
                          int option_letter);
// force: ends every kiosk browser of this user; mode 3 ends them when a
// process is remembered and forgets it; mode 0 remembers pid.
void BannerKioskProcess(int pid, int mode, int force);
int BannerKioskProcessRemembered();
// A command line that starts "/usr/bin/electron-kiosk ": its address (the
// next word, quotes taken off) goes to the two current-address files.
void BannerRecordKioskURL(const char* command_line);
// The same for a program and its address as started.
void BannerRecordKioskProgramURL(const char* program, const char* url);
// The player restart note: set when a player starts, written (seconds
// played plus the saved offset) by BannerWritePlayerRestartTime.
void BannerSetPlayerRestart(const char* player, long start_time, long offset);
void BannerWritePlayerRestartTime();
// Ends the outside players that run (pkill, waits at most 4 s for them).
void BannerKillPlayerPrograms();
// A media player of model 1 to 9 loses the first "-af volume=+20db" of the
// command line (in place).
void BannerPlayerVolumeOption(char* command_line, const _hardware* device);
// The media player table row of a media kind 0 to 34; false outside it.
bool BannerMediaPlayerRow(int media_kind, MediaPlayerRow* row);
// One download through libcurl into path (a temporary file renamed into
// place), at most limit_ms; true when a whole 2xx body arrived.
bool BannerDownloadFile(const char* url, const char* path, int limit_ms);

// Tests: forget the remembered process and the restart note.
void kiosk_browser_reset();
