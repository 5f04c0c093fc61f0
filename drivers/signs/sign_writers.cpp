// The sign families' writers (see sign_writers.h).
#include "drivers/signs/sign_writers.h"

#include "foundation/service_table.h"

namespace {

void nothing_sent(_hardware*, const char*, int, int) {}
void nothing_resent(_hardware*) {}
int nothing_sent_mode(_hardware*, const char*, int, int, int, const SignRun&) {
    return 0;
}
int no_reply(_hardware*, const char*, int, int) {
    return -1;
}

SignWriters defaults() {
    return SignWriters{
        .send_to_banb = nothing_sent,
        .send_to_banc = nothing_resent,
        .send_to_phoenix = nothing_sent,
        .send_to_hx = nothing_sent_mode,
        .send_to_prolite = nothing_sent_mode,
        .send_data_to_hx = no_reply,
        .send_data_to_prolite = no_reply,
    };
}

// Banner thread only, like the engine state it serves.
SignWriters g_writers = defaults();

}  // namespace

void sign_writers_register(const SignWriters& w) {
    service_table_take(g_writers, w);
}

void sign_writers_reset() {
    g_writers = defaults();
}

const SignWriters& sign_writers() {
    return g_writers;
}
