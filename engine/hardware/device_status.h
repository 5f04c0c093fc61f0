// The connection state of a device as the server sees it: closing a port,
// reporting connected and disconnected, raising and clearing system alerts.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The report interval is a
// process-wide plain global without a lock.
#pragma once

#include <vector>

#include "engine/state/device_drivers.h"

struct _hardware;

// Closes the device's socket or serial port and marks it closed; logs when
// `log` is set and reports the disconnection to the server when `report` is.
int HardwareDisablePort(_hardware* device, int log, int report);

// Queues the connection-state report "us" when a reportable device's state
// changes: 1 connected (code 5, or an open port), else 2 disconnected. A
// local serial device that never answered is not reported disconnected
// unless it was reported connected. 1 when a report was queued, else 0.
int HardwareUpdateDeviceStatus(_hardware* device, int code);
// Raises the device's system alert ("sA" with its kind's alert name), once
// until it is cleared and at most once per configured interval. 1 when an
// alert was queued.
int HardwareReportSystemAlerts(_hardware* device);
// Queues the system alert `name` for a device (gated as above), or, without a
// device or with its alert already raised, for the telephone extension whose
// list record number is `extension` (above 0). 1 when an alert was queued.
int HardwareSystemAlert(_hardware* device, const char* name, long extension);
// A device whose line failed: its port would not open, its line hung up, a
// write on it stalled, or the device behind it stopped answering. Raises its
// system alert as HardwareReportSystemAlerts does, unless the server already
// shows the device in trouble (its alert went and was not cleared since, or
// the record it was loaded from says so): a line that stays down raises one
// alert however often the walk over closed ports tries it, where a local
// serial device that never answered would otherwise alert at every try. A
// device that stands for no stored record (a temporary one) or whose kind
// has no alert raises nothing. 1 when an alert was queued. Every call counts
// in hardware_trouble_reports.
int HardwareReportLineDown(_hardware* device);
// How many times a device was reported in trouble so far (system alerts
// asked for, raised or not): a caller that compares the count before and
// after a piece of work learns whether anything failed on the way.
unsigned long hardware_trouble_reports();
// Clears the device's alert state so that the next failure alerts again.
// When the server shows the device in trouble (its alert went, or the record
// it was loaded from says so), tells the server it is out of it: "sA" named
// "SYSTEM ALERT CLEAR", once per change.
int HardwareClearSystemAlert(_hardware* device);
// The loader tells the alarm status of the device's record (2: the server
// shows it in trouble), so that its first clear reaches the server even when
// its alert went before this list was built (an earlier run of the node, a
// server that restarted since). A device whose alert this node raised and
// has not cleared stays in trouble whatever its record shows.
void HardwareLoadedAlarmStatus(const _hardware* device, int alarm_status);
// What takes the device out of trouble: its sign family's answer
// (SignFamily::trouble_end), TroubleEnd::by_open for a kind without one.
TroubleEnd HardwareTroubleEnd(const _hardware* device);
// The alert name of a device kind: its sign family's row's
// (SignFamily::system_alert), else its kind class's (KindAlertOf); null for
// a kind without one.
const char* HardwareSystemAlertName(int kind);
// Every alert name a kind may have from its class, once each (the rows
// name alerts of these too: device_drivers.h).
std::vector<const char*> HardwareSystemAlertNames();

// 1 when the device has a port number above 0 and no IP address.
int HardwareDeviceIsLocalPort(const _hardware* device);
// A one-line description of the device for log lines.
const char* HardwareReportPort(_hardware* device);
// The description followed by " errno=N" with the last system error (read
// first), or "errno=N" without a device. Shared buffer: use before the next call.
const char* HardwareErrnoText(_hardware* device);

// Tests: read the alert interval again on the next alert, and forget which
// devices the server shows in trouble.
void hardware_status_reset_options();
// Addresses the next queued commands (wtc_pending_node) to the banner program
// of the node that keeps the tables: the system record's node name.
void banner_address_to_database_node();
