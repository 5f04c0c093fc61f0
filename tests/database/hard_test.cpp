// The hardware table module on the local tables: its accessors, the verify
// step, the camera-id side file and the edit-field copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/link/tio.h"
#include "database/tables/devices/hard.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/syspa.h"
#include "foundation/datetime.h"
#include "foundation/system.h"
#include "tests/database/hard_fixture.h"

namespace {

using hardtest::device;
using hardtest::HardTest;

TEST_F(HardTest, InitTwiceKeepsTheBufferAndSelectsKeyZero) {
    _hard* first = db_hard_record();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->res_id, "ABC");
    db_hard_setkey(4);
    ASSERT_EQ(db_hard_init(), 0);
    EXPECT_EQ(db_hard_record(), first);
    // Key 0 is selected again: a find on it orders by port.
    add({.kind = "VIRTL SIGN", .port = "02", .deviceid = "B"});
    add({.kind = "VIRTL SIGN", .port = "01", .deviceid = "A"});
    std::memset(db_hard_record()->comm_port, 0, 3);
    ASSERT_GT(db_hard_find(), 0);
    EXPECT_STREQ(db_hard_record()->comm_port, "01");
    db_hard_close();
    EXPECT_EQ(db_hard_record(), nullptr);
    ASSERT_EQ(db_hard_init(), 0);
    EXPECT_NE(db_hard_record(), nullptr);
}

TEST_F(HardTest, InitWithoutTheTableKeyFails) {
    db_hard_close();
    dbtest::root().write("home/tollgar/tollgar.cfg", "WTCISAM /home/tollgar/database/wtcisam\n");
    EXPECT_EQ(db_hard_init(), 1);
    EXPECT_EQ(db_hard_record(), nullptr);
}

TEST_F(HardTest, AccessorsWalkReadWriteAndDelete) {
    int a = add({.kind = "VIRTL SIGN", .deviceid = "DEV A"});
    int b = add({.kind = "VIRTL SIGN", .deviceid = "DEV B"});
    int c = add({.kind = "VIRTL SIGN", .deviceid = "DEV C"});
    ASSERT_TRUE(a > 0 && b > a && c > b);
    EXPECT_EQ(db_hard_getcur(), c);

    ASSERT_EQ(db_hard_setkey(4), 0);
    ASSERT_EQ(db_hard_start(), a);
    EXPECT_EQ(db_hard_next(), b);
    EXPECT_EQ(db_hard_next(), c);
    EXPECT_LE(db_hard_next(), 0);
    EXPECT_EQ(db_hard_setcur(b), b);
    EXPECT_STREQ(db_hard_record()->deviceid, "DEV B                         ");
    EXPECT_EQ(db_hard_prev(), a);
    EXPECT_EQ(db_hard_pos(), 1);

    // Rewrite b with a new owner, read it back by its key.
    ASSERT_EQ(db_hard_setcur(b), b);
    string_copy_pad(db_hard_record()->device_owner, "1234", 11);
    EXPECT_GT(db_hard_write(), 0);
    EXPECT_EQ(db_hard_getcur(), b);
    std::memset(db_hard_record()->device_owner, 0, 11);
    EXPECT_EQ(db_hard_read(), b);
    EXPECT_STREQ(db_hard_record()->device_owner, "1234      ");

    EXPECT_EQ(db_hard_lock(), 0);
    EXPECT_EQ(db_hard_unlock(), 0);
    EXPECT_GE(db_hard_delete(), 0);
    EXPECT_EQ(db_hard_start(), a);
    EXPECT_EQ(db_hard_next(), c);

    // The raw reads skip the verify step and leave the walk where it is.
    EXPECT_EQ(db_hard_start_raw(), a);
    EXPECT_EQ(db_hard_next_raw(), c);
    string_copy_pad(db_hard_record()->deviceid, "DEV C", 31);
    EXPECT_EQ(db_hard_find_raw(), c);
}

TEST_F(HardTest, VerifyRefusesARecordOfAnotherInstallation) {
    int mine = add({.kind = "VIRTL SIGN", .deviceid = "A"});
    add({.kind = "VIRTL SIGN", .deviceid = "B", .code = "XYZ"});
    db_hard_setkey(4);
    ASSERT_EQ(db_hard_setcur(mine), mine);
    // Walking onto the other installation's record answers -1 and makes the
    // last good record current again.
    EXPECT_EQ(db_hard_next(), -1);
    EXPECT_EQ(db_hard_getcur(), mine);
    EXPECT_STREQ(db_hard_record()->res_id, "ABC");
    EXPECT_EQ(db_hard_seterror(), 1);
    EXPECT_EQ(db_failing_table, 9);
}

