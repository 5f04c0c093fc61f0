// The Color Cell sign writer and display row (see color_cell_sign.h).
#include "drivers/color_cell_sign.h"

#include "drivers/sign_delivery.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/state/device_drivers.h"
#include "engine/text/sign_buffers.h"
#include "foundation/strings.h"

namespace {

// A text is under way on the sign (its SOH sent, its CR not yet).
int g_color_cell_started = 0;

}  // namespace

void send_to_banc_device(_hardware* device) {
    if (!device) return;
    if (!g_color_cell_started) {
        g_color_cell_started = 1;
        send_com(device, 0x01);
    }
    if (device->port_handle < 0) return;
    const char* text = banner_color_cell_text();
    for (int i = 0; i < signdelivery::kTextMax && text[i]; ++i) {
        if (text[i] == '\r') g_color_cell_started = 0;
        send_com(device, static_cast<unsigned char>(text[i]));
    }
}

void color_cell_sign_show(_hardware* device, int, int, int) {
    device_drivers().send_to_banc(device);
}

void color_cell_sign_record(_hardware* device, const SignRecordText& record) {
    string_copy_max(banner_color_cell_text(), record.message, 6001);
    device_drivers().send_to_banc(device);
}

void color_cell_sign_clear(_hardware* device, SignClearStep step) {
    if (step == kClearDefaultMessage) {
        // Three dots in the first colour, then the run of text 0.
        const char text[] = {0x09, '0', 0x0E, '.', '.', '.', 0x04, '0', 0x0D, 0};
        sign_text_set(sign_text_buffers().color_cell, text);
    }
    device_drivers().send_to_banc(device);
}
