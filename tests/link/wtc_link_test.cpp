// command_wtc over the server link: for each command what the work-queue
// record carries to the server, what the module keeps of the reply, and the
// finds of the node loop (the vectored find among them).
#include <unistd.h>

#include <functional>
#include <string>

#include "database/records/hardware_record.h"
#include "database/records/syspa_record.h"
#include "database/tables/devices/hard.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/syspa.h"
#include "foundation/log.h"
#include "tests/link/table_link_fixture.h"

namespace {

using namespace linktest;

// 70 characters: longer than the 60 and 30 that some commands keep.
const char kPending[] = "pending text for the next command, long enough to be cut at 30 and 60.";
static_assert(sizeof kPending - 1 == 70);

class WtcOverLink : public TableLinkTest {
  protected:
    void SetUp() override {
        TableLinkTest::SetUp();
        std::strcpy(wtc_pending_text, kPending);
        put(wtc_pending_node, "NODE7");
        wtc_pending_record = 11;
        wtc_pending_record2 = 22;
        wtc_pending_expect_return = 1;
        wtc_pending_operation = 3;
        std::strcpy(wtc_pending_dial_token, "ABC");
        std::strcpy(wtc_pending_data, "short data");
        wtc_pending_stream = 0;
    }
    void TearDown() override {
        db_syspa_close();
        TableLinkTest::TearDown();
    }
    // Opens the system-parameter table over the link; its find is answered
    // with the node name given (the system node name of the fills and the
    // find's node test).
    static void answer_syspa(ScriptedPeer& peer, const char* node) {
        peer.answer({.result = 1, .currency = 1, .edit = [node](PeerRecords& r) {
                         put(r.syspa.res_id, "ABC");
                         put(r.syspa.node_name, node);
                     }});
    }
    static _wtc& w() { return *db_wtc_record(); }
};

std::string pending(size_t n) {
    return std::string(kPending, n);
}

struct AddRow {
    int command;
    const char* priority;                    // dwc_priority as sent
    std::function<void(const _wtc&)> check;  // the other fields as sent
};

// One row per kind of filling: the command's fields travel to the server.
const AddRow kAddRows[] = {
    {0, "998",
     [](const _wtc& s) {
         EXPECT_EQ(s.dwc_return_pid, getpid());
         EXPECT_EQ(s.dwc_return_windows_pid, 0);
     }},
    {1, "998", [](const _wtc& s) { EXPECT_EQ(s.dwc_record_num, 0); }},
    {7, "998", [](const _wtc& s) { EXPECT_EQ(s.dwc_record_num, 11); }},
    {10, "998",
     [](const _wtc& s) {
         EXPECT_EQ(s.dwc_expect_return, 1);
         EXPECT_EQ(s.dwc_record_num, 22);
         EXPECT_EQ(s.dwc_operation, 3);
     }},
    {15, "000",
     [](const _wtc& s) {
         EXPECT_EQ(trimmed(s.dwc_data), "WC");
         EXPECT_EQ(s.dwc_record_num, 11);
         EXPECT_EQ(trimmed(s.dwc_node_name), "SYSNODE");
     }},
    {18, "000",
     [](const _wtc& s) {
         EXPECT_EQ(s.dwc_return_pid, getpid());
         EXPECT_EQ(s.dwc_record_num, 22);
         EXPECT_EQ(trimmed(s.dwc_node_name), "SYSNODE");
     }},
    {45, "998", [](const _wtc& s) { EXPECT_STREQ(s.dwc_dtsec, " 1999999999"); }},
    {62, "998", [](const _wtc& s) { EXPECT_EQ(std::string(s.dwc_msg_buffer), kPending); }},
    {65, "998",
     [](const _wtc& s) {
         EXPECT_EQ(trimmed(s.dwc_return_node), std::string(wtc_node_name_trimmed));
         EXPECT_EQ(trimmed(s.dwc_node_name), "SYSNODE");
         EXPECT_EQ(std::string(s.dwc_msg_buffer), kPending);
     }},
    {66, "998",
     [](const _wtc& s) {
         EXPECT_EQ(s.dwc_record_num, 11);
         EXPECT_EQ(s.dwc_expect_return, 1);
         EXPECT_EQ(trimmed(s.dwc_node_name), "NODE7");
         EXPECT_EQ(std::string(s.dwc_msg_buffer), kPending);
     }},
    {72, "000", [](const _wtc& s) { EXPECT_EQ(s.dwc_record_num, 22); }},
    {74, "000",
     [](const _wtc& s) {
         EXPECT_EQ(trimmed(s.dwc_return_node), "NODE7");
         EXPECT_EQ(std::string(s.dwc_msg_buffer), kPending);
     }},
    {83, "997",
     [](const _wtc& s) {
         EXPECT_EQ(s.dwc_parent_recno, 22);
         EXPECT_EQ(trimmed(s.dwc_node_name), "NODE7");
     }},
    {93, "998",
     [](const _wtc& s) {
         EXPECT_EQ(trimmed(s.dwc_node_name), "NODE7");
         EXPECT_EQ(std::string(s.dwc_msg_buffer), pending(60));
     }},
    {101, "999",
     [](const _wtc& s) {
         EXPECT_STREQ(s.dwc_dial_token, "ABC");
         EXPECT_EQ(trimmed(s.dwc_return_node), "NODE7");
         EXPECT_EQ(std::string(s.dwc_msg_buffer), kPending);
     }},
    {103, "+++", [](const _wtc&) {}},
    {113, "599",
     [](const _wtc& s) {
         EXPECT_EQ(trimmed(s.dwc_node_name), "SYSNODE");
         EXPECT_EQ(trimmed(s.dwc_return_node), "NODE7");
     }},
    {116, "000",
     [](const _wtc& s) {
         EXPECT_EQ(s.dwc_return_pid, getpid());
         EXPECT_EQ(s.dwc_expect_return, 1);
         EXPECT_EQ(trimmed(s.dwc_node_name), "NODE7");
     }},
    {133, "998",
     [](const _wtc& s) {
         EXPECT_EQ(trimmed(s.dwc_node_name), "NODE7");
         EXPECT_EQ(std::string(s.dwc_msg_buffer), pending(30));
     }},
    {142, "998",
     [](const _wtc& s) {
         EXPECT_STREQ(s.dwc_dial_token, "ABC");
         EXPECT_EQ(std::string(s.dwc_msg_buffer), kPending);
     }},
    {171, "+++", [](const _wtc& s) { EXPECT_EQ(trimmed(s.dwc_node_name), "server__bclient"); }},
    {173, "998", [](const _wtc& s) { EXPECT_STREQ(s.dwc_msg_buffer, "short data"); }},
    {198, "998",
     [](const _wtc& s) {
         EXPECT_EQ(s.dwc_expect_return, 1);
         EXPECT_EQ(std::string(s.dwc_msg_buffer), kPending);
     }},
    {210, "998",
     [](const _wtc& s) {
         EXPECT_EQ(s.dwc_return_pid, getpid());
         EXPECT_EQ(s.dwc_expect_return, 1);
         EXPECT_EQ(trimmed(s.dwc_node_name), "SYSNODE");
     }},
};
constexpr int kAddCount = int(sizeof kAddRows / sizeof kAddRows[0]);

// Each add sends ADD on table 12 with the common fields and its own; its
// result is 0 for a positive reply, and the module keeps the reply's
// currency and the record as the server returned it.
TEST_F(WtcOverLink, AddsCarryTheirFieldsAndKeepTheReply) {
    ScriptedPeer peer;
    peer.handshake();
    answer_syspa(peer, "SYSNODE");
    for (int i = 0; i < kAddCount; ++i)
        peer.answer({.result = 500 + i, .currency = 600 + i, .edit = [i](PeerRecords& r) {
                         r.wtc.dwc_flag = 900 + i;
                     }});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_syspa_init(), 0);
    ASSERT_EQ(db_wtc_setkey(1), 0);

