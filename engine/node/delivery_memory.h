// What the node remembers of the work-queue records it has acted on lately.
//
// The server removes a delivered record only when the node's next request
// shows that the reply arrived. A server killed in between, or a connection
// lost, hands the same record out again after the reconnect. The node keeps
// the identity of the last records it took (their record number with the
// queue's own time stamp, command code and text, which no reconnect changes)
// and skips a repeat, so an alert is acted on exactly once.
#pragma once

struct _wtc;

// True when the record (delivered as record number recno) was taken before;
// otherwise it is remembered and false is returned. Records without a queue
// record number (recno <= 0: the sync's records) and keep-alives ("BK") are
// never taken as repeats.
bool delivery_repeat(long recno, const _wtc& record);
// Forgets the record taken (found by the fields that a second delivery
// repeats): one the node could not carry out is carried out when the server
// hands it out again.
void delivery_forget(const _wtc& record);
// Forgets every record (tests; a node that starts again).
void delivery_memory_reset();
