// The connection state of a device as the server sees it: closing a port,
// reporting connected and disconnected, raising and clearing system alerts.
#pragma once

struct _hardware;

// Closes the device's socket or serial port and marks it closed; logs when
// `log` is set and reports the disconnection to the server when `report` is.
int HardwareDisablePort(_hardware* device, int log, int report);

// Queues the connection-state report "us" when a reportable device's state
// changes: 1 connected (code 5, or an open port), else 2 disconnected. 1 when
// a report was queued, else 0.
int HardwareUpdateDeviceStatus(_hardware* device, int code);
// Raises the device's system alert ("sA" with its kind's alert name), once
// until it is cleared and at most once per configured interval. 1 when an
// alert was queued.
int HardwareReportSystemAlerts(_hardware* device);
// Clears the device's alert state so that the next failure alerts again.
int HardwareClearSystemAlert(_hardware* device);
// The alert name of a device kind; null for a kind without one.
const char* HardwareSystemAlertName(int kind);
// 1 when the device has a port number above 0 and no IP address.
int HardwareDeviceIsLocalPort(const _hardware* device);
// A one-line description of the device for log lines.
const char* HardwareReportPort(_hardware* device);

// Reads from the descriptor into `output` (kept NUL-terminated) until one of
// the expected texts has arrived (the second may be null) or `seconds` have
// passed on the clock. The characters read when a text came, else 0 (-1 when
// the descriptor failed). A stop request of the banner thread ends the thread.
int HardwareWaitFor(int handle, _hardware* device, const char* expected, const char* expected2,
                    char* output, int size, int seconds);
