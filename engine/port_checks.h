// Device checks at the end of a node-loop pass: devices whose port is closed
// (a failed open, or a port a driver disabled after a failure) are opened
// again once a minute, so a device that comes back is used again without a
// command; a reopened display asks the server for its messages again.
#pragma once

// Called after each pass of the node loop with the pass's status: runs the
// checks when the pass found nothing to do (status 0), after 160 busy
// passes, or on every pass while the engine serves one synced device record.
void banner_periodic_device_checks(int pass_status);

// The retry walk over closed ports, due once a minute on the engine clock:
// it starts at the device after the one where the last walk stopped and
// stops at the first device whose reopening fails.
void banner_retry_closed_ports();

// Tests: the next walk is due at once and starts at the head of the list.
void port_checks_reset();
