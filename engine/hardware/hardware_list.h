// The engine's device list: one in-memory record (_hardware) per device this
// node serves or knows of, linked in a singly linked list, with the message
// slots of display devices and the line table a virtual display shows.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The list, the unlinked devices, the
// intercom and third lists and the generation are process-wide plain globals
// without a lock. The desktop's bridge receives a device of the list only
// inside a call the banner thread makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct _hard;

inline constexpr int HARDWARE_SLOT_COUNT = 31;
inline constexpr int HARDWARE_SLOT_LINE_SIZE = 512;
// The room of a line of the desktop's virtual signs (the ticker displays):
// an operator's alert of up to 2,000 characters shows whole there.
inline constexpr int HARDWARE_VIRTUAL_LINE_SIZE = 2048;
inline constexpr int HARDWARE_FIFO_COUNT = 60;

// One message slot of a display device: a compact copy of the message record
// that the engine needs to show, order, time and stop a message without
// reading the message table again. The same 728 bytes are stored unchanged in
// a queue-table record when a fifo overflows to disk, so the layout is fixed
// (every field sits at its natural alignment: no padding, asserted below).
// Bytes the loader leaves alone are named reserved_<offset>; "road" fields
// belong to the display road that loads and shows the slot.
struct _board {
    std::int32_t groups[80];  // cleared on every load
    std::uint8_t text_color;  // text colour letter of the message
    std::uint8_t background;  // background colour letter
    std::uint8_t reserved_322[3];
    std::uint8_t background2;     // the background letter again
    std::uint8_t zone;            // display zone
    std::uint8_t display_mode;    // display mode code ('2': the sign-clear message)
    std::uint8_t display_code2;   // second display code
    std::uint8_t display_option;  // display option byte
    std::uint8_t byte_330;        // 0: ends the byte run 321-329
    char destinations[6][31];     // screen-template destinations 1 to 6
    std::uint8_t reserved_517[11];
    std::uint8_t sequence_exclude;  // not 0: the slot stays out of the run sequence
    std::uint8_t reserved_529[3];
    std::int32_t display_limit;  // most messages that may be shown beside this one
    std::int32_t priority;
    std::int16_t display_state;  // 0 shown, 1 waiting (placed in the fifo), 2 hidden
    std::int16_t priority2;      // the message's second priority
    std::int32_t hold_time;      // seconds after launch the first priority applies
    std::uint8_t reserved_548[4];
    std::int32_t duration;      // seconds
    std::int16_t display_code;  // given by the display request
    std::uint8_t reserved_558[2];
    std::int32_t play_time;         // seconds (media messages)
    std::int32_t played;            // road: seconds already played
    std::uint8_t playing, started;  // road: play flags
    char directory[31];
    char name[31];
    std::int32_t road_632;     // -1 after a load
    char pin[12];              // owner PIN (11 characters)
    std::int32_t record;       // message record number; 0: the slot is free
    std::int32_t linked;       // linked message record number (0 none)
    std::int32_t parent;       // parent message record number
    std::int32_t display_key;  // given by the display request; set on the first load
    std::uint8_t reserved_664[4];
    std::int32_t start_time;       // dtsec
    std::int32_t sort_key;         // 1999999999 - start time: newer sorts first
    std::int32_t first_start;      // dtsec of the first load
    std::int32_t schedule_record;  // scheduled kinds only, else 0
    std::int32_t schedule_value;
    std::uint8_t schedule_flag;
    std::uint8_t schedule_byte;
    std::uint8_t road_690;
    std::uint8_t reserved_691;
    std::int32_t road_692[2];
    std::uint8_t road_700;
    std::uint8_t sound_index;  // position of the sound name in the sound table
    std::uint8_t reserved_702[2];
    std::int32_t media_kind;  // 7: the media-player menu message
    std::int32_t road_708;
    std::int32_t option_letter;  // 'Y', 'C', 'D', 'E' or 'N'
    std::int32_t device_record;  // hardware record of the device id the message names
    std::int32_t target_device;  // hardware record the message is meant for (0 any)
    std::uint8_t display_byte;
    std::uint8_t reserved_725;
    std::uint8_t road_726;
    std::uint8_t reserved_727;
};
static_assert(sizeof(_board) == 728);
static_assert(offsetof(_board, text_color) == 320 && offsetof(_board, background) == 321);
static_assert(offsetof(_board, background2) == 325 && offsetof(_board, zone) == 326);
static_assert(offsetof(_board, display_mode) == 327 && offsetof(_board, display_code2) == 328);
static_assert(offsetof(_board, display_option) == 329 && offsetof(_board, byte_330) == 330);
static_assert(offsetof(_board, destinations) == 331 && offsetof(_board, reserved_517) == 517);
static_assert(offsetof(_board, sequence_exclude) == 528);
static_assert(offsetof(_board, display_limit) == 532 && offsetof(_board, priority) == 536);
static_assert(offsetof(_board, display_state) == 540 && offsetof(_board, priority2) == 542);
static_assert(offsetof(_board, hold_time) == 544 && offsetof(_board, duration) == 552);
static_assert(offsetof(_board, display_code) == 556 && offsetof(_board, play_time) == 560);
static_assert(offsetof(_board, played) == 564 && offsetof(_board, playing) == 568);
static_assert(offsetof(_board, started) == 569 && offsetof(_board, directory) == 570);
static_assert(offsetof(_board, name) == 601 && offsetof(_board, road_632) == 632);
static_assert(offsetof(_board, pin) == 636 && offsetof(_board, record) == 648);
static_assert(offsetof(_board, linked) == 652 && offsetof(_board, parent) == 656);
static_assert(offsetof(_board, display_key) == 660 && offsetof(_board, start_time) == 668);
static_assert(offsetof(_board, sort_key) == 672 && offsetof(_board, first_start) == 676);
static_assert(offsetof(_board, schedule_record) == 680 && offsetof(_board, schedule_value) == 684);
static_assert(offsetof(_board, schedule_flag) == 688 && offsetof(_board, schedule_byte) == 689);
static_assert(offsetof(_board, road_690) == 690 && offsetof(_board, road_692) == 692);
static_assert(offsetof(_board, road_700) == 700 && offsetof(_board, sound_index) == 701);
static_assert(offsetof(_board, media_kind) == 704 && offsetof(_board, road_708) == 708);
static_assert(offsetof(_board, option_letter) == 712 && offsetof(_board, device_record) == 716);
static_assert(offsetof(_board, target_device) == 720 && offsetof(_board, display_byte) == 724);
static_assert(offsetof(_board, road_726) == 726);

