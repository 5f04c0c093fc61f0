// Stand-ins for the launch road and the command-list actions not built yet
// (see pending_h43.h): each records its call with its arguments trimmed.
#include "commands/pending_h43.h"

#include <initializer_list>

namespace {
PendingH43 control;

std::string trimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
void note(const char* name, std::initializer_list<std::string> arguments) {
    std::string line = name;
    for (const std::string& a : arguments) line += "|" + a;
    control.calls.push_back(line);
}
}  // namespace

PendingH43& pending_h43() {
    return control;
}
void pending_h43_reset() {
    control = PendingH43{};
}

void HardwareDoorSenderVariables(const char* device_id, int flag, const char* value) {
    note("HardwareDoorSenderVariables", {trimmed(device_id), std::to_string(flag), trimmed(value)});
}
