// Who this node is and how it reaches the server.
//
// "This node" is always the node name of the work queue (wtc_node_name): the
// name under which the server sends this node its work. The host name may
// differ from it (a desktop the server knows under another name), so nothing
// compares a device's node with the host name.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The node names live in the
// work-queue module's plain globals, without a lock.
#pragma once

// 1 when the node name (blank-padded or not) is this node's name.
int banner_node_is_this_node(const char* node_name);
// Makes the name this node's name (the work queue's and the system's).
void banner_set_this_node_name(const char* name);

// The node's answer to the server's main-or-standby check; 1 when it
// answered a request it found itself.
int banner_server_check_main(int received);
// The server address for the node's URLs and command lines: the last word of
// WINRSH_SERVER, else the system record's node name. (The Windows hosts file
// that made that name resolvable does not exist here: host names resolve
// through the system's own resolver.)
char* BannerConfigureWinrshHost(char* output, int size);
// The server host of "/home/tollgar/bin/.server.dns" (1), else the SERVER
// setting (2); trailing white space removed.
int BannerClientServerName(char* buffer, int size);
// The staff PIN for launches without one: the first manager ("MGR") of this
// system in the staff table's key order (1), or "SYSADMIN  " (0), also while
// the table is closed or reached over the server link. The staff table's
// current record is restored. Output of 11 bytes.
int find_manager_pin(char* output);