// The 31 display lines of a virtual display, 512 characters each
// (HARDWARE_VIRTUAL_LINE_SIZE for the desktop's virtual signs, the line size
// of its family's row for a family that asks for more).
struct hardware_slot_lines {
    char* line[HARDWARE_SLOT_COUNT];
    int size;  // the room of each line, its NUL included
};

// The in-memory record of one device, zero-filled at creation. Fields not
// commented are the hardware record's own of that name, or speak for
// themselves.
struct _hardware {
    std::int32_t record_number;  // its hardware table record; 0 for a temporary record
    // Above 0: the device of the list whose record number this is shares its port.
    std::int32_t reference_number;
    std::int32_t banner_pid;   // process ids of the banner program serving the owning node: where
    std::int32_t banner_wpid;  // the work-queue commands for the device go; 0 when created
    // Next check of a sign whose family delays its updates (dtsec; the
    // family's update_delay, device_drivers.h); refresh interval and last refresh
    // of a pushed-inbox page.
    std::int32_t check_time, refresh_interval, last_refresh;
    // Multicast address: the hardware record's, or for a Lumicaster player the
    // next one handed out from the system record's base address.
    char multicast_address[16];
    char second_address[16];  // a second address text of the hardware record
    // The device's MAC address as stored: 12 hex digits as text. No field of
    // the hardware record carries it here, so only a caller that knows it
    // (a test, a later loader) fills it; empty otherwise.
    char mac_address[13];
    char owner[11];           // PIN of the staff member who owns the device, blank-padded
    std::uint8_t parity;      // index into the parity texts of a port opening
    std::uint8_t players[4];  // external players found at creation: 'V', 'G', 'M', 'E'; 0 absent
    std::uint8_t encrypted;   // 1 for ticker displays: their texts arrive scrambled
    std::uint8_t slot_count;  // display slots of its kind, at most HARDWARE_SLOT_COUNT
    char slot_letters[HARDWARE_SLOT_COUNT];  // letters of the slots in use
    // 0 direct port, 1 POCSAG pager id, 2 pager id, 3 pager phone and id,
    // 4 terminal server, 5 e-page address.
    std::uint32_t device_route;
    std::uint8_t client_connected;  // the owning node is connected as a client
    std::uint8_t decommissioned;  // yes/no byte; forced by "-decommissionall" and "-decommissionip"
    std::uint8_t update;          // the device must be shown again
    std::int32_t send_counter;    // rotating count of sends to browser signs, inbox pages, players
    std::uint8_t last_input_state;  // contact and relay kinds: last state read; 255 for others
    std::uint8_t read_this_pass;    // the contact polling read it in the current pass
    std::int32_t monitored_state;   // last request: 1 answered, -1 failed, 0 not yet known
    std::int32_t device_address;    // parsed address: a sign address or contact number; -1 none
    std::int32_t port_number;       // comm port; 999 for tickers, browser signs, media players
    std::int32_t port_handle;       // serial-port handle or socket; -1 while closed
    // A second handle: -1; no device opens one.
    std::int32_t second_handle;
    std::int32_t client_pid;     // the owning node's client process; above 0 while active
    std::int32_t speed;          // baud rate (a speed code for a temporary record)
    std::uint32_t clock_format;  // the record's byte; for contact inputs: normally closed
    // Character limit of its messages (the record's).
    std::int32_t char_limit;
    std::uint8_t display_model, input_number, display_model2;  // media player: model, input, source
    std::int8_t display_state;  // media player: 0 at creation, 2 input chosen, 3 TV input
    // A media player's volumes (the record's).
    std::int32_t volume_normal, volume_mic, volume_mixer;
    char node_name[16];        // the owning node, blank-padded
    char ip_address[16];       // terminal-server address, trailing blanks removed
    char registration_ip[16];  // the address the device's own desktop client registered from
    // TCP port of the device or its terminal server; 0 for a serial line.
    std::int32_t ip_port;
    std::int32_t site;           // list record of its site (database node only)
    std::int32_t groups[2][80];  // its visual groups (database node)
    std::uint32_t kind;          // device kind index; 0 for an unknown kind code
    std::uint32_t extra_flag;    // the record's byte after the decommissioned flag
    std::int32_t sound_option;   // sounds allowed: the record's option (banner_device_sound_allow)
    std::int32_t pending_sound;  // sound code of the message being queued; 0 none
    std::int32_t hour_offset;    // seconds added to the clock a sign is set to; 86400: none
    char date_yymmdd[12];        // today's date as the sign routines last read it
    // The same date with the century.
    char date_yyyymmdd[12];
    std::uint8_t cleared_once;  // 0 after loading; the first clear configures the sign
    std::int32_t connection_state;  // 0; 1 while a connect is pending; 3 never open again
    // When a pending connect must be done (banner_monotonic_seconds); 0 none pending.
    std::int32_t connect_deadline;
    std::uint8_t group_member;      // in a module group headed by another device: not opened
    // Zero: nothing reads or writes it.
    std::int16_t status_word;
    std::uint8_t winclient;  // the record's desktop-client byte
    // 0x01 takes part in verification, 0x10 a request pending, 0x20 reported not answering.
    std::uint8_t verify;
    std::int32_t priority_level;   // the priority the device shows now
    std::int32_t min_priority;     // lowest priority it takes (the record's, 1 when 0)
    std::int32_t sounding_count;   // shown messages that sound
    std::int32_t disk_fifo_count;  // fifo entries moved to the queue table
    std::int16_t current_slot;     // the slot shown first; -1 or the slot count and above: none
    std::int32_t current_message;  // message record number of the current slot
    std::int32_t sign_link;        // hardware record of the sign the device belongs to; 0 none
    std::int32_t extra_file_end;   // dtsec until which the run sequence adds the extra file
    // Unique device id, blank-padded (the record's).
    char device_id[31];
    std::int32_t next_connect;        // a closed contact module is not connected again before this
    std::uint8_t async_read_pending;  // a read request to a relay or contact module is out
    std::int32_t last_alert;          // when its system alert was last raised
    std::int32_t opened_at;           // when its port was opened (banner_monotonic_seconds)
    // A driver's write found its port closed and said so in the log: once,
    // until the port opens again (BannerOpenPort sets it back to 0).
    std::uint8_t closed_write_logged;
    std::uint8_t alert_raised;  // its system alert is raised; a sync that replaces it keeps it
    // Pacing: the device is busy until this time of the monotonic clock
    // (device_set_wait), kept unnormalised.
    std::int32_t busy_sec, busy_usec;
    // Seconds; 86400 at creation. Nothing reads it.
    std::int32_t check_interval;
    std::uint8_t reported_state;   // connection state last sent to the server: 0 none, 1, 2
    std::int32_t last_checkin;     // when the device last delivered data; 0 never
    std::uint8_t contact_startup;  // initial readings of a contact input (0 to 5)
    char input_directory[31];      // media players: the input record's directory and message
    // (the message name; the directory is the field above)
    char input_message[31];
    char default_message[31];  // the hardware record's default message name and directory
    // (the directory; the message name is the field above)
    char default_directory[31];
    char user_name[20];  // log-in of an intercom or XML input; empty: the configured default
    // Its password for the same log-in; empty: the configured default.
    char password[20];
    // A temporary record's port is configured at this baud rate (its speed
    // field holds the speed code the pacing reads); 0 for list devices.
    std::int32_t temporary_baud;
    // The server's display of a message: the done flag of the launch and the
    // byte before it (cleared when a launch begins), the refresh flag of a
    // pushed inbox and the screen-control flag of a media player.
    std::uint8_t display_done[2];
    std::uint8_t inbox_refresh;   // (the pushed inbox's refresh flag)
    std::uint8_t screen_control;  // (the media player's screen-control flag)
    _board* display_slots;       // HARDWARE_SLOT_COUNT entries for display kinds, else null
    _board* fifo;                // HARDWARE_FIFO_COUNT entries for display kinds, else null
    hardware_slot_lines* lines;  // the line table of a local display, else null
    std::uint8_t xml_type, option1, option2;  // from the record
    char windows_user[51];       // desktop client's user, set when the server syncs it
    char personal_pins[2][12];   // two personal PINs; empty after loading
    unsigned char* input_buffer;  // bytes from an input device not yet taken; null at first
    // Bytes held in input_buffer, and the buffer's size.
    std::int32_t input_count, input_size;
    // Relay, contact and input devices, and the camera check.
    std::uint8_t follower;     // 1: another device of the same endpoint owns the connection
    std::uint8_t hello_done;   // the Dataprobe greeting went out on this endpoint's connection
    std::uint8_t skip;         // served already in this walk through a shared port
    std::uint8_t enq_received; // an RS-232 input sent ENQ: it is expected to keep doing so
    std::uint8_t hold;         // suspends the silence check of an input
    // A text input outgrew the reader's buffer and is being dropped to its
    // end: 1, or 2 once an XML input's first "</info>" went by.
    std::uint8_t input_overflow;
    std::uint8_t contact_state;  // outputs: the state switched; contact boards: the input bits
    // Sequence number of the last Dataprobe frame sent.
    std::uint16_t dataprobe_sequence;
    std::int32_t async_read_count;  // reads of a relay or contact module still unanswered
    std::int32_t busy_until;        // a contact input counts again only after this (dtsec)
    std::int32_t contact_fill;      // bytes in contact_buffer
    // A contact board's block as it arrives.
    unsigned char contact_buffer[31];
    std::int32_t reading_fill;  // bytes in the sound meter's reading record
    // A sound meter's reading record as it arrives.
    unsigned char reading[20];
    std::int32_t camera_state;  // above 0 reachable, -1 unreachable, 0 unknown
    char camera_address[16];    // a camera's alternative address
    char door_reference[61];    // the record's e-page field: an access-control door
    // The server's housekeeping: when the device is to be shown again (dtsec,
    // 0 none), an RSS feed's polling interval (seconds), how its clock is set
    // (0 to 5; 2 wireless through the node's time transmitter) and whether
    // the current clock-set run has set it already.
    std::int32_t next_update_time;
    std::int32_t rss_interval;    // (the RSS feed's polling interval)
    std::int32_t clock_mode;      // (how its clock is set)
    std::uint8_t clock_set_done;  // (set in the current clock-set run)
    // What the server keeps of a client node's device between its syncs.
    std::uint8_t client_flag;        // 1 after the node's sync, 0 when its client went away
    std::uint8_t lost_connection;    // the node reported a lost server connection
    std::uint8_t reconnect_pending;  // a device of a forked process waits for its reconnect
    // The slots whose message found the device's owning node away (a sign
    // paged through its node's transmitter), one bit a slot: the node's next
    // sync sends those still active once, then their run sequence.
    std::uint32_t owed_slots;
    std::int32_t clock_offset;       // the client's clock minus the server's (seconds)
    // The next device of the list; null at its end.
    _hardware* next;
};

