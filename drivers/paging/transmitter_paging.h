// The paging transmitters' driver: the page call that the paging command "VP"
// makes through the driver table (banner_send_page), its report, the
// take-over of the next queued page, and the framed TNPP and POCSAG helpers
// (the POCSAG status query is the table's set-up entry of the encoder).
//
// A page call holds the transmitter's port from its start to its end and
// blocks the node loop meanwhile: one TAP log-on or TNPP link carries every
// page queued for this node while it lasts. Banner thread only (the reply
// waits use the thread's one global time-out).
#pragma once

#include <cstdint>

struct _hardware;

// Sends the page, and every further page queued for this node while the
// transmitter's link stands, through a paging transmitter of this node
// : 0 sent, 1 failed, 2 the TAP terminal refused it
// (NAK) to the last try.
int banner_send_page(_hardware* transmitter, const char* text, const char* pin,
                     const char* from_pin, const char* pager_id, long pager_kind, int limit,
                     long rate, int function, int zone, int message_type, long hardware_record);

// Logs a page's outcome. Results 1, 2 and 3 are errors ("PAGE ERROR"); 1
// also raises the device's system alert and closes and reopens its port. Any
// other result is "PAGE OK" and clears the alert. `unused` is kept for callers.
void BannerReportPageResult(_hardware* device, int result, int unused, const char* pin,
                            const char* pager_id, const char* text, const char* from_pin);

// 1 when the work queue holds a further "VP" for this node's banner process
// that goes through the transmitter given (its port and record); the record
// found is then the current work-queue record. A record reached that is
// anything else (a page for another transmitter among them) is kept for the
// node loop to carry out next. The key selected before is selected again.
int BannerNextPageQueued(const _hardware* transmitter);

// Reads and discards what waits on the device's port: the bytes discarded.
// A read error closes and reopens the port. A closed port has nothing waiting.
int flush_input_port(_hardware* device);

// The POCSAG encoder's status query: the pages waiting in its queue, or -1.
// With log_flag the encoder's answer is logged.
int POCSAGInitialize(_hardware* device, int log_flag);
// The queue field of a status answer that starts at its SOH ACK or SOH NAK.
int POCSAGQueueCount(_hardware* device, const char* reply);

// CRC-16/ARC of the bytes with its two bytes swapped: the high byte of the
// answer is the CRC's low byte, which TNPP sends first.
std::uint16_t tnpp_crc16(const unsigned char* data, int length);

// The answer to a TNPP terminal's link-status packet read on a link kept open
// between page calls (the driver table's tnpp_link_status): an empty packet
// (SOH ...) gets an ACK, an enquiry (ENQ) an EOT; any other packet is logged
// and not answered.
void tnpp_link_status(_hardware* transmitter, const char* received, int count);

// The comm number of this node's first dial-out device (the system's node
// also takes one of "server__bclient"); -1 when none.
int BannerDialOutPort(const char* node_name);
// Hands a failed TNPP page to the dial-out paging hook when its pager can be
// dialled.
void BannerDialOutPageFallback(long hardware_record, const char* pin, const char* pager_id,
                               const char* text, int size, int limit);

// Tests: the once-read options are read again and TAP logging is verbose
// again, as after the engine's start.
void transmitter_paging_reset();