// The verify step on the result of a raw read: each case starts from the
// record verified last (mine) with the raw walk placed as it says.
TEST_F(HardTest, VerifyStepOnARawRead) {
    dbtest::root().write("home/tollgar/record/.keep", "");
    const int mine = add({.kind = "VIRTL SIGN", .deviceid = "MINE"});
    const int other = add({.kind = "VIRTL SIGN", .deviceid = "OTHER", .code = "XYZ"});
    _hard* r = db_hard_record();
    std::memset(r, 0, sizeof *r);
    string_copy_pad(r->device_type, "CAMERARTSP", 11);
    string_copy_pad(r->deviceid, "CAM \xC9" "COLE", 31);
    string_copy_max(db_hard_camera_id(), "rtsp://cam-ecole/stream1", HARD_CAMERA_ID_SIZE);
    const int camera = db_hard_add();
    ASSERT_GT(camera, other);
    const int gone = add({.kind = "VIRTL SIGN", .deviceid = "GONE"});
    ASSERT_GT(gone, camera);
    const struct {
        const char* what;
        int walk_to;  // the record the raw walk reaches (and deletes when it is gone)
        int result;   // what the raw read answered
        int verified;
        int current;  // after the step
    } cases[] = {
        {"a failed read", mine, -1, -2, mine},
        {"another installation's record", other, other, -1, mine},
        // A delete forgets the saved record: nothing is made current again.
        {"a record deleted under the walk", gone, 0, 0, 0},
        {"a camera of ours", camera, camera, camera, camera},
        {"a record of ours", mine, mine, mine, mine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db_hard_setkey(4);
        ASSERT_EQ(db_hard_setcur(mine), mine);  // verified: the step's saved record
        db_hard_camera_id()[0] = 0;
        db_failing_table = 0;
        if (c.walk_to != mine) {
            int n = db_hard_start_raw();  // in the key's order, not by number
            while (n > 0 && n != c.walk_to) n = db_hard_next_raw();
            ASSERT_EQ(n, c.walk_to);
            if (c.walk_to == gone) {
                ASSERT_GE(db_hard_delete(), 0);  // now no record is positioned
            }
        }
        EXPECT_EQ(db_hard_verify(c.result), c.verified);
        EXPECT_EQ(db_hard_getcur(), c.current);
        EXPECT_STREQ(db_hard_record()->res_id, "ABC");
        EXPECT_EQ(db_failing_table, c.verified == -2 ? 9 : 0);
        EXPECT_STREQ(db_hard_camera_id(),
                     c.current == camera ? "rtsp://cam-ecole/stream1" : "");
    }
    // Over the server link the answer is taken as it came.
    talvik_link_mode = 2;
    EXPECT_EQ(db_hard_verify(-1), -1);
    EXPECT_EQ(db_hard_verify(0), 0);
    talvik_link_mode = 0;
}

TEST_F(HardTest, AddStampsTheRunningSystemCode) {
    _hard* r = db_hard_record();
    std::memset(r, 0, sizeof *r);
    std::memcpy(r->res_id, "QQQ", 4);
    string_copy_pad(r->deviceid, "NEW", 31);
    int n = db_hard_add();
    ASSERT_GT(n, 0);
    EXPECT_STREQ(r->res_id, "ABC");
}

TEST_F(HardTest, CameraIdLivesInASideFileOfTheRecord) {
    dbtest::root().write("home/tollgar/record/.keep", "");
    _hard* r = db_hard_record();
    std::memset(r, 0, sizeof *r);
    string_copy_pad(r->device_type, "CAMERARTSP", 11);
    string_copy_pad(r->deviceid, "CAM1", 31);
    string_copy_max(db_hard_camera_id(), "camera-one", HARD_CAMERA_ID_SIZE);
    int cam = db_hard_add();
    ASSERT_GT(cam, 0);
    const std::string file = "/home/tollgar/record/camera_id" + std::string(TimeShareGetDotName()) +
                             "." + std::to_string(cam) + ".txt";
    char stored[200];
    ASSERT_EQ(SystemReadFile(stored, sizeof stored, file.c_str()), 10);
    EXPECT_STREQ(stored, "camera-one");

    int sign = add({.kind = "VIRTL SIGN", .deviceid = "SIGN"});
    EXPECT_STREQ(db_hard_camera_id(), "camera-one");  // add keeps what the caller set
    ASSERT_EQ(db_hard_setcur(sign), sign);
    EXPECT_STREQ(db_hard_camera_id(), "");  // no camera, no id
    ASSERT_EQ(db_hard_setcur(cam), cam);
    EXPECT_STREQ(db_hard_camera_id(), "camera-one");

    EXPECT_GE(db_hard_delete(), 0);
    EXPECT_EQ(SystemFileSize(file.c_str(), nullptr), -1);
}

TEST_F(HardTest, EditFieldsRoundTripWithTheStoredLetterCase) {
    add({.kind = "VIRTL SIGN", .node = "node1", .deviceid = "DEV"});
    ASSERT_EQ(db_hard_record_to_fields(), 0);
    _hard_fields* f = db_hard_fields();
    EXPECT_STREQ(f->node_name, "node1          ");
    EXPECT_STREQ(f->device_type, "VIRTL SIGN");
    string_copy_max(f->pager_name, "pager", sizeof f->pager_name);
    string_copy_max(f->deviceid, "dev-9", sizeof f->deviceid);
    string_copy_max(f->node_name, "Node2", sizeof f->node_name);
    string_copy_max(f->epage, "Mail@Example.com", sizeof f->epage);
    string_copy_max(f->msg_name_default, "fire", sizeof f->msg_name_default);
    string_copy_max(f->transmitter, "#var", sizeof f->transmitter);
    f->comm_port[0] = 0;
    f->baudrate = 9600;
    string_copy_max(db_hard_record()->client_ip, "10.0.0.9", 16);
    ASSERT_EQ(db_hard_fields_to_record(0), 0);
    const _hard* r = db_hard_record();
    EXPECT_STREQ(r->pager_name, "PAGER     ");
    EXPECT_STREQ(r->deviceid, "DEV-9                         ");
    EXPECT_STREQ(r->node_name, "Node2          ");
    EXPECT_STREQ(r->epage, (std::string("Mail@Example.com") + std::string(43, ' ')).c_str());
    EXPECT_STREQ(r->msg_name_default, (std::string("FIRE") + std::string(26, ' ')).c_str());
    EXPECT_STREQ(r->transmitter, (std::string("#var") + std::string(26, ' ')).c_str());
    EXPECT_STREQ(r->comm_port, "00");
    EXPECT_EQ(r->baudrate, 9600);
    // A new record: created now, no registration address, blank text at 724.
    char now[12];
    EXPECT_STREQ(r->dtsec, datetime_now_dtsec(now));
    EXPECT_EQ(r->client_ip[0], 0);
    EXPECT_STREQ(r->text_724, "          ");

    // Alarm points keep the letters typed; location tags are stored in lower case.
    string_copy_max(f->device_type, "NURSE CALL", sizeof f->device_type);
    string_copy_max(f->msg_name_default, "fire", sizeof f->msg_name_default);
    string_copy_max(f->transmitter, "tx1", sizeof f->transmitter);
    ASSERT_EQ(db_hard_fields_to_record(1), 0);
    EXPECT_STREQ(r->msg_name_default, (std::string("fire") + std::string(26, ' ')).c_str());
    EXPECT_STREQ(r->transmitter, (std::string("tx1") + std::string(27, ' ')).c_str());
    string_copy_max(f->device_type, "sonitortag", sizeof f->device_type);
    ASSERT_EQ(db_hard_fields_to_record(1), 0);
    EXPECT_STREQ(r->device_type, "SONITORTAG");
    EXPECT_STREQ(r->epage, (std::string("mail@example.com") + std::string(43, ' ')).c_str());
}

TEST(HardClosed, AccessorsOfAClosedTableAnswerWithoutTouchingMemory) {
    talvik_link_mode = 0;
    EXPECT_EQ(db_hard_record(), nullptr);
    EXPECT_EQ(db_hard_find(), 0);
    EXPECT_EQ(db_hard_next(), 0);
    EXPECT_EQ(db_hard_getcur(), 0);
    EXPECT_EQ(db_hard_record_to_fields(), -1);
    EXPECT_EQ(db_hard_fields_to_record(0), -1);
}

}  // namespace