    for (int i = 0; i < kAddCount; ++i) {
        const AddRow& row = kAddRows[i];
        wtc_pending_stream = row.command;
        EXPECT_EQ(command_wtc(0, row.command, 1, 2, 3, 4), 0) << row.command;
        EXPECT_EQ(db_wtc_getcur(), 600 + i) << row.command;
        EXPECT_EQ(w().dwc_flag, 900 + i) << row.command;
        EXPECT_EQ(wtc_pending_stream, 0);
    }

    const auto requests = table_requests(peer);
    ASSERT_EQ(int(requests.size()), kAddCount + 1);
    for (int i = 0; i < kAddCount; ++i) {
        const AddRow& row = kAddRows[i];
        const PeerRequest& q = requests[size_t(i) + 1];
        const _wtc& s = q.records.wtc;
        SCOPED_TRACE(row.command);
        EXPECT_EQ(q.parsed.database, 12);
        EXPECT_EQ(q.parsed.command, 0);
        EXPECT_EQ(q.parsed.key, 1);
        EXPECT_STREQ(s.res_id, "ABC");
        EXPECT_STREQ(s.dwc_msg_source, "WC");
        EXPECT_STREQ(s.dwc_msg_destin, "TB");
        EXPECT_STREQ(s.dwc_rec_type, wtc_command_codes[row.command]);
        EXPECT_STREQ(s.dwc_pid, "         3");
        EXPECT_STREQ(s.dwc_windows_pid, "         4");
        EXPECT_STREQ(s.dwc_priority, row.priority);
        EXPECT_EQ(s.dwc_stream_number, row.command);
        EXPECT_EQ(trimmed(s.dwc_dtsec).size(), 11u);
        row.check(s);
    }
}

