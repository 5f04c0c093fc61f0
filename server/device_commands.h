// The operator's commands for any device and any work-queue record:
// "device add" with the hardware record's fields, "devices", which lists a
// node's devices with their alarm status, and "send", which queues a record
// of any command code for a node or one of its devices; and the removal of a
// node with its devices.
//
// Threads: the command's main thread.
#pragma once

#include <string>

struct Args;
struct ServerDevice;
class ServerStore;

// The device a node reaches the device through: the paging transmitter of
// a sign paged through one (the device its transmitter field names, on
// whatever node), else the device itself. False, with *via the device
// itself, when the transmitter it names is not there.
bool device_reached_through(ServerStore& store, const ServerDevice& d, ServerDevice* via);

// A device as "devices" shows it: record number, kind, device id and the
// port it is reached through in their columns; and the head of those
// columns. Every command that names a device to the operator names it so.
std::string device_columns_head();
std::string device_columns(ServerStore& store, const ServerDevice& d);

// Runs "tgserver device ...", "tgserver devices ..." or "tgserver send ..."
// (argv[1] is the command).
// 0 done, 2 a bad argument or a database that cannot be opened.
int tgserver_device_command(int argc, char** argv);

// "tgserver node remove --db FILE NAME": the node leaves the node list, its
// devices are removed as "device remove" removes them (a running engine is
// told), and the records queued for it go. Refused (1) while a client is
// connected as the node. 0 done, 2 a bad argument or an unknown node.
int tgserver_node_remove(const Args& a, const std::string& name);
