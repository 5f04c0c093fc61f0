// Sign clock setting (see sign_clock.h).
#include "engine/sign/sign_clock.h"

#include <cstdio>
#include <cstring>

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

// The date `days` after the one in `date` (of the template) into `out`
// (`size` bytes); the date as it is when it cannot be read or no day moves.
void date_moved(const char* date, const char* date_template, long days, char* out, size_t size) {
    std::snprintf(out, size, "%s", date);
    const long day = days ? datetime_day_number(date, date_template) : -1;
    char moved[16] = "";
    if (day > 0 && datetime_date_of_day_number(moved, day + days, date_template) &&
        std::strlen(moved) < size)
        std::snprintf(out, size, "%s", moved);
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
    // The days the offset moves the time past midnight: the sign's date and
    // weekday are those of its own time of day.
    long days = 0;
    if (device->hour_offset != kDay) {
        time += whole_hours(device->hour_offset);
        days = time < 0 ? -1 - (-time - 1) / kDay : time / kDay;
        time -= days * kDay;
    }
    if (!device->date_yymmdd[0]) datetime_format_today(device->date_yymmdd, "YYMMDD");
    if (!device->date_yyyymmdd[0]) datetime_format_today(device->date_yyyymmdd, "YYYYMMDD");
    char yymmdd[sizeof device->date_yymmdd], yyyymmdd[sizeof device->date_yyyymmdd];
    date_moved(device->date_yymmdd, "YYMMDD", days, yymmdd, sizeof yymmdd);
    date_moved(device->date_yyyymmdd, "YYYYMMDD", days, yyyymmdd, sizeof yyyymmdd);
    SignClockTime clock{};
    datetime_format_seconds(clock.hh_mm_ampm, time, "HH:MM am");
    datetime_format_seconds(clock.hhmm, time, "HHMM");
    datetime_format_seconds(clock.hhmmss, time, "HHMMSS");
    clock.day_of_week = datetime_day_of_week(yymmdd, "YYMMDD") + 1;
    clock.yymmdd = yymmdd;
    clock.yyyymmdd = yyyymmdd;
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
