// Tests of the QRV tracking file: lines written by the recipient walk,
// rewritten in place byte for byte by answers from each program, walked by
// a cancellation and read for the next unanswered recipient.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/company.h"
#include "messages/notes_tracking.h"
#include "tests/messages/message_flow_fixture.h"
#include "tests/support/file_size_limit.h"

namespace {

using dbtest::fill;
using flowtest::MessageFlowTest;
using flowtest::read_file;
using flowtest::text;
using flowtest::write_file;

class QrvTrackingTest : public MessageFlowTest {
  protected:
    void SetUp() override {
        MessageFlowTest::SetUp();
        message_fields m;
        m.kind = "ZX";
        m.status = "ACTIVE";
        m.pin = "R1";
        m.launched_by = "L1";
        message_ = add_record(m);
        fill(db_bann_record()->dbn_forward_pin, "ACT1");
        db_bann_write();
        std::snprintf(launch_, sizeof launch_, "%11ld", msgtest::kNow - 100);
        std::snprintf(now_, sizeof now_, "%11ld", msgtest::kNow);
    }
    void TearDown() override {
        BannerQRVStopTracking();
        BannerQRVNextUnanswered(18, nullptr);
        program_type = 1024;
        MessageFlowTest::TearDown();
    }
    // Starts tracking, writes one line per recipient, stops; the file's path.
    std::string track(std::initializer_list<const char*> recipients) {
        // The root outlives the test: a file of an earlier test goes first.
        char path[100];
        std::snprintf(path, sizeof path, "/home/tollgar/record/qrv.%d.%s", message_,
                      launch_ + std::strspn(launch_, " "));
        std::remove(flowtest::rooted(path).c_str());
        db_bann_setcur(message_);
        BannerQRVStartTracking(0);
        db_bann_write();
        for (const char* pin : recipients) {
            fill(db_bann_record()->dbn_pin, pin);
            BannerQRVWriteTrackingLine(1, '0');
        }
        BannerQRVStopTracking();
        fill(db_bann_record()->dbn_pin, "R1");
        db_bann_write();
        db_voice_setcur(db_bann_record()->dbn_tracking_record);
        return text(db_voice_record()->dvc_directory);
    }
    std::string line(const char* pin, const char* middle = "0,0,0,           ") const {
        char record[12];
        std::snprintf(record, sizeof record, "%-11d", message_);
        char padded[11];
        string_copy_pad(padded, pin, sizeof padded);
        return std::string("1,") + middle + "," + launch_ + "," + record + ",ACT1      ," + padded +
               "\n";
    }
    int message_ = 0;
    char launch_[12];
    char now_[12];
};

TEST_F(QrvTrackingTest, StartWritesRegisteredLines) {
    const std::string path = track({"R1", "R2"});
    char want_path[100];
    std::snprintf(want_path, sizeof want_path, "/home/tollgar/record/qrv.%d.%s", message_,
                  launch_ + std::strspn(launch_, " "));
    EXPECT_EQ(path, want_path);
    EXPECT_EQ(db_voice_record()->dvc_owner_kind, 60);
    EXPECT_EQ(db_voice_record()->dvc_record_kind, 2);
    EXPECT_EQ(text(db_voice_record()->dvc_owner_pin), "R1");
    EXPECT_EQ(read_file(path), line("R1") + line("R2"));
}

// A line the disk refuses is reported not written, and nothing of it stays:
// half a line in the file read as a recipient whose fields were cut short,
// and the next recipient's line ran on from it. The line after a refusal is
// written whole.
TEST_F(QrvTrackingTest, ALineTheDiskRefusesIsNotTracked) {
    const std::string path = track({"R1"});
    db_bann_setcur(message_);
    BannerQRVStartTracking(1);
    const std::string rooted = flowtest::rooted(path.c_str());
    const long size = long(std::filesystem::file_size(rooted));
    fill(db_bann_record()->dbn_pin, "R2");
    {
        testsupport::FileSizeLimit full(rlim_t(size + 20));
        EXPECT_EQ(BannerQRVWriteTrackingLine(1, '0'), 0);
    }
    EXPECT_EQ(read_file(path), line("R1"));
    fill(db_bann_record()->dbn_pin, "R3");
    EXPECT_EQ(BannerQRVWriteTrackingLine(1, '0'), 1);
    BannerQRVStopTracking();
    EXPECT_EQ(read_file(path), line("R1") + line("R3"));
}

// Fields 1 to 4 are rewritten in place, 17 characters, by program and code.
TEST_F(QrvTrackingTest, UpdateRewritesInPlaceByProgramAndCode) {
    struct Case {
        int program;
        int code;
        std::string middle;  // "" for the time of now
    } cases[] = {
        {16, 'Y', "Y,1,0,"},
        {8192, 'Y', "Y,6,0,"},
        {256, 'Y', "Y,2,1,"},
        {256, 'F', "F,4,1,"},
        {1024, 'Y', "Y,3,1,"},
        {1024, 'F', "F,4,1,"},
        {1024, 'G', "G,5,0,"},
        {1024, 0, "1,3,1,"},
        {64, 'Y', "Y,0,0,"},
        {1024, '3', "3,0,0,           "},
        {16, 'E', "E,0,0,           "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        SCOPED_TRACE(c.code);
        const std::string path = track({"R0", "R1", "R2"});
        program_type = c.program;
        db_bann_setcur(message_);
        BannerQRVUpdateTracking(c.code);
        std::string middle = c.middle;
        if (middle.size() == 6) middle += now_;
        EXPECT_EQ(read_file(path), line("R0") + line("R1", middle.c_str()) + line("R2"));
        program_type = 1024;
    }
}

TEST_F(QrvTrackingTest, UpdateLeavesFailedPendingAndShortForms) {
    const std::string path = track({"R1"});
    // Status 'F' or 'P': not found, nothing changes.
    for (const char* status : {"F", "P"}) {
        const std::string before = line("R1", (std::string(status) + ",0,0,           ").c_str());
        write_file(path, before);
        BannerQRVUpdateTracking('Y');
        EXPECT_EQ(read_file(path), before);
    }
    EXPECT_TRUE(listtest::logged("not found for DIR='FIRE' MSG='FIRE DRILL NOW'"));
    // Four commas: code, delivery code and time.
    write_file(path, "2,0,0,           ,R1\n");
    BannerQRVUpdateTracking('Y');
    EXPECT_EQ(read_file(path), std::string("2,Y,3,") + now_ + ",R1\n");
}

TEST_F(QrvTrackingTest, FileOutsideTheRecordFolderIsRefused) {
    track({"R1"});
    write_file("/tmp/elsewhere/qrv", line("R1"));
    fill(db_voice_record()->dvc_directory, "/tmp/elsewhere/qrv");
    db_voice_write();
    BannerQRVUpdateTracking('Y');
    EXPECT_EQ(read_file("/tmp/elsewhere/qrv"), line("R1"));
    EXPECT_TRUE(listtest::logged("BannerQRVUpdateTracking() refusing"));
    EXPECT_EQ(BannerQRVCancelMessage(message_, "R9"), 0);
    EXPECT_TRUE(listtest::logged("BannerQRVCancelMessage() refusing"));
}

// The walk answers each listed instance of the same launch time and stops
// at the first line that has not nine fields.
TEST_F(QrvTrackingTest, CancelStopsAtALineWithoutNineFields) {
    message_fields m;
    m.kind = "ZX";
    m.status = "ACTIVE";
    const int first = add_record(m);
    const int second = add_record(m);
    const std::string path = track({});
    auto listed = [&](int record) {
        return std::string("1,0,0,0,           ,") + launch_ + "," + std::to_string(record) +
               ",ACT1      ,R1\n";
    };
    write_file(path, listed(first) + "1,0,0,broken\n" + listed(second));
    EXPECT_EQ(BannerQRVCancelMessage(message_, "R9"), 1);
    db_bann_setcur(first);
    EXPECT_EQ(db_bann_record()->dbn_flag_letter[0], 'C');
    EXPECT_EQ(text(db_bann_record()->dbn_pin_1283), "R9");
    db_bann_setcur(second);
    EXPECT_NE(db_bann_record()->dbn_flag_letter[0], 'C');
    EXPECT_EQ(queued("BU"), 1);
}

TEST_F(QrvTrackingTest, NextUnansweredSkipsAnsweredLines) {
    const std::string path = track({});
    write_file(path, line("R1", "Y,3,1,  123456789") + line("R2") + line("R3"));
    char pin[11] = "";
    EXPECT_EQ(BannerQRVNextUnanswered(1, pin), 0);  // nothing open yet
    ASSERT_EQ(BannerQRVNextUnanswered(16, pin), 1);
    EXPECT_EQ(BannerQRVNextUnanswered(1, pin), 1);
    EXPECT_STREQ(pin, "R2        ");
    EXPECT_EQ(BannerQRVNextUnanswered(1, pin), 1);
    EXPECT_STREQ(pin, "R3        ");
    EXPECT_EQ(BannerQRVNextUnanswered(1, pin), 0);
    BannerQRVNextUnanswered(18, pin);
    BannerQRVNextUnanswered(18, pin);  // closing twice does nothing
}

}  // namespace
