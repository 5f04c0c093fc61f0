// The message slots and fifo of display devices: look-ups, free entries and
// the run sequence a sign shows its slots in.
#pragma once

struct _hardware;

// The first device with message slots whose fifo holds the message record,
// with the entry's index; null and -1 when none or for record 0.
_hardware* banner_find_fifo_record(long record_number, int* index);
// The highest free fifo entry (scanning down from 59, stopping at the first
// free one); -1 when all 60 are used.
int banner_fifo_free_entry(const _hardware* device);
// 1 when an occupied display slot of the device holds media kind 33.
int banner_has_kind33_slot(const _hardware* device);

// The device's running order of slots in its sign family's form, into `text`
// (at least 128 bytes): the occupied slots, newest first, with `first_slot`
// (when 0 or above) in front. `labels` (may be null) gets the plain slot
// labels. 0 when a sequence was built (or the device has no slots), 1 when
// no slot is occupied. The device's update flag is cleared.
int update_seq_numbers_inline(char* text, char* labels, _hardware* device, int first_slot,
                              int flags);
