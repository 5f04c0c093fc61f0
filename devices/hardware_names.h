// Display name tables of the hardware record (display models, TV inputs, time
// zones) and the small text routines used when devices are loaded and texts sent.
//
// Threads: any; constant name tables and routines over their arguments.
#pragma once

inline constexpr int TIME_ZONE_COUNT = 18;  // entries 0..17
inline constexpr int LCD_MODEL_COUNT = 61;  // entries 0..60
inline constexpr int TV_INPUT_COUNT = 5;    // entries 0..4

// Entry 0 of each table is the empty text (no zone, no model, no input).
extern const char* const time_zone_table[TIME_ZONE_COUNT];
extern const char* const lcd_model_table[LCD_MODEL_COUNT];
extern const char* const tv_input_types[TV_INPUT_COUNT];

// Name at an index; an index below 0 or past the end gives the empty text.
const char* HardwareLCDModelName(int index);
const char* HardwareTVInputName(int index);
const char* HardwareTimeZoneName(int index);

// Trailing blanks are removed from text in place; the answer is the first index
// from 1 whose (non-empty) entry begins the text, case-insensitively; 0 for none.
int HardwareLCDModelIndex(char* text);
int HardwareTVInputIndex(char* text);
int HardwareTimeZoneIndex(char* text);

// Attached-device address of a 4-byte field: -1 when it holds only blanks, CR
// and LF; the field is lower-cased in place; "xHH" is read as two hex digits (a
// character that is not one counts 0), anything else as a decimal number.
int HardwareParseDeviceAddress(char* text);

// Copies text into output (emptied first), spelling control characters as "]"
// and the character plus 32, a "]" as "]}", and dropping a 0x01 directly followed
// by another. Stops before a piece that would not fit in output_size - 1
// characters. Answers 0.
int HardwareEscapeControlText(const char* text, char* output, int output_size);

// Dial-out paging hook called for pagers on a dial-up route and mobile apps:
// (1, record number, payload, 79, PIN, pager phone, dial-out text, node name,
// 200, character limit). This system queues nothing; answers 0.
int HardwareQueueDialOutPage(int flag, long record_number, const char* payload, int payload_size,
                             const char* pin, const char* pager_phone, const char* dial_out_text,
                             const char* node_name, int text_size, int char_limit);
