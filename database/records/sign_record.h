// The sign record (table 18, "SIGN"): one group membership of a device, the
// device named by the deviceid of its hardware record, the visual group it
// shows messages of, and for intercom memberships the intercom group. Texts
// are NUL-terminated inside their width and blank-padded to width minus one;
// the rest of the record is carried as it was read.
//
// Threads: any; a record layout and its constants, no state.
#pragma once

#include <cstddef>

constexpr int SIGN_DATABASE = 18;
constexpr int SIGN_RECORD_SIZE = 868;

struct _signs {
    char res_id[4];
    char dsg_deviceid[31];  // keys 0, 1 and 2
    char dsg_group[31];     // visual group (keys 0 and 1)
    char dsg_intercom[31];  // intercom group, blank for visual groups (key 2)
    char reserved_97[771];
};

static_assert(sizeof(_signs) == SIGN_RECORD_SIZE);
static_assert(offsetof(_signs, dsg_deviceid) == 4);
static_assert(offsetof(_signs, dsg_group) == 35);
static_assert(offsetof(_signs, dsg_intercom) == 66);
static_assert(offsetof(_signs, reserved_97) == 97);
