// Which hardware records become devices of this node, and how they are named.
#pragma once

struct _hardware;

// Logs a description of the device, or of every device when null.
void DisplayHardwareInformation(_hardware* device);
