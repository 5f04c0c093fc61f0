// Registration of the device drivers (see drivers.h).
#include "devices/drivers/drivers.h"

#include "devices/drivers/device_files.h"
#include "devices/drivers/players.h"
#include "engine/device_drivers.h"
#include "engine/transmitter_paging.h"

namespace {

void write_device_state(int state) {
    HardwareWriteDeviceState(state);
}

// The POCSAG encoder's status query after its port opened; the query flag
// asks for the encoder's answer in the log.
int pocsag_initialize(_hardware* device, int query, int) {
    return POCSAGInitialize(device, query);
}

}  // namespace

void devices_register_drivers() {
    DeviceDrivers d{};
    d.find_vlc_player = HardwareFindVLCPlayer;
    d.find_gstreamer = HardwareFindGStreamer;
    d.find_mplayer = HardwareFindMPlayer;
    d.find_electron_kiosk = HardwareFindElectronKiosk;
    d.find_windows_media_player = HardwareFindWindowsMediaPlayer;
    d.find_vnc_viewer = HardwareFindVNCViewer;
    d.find_powerpoint_viewer = HardwareFindPowerPointViewer;
    d.write_device_state = write_device_state;
    d.device_status_publish = HardwareDeviceStatusPublish;
    d.pocsag_initialize = pocsag_initialize;
    device_drivers_register(d);
}
