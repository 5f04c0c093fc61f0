// Delivery of texts to the desktop's own virtual device and to the serial
// sign families the engine drives itself; the node's sync request; the
// lost-connection display; message numbers.
#pragma once

struct _hardware;

// Flags of the delivery routines.
inline constexpr int kDeliverMessage = 4;        // text whose first character is a kind letter
inline constexpr int kDeliverSequence = 8;       // run-sequence text
inline constexpr int kDeliverDirect = 16;        // camera or direct text
inline constexpr int kDeliverPhoenixSlots = 32;  // Phoenix sequence with slot letters
inline constexpr int kDeliverLostTicker = 260;   // lost-connection text of a ticker display

int send_to_virtual_device(_hardware* device, const char* text, int slot, int flags);
void send_to_banb_device(_hardware* device, const char* text, int slot, int flags);
void send_to_phoenix_device(_hardware* device, const char* text, int slot, int flags);
void send_to_banc_device(_hardware* device);
