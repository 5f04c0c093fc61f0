// Stand-ins for routines of other modules until they land.
#include "database/pending_h10.h"

// Staff removal module.
void staff_remove_optin_file() {}
