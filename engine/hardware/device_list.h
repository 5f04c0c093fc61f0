// Services over the engine's device list: finding devices by record number,
// id or kind, taking one device out, module groups, and who this node is.
// The list itself and its records are in hardware_list.h.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The device list they walk is the
// engine's process-wide list, without a lock.
#pragma once

struct _hardware;

// The device with that hardware record number; null for 0 or less and when
// none has it.
_hardware* GetHardwareRecord(long record_number);
// The last device of the list; null when the list is empty.
_hardware* GetHardwareLastRecord();
// The first device whose 31-character device id equals `device_id` exactly.
_hardware* BannerFindDeviceById(const char* device_id);
// Unlinks the first device of the list that matches `device` (match 0: the
// same hardware record number; 1: the same device id; other values match
// nothing), releases the buffers it owns and returns the device that
// followed it (null when it was the last or nothing matched). With `log`
// set logs the removal. The record itself stays readable until the list is
// freed (callers read its kind after the call).
_hardware* delete_hardware(_hardware* device, int log, int match);
// Record number of the first device of that kind that is not
// decommissioned; 0 when none.
long BannerFindDeviceOfKind(int kind);
// Mode 0 releases the module group of the device; mode 1 makes the first
// member of its group the head and returns it when the group has at least
// two members, else null.
_hardware* banner_group_reset(_hardware* device, int mode);
// 1 when this engine runs as the server's own node ("server__bclient") or
// as a forked device process, else 0.
int banner_check_is_server();
// 1 when the device's owning client is running (see the device fields).
int banner_check_client_active(_hardware* device);

// 1 when two different devices name the same port, so that one connection
// serves both: two serial devices of this node on the same comm port, or two
// networked devices of one node with the same address and the same TCP port
// (the sum of port number and IP port). A serial device and a networked one
// never share, nor does a voice device (its comm port is a telephony
// channel), a device reached through another (route 1 to 5) or a display
// without a port (port 999).
int banner_same_port(const _hardware* a, const _hardware* b);
// The open device of the list that shares the device's port
// (banner_same_port): the device whose record number is the device's
// reference number (when above 0) first, else the first of the list.
// Decommissioned devices and the device itself do not count. Null when none.
_hardware* banner_shared_port_device(const _hardware* device);
// The same look-up for the device loader: that device's speed value and its
// id (copied into the output), or -1 when none.
int banner_find_shared_port(const _hardware* device, char* device_id, int size);
// One run that builds the device list (the engine's start loads every
// hardware record in turn). While one is alive, devices are only added, each
// closed, and no port opens, so the devices a shared-port look-up can find
// are among those open when the run began: the look-up goes through those
// instead of the whole list. Without it each device loaded walked the list,
// some seconds at 10,000 devices, growing with their square. Not nested; on
// the engine's thread, like the list.
class DeviceListLoadRun {
  public:
    DeviceListLoadRun();
    ~DeviceListLoadRun();
    DeviceListLoadRun(const DeviceListLoadRun&) = delete;
    DeviceListLoadRun& operator=(const DeviceListLoadRun&) = delete;
};
// For a paging transmitter: 1 when a dial-out modem of the same node uses the
// same comm port.
int banner_shared_paging_port(const _hardware* device);
// 1 when a device of that node is a ticker display, virtual sign, media player
// or browser-sign ticker.
int BannerNodeHasTickerDevice(const char* node_name);
// 1 when two different devices sit on one module: the same non-empty IP
// address, node name and sum of port number and IP port.
int banner_same_module(const _hardware* device, const _hardware* other);
