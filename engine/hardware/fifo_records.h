// The fifo mode's queue-table records (USE_FIFO): the entries that a device's
// fifo in memory cannot hold go to the queue table, keyed by the system code,
// the device's record number and a time stamp, and a restarted engine counts
// them back. The fifo itself is in device_fifo.h.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. They work on the queue table's
// process-wide record buffer without a lock.
#pragma once

struct _fifo;
struct _hardware;

// The queue-table key of a device's records: system code and the device's
// record number; `time` the time stamp to start from (blank: the first).
void fifo_record_key(_fifo* f, const _hardware* device, const char* time);
// Whether the queue-table record belongs to the device.
bool fifo_record_of_device(const _fifo* f, const _hardware* device);
// In the fifo mode: removes the device's queue-table records of the message
// (record 0: every record of the device) and returns how many; 0 otherwise.
int banner_check_remove_fifo_records(_hardware* device, long record_number);
// The number of the device's records in the queue table (fifo mode on, on
// the database node), so that a restarted engine takes them back; when a
// read failed on the way, kFifoRecordsUnknown.
int banner_count_fifo_records(const _hardware* device);
// The count of a device whose records could not all be read: high enough
// that the fifo goes on looking on disk for as long as it finds any.
constexpr int kFifoRecordsUnknown = 1 << 30;
