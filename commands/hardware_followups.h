// Follow-ups of a changed device of the hardware table: the set-up scripts
// of modem, Vocera, Inovonics and TOA devices, and the server utility's
// removal of a deleted door controller or secondary server. Every program
// starts in the background from an argument vector, one value per argument
// (a node or company name can never add words or shell syntax).
#pragma once

struct _hardware;

// The server utility program of the suite's bin folder.
inline constexpr const char* kServerUtilityProgram = "/home/tollgar/bin/tgserverutil";

// 1 when the modem set-up script was started (a virtual-modem kind of this
// server's node), else 0.
int hardware_tap_modem_setup(const _hardware* device);
// The Vocera set-up for the current hardware record (not under a company).
void hardware_vocera_setup();
// The utility's "-delete_adc" / "-delete_secondary" for a door controller
// (kind 160) / secondary server (kind 159) with the device's node name.
void hardware_delete_adc(const _hardware* device);
void hardware_delete_secondary(const _hardware* device);
// The TOA configuration reload when the current record is a TOA gateway.
void hardware_toa_reload();
// The Inovonics receiver script when the current record is an EN6080.
void hardware_inovonics_setup();
