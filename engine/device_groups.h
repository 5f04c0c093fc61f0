// Device groups and message addressing on the database node: the IP-range and
// text-match group tables, the group lists of each device, the members of the
// intercom zones, the redisplay of a group and find_address, which decides per
// device whether the current message is shown there. A group is a list record
// of kind sign group; its record number is the group number.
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

// One member of an intercom zone.
struct intercom_member {
    std::int32_t record;  // hardware record number; 0 a free entry
    std::int32_t value;
    std::int32_t kind;
    char node_name[16];
    char device_id[31];
    char user_name[20];
};
// One intercom zone, built from a list record of kind intercom zone.
struct intercom_zone {
    std::int32_t counters[2];
    char code[2];
    std::int32_t values[2];
    std::int32_t list_record;
    char text[100];
    char name[31];
    std::int32_t value;
    intercom_member members[INTERCOM_ZONE_MEMBERS];
    intercom_zone* next;
};

// The record numbers of the default groups, looked up at engine start
// (0 while a group does not exist).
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

void BannerIPRangeGroupOperation(int flag);
void BannerCheckIPRangeGroup(_hardware* device);
void BannerTextMatchGroupOperation(int flag);
void prepare_device_groups(_hardware* device, const char* list_name);
void prepare_intercom_groups(intercom_zone* zone);
void set_hardware_update(const char* list_name);
int compare_device_groups(const _board* slot, _hardware* device);
int find_address(_hardware* device, int group, long device_record, int site, int site_test,
                 int zone_test, int unused);
int BannerZoneListed(int zone);
// The text-match test of a node name: left empty, it never matches.
int banner_text_match_test(const char* node_name, const char* match_text);
