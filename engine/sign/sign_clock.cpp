// Sign clock setting (see sign_clock.h).
#include "engine/sign/sign_clock.h"

#include <cstdio>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "devices/sign_markup.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/hardware_list.h"
#include "engine/sign/engine_services.h"
#include "engine/state/device_drivers.h"
#include "engine/text/sign_buffers.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"

namespace {

constexpr char EOT = 0x04;
constexpr long kDay = 86400;
constexpr int kRouteUnsupported = 5;

// The offset taken to whole hours, half hours rounded away from zero.
long whole_hours(long offset) {
    const long rounded = offset >= 0 ? offset + 1800 : offset - 1800;
    return rounded / 3600 * 3600;
}

void send_frame(_hardware* device, char* buffer, const std::string& body) {
    buffer[0] = '\0';
    sign_frame_append_head(buffer, device);
    sign_text_append(buffer, (body + EOT).c_str());
    device_drivers().send_to_banb(device, buffer, 0, 1);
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
    char time12[16] = "", text[16] = "";
    datetime_format_seconds(time12, time, "HH:MM am");
    datetime_format_seconds(
        text, time,
        kind == kinds::alpha_a_series || kind == kinds::alpha_a_series_red ? "HHMMSS" : "HHMM");
    const int day = datetime_day_of_week(device->date_yymmdd, "YYMMDD") + 1;
    const std::string yymmdd = device->date_yymmdd;
    SignTextBuffers& b = sign_text_buffers();
    const bool betabrite = TypeIsBetaBrite(kind);

    if (kind == kinds::alpha_clock) {
        send_frame(device, b.betabrite, std::string("E ") + text);
    } else if (betabrite || TypeIsAlphaSign(kind)) {
        if (device->device_route == kRouteUnsupported) {
            log_printf(3, 1, "", "set_board_time() %s unsupported", device->device_id);
        } else {
            char* buffer = betabrite ? b.betabrite : b.adaptive;
            send_frame(device, buffer, "E&" + std::to_string(day));
            send_frame(device, buffer, std::string("E'") + (device->clock_format ? "M" : "S"));
            send_frame(device, buffer, std::string("E ") + text);
            const std::string date =
                yymmdd.size() >= 6 ? yymmdd.substr(2, 2) + yymmdd.substr(4, 2) + yymmdd.substr(0, 2)
                                   : std::string();
            send_frame(device, b.betabrite, "E;" + date);
            if (diagnostic_label_enabled("set_board_time"))
                log_printf(3, 1, "", "set_board_time() %s %s", device->device_id, text);
        }
    } else if (TypeIsPhoenix(kind) || TypeIsPhoenix5010(kind)) {
        const std::string frame =
            std::string{char(0xBE), '3'} + yymmdd + text + "00" + char(0xBF) + char(0xB1);
        sign_text_set(b.phoenix, frame.c_str());
        device_drivers().send_to_phoenix(device, b.phoenix, 0, 16);
    } else if (TypeIsTextSign(kind)) {
        char argument[64];
        std::snprintf(argument, sizeof argument, "%c%c%s,%s,%s", SIGN_ESC, 'T', time12, text,
                      device->date_yyyymmdd);
        sign_text_set(b.markup, argument);
        engine_services().send_to_banner_node(device, b.markup, 0, 1);
        if (TypeIsExl3000(kind) || TypeIsInova(kind) || TypeIsRssOutput(kind)) {
            BannerSetDeviceUpdate(device);
            device->update = 1;
            if (diagnostic_label_enabled("function_return"))
                log_printf(4, 1, "set_board_time", "%s", "");
            return;
        }
    }
    device->update = update;
    if (diagnostic_label_enabled("function_return")) log_printf(4, 1, "set_board_time", "%s", "");
}
