// Directory state files of the web pages: per message directory, whether a
// message of it is on display ("1" or "0") and the names of those messages,
// newest first. Reset at engine start, set when a message starts, brought up
// to date when one stops.
//
// Threads: the thread of tgserver-engine (the database node's work of the
// server). The files are the only state.
#pragma once

// Active and reset as the callers give them: reset 1 at engine start (no
// message name), active 1 when a message starts, 0 and 0 when it stops (the
// current message record is the stopped one).
void BannerMarkDirectoryState(const char* directory, const char* name, int active, int reset);
