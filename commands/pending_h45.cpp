// Stand-ins for routines the housekeeping calls that are not built yet (see
// pending_h45.h): each records its call and gives the answer the test control
// holds.
#include "commands/pending_h45.h"

#include "engine/ip_functions.h"

namespace {
PendingH45 control;
void note(const char* name) {
    control.calls.emplace_back(name);
}
long a_day_ahead() {
    return banner_current_time() + 86400;
}
}  // namespace

PendingH45& pending_h45() {
    return control;
}
void pending_h45_reset() {
    control = PendingH45{};
}

void check_general_schedule() {
    note("check_general_schedule");
}
void banner_cleanup_pretranslated_messages(long& next_run) {
    note("banner_cleanup_pretranslated_messages");
    next_run = a_day_ahead();
}
void banner_cleanup_voice_mail(long& next_run) {
    note("banner_cleanup_voice_mail");
    next_run = a_day_ahead();
}
void banner_cleanup_desktop_clients(long& next_run) {
    note("banner_cleanup_desktop_clients");
    next_run = a_day_ahead();
}
void banner_cleanup_mobile_apps(long& next_run) {
    note("banner_cleanup_mobile_apps");
    next_run = a_day_ahead();
}
void BannerExportAdcStaff() {
    note("BannerExportAdcStaff");
}
void BannerCheckDeviceUpdateTimes() {
    note("BannerCheckDeviceUpdateTimes");
}
void IntercomUpdateExpiredZones() {
    note("IntercomUpdateExpiredZones");
}
