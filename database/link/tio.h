// What the table layer needs of the protocol link: the link mode, the request
// and its reply, and the link-failed flag.
//
// Threads: the thread that runs the link; the link mode, the request and the
// failed flag it declares are thread-local.
#pragma once

// 0 no link (tables take their local path), 1 serial link, 2 socket client.
// It belongs to the thread that runs the link (the banner thread).
extern thread_local int talvik_link_mode;
// 1 when a table call of this thread must go to the server: this thread runs
// a link, or another thread of the process owns the client's link (the call
// is then refused as a link failure, never answered by the local engine).
int tio_link_remote();
// A second remote mode that nothing switches on; tables answer pos from
// db_cached_pos while it is set.
extern int talvik_second_remote_mode;

// Sends one table request: 0 sent, -1 failed.
int tio_issue(int key, int database, int command, void* record, long record_number, int size);
// Reads the reply: its result, or -1 on a link failure; the currency, when a
// pointer is given, receives the reply's current record number.
int tio_recv_result(int* currency, void* buffer, int size);
// 1 after a protocol error until the next connect or disconnect.
int tio_link_failed();
// Hands the link's services (link-failed flag, protocol send, socket debug,
// the head's PID texts, waiting bytes) to the foundation's port layer, which
// cannot call upwards. Called by every connect; harmless to repeat.
void link_register_port_services();
// Remembered current-record state of a table in the second remote mode.
int db_cached_pos(int database);
// Next byte from the server socket: not negative when delivered, -1 on failure.
int _tio_read(unsigned char* out);
