// Node command dispatch: which command the current work-queue record holds,
// its handler, and what the node loop does next.
#pragma once

struct NodeDispatch {
    enum Kind { status, end_with, end_with_result };
    Kind kind = status;
    int value = 0;  // the pass status (0, 1) or the call's result
};

// Dispatches the record in the work-queue record buffer, found in find mode
// 0 (idle find) or 1 (busy find).
NodeDispatch banner_dispatch_node_command(int find_mode);
