// The stream table, its archive and the long-value table.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "tests/database/modules_fixture.h"

namespace {

using dbtest::fill;

constexpr long kNow = 1700000000L - 315532800L;

class StreamTest : public dbtest::ModulesTest {
  protected:
    // db_forw_init pads the pseudo-variable names in place, once for the
    // process: give each test the names as the program starts with them.
    void SetUp() override {
        ModulesTest::SetUp();
        const std::pair<char*, const char*> names[] = {
            {forw_link_parent, ">link_parent"},       {forw_list_record, ">list_record"},
            {forw_multi_audio_sign, ">multi_audio_sign"}, {forw_help_label, ">help_label"},
            {forw_senders_label, ">senders_label"},   {forw_recipients_label, ">recipients_label"},
        };
        for (const auto& [name, text] : names) {
            std::memset(name, 0, 20);
            std::strcpy(name, text);
        }
    }
    void TearDown() override {
        db_bann_set_archive_mode(0);
        db_forw_close();
        db_bvar_close();
        db_bann_close();
        ModulesTest::TearDown();
    }
    // Fills a stream record and adds it; returns the add's result.
    static int add(const char* name, const char* kind, const char* pin = "") {
        _forw* f = db_forw_record();
        std::memset(f, 0, sizeof *f);
        std::memcpy(f->res_id, "ABC", 4);
        std::snprintf(f->dfw_stream, 12, "%11d", 7);
        fill(f->dfw_name, name);
        fill(f->dfw_kind, kind);
        fill(f->dfw_pin, pin);
        return db_forw_add();
    }
};

TEST(StreamRecord, Layout) {
    EXPECT_EQ(sizeof(_forw), 436u);
    EXPECT_EQ(offsetof(_forw, dfw_value), 48u);
    EXPECT_EQ(offsetof(_forw, dfw_countdown), 206u);
    EXPECT_EQ(offsetof(_forw, dfw_kind), 252u);
    EXPECT_EQ(sizeof(_bvar), 1152u);
}

TEST_F(StreamTest, PseudoNamesComparePaddedOnlyAfterInit) {
    char stored[20];
    fill(stored, ">link_parent");
    EXPECT_NE(std::memcmp(forw_link_parent, stored, 20), 0);
    ASSERT_EQ(db_forw_init(), 0);
    EXPECT_EQ(std::memcmp(forw_link_parent, stored, 20), 0);
    fill(stored, ">recipients_label");
    EXPECT_EQ(std::memcmp(forw_recipients_label, stored, 20), 0);
    ASSERT_EQ(db_forw_init(), 0);  // a second init changes nothing
    EXPECT_EQ(std::memcmp(forw_recipients_label, stored, 20), 0);
}

TEST_F(StreamTest, AddSetsCountdownAndTheMessagePin) {
    ASSERT_EQ(db_forw_init(), 0);
    // Without the message table the setter PIN stays as written.
    ASSERT_GT(add("#Sent To", "#text", "W1"), 0);
    EXPECT_EQ(std::string(db_forw_record()->dfw_pin, 2), "W1");

    ASSERT_EQ(db_bann_init(), 0);
    fill(db_bann_record()->dbn_pin, "OWNER");
    struct Case {
        const char* name;
        const char* kind;
        char countdown;
        const char* pin;
    } cases[] = {
        {"#Sent To", "#text", 'N', "OWNER     "},
        {"#Count", "#countdown 5", 'Y', "OWNER     "},
        {"#ActiveSchedule", "#text", 'N', "W1        "},
        {"#Who", "#pin", 'N', "W1        "},
        {"#Where", "#device", 'N', "W1        "},
    };
    for (const Case& c : cases) {
        const int r = add(c.name, c.kind, "W1");
        ASSERT_GT(r, 0) << c.name;
        ASSERT_EQ(db_forw_setcur(r), r);
        const _forw* f = db_forw_record();
        EXPECT_EQ(f->dfw_countdown, c.countdown) << c.name;
        EXPECT_STREQ(f->dfw_pin, c.pin) << c.name;
        char want[12];
        std::snprintf(want, sizeof want, "%11ld", 1999999999L - kNow);
        EXPECT_STREQ(f->dfw_add_key, want) << c.name;
    }
}

TEST_F(StreamTest, OverAFailedLinkOnlyTheAddKeyIsWritten) {
    talvik_link_mode = 2;
    ASSERT_EQ(db_forw_init(), 0);
    _forw* f = db_forw_record();
    fill(f->dfw_kind, "#countdown 3");
    f->dfw_countdown = 'Q';
    EXPECT_EQ(db_forw_add(), -1);
    EXPECT_EQ(f->dfw_countdown, 'Q');
    char want[12];
    std::snprintf(want, sizeof want, "%11ld", 1999999999L - kNow);
    EXPECT_STREQ(f->dfw_add_key, want);
    EXPECT_EQ(db_forw_find(), -1);
    EXPECT_EQ(db_forw_archive_init(), 0);
}

TEST_F(StreamTest, ArchiveModeSendsMembersToTheClosedArchive) {
    ASSERT_EQ(db_forw_init(), 0);
    ASSERT_EQ(db_bann_init(), 0);
    const int r = add("#A", "#text");
    ASSERT_GT(r, 0);
    EXPECT_EQ(db_forw_archive_init(), 1);  // no engine handle for the archive
    ASSERT_EQ(db_bann_set_archive_mode(1), 0);
    EXPECT_EQ(db_forw_setcur(r), 0);
    EXPECT_EQ(db_forw_find(), 0);
    EXPECT_EQ(db_forw_add(), 0);
    db_bann_set_archive_mode(0);
    EXPECT_EQ(db_forw_setcur(r), r);
}

TEST_F(StreamTest, LongValueRoundTrip) {
    ASSERT_EQ(db_bvar_init(), 0);
    _bvar* v = db_bvar_record();
    const std::string text(345, 'x');
    std::memcpy(v->dbv_value, text.c_str(), text.size() + 1);
    ASSERT_GT(db_bvar_add(), 0);
    const int n = db_bvar_getcur();
    std::memset(v->dbv_value, 0, sizeof v->dbv_value);
    EXPECT_EQ(db_bvar_setcur(n), n);
    EXPECT_EQ(std::string(v->dbv_value), text);
    EXPECT_EQ(db_bvar_start_raw_local(), n);
    EXPECT_EQ(db_bvar_next_raw_local(), 0);
}

}  // namespace
