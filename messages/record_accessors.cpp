// Message record accessors (see record_accessors.h).
//
// Codes A and B are single hexadecimal digits read as string_hex_to_int
// reads a text, so a byte that is no digit counts as 0; their meanings are
// tables indexed by that value.
#include "messages/record_accessors.h"

#include <cstring>
#include <initializer_list>

#include "database/tables/messages/bann.h"
#include "database/tables/system/syspa.h"
#include "foundation/strings.h"
#include "foundation/text.h"
#include "messages/option_letters.h"

namespace {

constexpr int kLineWidth = BANN_LINE_SIZE - 1;  // 69 characters and a NUL

// Code A value by digit (index 0 and 15: "anything else").
constexpr int kCodeAValue[16] = {100, 60, 50, 40, 30, 25, 20, 15, 10, 7, 5, 4, 3, 2, 1, 100};
// Code B seconds by digit (11, 13, 14 and 15: "anything else").
constexpr int kCodeBSeconds[16] = {60,  90,  120, 180, 240, 300, 360, 420,
                                   480, 540, 600, 30,  45,  30,  30,  30};

int g_rotating_index = 0;

// A byte of the current record, or 0 while the table is closed.
int record_byte(uint8_t _bann::*field) {
    const _bann* b = db_bann_record();
    return b ? b->*field : 0;
}

int hex_digit_of(int byte) {
    const char text[2] = {static_cast<char>(byte), 0};
    return string_hex_to_int(text) & 15;
}

// Line i (0 to 4) of a text block kept as three lines and two more.
char* block_line(char* first, char* more, int i) {
    return i < 3 ? first + i * BANN_LINE_SIZE : more + (i - 3) * BANN_LINE_SIZE;
}

void fill_block(char* first, char* more, char fill) {
    for (int i = 0; i < 5; ++i) {
        char* line = block_line(first, more, i);
        std::memset(line, fill, kLineWidth);
        line[kLineWidth] = 0;
    }
}

}  // namespace

int BannerIsLaunchKind(const char* kind) {
    if (!kind) return 0;
    for (const char* k : {"SC", "SL", "VL", "ZL"})
        if (std::strncmp(kind, k, 2) == 0) return 1;
    return 0;
}

int BannerMessageAttemptCount() {
    const int c = record_byte(&_bann::dbn_attempts);
    return c >= '2' && c <= '9' ? c - '0' : 1;
}

int BannerExpireIntervalIndex() {
    const _bann* b = db_bann_record();
    const int c = b ? b->dbn_opt_2628[1] : 0;
    return c >= 'A' && c <= 'P' ? c - 'A' : 0;
}

int BannerCodeAIndex() {
    const _bann* b = db_bann_record();
    return b ? hex_digit_of(b->dbn_opt_2628[0]) : 0;
}

int BannerCodeAValue() {
    return kCodeAValue[BannerCodeAIndex()];
}

int BannerCodeBIndex() {
    const _bann* b = db_bann_record();
    const int v = b ? hex_digit_of(b->dbn_opt_2628[2]) : 0;
    return v < 14 ? v : 0;
}

int BannerCodeBSeconds() {
    const _bann* b = db_bann_record();
    return kCodeBSeconds[b ? hex_digit_of(b->dbn_opt_2628[2]) : 0];
}

int BannerOptionIsYesOrG() {
    const _bann* b = db_bann_record();
    const char letter = BannerFlagLetterFG(b ? b->dbn_all_devices : 0);
    return letter == 'Y' || letter == 'G' ? 1 : 0;
}

int BannerNormalizeModeByte(int mode) {
    return mode == 0 || mode == 2 || mode == 3 ? mode : 1;
}

int BannerNextRotatingIndex() {
    const int index = g_rotating_index;
    if (++g_rotating_index >= system_rotation_limit()) g_rotating_index = 0;
    return index;
}

void BannerRotatingIndexReset() {
    g_rotating_index = 0;
}

void BannerSetAllTextLines(const char* text) {
    _bann* b = db_bann_record();
    if (!b) return;
    for (int i = 0; i < 5; ++i)
        string_copy_max(block_line(b->dbn_text2, b->dbn_text2_more, i), text ? text : "",
                        BANN_LINE_SIZE);
    fill_block(b->dbn_attr1, b->dbn_attr1_more, 'N');
    fill_block(b->dbn_attr2, b->dbn_attr2_more, ' ');
}

int BannerSingleUserStopStub() {
    return 0;
}

int BannerMediaKindStub() {
    return 0;
}

void BannerPreLaunchStub() {}

int BannerStepFilterOff() {
    return BannerFilterOff();
}