// Head of the device list, null when empty.
_hardware* banner_get_hardware_list();
// The devices of one node (its name as the records hold it, trailing blanks
// ignored), in list order; the first device with the record number (null
// when none). Both come from an index built again after any change of the
// list: a caller that serves one node costs that node's devices, not the
// whole list. The vector is valid until the list next changes.
const std::vector<_hardware*>& hardware_devices_of_node(const char* node_name);
_hardware* hardware_device_of_record(long record_number);
// Empties the list heads without freeing (the start of an engine run).
void banner_reset_hardware_lists();

// Builds a device from the current hardware table record `rec` and links it
// behind `previous` (display devices, or any when `placement` < 1) or in front
// of the first display device. Null when memory runs out.
_hardware* load_hardware(_hardware* previous, int record_number, int reference_number,
                         int placement);
_hardware* load_hardware_from(const _hard& rec, _hardware* previous, int record_number,
                              int reference_number, int placement);
// How the node reaches a sign of the record, the device_route of its list
// entry: 0 its own line, 1 a POCSAG pager id, 2 pages through a paging
// transmitter (the one the record's transmitter field names), 3 a dial-out
// page, 4 the paging port of a terminal server, 5 an e-page address. Only
// signs are routed: the caller asks for a sign's record. Any thread: it
// reads only the record.
int hardware_sign_route(const _hard& rec);
// The line settings the device list gives a device by its kind: the speed of
// a device whose record gives none, the highest speed of its family (0: no
// highest), and whether a display device of the kind on this node keeps slot
// lines whose text the engine shows (browser signs and control units keep
// them wherever they are). `code` is the kind's code.
int hardware_default_speed(int kind);
int hardware_highest_speed(int kind);
bool hardware_keeps_slot_lines(int kind, const char* code);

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
// 1 for a device without message slots or of the autonomous-control-unit
// kind; 0 for null and display devices.
int BannerIsInputDevice(const _hardware* device);
int HardwareDeviceIsNetworked(const _hardware* device);
int HardwareDeviceIsAND(const _hardware* device);
// Copies the current hardware record's device id, device address (as the
// address its client registered from), kind, desktop-client byte, record
// number and raw decommissioned byte into the device record; nothing without
// a device or a record.
void HardwareCopyToDevice(_hardware* device);
// Line `line` (0..30) of the device's line table; null when it has none.
const char* hardware_slot_line(const _hardware* device, int line);
// Writes a line (bounded by its room less one, CR and LF made blanks).
void hardware_set_slot_line(_hardware* device, int line, const char* text);
// A device record that a sync rebuilds keeps the lines of the one it
// replaces: take moves the line table out of a device (null when it has
// none), adopt gives it to the new record in place of its own; a null
// device, or one without a line table, frees it instead.
hardware_slot_lines* hardware_take_slot_lines(_hardware* device);
void hardware_adopt_slot_lines(_hardware* device, hardware_slot_lines* lines);

// Test aids: a stand-alone device record with a line table (a virtual
// sign's), outside the list.
_hardware* hardware_test_device_new(int sound_option);
void hardware_test_device_free(_hardware* device);

// The device-record services of the port layer: a one-line description for
// log lines, the IP address (empty for a serial device) and the port handle.
const char* hardware_report_port(_hardware* device);
const char* hardware_ip_address(const _hardware* device);
int hardware_port_handle(const _hardware* device);
