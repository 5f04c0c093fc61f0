// The message editing form of the server's web editor: one module-wide copy
// of the current message record's editable fields in the shapes the editor
// shows (letters for options, hours, minutes and seconds for times, variable
// names beside PIN fields) with the message's options block. Defaults, load
// from the current record, store back into the record buffer (the caller
// adds or writes it), the time conversions, the sign display-mode table and
// the position names.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command; they work on the table modules' process-wide record buffers, which
// hold no lock; the form is one module-wide copy.
#pragma once

#include <cstdint>

#include "database/records/bann_record.h"
#include "messages/message_options.h"

// Resets the whole form.
void BannerMessageFormDefaults();
// Fills the form from the current message record; the launch note's result.
int BannerMessageFormLoad();
// The options half of the load.
void BannerMessageFormLoadOptions();
// Writes the form into the record buffer (not the table); 1.
int BannerMessageFormStore(int reset, int stamp, int page);
// The options half of the store.
void BannerMessageFormStoreOptions();

void BannerSecondsToTime(long seconds, int* hours, int* minutes, int* secs, int with_seconds);
long BannerTimeToSeconds(int hours, int minutes, int seconds, int with_seconds);
// Keeps the seconds until the later priority within the duration; 0.
int BannerNormalizePriorityTime();
// The table's own text of the code, "RT" when it is not a sign display mode.
const char* BannerDisplayModeCode(const char* code);
// The row of the code, -1 when none.
int BannerDisplayModeIndex(const char* code);
// "MIDDLE" 1, "BOTTOM" 2, "TOP   " 3, "FILL  " otherwise; copied into the
// buffer when one is given.
const char* BannerPositionName(char* buffer, int position);

// The sign display modes are the first 40 rows of the sign markup's
// sign_mode_table (the last two are positions, not modes).
constexpr int SIGN_DISPLAY_MODE_COUNT = 40;

// The form, as the editor and the command engine reach it. Text, byte and
// number fields the editor shows sit in `image` at their record offsets and
// widths; option bytes are kept in the editor's shape (a letter or a byte)
// in `option`, indexed by record offset; times as hours, minutes, seconds.
struct message_form_time {
    int hours;
    int minutes;
    int seconds;
};
struct message_form {
    _bann image;
    uint8_t option[sizeof(_bann)];
    // Variable names beside the PIN fields: the owner (dbn_pin), then
    // dbn_pin_1719, dbn_pin_1283, dbn_pin_1298 and dbn_pin_1707.
    char pin_variables[5][20];
    char font_names[3][9];
    char position[7];
    int speed;
    int colour;
    int priority;
    int later_priority;
    message_form_time duration, second_display, response_display, further, later_priority_time;
    message_option_block options;
    char note[65536];
};
message_form& banner_message_form();
// The media kind of the form (its option at dbn_display_code).
int BannerMessageFormMediaKind();
