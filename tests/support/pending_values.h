// The work queue's pending values (database/tables/system/wtc.h) as a fresh
// process has them: all zero. A caller sets them before command_wtc and most
// stay set after it, so a test that compares queued records byte for byte
// starts from this state whether it runs alone or after other tests in one
// process.
#pragma once

#include <cstring>

#include "database/tables/system/wtc.h"

namespace testsupport {

inline void forget_pending_work_values() {
    std::memset(wtc_pending_text, 0, sizeof wtc_pending_text);
    std::memset(wtc_pending_node, 0, sizeof wtc_pending_node);
    wtc_pending_record = wtc_pending_record2 = 0;
    wtc_pending_expect_return = wtc_pending_operation = 0;
    std::memset(wtc_pending_dial_token, 0, sizeof wtc_pending_dial_token);
    std::memset(wtc_pending_data, 0, sizeof wtc_pending_data);
    wtc_pending_stream = wtc_pending_return_pid = wtc_stored_priority = 0;
}

}  // namespace testsupport
