// Follow-ups of a changed device of the hardware table: the set-up scripts
// of modem, Vocera, Inovonics and TOA devices, and the server utility's
// removal of a deleted door controller or secondary server, the "HS" notice
// that tells a node about a changed device, and the two system messages an
// Inovonics button receiver needs. Every program starts in the background
// from an argument vector, one value per argument (a node or company name can
// never add words or shell syntax).
#pragma once

struct _hardware;

// One "HS" notice to a node's client about a hardware record: request
// priority 999, zone 0, the flag value (73 new, 72 update, 74 delete, or the
// caller's), the hardware record as the request's record number (the node
// reads it as dwc_parent_recno), `transmitter` as dwc_record_num, the node
// name (16) and the device-kind code (11) in dwc_guon_table; queued from "BB"
// to "BB" with the client's process ids. The current hardware record travels
// in the message buffer. A failed add is logged with the source and line.
// The record number of the current hardware record's transmitter (the
// device whose id its transmitter field names), 0 when none; the current
// record stays current.
long hardware_transmitter_record();
void hardware_queue_hs(long pid, long windows_pid, int flag_value, long hard_record,
                       long transmitter, const char* node_name, const char* kind_code,
                       const char* source_file, long line);
// The "HS" notice for a file-monitor device (kind 137): to the first device
// of the list on the record's node, when its client is active.
void hardware_notify_file_monitor(const _hardware* device, int flag_value);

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
// For an EN6080 receiver (the current record): its script, the directory
// "INOVONICS EN6080" and the messages "BUTTON ALERT" and "BUTTON LOW
// BATTERY" in it, each created only when missing.
void hardware_inovonics_setup();
