// Temporary stand-ins (see pending_h7.h); each answers as its control says.
#include "engine/pending_h7.h"

#include <new>

PendingH7& pending_h7() {
    static PendingH7 p;
    return p;
}

void pending_h7_reset() {
    PendingH7& p = pending_h7();
    p.~PendingH7();
    new (&p) PendingH7{};
}

