// Stand-ins for routines of other modules until they land.
#include "database/pending_h5.h"

