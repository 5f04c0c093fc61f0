// The Alpha and BetaBrite sign writer and display rows (see alpha_sign.h).
//
// The frame is addressed to the sign (check_frame_address) before it goes
// out; its writes wait for the sign to have taken the frame before (the
// device's wait), and a failed write closes the port with a report instead
// of leaving half a frame on the line.
#include "drivers/alpha_sign.h"

#include <cstring>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "devices/hardware_names.h"
#include "drivers/sign_delivery.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/text/sign_buffers.h"
#include "engine/text/sign_codes.h"
#include "foundation/log.h"

using namespace signdelivery;

namespace {

constexpr char SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04, TAB = 0x09, ESC = 0x1B;

// SOH, the sign type code and the sign address of an Adaptive frame.
std::string adaptive_head(const _hardware* device) {
    char head[8] = {SOH, 0};
    sign_frame_append_type_code(head, int(sizeof head), device);
    sign_frame_append_address(head, int(sizeof head), device);
    return head;
}

// The frames of an Alpha or BetaBrite sign after a record's text: the run
// sequence, the speaker frame of the record's sound byte, the blanking of
// the files the sequence leaves out.
void adaptive_frames(_hardware* device, const char* sequence, int flags, int sound) {
    const int slots = int(device->slot_count);
    if (flags & 0x0E) {
        std::string frame = adaptive_head(device);
        frame += STX;
        frame += "E.SL";
        if (sequence[0] && slots > 0) {
            if (flags & 0x02)
                frame += 'A';
            else
                for (int i = 0; i < slots && sequence[i]; ++i) frame += sequence[i];
        }
        frame += EOT;
        device_drivers().send_to_banb(device, frame.c_str(), -1, 1);
    }
    if (sound) {
        // The sound byte is the device's sound code for this one frame; the
        // frame's sending keeps the sign busy for the sound's time.
        char speaker[50] = "";
        device->pending_sound = sound;
        sign_sound_code_format(speaker, int(sizeof speaker), device);
        if (speaker[0]) device_drivers().send_to_banb(device, speaker, -1, 1);
    }
    if (flags & 0x08) {
        std::string frame = adaptive_head(device);
        int written = 0;
        for (int i = 0; i < slots; ++i) {
            const char label = char('A' + i);
            if (std::strchr(sequence, label)) continue;
            if (written++ > 0) frame += ETX;
            frame += STX;
            frame += 'A';
            frame += label;
            frame += ESC;
            frame += 'b';
            frame += TAB;
        }
        frame += EOT;
        if (written > 0) device_drivers().send_to_banb(device, frame.c_str(), -1, 1);
    }
}

// A clear step of an Alpha or BetaBrite sign, whose prepared frames are in
// the buffer of its own protocol.
void adaptive_clear(_hardware* device, SignClearStep step, char* buffer) {
    const DeviceDrivers& drivers = device_drivers();
    SignTextBuffers& b = sign_text_buffers();
    switch (step) {
        case kClearMemory:
        case kClearNewMessagePicture:
        case kClearLostConnection:
            drivers.send_to_banb(device, buffer, 0, 1);
            break;
        case kClearDefaultMessage:
            drivers.send_to_banb(device, buffer, 0, 2);
            // A sign configured for the wireless quick set-up took no run
            // sequence with the message: it gets one of its own.
            if (BannerWirelessQuickConfig(device)) {
                const std::string run = sign_frame_head(device) + "E.SLA" + EOT;
                sign_text_set(b.adaptive, run.c_str());
                sign_text_set(b.betabrite, run.c_str());
                drivers.send_to_banb(device, buffer, 0, 2);
            }
            break;
        case kClearReset:
            // Both families reset through the BetaBrite buffer: "E$" empties
            // the memory configuration.
            b.betabrite[0] = '\0';
            sign_frame_append_head(b.betabrite, device);
            sign_text_append(b.betabrite, "E$");
            sign_text_append_char(b.betabrite, EOT);
            drivers.send_to_banb(device, b.betabrite, 0, 1);
            break;
    }
}

}  // namespace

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
            if (!port_write(device, device->kind == kinds::alpha_clock ? nul : sync, 5,
                            "sync report error"))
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

void adaptive_sign_record(_hardware* device, const SignRecordText& record) {
    log_printf(3, 1, "", "New message '%s'", record.kind_code);
    if (record.flags != 0x08)
        device_drivers().send_to_banb(device, record.message, record.slot, record.flags);
    adaptive_frames(device, record.sequence, record.flags, record.sound);
}

void alpha_sign_clear(_hardware* device, SignClearStep step) {
    adaptive_clear(device, step, sign_text_buffers().adaptive);
}

void betabrite_sign_clear(_hardware* device, SignClearStep step) {
    adaptive_clear(device, step, sign_text_buffers().betabrite);
}
