// The link record (table 31, "LINK"): one link user (a PIN beginning with
// "_"), tied to its owner PIN, with its names and the history of its access
// times. Every link record carries the link system code "~L~". Texts are
// NUL-terminated inside their width and blank-padded to width minus one;
// times are dtsec texts.
#pragma once

#include <cstddef>

constexpr int LINK_DATABASE = 31;
constexpr int LINK_RECORD_SIZE = 1412;
constexpr int LINK_HISTORY_SLOTS = 29;

struct _link {
    char res_id[4];
    char dlk_first[18];  // upper case
    char dlk_last[18];   // upper case
    char dlk_owner_pin[11];
    char dlk_pin[11];  // "_" and digits (key 3)
    char dlk_membership[31];
    char dlk_created[12];                      // dtsec
    char dlk_stamp2[12];                       // dtsec, written with the creation time
    char dlk_sort[12];                         // descending key of the creation time
    char dlk_history[LINK_HISTORY_SLOTS][12];  // access times, slot 0 newest
    char reserved_477[135];
    char dlk_reference[11];
    char reserved_623[789];
};

static_assert(sizeof(_link) == LINK_RECORD_SIZE);
static_assert(offsetof(_link, dlk_first) == 4);
static_assert(offsetof(_link, dlk_last) == 22);
static_assert(offsetof(_link, dlk_owner_pin) == 40);
static_assert(offsetof(_link, dlk_pin) == 51);
static_assert(offsetof(_link, dlk_membership) == 62);
static_assert(offsetof(_link, dlk_created) == 93);
static_assert(offsetof(_link, dlk_stamp2) == 105);
static_assert(offsetof(_link, dlk_sort) == 117);
static_assert(offsetof(_link, dlk_history) == 129);
static_assert(offsetof(_link, dlk_reference) == 612);
