// The dispatch table of the server command loop: for every command code the
// banner process "BB" takes, its number, its handler, whether the loop
// removes the record before the handler runs, the handler's argument and
// what the loop does next. The table is data in the order the codes are
// tested; a code with no handler yet (its executor is built elsewhere) is
// left queued.
#pragma once

#include <span>

#include "commands/loop/server_engine_codes.h"
#include "database/records/wtc_record.h"

// What the loop does after the row's handler.
enum class DispatchOutcome {
    next,         // the record is done with: read the next one
    stay_leave,   // nothing done; the record stays and the read ends for this pass
    stay_queued,  // nothing done; the record stays and the read goes on past it
    stop_read,    // the record was handled (removed) and the read ends ("VT")
    paging,       // the paging step's result decides: 0 stay_leave, else stay_queued
    by_handler,   // the handler's result is the outcome (a DispatchOutcome number)
};

// The argument a handler is given.
enum class DispatchArgument {
    none,
    source_is_so,    // 1 when the record's source process is exactly "SO", else 0
    command_number,  // the row's command number
    value,           // the row's value
};

using DispatchHandler = int (*)(int argument);

struct DispatchRow {
    const char* code;
    WtcCommand number;
    DispatchHandler handler;  // null: built elsewhere, the record stays queued
    bool delete_first;        // the loop removes the record before the handler
    DispatchArgument argument;
    int value;
    DispatchOutcome outcome;
};

// Every row in the order of testing.
std::span<const DispatchRow> server_dispatch_table();
// The row of the code (case counts), null when the table has none.
const DispatchRow* server_dispatch_row(const char* code);
// The argument the row's handler gets for the record.
int server_dispatch_argument(const DispatchRow& row, const _wtc& record);
// The outcome the row gives when run (a row without a handler stays queued).
DispatchOutcome server_dispatch_effective(const DispatchRow& row);

// Runs the row for the current work-queue record: the delete, the handler
// with its argument; the outcome.
DispatchOutcome server_dispatch_run(const DispatchRow& row);

// Tests replace a row's handler (null restores the table's own); the
// replacement is kept until reset.
void server_dispatch_override(const char* code, DispatchHandler handler);
void server_dispatch_reset();

// The paging step of "PG", "ZC" and "ZD": 1 (the record stays queued).
int server_paging_step(int command);
