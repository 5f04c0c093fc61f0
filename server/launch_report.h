// What an operator's launch, stop or send did, device by device, as the
// operator is told it: each device the record reached, with its node and as
// `devices` shows it, and what was observed of it there. Nothing is told
// from what only should have happened: the engine notes the records it
// queued for the nodes (ServerStore::deliveries), and the command waits a
// bounded time (--node-wait, kNodeWaitDefault seconds) for each node to take
// its records, which it sees as their leaving the work queue (the server
// removes a record once its node confirmed it by its next request).
//   shown        (a stop: "taken off"; a send of another code: "taken") the
//                node took every record queued for the device, and neither
//                the device nor the transmitter it is paged through is in
//                trouble; a mobile player's push page the server writes
//                itself counts as taken;
//   sent to node N, not taken (no answer for S s)
//                the node is connected but did not take its record within
//                the wait (a desk that hangs): the record stays queued;
//   queued       its node is not connected (never, or gone since): the node
//                gets it when it connects and syncs; or the engine sent it
//                nothing yet (a node connected but not synced, or a family
//                that gathers its changes before the sign's update);
//   in trouble   the device's own report: its alarm status, or its
//                transmitter's, as `devices` shows it (2 Trouble: it stopped
//                answering or refused the write), or the system alert the
//                engine raised and has not recorded yet (its "sA" still
//                queued); a clear still queued takes the device out of
//                trouble the same way;
//   removed      the device is gone from the hardware table since;
//   not shown: decommissioned.
// Only a device confirmed counts: a command after which no device is known
// to show what it queued is a failure (exit 1), even though the record stays
// for the others.
//
// Threads: the command's main thread.
#pragma once

#include <string>
#include <vector>

struct Args;
struct ServerDevice;

// How long a command waits for the nodes to take their records unless
// --node-wait gives another number of seconds (0 to kNodeWaitMost: 0 looks
// once).
constexpr long kNodeWaitDefault = 5;
constexpr long kNodeWaitMost = 600;
// The --node-wait of the arguments, or the default; false (with the reason
// on standard error, "COMMAND: ...") when it is not a number of seconds.
bool node_wait_option(const Args& a, const char* command, long* seconds);
// The option's line of a command's help.
extern const char* const kNodeWaitHelp;

// Prints the report of the launched instance (message "DIR/NAME", its sign
// group) on standard output, once the nodes took the records the engine
// queued for its launch or the wait is over. 0 when at least one device is
// known to show it; else 1, with the reason on standard error. Reads the
// file through a store of its own: call it once the library's tables are
// closed.
int launch_report(const std::string& db, const std::string& message, long instance,
                  const std::string& group, long node_wait_s);

// Prints what the stop of the instances (`what`: "DIR/NAME" or "label L")
// did, once the engine ended them (their requests of `code`, "TT" or "BU",
// carried out): the line "N instance(s) of WHAT stopped", and, for the
// devices they were on, what became of each. 0 when a device is confirmed
// or none was to be reached; else 1.
int stop_report(const std::string& db, const std::string& what, const std::vector<long>& instances,
                const char* code, long node_wait_s);

// Prints what became of a record the operator queued for a node ("XX N
// queued for node NODE", with its device's line when it names one). 0 when
// the node took it (and the device is not in trouble); else 1.
int send_report(const std::string& db, const std::string& code, long record,
                const std::string& node, const ServerDevice* device, long node_wait_s);
