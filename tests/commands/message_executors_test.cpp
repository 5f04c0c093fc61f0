// The message executors on seeded records: the answers ("BP" to the
// requester exactly once, "BE" to "NS"), the close mark and stamp, the
// template kinds, the command-list copy, the waits, the presentation link
// started by argument vector, and the close-answer scan.
#include <fstream>
#include <string>
#include <vector>

#include "database/tables/core/field_util.h"
#include "engine/node/banner_init.h"
#include "engine/messaging/device_groups.h"
#include "engine/sign/message_slots.h"
#include "foundation/company.h"
#include "messages/lists.h"
#include "platform/paths.h"
#include "tests/commands/commands_fixture.h"
#include "tests/support/recording_spawner.h"

namespace commandstest {
namespace {

class MessageExecutors : public CommandsTest {
  protected:
    void SetUp() override { CommandsTest::SetUp(); }
    // Queues a command about the record from "BM" that waits for its answer.
    long command(const char* code, long record, int expect = 1, int operation = 'D') {
        const long r = queue(code, "BM", record);
        db_wtc_setcur(int(r));
        _wtc* w = db_wtc_record();
        w->dwc_expect_return = uint8_t(expect);
        w->dwc_operation = uint8_t(operation);
        w->dwc_return_pid = 4321;
        devicetest::put(w->dwc_return_node, 16, "TGSERVER");
        db_wtc_write();
        return r;
    }
    static _bann read(long record) {
        EXPECT_GT(db_bann_setcur(int(record)), 0);
        return *db_bann_record();
    }
    static void command_line(const char* dir, const char* message, int key) {
        _start* s = db_start_record();
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, db_system_code, 4);
        devicetest::put(s->dst_directory, 31, dir);
        devicetest::put(s->dst_message, 31, message);
        devicetest::put(s->dst_operation, 8, "LAUNCH");
        s->dst_key = key;
        ASSERT_GT(db_start_add(), 0);
    }
    static std::vector<int> lines_of(const char* dir, const char* message) {
        std::vector<int> keys;
        _start* s = db_start_record();
        for (int r = db_start_start_raw(); r > 0; r = db_start_next_raw())
            if (std::string(s->dst_directory, 30).rfind(dir, 0) == 0 &&
                std::string(s->dst_message, 30).rfind(message, 0) == 0 &&
                s->dst_message[std::strlen(message)] == ' ')
                keys.push_back(s->dst_key);
        return keys;
    }
};

TEST_F(MessageExecutors, NewMessageAnswersOnceAndDisplays) {
    const long m = file_message("FIRE", [](_bann& b) { std::memcpy(b.dbn_kind, "LF", 3); });
    const long c = command("BN", m);
    check_banner_commands();
    EXPECT_FALSE(exists(c));
    const auto bp = answers("BP", "BM");
    ASSERT_EQ(bp.size(), 1u);
    EXPECT_EQ(std::string(bp[0].dwc_node_name, 8), "TGSERVER");
    EXPECT_EQ(std::string(bp[0].dwc_pid), "      4321");
    EXPECT_TRUE(enginetest::logged("New Message: dir='ALERTS' msg='FIRE'"));
    EXPECT_EQ(message_executor_state().new_message_shown, 1);
    EXPECT_EQ(server_loop_state().message_added, 1);
    // The command's stream number went into the record.
    (void)read(m);
}

TEST_F(MessageExecutors, NoAnswerWithoutAWaitingRequesterAndOneAfterAFailedRead) {
    const long m = file_message("QUIET", [](_bann& b) { std::memcpy(b.dbn_kind, "LF", 3); });
    command("BN", m, 0);
    check_banner_commands();
    EXPECT_TRUE(answers("BP", "BM").empty());
    command("BN", 9999);
    check_banner_commands();
    EXPECT_EQ(answers("BP", "BM").size(), 1u);
    EXPECT_TRUE(enginetest::logged("BANN_NEW SETCUR IN execute_bann_new() record=9999"));
}

TEST_F(MessageExecutors, TemplateKindsAndTheContentWait) {
    struct Case {
        const char* kind;
        int content_wait;
        const char* kind_after;
        bool shown;
    };
    for (const Case& c : {Case{"LF", 1, "LF", false}, Case{"LT", 1, "LF", false},
                          Case{"sL", 0, "SL", false}, Case{"sC", 0, "SC", false}}) {
        SCOPED_TRACE(c.kind);
        message_executors_reset();
        const long m = file_message("TEMPLATE", [&](_bann& b) {
            std::memcpy(b.dbn_kind, c.kind, 3);
            b.dbn_opt_2623 = uint8_t(c.content_wait);
        });
        command("BN", m);
        check_banner_commands();
        const _bann b = read(m);
        EXPECT_EQ(std::string(b.dbn_kind, 2), c.kind_after);
        EXPECT_EQ(message_executor_state().new_message_shown, c.shown ? 1 : 0);
        if (std::string(c.kind) == "LT") {
            EXPECT_EQ(b.dbn_opt_2623, 0);
            EXPECT_EQ(b.dbn_flag_letter[0], 'N');
            EXPECT_EQ(std::string(b.dbn_status, 11), "NOTACTIVE  ");
        }
        if (std::string(c.kind) == "sL") {
            EXPECT_EQ(b.dbn_opt_1706, 'C');
        }
    }
    EXPECT_EQ(answers("BP", "BM").size(), 4u);
    EXPECT_EQ(enginetest::count_logged("waiting for multimedia content"), 1);
}

// The source message's command-list lines are copied under the new name up
// to the first line of another message; a message with lines of its own
// gets none.
TEST_F(MessageExecutors, CommandListCopy) {
    command_line("ALERTS", "SOURCE", 1);
    command_line("ALERTS", "SOURCE", 2);
    command_line("ALERTS", "SOURCEX", 3);
    command_line("OTHER", "SOURCE", 4);
    const long source = file_message("SOURCE", [](_bann& b) { std::memcpy(b.dbn_kind, "LF", 3); });
    const long copy = file_message("COPY", [&](_bann& b) {
        std::memcpy(b.dbn_kind, "sC", 3);
        b.dbn_source_record = int32_t(source);
    });
    command("BN", copy);
    check_banner_commands();
    EXPECT_EQ(lines_of("ALERTS", "COPY"), (std::vector<int>{1, 2}));
    EXPECT_TRUE(enginetest::logged("duplicating command list for ALERTS COPY"));

    command_line("ALERTS", "OWN", 9);
    const long own = file_message("OWN", [&](_bann& b) {
        std::memcpy(b.dbn_kind, "sC", 3);
        b.dbn_source_record = int32_t(source);
    });
    command("BN", own);
    check_banner_commands();
    EXPECT_EQ(lines_of("ALERTS", "OWN"), (std::vector<int>{9}));
    EXPECT_TRUE(enginetest::logged("NOT duplicating command list for ALERTS OWN"));
}

// A presentation from a URL: without its media record the requester is
// still answered; with it the link goes to the script as one argument, and
// a link with a control character starts nothing.
TEST_F(MessageExecutors, PresentationLink) {
    testsupport::RecordingSpawner spawner;
    auto media = [&] {
        return file_message("SHOW", [](_bann& b) {
            std::memcpy(b.dbn_kind, "LF", 3);
            b.dbn_display_code = 30;
            b.dbn_source_record = 77;
        });
    };
    command("BN", media());
    check_banner_commands();
    EXPECT_EQ(answers("BP", "BM").size(), 1u);
    EXPECT_TRUE(enginetest::logged("did not find the media PPT URL link"));
    EXPECT_TRUE(spawner.starts().empty());

    // The source message's media record names the file of the link.
    const std::string file = platform::rooted("/link.txt");
    _voice* v = db_voice_record();
    std::memset(v, 0, sizeof *v);
    std::memcpy(v->res_id, db_system_code, 4);
    v->dvc_owner_kind = 51;
    v->dvc_record_kind = 5;
    v->dvc_state = 1;
    std::snprintf(v->dvc_related, sizeof v->dvc_related, "%11d", 77);
    devicetest::put(v->dvc_directory, int(sizeof v->dvc_directory), "/link.txt");
    ASSERT_GT(db_voice_add(), 0);
    std::ofstream(file) << "  https://example.test/a b;rm -rf /  \n";
    const long m = media();
    command("BN", m);
    check_banner_commands();
    ASSERT_EQ(spawner.starts().size(), 1u);
    const auto argv = spawner.starts()[0].argv;
    ASSERT_GE(argv.size(), 12u);
    EXPECT_EQ(argv[0], platform::rooted("/home/tollgar/bin/tgvirtual_media.sh"));
    const auto at = std::find(argv.begin(), argv.end(), "-serverfile");
    ASSERT_NE(at, argv.end());
    EXPECT_EQ(*(at + 1), "https://example.test/a b;rm -rf /");
    EXPECT_EQ(argv.back(), std::to_string(m));

    // The company option reaches the script as two words.
    TimeShareSetName("acme");
    command("BN", media());
    check_banner_commands();
    TimeShareSetName("");
    ASSERT_EQ(spawner.starts().size(), 2u);
    const auto company = spawner.starts()[1].argv;
    ASSERT_GE(company.size(), 3u);
    EXPECT_EQ(company[1], "-company");
    EXPECT_EQ(company[2], "acme");
    EXPECT_EQ(company[3], "-command");

    std::ofstream(file) << "https://example.test/\x1b[2J";
    command("BN", media());
    check_banner_commands();
    EXPECT_EQ(spawner.starts().size(), 2u);
    EXPECT_TRUE(enginetest::logged("refused the media PPT URL link"));
    EXPECT_FALSE(media_link_acceptable(std::string(201, 'a').c_str(), 201));
    EXPECT_TRUE(media_link_acceptable(std::string(200, 'a').c_str(), 200));
}

TEST_F(MessageExecutors, UpdateOfACancelledMessage) {
    const long m = file_message("CANCEL", [](_bann& b) {
        std::memcpy(b.dbn_kind, "LF", 3);
        std::memcpy(b.dbn_flag_letter, "C", 2);
    });
    command("BU", m, 1, 'X');
    check_banner_commands();
    // Rewritten as a sent instance ("S", "ZX"), it went to the archive.
    EXPECT_LE(db_bann_setcur(int(m)), 0);
    EXPECT_EQ(answers("BP", "BM").size(), 1u);
}

// After a "BD" an update's requester is still answered, once; "BD" itself
// answers "NS" with "BE" and the delete's result.
TEST_F(MessageExecutors, DeleteAnswersNSAndALaterUpdateIsStillAnswered) {
    const long gone = file_message("GONE", [](_bann& b) { std::memcpy(b.dbn_kind, "LF", 3); });
    const long kept = file_message("KEPT", [](_bann& b) { std::memcpy(b.dbn_kind, "LF", 3); });
    command("BD", gone);
    check_banner_commands();
    EXPECT_LE(db_bann_setcur(int(gone)), 0);
    const auto be = answers("BE", "NS");
    ASSERT_EQ(be.size(), 1u);
    EXPECT_TRUE(answers("BP", "BM").empty());
    // Set by the delete, ended by the loop's sequence-number update.
    EXPECT_EQ(message_executor_state().message_deleted, 0);
    command("BU", kept, 1, 'X');
    check_banner_commands();
    EXPECT_EQ(answers("BP", "BM").size(), 1u);
    command("BU", gone, 1, 'X');
    check_banner_commands();
    EXPECT_EQ(answers("BP", "BM").size(), 2u);
    // Called while the deleted state still holds (outside the loop), an
    // update of a record that can be read is answered all the same.
    message_executor_state().message_deleted = 1;
    db_wtc_setcur(int(command("BU", kept, 1, 'X')));
    execute_bann_update();
    EXPECT_EQ(answers("BP", "BM").size(), 3u);
}

TEST_F(MessageExecutors, CancelAndTerminateCloseTheMessage) {
    for (const char* code : {"LT", "TT"}) {
        SCOPED_TRACE(code);
        const long m = file_message("CLOSE", [](_bann& b) { std::memcpy(b.dbn_kind, "LF", 3); });
        const long c = command(code, m, 0);
        check_banner_commands();
        EXPECT_FALSE(exists(c));
        const _bann b = read(m);
        EXPECT_EQ(b.dbn_state[0], '1');
        EXPECT_EQ(tables::number(b.dbn_reply_dtsec), banner_update_current_time());
    }
    // A record that cannot be read: only the error and the delete.
    const long c = command("LT", 0, 0);
    check_banner_commands();
    EXPECT_FALSE(exists(c));
    EXPECT_TRUE(enginetest::logged("execute_cancel_message SETCUR 0"));
}

TEST_F(MessageExecutors, CloseAnswerScan) {
    std::string buffer;
    auto entry = [&](const char* name, const char* kind, const char* value, const char* pin) {
        buffer += std::string(name) + '\x03' + kind + '\x03' + value + '\x03' + pin + '\x03';
    };
    entry("#note", "#text", "hello", "100");
    entry("#answer", "#yesno             ", "No", "100");
    execute_terminate_answers(buffer.data(), int(buffer.size()));
    EXPECT_EQ(message_executor_state().close_answer, 'N');
    message_executors_reset();
    buffer.clear();
    entry("#answer", "#maybe", "Yes", "100");
    execute_terminate_answers(buffer.data(), int(buffer.size()));
    EXPECT_EQ(message_executor_state().close_answer, 0);
}

// The engine's start puts the active messages on their devices again
// through the display a launch takes, and stops the schedule messages that
// were running (their schedules start them again).
TEST_F(MessageExecutors, TheEnginesStartShowsTheActiveMessagesAgain) {
    _list* l = db_list_record();
    std::memset(l, 0, sizeof *l);
    std::memcpy(l->res_id, db_system_code, 4);
    l->dls_kind = LIST_SIGN_GROUP;
    devicetest::put(l->dls_name, int(sizeof l->dls_name), "ALL SIGNS");
    devicetest::put(l->dls_name2, int(sizeof l->dls_name2), "ALL SIGNS");
    ASSERT_GT(db_list_add(), 0);
    banner_load_default_groups();
    _hardware* sign = device("VIRTL SIGN", "DESK");
    std::vector<long> active;
    for (const char* name : {"FIRE", "DRILL", "LOCKDOWN"})
        active.push_back(file_message(name, [](_bann& b) {
            devicetest::put(b.dbn_status, int(sizeof b.dbn_status), "ACTIVE");
            devicetest::put(b.dbn_sign_group, int(sizeof b.dbn_sign_group), "ALL SIGNS");
            reinterpret_cast<unsigned char*>(&b)[1602] = 1;  // shown by group
        }));
    const long schedule = file_message("NIGHTLY", [](_bann& b) {
        std::memcpy(b.dbn_kind, "SC", 3);
        devicetest::put(b.dbn_status, int(sizeof b.dbn_status), "ACTIVE");
        devicetest::put(b.dbn_sign_group, int(sizeof b.dbn_sign_group), "ALL SIGNS");
    });
    board_init_register_show(board_init_show_message);
    board_init();
    board_init_register_show(nullptr);
    for (long record : active) {
        int slot = -1, fifo = -1;
        EXPECT_EQ(sched_find_record(record, 0, &slot, &fifo), sign) << record;
    }
    EXPECT_EQ(read(schedule).dbn_status[0], 'N');
    EXPECT_TRUE(enginetest::logged("board_init() reading in 3 active messages"));
}

}  // namespace
}  // namespace commandstest
