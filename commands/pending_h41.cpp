// Stand-ins for routines of the server command engine not built yet (see
// pending_h41.h): each records its call and gives the answer the test control
// holds.
#include "commands/pending_h41.h"

namespace {
PendingH41 control;
void note(const char* name, const std::string& argument = {}) {
    control.calls.push_back(argument.empty() ? name : std::string(name) + " " + argument);
}
}  // namespace

PendingH41& pending_h41() {
    return control;
}
void pending_h41_reset() {
    control = PendingH41{};
}

void BannerDispatchCallToLauncher() {
    note("BannerDispatchCallToLauncher");
}
void BannerRecordAtLaunch() {
    note("BannerRecordAtLaunch");
}
void BannerCheckRemoveCall(long message_record) {
    note("BannerCheckRemoveCall", std::to_string(message_record));
}
int BannerWaitForAnotherClose(long return_pid, long return_windows_pid) {
    note("BannerWaitForAnotherClose",
         std::to_string(return_pid) + " " + std::to_string(return_windows_pid));
    return control.wait_for_another_close;
}
