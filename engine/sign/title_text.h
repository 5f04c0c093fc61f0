// The title of the desktop's virtual displays, kept in the system message
// "VANTREL TITLE BAR TEXT".
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. It reads the message table's buffer
// without a lock.
#pragma once

struct _hardware;

// Mode 8 looks the title message up (and restores the current message
// afterwards); other modes act only when the current message is the title
// message. Sends the title, " - PC: " and the device id to the given device,
// or every device of the list when null, of the virtual sign and media
// player kinds.
void check_title_bar_text(_hardware* device, int mode);
