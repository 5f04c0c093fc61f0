// Option letters of the message record: the encodings as tables of rows and
// each normaliser as one row of the family table (see option_letters.h).
//
// A normaliser names the letters it knows, the encoding it reads them in,
// the letter it gives for any other byte, and an optional fold that maps a
// recognised letter onto another (pairs "from to"). Every normaliser is the same
// walk over these rows, so a new one is a new row, never a new branch.
#include "messages/option_letters.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "foundation/company.h"

namespace {

// One choice and the three forms it may be stored in (digit 0: none).
struct option_form {
    char letter;
    int number;
    char digit;
};

// The standard encoding: D, E and O have the digits '4', '5' and '3'.
constexpr option_form kStandard[] = {
    {'N', 0, '0'}, {'Y', 1, '1'}, {'C', 2, '2'}, {'D', 3, '4'}, {'E', 4, '5'}, {'O', 5, '3'},
    {'U', 6, '6'}, {'V', 7, '7'}, {'W', 8, '8'}, {'F', 10, 0},  {'G', 11, 0},
};
// The family of the letter I: digit and number agree.
constexpr option_form kFamilyI[] = {
    {'N', 0, '0'}, {'Y', 1, '1'}, {'C', 2, '2'}, {'D', 3, '3'}, {'E', 4, '4'}, {'I', 9, '9'},
};

struct encoding {
    const option_form* forms;
    int count;
};
constexpr encoding kStd{kStandard, int(std::size(kStandard))};
constexpr encoding kI{kFamilyI, int(std::size(kFamilyI))};

struct option_family {
    encoding enc;
    const char* letters;  // the letters this normaliser recognises
    char otherwise;       // the letter of every other byte
    const char* fold;     // pairs of letters: the first becomes the second
};

enum family_index {
    kLetter,
    kWithOther,
    kYCO,
    kUVW,
    kLetterI,
    kFG,
    kChoice,
    kV,
    kIsChoice,
    kYesNo,
    kYesNoFG,
    kYN,
    kText,
    kTextWithOther,
    kTextYCO,
    kTextInverse,
    kTextI,
};

constexpr option_family kFamilies[] = {
    /* kLetter        */ {kStd, "YCDE", 'N', ""},
    /* kWithOther     */ {kStd, "YCDEO", 'N', ""},
    /* kYCO           */ {kStd, "YCO", 'N', ""},
    /* kUVW           */ {kStd, "YCDEUVW", 'N', ""},
    /* kLetterI       */ {kI, "YCDEI", 'N', ""},
    /* kFG            */ {kStd, "YDEFG", 'N', ""},
    /* kChoice        */ {kStd, "YCDE", 'N', "DCEC"},
    /* kV             */ {kStd, "YCDEUVW", 'N', "UVWV"},
    /* kIsChoice      */ {kStd, "CDEV", 'N', "DCECVC"},
    /* kYesNo         */ {kStd, "YCDE", 'N', "DNEY"},
    /* kYesNoFG       */ {kStd, "YDEFG", 'N', "DNFNEYGY"},
    /* kYN            */ {kStd, "YCDE", 'N', "CNDNEY"},
    /* kText          */ {kStd, "NCDE", 'Y', ""},
    /* kTextWithOther */ {kStd, "NCDEO", 'Y', ""},
    /* kTextYCO       */ {kStd, "NCO", 'Y', ""},
    /* kTextInverse   */ {kStd, "NC", 'N', "NY"},
    /* kTextI         */ {kI, "NCDEI", 'Y', ""},
};

bool form_matches(const option_form& f, int option) {
    return option == f.number || (f.digit && option == f.digit) || option == f.letter;
}

char normalise(family_index which, int option) {
    const option_family& fam = kFamilies[which];
    for (int i = 0; i < fam.enc.count; ++i) {
        const option_form& f = fam.enc.forms[i];
        if (!std::strchr(fam.letters, f.letter) || !form_matches(f, option)) continue;
        // Only a recognised letter is folded; every other byte gives the default.
        for (const char* p = fam.fold; p[0] && p[1]; p += 2)
            if (p[0] == f.letter) return p[1];
        return f.letter;
    }
    return fam.otherwise;
}

// One NUL-terminated text per upper-case letter, alive for the whole process.
const char* letter_text(char letter) {
    static const char kTexts[] =
        "A\0B\0C\0D\0E\0F\0G\0H\0I\0J\0K\0L\0M\0N\0O\0P\0Q\0R\0S\0T\0U\0V\0W\0X\0Y\0Z";
    return kTexts + 2 * (letter - 'A');
}

// The row of sign_color_table that begins with the code, or null.
const char* color_row(int code) {
    if (code == 0) return nullptr;
    for (const char* row : sign_color_table)
        if (static_cast<unsigned char>(row[0]) == code) return row;
    return nullptr;
}

}  // namespace

