// Stopping a message on the database node: its record is ended or deleted,
// every display slot that shows it is cleared and its device marked for
// re-display, its fifo entries go, each slot it freed takes back a message
// that waits in its device's fifo (device_fifo.h), and the side systems that
// may still act for it are told. Also the routines that end a message record, the
// replacement of an updateable message's earlier launch and the refresh of
// the operator consoles.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The remote appliance counter and the
// hot-key value are process-wide plain globals without a lock.
#pragma once

#include <string>

struct _hardware;

// The number of displayed-response records this stop deleted (0 or 1 as a
// rule). The message is named by the override (above 0), else the record
// number (above 0), else the record of the device's slot or fifo entry.
// When its record cannot be read for a remove or an end, the stop still
// clears it by number from every slot and fifo, and leaves alone the message
// that is current instead (nothing of it deleted, ended or stopped).
int stop_message(long record_number, _hardware* device, int slot, int fifo_position, int remove,
                 int update_type, long override_record);
// Seconds the replaced launch had run, 0 when nothing was replaced.
long check_stop_updateable_message();
// 2 for a sent instance ("ZX"), else 1; the record is not written.
int banner_mark_message_inactive(int restart);
// Stamps the stop time (0 for "SC") and rewrites the record.
void banner_stamp_message_stop();
void banner_end_message_record(int update_type);
void BannerUpdateOperatorConsoles(_hardware* device);

// The next remote-appliance file number (0 to 39 in turn); tests reset it.
int banner_remote_appliance_counter();
void banner_message_stop_reset();
// The CAP event text file of a launched message ("/tmp/cap<company>.<record>.
// <launch stamp>.txt" under the path root), or empty when the company name or
// the stamp would not be one path component.
std::string cap_event_file_path(long record, const std::string& launched);
// Removes a message from every device's fifo (by its record or linked
// record), every entry of it that a fifo holds; the first device reached also ends the message record, or deletes
// a displayed response with the response flag. 1 when a record was deleted.
int fifo_delete(long record_number, int response_flag, int update_type);
