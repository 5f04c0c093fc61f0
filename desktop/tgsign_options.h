// The command line of tgsign: the 20 options the main dialog declares, and
// what the program does before any window exists when it is asked for help or
// its version or given words it cannot take.
//
// The monitor program starts the client with options only; a person typing
// the command gets an answer instead of a hidden client that never connects:
// "-help" prints the options and ends with 0, "-version" prints the version
// and ends with 0, and an unknown option, a missing value or a stray word
// prints what was wrong and the options and ends with 2. So does a value that
// cannot be right (a port outside 1 to 65535, a time-out that is not a
// positive number of steps, a configuration file that cannot be read) and a
// command line without a server to reach (no -server_ip): each fault on a
// line of its own, before any window or thread exists.
#pragma once

#include <string>
#include <vector>

class COXCommandOptions;

// Declares the client's options, in their order, on the parser.
void tgsign_declare_options(COXCommandOptions& options);

// The usage text: one line per option with its description.
std::string tgsign_usage();

// What to do before the application starts: -1 to start it; otherwise the
// exit code, with what to print on standard output and standard error.
int tgsign_early_exit(const std::vector<std::string>& words, std::string* out, std::string* err);
