// The display step of one message slot of a device: the slot holds the
// current message and the sign texts are formatted from it; the slot's file
// labels go into the texts, the device is marked for its run sequence, the
// slot's start time and sign group are stamped, and the device's family row
// hands the text to the device (through the node that owns it). The server's
// display of a launched message takes this step for each device that takes
// the message into a slot; a message the fifo gives back to a freed slot
// takes it too (display_slot_again), so that what the slots hold is what
// the signs are given.
//
// Threads: the thread that runs the engine: the thread of tgserver-engine on
// the server (the desktop client links it and never calls it). The slots,
// the sign text buffers and the table buffers are used without a lock.
#pragma once

struct _hardware;

// Shows the current message, whose sign texts are formatted, in the
// device's slot: the group (a sign-group list record, 0 none) joins the
// slot's groups; `may_flash` lets a flash message ("Y") on a device that is
// no Lumicaster show its extra file for the next 20 seconds first; the
// sound code goes to the family.
void display_slot_step(_hardware* device, int slot, int group, bool may_flash, int sound_code);

// Logs, under the label "screen_control", that the screen control of a
// media player is set or cleared ("setting", "clearing") for the current
// message.
void display_log_screen_control(const _hardware* device, const char* what);

// The message a fifo gave back to the device's slot (the slot holds its
// entry): its record is read into a message buffer of this call's own,
// formatted and shown with display_slot_step, without sound or flash. The
// caller's message buffer and current message record are as they were
// afterwards. False, with nothing shown or stamped, when the message record
// cannot be read.
bool display_slot_again(_hardware* device, int slot);
