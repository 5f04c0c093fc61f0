// Packet framing of the server link and the byte reader under it.
//
// A packet is [flag][%04d length][data][%06d checksum]: bit 0 of the flag marks
// the last packet of a message; the checksum is the sum of the data bytes.
//
// Threads: the thread that runs the link (the banner thread in tgsign, serve's
// loop thread). The link-failed flag, the descriptors, the output capture and
// the byte reader are thread-local, so each thread has a link of its own.
#pragma once

struct _hardware;

// Largest data a packet carries: the length field holds 4 digits and the
// checksum 6, and 3921 bytes of 255 still sum below 1,000,000.
inline constexpr int kTioPacketDataMax = 3921;
// Receive buffer of the byte reader.
inline constexpr int kTioReadBufferSize = 65000;

// The packet length (11 + n), or -1 on failure or while the link is failed.
int tio_send_packet(const char* data, int length, int flag);
// Splits a message into packets of at most kTioPacketDataMax bytes, the last
// one flagged, written at once (packet by packet, each acknowledged, on the
// serial link); an empty message sends nothing. 0 sent, -1 failed.
int tio_send_message(const char* data, int length);
// Data bytes stored, or -1; *last receives bit 0 of the flag.
int tio_recv_packet(char* buffer, int size, int* last);
// Next byte of the link 0..255, or -1.
int tio_next_byte();
void tio_set_link_failed();
void tio_clear_link_failed();
// Empties the byte reader (connect does, so no stale byte of an old link is read).
void tio_reader_reset();
int tio_link_failed();
int port_bytes_ready(_hardware* device, int handle);
// Waits for the handle to become readable, at most the seconds (negative: no
// limit), taking the thread's stop with it. 1 readable, 0 the time passed,
// -1 for a negative handle, a failed wait, a stop or a socket reported
// readable with no byte waiting (the peer closed it).
int tio_wait_for_input(int handle, int seconds);
// The socket-debug switch (TG_WINDOWS_SOCKET_DEBUG).
int tio_socket_debug_enabled();
// The current head's PID and WPID texts; 0 when there is no head.
int talvik_head_pid_texts(const char** pid, const char** wpid);
