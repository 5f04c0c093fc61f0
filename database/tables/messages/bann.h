// The message table (8, "BANN") and its archive (1, "BARC"): the members of
// the accessor template, archive mode, the cursor filter, the archive
// continuation and the message-kind table.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock.
#pragma once

#include <iterator>

#include "database/records/bann_record.h"

struct isam_table;

// The message record buffer, shared by both modules; null while closed.
_bann* db_bann_record();
// A record of the caller's own as the buffer for a while; returns the buffer
// it replaces, which the caller hands back the same way.
_bann* db_bann_use_record(_bann* record);

// The four texts of a message: the text itself and its colour, font and mode
// letters, one letter of each for every character of the text.
enum class BannText { message = 0, colours = 1, fonts = 2, modes = 3 };
inline constexpr int BANN_TEXT_LINES = 5;

// The two areas of each text, in the order of BannText: lines 1 to 3 and
// lines 4 and 5.
struct bann_text_area {
    char (_bann::*first)[3 * BANN_LINE_SIZE];
    char (_bann::*more)[2 * BANN_LINE_SIZE];
};
inline constexpr bann_text_area kBannTextAreas[] = {
    {&_bann::dbn_text, &_bann::dbn_text_more},
    {&_bann::dbn_text2, &_bann::dbn_text2_more},
    {&_bann::dbn_attr1, &_bann::dbn_attr1_more},
    {&_bann::dbn_attr2, &_bann::dbn_attr2_more},
};

// Line `line` (0 to 4) of a text of the record: BANN_LINE_SIZE bytes, 69
// characters and a NUL. Null for a null record, a line outside 0 to 4 or a
// text outside BannText.
inline char* bann_text_line(_bann* b, BannText text, int line) {
    const auto t = static_cast<unsigned>(text);
    if (!b || line < 0 || line >= BANN_TEXT_LINES || t >= std::size(kBannTextAreas)) return nullptr;
    const bann_text_area& a = kBannTextAreas[t];
    return line < 3 ? b->*a.first + line * BANN_LINE_SIZE
                    : b->*a.more + (line - 3) * BANN_LINE_SIZE;
}
inline const char* bann_text_line(const _bann* b, BannText text, int line) {
    return bann_text_line(const_cast<_bann*>(b), text, line);
}

// Message kinds: 40 entries (0..39). Entries 34 and 39 have no code.
struct message_kind {
    const char* code;  // 2 letters, or null
    const char* description;
    int flags;  // 4 on launch and schedule kinds
};
constexpr int MESSAGE_KIND_COUNT = 40;
extern const message_kind message_kind_table[MESSAGE_KIND_COUNT];
// The code of kind number k ("" for a kind without a code or out of range).
const char* message_kind_code(int k);

// Cursor-filter switches; each setter returns the previous value.
int BannerFilterOff();
int BannerFilterSkipOldMessages(int value);
int BannerFilterSkipDelayedLaunch(int value);
int BannerFilterCheckVisible(int value);
// The rights test of the filter: on (1) at start; any other value suspends it.
int BannerFilterRights(int value);

int db_bann_init();
int db_bann_close();
int db_bann_setkey(int key);
// The key that finds and walks use now (callers restore it after their look-ups).
int db_bann_getkey();
// 1 when a find brings the record it reached into the buffer (locally), so a
// look-up may compare its fields; over the link the record does not come back.
int db_bann_lookup_possible();
int db_bann_getcur();
int db_bann_seterror();
int db_bann_setcur(int record_number);
int db_bann_add();
int db_bann_add_raw();
int db_bann_find();
int db_bann_next();
int db_bann_prev();
int db_bann_start();
int db_bann_start_raw();
int db_bann_next_raw();
int db_bann_delete();
int db_bann_write();
// The local engine's write under the table lock, whether or not a link is up.
int db_bann_write_local();
int db_bann_remove_old(int kind, long age_seconds, int mode);
int db_bann_set_archive_mode(int mode);
int db_bann_is_replied();
int db_bann_goto_record(long record_a, long record_b, long record_c);
const char* db_bann_page_margin();
int db_bann_selftest(int mode);
int db_bann_skip_hidden(int command, int result);

int db_bann_archive_init();
int db_bann_archive_close();
int db_bann_archive_setkey(int key);
int db_bann_archive_getcur();
int db_bann_archive_setcur(int record_number);
int db_bann_archive_add();
int db_bann_archive_add_raw();
int db_bann_archive_find();
int db_bann_archive_next();
int db_bann_archive_prev();
int db_bann_archive_start_raw();
int db_bann_archive_next_raw();
int db_bann_archive_delete();
int db_bann_archive_write();
int db_bann_archive_write_local();
int db_bann_archive_remove_old(int kind, long age_seconds, int mode);
int db_bann_archive_set_label(const char* text);
int db_bann_archive_continue(const _bann* saved, int command, int result);

// The local engine never opens an archive table in the client. The standalone
// server and the tests may hand the archive a table they opened themselves
// (null detaches it; the caller keeps ownership and closes it).
void db_bann_archive_use_table(isam_table* table);

// 1 while archive mode is on.
int db_bann_get_archive_mode();
