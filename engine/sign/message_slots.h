// The message slots of display devices: filling a slot from the current
// message, choosing a display slot for a new message under the device's
// priority and display-limit rules, finding a message in the slots, the
// message number a shown message carries, and the run sequence a sign shows
// its slots in. The fifo the slots overflow into is in device_fifo.h.
//
// Only the thread that runs the engine touches the slots; nothing is locked.
#pragma once

#include <vector>

struct _hardware;

// Set by the message launch road around its display call: slots then start
// at the message's launch time and take the priority the launch gives.
extern int launch_flag;

// Fills display slot `slot` when it is 0 or more, else fifo entry
// `fifo_index`, from the current message record. A fresh entry (first start
// 0) also takes the display key, its first start, priority, duration, hold
// time and second priority; a reload keeps them. 0, or -1 for an index
// outside the device's arrays.
int load_banner_data(_hardware* device, int slot, int display_code, int fifo_index,
                     long display_key);
// The display slot for a new message of the priority, or -1 when the device
// does not take it now (the caller then queues it in the fifo).
int assign_seq_number(_hardware* device, int priority);
// Loads the current message into the next free fifo position (making room
// when the fifo is full) and returns the position.
int assign_fifo_seq_num_and_load_data(_hardware* device, int display_code, long display_key);
// The display codes of a fifo entry the server's display files: waiting for
// room, and hidden on that screen by the date table at a redisplay (such an
// entry never comes back to a freed slot by itself, device_fifo.h).
inline constexpr int kFifoWaiting = 1;
inline constexpr int kFifoHiddenOnScreen = 2;
// Over the shown slots: the smallest display limit (from 30) and the priority
// of the slot that has it (from 1); ties keep the earlier slot.
void PriorityLowestDisplayLimit(_hardware* device, int* limit, int* priority);
// 1 when a message of the priority may be shown: the lowest display limit is
// above 0, and when the shown slots at or below the priority reach it, the
// first of them goes to the fifo. 0 refuses.
int PriorityMakeRoom(_hardware* device, int priority);
// The device (the one given, else the first of the list) whose display slots
// hold the message record as their own or linked record; its slot through
// `slot`. Null and -1 when none.
_hardware* recno_find_record(_hardware* device, long record_number, int* slot);
// The first device whose display slots or fifo hold the message, matched by
// record and schedule record (either may be 0 or less: not compared; both:
// nothing matches). A display slot gives `slot` (fifo -1), a fifo entry
// `fifo_index` (slot -1); both -1 and a log line when none.
_hardware* sched_find_record(long record_number, long schedule_record, int* slot, int* fifo_index);
// Every device whose display slots or fifo hold the message record, in the
// list's order (what sched_find_record finds first, then the others).
std::vector<_hardware*> sched_devices_of_record(long record_number);
// Gives the current message its message number (kept, or allocated and stored
// as its "#msgnum" variable and in the record) and writes it to `text`
// (at least 12 bytes). 0, or 1 when the message record cannot be written.
int assign_message_number(char* text);
// "(msgnum=N) " for a current message with a number, else "".
const char* report_msgnum();
// The configured extra play seconds per megabyte of a presentation
// (MEDIA_PLAYTIME_EXTRA, read once; 1.176 by default, never below 0).
double media_playtime_extra();
// Forgets the values read once (tests).
void message_slots_reset_config();

// The first device with message slots whose fifo holds the message record,
// with the entry's index; null and -1 when none or for record 0.
_hardware* banner_find_fifo_record(long record_number, int* index);
// The highest free fifo entry (scanning down from 59, stopping at the first
// free one); -1 when all 60 are used.
int banner_fifo_free_entry(const _hardware* device);
// 1 when an occupied display slot of the device holds media kind 33.
int banner_has_kind33_slot(const _hardware* device);

// Makes `slot` the device's current slot when it lies within its slots (0 to
// slot count - 1); unless the current message is the media-player menu, the
// slot's message becomes the device's current message. A slot at or past the
// count means none: the current slot is set and no slot is read.
void BannerSetCurrentSlot(_hardware* device, int slot);

// The device's running order of slots in its sign family's form, into `text`
// (at least 128 bytes): the shown slots (record above 0, display state 0,
// not excluded), newest first, with `first_slot` (when 0 or above) in front;
// the family row's sequence_text writes the text (empty for a kind with no
// such step). `labels` (may be null) gets the plain file labels. Flags
// 0x4000 ask for the extra file after the slots. 0 when a sequence was built (or the device has
// no slots), 1 when no slot is shown. The device's update flag is cleared.
int update_seq_numbers_inline(char* text, char* labels, _hardware* device, int first_slot,
                              int flags);
// Set when the server's command engine deletes a message; the run sequence clears it.
extern int banner_message_deleted;
