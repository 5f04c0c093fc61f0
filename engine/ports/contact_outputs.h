// Relay and contact outputs of a node: serial contact and relay boards, the
// Dataprobe iBoot and IPIO units, the AND IP contact output, Avigilon doors,
// Moxa I/O modules and the mobile-radio control; and the network connection
// such a unit is reached over.
//
// Several devices (one per relay or contact) often share one unit, that is
// one IP address, node and port: the first of them, the leader, owns the
// connection and the others (followers) use it. Which output to set, and on
// which connection, is decided here; the serial boards' frames are built here
// too, while the networked units' own commands (Dataprobe, iBoot, Avigilon,
// Moxa) are drivers that the engine calls through its driver table.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The units are reached through the
// device list, without a lock.
#pragma once

struct _hardware;

// 1 when a and b are different devices whose IP addresses hold the same
// text, whose node names are equal and whose port sums are equal; else 0.
int BannerSameEndpoint(const _hardware* a, const _hardware* b);
// mark 1: marks the first device of the endpoint leader and the others
// followers and returns the leader when at least two share it. mark 0:
// resets the marks and the reported connection state of every device of the
// endpoint and closes the device's port when a device of it is open; null.
// A camera gives null without changes.
_hardware* BannerSharedEndpointLeader(_hardware* device, int mark);

// Opens (or completes the pending connect of) a networked relay or contact
// unit and reads its initial state: the handle, or -1. A failed connect is
// reported (alert, disconnected); a connect that succeeded is left to the
// opener to report once the device's set-up went well.
int BannerConnectIPDevice(_hardware* device);
// Lets the device use the open connection of its parent record or of a
// device of the same port: that device's id goes to `device_id`; a socket is
// duplicated for the device, a serial port shared. The handle, or -1.
int BannerShareOpenPort(_hardware* device, char* device_id, int size);

// The output bits of the target's board: bit (address - 1) holds the
// contact state of every output device of the same port and address.
int contact_output_bits(const _hardware* target);
// Carries out the switching request of the work-queue record (its hardware
// record number and requested state): letters "v" and "t" switch.
void BannerContactClosureOutput(const char* letter, int initial);

// An answer of a unit: waits at most first_ms for its first bytes, then
// takes what follows with gaps of at most gap_ms, up to size bytes; the waits
// take the stop. The count (0 when nothing came), -1 on a read error.
int port_read_answer(int handle, char* buffer, int size, int first_ms, int gap_ms);
