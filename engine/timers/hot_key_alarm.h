// The desktop hot-key alarm: a hot key pressed at a desktop starts an alarm
// on the hardware record of its device (its alarm state and the web state
// files say Alarm) that ends on its own after the alarm message's duration or
// when the message is stopped.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. It works on the hardware and event
// table buffers without a lock.
#pragma once

// Mode 0 starts the alarm of the device id for the current message (1 when
// started, else -1); mode 3 deletes the alarm events of the message record;
// mode 8 stops the alarm of the hardware record. Every other mode, and modes
// 3 and 8, answer -1.
int BannerHotKeyAlarm(int mode, const char* device_id, long record);
