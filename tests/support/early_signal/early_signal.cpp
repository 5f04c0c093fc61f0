// A library a test loads into a program ahead of the program's own code
// (LD_PRELOAD) to send the program a stop signal in its first moment. The
// loader runs this library's initialisation after the program's
// pre-initialisation array and before the program's own initialisation and
// main: the signal comes while the program starts, as a Ctrl-C typed at
// once does. TG_EARLY_SIGNAL names it, "INT" or "TERM"; without it the
// library does nothing. Plain C calls only: it runs before the program's
// C++ runtime has started.
#include <signal.h>
#include <stdlib.h>
#include <string.h>

namespace {

__attribute__((constructor)) void send_early_signal() {
    const char* which = getenv("TG_EARLY_SIGNAL");
    if (!which) return;
    if (strcmp(which, "INT") == 0) raise(SIGINT);
    if (strcmp(which, "TERM") == 0) raise(SIGTERM);
}

}  // namespace
