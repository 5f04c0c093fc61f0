// The title of the desktop's virtual displays, kept in the system message
// "VANTREL TITLE BAR TEXT".
#pragma once

struct _hardware;

// Mode 8 looks the title message up (and restores the current message
// afterwards); other modes act only when the current message is the title
// message. Sends the title, " - PC: " and the device id to the given device,
// or every device of the list when null, of the virtual sign and media
// player kinds.
void check_title_bar_text(_hardware* device, int mode);
