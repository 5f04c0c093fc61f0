// What a launch did, device by device, as `tgserver launch` tells the
// operator: each device the engine gave the instance to (the notes of
// ServerStore::reached_devices), with its node and as `devices` shows it, and
// what became of it there:
//   shown        its node is connected (or the server itself serves it, as a
//                mobile player's push page) and neither the device nor the
//                transmitter it is paged through is in trouble;
//   queued       its node is not connected (never, or gone since): the node
//                gets it when it connects and syncs;
//   in trouble   the device's alarm status, or its transmitter's, is one
//                `devices` shows as trouble (2 Trouble: it stopped answering),
//                or the engine raised the device's system alert and has not
//                recorded it yet (its "sA" still queued: the display that
//                failed on it answered the launch first); a clear still
//                queued takes the device out of trouble the same way;
//   removed      the device is gone from the hardware table since.
// Only a device shown counts: a launch that no device is known to show is a
// failure, even though the instance stays launched for the others.
//
// Threads: the command's main thread.
#pragma once

#include <string>

// Prints the report of the instance (message "DIR/NAME", its sign group) on
// standard output. 0 when at least one device is known to show it; else 1,
// with the reason on standard error. Reads the file through a store of its
// own: call it once the library's tables are closed.
int launch_report(const std::string& db, const std::string& message, long instance,
                  const std::string& group);
