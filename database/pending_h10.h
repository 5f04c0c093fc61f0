// Temporary declarations of routines other modules provide (see pending_h10.cpp).
#pragma once

// Link table: 1 while the link table is in use (stand-in: never).
int link_table_in_use();
// Link table: 1 for a PIN that names a link user (a leading "_", no "_GPA").
int link_is_link_pin(const char* pin);
// Link table: the current system code becomes the link code "~L~", and back
// to the system-parameter record's code.
void link_set_system_code();
void link_restore_system_code();

// Staff removal: the current user's opt-in file is removed (stand-in: nothing).
void staff_remove_optin_file();
