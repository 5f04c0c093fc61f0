// The device-kind table: every kind of device the suite knows, by kind index,
// with its 10-character kind code, display name and sign geometry.
#pragma once

// One row of the device-kind table.
struct device_kind_row {
    char code[11];            // exactly 10 characters, blank-padded; some begin with a blank
    const char* description;  // display name of the kind
    int height_dots;          // sign height in dots; picture rows when an Alpha sign is cleared
    int width_dots;           // width at which the sign text wrapper breaks a line
    int picture_width_dots;   // picture columns when an Alpha sign is cleared
    int memory_bytes;         // memory of an Alpha-protocol sign
    int slot_field;           // low byte: message slots; second byte non-zero: picture files too
    int capacity;             // text-file size plus 11, inputs of a transmitter, or message length
    int kind_class;           // class of the kind; kept with the table only
};

// Rows 0..339 are searchable by code, row 340 ends every search, rows 341..386
// (display-control ports and engine pseudo-kinds) are reached by index only.
inline constexpr int DEVICE_KIND_COUNT = 387;
inline constexpr int DEVICE_KIND_SEARCH_END = 340;

extern const device_kind_row device_kind_table[DEVICE_KIND_COUNT];

// Kind index of a code: the text is cut at 10 characters and blank-padded to 10
// before the whole-text comparison; 0 when no searchable row carries it.
unsigned HardwareKindIndex(const char* code);

// Code of a searchable row (0..339), copied into buffer (11 bytes) when one is
// given; any other index gives the empty text and an empty buffer. Returns the
// buffer when one is given, else the row's code.
const char* HardwareKindCode(char* buffer, int kind_index);
