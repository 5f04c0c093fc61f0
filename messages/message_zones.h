// The zone numbers of the current message: part of the message-processing
// state, a table of up to 200 zone numbers ended by the first 0, read by the
// engine's zone test of a device (BannerZoneListed). No message record in
// this system carries zones, so the table stays empty unless a caller fills it.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The zone table is a process-wide plain global without a
// lock.
#pragma once

constexpr int kMessageZoneCount = 200;

// The table itself (kMessageZoneCount entries, 0 ends the list).
int* message_zone_numbers();
// Empties the table (a new current message, tests).
void message_zone_numbers_reset();
