// The command line of tgserver.
#pragma once

// Runs one command: 0 done, 1 the server could not run, 2 a bad argument,
// an unknown node or a database that cannot be opened (with a message on
// standard error).
int tgserver_main(int argc, char** argv);
