// Device groups and message addressing on the database node: the IP-range and
// text-match group tables, the group lists of each device, the members of the
// intercom zones, the redisplay of a group and find_address, which decides per
// device whether the current message is shown there. A group is a list record
// of kind sign group; its record number is the group number.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The IP-range and text-match tables
// and the default groups are process-wide plain globals without a lock.
#pragma once

#include <cstdint>

struct _board;
struct _hardware;

inline constexpr int GROUP_TABLE_SIZE = 1000;
inline constexpr int GROUP_LIST_SIZE = 80;
inline constexpr int INTERCOM_ZONE_MEMBERS = 512;

// One range of an IP RANGE record: low and high address, the range record's
// hardware record number (0 ends the used entries), its groups (0 ends them)
// and its device id.
struct ip_range_entry {
    std::uint32_t low, high;
    std::int32_t record;
    std::int32_t groups[GROUP_LIST_SIZE];
    char device_id[31];
};
// One TEXT MATCH record: record number (0 ends), groups, device id, the text.
struct text_match_entry {
    std::int32_t record;
    std::int32_t groups[GROUP_LIST_SIZE];
    char device_id[31];
    char text[61];
};
const ip_range_entry* banner_ip_range_table();
const text_match_entry* banner_text_match_table();

// One member of an intercom zone: the speaker's hardware record (0 a free
// entry, and the end of the used ones), its busy marks while a message holds
// it, and its names.
struct intercom_member {
    std::int32_t record;      // hardware record number; 0 a free entry
    std::int32_t priority;    // priority of the holding message
    std::int32_t busy_since;  // dtsec value of the mark
    std::int32_t mode;        // 1 when the zone's mode code is "7"
    std::int32_t pa_option;   // the holding message's public-address option
    std::int32_t message;     // holding message record; 0 available
    std::uint8_t stream;      // the holding message streams its audio
    std::int32_t kind;
    char node_name[16];
    char device_id[31];
    char user_name[20];
};
// One intercom zone, built from an audio-group list record: the busy marks of
// the message that holds it, its public-address number and speak-later
// request, and its speakers.
struct intercom_zone {
    std::int32_t priority;     // priority of the holding message
    std::int32_t busy_since;   // dtsec value of the mark
    std::int32_t pa_option;    // the holding message's public-address option
    std::int32_t message;      // holding message record; 0 available
    std::uint8_t stream;       // the holding message streams its audio
    char code[2];              // the zone's mode code ("7": speakers get the mode flag)
    std::int32_t pa_number;    // public-address number; 0 none
    std::int32_t speak_later;  // work-queue record of a speak-later request
    std::int32_t list_record;  // the audio-group list record: the zone's key
    std::uint8_t spare;        // cleared with the busy marks
    char name[31];
    std::int32_t expiry;  // audio-state expiry (dtsec value); 0 none
    intercom_member members[INTERCOM_ZONE_MEMBERS];
    intercom_zone* next;
};

// The record numbers of the default groups, looked up at engine start
// (0 while a group does not exist; a look-up that failed is made again by
// find_address before the next message).
struct BannerDefaultGroups {
    int all_signs = 0, all_vantrels = 0, all_lumicasters = 0, location_of_person = 0;
};
BannerDefaultGroups& banner_default_groups();
void banner_load_default_groups();

// Empties both tables and forgets the default groups (engine start, tests).
void banner_device_groups_reset();

// The database node's start: the default groups, both group tables, and the
// group lists of every device of the list.
void banner_prepare_groups();
// A sign group was added while the engine runs: the default groups are
// looked up again (a new "ALL SIGNS" counts at once) and every device's
// group lists are filled again.
void banner_reload_sign_groups();

void BannerIPRangeGroupOperation(int flag);
void BannerCheckIPRangeGroup(_hardware* device);
void BannerTextMatchGroupOperation(int flag);
// The device's group lists from the current hardware record (a Lumicaster
// virtual display: the named group). Lists that a failed read left short
// are read again by find_address before the device's next message.
void prepare_device_groups(_hardware* device, const char* list_name);
void prepare_intercom_groups(intercom_zone* zone);
void set_hardware_update(const char* list_name);
int compare_device_groups(const _board* slot, _hardware* device);
// 1 when the current message is shown on the device; a device whose group
// lists were not read whole has them read first.
int find_address(_hardware* device, int group, long device_record, int site, int site_test,
                 int zone_test, int unused);
int BannerZoneListed(int zone);
// The text-match test of a node name: left empty, it never matches.
int banner_text_match_test(const char* node_name, const char* match_text);
