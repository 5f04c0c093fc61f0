// Temporary stand-ins for the engine's device record (_hardware), which the
// engine's device list provides: the two fields the bridge reads, and test
// aids that make such a record.
#pragma once

// The device record's fields that the bridge reads (provided by the engine's
// device list): the sound option, and line `line` (0 to 30) of the line table
// of a virtual display device (512 bytes; null when the device has none).
struct _hardware;
int hardware_sound_option(const _hardware* device);
const char* hardware_slot_line(const _hardware* device, int line);

// Test aids: a device record with a sound option and a line table.
_hardware* pending_h8_device_new(int sound_option);
void pending_h8_device_set_line(_hardware* device, int line, const char* text);
void pending_h8_device_free(_hardware* device);
