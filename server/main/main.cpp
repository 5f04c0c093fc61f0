// tgserver: the standalone suite server and its operator commands.
//
// serve's stop signals are held from the program's first instruction: the
// function below stands in the pre-initialisation array, which the loader
// runs before any library's initialisation and the program's own, so a
// Ctrl-C in serve's first milliseconds (while its libraries start) waits for
// serve to read it instead of ending it by the default action.
#include "server/cli.h"

namespace {

void hold_stop_signals(int argc, char** argv, char**) {
    tgserver_hold_stop_signals(argc, argv);
}

__attribute__((section(".preinit_array"), used)) void (*const kHoldStopSignals)(int, char**,
                                                                                 char**) =
    hold_stop_signals;

}  // namespace

int main(int argc, char** argv) {
    return tgserver_main(argc, argv);
}
