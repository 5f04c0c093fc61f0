// The paging command "VP": a page for the virtual pager or a paging
// transmitter of this node.
#pragma once

struct _hardware;

// Outcomes of the command.
inline constexpr int kPageVirtual = 0;  // the virtual pager was shown: the call ends
inline constexpr int kPageHandled = 1;

int banner_paging_command();

// The first device of the list on that port and record number, of that node
// and of a paging transmitter kind; null when none fits.
_hardware* BannerFindTransmitter(const char* node_name, int port, long record_number);
// Sends the page, and every further page queued for this node while the
// transmitter's link stands, through a paging transmitter of this node
// (transmitter_paging.cpp): 0 sent, 1 failed, 2 the TAP terminal refused it
// (NAK) to the last try.
int banner_send_page(_hardware* transmitter, const char* text, const char* pin,
                     const char* from_pin, const char* pager_id, long pager_kind, int limit,
                     long rate, int function, int zone, int message_type, long hardware_record);
