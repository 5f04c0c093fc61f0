// Which hardware records become devices of this node, and how they are named;
// the small services that mark and describe the devices of the list.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The state-changed flag and the
// multicast counter are process-wide plain globals without a lock. The two skip
// switches, read once, are atomics.
#pragma once

struct _hardware;

// Builds the device of the current hardware record when its kind's rules
// say this node serves it (see device_list_build.cpp for the groups), linked
// behind `previous` (placement as load_hardware takes it). The new device,
// null when none was built, or `previous` for an EA-CAP input record.
_hardware* banner_init_hardware(_hardware* previous, int mode, int placement);

// The node name of a device being built or synchronised: padded with blanks
// to 15 characters for a forked kind; a name equal to the system record's
// node name becomes "server__bclient". The first and last arguments are not
// used. `node_name` is a 16-byte field.
void BannerSetDeviceNode(int winclient, char* node_name, int kind, long record_number);
// Marks the device for re-display; a sign whose family delays its updates
// (SignFamily::update_delay) also gets its next check time now plus that
// delay, unless a re-display is already pending (the first change's time
// stays); its check time is returned (else 0).
long BannerSetDeviceUpdate(_hardware* device);
// The device-state-changed flag, set here and read and cleared by the
// server's command loop.
void BannerSetStateChanged();
int banner_device_state_changed();
void banner_device_state_changed_clear();
// 1 when the current hardware record is an emulated or test device that the
// configuration says to skip (its argument is not used).
int BannerCheckSkipDeviceEmulateOrTest(const char* device_id);
// The multicast address of a Lumicaster device from the counter that starts
// at the system record's four base bytes. 1 when refresh is 1 and the base
// changed since it was last taken, else 0.
int banner_check_server_address(_hardware* device, int refresh);
// Forgets the skip switches and the multicast counter, as a new process
// starts: the next use reads and takes them again (tests).
void banner_device_build_forget();
// Lumicaster input names: with load the names are taken from the player's
// input record (kind "40", its device id, input id "0"; emptied when there is
// none) and -1 is returned; without, the first slot showing them, -1 when
// none. -1 for other kinds.
int banner_lumicaster_input_names(_hardware* device, int* slot, int load);
// A pushed-inbox page's refresh from its owner's staff record: the last
// refresh becomes now (the staff record's interval is not read in this build).
void PushInboxSetRefresh(_hardware* device);
// The external-player look-ups kept in every device record: the player's
// code, 0 when absent.
int UseVLCPlayer();
int TotemPlayer();
int ElectronKioskPlayer();
int MPlayerPlayer();

// Logs a description of the device, or of every device when null.
void DisplayHardwareInformation(_hardware* device);
