// Small code tables of the sign delivery road: the sound command a device
// gets for a message's sound code (each family's own, through its row), the
// palette of colour values, and the markup letter of a font letter. The
// families' own font, colour and sound bytes are their modules' in drivers/.
//
// A device's pending sound code is set when a message with a sound option is
// queued and is cleared by the next sign_sound_code_format whatever it
// writes.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server.
#pragma once

struct _hardware;

// Writes the device's sound command for its pending code into `text` (size
// bytes) and clears the pending code. Codes 8-14 (the IP speaker sign's
// flashers) leave the text as it was and give 0; any other code goes to the
// sound step of the device's family row (SignFamily::sound), which writes
// the family's command and gives its result. A kind whose row has none (or
// that no row takes) leaves the text as it was for codes 1 and 2 and empties
// it for the others; the result is 0.
int sign_sound_code_format(char* text, int size, _hardware* device);
// Stores the code: an AND IP speaker sign takes only 8-14, other devices
// any code above 0 when their sound option is set.
void BannerSetPendingSound(_hardware* device, int code);

// Mode 1: the value when it is one of the 17 palette values, else the
// default. Other modes: the palette value of a colour letter, else the
// default.
long BannerColorValue(int mode, long value, long default_value);

// The letter the markup's font change (ESC F) carries for a font letter (0
// counts as "3"): "F" is shown in font "8" and "M" in font "9", every other
// letter as itself.
char sign_font_markup_letter(int font);
