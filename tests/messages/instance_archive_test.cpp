// Tests of the archive of sent instances over real message, stream, list,
// thread, voice and archive tables: which instances move, where they go,
// what happens to their streams, threads and recordings, and that a failed
// archive add leaves everything as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "messages/instance_archive.h"
#include "messages/voice_files.h"
#include "tests/messages/message_flow_fixture.h"

namespace {

using flowtest::MessageFlowTest;
using flowtest::text;

class InstanceArchiveTest : public MessageFlowTest {
  protected:
    void SetUp() override {
        MessageFlowTest::SetUp();
        attach_archives();
        add_list({LIST_DIRECTORY, "FIRE"});
    }
    // A finished instance with a stream of two records; its record number.
    int instance(const char* status, const char* archive, const char* directory = "FIRE") {
        message_fields m;
        m.kind = "ZX";
        m.status = status;
        m.archive = archive;
        m.directory = directory;
        const int r = add_record(m);
        db_bann_record()->dbn_stream = r;
        db_bann_write();
        stream_record(r, "#alpha", "one");
        stream_record(r, "#beta", "two");
        db_bann_setcur(r);
        return r;
    }
    static void stream_record(long stream, const char* name, const char* value) {
        _forw* f = db_forw_record();
        std::memset(f, 0, sizeof *f);
        std::memcpy(f->res_id, "ABC", 4);
        std::snprintf(f->dfw_stream, sizeof f->dfw_stream, "%11ld", stream);
        string_copy_pad(f->dfw_name, name, sizeof f->dfw_name);
        string_copy_max(f->dfw_value, value, sizeof f->dfw_value);
        ASSERT_GT(db_forw_add(), 0);
    }
    // Stream numbers of the live stream table's records, in table order.
    static std::vector<long> live_streams() {
        std::vector<long> out;
        for (int r = db_forw_start_raw(); r > 0; r = db_forw_next_raw())
            out.push_back(std::atol(std::string(db_forw_record()->dfw_stream, 12).c_str()));
        return out;
    }
    // The archived messages: (directory, own stream number, source record).
    struct archived {
        std::string directory;
        long stream;
        long source;
        long record;
    };
    static std::vector<archived> archive_rows() {
        std::vector<archived> out;
        for (int r = 1; r < 20; ++r) {
            if (db_bann_archive_setcur(r) <= 0) continue;
            const _bann* b = db_bann_record();
            out.push_back({text(b->dbn_directory), b->dbn_stream, b->dbn_archived_from, r});
        }
        return out;
    }
    static std::vector<long> archived_streams() {
        std::vector<long> out;
        for (int r = 1; r < 40; ++r)
            if (db_forw_archive_setcur(r) > 0)
                out.push_back(std::atol(std::string(db_forw_record()->dfw_stream, 12).c_str()));
        return out;
    }
    static bool live(int record) {
        const int key = db_bann_getkey();
        const bool there = db_bann_setcur(record) > 0;
        db_bann_setkey(key);
        return there;
    }
};

TEST_F(InstanceArchiveTest, BothStatusesMoveOrDropAndActiveStays) {
    const int kept = instance("NOTACTIVE", "ARCH ONE");
    const int dropped = instance("RETIRED", "");
    const int active = instance("ACTIVE", "ARCH ONE");
    db_bann_setkey(3);
    EXPECT_EQ(BannerArchiveZXrecords(0, 1), 2);
    EXPECT_EQ(db_bann_getkey(), 3);  // the caller's key is back

    EXPECT_FALSE(live(kept));
    EXPECT_FALSE(live(dropped));
    EXPECT_TRUE(live(active));
    const std::vector<archived> rows = archive_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].directory, "ARCH ONE");
    EXPECT_EQ(rows[0].stream, rows[0].record);  // the copy's stream is its own number
    EXPECT_EQ(rows[0].source, kept);
    EXPECT_EQ(archived_streams(), (std::vector<long>{rows[0].record, rows[0].record}));
    EXPECT_EQ(live_streams(), (std::vector<long>{active, active}));
    // The archive directory was made: the instance's own directory exists.
    EXPECT_GT(ListFindArchiveDirectory("ARCH ONE"), 0);
}

