// The message editing form of the server's web editor: one module-wide copy
// of the current message record's editable fields in the shapes the editor
// shows (letters for options, hours, minutes and seconds for times, variable
// names beside PIN fields) with the message's options block. Defaults, load
// from the current record, store back into the record buffer (the caller
// adds or writes it), the time conversions, the sign display-mode table and
// the position names.
#pragma once

#include <cstdint>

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

struct sign_mode {
    const char* code;
    char letter;
    const char* driver_codes;
    const char* name;
    const char* label;
    const char* help;
};
constexpr int SIGN_MODE_COUNT = 40;
extern const sign_mode sign_mode_table[SIGN_MODE_COUNT];

// The form, as the editor and the command engine reach it.
struct message_form_time {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};
struct message_form_pin {
    char pin[11];
    char variable[20];
};
struct message_form {
    char directory[31];
    char name[31];
    char kind[3];
    char mode_code[3];
    char sign_group[31];
    message_form_pin owner;
    message_form_pin pins[4];  // 1719, 1283, 1298, 2584 in the record
    char intercom_group[31];
    char archive_directory[31];
    char label[31];
    char subject[31];
    char text[5][70];
    char colours[5][70];
    char fonts[5][70];
    char third[5][70];
    char font_names[3][9];
    int priority = 0;
    int later_priority = 0;
    message_form_time duration, second_display, response_display, further, later_priority_time;
    // Option fields by record offset: one letter or byte per option byte,
    // a text where the record keeps a text (see message_form.cpp).
    uint8_t option[2688];
    char option_text[2688][2];
    char text_2415[21], text_2435[21], code_1160[3], var_1132[21], value_1460[52];
    char text_1336[9], text_1356[81];
    char fields[2688];  // the plain text fields copied by load and store
    int32_t intervals[3];
    int32_t value_1164 = 0;
    char note[65536];
};
message_form& banner_message_form();
// The media kind of the form (record offset 2611).
int BannerMessageFormMediaKind();
