// The input, event and voice-message tables over the server link: the
// members send tables 14, 27 and 21 with their command and the selected key
// and keep the caller's record (the text link never carries these records);
// look-ups and walks, which would have to compare a record that never came,
// answer not found without a request; renames to the same value send nothing.
#include <string>

#include "database/tables/devices/input.h"
#include "database/tables/schedules/event.h"
#include "database/tables/voice/voice.h"
#include "tests/link/table_link_fixture.h"

namespace {

using namespace linktest;

class VoiceTablesOverLink : public TableLinkTest {
  protected:
    void TearDown() override {
        db_voice_close();
        db_event_close();
        db_input_close();
        TableLinkTest::TearDown();
    }
};

using linktest::Sent;
using linktest::expect_sent;

TEST_F(VoiceTablesOverLink, MembersSendTheirTableNumbersAndKeepTheRecord) {
    ScriptedPeer peer;
    peer.handshake();
    for (int i = 0; i < 6; ++i) peer.answer({.result = 1 + i, .currency = 30 + i});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_input_init(), 0);  // no request: the buffers are allocated
    ASSERT_EQ(db_event_init(), 0);
    ASSERT_EQ(db_voice_init(), 0);

    ASSERT_EQ(db_input_setkey(4), 0);
    put(db_input_record()->din_deviceid, "DEV1");
    const _input before = *db_input_record();
    EXPECT_EQ(db_input_find(), 1);
    EXPECT_EQ(db_input_getcur(), 30);
    EXPECT_EQ(std::memcmp(db_input_record(), &before, sizeof before), 0);
    ASSERT_EQ(db_event_setkey(3), 0);
    EXPECT_EQ(db_event_next(), 2);
    EXPECT_EQ(db_event_getcur(), 31);
    EXPECT_EQ(db_event_delete(), 3);
    ASSERT_EQ(db_voice_setkey(5), 0);
    EXPECT_EQ(db_voice_prev(), 4);
    EXPECT_EQ(db_voice_getcur(), 33);
    // An event add is one request; its record number is the reply's currency.
    EXPECT_EQ(EventLocatorAdd(7), 0);
    EXPECT_EQ(db_event_getcur(), 34);
    EXPECT_EQ(db_input_event_add("DEV1", "80", "L", "T"), 35);  // the bounding walk sends nothing
    expect_sent(table_requests(peer),
                {{14, 8, 4}, {27, 10, 3}, {27, 3, 3}, {21, 9, 5}, {27, 0, 3}, {14, 0, 4}});
}

TEST_F(VoiceTablesOverLink, LookUpsWalksAndEqualRenamesSendNothing) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 1, .currency = 5});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    ASSERT_EQ(db_input_init(), 0);
    ASSERT_EQ(db_event_init(), 0);
    ASSERT_EQ(db_voice_init(), 0);

    EXPECT_EQ(db_input_find_id("0190"), 0);
    EXPECT_EQ(db_input_recent("0190", "00"), 0);
    EXPECT_EQ(db_input_rename_kind20("A", "A"), 0);
    EXPECT_EQ(db_input_rename_device("A", "A"), 0);
    EXPECT_EQ(db_input_relabel("L", "T", "T", "L"), 0);
    EXPECT_EQ(db_input_rename_device("A", "B"), 0);
    EXPECT_EQ(db_input_delete_device("A"), 0);
    EXPECT_EQ(EventExistsForParent(1, "A"), 0);
    EXPECT_EQ(EventDeleteByParentRecord(1, "B"), 0);
    EXPECT_EQ(EventDeleteAllOfKind(12), 0);
    EXPECT_EQ(EventFindVoiceCallOfMessage(1), 0);
    EXPECT_EQ(db_voice_find_for_recno(10, 2, 12), 0);
    EXPECT_EQ(voice_count_user_messages(1, "1001"), 0);
    EXPECT_EQ(VoiceRenameUserRecordings("1001", "1001"), 0);
    // The caller's key goes out with its next request.
    EXPECT_EQ(db_voice_next(), 1);
    expect_sent(table_requests(peer), {{21, 10, 0}});
}

}  // namespace
