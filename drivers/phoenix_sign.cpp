// The Phoenix sign writer and display rows (see phoenix_sign.h).
//
// A sequence names its slots by letters from 'B'; a letter that names no
// slot of the sign is logged and passed over, never used as an index.
#include "drivers/phoenix_sign.h"

#include <cstring>
#include <string>

#include "drivers/sign_delivery.h"
#include "engine/hardware/hardware_list.h"
#include "engine/display/display_command.h"
#include "engine/ports/device_ports.h"
#include "engine/state/device_drivers.h"
#include "engine/text/sign_buffers.h"
#include "foundation/log.h"
#include "foundation/strings.h"

using namespace signdelivery;

void send_to_phoenix_device(_hardware* device, const char* text, int slot, int flags) {
    if (!device || !text || !text[0]) return;
    // The address step of the Adaptive frames: a Phoenix frame (no STX at
    // byte 4, a kind outside the Adaptive range) keeps its bytes.
    std::string framed(text);
    check_frame_address(device, framed.data());
    text = framed.c_str();
    const int length = int(std::strlen(text));
    if (length > kTextMax) {
        log_printf(3, 1, "", "send_to_phoenix_device() length to big (%d)", length);
        return;
    }
    if (!own_device(device)) {
        if (length >= kTextMax)
            log_printf(3, 1, "", "---> ERROR to many characters in send_to_phoenix_device %d",
                       length);
        else
            forward_to_owner(device, text, slot, flags);
        return;
    }
    device_wait(device, 0);
    if (device->port_handle < 0) return;
    const std::string lead(15, char(0xAA));
    if (flags & kDeliverDirect) {
        if (port_write(device, lead.data(), 15, "report error"))
            port_write(device, text, length, "report error");
        return;
    }
    if (flags & kDeliverPhoenixSlots) {
        const std::string head = lead + char(0xBB);
        if (!port_write(device, head.data(), int(head.size()), "report error") ||
            !port_write(device, text, length, "report error"))
            return;
        if (!device->lines) {
            log_printf(3, 1, "", "---> ERROR board_messages is NULL");
        } else {
            for (int i = 3; i < length; i += 2) {
                const int slot_index = text[i] - 'B';
                // A letter that names no slot of the device is passed over.
                if (slot_index < 0 || slot_index >= int(device->slot_count)) {
                    log_printf(3, 1, "", "send_to_phoenix_device() slot letter %d ignored",
                               int(text[i]));
                    continue;
                }
                char* line = device->lines->line[slot_index];
                if (line[0]) line[1] = text[i];
                if (!port_write(device, line, int(std::strlen(line)), "report error")) return;
            }
        }
        const char tail[2] = {char(0xBF), char(0xB1)};
        port_write(device, tail, 2, "report error");
        return;
    }
    if (slot >= 0 && slot < int(device->slot_count) && device->lines)
        string_copy_max(device->lines->line[slot], text, HARDWARE_SLOT_LINE_SIZE);
}

// Each model reads its own frames: the 5010 has a buffer of its own.
void phoenix_sign_show(_hardware* device, int slot, int flags, int) {
    device_drivers().send_to_phoenix(device, sign_text_buffers().phoenix, slot, flags);
}

void phoenix5010_sign_show(_hardware* device, int slot, int flags, int) {
    device_drivers().send_to_phoenix(device, sign_text_buffers().phoenix5010, slot, flags);
}

namespace {

// The run sequence frame of a record that carries one: the slot letters of
// the sequence (the whole sequence at once: slot 'B').
void phoenix_frame(_hardware* device, char* sequence, int flags) {
    if (!(flags & 0x0E)) return;
    BannerStripSlotLetters(device, sequence);
    std::string frame;
    frame += char(0xAF);
    frame += 'A';
    const int slots = int(device->slot_count);
    if (sequence[0] && slots > 0) {
        if (flags & 0x02) {
            frame += char(0xA2);
            frame += 'B';
        } else {
            for (int i = 0; i < slots && sequence[i]; ++i) {
                frame += char(0xA2);
                frame += sequence[i];
            }
        }
    }
    device_drivers().send_to_phoenix(device, frame.c_str(), -1, kDeliverPhoenixSlots);
}

void phoenix_clear(_hardware* device, SignClearStep step, char* buffer) {
    switch (step) {
        case kClearMemory:
            device_drivers().send_to_phoenix(device, buffer, 0, 1);
            break;
        case kClearDefaultMessage:
            device_drivers().send_to_phoenix(device, buffer, 0, 2);
            break;
        case kClearReset:
            buffer[0] = '\0';
            break;
        default:
            break;
    }
}

}  // namespace

void phoenix_sign_record(_hardware* device, const SignRecordText& record) {
    log_printf(3, 1, "", "New message '%s'", record.kind_code);
    if (record.flags != 0x08)
        device_drivers().send_to_phoenix(device, record.message, record.slot, record.flags);
    phoenix_frame(device, record.sequence, record.flags);
}

void phoenix_sign_clear(_hardware* device, SignClearStep step) {
    phoenix_clear(device, step, sign_text_buffers().phoenix);
}

void phoenix5010_sign_clear(_hardware* device, SignClearStep step) {
    phoenix_clear(device, step, sign_text_buffers().phoenix5010);
}
