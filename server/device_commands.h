// The operator's commands for any device and any work-queue record:
// "device add" with the hardware record's fields, "devices", which lists a
// node's devices with their alarm status, and "send", which queues a record
// of any command code for a node or one of its devices.
#pragma once

// Runs "tgserver device ...", "tgserver devices ..." or "tgserver send ..."
// (argv[1] is the command).
// 0 done, 2 a bad argument or a database that cannot be opened.
int tgserver_device_command(int argc, char** argv);
