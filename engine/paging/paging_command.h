// The paging command "VP": a page for the virtual pager or a paging
// transmitter of this node.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server (through the drivers it registers).
// It works on the device list and the table buffers without a lock.
#pragma once

struct _hardware;

// Outcomes of the command.
inline constexpr int kPageVirtual = 0;  // the virtual pager was shown: the call ends
inline constexpr int kPageHandled = 1;
// The virtual pager did not take the page (the node is stopping): the call
// ends, and the record is not carried out (the caller lets the node take
// it again when the server hands it out again).
inline constexpr int kPageVirtualNotShown = 2;

int banner_paging_command();

// The first device of the list on that port and record number, of that node
// and of a paging transmitter kind; null when none fits.
_hardware* BannerFindTransmitter(const char* node_name, int port, long record_number);
