// The rest of the server's side of client nodes: the device processes the
// server starts itself, the sound-meter requests, the alert for a client that
// stopped answering and the lost-connection notices, the routing of a user's
// desktop-sign deliveries to the signs at one address, the dial-out device
// look-up and the forked processes' announcement ("fs").
//
// Threads: the thread of tgserver-engine that runs the server command
// engine; the device list and the table buffers are used without a lock.
#pragma once

struct _hardware;

// The command loop's lost-connection quiet time (dtsec): while it lies in the
// future a node's reported lost connection launches no notice. 0 at start, so
// the first loss is reported.
extern long client_lost_connection_quiet_until;

// Starts the device process of a hardware record on the server (the current
// hardware record), as an argument vector.
void BannerRunDevice(const char* extra, long record);
// Sends a sound-meter request ("SD") to the given sound meter, or to every
// active one when null.
void BannerSyncSoundMeters(_hardware* device);
// The alert for a client that stopped answering, or (left) that closed its
// connection itself: the alert is the same, the log line says which.
void BannerLostClientConnection(_hardware* device, int force, bool left = false);
// The node synced again: each running lost-client alert about it (its text
// the notice made for the node) is ended as `tgserver stop` ends one ("TT"),
// and first taken out of the node's own signs, which the sync writes anew.
// The number of alerts ended.
int BannerEndLostClientConnection(const char* node_name);
// Puts the value in place of the variable name in the current message's
// four texts; 1 when the name was found in its first text.
int BannerSubstituteTextVariable(const char* value, const char* name);
// Shows on `device` what the PIN's own desktop signs show. 0.
int banner_sync_alternate_route_messages(_hardware* device, const char* pin);
// 315 when a dial-out device of the port, node, address and IP port exists,
// else -1.
int BannerFindDialOutDevice(int comm_port, const char* node_name, const char* ip,
                            const char* ip_port);

// Adds (1) or removes (0) the routing of a user's desktop-sign deliveries to
// the desktop signs at one address. Null IP or PIN: taken from the request's
// text (" IP=", " PIN=").
void execute_route_vantrel(int add, const char* ip, const char* pin);
// "fs": a forked device process of the server announced itself.
void execute_forked_process_in_sync();
int forked_process_in_sync_row(int argument);

// The lost-connection notice of a node that had lost its server connection
// ("SY" with a positive update time): launched for its first device.
void client_sync_launch_lost_connection(const char* node_name);
// With LOST_CONNECTION_NOTIFY on: the first sign of each sign class of the
// node gets the "CLIENT LOST SERVER CONNECTION" text ("CS"); the number sent.
// `recipient` is the notice's recipient noted by the lost-connection launch.
int client_sync_notify_lost_connection(const char* node_name, const char* recipient);

// TGBANNER_ROUTE_VANTRELS_BASED_ON_WINDOWS_NAME (default 0), read on first use:
// a desktop's Windows user name routes that user's deliveries only when set.
int client_route_by_windows_name();
// Forgets the keys read on first use and the quiet time (tests).
void client_routing_reset();
