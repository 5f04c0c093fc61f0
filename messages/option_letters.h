// The small vocabulary of a message record's option bytes: the option-letter
// normalisers and their one-letter texts, the yes/no texts, and the sign
// speed, colour and alignment routines shared by the node and the server.
//
// An option byte holds one choice in one of three forms: a small number, an
// ASCII digit or an upper-case letter. In the standard encoding the digits of
// D, E and O are '4', '5' and '3' while their numbers are 3, 4 and 5, so a
// digit '3' means O, never D. The option family that knows the letter I has
// its own encoding, in which digit and number agree (3/'3' is D there).
// Lower-case letters are not recognised: the letter normalisers read them as
// 'N' (only the yes tests accept 'y'). The letter normalisers default to 'N',
// the text forms to "Y": a blank byte reads 'N' but shows "Y".
//
// Threads: any; pure functions over their arguments.
#pragma once

#include "devices/sign_markup.h"

// Letter normalisers: one option byte in, one letter out.
char BannerFlagLetter(int option);           // Y C D E, else N
char BannerFlagLetterWithOther(int option);  // Y C D E O, else N
char BannerFlagLetterYCO(int option);        // Y C O, else N
char BannerFlagLetterUVW(int option);        // Y C D E U V W, else N
char BannerFlagLetterI(int option);          // the I family: Y C D E I, else N
char BannerFlagLetterFG(int option);         // Y D E F G (no C), else N
char BannerFlagLetterChoice(int option);     // BannerFlagLetter with C, D, E folded to C
char BannerFlagLetterV(int option);          // BannerFlagLetterUVW with U, V, W folded to V
char BannerFlagIsChoice(int option);         // 'C' for the raw forms of C, D, E and V, else 'N'
char BannerFlagLetterYesNo(int option);      // BannerFlagLetter: D gives N, E gives Y
char BannerFlagLetterYesNoFG(int option);    // BannerFlagLetterFG: D, F give N; E, G give Y
char BannerFlagLetterYN(int option);         // BannerFlagLetter: C, D give N; E gives Y

// Text forms: a one-letter text that stays valid for the life of the process.
const char* BannerFlagLetterText(int option);           // N C D E, else "Y"
const char* BannerFlagLetterTextWithOther(int option);  // N C D E O, else "Y"
const char* BannerFlagLetterTextYCO(int option);        // N C O, else "Y"
const char* BannerFlagLetterTextInverse(int option);    // N gives "Y", C "C", else "N"
const char* BannerFlagLetterTextI(int option);          // the I family: N C D E I, else "Y"

// Yes/no texts; yes is 1, '1', 'Y' or 'y' (flag_is_yes).
int BannerFlagIsNotYes(int flag);
const char* BannerFlagNoYesText(int flag);    // "NO" for yes, "YES" otherwise
const char* BannerFlagYesNoText(int flag);    // "Yes" or "No"
const char* BannerClockFormatText(int flag);  // "24" for non-zero, "12" for zero

// Sign attributes. The colour letters are the rows of sign_color_table
// ("K = BLACK" ... "I = GRAY", searched in order; the first is the default).

// The speed when it is 1 (fastest) to 8 (slowest), else 1.
int BannerValidSpeed(int speed);
// The code when a row of sign_color_table begins with it (0 never does), else 'K'.
int BannerValidColorCode(int code);
// The colour name of the code's row, "BLACK" when no row begins with it.
const char* BannerColorCodeName(int code);
// "left" for 0, "right" for 1, "center" for 2, "left" for any other index.
const char* BannerAlignmentName(int index);
// Writes the number as "%6d" into the buffer, which must hold 12 bytes (the
// widest int), and returns the buffer.
char* BannerFormatNumber6(char* buffer, int number);
