// Person operands of command-list lines (see line_operands.h).
#include "commands/command_lists/line_operands.h"

#include <cstdio>
#include <cstring>

#include "foundation/strings.h"
#include "messages/variable_definitions.h"
#include "messages/variable_scope.h"

int command_line_person(long instance, const char* column, const char* pin_field, char* pin) {
    std::memset(pin, 0, 12);
    if (column && ListFindVariable(column) > 0) {
        char stream[16];
        std::snprintf(stream, sizeof stream, "%11ld", instance);
        char value[100] = {};
        char found[12] = {};
        if (StreamGetVariableOrCopy(stream, value, sizeof value, column, found) != 1) return -1;
        string_copy_pad(pin, found, 12);
        return 1;
    }
    string_copy_pad(pin, pin_field ? pin_field : "", 12);
    return 0;
}

std::string command_line_trimmed(const char* text) {
    return trimmed_end(text ? text : "");
}
