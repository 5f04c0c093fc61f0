// The command engine's side of the intercom zones: the busy marks a message
// sets on the zones and speakers it claims, the contact closures a busy
// speaker switches (kept in the message's contacts file), the public-address
// number and speak-later request of a zone, a speaker's names after its
// record changed, and the expiry of a zone's audio state. The zone list
// itself, the stop of a message and the release of its marks live with the
// engine (engine/messaging/intercom_zones.h); the public-address numbers in
// commands/voice/public_address.h. Both are included here, so that one header gives
// a handler everything of the intercom.
#pragma once

#include <string>

#include "commands/voice/public_address.h"
#include "engine/messaging/device_groups.h"
#include "engine/messaging/intercom_zones.h"

// 0: the zone is available (the busy test is left to the voice side; the
// answer is logged under "intercom").
int IntercomCheckBusy(long audio_group, long message, int priority, int unused);
// Marks the zone whose audio-group record is `key`, every speaker of it, every
// speaker whose hardware record is `key` or whose device id is `device_id`,
// and the same speakers in other zones, as held by the message.
void IntercomMarkBusy(long key, long message, int priority, int unused, const char* device_id);
// Gives the zones the current message holds the public-address number and,
// unless the message speaks live, the current work-queue record as their
// speak-later request. Returns the number.
int IntercomSetMeetMe(int number, int speak_live);
// Refreshes the node name and device id of the current hardware record in
// every zone that lists it.
void IntercomCheckUpdate();
// The digital relay output (kind "WIRED DR  ", state 1) on the node of the
// device with the id (as stored, blank-padded): 1 with its device id (bounded
// by size) and record.
int BannerFindContactRelay(const char* device_id, long* record, char* relay_id, int size);
// Appends a contact closure line to the current message's contacts file
// ("<prefix byte 1 when asked><contact>\n"); nothing for a blank contact.
void BannerAddContactClosureToMessage(const char* zone, const char* contact, int prefix);
// The contacts file of the current message, or empty when a part taken from
// the record would not be one file-name part.
std::string intercom_contacts_path();
// Once per pass of the command loop: zones whose audio-state expiry has
// passed go back to state 0.
void IntercomUpdateExpiredZones();
// The count of zones with an expiry still ahead (read by the next pass).
int& intercom_pending_expiries();
