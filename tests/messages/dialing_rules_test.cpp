// Tests of the dialling rules asked for any node: the answer is whether some
// node may dial the number, whichever node's rule of a pattern is read
// first, and a page request that another node may dial stays queued for it
// when this node's page walk passes it over.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/core/field_util.h"
#include "database/tables/core/table_services.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/wtc.h"
#include "messages/dialing_rules.h"
#include "tests/messages/message_flow_fixture.h"

namespace {

class DialingRulesTest : public flowtest::MessageFlowTest {
  protected:
    void SetUp() override {
        MessageFlowTest::SetUp();
        // Node A may dial no ten-digit number and no "800" number; node B
        // dials every ten-digit number but the "900" ones, and keeps 7
        // digits of the "312" ones. Node A's rules are read first.
        const rule rules[] = {
            {"XXXXXXXXXX", "NODEA", 0, 0}, {"800XXXXXXX", "NODEA", 0, 0},
            {"999XXXX", "NODEA", 0, 0},    {"XXXXXXXXXX", "NODEB", 1, 0},
            {"900XXXXXXX", "NODEB", 0, 0}, {"312XXXXXXX", "NODEB", 1, 7},
        };
        for (const rule& r : rules) {
            add_list({13, r.pattern, "DIR", "", "", "", "ABC", r.node});
            _list* l = db_list_record();
            l->dls_opt_539 = r.allowed ? 'Y' : 'N';
            reinterpret_cast<uint8_t*>(l)[228] = static_cast<uint8_t>(r.keep);
            ASSERT_GE(db_list_write(), 0);
        }
    }
    struct rule {
        const char* pattern;
        const char* node;
        int allowed, keep;
    };
    // A free page request of command 62 for "BB" with a number; its record.
    static int add_page(const char* number) {
        if (command_wtc(0, 62, 5, 5, 3, 4) != 0) return 0;
        const int n = db_wtc_getcur();
        _wtc* w = db_wtc_record();
        string_copy_pad(w->dwc_data, number, sizeof w->dwc_data);
        w->dwc_flag = -1;
        db_wtc_write();
        return n;
    }
    static void be_node(const char* name) {
        string_copy_pad(wtc_node_name, name, sizeof wtc_node_name);
        string_copy_max(wtc_node_name_trimmed, name, sizeof wtc_node_name_trimmed);
    }
};

TEST_F(DialingRulesTest, AnyNodeMeansSomeNodeMayDial) {
    const struct {
        const char* number;
        int any_node;
        int result;
        const char* after;
    } calls[] = {
        {"2125550000", 0, -1, "2125550000"},  // not by node A itself
        {"2125550000", 1, 0, "2125550000"},   // node B dials it
        {"8005551212", 1, 0, "8005551212"},   // A's own rule hides no other node
        {"3125551212", 1, 0, "5551212"},      // in the form node B dials
        {"9005551212", 1, -1, "9005551212"},  // no node may
        {"9991234", 1, 0, "9991234"},         // B has no rule against it
    };
    for (const auto& c : calls) {
        char number[100];
        string_copy_max(number, c.number, sizeof number);
        EXPECT_EQ(ListCheckDialingRule(number, sizeof number, "NODEA", c.any_node), c.result)
            << c.number << " any " << c.any_node;
        EXPECT_STREQ(number, c.after) << c.number;
    }
}

// Node A's page walk leaves the request that node B may dial in the queue,
// where B's walk claims it; the one no node may dial goes.
TEST_F(DialingRulesTest, APageAnotherNodeMayDialStaysForIt) {
    const int for_b = add_page("2125550000");
    const int nobody = add_page("9005551212");
    ASSERT_GT(for_b, 0);
    ASSERT_GT(nobody, 0);
    be_node("NODEA");
    EXPECT_EQ(wtc_find_page_request(62), 0);
    EXPECT_EQ(db_wtc_setcur(nobody), 0);
    ASSERT_EQ(db_wtc_setcur(for_b), for_b);
    EXPECT_EQ(db_wtc_record()->dwc_flag, -1);
    be_node("NODEB");
    EXPECT_EQ(wtc_find_page_request(62), 1);
    EXPECT_EQ(db_wtc_getcur(), for_b);
    EXPECT_EQ(db_wtc_record()->dwc_flag, static_cast<int>(getpid()));
    be_node("SERVER1");
}

// A read of the rules that fails is no refusal: node A's walk keeps the
// request that node B may dial whichever read of the rules fails (taken for
// "no rule", the failed read made the number one no node may dial, and the
// request was deleted). The check itself answers that the rules could not
// be read. Each round fails one more read of the list table.
TEST_F(DialingRulesTest, RulesThatCouldNotBeReadDeleteNoPage) {
    const int for_b = add_page("2125550000");
    ASSERT_GT(for_b, 0);
    be_node("NODEA");
    bool unread = false;
    for (int skip = 0; skip < 40; ++skip) {
        SCOPED_TRACE(skip);
        char number[100] = "2125550000";
        isam_sqlite_inject_error_on("LIST", ISAM_ERR_IO, 1, skip);
        const int answer = ListCheckDialingRule(number, sizeof number, "NODEA", 1);
        const bool pending = isam_sqlite_injection_pending();
        isam_sqlite_inject_error(0, 0);
        EXPECT_NE(answer, -1);
        unread = unread || answer == TABLE_DIALING_RULES_UNREAD;
        if (pending) break;
    }
    EXPECT_TRUE(unread);
    for (int skip = 0; skip < 60; ++skip) {
        SCOPED_TRACE(skip);
        isam_sqlite_inject_error_on("LIST", ISAM_ERR_IO, 1, skip);
        EXPECT_EQ(wtc_find_page_request(62), 0);
        const bool pending = isam_sqlite_injection_pending();
        isam_sqlite_inject_error(0, 0);
        ASSERT_EQ(db_wtc_setcur(for_b), for_b);
        EXPECT_EQ(db_wtc_record()->dwc_flag, -1);
        if (pending) break;
    }
    be_node("SERVER1");
}

}  // namespace