char BannerFlagLetter(int option) {
    return normalise(kLetter, option);
}
char BannerFlagLetterWithOther(int option) {
    return normalise(kWithOther, option);
}
char BannerFlagLetterYCO(int option) {
    return normalise(kYCO, option);
}
char BannerFlagLetterUVW(int option) {
    return normalise(kUVW, option);
}
char BannerFlagLetterI(int option) {
    return normalise(kLetterI, option);
}
char BannerFlagLetterFG(int option) {
    return normalise(kFG, option);
}
char BannerFlagLetterChoice(int option) {
    return normalise(kChoice, option);
}
char BannerFlagLetterV(int option) {
    return normalise(kV, option);
}
char BannerFlagIsChoice(int option) {
    return normalise(kIsChoice, option);
}
char BannerFlagLetterYesNo(int option) {
    return normalise(kYesNo, option);
}
char BannerFlagLetterYesNoFG(int option) {
    return normalise(kYesNoFG, option);
}
char BannerFlagLetterYN(int option) {
    return normalise(kYN, option);
}

const char* BannerFlagLetterText(int option) {
    return letter_text(normalise(kText, option));
}
const char* BannerFlagLetterTextWithOther(int option) {
    return letter_text(normalise(kTextWithOther, option));
}
const char* BannerFlagLetterTextYCO(int option) {
    return letter_text(normalise(kTextYCO, option));
}
const char* BannerFlagLetterTextInverse(int option) {
    return letter_text(normalise(kTextInverse, option));
}
const char* BannerFlagLetterTextI(int option) {
    return letter_text(normalise(kTextI, option));
}

// The yes texts take their argument as a whole integer: a value beyond one
// byte is never yes, whatever its low byte holds.
static bool whole_flag_is_yes(int flag) {
    return flag >= 0 && flag <= 0xFF && flag_is_yes(flag);
}

int BannerFlagIsNotYes(int flag) {
    return whole_flag_is_yes(flag) ? 0 : 1;
}
const char* BannerFlagNoYesText(int flag) {
    return whole_flag_is_yes(flag) ? "NO" : "YES";
}
const char* BannerFlagYesNoText(int flag) {
    return whole_flag_is_yes(flag) ? "Yes" : "No";
}
const char* BannerClockFormatText(int flag) {
    return flag ? "24" : "12";
}

int BannerValidSpeed(int speed) {
    return speed >= 1 && speed <= 8 ? speed : 1;
}

int BannerValidColorCode(int code) {
    return color_row(code) ? code : 'K';
}

const char* BannerColorCodeName(int code) {
    const char* row = color_row(code);
    return row ? row + 4 : sign_color_table[0] + 4;  // the text behind "X = "
}

const char* BannerAlignmentName(int index) {
    static const char* const kNames[] = {"left", "right", "center"};
    return index >= 0 && index < 3 ? kNames[index] : kNames[0];
}

char* BannerFormatNumber6(char* buffer, int number) {
    std::snprintf(buffer, 12, "%6d", number);
    return buffer;
}
