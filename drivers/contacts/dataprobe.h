// The Dataprobe units: the iBoot power switch, driven by one HTTP request per
// switching, and the IPIO contact modules (and the iBoot on its binary port),
// driven by 47- or 49-byte binary commands carrying the log-in and a rising
// sequence number that every device of the unit shares.
//
// The engine reaches these only through its driver table (drivers.cpp
// registers them); the frame builders work on plain buffers so that tests can
// check them byte for byte.
#pragma once

struct _hardware;

// The iBoot's HTTP request (state -1 query, 1 on, 0 off): 1 success, -1 failure.
int tgbanner_iboot_http(_hardware* device, int state);
// The request text only (for the debug line and tests); the password is
// replaced by "****" when `masked` is set.
int iboot_request_text(const _hardware* device, int state, int masked, char* out, int size);

// The Dataprobe binary command: the frame length (49 with sub-command 1,
// else 47), bounded by size. The sequence number rises first.
int dataprobe_command_format(_hardware* device, unsigned char* buffer, int size, int command,
                             int sub_command, int outlet, int state);
// The new sequence number: from the first two reply bytes (low byte first,
// when length >= 2), else the device's number plus 1; copied into every
// device of the endpoint.
int dataprobe_sequence_sync(_hardware* device, const unsigned char* reply, int length);
// The greeting of a Dataprobe unit: 0 or -1.
int dataprobe_hello(_hardware* device, int initial);
// The command that sets an outlet of the unit whose connection `port` owns:
// the frame (its length) and the endpoint's sequence moved on past it.
int dataprobe_switch_frame(_hardware* port, unsigned char* buffer, int size, int outlet,
                           int state);
