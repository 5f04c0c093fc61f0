// Serial ports and the port read/write layer.
//
// Ports COM1 to COM8 (index 0 to 7) are terminal devices named by the
// configuration keys COM1_DEVICE ... COM8_DEVICE (defaults /dev/ttyS0 ...
// /dev/ttyS7). A port handle is the open descriptor; it doubles as the
// device's descriptor in the device record. Every port is written alike: a
// write that finds the line full waits on the port's descriptor together with
// the stop request, for its allowance (the time its bytes take at the port's
// speed) plus a second. COM1 and COM2 also carry banner events 4, 5 and 6, 7.
// A device's write that fails is told to the engine (its system alert).
//
// Threads: the banner thread (or the one thread of a server program that drives
// devices). The port table and the send switches are process-wide plain globals
// without a lock; the desktop's serial-port windows see the ports only through
// the port services' reports.
#pragma once

#include <string>

struct _hardware;

// The terminal device a port index stands for (its COMn_DEVICE key, or the default).
std::string commport_device_path(int index);
int commport_open(int index, char* name_output);  // name_output: at least 8 bytes
// Sets the line from a mode definition ("baud=9600 parity=E data=7 stop=2").
// 1 when the line took all of it; 0 for a definition it cannot take, a
// handle that is no open port, or a line that left a setting out (read back
// after the set): that port stays open with what it took, and the error is
// reported as the port's (EINVAL).
int commport_configure(int handle, const wchar_t* mode);
int commport_set_handshake(int handle);
int commport_write(int handle, const char* data, int count);
int commport_read(int handle, char* buffer, int count);
int commport_close(int handle);
int commport_index(int handle);

int SendDataToPort(_hardware* device, int descriptor, int port_number, const char* data, int length,
                   int mode);
int ReadDataFromPort(_hardware* device, char* buffer, int length);

// Set by the paging code around a probe send, so that a failing probe is not logged.
extern int port_send_quiet;
// The link's send alarm; when set, a failed send on the link says so.
extern int port_send_alarm_expired;
