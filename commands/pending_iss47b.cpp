// Stand-ins for the hardware-change follow-ups not built yet (see
// pending_iss47b.h): each records its call.
#include "commands/pending_iss47b.h"

namespace {
PendingIss47b control;
void note(const char* name) {
    control.calls.emplace_back(name);
}
}  // namespace

PendingIss47b& pending_iss47b() {
    return control;
}
void pending_iss47b_reset() {
    control = PendingIss47b{};
}

void BannerExportAdcDevices() {
    note("BannerExportAdcDevices");
}
void BannerBacnetNewServer() {
    note("BannerBacnetNewServer");
}
void BannerWriteAlcatrazDevices() {
    note("BannerWriteAlcatrazDevices");
}
void BannerMonitorExtensionsChanged(_hardware*) {
    note("BannerMonitorExtensionsChanged");
}
void IntercomCheckUpdate() {
    note("IntercomCheckUpdate");
}
