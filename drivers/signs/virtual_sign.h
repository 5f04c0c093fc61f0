// The virtual sign family: the desktop's own virtual sign (the ticker and the
// list sign) and the media players that show a node's content. Its writer
// keeps a text as the line of a slot of this node's device; and how the
// display hands these devices a message (a ticker its line as shown, a media
// player its content).
#pragma once

#include "engine/state/device_drivers.h"

struct _hardware;

// Keeps the text as the slot's line of this node's device (texts over 6000
// bytes are refused, media players take an empty one). Another node's media
// player gets its content through that node's work queue; another node's
// ticker only the delivery notices (the display step reached it already). 0.
int send_to_virtual_device(_hardware* device, const char* text, int slot, int flags);

// The display's rows of the media players and the desktop tickers.
void media_player_show(_hardware* device, int slot, int flags, int sound_code);
void ticker_display_show(_hardware* device, int slot, int flags, int sound_code);
// The clear steps of the media players and the desktops' tickers: no memory
// to configure (the step only sets the priority level), the default message
// and the reset of the text kept for them.
inline constexpr unsigned kVirtualClearSteps = kClearMemory | kClearDefaultMessage | kClearReset;
void media_player_clear(_hardware* device, const SignClear& clear);
void ticker_display_clear(_hardware* device, const SignClear& clear);

// The encoder of the tickers' row: the neutral sign text into the ticker
// line.
void ticker_display_encode(const SignTextItems& items);
// The tickers' line of the last formatting, as the display sends it.
const char* ticker_display_text();

// The node's own work on them (see SignFamily): a desktop's sign runs its
// sequence and shows the ticker's lost-connection text; the window title of
// a desktop's sign and of the media players that show one.
void ticker_display_run_sequence(_hardware* device, const char* sequence);
// The run-sequence text of the ticker and of the media players: a digit per
// slot, the labels the same; they have no extra file.
std::string virtual_sign_sequence_text(const _hardware* device, std::span<const int> slots,
                                       bool with_extra, std::string* labels);
void ticker_display_lost_connection(_hardware* device, const char* text);
void virtual_sign_title(_hardware* device, const char* text);
// Their sound step (SignFamily::sound): the sound letters of the tones,
// codes 1 to 3, with 'K' plus the code less one as result; a ticker shows
// the letter itself ('K', 'L', 'M', or ticker_sound_letter_hook's when it is
// above 0), a media player 'K' for each. Any other code empties the text
// and gives 0.
int ticker_display_sound(char* text, int size, _hardware* device, int code);
int media_player_sound(char* text, int size, _hardware* device, int code);
// The ticker's own sound letter; 0 here: the letters above apply.
int ticker_sound_letter_hook();


// The rows of the media players (the Lumicaster kinds) and of the ticker
// displays, the node's virtual signs.
extern const SignFamily media_player_family;
extern const SignFamily ticker_display_family;
