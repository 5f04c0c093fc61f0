// Temporary stand-ins for routines other modules provide, with a small control
// so that tests can steer their answers. Removed as the real modules land
// (the schedule fields of the event record: the engine's timers and schedules).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- timers and schedules ----
// The schedule fields of the current event record and the engine's schedule flag.
struct BannerEventSchedule {
    std::int32_t record = 0;
    std::int32_t value = 0;
    std::uint8_t byte = 0;
    std::uint8_t flag = 0;
};
BannerEventSchedule banner_current_event_schedule();

// ---- test control of the stand-ins ----
struct PendingServices {
    BannerEventSchedule schedule;
};
PendingServices& pending_services();
void pending_services_reset();
