// The server's side of a node's sync: sending a node the hardware records of
// its devices ("HS"), marking its devices connected or gone ("SY", "ID"),
// re-sending the messages its signs show, and the two routed-PIN slots by
// which a person's messages are copied to another desktop sign.
//
// Threads: the thread of tgserver-engine that runs the server command
// engine; the device list and the table buffers are used without a lock.
#pragma once

#include <cstdint>

struct _hardware;

// One "HS" for the current hardware record; clears one of its update flags,
// unless the work queue refused the "HS".
void BannerSendSyncDataToClient(int zone, int flag_value, const char* node_name, long pid,
                                long windows_pid);
// The closing "HS" of a sync: the count travels as record number.
void BannerSendHardwareRecordToClient(long record, long pid, long windows_pid,
                                      const char* node_name);
// Removes the work-queue records left for the node, except its display and
// page deliveries ("VB", "VP"), which are alerts still owed to it; the
// number removed.
int BannerCheckRemoveStaleCommands(const char* node_name);

// The two routed-PIN slots of a desktop sign.
int BannerAddAlternateRoutePin(_hardware* device, const char* pin);
int BannerRemoveAlternateRoutePin(_hardware* device, const char* pin);
void BannerClearAlternateRoutes(_hardware* device);
int BannerRemovePinMessagesFromDevice(_hardware* device, const char* pin);
// Takes the message (its record number) out of the device's slots and fifo
// without a word to the device: for a sign whose sync is about to write
// what it shows anew.
void BannerRemoveMessageFromDevice(_hardware* device, long record);

// Re-sends the messages one sign shows (those of the slots whose bits
// `slots_of` holds); the number sent.
int execute_bann_sync_sign(_hardware* device, uint32_t slots_of = ~0u);
// "SY": a node (or a forked device process) announced itself.
void execute_bann_sync();
// "ID": the client process of a node went away.
void execute_mark_client_not_active();

// While a run of syncs is carried out in one transaction (the command
// loop's), the settings a sync reads from the configuration file are read
// once for the run, not again at every sync and device; false ends that.
void client_sync_run_settings(bool held);

// Their rows in the server's dispatch table.
int bann_sync_row(int argument);
int mark_client_not_active_row(int argument);
