// Command-list actions on distribution-list membership: ADDLIS includes a
// user in a list, REMLIS excludes one, by person entries of the list. A
// user whom the list already takes by its criteria gets no including entry,
// and an excluding entry that such a user is included again over is
// deleted rather than flipped. A read of the user's entry that fails changes
// nothing (whether there is an entry is not known). Each outcome is one log
// line.
#pragma once

void execute_include_in_list(const char* list, const char* column_b, const char* pin);
void execute_exclude_from_list(const char* list, const char* column_b, const char* pin);
