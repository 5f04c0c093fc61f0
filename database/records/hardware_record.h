// The hardware table's record: one device of the installation (table 9, "HARD").
// Byte layout of the stored record; text fields are NUL-terminated within their
// width, most blank-padded to width minus one; numbers are little-endian.
//
// Threads: any; a record layout and its constants, no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct _hard {
    char res_id[4];             // system code of the installation; another code counts as not found
    char comm_port[3];          // port number, two digits ("00" when edited empty)
    char atch_dev_adr[4];       // attached-device address: "x" and two hex digits, or decimal
    char pager_name[11];        // label under which staff records name the device (key 2)
    char pager_id[12];          // pager or capcode id; "POCSAG..." marks a POCSAG-coded pager
    char node_name[16];         // node that serves the device (keys 5 and 7)
    char dtsec[12];             // creation time, dtsec right-aligned in 11 characters
    char reserved_62[13];       // zero; carried unchanged
    char device_type[11];       // kind code
    char device_owner[11];      // PIN of the staff member who owns the device (key 6)
    char free_text_1[31];       // free text kept with the record (no text key)
    char free_text_2[31];       // free text kept with the record (no text key)
    char epage[60];             // e-mail or e-page address, URL, "file:" path, tag id (keys 13, 15)
    char dial_out_text[11];     // handed to the dial-out paging hook with pager phone and id
    std::uint8_t timezone;      // index into the time-zone name table
    char last_contact[12];      // dtsec of the device's last contact
    char reserved_243[22];      // zero; carried unchanged
    char camera_control[31];    // list whose members may move a camera (key 15, with epage)
    char multicast_ip[16];      // multicast address of the device, dotted text
    char reserved_312[208];     // zero; carried unchanged
    char note[64];              // free note; "%s created by user %s" for a device made for a tag
    char reserved_584[3];       // zero; carried unchanged
    char msg_name_default[31];  // default message name of the device
    char directory[31];         // message directory of the default message
    char spare_letter[2];       // one character kept with the record (no text key)
    char pager_phone[11];       // telephone number of the device or paging service (key 8)
    char pager_ext[5];          // telephone extension
    char reserved_667[1];       // zero; carried unchanged
    std::int32_t baudrate;      // serial speed; 0 lets the device loader choose by kind
    std::int32_t min_priority;  // lowest message priority shown (0 is taken as 1)
    signed char sound_allow;    // sound option; a virtual sign sounds only when above 0
    signed char winclient;      // served by a desktop client
    char terminal_server_port[6];   // TCP port of the device or its terminal server
    std::int32_t char_limit;        // character limit of messages for the device
    char client_ip[16];             // IP the device's own desktop client registered from (key 12)
    char terminal_server_ip[16];    // IP of the device or its terminal server (keys 10, 14);
                                    // lower bound of an IP RANGE group
    signed char verify;             // verify option
    signed char clock_format;       // clock format; configured state of contacts and relays
    signed char decommissioned;     // non-zero: out of service
    signed char byte_723;           // copied into the in-memory device record only
    char text_724[11];              // blank for a new record
    char reserved_735[1];           // zero; carried unchanged
    char transmitter[31];           // device id of the paging transmitter serving this pager
    char deviceid[31];              // unique device id (key 4)
    signed char checkin_interval;   // wireless supervision code 1..9, other values: off
    char reserved_799[1];           // zero; carried unchanged
    signed char page_sound;         // carried into paging work-queue records
    signed char page_zone;          // carried into paging work-queue records as their zone
    signed char page_message_type;  // carried into paging requests as their message type
    signed char device_activity_state;         // 1 Active, 2 Closed, 3 Decommissioned
    std::int32_t transmitter_id;               // numeric id of a wireless transmitter
    char text_808[9];                          // text kept with the record; no reader here
    std::uint8_t lumicaster_input;             // display input number of a media player
    std::uint8_t lumicaster_model;             // display model index
    std::uint8_t lumicaster_source;            // input source of a media player
    char site[16];                             // site of the device, blank-padded
    std::int32_t lumicaster_volume_normal;     // normal volume of a media player
    std::int32_t lumicaster_volume_pa_adjust;  // volume change for PA announcements
    char reserved_844[1];                      // zero; carried unchanged
    signed char parity;               // serial framing index 1..8 ("8,N,1" .. "7,E,2"), 0 none
    signed char device_alarm_status;  // 1 Alarm .. 6 Decommissioned
    std::uint8_t update_mode;         // bit 0 operating system, bit 1 software, bit 2 old software
    std::int32_t lumicaster_volume_mixer;  // mixer volume of a media player
    signed char byte_852;                  // cleared when the server loads the device
    signed char camera_resolution;         // resolution code of a camera
    char reserved_854[2];                  // zero; carried unchanged
    std::int32_t lumicaster_volume_mic;    // microphone volume of a media player
    std::int32_t xml_type;                 // variant of an XML input
};