TEST_F(InstanceArchiveTest, SingleModeTakesOnlyAFinishedInstance) {
    const int active = instance("ACTIVE", "ARCH ONE");
    EXPECT_EQ(BannerArchiveZXrecords(active, 0), 0);
    EXPECT_TRUE(live(active));
    const int retired = instance("RETIRED", "ARCH ONE");
    const int other = instance("NOTACTIVE", "ARCH ONE");
    EXPECT_EQ(BannerArchiveZXrecords(retired, 0), 1);  // found in the second pass
    EXPECT_FALSE(live(retired));
    EXPECT_TRUE(live(other));
}

TEST_F(InstanceArchiveTest, ArchiveNameFromAStreamVariableOrTheDefault) {
    define("#arch", "#text");
    const int named = instance("NOTACTIVE", "#arch");
    stream_record(named, "#arch", "night archive");
    const int unnamed = instance("NOTACTIVE", "#arch");
    ASSERT_EQ(BannerArchiveZXrecords(0, 1), 2);
    const std::vector<archived> rows = archive_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].directory, "NIGHT ARCHIVE");
    EXPECT_EQ(rows[0].source, named);
    EXPECT_EQ(rows[1].directory, "SYSTEM.DEFAULT.ARCHIVE");
    EXPECT_EQ(rows[1].source, unnamed);
}

TEST_F(InstanceArchiveTest, DirectoryMadeOnlyWhenTheMessagesOwnExists) {
    instance("NOTACTIVE", "ARCH TWO", "NOWHERE");
    ASSERT_EQ(BannerArchiveZXrecords(0, 1), 1);
    EXPECT_EQ(ListFindArchiveDirectory("ARCH TWO"), 0);
    EXPECT_FALSE(listtest::logged("auto creating directory"));
    ASSERT_EQ(archive_rows().size(), 1u);
    EXPECT_EQ(archive_rows()[0].directory, "ARCH TWO");
}

// A look for the archive directory that fails is no absent directory: the
// archive never makes a second directory of the name beside the one there.
// Each round archives one more instance and fails one more read of the list
// table.
TEST_F(InstanceArchiveTest, AFailedLookMakesNoSecondArchiveDirectory) {
    add_list({LIST_ARCHIVE_DIRECTORY, "ARCH ONE"});
    auto directories = [] {
        int n = 0;
        for (int r = db_list_start_raw(); r > 0; r = db_list_next_raw()) {
            const _list* l = db_list_record();
            n += l->dls_kind == LIST_ARCHIVE_DIRECTORY && text(l->dls_name) == "ARCH ONE";
        }
        return n;
    };
    ASSERT_EQ(directories(), 1);
    for (int skip = 0; skip < 30; ++skip) {
        SCOPED_TRACE(skip);
        instance("NOTACTIVE", "ARCH ONE");
        isam_sqlite_inject_error_on("LIST", ISAM_ERR_IO, 1, skip);
        BannerArchiveZXrecords(0, 1);
        const bool pending = isam_sqlite_injection_pending();
        isam_sqlite_inject_error(0, 0);
        EXPECT_EQ(directories(), 1);
        if (pending) break;
    }
}

TEST_F(InstanceArchiveTest, DroppedInstanceLosesItsRecordingsArchivedKeepsThem) {
    const int dropped = instance("NOTACTIVE", "");
    const int voice_dropped = add_recording(10, 2, dropped, "drop.wav");
    const int kept = instance("NOTACTIVE", "ARCH ONE");
    const int voice_kept = add_recording(10, 2, kept, "keep.wav");
    ASSERT_EQ(BannerArchiveZXrecords(0, 1), 2);
    EXPECT_LE(db_voice_setcur(voice_dropped), 0);
    EXPECT_FALSE(flowtest::exists("/home/tollgar/record/drop.wav"));
    EXPECT_EQ(db_voice_setcur(voice_kept), voice_kept);
    EXPECT_TRUE(flowtest::exists("/home/tollgar/record/keep.wav"));
}

