// The line printer (see line_printer.h).
#include "drivers/signs/line_printer.h"

#include <cstring>

#include "devices/type_predicates.h"
#include "drivers/signs/alpha_sign.h"
#include "drivers/signs/sign_driver_support.h"
#include "engine/display/display_command.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/log.h"

void line_printer_record(_hardware* device, const SignRecordText& record) {
    const char* message = record.message;
    log_printf(3, 1, "", "Line Printer New message: '%s'", message);
    // A failed write raises the system alert and opens the port again.
    constexpr auto kReopened = signdriver::WriteFailure::logged;
    if (!signdriver::port_write(device, message, int(std::strlen(message)), kReopened) ||
        !signdriver::port_write(device, "\r\n", 2, kReopened))
        banner_reopen_device_port(device);
}

constexpr SignFamily line_printer_family{.is = TypeIsLinePrinter,
                                         .show = adaptive_through_node,
                                         .by_record_kind = line_printer_record,
                                         .monitored = true,
                                         .system_alert = kLinePrinterSystemAlert};
