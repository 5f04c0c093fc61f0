// Connection and first-packet handshake, client and server halves.
//
// Threads: the thread that runs the link: the banner thread in tgsign, serve's
// loop thread for the server half, the main thread of a tgserver command. The
// node name to use and the remembered node name are process-wide plain globals
// without a lock.
#pragma once

extern char talvik_use_node_name[81];

int talvik_client_connect(int argc, const char* const* argv);
void talvik_client_disconnect();
int talvik_format_name_and_ip(char* output, int size, const char* node_name);
// The server's first packet: a suite server sends it as soon as it has taken
// the connection, so it is waited for at most this long (or the link's own
// time-out, when that is shorter); the link's time-out, minutes long, holds
// for the packets after it. A peer silent for longer is some other service
// on that port (a web server waits for the client to speak), or a server
// that hangs.
inline constexpr int kFirstPacketTimeoutSeconds = 10;
// Tests: the first packet's limit in seconds (0: the link's own time-out).
// A node on a fake clock that its waits move in steps as long as this limit,
// against a server on real time, would time out before any server could
// answer (tests/road). Set while no link runs; kept for the process.
void talvik_set_first_packet_timeout(int seconds);
int talvik_client_recv_first_packet(char* version, int version_size, long* pid, long* wpid,
                                    char* server_time, int time_size);
// system_version_differs: database/system_switches.h.
int talvik_client_send_first_packet(int transfer_mode);
void talvik_client_read_timeouts(char* text, int size);
// Reads the server's sync packet (at most 1,000 bytes) and takes its values:
// 0, or -1 when no packet came or it was not the sync packet.
int talvik_client_recv_sync();
// Whether a received packet is the server's sync packet ("SYNC" first): 0;
// -2 when the server refused the node (the refusal below, its node name
// into refused_node when given, 16 bytes); else -1. Both failures fail the
// link and are logged.
int talvik_client_check_sync(const char* text, int length, char* refused_node = nullptr);
int talvik_server_send_first_packet(const char* version, long pid, long wpid, const char* clock);
// The same, told whether the HTTPS marker file is there (a server that
// greets many nodes looks at the file once a second, not at every greeting).
int talvik_server_send_first_packet_marked(const char* version, long pid, long wpid,
                                           const char* clock, bool https);
// Whether the HTTPS marker file ("/home/tollgar/bin/.lumicaster.https") holds anything.
bool talvik_server_https_marked();
int talvik_server_recv_first_packet(char* text, int size, int* transfer_mode, char* node_name,
                                    char* node_ip, char* user_name);
// Sends the sync packet to the node with the link's time-outs (the
// process's send and receive time-outs); the result of tio_send_packet.
int talvik_server_send_sync(const char* node_name);
// The same with time-outs of the session's own (a server with several sessions).
int talvik_server_send_sync_timeouts(const char* node_name, int send_timeout, int recv_timeout);
// In place of the sync packet, for a node the server does not know:
// "REFUSED UNKNOWNNODE=<name> ". A client that does not know this packet
// takes it as a bad sync packet and closes the link, as it would have done
// when the server closed without a word; this one tells its user why.
int talvik_server_send_refusal(const char* node_name);
inline constexpr const char* kTalvikRefused = "REFUSED";
void system_set_node_name(const char* name);
int system_hostname_from_file(char* output, int size);
// This node's name: the HOSTNAME file or setting (system_hostname_from_file),
// else the host name; blank-padded to output_size with pad. 0 when a name was
// found, else 1.
int system_get_name(char* output, int output_size, char* full_name, int full_size, int pad);
// The host name up to its first dot (the whole name into full_name); 0 or 1 as above.
int system_host_name(char* output, int output_size, char* full_name, int full_size, int pad);
// The local address of the link's socket, as text.
void system_get_local_ip(int ignored1, int ignored2, char* output);
// The server's time zone code from "/home/tollgar/bin/.server.timezone":
// " PDT " or " PST " 8, " CDT " 5, " MDT " 6, any other text 1, a missing or
// empty file 0.
int system_server_timezone_code();

// The software version of this client.
inline constexpr const char* kTalvikSoftwareVersion = "05.00.32";
