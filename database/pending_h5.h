// Temporary declarations of routines other modules provide (see pending_h5.cpp).
#pragma once

// The link's handshake and client socket (node name to use, host name file, local address).
#include "database/link/client_sock.h"
#include "database/link/handshake.h"

// One entry of a message variable array.
struct _msgvar {
    char name[20];
    char kind[20];
    char value[346];
    char pin[11];
};
// The 50 launch variables.
const _msgvar* launch_variable_array();
