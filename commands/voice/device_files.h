// The command engine's side of recording, media players and device files:
// the announcement of a voice-evacuation file to the fire panels' nodes, the
// answer to a media player's menu request ("ms") and the stop-recording
// request ("Ms") as the command loop runs it. The routines the engine's stop
// of a message calls live in engine/media/media_players.h.
#pragma once

// Tells every fire-panel voice-evacuation unit (kind 143) whose client is
// active that the file under "/home/tollgar/public_html/voice_evac/" is there
// ("md", flag 46, its size or -1 in dwc_data).
void BannerSendVoiceEvacFile(const char* name);
// "ms": answers the asking Lumicaster with the menu formatted for its device
// (or the local web address alone); the request record is deleted.
void BannerSendLumicasterMenu();

// Rows of the dispatch table.
namespace device_file_rows {
int lumicaster_menu(int);
// "Ms": the message record dwc_parent_recno, when it exists, has its
// recording stopped.
int stop_recording(int);
}  // namespace device_file_rows
