// Small look-ups over the node's device list (the first device of a kind, a
// node's virtual displays) and the per-pass helpers of message display: a
// device's priority level, a slot's group list and the set of record numbers
// met during one pass.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The records met during a pass are
// process-wide plain globals without a lock.
#pragma once

#include <cstddef>

struct _hardware;

// 1 when a virtual display (MagicInfo ticker, virtual sign, Lumicaster,
// Lumicaster ticker, mobile or TVC, browser-sign ticker) has this node name
// (compared without trailing blanks), else 0.
int BannerNodeHasVirtualDisplay(const char* node_name);
// The first device of the list of its kinds, or null: a Lumicaster machine
// (kinds 145, 147, 148), a fire panel's voice evacuation ("MMFIRE", 143), a
// two-way radio station ("MMRADIO", 140). Decommissioned devices count.
_hardware* BannerFindLumicaster();
_hardware* BannerFindFirePanelVoice();
_hardware* BannerFindRadioStation();

// The TGBANNER_ALLOW_REMOTE_APPLIANCE setting read at start.
int BannerAllowRemoteAppliance();

// Copies the text into out (size bytes), every blank becoming "%20"; 1 when
// any blank was replaced. The copy stops short rather than split a "%20".
int url_escape_blanks(const char* text, char* out, std::size_t size);

// From the file path in the work-queue record's data field: the part after
// the last "/" (the last backslash when it has no "/"), blank-trimmed, into
// name, and the part of that name after its first "." into extension; both
// empty when the path has no separator.
void wtc_file_name_parts(char* name, std::size_t name_size, char* extension,
                         std::size_t extension_size);

// Priority 0 or less: 0. Test only: 1 when the priority is above the device's
// level and at least its minimum. Otherwise a priority at least the level and
// the minimum becomes the level (1); else 0.
int BannerRaisePriorityLevel(_hardware* device, int priority, int test_only);
// Adds the group record to the slot's 80-entry group list (first empty entry,
// not twice); the index reached (at most 79), 0 for a group of 0 or less.
int BannerSlotAddGroup(_hardware* device, int slot, long group);
// A set of 200 record numbers kept during one pass: operation 0 adds (nothing
// when full), 1 answers 1 when the record is in the set, 3 empties it; else 0.
int BannerTrackRecordSet(int operation, long record);