inline constexpr int HARD_DATABASE = 9;
inline constexpr int HARD_RECORD_SIZE = 864;

static_assert(std::is_standard_layout_v<_hard> && std::is_trivially_copyable_v<_hard>);
static_assert(sizeof(_hard) == HARD_RECORD_SIZE);
static_assert(offsetof(_hard, res_id) == 0);
static_assert(offsetof(_hard, comm_port) == 4);
static_assert(offsetof(_hard, atch_dev_adr) == 7);
static_assert(offsetof(_hard, pager_name) == 11);
static_assert(offsetof(_hard, pager_id) == 22);
static_assert(offsetof(_hard, node_name) == 34);
static_assert(offsetof(_hard, dtsec) == 50);
static_assert(offsetof(_hard, reserved_62) == 62);
static_assert(offsetof(_hard, device_type) == 75);
static_assert(offsetof(_hard, device_owner) == 86);
static_assert(offsetof(_hard, free_text_1) == 97);
static_assert(offsetof(_hard, free_text_2) == 128);
static_assert(offsetof(_hard, epage) == 159);
static_assert(offsetof(_hard, dial_out_text) == 219);
static_assert(offsetof(_hard, timezone) == 230);
static_assert(offsetof(_hard, last_contact) == 231);
static_assert(offsetof(_hard, reserved_243) == 243);
static_assert(offsetof(_hard, camera_control) == 265);
static_assert(offsetof(_hard, multicast_ip) == 296);
static_assert(offsetof(_hard, reserved_312) == 312);
static_assert(offsetof(_hard, note) == 520);
static_assert(offsetof(_hard, reserved_584) == 584);
static_assert(offsetof(_hard, msg_name_default) == 587);
static_assert(offsetof(_hard, directory) == 618);
static_assert(offsetof(_hard, spare_letter) == 649);
static_assert(offsetof(_hard, pager_phone) == 651);
static_assert(offsetof(_hard, pager_ext) == 662);
static_assert(offsetof(_hard, reserved_667) == 667);
static_assert(offsetof(_hard, baudrate) == 668);
static_assert(offsetof(_hard, min_priority) == 672);
static_assert(offsetof(_hard, sound_allow) == 676);
static_assert(offsetof(_hard, winclient) == 677);
static_assert(offsetof(_hard, terminal_server_port) == 678);
static_assert(offsetof(_hard, char_limit) == 684);
static_assert(offsetof(_hard, client_ip) == 688);
static_assert(offsetof(_hard, terminal_server_ip) == 704);
static_assert(offsetof(_hard, verify) == 720);
static_assert(offsetof(_hard, clock_format) == 721);
static_assert(offsetof(_hard, decommissioned) == 722);
static_assert(offsetof(_hard, byte_723) == 723);
static_assert(offsetof(_hard, text_724) == 724);
static_assert(offsetof(_hard, reserved_735) == 735);
static_assert(offsetof(_hard, transmitter) == 736);
static_assert(offsetof(_hard, deviceid) == 767);
static_assert(offsetof(_hard, checkin_interval) == 798);
static_assert(offsetof(_hard, reserved_799) == 799);
static_assert(offsetof(_hard, page_sound) == 800);
static_assert(offsetof(_hard, page_zone) == 801);
static_assert(offsetof(_hard, page_message_type) == 802);
static_assert(offsetof(_hard, device_activity_state) == 803);
static_assert(offsetof(_hard, transmitter_id) == 804);
static_assert(offsetof(_hard, text_808) == 808);
static_assert(offsetof(_hard, lumicaster_input) == 817);
static_assert(offsetof(_hard, lumicaster_model) == 818);
static_assert(offsetof(_hard, lumicaster_source) == 819);
static_assert(offsetof(_hard, site) == 820);
static_assert(offsetof(_hard, lumicaster_volume_normal) == 836);
static_assert(offsetof(_hard, lumicaster_volume_pa_adjust) == 840);
static_assert(offsetof(_hard, reserved_844) == 844);
static_assert(offsetof(_hard, parity) == 845);
static_assert(offsetof(_hard, device_alarm_status) == 846);
static_assert(offsetof(_hard, update_mode) == 847);
static_assert(offsetof(_hard, lumicaster_volume_mixer) == 848);
static_assert(offsetof(_hard, byte_852) == 852);
static_assert(offsetof(_hard, camera_resolution) == 853);
static_assert(offsetof(_hard, reserved_854) == 854);
static_assert(offsetof(_hard, lumicaster_volume_mic) == 856);
static_assert(offsetof(_hard, xml_type) == 860);
