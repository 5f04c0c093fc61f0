// Temporary declarations of routines other modules provide (see pending_h5.cpp).
#pragma once

// The link's handshake and client socket (node name to use, host name file, local address).
#include "database/link/client_sock.h"
#include "database/link/handshake.h"

