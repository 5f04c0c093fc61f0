// The engine's device list: one in-memory record (_hardware) per device this
// node serves or knows of, linked in a singly linked list, with the message
// slots of display devices and the line table a virtual display shows.
#pragma once

#include <cstdint>

struct _hard;

inline constexpr int HARDWARE_SLOT_COUNT = 31;
inline constexpr int HARDWARE_SLOT_LINE_SIZE = 512;
inline constexpr int HARDWARE_FIFO_COUNT = 60;

// One message slot of a display device (a shown or queued message).
struct _board {
    std::int32_t record;  // message record number; 0 when the slot is free
    char letter;          // slot letter on the sign
    std::uint8_t active;
    std::uint8_t kind;      // media kind of the slot's message
    std::int32_t shown_at;  // dtsec the slot started showing; the run order is newest first
};

// The 31 display lines of a virtual display, 512 characters each.
struct hardware_slot_lines {
    char* line[HARDWARE_SLOT_COUNT];
};

struct _hardware {
    std::int32_t record_number;
    std::int32_t reference_number;
    std::int32_t banner_pid;
    std::int32_t banner_wpid;
    std::int32_t check_time, refresh_interval, last_refresh;
    char multicast_address[16];
    char second_address[16];
    char owner[11];
    std::uint8_t parity;
    std::uint8_t players[4];
    std::uint8_t encrypted;
    std::uint8_t slot_count;
    char slot_letters[HARDWARE_SLOT_COUNT];
    std::uint32_t device_route;
    std::uint8_t client_connected;
    std::uint8_t decommissioned;
    std::uint8_t update;
    std::int32_t send_counter;
    std::uint8_t last_input_state;
    std::uint8_t read_this_pass;
    std::int32_t monitored_state;
    std::int32_t device_address;
    std::int32_t port_number;
    std::int32_t port_handle;
    std::int32_t second_handle;
    std::int32_t client_pid;
    std::int32_t speed;
    std::uint32_t clock_format;
    std::int32_t char_limit;
    std::uint8_t display_model, input_number, display_model2;
    std::int8_t display_state;
    std::int32_t volume_normal, volume_mic, volume_mixer;
    char node_name[16];
    char ip_address[16];
    char registration_ip[16];  // the address the device's own desktop client registered from
    std::int32_t ip_port;
    std::int32_t site;
    std::int32_t groups[2][80];
    std::uint32_t kind;
    std::uint32_t extra_flag;
    std::int32_t sound_option;
    std::int32_t connection_state;
    std::int32_t connect_deadline;
    std::uint8_t group_member;
    std::int16_t status_word;
    std::uint8_t winclient;
    std::uint8_t verify;
    std::int32_t priority_low, priority_high;
    char device_id[31];
    std::int32_t next_connect;
    std::uint8_t async_read_pending;
    std::int32_t last_alert;
    std::int32_t opened_at;
    std::uint8_t alert_raised;
    std::int32_t busy_sec, busy_usec;
    std::int32_t check_interval;
    std::uint8_t reported_state;  // connection state last sent to the server: 0 none, 1, 2
    std::int32_t last_checkin;    // when the device last delivered data; 0 never
    char input_directory[31];     // media players: the input record's directory and message
    char input_message[31];
    char default_message[31];  // the hardware record's default message name and directory
    char default_directory[31];
    char user_name[20];  // log-in of an intercom or XML input; empty: the configured default
    char password[20];
    // A temporary record's port is configured at this baud rate (its speed
    // field holds the speed code the pacing reads); 0 for list devices.
    std::int32_t temporary_baud;
    _board* display_slots;  // HARDWARE_SLOT_COUNT entries for display kinds, else null
    _board* fifo;           // HARDWARE_FIFO_COUNT entries for display kinds, else null
    hardware_slot_lines* lines;
    std::uint8_t xml_type, option1, option2;
    unsigned char* input_buffer;
    std::int32_t input_count, input_size;
    _hardware* next;
};

// Head of the device list, null when empty.
_hardware* banner_get_hardware_list();
// Empties the list heads without freeing (the start of an engine run).
void banner_reset_hardware_lists();

// Builds a device from the current hardware table record `rec` and links it
// behind `previous` (display devices, or any when `placement` < 1) or in front
// of the first display device. Null when memory runs out.
_hardware* load_hardware(_hardware* previous, int record_number, int reference_number,
                         int placement);
_hardware* load_hardware_from(const _hard& rec, _hardware* previous, int record_number,
                              int reference_number, int placement);

// Takes the device out of the list and releases the buffers it owns; the
// record itself stays readable until banner_free_hardware.
void hardware_unlink_device(_hardware* device);

// Frees every record of the list (closing its port first) and empties the
// list heads. Returns 0.
int banner_free_hardware();
// Releases the buffers a device record owns besides itself (slots, fifo, line
// table, input buffer) and clears their pointers. Used when one device is
// taken out of the list and when the whole list is freed.
void BannerReleaseDeviceExtras(_hardware* device);

// The sound option of a device's hardware record, as stored in its record.
int banner_device_sound_allow(const _hard& rec);

// Accessors the desktop's display bridge reads.
int hardware_sound_option(const _hardware* device);

// Device-record predicates: a record (may be null) that owns a message-slot
// table; one reached over the network (IP port above 0, an address, and a
// direct or POCSAG route); one of the AND IP kinds (sign, speaker, button,
// input, output).
int RecordHasMessageSlots(const _hardware* device);
int HardwareDeviceIsNetworked(const _hardware* device);
int HardwareDeviceIsAND(const _hardware* device);
// Copies the current hardware record's device id, device address, kind,
// desktop-client byte, record number and raw decommissioned byte into the
// device record; nothing without one.
void HardwareCopyToDevice(_hardware* device);
// Line `line` (0..30) of the device's line table; null when it has none.
const char* hardware_slot_line(const _hardware* device, int line);
// Writes a line (bounded, CR and LF made blanks).
void hardware_set_slot_line(_hardware* device, int line, const char* text);

// Test aids: a stand-alone device record with a line table, outside the list.
_hardware* hardware_test_device_new(int sound_option);
void hardware_test_device_free(_hardware* device);

// The device-record services of the port layer: a one-line description for
// log lines, the IP address (empty for a serial device) and the port handle.
const char* hardware_report_port(_hardware* device);
const char* hardware_ip_address(const _hardware* device);
int hardware_port_handle(const _hardware* device);
