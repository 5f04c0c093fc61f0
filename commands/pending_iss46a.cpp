// Stand-ins for routines not built yet (see pending_iss46a.h): each records
// its call.
#include "commands/pending_iss46a.h"

namespace {
PendingIss46a control;
void note(const char* name, const std::string& argument = {}) {
    control.calls.push_back(argument.empty() ? name : std::string(name) + " " + argument);
}
}  // namespace

PendingIss46a& pending_iss46a() {
    return control;
}
void pending_iss46a_reset() {
    control = PendingIss46a{};
}

int BannerSubstituteTextVariable(const char* value, const char* name) {
    note("BannerSubstituteTextVariable",
         std::string(name ? name : "") + "=" + std::string(value ? value : ""));
    return 0;
}