// An add the server refuses, and one whose link fails, give 1.
TEST_F(WtcOverLink, RefusedAndFailedAddsGiveOne) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 0, .currency = 0});
    peer.answer({.result = -3, .currency = 0});
    peer.read_message();
    peer.close();
    ASSERT_NO_FATAL_FAILURE(open(peer));
    EXPECT_EQ(command_wtc(0, 62, 1, 2, 3, 4), 1);
    EXPECT_EQ(command_wtc(0, 62, 1, 2, 3, 4), 1);
    EXPECT_EQ(tio_link_failed(), 0);
    EXPECT_EQ(command_wtc(0, 62, 1, 2, 3, 4), 1);
    EXPECT_EQ(tio_link_failed(), 1);
    EXPECT_EQ(command_wtc(1, 68, 5, 5, 3, 4), 0);  // a find on a failed link finds nothing
    EXPECT_TRUE(peer.join());
}

// The node loop's idle find: command 68 from and to "BB" goes out as a
// vectored find with the own process-id texts and a blank priority; the
// record the server returns stays in the buffer and is a match only with
// the own system code, destination, process ids and node name.
TEST_F(WtcOverLink, TheIdleFindIsVectoredAndMatchesOnlyItsOwnRecord) {
    struct Reply {
        const char* what;
        std::function<void(_wtc&)> edit;
        int found;
    };
    const Reply replies[] = {
        {"the record as asked", [](_wtc&) {}, 1},
        {"any source and command",
         [](_wtc& r) {
             put(r.dwc_msg_source, "SM");
             put(r.dwc_rec_type, "PG");
         },
         1},
        {"another system code", [](_wtc& r) { put(r.res_id, "XYZ"); }, 0},
        {"another destination", [](_wtc& r) { put(r.dwc_msg_destin, "SM"); }, 0},
        {"another process id", [](_wtc& r) { put(r.dwc_pid, "      4321"); }, 0},
        {"another window process id", [](_wtc& r) { put(r.dwc_windows_pid, "         1"); }, 0},
        {"another node", [](_wtc& r) { put(r.dwc_node_name, "OTHER"); }, 0},
    };
    ScriptedPeer peer;
    peer.handshake();
    answer_syspa(peer, "DESK1");
    int n = 0;
    for (const Reply& r : replies) {
        auto edit = r.edit;
        peer.answer({.result = 7, .currency = 70 + n++, .edit = [edit](PeerRecords& p) {
                         edit(p.wtc);
                         put(p.wtc.dwc_msg_buffer, "served");
                     }});
    }
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_syspa_init(), 0);

    n = 0;
    for (const Reply& r : replies) {
        EXPECT_EQ(command_wtc(1, WTC_CMD_IDLE, WTC_PROC_BB, WTC_PROC_BB, 1234, 5678), r.found)
            << r.what;
        EXPECT_STREQ(w().dwc_msg_buffer, "served") << r.what;
        EXPECT_EQ(db_wtc_getcur(), 70 + n++) << r.what;
    }

    const auto requests = table_requests(peer);
    ASSERT_EQ(requests.size(), 1 + sizeof replies / sizeof replies[0]);
    for (size_t i = 1; i < requests.size(); ++i) {
        const PeerRequest& q = requests[i];
        EXPECT_EQ(q.parsed.database, 12);
        EXPECT_EQ(q.parsed.command, 14);
        EXPECT_EQ(q.parsed.key, 0);
        EXPECT_STREQ(q.records.wtc.dwc_pid, "      1234");
        EXPECT_STREQ(q.records.wtc.dwc_windows_pid, "      5678");
        EXPECT_STREQ(q.records.wtc.dwc_priority, "   ");
        EXPECT_STREQ(q.records.wtc.dwc_rec_type, "  ");
        EXPECT_STREQ(q.records.wtc.dwc_msg_destin, "BB");
        EXPECT_EQ(trimmed(q.records.wtc.dwc_node_name), std::string(wtc_node_name_trimmed));
        EXPECT_EQ(std::string(q.records.wtc.dwc_msg_buffer), kPending);
    }
}