namespace {

// An "HS" work-queue record carries the current hardware record; a media
// player served by a desktop client is marked for its virtual screen.
TEST_F(HardTest, HsWorkQueueRecordCarriesTheCurrentHardwareRecord) {
    program_type = 32;
    ASSERT_EQ(db_syspa_init(), 0);
    program_type = 1024;
    string_copy_code("ABC");
    ASSERT_EQ(db_wtc_init(), 0);
    _hard* h = db_hard_record();
    std::memset(h, 0, sizeof *h);
    string_copy_pad(h->device_type, "MMPC      ", 11);
    string_copy_pad(h->deviceid, "PLAYER", 31);
    h->winclient = 1;
    ASSERT_GT(db_hard_add(), 0);

    for (int winclient : {1, 0}) {
        h->winclient = static_cast<signed char>(winclient);
        db_wtc_record()->dwc_flag = 72;
        ASSERT_EQ(command_wtc(0, 83, 5, 5, 3, 4), 0);
        const _wtc& w = *db_wtc_record();
        EXPECT_EQ(w.dwc_virtual_screen, winclient);
        EXPECT_EQ(std::memcmp(w.dwc_msg_buffer, h, sizeof *h), 0);
    }
    db_wtc_close();
    db_syspa_close();
}

}  // namespace
