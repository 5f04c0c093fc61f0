// The line printer (see line_printer.h).
#include "drivers/signs/line_printer.h"

#include <cstring>

#include "devices/type_predicates.h"
#include "drivers/signs/alpha_sign.h"
#include "engine/hardware/hardware_list.h"
#include "engine/display/display_command.h"
#include "foundation/log.h"
#include "foundation/serial.h"

void line_printer_record(_hardware* device, const SignRecordText& record) {
    const char* message = record.message;
    log_printf(3, 1, "", "Line Printer New message: '%s'", message);
    if (SendDataToPort(device, device->port_handle, device->port_number, message,
                       int(std::strlen(message)), 0) < 0 ||
        SendDataToPort(device, device->port_handle, device->port_number, "\r\n", 2, 0) < 0)
        banner_reopen_device_port(device);
}

constexpr SignFamily line_printer_family{.is = TypeIsLinePrinter,
                                         .show = adaptive_through_node,
                                         .by_record_kind = line_printer_record,
                                         .monitored = true};