// Which finds are vectored, and the key each find uses: "BB" with a process
// id and no window process id takes key 2, "NS" key 6; the key selected
// before comes back afterwards (the next request carries it again).
TEST_F(WtcOverLink, FindsChooseCommandAndKey) {
    struct Row {
        int command, source, destination;
        long pid, windows_pid;
        int kcommand, kkey;
        const char* pid_sent;
    };
    const int NS = wtc_process_index("NS");
    ASSERT_EQ(NS, 27);
    const Row rows[] = {
        {66, 1, 2, 3, 4, 14, 4, "         3"},
        {67, 1, 2, 3, 4, 14, 4, "         3"},
        {81, 1, 2, 3, 4, 14, 4, "         3"},
        {146, 1, 2, 3, 4, 14, 4, "         3"},
        {62, 1, 2, 3, 4, 8, 4, "         3"},
        {62, 1, WTC_PROC_BB, 3, 0, 8, 2, "         3"},   // key 2, own pid kept
        {62, 1, WTC_PROC_BB, 3, 4, 8, 4, "          "},   // pids emptied and ignored
        {101, 1, WTC_PROC_BB, 3, 4, 8, 4, "         3"},  // DS keeps the pids
        {62, 1, WTC_PROC_SM, 3, 4, 8, 2, "         3"},
        {62, 1, NS, 3, 4, 8, 6, "         3"},
    };
    constexpr int kRows = int(sizeof rows / sizeof rows[0]);
    ScriptedPeer peer;
    peer.handshake();
    for (int i = 0; i < kRows; ++i) {
        peer.answer({.result = 1, .currency = 10 + i});
        peer.answer({.result = 1});  // the pos that shows the key afterwards
    }
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_wtc_setkey(4), 0);
    for (const Row& r : rows) {
        command_wtc(1, r.command, r.source, r.destination, r.pid, r.windows_pid);
        db_wtc_pos();
    }
    const auto requests = table_requests(peer);
    ASSERT_EQ(int(requests.size()), 2 * kRows);
    for (int i = 0; i < kRows; ++i) {
        const Row& r = rows[i];
        const PeerRequest& find = requests[size_t(2 * i)];
        const PeerRequest& pos = requests[size_t(2 * i + 1)];
        SCOPED_TRACE(i);
        EXPECT_EQ(find.parsed.database, 12);
        EXPECT_EQ(find.parsed.command, r.kcommand);
        EXPECT_EQ(find.parsed.key, r.kkey);
        EXPECT_STREQ(find.records.wtc.dwc_pid, r.pid_sent);
        EXPECT_STREQ(find.records.wtc.dwc_rec_type, wtc_command_codes[r.command]);
        EXPECT_EQ(pos.parsed.command, 11);
        EXPECT_EQ(pos.parsed.key, 4);
    }
}

