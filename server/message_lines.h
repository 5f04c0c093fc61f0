// The command-list lines an operator gives a message on the command line
// ("tgserver message add --line OPCODE,A,B,C"): each text becomes a line
// record through the command-line form, so a line is checked exactly as an
// editor's would be. The tables must be open.
#pragma once

#include <string>
#include <vector>

#include "database/records/command_list_record.h"

// Converts every text into a line of the message; false with the reason of
// the first text that is refused (nothing is then to be stored).
bool message_lines_from_text(const std::string& directory, const std::string& message,
                             const std::vector<std::string>& texts, std::vector<_stst>* lines,
                             std::string* error);
