// The message table's keys as the look-ups of the message support use them:
// a find with the fields a look-up fills lands on the record it wants first,
// and stepping on walks the group it counts or changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "tests/messages/messages_fixture.h"

namespace {

using dbtest::fill;

struct seed {
    const char* id;  // kept in the keypad-digit field, which no key holds
    const char* kind;
    const char* name;
    const char* directory;
    const char* status;
    const char* owner = "";
    const char* state = "";
    const char* launch = "";
    const char* label = "";
    const char* subject = "";
    const char* tag = "";
    char role = 0;
};

class KeysTest : public msgtest::MessagesTest {
  protected:
    void SetUp() override {
        MessagesTest::SetUp();
        const seed seeds[] = {
            {"late", "ZX", "EVAC", "FIRE", "ACTIVE", "P1", "2", " 100", "L1", "S1", "T1"},
            {"early", "ZX", "EVAC", "FIRE", "ACTIVE", "P1", "2", "  50", "L1", "S1", "T2"},
            {"ended", "ZX", "EVAC", "FIRE", "NOTACTIVE", "P1", "1", "  70", "L1", "S1", "T3"},
            {"format", "LF", "EVAC", "FIRE", "NOTACTIVE", "P1", "", "", "", "S2", "", 'T'},
            {"other", "ZX", "ALARM", "POLICE", "ACTIVE", "P2", "2", "  10", "L2", "S1", "T4"},
            {"sched", "LF", "B", "SCHEDULE MANAGER", "NOTACTIVE", "", "", "", "", "", "", 'T'},
            {"sched2", "LF", "A", "SCHEDULE MANAGER", "NOTACTIVE", "", "", "", "", "", "", 'T'},
        };
        for (const seed& s : seeds) {
            _bann* b = db_bann_record();
            std::memset(b, 0, sizeof *b);
            std::memcpy(b->res_id, "ABC", 4);
            fill(b->dbn_dial, s.id);
            fill(b->dbn_kind, s.kind);
            fill(b->dbn_name, s.name);
            fill(b->dbn_directory, s.directory);
            fill(b->dbn_status, s.status);
            fill(b->dbn_pin, s.owner);
            fill(b->dbn_state, s.state);
            fill(b->dbn_launch_dtsec, s.launch);
            fill(b->dbn_label2, s.label);  // the label at 203
            fill(b->dbn_subject, s.subject);
            fill(b->dbn_stream_tag, s.tag);
            b->dbn_role = uint8_t(s.role);
            ASSERT_GT(db_bann_add_raw(), 0);
        }
    }
    // The ids of the first records a find on the key and its nexts reach.
    static std::string walk(int key, const std::function<void(_bann&)>& put, int count) {
        _bann* b = db_bann_record();
        db_bann_setkey(key);
        std::memset(b, 0, sizeof *b);
        std::memcpy(b->res_id, "ABC", 4);
        put(*b);
        std::string ids;
        for (int r = db_bann_find(); r > 0 && count-- > 0; r = db_bann_next()) {
            std::string id(b->dbn_dial, 30);
            ids += id.substr(0, id.find(' ')) + " ";
        }
        return ids;
    }
};

TEST_F(KeysTest, EachKeyServesItsLookUps) {
    struct {
        const char* use;
        int key;
        std::function<void(_bann&)> put;
        const char* ids;
    } cases[] = {
        {"n-th ACTIVE instance", 0,
         [](_bann& b) {
             fill(b.dbn_name, "EVAC");
             fill(b.dbn_kind, "ZX");
             fill(b.dbn_status, "ACTIVE");
         },
         "late early ended "},
        {"archive by status", 1,
         [](_bann& b) {
             fill(b.dbn_kind, "ZX");
             fill(b.dbn_status, "ACTIVE");
         },
         "other late early "},
        {"unanswered of a user", 2,
         [](_bann& b) {
             fill(b.dbn_pin, "P1");
             fill(b.dbn_kind, "ZX");
             fill(b.dbn_state, "2");
         },
         "early late other "},
        {"reassigning an owner", 2, [](_bann& b) { fill(b.dbn_pin, "P1"); },
         "format ended early late "},
        {"definitions of a directory", 3,
         [](_bann& b) {
             b.dbn_role = 'T';
             fill(b.dbn_directory, "SCHEDULE MANAGER");
         },
         "sched2 sched "},
        {"one message of one directory", 10,
         [](_bann& b) {
             fill(b.dbn_name, "EVAC");
             fill(b.dbn_directory, "FIRE");
             fill(b.dbn_kind, "LF");
         },
         "format late early "},
        {"instances of a label", 13,
         [](_bann& b) {
             fill(b.dbn_label2, "L1");
             fill(b.dbn_kind, "ZX");
             fill(b.dbn_status, "ACTIVE");
         },
         "early late ended "},
        {"one running instance", 14,
         [](_bann& b) {
             fill(b.dbn_name, "EVAC");
             fill(b.dbn_directory, "FIRE");
             fill(b.dbn_kind, "ZX");
             fill(b.dbn_status, "ACTIVE");
             fill(b.dbn_stream_tag, "T2");
         },
         "early "},
        {"a user's messages on a subject", 16,
         [](_bann& b) {
             fill(b.dbn_pin, "P1");
             fill(b.dbn_subject, "S1");
             fill(b.dbn_status, "ACTIVE");
         },
         "late early ended "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.use);
        const int count = int(std::count(c.ids, c.ids + std::strlen(c.ids), ' '));
        EXPECT_EQ(walk(c.key, c.put, count), c.ids);
    }
}

}  // namespace