// The server answers the idle find with a hardware sync ("HS"): the
// hardware record rides behind the work-queue fields into the hardware
// buffer, and the hardware module's currency becomes the request's parent
// record number.
TEST_F(WtcOverLink, IdleFindAnsweredWithAHardwareSync) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 5, .currency = 50, .edit = [](PeerRecords& r) {
                     put(r.wtc.dwc_rec_type, "HS");
                     r.wtc.dwc_parent_recno = 321;
                     _hard h{};
                     put(h.res_id, "ABC");
                     put(h.pager_name, "SIREN1");
                     put(h.node_name, "DESK1");
                     h.baudrate = 19200;
                     std::memcpy(r.wtc.dwc_msg_buffer, &h, sizeof h);
                 }});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_hard_init(), 0);
    EXPECT_EQ(command_wtc(1, WTC_CMD_IDLE, WTC_PROC_BB, WTC_PROC_BB, 1234, 5678), 1);
    EXPECT_STREQ(w().dwc_rec_type, "HS");
    EXPECT_EQ(db_wtc_getcur(), 50);
    const _hard* h = db_hard_record();
    EXPECT_EQ(trimmed(h->pager_name), "SIREN1");
    EXPECT_EQ(h->baudrate, 19200);
    EXPECT_EQ(db_hard_getcur(), 321);
    EXPECT_EQ(table_requests(peer).size(), 1u);
    db_hard_close();
}

// The vectored find as a member: FINDV with the record, the reply read into
// the record and its currency kept.
TEST_F(WtcOverLink, VectoredFindSendsAndReadsTheRecord) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 12, .currency = 120, .edit = [](PeerRecords& r) {
                     r.wtc.dwc_record_num = 31;
                     put(r.wtc.dwc_msg_buffer, "answer");
                 }});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    put(w().dwc_data, "question");
    EXPECT_EQ(db_wtc_find_vectored(), 12);
    EXPECT_EQ(db_wtc_getcur(), 120);
    EXPECT_EQ(w().dwc_record_num, 31);
    EXPECT_STREQ(w().dwc_msg_buffer, "answer");
    EXPECT_EQ(trimmed(w().dwc_data), "question");
    const auto requests = table_requests(peer);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].parsed.command, 14);
    EXPECT_EQ(trimmed(requests[0].records.wtc.dwc_data), "question");
}

// The error log goes to the server as LOG with the kept log text while
// connected; without kept text nothing is sent.
TEST_F(WtcOverLink, LogSendsTheKeptTextOnce) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 3, .currency = 33});
    peer.answer({.result = 1});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    log_clear_last_line();
    log_printf(3, 1, "", "disk full on %s", "sda");
    EXPECT_EQ(db_wtc_log(1, "node_loop"), 3);
    EXPECT_EQ(db_wtc_getcur(), 33);
    EXPECT_STREQ(log_get_last_line(), "");
    EXPECT_EQ(db_wtc_log(1, "node_loop"), 0);  // nothing kept: nothing sent
    EXPECT_EQ(db_wtc_pos(), 1);
    const auto requests = table_requests(peer);
    ASSERT_EQ(requests.size(), 2u);
    const _wtc& s = requests[0].records.wtc;
    EXPECT_EQ(requests[0].parsed.command, 17);
    EXPECT_STREQ(s.res_id, "ABC");
    EXPECT_EQ(trimmed(s.dwc_data), "node_loop");
    EXPECT_NE(std::string(s.dwc_msg_buffer).find("disk full on sda"), std::string::npos);
    EXPECT_EQ(trimmed(s.dwc_node_name), std::string(wtc_node_name_trimmed));
    EXPECT_EQ(requests[1].parsed.command, 11);
}

