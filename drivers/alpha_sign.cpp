// The Alpha and BetaBrite sign writer and display rows (see alpha_sign.h).
//
// The frame is addressed to the sign (check_frame_address) before it goes
// out; its writes wait for the sign to have taken the frame before (the
// device's wait), and a failed write closes the port with a report instead
// of leaving half a frame on the line.
#include "drivers/alpha_sign.h"

#include <cstring>
#include <string>

#include "drivers/sign_delivery.h"
#include "devices/hardware_names.h"
#include "engine/devices/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/text/sign_buffers.h"
#include "foundation/log.h"

using namespace signdelivery;

void send_to_banb_device(_hardware* device, const char* text, int slot, int flags) {
    if (!device || !text) return;
    const int length = int(std::strlen(text));
    if (length > kTextMax) {
        log_printf(3, 1, "", "send_to_banb_device() length to big (%d)", length);
        return;
    }
    if (length == 0) return;
    if (!own_device(device)) {
        if (length >= kTextMax) {
            log_printf(3, 1, "", "---> ERROR to many characters in send_to_banb_device %d", length);
            return;
        }
        // The frame goes with the sign's address and type code in place.
        std::string frame(text);
        check_frame_address(device, frame.data());
        sign_frame_set_type_code(frame.data(), device);
        forward_to_owner(device, frame.c_str(), slot, flags);
        return;
    }
    device_wait(device, 0);
    std::string frame(text);
    check_frame_address(device, frame.data());
    if (banner_debug_level > 1)
        log_printf(3, 1, "", "send_to_banb_device() fd=%d '%s' '%s'.", device->port_handle,
                   device->device_id, frame.c_str());
    if (device->port_handle < 0) return;
    switch (device->device_route) {
        case 0: {
            const char sync[5] = {0x01, 0x01, 0x01, 0x01, 0x01};
            const char nul[5] = {};
            if (!port_write(device, device->kind == 24 ? nul : sync, 5, "sync report error"))
                return;
            size_t at = 0;
            if (frame.size() > 5 && frame[5] == 'I' && frame.size() > 11) {
                if (!port_write(device, frame.data(), 11, "graphic report error")) return;
                device_set_wait(device, 11, 200);
                device_wait(device, 0);
                at = 11;
            }
            if (!port_write(device, frame.data() + at, int(frame.size() - at), "data report error"))
                return;
            break;
        }
        case 1: {
            std::string escaped(size_t(12000), '\0');
            HardwareEscapeControlText(frame.c_str(), escaped.data(), int(escaped.size()));
            if (!port_write(device, escaped.c_str(), int(std::strlen(escaped.c_str())),
                            "report error"))
                return;
            break;
        }
        case 2:
        case 3:
        case 4:
            return;
        default:
            log_printf(3, 1, "", "send_to_banb_device() %s unsupported", device->device_id);
            return;
    }
    device_set_wait(device, length, -1);
    BannerSignSoundBusy(frame.c_str(), device);
}

// An Alpha sign reads the Adaptive frames, a BetaBrite sign its own: a frame
// of the other protocol would show garbage. Both play the message's sound.
void alpha_sign_show(_hardware* device, int slot, int flags, int sound_code) {
    device->pending_sound = sound_code;
    device_drivers().send_to_banb(device, sign_text_buffers().adaptive, slot, flags);
}

void betabrite_sign_show(_hardware* device, int slot, int flags, int sound_code) {
    device->pending_sound = sound_code;
    device_drivers().send_to_banb(device, sign_text_buffers().betabrite, slot, flags);
}
