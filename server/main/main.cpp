// tgserver: the standalone suite server and its operator commands.
//
// serve's stop signals are held from the first code of the program's own
// that runs: the function below stands in the pre-initialisation array,
// which the loader runs once it has mapped and linked the libraries, before
// any library's initialisation and the program's own, so a Ctrl-C while its
// libraries start waits for serve to read it instead of ending it by the
// default action. (One that comes while the loader still maps the libraries
// ends it, before it has opened anything: no program's code runs then.)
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
