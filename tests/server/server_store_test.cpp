// The server store's work queue read by a node's find and by the queue list
// in key 0's order, whatever key a client's table request left the table on;
// the finds of one loop round in one read of the file.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/records/wtc_record.h"
#include "database/tables/core/table_support.h"
#include "database/tables/system/wtc.h"
#include "server/store.h"
#include "server/store_writer.h"
#include "tests/support/eventually.h"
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

namespace {

// A record to another process than the nodes' banner process ("BB").
_wtc queued_elsewhere(const char* node) {
    _wtc w = queued_for(node, "998", "elsewhere");
    std::memcpy(w.dwc_msg_destin, "NE", 3);
    return w;
}

}  // namespace

// The loop learns whom new records are for from their number and node
// name alone: the records for "BB" after a number, in number order, each
// with its node's name without the padding; a record for another process
// is not one.
TEST(ServerStore, QueuedSinceNamesTheNodeOfEachNewRecordForTheBannerProcess) {
    testsupport::TempRoot root;
    ServerStore store;
    std::string error;
    ASSERT_TRUE(store.open(root.file("server.db"), &error)) << error;
    const long a = store.queue(queued_for("DESK1", "500", "a"));
    const long b = store.queue(queued_for("DESK.LONG_NAME15", "500", "b"));
    const long other = store.queue(queued_elsewhere("DESK1"));
    const long c = store.queue(queued_for("D", "100", "c"));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, a);
    ASSERT_GT(other, b);
    ASSERT_GT(c, other);

    using Seen = std::vector<std::pair<long, std::string>>;
    struct Case {
        long after;
        Seen want;
    };
    for (const Case& k : {Case{0, {{a, "DESK1"}, {b, "DESK.LONG_NAME1"}, {c, "D"}}},
                          Case{a, {{b, "DESK.LONG_NAME1"}, {c, "D"}}}, Case{other, {{c, "D"}}},
                          Case{c, {}}}) {
        SCOPED_TRACE(testing::Message() << "after " << k.after);
        Seen seen;
        ASSERT_TRUE(store.queued_since(k.after, &seen));
        EXPECT_EQ(seen, k.want);
    }
}

// The check for new records reads whole the records of the nodes it is
// asked for, byte for byte as a find reads them; a find given those copies
// hands the record out without reading it again, but only while the file's
// index still shows it: a record removed since the check is not handed out.
TEST(ServerStore, AFindTakesTheCheckedCopyOnlyOfARecordStillQueued) {
    testsupport::TempRoot root;
    ServerStore store;
    std::string error;
    ASSERT_TRUE(store.open(root.file("server.db"), &error)) << error;
    const long a = store.queue(queued_for("DESK1", "500", "for desk one"));
    const long b = store.queue(queued_for("DESK2", "500", "for desk two"));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, a);
    std::vector<std::pair<long, std::string>> seen;
    ServerRecordCopies copies;
    const long reads = store.records_read();
    ASSERT_TRUE(store.queued_since(
        0, &seen, [](const std::string& node) { return node == "DESK1"; }, &copies));
    EXPECT_EQ(seen.size(), 2u);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(store.records_read() - reads, 2);  // each record's head, DESK1's whole with it

    ServerQueued direct, copied;
    ASSERT_TRUE(store.next_for("DESK1", "", {}, &direct));
    const long before_copy = store.records_read();
    ASSERT_TRUE(store.next_for("DESK1", "", {}, &copied, nullptr, nullptr, &copies));
    EXPECT_EQ(store.records_read(), before_copy) << "the copy served";
    EXPECT_EQ(copied.recno, a);
    EXPECT_EQ(std::memcmp(&copied.rec, &direct.rec, sizeof(_wtc)), 0);

    // Removed by another program after the check: the index no longer has
    // it, and its copy is passed over.
    ASSERT_EQ(store.remove_queued_for("DESK1"), 1);
    ServerQueued gone;
    EXPECT_FALSE(store.next_for("DESK1", "", {}, &gone, nullptr, nullptr, &copies));
    ServerQueued other;
    ASSERT_TRUE(store.next_for("DESK2", "", {}, &other, nullptr, nullptr, &copies));
    EXPECT_EQ(std::string(other.rec.dwc_msg_buffer), "for desk two");
}

// The copies a look keeps, many megabytes of them at a fan-out, unpack byte
// for byte whatever block they landed in, records full to their last byte
// among them; a number out of order is not kept; a cleared set finds none
// of its old copies and keeps new ones in the room it kept.
TEST(ServerStore, CopiesOfAFanOutUnpackAsTheyWereKept) {
    auto record = [](long recno) {
        auto w = std::make_unique<_wtc>();
        std::snprintf(w->dwc_rec_type, sizeof w->dwc_rec_type, "VB");
        std::snprintf(w->dwc_msg_buffer, sizeof w->dwc_msg_buffer, "1record %ld", recno);
        // Every third is full: 6 kB, so the copies span several blocks.
        if (recno % 3 == 0) std::memset(w->dwc_msg_buffer + 20, 'x', sizeof w->dwc_msg_buffer - 20);
        return w;
    };
    ServerRecordCopies copies;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        copies.clear();
        const long first = 1 + round * 10000;
        for (long r = first; r < first + 1200; ++r) copies.keep(r, *record(r));
        copies.keep(first + 5, *record(7));  // out of order: passed over
        EXPECT_EQ(copies.size(), 1200u);
        auto out = std::make_unique<_wtc>();
        for (long r : {first, first + 2, first + 3, first + 599, first + 1199}) {
            SCOPED_TRACE(r);
            std::memset(out.get(), 0xee, sizeof(_wtc));
            ASSERT_TRUE(copies.unpack(r, out.get()));
            EXPECT_EQ(std::memcmp(out.get(), record(r).get(), sizeof(_wtc)), 0);
        }
        EXPECT_FALSE(copies.unpack(first + 1200, out.get()));
        if (round == 1) {
            EXPECT_FALSE(copies.unpack(1, out.get())) << "a copy of the last round";
        }
    }
}

