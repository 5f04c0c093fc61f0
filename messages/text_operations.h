// Text and phone-number operations of message formatting and the command
// executors. They work in place on NUL-terminated texts; every routine that
// can make a text longer takes the size of the whole buffer and leaves the
// text unchanged when the result would not fit.
//
// Threads: any for the text operations, which work in place on their arguments;
// the phone-number routines that read the local area code read the
// system-parameter table's buffer and so belong to the one thread of a process
// that runs its node or server work (the banner thread in tgsign, the thread of
// tgserver-engine, the main thread of a tgserver command).
#pragma once

// Replaces `length` characters at `position` by the replacement when the
// result fits the buffer (its length below size): 0 done, -1 no room (the
// text is unchanged). The one edit behind every replacement here.
int TextReplaceAt(char* text, int size, char* position, int length, const char* replacement);

// Replaces the occurrences of the pattern from the start of the text, each
// search going on after the text just inserted. Returns the text when no
// occurrence is left; when the next replacement would not fit (the lengths of
// text, pattern and replacement reach the size), the text after at least one
// replacement, null when none was made (the text is then unchanged).
char* TextReplaceAll(char* text, int size, const char* pattern, const char* replacement);
// Replaces the first occurrence: 0 when replaced or absent, -1 when the
// replacement would not fit (the text is then unchanged).
int TextReplaceFirst(const char* pattern, const char* replacement, char* text, int size);
// Removes the first occurrence (case ignored with the flag): 1 removed, 0
// absent or a pattern that begins with a blank or is empty.
int TextRemovePattern(char* text, const char* pattern, int nocase);
// Removes every occurrence of the character (NUL removes nothing).
void TextRemoveChar(char* text, char character);
int TextCountChar(const char* text, char character);
// Removes leading blanks (the blank character only); null is accepted.
void TextTrimLeadingBlanks(char* text);
// Indents a short text (its first 15 characters, trailing blanks removed) by
// six blanks when 4 characters or less, by three when 5 to 7, then pads it
// with blanks to 15 characters and copies it back up to the size.
void TextIndentShort(char* text, int size);
// A date whose month has one digit ('/' in the text, the third character not
// '/') gains a leading "0". 0 done or nothing to do, -1 no room.
int DateTextPadMonth(char* date, int size);

// A number of digits only: 10 digits of the local area code become
// "NNN-NNNN", 10 others "NNN-NNN-NNNN", 7 digits "NNN-NNNN". Any other text
// stays. 0 done or nothing to do, -1 no room.
int PhoneNumberAddDashes(char* number, int size);
// "(NNN) NNN-NNNN" from the first ten characters, trailing blanks removed and
// a shorter number moved right with blanks. 0 done, -1 no room (15 bytes needed).
int PhoneNumberFormatParens(char* number, int size);
// Drops blanks, '(', ')' and '-' from an 11-byte field and stores the first
// ten characters kept, blank-padded to 10.
void PhoneNumberStripPunctuation(char* number);

// Makes the text exactly `width` characters: an empty text becomes a blank
// first, a longer one is cut, a shorter one repeats its last character. The
// text must hold width + 1 bytes; a null text is left alone.
void VariableFillToWidth(char* text, int width);
// Splits a text into five lines of 69 characters (each line 70 bytes): line
// k takes characters 69k to 69k+68 when the text reaches that far, else it
// becomes empty; every line is NUL-filled to its 70th byte first.
void BannerSplitMessageText(const char* text, char* line1, char* line2, char* line3, char* line4,
                            char* line5);
