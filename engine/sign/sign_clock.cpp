// Sign clock setting (see sign_clock.h).
#include "engine/sign/sign_clock.h"

#include "devices/type_predicates.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/device_drivers.h"
#include "foundation/datetime.h"
#include "foundation/log.h"

namespace {

constexpr long kDay = 86400;

// The offset taken to whole hours, half hours rounded away from zero.
long whole_hours(long offset) {
    const long rounded = offset >= 0 ? offset + 1800 : offset - 1800;
    return rounded / 3600 * 3600;
}

bool no_clock(int kind) {
    return TypeIsACU(kind) || TypeIsLinePrinter(kind) || TypeIsTickerDisplay(kind) ||
           TypeIsDigitalDisplay(kind) || TypeIsIPdisplays(kind) || TypeIsLumicaster(kind);
}

}  // namespace

long banner_board_time_due[2] = {0, 0};

void set_board_time_reset() {
    banner_board_time_due[0] = banner_board_time_due[1] = 0;
}

void set_board_time(_hardware* device, long seconds) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "set_board_time", "%ld", seconds);
    if (!device) return;
    const int kind = int(device->kind);
    if (no_clock(kind)) return;
    const std::uint8_t update = device->update;
    long time = seconds;
    if (device->hour_offset != kDay) {
        time = (time + whole_hours(device->hour_offset)) % kDay;
        if (time < 0) time += kDay;
    }
    if (!device->date_yymmdd[0]) datetime_format_today(device->date_yymmdd, "YYMMDD");
    if (!device->date_yyyymmdd[0]) datetime_format_today(device->date_yyyymmdd, "YYYYMMDD");
    SignClockTime clock{};
    datetime_format_seconds(clock.hh_mm_ampm, time, "HH:MM am");
    datetime_format_seconds(clock.hhmm, time, "HHMM");
    datetime_format_seconds(clock.hhmmss, time, "HHMMSS");
    clock.day_of_week = datetime_day_of_week(device->date_yymmdd, "YYMMDD") + 1;
    clock.yymmdd = device->date_yymmdd;
    clock.yyyymmdd = device->date_yyyymmdd;
    const SignFamily* family = sign_family_of(kind);
    if (family && family->set_clock) family->set_clock(device, clock);
    // Some signs take their slots again after their clock was set.
    if (family && family->clock_updates) {
        BannerSetDeviceUpdate(device);
        device->update = 1;
        if (diagnostic_label_enabled("function_return"))
            log_printf(4, 1, "set_board_time", "%s", "");
        return;
    }
    device->update = update;
    if (diagnostic_label_enabled("function_return")) log_printf(4, 1, "set_board_time", "%s", "");
}
