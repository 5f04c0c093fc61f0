// Temporary stand-ins for the small follow-ups of a hardware change that the
// hardware executors call and that come with later work: the ADC device
// export, the BACnet server start, the Alcatraz device list, the extension
// monitor and the intercom entries' refresh. Each records its call so that
// tests see it made; each goes when the module that builds it lands.
#pragma once

#include <string>
#include <vector>

struct _hardware;

struct PendingIss47b {
    std::vector<std::string> calls;  // "<routine>" per call, in order
};
PendingIss47b& pending_iss47b();
void pending_iss47b_reset();

void BannerExportAdcDevices();
void BannerBacnetNewServer();
void BannerWriteAlcatrazDevices();
void BannerMonitorExtensionsChanged(_hardware* device);
void IntercomCheckUpdate();
