// The Color Cell sign: its writer, which sends the prepared Color Cell text
// byte by byte on the sign's port, and how the display hands it a message.
#pragma once

struct _hardware;

// Sends banner_color_cell_text(); the first byte after the port opened, and
// after every text that ended in a CR, is the SOH that starts a text.
void send_to_banc_device(_hardware* device);

// The display's row of the family.
int color_cell_sign_is(int kind);
void color_cell_sign_show(_hardware* device, int slot, int flags, int sound_code);
