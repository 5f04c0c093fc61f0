// Device checks at the end of a node-loop pass, for devices whose connections
// need care without any command: the media player's USB camera is checked
// every five minutes, external strobes are reconnected every hour, devices
// whose port is closed (a failed open, or a port a driver disabled after a
// failure) are opened again once a minute, so a device that comes back is
// used again without a command (a reopened display is shown again what it was
// given while its line was down, and asks the server for its messages), the
// link checks of TNPP transmitters are answered, and the
// contact polling is paced.
#pragma once

// Called after each pass of the node loop with the pass's status. The camera
// check, the TNPP link checks and the contact pacing run on every pass; the
// strobe reconnect and the port walk when the pass found nothing to do
// (status 0), after 160 busy passes, or on every pass while the engine serves
// one synced device record.
void banner_periodic_device_checks(int pass_status);

// The camera script "-v4l_check" every 300 seconds while the appliance's
// camera flag file is not empty (never in sync mode); the first sighting of
// the flag only schedules it.
void banner_usb_camera_check();
// Every hour: each external strobe's port is closed and opened again.
void banner_reconnect_strobes();
// With TNPP_ALWAYS_CONNECT 1: what a TNPP transmitter sent between pages is
// read and answered (an empty packet with ACK, a link check ENQ with EOT); a
// read error closes and reopens its port and ends the checks of the pass.
void banner_tnpp_link_checks();

// The retry walk over closed ports, due once a minute on the engine clock:
// it starts at the device after the one where the last walk stopped and
// stops at the first device whose reopening fails.
void banner_retry_closed_ports();

// Tests: the next walk is due at once and starts at the head of the list.
void port_checks_reset();
