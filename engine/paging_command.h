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
_hardware* banner_find_transmitter(const char* node_name, int port, long record_number);
// Sends one page through the transmitter. This client carries no
// transmitter driver: the page is logged and 0 returned.
int banner_send_page(_hardware* transmitter, const char* message, const char* pager_id,
                     const char* from_pin, const char* guon_table, long pid_or_pin,
                     int expect_return, long priority, int sound, int zone, int message_type,
                     long hardware_record);
