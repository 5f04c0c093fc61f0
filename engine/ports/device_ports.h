// Opening device ports by kind, pacing the writes to slow serial devices, the
// byte-wise port routines and the refresh of the signs' run sequences.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. Ports are opened into the device
// list, without a lock.
#pragma once

struct _hardware;

// Marks the device busy for `count` bytes at its rate, plus `extra_ms`
// milliseconds (-1: none).
void device_set_wait(_hardware* device, int count, int extra_ms);
// Waits until the device is no longer busy (at most 20 s a call); with
// `test` set returns 1 instead of waiting while it is busy. Else 0.
int device_wait(_hardware* device, int test);
// Writes one byte; 0xFD and 0xFE are pauses of 140 and 400 ms (results -3
// and -2). Returns the byte.
int send_com(_hardware* device, int byte);
// Reads one byte: the byte, 0 when nothing was waiting, negative on an error.
int read_com(_hardware* device);

// Opens the device's port by its kind (callers pass 1 as the flag): the
// handle (0 or above) when open, -1 otherwise. The desktop's own virtual
// devices have nothing to open: their windows are shown instead.
int BannerOpenPort(_hardware* device, int flag);
// While one lives, a port that opens leaves its device's system alert
// standing: the walk over closed ports opens a failed line this way, shows its
// device again what it missed and clears the alert only when that went well,
// so a line that opens but takes nothing (it stalls, its sign is silent)
// stays in trouble instead of going in and out of it at every try. They nest.
class PortAlertKept {
  public:
    PortAlertKept();
    ~PortAlertKept();
    PortAlertKept(const PortAlertKept&) = delete;
    PortAlertKept& operator=(const PortAlertKept&) = delete;
};
// Whether a PortAlertKept lives (the port openings of the connect ask).
bool banner_port_alert_kept();
// Opens a port for one command of a display driver: a temporary device of
// the kind on the comm port at the baud rate and parity index. The handle,
// which the caller closes (a copy of the line's descriptor when a listed
// device holds the port), or a negative value.
int BannerOpenTemporaryPort(int kind, int port_number, int baud_rate, int parity);
// The mode text a serial port of the device's kind is set to ("baud=%d
// parity=N data=8 stop=1", the speed to be filled in); null when the port is
// left as it is.
const char* device_serial_mode_text(const _hardware* device);
// The connect and the shared ports of networked units: BannerConnectIPDevice
// and BannerShareOpenPort (contact_outputs.h).
// 38400, 19200, 4800, 2400, 1200, 300 for the speed codes 1, 2, 4, 5, 6, 7;
// 9600 for any other.
int BannerSpeedCodeBaud(int speed_code);

// Sends the run sequence again to the devices marked for update (the given
// device, or every device of the list). 0.
int update_seq_numbers(_hardware* device);
// The pause between closing and reopening a port (1100 ms; a stop request
// cuts it short and ends the banner thread).
void banner_short_sleep();
