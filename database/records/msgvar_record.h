// One entry of a message-variable working array (launch, answer or chain).
// The work-queue module reads the launch array through the table services,
// so the entry's layout lives with the records of the table layer.
//
// Threads: any; a record layout and its constants, no state.
#pragma once

#include <cstddef>

struct _msgvar {
    char name[20];    // mark and up to 18 characters, blank-padded to 19; NUL first: free
    char kind[20];    // kind of the definition, blank-padded to 19
    char value[346];  // up to 345 characters, not padded
    char pin[11];     // setter's PIN, blank-padded to 10
};
static_assert(sizeof(_msgvar) == 397);
static_assert(offsetof(_msgvar, kind) == 20);
static_assert(offsetof(_msgvar, value) == 40);
static_assert(offsetof(_msgvar, pin) == 386);

// Entries in each of the three arrays.
constexpr int MSGVAR_COUNT = 50;
