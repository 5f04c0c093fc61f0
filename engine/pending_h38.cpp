// Stand-ins for routines of the server's engine not landed yet (see
// pending_h38.h): each records its call and gives the answer the test control
// holds.
#include "engine/pending_h38.h"

#include <cstring>
#include <string>

#include "database/tables/bann.h"
#include "engine/hardware_list.h"
#include "foundation/strings.h"

namespace {
PendingH38 control;
void note(const char* name, const std::string& argument = {}) {
    control.calls.push_back(argument.empty() ? name : std::string(name) + " " + argument);
}
}  // namespace

PendingH38& pending_h38() {
    return control;
}
void pending_h38_reset() {
    control = PendingH38{};
}

void BannerHotKeyAlarm(int mode, const char*, long value) {
    note("BannerHotKeyAlarm", std::to_string(mode) + " " + std::to_string(value));
}
