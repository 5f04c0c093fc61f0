// The display command "VB": a message for one display device of this node.
//
// Threads: the banner thread only (the node's work in tgsign). It works on the
// device list and the table buffers without a lock.
#pragma once

struct _hardware;

// Carries out the "VB" record in the work-queue record buffer. The caller
// has checked that the device list is not empty. A sign's slot text or run
// sequence may be taken into the sign's batch and written later with the
// records after it (display_batch.h).
void banner_display_command();
// The family of the record's kind code writes the "VB" record in the
// work-queue buffer to the sign, now; with text_alone a slot text goes
// without its run sequence (for a family that can, SignFamily::texts_alone).
void banner_write_display_record(_hardware* device, bool text_alone);

// A write to a control unit or line printer that failed: the system alert is
// raised, the port closed with a report and opened again.
void banner_reopen_device_port(_hardware* device);

// Removes from the slot-letter text (at most 31 characters) every occurrence,
// within the first slot-count positions, of the letter after the device's
// last slot letter ('A' plus its slot count).
void BannerStripSlotLetters(const _hardware* device, char* sequence);
// Keeps of a virtual sign's letter string only the sound letters and the
// line letters that select a line of the line table ('0' onwards, below the
// sound letters); each other letter is logged and left out.
void banner_filter_sign_letters(char* letters);
// Gives the desktop's virtual signs their text and background colours
// (COLORREF values) through the system parameters' display settings, as a
// display does before its text.
void banner_apply_virtual_sign_colours(int text_colour, int background);
