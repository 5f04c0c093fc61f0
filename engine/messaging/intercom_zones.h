// The intercom zone table of the server's engine and the routines that free
// a zone when a message ends: one zone per audio-group list record, a singly
// linked list kept for the engine's life. A message that speaks over IP
// speakers holds its zones and their speakers until it stops; the stop ends
// the unicast streams of its audio groups and clears every busy mark it set.
//
// Only the command-loop thread touches the table. The marking routines that
// the command engine alone calls are declared in commands/voice/intercom_zones.h.
#pragma once

#include <string>

struct intercom_zone;

// ---- the zone list ----
// The first zone (null when there is none).
intercom_zone* banner_intercom_zones();
// A new zone at the head of the list, filled from the current list record;
// null when it cannot be made.
intercom_zone* banner_intercom_zone_add();
// The first zone whose audio-group list record is `list_record`, or null.
intercom_zone* banner_intercom_zone_find(long list_record);
// Engine start: one zone for every audio-group list record of the system.
int banner_load_intercom_zones();
// Frees every zone, the stop flag and the audio array (engine start, tests).
void banner_intercom_zones_reset();

// ---- the end of a message ----
// Clears every zone and speaker mark the message record holds; returns it.
long IntercomMarkAvailable(long record);
// Stops the unicast streams of the message's audio groups (its own and those
// of its multi-audio sign groups).
void IntercomStopMessage(long record);
// 1 while IntercomStopMessage runs.
int intercom_stop_in_progress();
// The audio groups already handled during one stop: null empties the array
// (0); a name answers 1 when it had been seen, else it is stored (0).
int BannerMapAudio(const char* name);
// Stops the unicast stream of the current list record (stream mode "9" or
// "B"): the process named by its pid file is ended and the file removed.
void BannerCheckStopUnicast();

// ---- file names and process ids taken from records ----
// True when the text can be one part of a file name: letters, digits, '.',
// '-' and '_' only, not empty, no "..".
bool record_file_name_part(const std::string& text);
