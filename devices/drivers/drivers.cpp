// Registration of the device drivers (see drivers.h).
#include "devices/drivers/drivers.h"

#include "devices/drivers/device_files.h"
#include "devices/drivers/players.h"
#include "engine/device_drivers.h"

namespace {

void write_device_state(int state) {
    HardwareWriteDeviceState(state);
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
    device_drivers_register(d);
}
