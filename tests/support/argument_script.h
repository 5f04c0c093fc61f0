// A stand-in for a helper script the engine runs with "-output FILE": it
// appends its argument vector to NAME.args beside itself (each argument
// followed by '|', one line per run) and writes a fixed answer into the file
// named after "-output", as the real script answers.
#pragma once

#include <string>

#include "tests/support/temp_root.h"

namespace testsupport {

// Writes the script home/tollgar/bin/NAME below the root, executable.
void write_argument_script(const TempRoot& root, const std::string& name,
                           const std::string& answer);

}  // namespace testsupport
