// Temporary stand-ins for routines the server loop's housekeeping calls whose
// bodies come with later work: the general schedules, the clean-ups of old
// data (each sets its own next-run time), the sound-meter sync, the staff
// export for the door controllers, the device update times and the intercom
// zone expiry. Each records its call so that tests see
// it made. Each is removed by the module that builds it.
#pragma once

#include <string>
#include <vector>

struct PendingH45 {
    std::vector<std::string> calls;  // "<routine>" per call, in order
};
PendingH45& pending_h45();
void pending_h45_reset();

void check_general_schedule();
// The clean-ups: each runs when the housekeeping finds it due and sets its
// next run (the stand-ins: a day ahead).
void banner_cleanup_pretranslated_messages(long& next_run);
void banner_cleanup_voice_mail(long& next_run);
void banner_cleanup_desktop_clients(long& next_run);
void banner_cleanup_mobile_apps(long& next_run);

void BannerExportAdcStaff();
void BannerCheckDeviceUpdateTimes();
void IntercomUpdateExpiredZones();
