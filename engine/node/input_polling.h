// Device input polling of the node loop: each pass reads what the node's
// input devices reported since the last pass and forwards each reading to
// the server as a queued work-queue command ("WB" input blocks, "RS" serial
// texts, "en", "sh", "SM", "cu"). Contact modules are polled here; every
// other input comes through the device input reader.
//
// Threads: the banner thread only (the node loop's passes).
#pragma once

struct _hardware;

// The contact polling of one pass (only once the hardware sync enabled it).
void banner_poll_contacts();
// The input reader loop of one pass, then the receivers' pacing.
void banner_poll_inputs(int quick);
// Queues one input command for the device's record number: the payload
// (length bytes) goes into the pending text; binary keeps every byte. 0
// queued; 1 not queued now: the input is kept and queued, before any newer
// one, by a later call or pass (a bounded number of them; past it refused).
int banner_queue_input(int command, long record_number, const void* payload, int length);
// The 60-byte "WB" input block of a contact (kind byte 5: 4 contact, 1
// closure or relay; status byte 6; state byte 14).
void input_block(unsigned char block[60], int source, int status, int state);
