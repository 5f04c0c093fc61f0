// The multimedia command "VM": a media device of this node presents a web
// page, a TV channel, a presentation, a video or picture, a disc, a stream or
// a key on its display.
//
// Threads: the banner thread only (the node's work in tgsign). The last command
// time, the media name, the channel and the pause hook are process-wide plain
// globals without a lock.
#pragma once

#include <cstdint>
#include <string>

struct _hardware;
struct _wtc;

// Carries out a "VM" record (a copy: the command's own requests, such as the
// client sync of a power key, reuse the work-queue buffer). Always handled.
void banner_multimedia_command(const _wtc& record);

// Stops the node's external players and forgets the kiosk process.
void banner_stop_players();
// 1 when the text names "rgb" or "hdmi1" ... "hdmi8" (any case), else 0.
int BannerTextNamesVideoInput(const char* text);
// The server whose pages the media player shows: the first line of
// "/home/tollgar/bin/.server.dns", else the SERVER key (at most 199).
std::string banner_page_server();

// The engine's pauses in the media commands. Tests replace it (null: the
// banner thread's own pause, which a stop request ends).
using MediaPause = void (*)(int64_t ms);
void multimedia_set_pause(MediaPause pause);
void multimedia_pause(int64_t ms);
// Tests: the spacing, media name and channel back to their start.
void multimedia_reset();
