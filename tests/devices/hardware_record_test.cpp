// Layout of the hardware record: every field at its offset with its width, and
// the fields and reserved gaps together cover the 864 bytes without overlap.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "database/records/hardware_record.h"

namespace {

struct Field {
    const char* name;
    std::size_t offset;
    std::size_t size;
    std::size_t want_offset;
    std::size_t want_size;
};

#define FIELD(name, offset, size) \
    { #name, offsetof(_hard, name), sizeof(_hard::name), offset, size }

const Field kFields[] = {
    FIELD(res_id, 0, 4),
    FIELD(comm_port, 4, 3),
    FIELD(atch_dev_adr, 7, 4),
    FIELD(pager_name, 11, 11),
    FIELD(pager_id, 22, 12),
    FIELD(node_name, 34, 16),
    FIELD(dtsec, 50, 12),
    FIELD(reserved_62, 62, 13),
    FIELD(device_type, 75, 11),
    FIELD(device_owner, 86, 11),
    FIELD(free_text_1, 97, 31),
    FIELD(free_text_2, 128, 31),
    FIELD(epage, 159, 60),
    FIELD(dial_out_text, 219, 11),
    FIELD(timezone, 230, 1),
    FIELD(last_contact, 231, 12),
    FIELD(reserved_243, 243, 22),
    FIELD(camera_control, 265, 31),
    FIELD(multicast_ip, 296, 16),
    FIELD(reserved_312, 312, 208),
    FIELD(note, 520, 64),
    FIELD(reserved_584, 584, 3),
    FIELD(msg_name_default, 587, 31),
    FIELD(directory, 618, 31),
    FIELD(spare_letter, 649, 2),
    FIELD(pager_phone, 651, 11),
    FIELD(pager_ext, 662, 5),
    FIELD(reserved_667, 667, 1),
    FIELD(baudrate, 668, 4),
    FIELD(min_priority, 672, 4),
    FIELD(sound_allow, 676, 1),
    FIELD(winclient, 677, 1),
    FIELD(terminal_server_port, 678, 6),
    FIELD(char_limit, 684, 4),
    FIELD(client_ip, 688, 16),
    FIELD(terminal_server_ip, 704, 16),
    FIELD(verify, 720, 1),
    FIELD(clock_format, 721, 1),
    FIELD(decommissioned, 722, 1),
    FIELD(byte_723, 723, 1),
    FIELD(text_724, 724, 11),
    FIELD(reserved_735, 735, 1),
    FIELD(transmitter, 736, 31),
    FIELD(deviceid, 767, 31),
    FIELD(checkin_interval, 798, 1),
    FIELD(reserved_799, 799, 1),
    FIELD(page_sound, 800, 1),
    FIELD(page_zone, 801, 1),
    FIELD(page_message_type, 802, 1),
    FIELD(device_activity_state, 803, 1),
    FIELD(transmitter_id, 804, 4),
    FIELD(text_808, 808, 9),
    FIELD(lumicaster_input, 817, 1),
    FIELD(lumicaster_model, 818, 1),
    FIELD(lumicaster_source, 819, 1),
    FIELD(site, 820, 16),
    FIELD(lumicaster_volume_normal, 836, 4),
    FIELD(lumicaster_volume_pa_adjust, 840, 4),
    FIELD(reserved_844, 844, 1),
    FIELD(parity, 845, 1),
    FIELD(device_alarm_status, 846, 1),
    FIELD(update_mode, 847, 1),
    FIELD(lumicaster_volume_mixer, 848, 4),
    FIELD(byte_852, 852, 1),
    FIELD(camera_resolution, 853, 1),
    FIELD(reserved_854, 854, 2),
    FIELD(lumicaster_volume_mic, 856, 4),
    FIELD(xml_type, 860, 4),
};

#undef FIELD

TEST(HardwareRecord, FieldsSitAtTheirOffsetsAndTileTheRecord) {
    EXPECT_EQ(sizeof(_hard), 864u);
    std::size_t next = 0;
    for (const Field& f : kFields) {
        EXPECT_EQ(f.offset, f.want_offset) << f.name;
        EXPECT_EQ(f.size, f.want_size) << f.name;
        EXPECT_EQ(f.offset, next) << "gap or overlap before " << f.name;
        next = f.offset + f.size;
    }
    EXPECT_EQ(next, sizeof(_hard));
}

TEST(HardwareRecord, NumbersAreStoredLittleEndianAtTheirBytes) {
    _hard record{};
    record.baudrate = 9600;
    record.xml_type = -2;
    record.timezone = 200;
    record.sound_allow = -1;
    unsigned char bytes[sizeof(_hard)];
    std::memcpy(bytes, &record, sizeof bytes);
    EXPECT_EQ(bytes[668], 0x80);
    EXPECT_EQ(bytes[669], 0x25);
    EXPECT_EQ(bytes[670], 0);
    EXPECT_EQ(bytes[860], 0xFE);
    EXPECT_EQ(bytes[863], 0xFF);
    EXPECT_EQ(bytes[230], 200);
    EXPECT_EQ(bytes[676], 0xFF);
    // A byte above 127 in the sound option reads as below 0: no sound.
    EXPECT_LT(record.sound_allow, 0);
}

}  // namespace
