// The neutral form of a formatted sign text: what the engine's formatting
// (sign_format.h) makes of a message's text, colours, fonts, modes and
// options, before any protocol. Each sign family's encoder (its SignFamily
// row, device_drivers.h) turns a sequence of these items into its own bytes;
// the engine writes its own markup and plain text from the same sequence.
//
// A formatting run makes one sequence per step: Begin,
// Prologue and Font when the buffers are begun; Speed, Background, Justify,
// Walk and the items of the text when the text is formatted; Slot when the
// slot is known; Close when the frames are ended. The information screen
// makes Screen, its ScreenText items and ScreenEnd between the Begin
// and the Close of a run instead of a text. An encoder keeps what it
// needs between items (the current colour and font, its own line columns)
// and starts it again at Walk. The items carry every value an encoder reads:
// the engine may hand them over later than it made them (sign_text_run.h).
//
// Threads: the thread that runs the engine (see sign_format.h); the items
// are plain values.
#pragma once

#include <string>
#include <vector>

struct _hardware;

enum class SignItem : unsigned char {
    Begin,       // a run begins; flag: the buffers' heads are kept (prepared);
                 // value: 1 when the device the run is begun for takes the
                 // wireless quick set-up (BannerWirelessQuickConfig)
    Prologue,    // the message's own mode: row, position, font (its font letter)
    Font,        // a font change: value the letter; flag: a font of the code
                 // set (the message's own font, "135689FMDEPSWX")
    Speed,       // value: the speed, 1 to 8
    Background,  // value: the background letter
    Justify,     // value: the zone
    Walk,        // the text begins: font is the walk's first font
    Wrap,        // before a character: value its word's width, font the font
                 // at its position, row the current mode row
    Colour,      // a colour change: value the letter
    LineBreak,   // a line break in the text
    Mode,        // a display mode within the text: row, position; flag: hold
                 // mode (no wait) is on
    Char,        // one character of the text: value (0-255)
    Variable,    // a sign variable or graphic: variable, text (see SignVariable)
    TextEnd,     // the text ends: row the mode row; flag: prepared
    Slot,        // the slot is known: value the slot, text its digits
    Close,       // the frames end
    // The device's information screen (its identity or its groups), drawn
    // on the begun buffers in place of a message:
    Screen,      // the screen begins in red: font the message's font letter
    ScreenText,  // a text of the screen as it stands: text; flag: a group's
                 // name, in amber (the colour changes before it), else red;
                 // value the message's background letter
    ScreenEnd,   // the screen of groups ends: value the background letter
};

// The variables of a text and what the item's text holds for each.
enum class SignVariable : unsigned char {
    None,
    Number,     // the message number (text)
    Count,      // a count-up timer; text: its reference
    CountDown,  // a count-down timer; text: its reference
    Signature,  // the launcher's mark; text: the person's name
    Language,   // a language switch: shows a blank
    Temperature,
    Time,       // the time of day; text: it as plain text
    Date,       // today; text: it as plain text
    Today,      // a date shown only as text; text: it
    Graphic,    // a graphic pair; value: its index (0 or 1), text: the shown name
    Unknown,    // a reference without codes; text: the reference as written
};

struct SignTextItem {
    SignItem kind;
    int value = 0;
    int row = 0;       // a row of sign_mode_table
    int position = 0;  // 0 fill, 1 middle, 2 bottom, 3 top
    int font = 0;      // a font letter
    bool flag = false;
    SignVariable variable = SignVariable::None;
    std::string text;
};
using SignTextItems = std::vector<SignTextItem>;
