// The thread record (table 32, "THRD"): one message of a conversation, with
// the thread it belongs to (the id and record number of the message that
// started it), the message it follows and, once archived, where the archive
// keeps it. Texts are NUL-terminated and blank-padded; record numbers are
// "%11ld" text and archive numbers "%ld" text, each in 12 bytes.
#pragma once

#include <cstddef>

constexpr int THREAD_DATABASE = 32;
constexpr int THREAD_RECORD_SIZE = 524;

struct _thrd {
    char res_id[4];
    char dth_thread_id[12];      // id of the message that started the thread
    char dth_thread_number[12];  // its record number
    char dth_prev_id[12];        // the message this one follows
    char dth_prev_number[12];
    char dth_number[12];                    // this message's record number (key 0)
    char dth_id[12];                        // this message's id (key 0)
    char dth_archive_number_of_record[12];  // record number in the archive (key 3)
    char dth_archive_id[12];                // id in the archive (key 3)
    char reserved_100[12];
    char dth_archive[12];  // archive number (key 3)
    char dth_ref_number[12];
    char dth_ref_id[12];
    char reserved_148[376];
};

static_assert(sizeof(_thrd) == THREAD_RECORD_SIZE);
static_assert(offsetof(_thrd, dth_thread_id) == 4);
static_assert(offsetof(_thrd, dth_thread_number) == 16);
static_assert(offsetof(_thrd, dth_prev_id) == 28);
static_assert(offsetof(_thrd, dth_prev_number) == 40);
static_assert(offsetof(_thrd, dth_number) == 52);
static_assert(offsetof(_thrd, dth_id) == 64);
static_assert(offsetof(_thrd, dth_archive_number_of_record) == 76);
static_assert(offsetof(_thrd, dth_archive_id) == 88);
static_assert(offsetof(_thrd, dth_archive) == 112);
static_assert(offsetof(_thrd, dth_ref_number) == 124);
static_assert(offsetof(_thrd, dth_ref_id) == 136);
static_assert(offsetof(_thrd, reserved_148) == 148);
