// Small text routines of the message library: cleaners that take the
// characters a paging transmitter or display cannot show out of a text,
// builders of fixed fields, the variable substitution of a whole text, and
// the code tables that turn phone kinds, line states, sign fonts, sound
// codes and screen positions into names and back. All work in place on
// NUL-terminated texts.
//
// Threads: the cleaners and builders serve any thread, working on their
// arguments; the variable substitution reads the process-wide launch variables
// and so belongs to the one thread of a process that runs its node or server
// work (the banner thread in tgsign, the thread of tgserver-engine, the main
// thread of a tgserver command).
#pragma once

// Cleaners (each returns 0). The first removal (or, for the last, every
// removal) is logged with the label and what is left of the text.
int BannerRemoveBellCharacters(const char* label,
                               char* text);  // BEL, ESC; a following E or F blanks
int BannerRemoveSubCharacters(const char* label, char* text);  // 1-26 and 128-255
int BannerRemoveUnprintable(char* text, int keep_line_ends);   // 1-31 and 128-255

// `count` times the character (or the character and blanks with
// first_only), then a NUL; the buffer holds count + 1 bytes.
void BannerFillText(char* buffer, char character, int count, int first_only);
// Pads the text with blanks to 15 characters.
void BannerPadAddress16(int ignored, char* text);
// A text beginning with '#' is a variable: its name (19 characters) goes to
// the name buffer and the PIN field (11 bytes) gets the placeholder
// ">         "; any other text fills the PIN field.
void BannerPinOrVariable(const char* text, char* pin_field, char* variable_name);
// The replacement when the field is exactly the placeholder, else the field.
const char* BannerPinFromPlaceholder(const char* pin_field, const char* replacement);
// Replaces every reference of a defined variable by its value ("#wholemsg"
// kinds by the whole message text); a value that would not fit the size
// deletes the reference and inserts nothing.
void BannerSubstituteVariables(char* text, int size, const char* whole_message);

// Code tables.
const char* BannerPhoneKindName(int kind);
int BannerPhoneKindIndex(char* text);
const char* BannerDigitText(int value);
const char* BannerPhoneLineStateName(int state);
int BannerIsTollFree(const char* number);
const char* BannerFontName(char code);
int BannerPositionNumber(const char* position);
void BannerAppSoundFile(char code, char* buffer, int size);
const char* BannerLookupTextPair(const char* key, const char* const* keys,
                                 const char* const* values);
int BannerLookupCharCode(char character, const int* numbers, const char* const* names);
int BannerIsKind8or87(int number);
int BannerValueOr12(int number);
