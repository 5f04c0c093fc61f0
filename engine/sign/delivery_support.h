// Support routines of delivery to a node's devices: splitting a long text into
// the pages of a device with a character limit, the link overrides of outgoing
// text, the play-time accounting of media slots, and the small text helpers
// of the macro step (one XML element's text, the sound-option index).
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. They work on the device list and the
// table buffers without a lock.
#pragma once

#include <cstddef>
#include <string>

struct _hardware;

// Splits the NUL-terminated text (buffer of `size` bytes) into pages of the
// device's character limit L: cut at the first "~"; when L is above 6, every
// page but the last ends with "^PPTT~" (page number, page total) and the next
// one starts with "7000"; the last page gets its own marker. A "^" that the
// text holds is treated as a marker; its total digits are written only where
// they fall inside the text. Nothing is inserted that would not fit the buffer.
void BannerSplitByCharLimit(const _hardware* device, char* text, std::size_t size);
// The same on a plain limit (the device's char_limit).
void banner_split_by_limit(int limit, char* text, std::size_t size);

// Reads the three link overrides ("old=new", white space trimmed, at most
// 200 characters) from /etc/tollgar/href_pc_override, href_mobile_override
// and href_lumicaster_override. Called once at start; a missing file leaves
// its override empty.
void BannerLoadHrefOverrides();
// For a target naming "pc", "mobile" or "lumicaster": the first
// case-insensitive occurrence of each selected override's old part becomes
// its new part (bounded by the buffer size). An override without "=" does nothing.
void BannerApplyHrefOverrides(char* text, std::size_t size, const char* target);

// Seconds the slot already played (0 for a negative slot; reset to 0 when they
// exceed a play time above 0). Marks the slot playing and started; the old
// started byte goes to *started.
long BannerSlotStartPlay(_hardware* device, int slot, int* started);
// Every display slot but the given one and the fifo entries stop playing; a
// timed media slot that was playing adds the time since its start to its
// seconds played. A negative slot does nothing.
void BannerPauseOtherSlots(_hardware* device, int slot);
// 1 for the media kinds whose play time is counted.
bool banner_timed_media_kind(int media_kind);

// The address of a CAP device into buf (size bytes), white space trimmed: for an e-page
// "file:NAME" the content of /etc/tollgar/cap<company>/NAME, where NAME must
// be one plain file name (no "/", no "..") or the address stays empty with a
// log line; otherwise the e-page itself (leading blanks skipped).
void BannerDetermineCAP_URL(const char* epage, char* buf, std::size_t size);

// 1 when the opening tag (with "<" and ">") occurs in the text: the output
// (size bytes) holds what follows it, cut at the matching closing tag. 0 when
// the tag is absent; the output is then untouched.
int xml_get_tag_value(const char* tag, const char* text, char* out, std::size_t size);
// The index of the sound-option text in the sound-option table (exact
// comparison), 0 when it is not there.
int banner_sound_option_index(const char* option);

// The priority with which requests for the current message are queued: its
// priority override value when the override flag is set, else its first
// priority (0 without a message).
int BannerDurationOfMessage();
// 0 when the current message's kind letter is "C", else the number of the
// letter in the engine's kind-letter table.
int BannerMessageKindDigit();
// Schedules the end of the slot's play time (from the engine's current time,
// less the seconds already played on a restart): the device's earlier
// play-time events go, one kind 12 event "P" is added unless the play time is
// 0, and the kind 12 timers are reset. The reset's result.
int BannerEventForPlaytime(_hardware* device, int restart, long started, int slot);
// Wake-on-LAN of a desktop virtual sign (kind 136) when the system
// parameters' switch is "Y": starts /usr/bin/wakeonlan with the MAC address
// (only a well-formed one of 12 hex digits) and logs it into the node's
// wake_on_lan log. 1 when started, else 0.
int BannerWakeOnLan(_hardware* device);
// The engine text appended to media players' sends (always empty here).
const char* BannerMediaAppendText();

// The display text of a screen device from the current message: the
// formatting input from the record, the formatting state at its start
// values, one formatting run, and the plain text without unprintable bytes.
void BannerCreateDisplayText(_hardware* device);
