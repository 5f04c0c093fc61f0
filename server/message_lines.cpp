// Command-list lines from the command line (see message_lines.h). The text is
// strict: an operation code of the table (trailing blanks may be left out),
// then at most three operands separated by commas, each at most 30
// characters of printable text; anything else is refused with its reason.
#include "server/message_lines.h"

#include <cstring>

#include "commands/command_lists/command_list_form.h"
#include "commands/command_lists/command_list_operations.h"
#include "database/tables/messages/command_list.h"
#include "foundation/strings.h"
#include "server/cli_support.h"
#include "server/operator_text.h"

bool message_lines_from_text(const std::string& directory, const std::string& message,
                             const std::vector<std::string>& texts, std::vector<_stst>* lines,
                             std::string* error) {
    _stst* buffer = db_start_record();
    if (!buffer) {
        *error = "the command-list table is not open";
        return false;
    }
    for (const std::string& text : texts) {
        std::vector<std::string> parts;
        size_t at = 0;
        for (;;) {
            const size_t comma = text.find(',', at);
            parts.push_back(
                text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        if (parts.size() > 4) {
            *error = "line '" + text + "': at most an operation and three operands";
            return false;
        }
        parts.resize(4);
        for (size_t i = 1; i < 4; ++i) {
            if (parts[i].size() > 30) {
                *error = "line '" + text + "': an operand is longer than 30 characters";
                return false;
            }
            if (const std::string why = operator_text_problem(parts[i]); !why.empty()) {
                *error = "line '" + text + "': an operand " + why;
                return false;
            }
        }
        char code[8];
        string_copy_pad(code, parts[0].c_str(), sizeof code);
        const int row = command_list_code_row(code);
        const command_list_operation& o = command_list_operations()[row];
        if (parts[0].empty() || parts[0].size() > 7 || std::strcmp(o.code, code) != 0) {
            *error = "line '" + text + "': unknown operation '" + parts[0] + "'";
            return false;
        }
        std::memset(buffer, 0, sizeof *buffer);
        const int r = command_list_form_to_line(directory.c_str(), message.c_str(), o.base,
                                                o.trigger, parts[1].c_str(), parts[2].c_str(),
                                                parts[3].c_str(), "", "", "", nullptr, "");
        if (r != 0) {
            *error = "line '" + text + "': refused (" + std::to_string(r) +
                     "): an operand names no directory, group or device setting this line may use";
            return false;
        }
        lines->push_back(*buffer);
    }
    return true;
}
