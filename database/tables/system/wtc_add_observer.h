// An observer of the records this process adds to the work queue: the
// server's engine watches with it what it queues for the nodes while it
// carries out an operator's launch or stop (server/engine_command.cpp).
//
// Threads: as the work-queue module (wtc.h): the one thread of a process
// that runs its node or server work; set before that thread adds anything.
#pragma once

struct _wtc;

// Told of every record this process adds to the queue (after the add, with
// the record number it got and the record as added); null tells nothing.
using WtcAddObserver = void (*)(long record_number, const _wtc& record);
void wtc_set_add_observer(WtcAddObserver observer);
