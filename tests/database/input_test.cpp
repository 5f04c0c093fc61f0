// The input table: transmitter ids, look-ups, input events kept to ten per
// kind and device with the side files of the removed ones, the transmitter
// rebuild, renames and the location alarm side files.
#include <string>
#include <vector>

#include "tests/database/voice_tables_fixture.h"

namespace {

using voicetest::kNow;
using voicetest::text;

class InputTest : public voicetest::VoiceTablesTest {
  protected:
    // The records of a kind and device in key 7 order (oldest first).
    static std::vector<int> records_of(const char* kind, const char* device) {
        std::vector<int> out;
        for (int r = db_input_start_raw(); r > 0; r = db_input_next_raw()) {
            const _input& i = *db_input_record();
            if (text(i.din_kind) == kind && text(i.din_deviceid) == device)
                out.push_back(db_input_getcur());
        }
        return out;
    }
    static std::string side_file(int record, const char* device) {
        char path[200] = "";
        sonitor_alarm_file(6, record, device, "", "", path, sizeof path);
        return path;
    }
};

TEST(InputIds, TransmitterIdsAndIndexes) {
    struct Case {
        long serial;
        int input;
        const char* id;
    };
    // Serials up to 16384 take "%04X" (the largest makes five digits);
    // from 16385 on six digits with leading zeros.
    const Case cases[] = {
        {100, 0, "0190"},    {100, 3, "0193"},     {16383, 3, "FFFF"},   {16384, 0, "10000"},
        {16384, 3, "10003"}, {16385, 0, "010004"}, {16385, 2, "010006"}, {0x3FFFFF, 3, "FFFFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        char id[9], first[3], second[3];
        EXPECT_EQ(input_format_transmitter_id(c.serial, c.input, id, sizeof id, first, second), 0);
        EXPECT_EQ(text(id), c.id);
        EXPECT_EQ(std::string(id).size(), 8u);  // blank-padded
        EXPECT_EQ(std::string(first), std::string(c.id, 2));
        EXPECT_EQ(std::string(second), std::string(c.id + 2, 2));
        EXPECT_EQ(input_index_from_id(0, id), c.input + 1);
    }
    EXPECT_EQ(input_id_is_long(16384), 0);
    EXPECT_EQ(input_id_is_long(16385), 1);
    EXPECT_EQ(input_index_from_id(0, "0003"), 4);  // low bits 11
    EXPECT_EQ(input_index_from_id(0, "0004"), 1);
    EXPECT_EQ(input_clamp_index(3), 3);
    EXPECT_EQ(input_clamp_index(4), 0);
    EXPECT_EQ(input_clamp_index(-1), 0);
    char pair[5];
    EXPECT_EQ(input_format_hex_pair(pair, sizeof pair, 0x1a, 0x2b), 0x1A2B);
    EXPECT_STREQ(pair, "1A2B");
    EXPECT_EQ(input_format_hex_pair(nullptr, 0, 1, 2), 0x0102);
}

TEST(InputIds, ParseTwoNumbers) {
    struct Case {
        const char* text;
        int first, second;
    };
    const Case cases[] = {
        {"3 floor 5", 3, 5},
        {"7", 7, 1},
        {"1 2 3", 1, 2},
        {"", 0, 1},
        {"room12b4", 12, 4},
        // A run longer than an int holds stops at the largest one.
        {"2147483647 x 2147483648", 2147483647, 2147483647},
        {"99999999999999999999 5", 2147483647, 5},
    };
    for (const Case& c : cases) {
        int a = -1, b = -1;
        EXPECT_EQ(parse_two_numbers(c.text, &a, &b), 0);
        EXPECT_EQ(a, c.first) << c.text;
        EXPECT_EQ(b, c.second) << c.text;
    }
}

TEST_F(InputTest, LookUpsByIdKindAndDevice) {
    add_input("00", "TX1", "0190", kNow - 50);
    const int mine = add_input("00", "TX1", "0191", kNow - 50);
    add_input("04", "TX1", "", kNow - 50);
    add_input("00", "TX2", "0195", kNow - 50);
    EXPECT_EQ(db_input_find_id("0191"), 1);
    EXPECT_EQ(db_input_getcur(), mine);
    EXPECT_EQ(db_input_find_id("0192"), 0);
    EXPECT_EQ(db_input_find_kind_device("04", "TX1"), 1);
    EXPECT_EQ(db_input_find_kind_device("04", "TX2"), 0);
    EXPECT_EQ(db_input_find_kind_device("00", "TX"), 0);  // a device id is compared whole
    EXPECT_EQ(db_input_find_kind_device_id("00", "TX1", "0191"), 1);
    EXPECT_EQ(db_input_find_kind_device_id("00", "TX2", "0191"), 0);
    // The transmitter of serial 100 is TX1's: its input 0 is record "0190".
    EXPECT_GT(db_input_transmitter_owner(0, "", 100), 0);
    EXPECT_EQ(db_input_transmitter_owner(2, "TX1", 100), 0);
    EXPECT_EQ(db_input_transmitter_owner(2, "TX9", 100), 1);
    EXPECT_EQ(db_input_transmitter_owner(2, "TX9", 101), 0);  // no such transmitter
    EXPECT_EQ(db_input_transmitter_owner(0, "", 0), 0);
}

TEST_F(InputTest, RecentMeansStampedLessThanFourSecondsAgo) {
    struct Case {
        long age;
        int recent;
    };
    for (const Case c : {Case{3, 1}, Case{4, 0}, Case{0, 1}}) {
        SCOPED_TRACE(c.age);
        add_input("50", "", "ABCD", kNow - c.age);
        EXPECT_EQ(db_input_recent("ABCD", "50"), c.recent);
        db_input_delete();
    }
    // The newest record decides.
    add_input("50", "", "ABCD", kNow - 30);
    add_input("50", "", "ABCD", kNow - 1);
    EXPECT_EQ(db_input_recent("ABCD", "50"), 1);
    EXPECT_EQ(db_input_recent("ABCD", "51"), 0);
    platform::clock_advance_ms(4000);
    EXPECT_EQ(db_input_recent("ABCD", "50"), 0);
}

TEST_F(InputTest, ThirteenEventsLeaveTheTenNewestAndTheOldestThreeLoseTheirFiles) {
    std::vector<int> stored;
    for (int i = 0; i < 12; ++i) {
        stored.push_back(add_input("80", "DEV1", "", kNow - 100 + i));
        make_file(side_file(stored.back(), "DEV1"));
    }
    // The other device's records stay as they are.
    for (int i = 0; i < 11; ++i) add_input("80", "DEV2", "", kNow - 200 + i);
    const int added = db_input_event_add("DEV1", "80", "West door", "Hall");
    ASSERT_GT(added, 0);
    const std::vector<int> left = records_of("80", "DEV1");
    ASSERT_EQ(left.size(), 10u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(db_input_setcur(stored[i]), 0) << i;
        EXPECT_FALSE(exists(side_file(stored[i], "DEV1"))) << i;
    }
    for (int i = 3; i < 12; ++i) EXPECT_TRUE(exists(side_file(stored[i], "DEV1"))) << i;
    EXPECT_EQ(records_of("80", "DEV2").size(), 11u);
    ASSERT_GT(db_input_setcur(added), 0);
    EXPECT_EQ(text(db_input_record()->din_label), "West door");
    EXPECT_EQ(text(db_input_record()->din_deviceid), "DEV1");
    EXPECT_EQ(tables::number(db_input_record()->din_dtsec), kNow);
}

TEST_F(InputTest, IdEventsAreKeptToTenPerId) {
    for (int i = 0; i < 10; ++i) add_input("50", "", "ABCD", kNow - 100 + i);
    add_input("50", "", "ABCE", kNow - 100);
    EXPECT_EQ(db_input_id_event_add("ABCD", "50", "Label", "Here"), 0);
    int abcd = 0, abce = 0;
    for (int r = db_input_start_raw(); r > 0; r = db_input_next_raw()) {
        const _input& i = *db_input_record();
        if (text(i.din_id) == "ABCD") {
            ++abcd;
            EXPECT_GT(tables::number(i.din_dtsec), kNow - 100);  // the oldest went
        }
        if (text(i.din_id) == "ABCE") ++abce;
    }
    EXPECT_EQ(abcd, 10);
    EXPECT_EQ(abce, 1);
}

TEST_F(InputTest, ButtonLocatorTakesItsLocationFromTheWorkQueueText) {
    string_copy_max(db_wtc_record()->dwc_msg_buffer, "Room 12, second floor", 6000);
    db_input_button_locator_add("B7", "Nurse call", 9);
    ASSERT_GT(db_input_start_raw(), 0);
    const _input& i = *db_input_record();
    EXPECT_EQ(text(i.din_kind), "50");
    EXPECT_EQ(std::string(i.din_location), "Room 12, second floor");
    EXPECT_EQ(text(i.din_label), "Nurse call");
    EXPECT_EQ(i.din_locator_value, 9);
    EXPECT_EQ(tables::number(i.din_dtsec), kNow);
}

// The transmitter's "05" record: a blank id, the device, stamped now, and
// nothing of what the buffer held before; a map acknowledgement is logged
// with who, which device and its label.
TEST_F(InputTest, KindFiveRecordFromAClearedRecordAndTheMapAcknowledgement) {
    add_input("00", "TX9", "0190", kNow - 9, "LEFT IN THE BUFFER");
    const int added = db_input_add_kind05("TX9");
    ASSERT_GT(added, 0);
    EXPECT_EQ(added, db_input_getcur());
    ASSERT_EQ(db_input_setcur(added), added);
    const _input& i = *db_input_record();
    EXPECT_EQ(text(i.din_kind), "05");
    EXPECT_EQ(text(i.din_deviceid), "TX9");
    EXPECT_EQ(std::string(i.din_id, 8), std::string(8, ' '));
    EXPECT_EQ(text(i.din_label), "");
    EXPECT_EQ(tables::number(i.din_dtsec), kNow);
    db_input_close();
    EXPECT_EQ(db_input_add_kind05("TX9"), 0);  // no table open: nothing added

    input_log_map_ack("NURSE1", "ROOM 12 PENDANT", "Bed 2");
    EXPECT_TRUE(logged("User NURSE1 - Orbiton Ack Device ROOM 12 PENDANT - Device Label: Bed 2"));
}

TEST_F(InputTest, TransmitterRebuildModes) {
    auto ids_of = [](const char* kind, const char* device) {
        std::vector<std::string> out;
        for (int r = db_input_start_raw(); r > 0; r = db_input_next_raw()) {
            const _input& i = *db_input_record();
            if (text(i.din_kind) == kind && text(i.din_deviceid) == device)
                out.push_back(text(i.din_id) + "/" + text(i.din_label));
        }
        return out;
    };
    // Mode 0: the inputs' records and blank "04" and "05" records.
    EXPECT_EQ(db_input_transmitter_rebuild(0, 2, "TX1", 100), 0);
    EXPECT_EQ(ids_of("00", "TX1"), (std::vector<std::string>{"0190/", "0191/"}));
    EXPECT_EQ(ids_of("04", "TX1"), (std::vector<std::string>{"/"}));
    EXPECT_EQ(ids_of("05", "TX1"), (std::vector<std::string>{"/"}));

    // Mode 2 keeps what the stored records hold; a fifth stored "00" record
    // is deleted, not copied; a count above four counts as four.
    for (int i = 0; i < 5; ++i)
        add_input("00", "TX2", ("020" + std::to_string(i)).c_str(), kNow - 9,
                  ("L" + std::to_string(i)).c_str());
    add_input("04", "TX2", "", kNow - 9, "WHOLE");
    EXPECT_EQ(db_input_transmitter_rebuild(2, 9, "TX2", 128), 0);
    EXPECT_EQ(ids_of("00", "TX2"),
              (std::vector<std::string>{"0200/L0", "0201/L1", "0202/L2", "0203/L3"}));
    EXPECT_EQ(ids_of("04", "TX2"), (std::vector<std::string>{"/WHOLE"}));
    EXPECT_EQ(ids_of("05", "TX2"), (std::vector<std::string>{"/"}));

    // Mode 3 removes the inputs' records and still adds "04" and "05".
    EXPECT_EQ(db_input_transmitter_rebuild(3, 2, "TX1", 100), 0);
    EXPECT_TRUE(ids_of("00", "TX1").empty());
    EXPECT_EQ(ids_of("04", "TX1").size(), 2u);
    EXPECT_EQ(ids_of("05", "TX1").size(), 2u);
    EXPECT_EQ(ids_of("00", "TX2").size(), 4u);  // another transmitter's inputs stay
}

TEST_F(InputTest, RenamesAndDeletesCompareTheWholeDeviceId) {
    add_input("00", "A", "0001", kNow);
    add_input("20", "A", "", kNow);
    add_input("20", "A", "", kNow);
    add_input("00", "AB", "0002", kNow);
    add_input("20", "AB", "", kNow);
    EXPECT_EQ(db_input_rename_kind20("A", "C"), 0);
    EXPECT_EQ(records_of("20", "C").size(), 2u);
    EXPECT_EQ(records_of("20", "AB").size(), 1u);
    EXPECT_EQ(records_of("00", "A").size(), 1u);  // only kind "20" moves
    // Renames to the same id answer at once (they would find their own
    // record for ever).
    EXPECT_EQ(db_input_rename_kind20("C", "C"), 0);
    EXPECT_EQ(db_input_rename_device("C", "C "), 0);
    EXPECT_EQ(db_input_relabel("X", "Y", "Y", "X"), 0);

    EXPECT_EQ(db_input_rename_device("A", "Z"), 0);
    EXPECT_EQ(records_of("00", "Z").size(), 1u);
    EXPECT_EQ(records_of("00", "AB").size(), 1u);
    EXPECT_EQ(db_input_delete_device("C"), 0);
    EXPECT_TRUE(records_of("20", "C").empty());
    EXPECT_EQ(db_input_delete_device("A"), 0);
    EXPECT_EQ(records_of("20", "AB").size(), 1u);
}

TEST_F(InputTest, RelabelRewritesEveryRecordOfLabelAndLocation) {
    add_input("00", "T", "0001", kNow, "OLD");
    add_input("00", "T", "0002", kNow, "OLD");
    add_input("00", "T", "0003", kNow, "OTHER");
    EXPECT_EQ(db_input_relabel("OLD", "", "Ward 3", "NEW"), 0);
    int relabelled = 0;
    for (int r = db_input_start_raw(); r > 0; r = db_input_next_raw()) {
        const _input& i = *db_input_record();
        if (text(i.din_label) == "NEW") {
            ++relabelled;
            EXPECT_EQ(text(i.din_location), "Ward 3");
        }
    }
    EXPECT_EQ(relabelled, 2);
}

TEST_F(InputTest, FillAndCopyRecord) {
    _input src{};
    std::strcpy(src.din_deviceid, "dev");
    std::strcpy(src.din_label, "lobby");
    std::strcpy(src.din_location, "east wing");
    std::strcpy(src.din_long_text, "long");
    src.din_value_520 = 77;
    src.din_locator_value = 5;
    db_input_record()->din_locator_value = 1;
    db_input_fill_record(&src, 0, "04");
    const _input& b = *db_input_record();
    EXPECT_EQ(text(b.din_kind), "04");
    EXPECT_EQ(text(b.din_label), "LOBBY");
    EXPECT_EQ(text(b.din_location), "EAST WING");
    EXPECT_EQ(std::string(b.din_deviceid).size(), 30u);
    EXPECT_EQ(b.din_locator_value, 1);  // not copied
    EXPECT_EQ(tables::number(b.din_dtsec), kNow);
    EXPECT_EQ(tables::number(b.din_sort), 1999999999 - kNow);
    _input out{};
    EXPECT_EQ(db_input_copy_record(&out), 77);
    EXPECT_EQ(text(out.din_label), "LOBBY");
    std::memset(db_input_record()->din_long_text, 'x', 345);
    db_input_cut_long_text();
    EXPECT_EQ(std::strlen(db_input_record()->din_long_text), 314u);
}

TEST_F(InputTest, SonitorSideFiles) {
    make_file("/home/tollgar/record/Users/keep");  // the folder exists
    // Action 2 for a device without kind "80" records writes nothing.
    sonitor_alarm_file(2, 0, "DEV5", "a", "b", nullptr, 0);
    EXPECT_FALSE(exists(side_file(0, "DEV5")));
    const int r = add_input("80", "DEV5", "", kNow);
    sonitor_alarm_file(2, 0, "DEV5", "a", "b", nullptr, 0);  // no file yet: nothing
    EXPECT_FALSE(exists(side_file(r, "DEV5")));
    sonitor_alarm_file(0, r, "DEV5", "tag 1", "zone 2", nullptr, 0);
    sonitor_alarm_file(2, 0, "DEV5", "tag 3", "zone 4", nullptr, 0);
    EXPECT_EQ(read_file(side_file(r, "DEV5")), " " + std::to_string(kNow) + ",tag 1,zone 2\n " +
                                                   std::to_string(kNow) + ",tag 3,zone 4\n");
    EXPECT_EQ(side_file(r, "DEV5"),
              "/home/tollgar/record/Users/sonitor.alarm." + std::to_string(r) + ".DEV5.txt");
    sonitor_alarm_file(3, r, "DEV5", "", "", nullptr, 0);
    EXPECT_FALSE(exists(side_file(r, "DEV5")));
    // A device name that is not one plain path component touches no file.
    char path[200] = "unchanged";
    sonitor_alarm_file(6, r, "../../etc", "", "", path, sizeof path);
    EXPECT_STREQ(path, "unchanged");
    sonitor_alarm_file(0, r, "../x", "a", "b", nullptr, 0);
    EXPECT_TRUE(logged("sonitor_alarm_file() name is not a file name: ../x"));
}

}  // namespace
