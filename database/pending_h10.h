// Temporary declarations of routines other modules provide (see pending_h10.cpp).
#pragma once

// Staff removal: the current user's opt-in file is removed (stand-in: nothing).
void staff_remove_optin_file();
