// Stand-ins for the engine's device record (see pending_h8.h).
#include "desktop/pending_h8.h"

#include <cstdio>

// Provided by the engine's device list. The stand-in keeps its own record
// shape behind the engine's opaque type.
namespace {
struct H8Device {
    int sound_option = 0;
    char lines[31][512] = {};
};
}  // namespace

int hardware_sound_option(const _hardware* device) {
    return device ? reinterpret_cast<const H8Device*>(device)->sound_option : 0;
}

const char* hardware_slot_line(const _hardware* device, int line) {
    if (!device || line < 0 || line >= 31) return nullptr;
    return reinterpret_cast<const H8Device*>(device)->lines[line];
}

_hardware* pending_h8_device_new(int sound_option) {
    auto* d = new H8Device;
    d->sound_option = sound_option;
    return reinterpret_cast<_hardware*>(d);
}

void pending_h8_device_set_line(_hardware* device, int line, const char* text) {
    if (!device || line < 0 || line >= 31) return;
    char* out = reinterpret_cast<H8Device*>(device)->lines[line];
    std::snprintf(out, 512, "%s", text);
}

void pending_h8_device_free(_hardware* device) {
    delete reinterpret_cast<H8Device*>(device);
}
