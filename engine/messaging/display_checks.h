// Checks of the server's message display and the small actions around it:
// whether a message addressed to a person belongs on a device (its owner, its
// desktop user, its personal PINs), the site of the message's user, the
// expiry of a message being launched, the table of autonomous control units,
// the external strobes of a visual group, the cancelling of flashers, and a
// decoded text sent to one device; plus the node loop's look-up of its first
// virtual display. The desktop client calls only the look-up.
//
// Threads: the thread of tgserver-engine (the database node's work of the
// server). The ACU table is a process-wide plain global without a lock.
#pragma once

struct _hardware;

// The first Lumicaster or ticker display of the list: its record number goes
// to *record, 1; 0 when there is none.
int BannerFindVirtualDisplay(long* record);

// 1 when the message's PIN holds text and equals (blank-trimmed) the device's
// desktop user or one of its two personal PINs.
int BannerDeviceOwnerMatch(const _hardware* device);
// Ticker displays and personal messages only: 1 when the message's PIN is
// the device's owner or BannerDeviceOwnerMatch holds.
int BannerPersonalDisplayMatch(const _hardware* device);
// Ticker and Lumicaster displays, messages with the media-personal option:
// 1 when the message's PIN is the device's owner.
int BannerPersonalMediaMatch(const _hardware* device);
// Marks for update every Lumicaster display whose personal media match holds.
void BannerUpdatePersonalMediaPlayers();
// The site of the user of the message's PIN, else of its launch PIN (0 for
// none); the staff record that was current stays current.
int BannerMessageUserSite();
// While a message is launched: 1 when its launch time plus its expiry
// interval (60 to 300 seconds by index 1-5) is past.
int BannerMessageExpired();
// An ACU (kind 157) enters the table of ten ACU record numbers once.
void BannerRememberAcu(const _hardware* device);
// The ACU record numbers remembered (ten entries, 0 free) and a reset (tests).
const long* banner_acu_table();
void banner_acu_table_reset();

// Signals the external strobes (kind 270) of the visual group for events 4 to 7.
void BannerExternalStrobe(int event, const char* group_name, long group_record);
// Cancels the flashers of the event record's message: the audio-only devices
// and the AND IP speaker signs showing it get an empty text.
void banner_process_event(long record);
// When the device's client is active: the text (at most 346 characters)
// with its macros decoded goes to the device (slot 0, a slot text).
void BannerSendDecodedText(_hardware* device, const char* text);

// After a message changed: when it is the system's default message (its name
// and directory those of the system parameters) every device with message
// slots is marked for update, otherwise every device with slots whose default
// message is this one.
void check_resend_current_message();

// The address that stops the current message's live video source: the
// server's name, the company's dot part, the message record and its creation
// time (leading blanks skipped). Cut to `size`.
void banner_live_video_stop_url(char* buffer, int size);
