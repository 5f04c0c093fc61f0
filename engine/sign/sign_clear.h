// Putting a sign into a known state: the first clear configures an Adaptive
// sign's memory (one text file per slot, the extra file and, where the kind
// has them, picture files) and shows the "new message" picture; every clear
// then shows the device's default message, the system's, or the built-in
// "No messages." when the device has nothing to show. Also the sign memory
// reset, the lost-connection message of Adaptive signs and the built-in
// messages they show. Frames are written into the sign text buffers and
// handed to the family drivers.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. It writes the sign buffers, which
// hold no lock.
#pragma once

struct _hardware;

// 1 when a slot (up to the slot count) holds the record, or any message
// for a record of 0 or less; 0 without a slot table.
int BannerDeviceHasActiveSlot(const _hardware* device, long record);
// 0, or 1 for a device of record number 0 (an empty hardware table).
int banner_clear(_hardware* device);
void banner_hardware_reset_sign(_hardware* device);
void BannerSendLostConnectionSign(_hardware* device);
// Fills the current message record with a built-in message (see the
// source for the fields); the texts are split into the record's lines.
void BannerPrepareSystemMessage(int mode, int font_index, int mode_row, const char* text,
                                const char* colours, const char* attributes, const char* fourth);
int display_message_hook();
