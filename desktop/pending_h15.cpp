// Stand-ins of h15: see pending_h15.h (the text properties dialog, provided by h14).
#include "desktop/pending_h15.h"