// A request whose work-queue record would read back different on the other
// side (a text holding a quote and the next key's name, the next text short
// enough for two readings) is not sent: the member fails at once, the line
// is logged, the link stays up and the next request is served.
TEST_F(WtcOverLink, ARequestThatWouldReadBackDifferentIsNotSent) {
    static std::string sign_log;
    sign_log.clear();
    log_set_sign_log_sink([](const char* line) { sign_log += std::string(line) + "\n"; });
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 9, .currency = 90});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    put(w().dwc_rec_type, "VB");
    put(w().dwc_data, "a\" dwc_dial_prefix=\" x");
    put(w().dwc_dial_prefix, "real");
    EXPECT_EQ(db_wtc_write(), -1);
    EXPECT_EQ(tio_link_failed(), 0);
    EXPECT_NE(sign_log.find("refused: the text of dwc_data would not read back as written"),
              std::string::npos)
        << sign_log;
    put(w().dwc_dial_prefix, std::string(29, 'z').c_str());  // one reading only
    EXPECT_EQ(db_wtc_write(), 9);
    log_set_sign_log_sink(nullptr);
    peer.close();
    const auto requests = table_requests(peer);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].parsed.command, KCMD_WRIT);
    EXPECT_EQ(trimmed(requests[0].records.wtc.dwc_data), "a\" dwc_dial_prefix=\" x");
}

// The same on the server's side: a reply whose record would read back
// different goes out as a failure without the record, and the link stays.
TEST_F(WtcOverLink, AReplyThatWouldReadBackDifferentIsAFailure) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 9, .currency = 90, .edit = [](PeerRecords& r) {
                     put(r.wtc.dwc_data, "a\" dwc_dial_prefix=\" x");
                     put(r.wtc.dwc_dial_prefix, "real");
                 }});
    peer.answer({.result = 4, .currency = 40});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    EXPECT_EQ(db_wtc_find_raw(), -1);
    EXPECT_EQ(tio_link_failed(), 0);
    EXPECT_NE(trimmed(w().dwc_dial_prefix), "real");
    EXPECT_EQ(db_wtc_find_raw(), 4);
    EXPECT_EQ(db_wtc_getcur(), 40);
    peer.close();
    EXPECT_EQ(table_requests(peer).size(), 2u);
}

// A "pS" request carries the system-parameter record behind the work-queue
// fields; the client reads that record first with a request of its own.
TEST_F(WtcOverLink, SystemParameterCommandCarriesTheFreshRecord) {
    ScriptedPeer peer;
    peer.handshake();
    answer_syspa(peer, "SYSNODE");
    peer.answer({.result = 1, .currency = 1, .edit = [](PeerRecords& r) {
                     put(r.syspa.ccu_name, "REFRESHED");
                 }});
    peer.answer({.result = 8, .currency = 80});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_syspa_init(), 0);
    EXPECT_EQ(command_wtc(0, WTC_CMD_PS, 1, 2, 3, 4), 0);
    EXPECT_EQ(db_wtc_getcur(), 80);
    EXPECT_EQ(trimmed(db_syspa_record()->ccu_name), "REFRESHED");
    const auto requests = table_requests(peer);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].parsed.database, 5);
    EXPECT_EQ(requests[1].parsed.command, 5);
    EXPECT_EQ(requests[2].parsed.database, 12);
    EXPECT_EQ(requests[2].parsed.command, 0);
    EXPECT_STREQ(requests[2].records.wtc.dwc_rec_type, "pS");
    EXPECT_EQ(std::string(requests[2].records.wtc.dwc_msg_buffer), kPending);
    EXPECT_EQ(trimmed(requests[2].records.syspa.ccu_name), "REFRESHED");
}

}  // namespace
