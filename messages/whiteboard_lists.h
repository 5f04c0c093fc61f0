// Whiteboard status lists in the distribution table: a "WH" header and "WL"
// entries sharing the list's name, and "WP" profiles tying a user to a list;
// a user without a profile uses the list "DEFAULT", which this module can
// create with its twelve statuses. Renumbering and the look-up of a user's
// list and first status complete it.
#pragma once

// Adds one whiteboard record; the add's result.
int DistributionAddStatusEntry(const char* kind, const char* number, const char* list,
                               const char* code, const char* name, const char* text, int present);
// Creates the DEFAULT list unless its header exists (with replace set the
// old DEFAULT header and entries go first); 0.
int DistributionCreateDefaultStatusLists(int replace);
// Numbers the list's entries (at most 20, in key order) "0001", "0002" ...;
// the result of the last table request.
int DistributionRenumberStatusList(const char* list);
// The user's status list into list_out (31): 1 when it has entries. Without
// no_default a user whose list is missing gets "DEFAULT".
int DistributionUserStatusList(const char* pin, char* list_out, int no_default);
// The status code of the first entry of the user's list (the last one found
// when there is none).
const char* DistributionUserStatusText(const char* pin);

// Registers DistributionUserStatusList with the table services.
void whiteboard_lists_register_services();
