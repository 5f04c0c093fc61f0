// The connection state of a device as the server sees it: closing a port,
// reporting connected and disconnected, raising and clearing system alerts.
#pragma once

struct _hardware;

// Closes the device's socket or serial port and marks it closed; logs when
// `log` is set and reports the disconnection to the server when `report` is.
int HardwareDisablePort(_hardware* device, int log, int report);
