// What the server command engine acts on when a record with the code is
// queued for the server's banner process: the codes a node may not queue
// there (only the server's own tools may). Data alone, apart from the
// dispatch table and its executors, so that a program that only screens what
// nodes queue (tgserver serve) does not link the engine.
//
// Threads: any; constant data. Serve's loop thread screens the codes a node
// queues with it while tgserver-engine dispatches them.
#pragma once

#include <span>

// True when the engine acts on a record of the code. Codes left queued
// without a handler, and codes the table does not name, are not taken (they
// would only pile up); nor are codes whose handler may leave the record
// queued ("mC", "RR", "DC").
bool server_engine_takes(const char* code);
// Every code taken, in byte order.
std::span<const char* const> server_engine_codes();