TEST_F(InstanceArchiveTest, ThreadPointsAtTheArchivedCopyOrAtNone) {
    const int kept = instance("NOTACTIVE", "ARCH ONE");
    const int dropped = instance("NOTACTIVE", "");
    db_syspa_record()->thread_table_enabled = 'Y';
    char launch[12];
    std::snprintf(launch, sizeof launch, "%11ld", msgtest::kNow - 100);
    ThreadAddRecordToDatabase(kept, launch, 900, "X1", 0, "", 0, 0, 0);
    ThreadAddRecordToDatabase(dropped, launch, 901, "X2", 0, "", 0, 0, 0);
    ASSERT_EQ(BannerArchiveZXrecords(0, 1), 2);
    const long copy = archive_rows().at(0).record;
    ASSERT_GT(db_thrd_find_message(kept, launch, 0, 0, ""), 0);
    EXPECT_EQ(std::atol(std::string(db_thrd_record()->dth_archive_number_of_record, 12).c_str()),
              copy);
    ASSERT_GT(db_thrd_find_message(dropped, launch, 0, 0, ""), 0);
    EXPECT_EQ(std::atol(std::string(db_thrd_record()->dth_archive_number_of_record, 12).c_str()),
              -1);
}

// A refused add ends the run at once; the instance, its stream, the keys and
// the caller's record are all as they were.
TEST_F(InstanceArchiveTest, RefusedArchiveAddRestoresEverything) {
    struct Case {
        const char* table;
        int result;
    } cases[] = {{"BARC", -2}, {"FARC", -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const int finished = instance("NOTACTIVE", "ARCH ONE");
        message_fields m;
        const int definition = add_record(m);
        db_bann_setkey(3);
        db_archive_setkey(0);
        isam_sqlite_inject_error_on(c.table, ISAM_ERR_IO, 1);
        EXPECT_EQ(BannerArchiveZXrecords(0, 1), c.result);
        isam_sqlite_inject_error(0, 0);
        EXPECT_EQ(db_bann_getkey(), 3);
        EXPECT_EQ(db_archive_getkey(), 0);
        EXPECT_EQ(db_bann_getcur(), definition);
        EXPECT_TRUE(live(finished));
        EXPECT_TRUE(listtest::logged(c.result == -2 ? "db_bann_archive_add() error"
                                                    : "db_forw_archive_add() error"));
        // The next run finishes the work.
        EXPECT_EQ(BannerArchiveZXrecords(0, 1), 1);
        EXPECT_FALSE(live(finished));
    }
}

TEST_F(InstanceArchiveTest, ClosedListMemberIsArchived) {
    message_fields m;
    m.kind = "ZX";
    m.status = "ACTIVE";
    m.archive = "ARCH ONE";
    const int member = add_record(m);
    m.name = "LIST MESSAGE";
    const int list = add_record(m);
    WriteListStreamNumberData("T1", list, member);
    db_bann_setcur(list);
    EXPECT_EQ(StreamUpdateListRecords(list, 0), 1);
    EXPECT_FALSE(live(member));
    EXPECT_EQ(db_bann_getcur(), list);
    ASSERT_EQ(archive_rows().size(), 1u);
    EXPECT_EQ(archive_rows()[0].source, member);
}

TEST_F(InstanceArchiveTest, DirectoryNameRules) {
    define("#where", "#text");
    stream_record(44, "#where", "east wing");
    struct Case {
        long stream;
        const char* name;
        const char* want;
    } cases[] = {
        {44, "#where", "EAST WING"},
        {44, "#nowhere", "#NOWHERE"},
        {0, "plain", "PLAIN"},
    };
    for (const Case& c : cases) {
        char result[31] = "";
        BannerArchiveDirectoryName(c.stream, result, nullptr, c.name);
        EXPECT_EQ(text(result), c.want) << c.name;
    }
    char untouched[31] = "KEEP";
    BannerArchiveDirectoryName(0, untouched, nullptr, "   ");
    EXPECT_STREQ(untouched, "KEEP");
}

}  // namespace
