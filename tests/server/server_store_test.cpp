// The server store's work queue read by a node's find and by the queue list
// in key 0's order, whatever key a client's table request left the table on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "database/tables/core/table_support.h"
#include "database/tables/system/wtc_record.h"
#include "server/store.h"
#include "tests/support/temp_root.h"

namespace {

_wtc queued_for(const char* node, const char* priority, const char* text) {
    _wtc w{};
    std::memcpy(w.dwc_msg_destin, "BB", 3);
    std::memcpy(w.dwc_msg_source, "BB", 3);
    std::memcpy(w.dwc_rec_type, "VB", 3);
    std::memcpy(w.dwc_priority, priority, 4);
    server_pad_name(w.dwc_node_name, node);
    std::snprintf(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer, "%s", text);
    return w;
}

std::vector<long> recnos_of(const std::vector<ServerQueued>& list) {
    std::vector<long> out;
    for (const ServerQueued& q : list) out.push_back(q.recno);
    return out;
}

// A client's request moves the work queue's table on each of its keys in
// turn (a start, a read by number); the node's find and the queue list that
// follow still go by key 0: the same records, in the same order, as before.
TEST(ServerStore, NodeFindAndQueueListGoByKeyZeroAfterAClientMovedTheTableOnAnotherKey) {
    testsupport::TempRoot root;
    ServerStore store;
    std::string error;
    ASSERT_TRUE(store.open(root.file("server.db"), &error)) << error;
    ASSERT_GT(store.queue(queued_for("DESK2", "100", "2a")), 0);
    const long first = store.queue(queued_for("DESK1", "500", "1a"));
    ASSERT_GT(first, 0);
    ASSERT_GT(store.queue(queued_for("DESK1", "900", "1b")), 0);
    ASSERT_GT(store.queue(queued_for("DESK3", "300", "3a")), 0);
    const std::vector<long> listed = recnos_of(store.queue_list());
    ASSERT_EQ(listed.size(), 4u);
    ServerQueued wanted;
    ASSERT_TRUE(store.next_for("DESK1", "", {}, &wanted));

    struct Move {
        int command, key;
    };
    for (const Move move : {Move{KCMD_STAR, 1}, Move{KCMD_STAR, 3}, Move{KCMD_SETC, 2},
                            Move{KCMD_END, 4}, Move{KCMD_STAR, 0}}) {
        SCOPED_TRACE(testing::Message() << "command " << move.command << " key " << move.key);
        _wtc scratch{};
        long pos = 0;
        store.table_call(12, move.command, move.key, first,
                         reinterpret_cast<unsigned char*>(&scratch), &pos);
        ServerQueued found;
        ASSERT_TRUE(store.next_for("DESK1", "", {}, &found));
        EXPECT_EQ(found.recno, wanted.recno);
        // The next of the node's records, past the one in flight.
        ServerQueued next;
        ASSERT_TRUE(store.next_for("DESK1", "", {wanted.recno}, &next));
        EXPECT_NE(next.recno, wanted.recno);
        EXPECT_EQ(std::string(next.rec.dwc_node_name, 5), "DESK1");
        ServerQueued none;
        EXPECT_FALSE(store.next_for("DESK1", "", {wanted.recno, next.recno}, &none));
        EXPECT_EQ(recnos_of(store.queue_list()), listed);
        ServerQueued other;
        ASSERT_TRUE(store.next_for("DESK3", "", {}, &other));
        EXPECT_EQ(std::string(other.rec.dwc_msg_buffer), "3a");
    }
    store.close();
}

}  // namespace
