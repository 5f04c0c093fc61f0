// Message formatting for signs: the current message (the record and its four
// prepared lines) becomes a sequence of neutral items (sign_text_items.h);
// the engine writes its own sign markup and plain text from it at once and
// keeps it for the sign families' encoders (their SignFamily rows), each of
// which writes the family's text in its own protocol when a device of the
// family is handed the text (sign_text_run.h).
//
// A formatting run is init_text_buffers (empties the engine's texts and opens
// the run: its begin, the message's mode and font), init_text_slot_codes (the
// slot and its digits), format_message (the text) and terminate_text_buffers
// (the run's close). Each step hands its items to the engine's texts, which
// write no frame, and keeps them for the families: a family's encoder writes
// its own frame heads, file label, address and frame end from them.
//
// The formatting state (current mode row, position) lives between calls. The
// page, media and hyperlink texts of screen devices are filled through one
// hook (by default the engine's page_texts); variable references are recognised
// through another, which by default knows the sign variables by their names
// ("#curtime", "#msgnum" ...).
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The sign buffers, the hooks and the
// format mode and position are process-wide plain globals without a lock.
#pragma once

#include "engine/state/sign_text_items.h"

struct _hardware;

inline constexpr int SIGN_FORMAT_TEXT_SIZE = 400;  // of which 346 characters are formatted

// The caller's input: the message text and, per text position, its colour
// letter, font letter and display-mode key (blank: no change).
struct SignFormatInput {
    char text[SIGN_FORMAT_TEXT_SIZE];
    char colors[SIGN_FORMAT_TEXT_SIZE];
    char fonts[SIGN_FORMAT_TEXT_SIZE];
    char modes[SIGN_FORMAT_TEXT_SIZE];
};
SignFormatInput& sign_format_input();
// Fills the input from the current message record's text, colour, font and
// mode lines (five lines each, 69 characters a line).
void sign_format_input_from_record();

struct SignFormatHooks {
    // The page, media and hyperlink texts: stage 0 before the text, 1 after
    // (null: banner_page_texts).
    void (*page_texts)(int stage) = nullptr;
    // The variable kind ("#curtime" ...) of a reference at text[at] and its
    // length in characters; 0 when none starts there.
    int (*variable_at)(const char* text, int at, char* kind, int kind_size) = nullptr;
    // The name of the person who launched the current message (100 bytes).
    void (*person_name)(char* name, int size) = nullptr;
};
// Non-null entries replace the defaults; a null entry restores its default.
void sign_format_hooks_register(const SignFormatHooks& hooks);

// The formatting state: the current row of sign_mode_table and the position
// (0 fill, 1 middle, 2 bottom, 3 top).
extern int sign_format_mode_row;
extern int sign_format_position;

void init_text_buffers(const _hardware* device);
// The slot is known (its Slot item); digit text (12 bytes) gets "%d".
void init_text_slot_codes(const _hardware* device, char* digit_text, int slot);
void format_message();
void terminate_text_buffers();
// Hands a sequence of neutral items to the engine's own texts and keeps it for
// the families' encoders, as the steps above do.
void sign_text_encode(const SignTextItems& items);
// Seconds since midnight now; with a device, today's "YYMMDD" and
// "YYYYMMDD" are stored in it.
long get_time_of_day(_hardware* device);
// The code routines of the formatting, shared with the information screen.
int sign_mode_row(int key);
char sign_background_letter(int letter);
int sign_word_width(const char* text, const char* fonts, int at);