// The finds of one loop round share one read of the file: a record that
// serve's writer commits while the round's scope is open shows from the
// next round on, and the scope leaves no read open behind it.
TEST(ServerStore, TheFindsOfOneRoundShareOneReadOfTheFile) {
    testsupport::TempRoot root;
    const std::string db = root.file("server.db");
    ServerStore store;
    std::string error;
    ASSERT_TRUE(store.open(db, &error)) << error;
    ASSERT_GT(store.queue(queued_for("DESK1", "500", "before the round")), 0);
    const int done_fd = eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(done_fd, 0);
    StoreWriter writer;
    ASSERT_TRUE(writer.start(db, done_fd, nullptr, &error)) << error;
    auto commit = [&](const _wtc& rec) {
        auto batch = std::make_unique<WriteBatch>();
        batch->id = 1;
        batch->adds.emplace_back(rec);
        writer.submit(std::move(batch));
        pollfd p = {done_fd, POLLIN, 0};
        ASSERT_TRUE(testsupport::eventually([&] { return poll(&p, 1, 0) == 1; }));
        uint64_t count = 0;
        ASSERT_EQ(read(done_fd, &count, sizeof count), ssize_t(sizeof count));
        auto done = writer.take_done();
        ASSERT_EQ(done.size(), 1u);
        ASSERT_TRUE(done[0]->committed);
    };
    {
        const ServerStore::ReadScope round(store);
        ServerQueued first;
        ASSERT_TRUE(store.next_for("DESK1", "", {}, &first));
        ASSERT_NO_FATAL_FAILURE(commit(queued_for("DESK2", "500", "during the round")));
        ServerQueued during;
        EXPECT_FALSE(store.next_for("DESK2", "", {}, &during)) << "seen within the round";
    }
    ServerQueued next_round;
    ASSERT_TRUE(store.next_for("DESK2", "", {}, &next_round));
    EXPECT_EQ(std::string(next_round.rec.dwc_msg_buffer), "during the round");
    // No read left open: the writer's restart of the log waits for none.
    EXPECT_EQ(sqlite3_wal_checkpoint_v2(writer.connection(), nullptr, SQLITE_CHECKPOINT_RESTART,
                                        nullptr, nullptr),
              SQLITE_OK);
    writer.stop();
    close(done_fd);
}

// A node's find says whether the node has other records than the one found
// and those passed over (in flight): the loop then spares the node's next
// find. A record of another code, or one the find passed over for its
// process ids, is still the node's.
TEST(ServerStore, NodeFindSaysWhetherTheNodeHasMoreRecords) {
    testsupport::TempRoot root;
    ServerStore store;
    std::string error;
    ASSERT_TRUE(store.open(root.file("server.db"), &error)) << error;
    const long only = store.queue(queued_for("DESK1", "500", "only"));
    ASSERT_GT(store.queue(queued_for("DESK2", "500", "other node")), 0);
    ASSERT_GT(store.queue(queued_elsewhere("DESK1")), 0);
    const long first = store.queue(queued_for("DESK3", "100", "first"));
    const long second = store.queue(queued_for("DESK3", "900", "second"));
    // The sync's answer names the session's process, an earlier
    // connection's answer another; the other comes first in key order.
    _wtc hs = queued_for("DESK4", "100", "sync answer");
    std::memcpy(hs.dwc_rec_type, "HS", 3);
    wtc_format_pid(hs.dwc_pid, sizeof hs.dwc_pid, 77);
    const long answer = store.queue(hs);
    _wtc foreign = hs;
    wtc_format_pid(foreign.dwc_pid, sizeof foreign.dwc_pid, 12);
    const long stale = store.queue(foreign);
    ASSERT_GT(stale, answer);
    ServerProcessIds ids;
    wtc_format_pid(ids.pid, sizeof ids.pid, 77);

    struct Case {
        const char* node;
        const char* code;
        std::set<long> skip;
        const ServerProcessIds* ids;
        long found;
        bool more;
    };
    for (const Case& k : {
             Case{"DESK1", "", {}, nullptr, only, false},
             Case{"DESK3", "", {}, nullptr, first, true},
             Case{"DESK3", "", {first}, nullptr, second, false},
             Case{"DESK3", "VB", {}, nullptr, first, true},
             Case{"DESK4", "HS", {}, &ids, answer, true},
             Case{"DESK4", "HS", {stale}, &ids, answer, false},
         }) {
        SCOPED_TRACE(testing::Message() << k.node << " code '" << k.code << "' skipping "
                                        << k.skip.size());
        ServerQueued q;
        bool more = !k.more;
        ASSERT_TRUE(store.next_for(k.node, k.code, k.skip, &q, k.ids, &more));
        EXPECT_EQ(q.recno, k.found);
        EXPECT_EQ(more, k.more);
    }
}
