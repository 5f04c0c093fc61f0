// The command line of tgserver.
//
// Threads: the program's main thread (tgserver_hold_stop_signals before
// anything else of the program runs).
#pragma once

// Runs one command: 0 done, 1 the server could not run, 2 a bad argument,
// an unknown node or a database that cannot be opened (with a message on
// standard error).
int tgserver_main(int argc, char** argv);

// When the command is serve, blocks SIGINT and SIGTERM: serve reads them
// through a descriptor once it has made one, so a signal that comes before
// (in the program's first milliseconds) waits for it instead of ending the
// program by the default action. The program calls it as the first code of
// its own, once the loader has mapped the libraries and before any
// library's initialisation; it uses nothing that needs one (no allocation,
// no library state).
void tgserver_hold_stop_signals(int argc, char** argv);
