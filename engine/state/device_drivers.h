// The entry points of the device drivers that the port opening, the sign
// checks, the display and the sequence refresh call, and the display's rows
// of the sign families.
//
// Every driver lives apart from the engine, one module per device family in
// the drivers' library, and registers its entries here at start-up; the
// engine calls them only through this table and never registers its own
// functions here (its own services that lower files call are in
// engine_services.h). An entry nobody registered answers as "no such
// driver": nothing sent, no reply read, nothing to set up, no player found.
// Tests register recording fakes.
//
// Threads: the drivers register the table once at start-up (tgsign on the GUI
// thread before the banner thread starts, tgserver-engine at its start); the
// thread that runs the engine (the banner thread in tgsign, the thread of
// tgserver-engine on the server) calls it. The table and the sign families'
// rows are plain globals without a lock.
#pragma once

#include <span>
#include <string>

#include "engine/state/sign_text_items.h"

struct _hardware;

// The display makers whose command layer has a debug switch (their options
// "-nec_debug" ... and configuration keys switch them on).
enum class DisplayDebug {
    NEC, SunBright, Sharp, LG, Sony, Samsung, CEC, ClearTouch, NewlineInteractive, Clevertouch,
    Viewsonic, Smartboard6000, Epson, Promethean, Pelco, AVer
};

// What the bytes a device sent so far amount to, as the input reader and a
// driver that frames a device's input tell it.
enum class InputFrame {
    more,        // keep reading
    complete,    // an input is complete
    drop_first,  // the first byte cannot start an input: drop it
    reset,       // the buffer is invalid: start again
};

// A serial contact board's complete input block, as its driver reads it.
struct ContactBoardBlock {
    int outputs = 0;  // the bits of the board's outputs
    int inputs = 0;   // the bits of its inputs
};

struct DeviceDrivers {
    // The writer of the virtual sign and media players, which the engine
    // calls for every kind: the node's own copy of what a device shows
    // (default: nothing sent). The other sign families' writers are their
    // modules' own.
    int (*send_to_virtual)(_hardware* device, const char* text, int slot, int flags);
    // A page through a paging transmitter of this node, with every further
    // page queued while its link stands (banner_send_page): 0 sent, 1 failed,
    // 2 refused to the last try (default 1: no transmitter driver).
    int (*send_page)(_hardware* transmitter, const char* text, const char* pin,
                     const char* from_pin, const char* pager_id, long pager_kind, int limit,
                     long rate, int function, int zone, int message_type, long hardware_record);
    // Writes the page of a browser sign or pushed-inbox page for the current
    // message and delivers its address in the slot (negative: no slot):
    // 0, -1 when no page could be written (default: nothing written, 0).
    int (*browser_sign_create_html)(_hardware* device, int slot);
    // The request of a browser sign (kinds 154-156) for a text: 1 with the
    // page address it is to open in `page` (200 bytes) and its data field in
    // `data` (31 bytes), 0 when the text gives the browser nothing (default:
    // 0, nothing sent).
    int (*browser_sign_format)(_hardware* device, const char* text, int slot, int flags,
                               char* page, char* data);

    // Set-up after the port opened; the failure value of each is its own:
    // InovonicsInitialize below 1, POCSAGInitialize, BannerSetupANDGPIO and
    // BannerPowerSwitchSetup below 0. Defaults: nothing to set up (1, 0, 0, 0).
    int (*inovonics_initialize)(_hardware* device);
    int (*pocsag_initialize)(_hardware* device, int query, int initialise);
    int (*setup_and_gpio)(_hardware* device);
    int (*power_switch_setup)(_hardware* device);
    // Reads of door-access and relay modules (default 0).
    int (*avigilon_read)(_hardware* device);
    int (*moxa_read)(_hardware* device);
    // Writes of a door-access contact and of a relay module's output, state
    // 0 or 1: 1 accepted, else 0 or -1 (default -1: nothing sent).
    int (*avigilon_write)(_hardware* device, int state);
    int (*moxa_write)(_hardware* device, int state);
    // The iBoot power switch over HTTP: -1 reads (default -1: no request made).
    int (*iboot_http)(_hardware* device, int state);
    // The Dataprobe command that sets an outlet (state 0 or 1) of the unit
    // whose connection `port` owns, into buffer, the unit's sequence number
    // moved on: its length (default 0: no frame, nothing is sent).
    int (*dataprobe_frame)(_hardware* port, unsigned char* buffer, int size, int outlet,
                           int state);
    // The serial contact boards (the relay board and the contact boards):
    //   contact_board_frame: the frame that sets the outputs of the board
    //     the device is on to `bits`, into frame: its length (default 0: no
    //     frame, nothing is sent).
    //   contact_board_input: what the bytes a contact board sent so far
    //     amount to; with a complete block, `block` gets its bits (default:
    //     every byte dropped, no block is ever read).
    int (*contact_board_frame)(const _hardware* device, int bits, unsigned char* frame, int size);
    InputFrame (*contact_board_input)(const unsigned char* data, int count,
                                      ContactBoardBlock* block);
    // A paging terminal's link-status packet, read on a link the node keeps
    // open between page calls (`count` bytes, NUL-terminated): the
    // transmitter's driver answers it (default: nothing answered).
    void (*tnpp_link_status)(_hardware* transmitter, const char* received, int count);
    // Relay and contact outputs and inputs: the state file of a device id
    // (HardwareInputOutputState), the AND IP contact outputs' bits, the
    // AND IP devices' connection check (BannerMonitorAND; default 0).
    int (*input_output_state)(const char* device_id, int state);
    int (*and_gpio)(_hardware* device, int bits);
    int (*monitor_and)(_hardware* device);
    // The wireless receivers (defaults: not applicable, nothing decoded,
    // every message new).
    int (*inovonics_check_alive)(_hardware* device);
    int (*inovonics_decode_information)(const char* line, int* o1, int* o2, int* o3, int* o4,
                                        int* o5, int* o6, int* o7, int length);
    int (*inovonics_echostream_decode)(_hardware* device, int* index, const unsigned char* bytes,
                                       unsigned char id[4], int* button, int* status, int length,
                                       int* msg_class);
    int (*inovonics_duplicate_check)(long key1, long key2, long key3, int mode);
    // The kiosk browser on a page with a profile (default: nothing).
    void (*browser_goto_url)(const char* page, const char* profile, int flag1, int flag2,
                             int full_screen);
    // The IR-blaster programs of a media player (default: nothing).
    void (*irblast_start)(_hardware* device);
    // The display command layer of media players: a maker's debug switch
    // (default: nothing switched on), a display's settings for a model and a
    // text (default: nothing applied), and "-detect_lcd"'s probe run, the
    // maker whose display answered (default "none").
    void (*display_set_debug)(DisplayDebug maker);
    void (*display_apply_settings)(_hardware* device, const char* model, const char* text);
    const char* (*display_detect)();

    // The node's external players: their one-letter codes ('V', 'G', 'M',
    // 'E'), 0 when absent (default 0).
    int (*find_vlc_player)();
    int (*find_gstreamer)();
    int (*find_mplayer)();
    int (*find_electron_kiosk)();
    // The fallback player and the two viewers: they set the node's fields
    // and answer 0 (default: nothing set).
    int (*find_windows_media_player)();
    int (*find_vnc_viewer)();
    int (*find_powerpoint_viewer)();
    // The device state and status files of the current hardware record
    // (default: nothing).
    void (*write_device_state)(int state);
    void (*device_status_publish)();

    // The banner program's page options: the stand-alone new-message
    // flasher and the next redirect page to an address (default: nothing
    // written).
    void (*create_new_message_flash)();
    void (*create_redirect_page)(const char* address);
    // "-test_daily_ppt": the daily-presentation command over the command
    // API (PIN, folder, message name, address); 1 sent, 0 not, -1 (default)
    // no command-API client carried.
    int (*client_api_daily)(const char* pin, const char* folder, const char* message,
                            const char* address);
};

// Flags of a delivery: the message type of a display record as the server
// writes it, and what the node hands the sign writers (send_to_virtual, and
// the families' own). A family reads the bits it knows; a few bits mean
// another thing to the speakers and the contact devices, which read them by
// the names of that meaning (the same bit under two names).
inline constexpr int kDeliverFlashers = 0x01;      // flashers for the slot (speakers)
inline constexpr int kDeliverCommand = 0x01;       // a command the sign takes as it is (text signs)
inline constexpr int kDeliverClear = 0x02;         // clear the sign (or the slot)
inline constexpr int kDeliverMessage = 0x04;       // slot text: its first character a kind letter
inline constexpr int kDeliverSequence = 0x08;      // run-sequence text
inline constexpr int kDeliverDirect = 0x10;        // camera or direct text
inline constexpr int kDeliverReset = 0x10;         // reset of a text sign or a speaker
inline constexpr int kDeliverStatusAsk = 0x10;     // the status question of a sign's check
inline constexpr int kDeliverPhoenixSlots = 0x20;  // Phoenix sequence with slot letters
inline constexpr int kDeliverContactOn = 0x20;     // a speaker's or Lumicaster's contact output on
inline constexpr int kDeliverRaw = 0x40;           // raw text to the slot's page (Prolite)
inline constexpr int kDeliverFlashersOnly = 0x40;  // flashers alone (speakers)
inline constexpr int kDeliverContactOff = 0x80;    // contact output off (alone: the whole type)
inline constexpr int kDeliverTitle = 0x80;         // a ticker display's title (the whole type)
inline constexpr int kDeliverBackground = 0x81;  // background image, or a page to open (whole type)
inline constexpr int kDeliverCheck = 0x1000;     // connection check of a speaker
inline constexpr int kDeliverExtraFile = 0x4000;  // the run sequence with the extra file
inline constexpr int kDeliverTypeBits = 0xFFF;    // the bits a record's message type can hold
// A slot's text alone: the sign keeps running what it ran, and a record of
// its own runs the new text later (the node's batches, display_batch.h).
// Handed to the family's writers only, never stored in a record.
inline constexpr int kDeliverTextAlone = 0x10000;
inline constexpr int kDeliverLostTicker = 260;    // lost-connection text of a ticker display

// Takes every non-null entry; the others stay as they are.
void device_drivers_register(const DeviceDrivers& drivers);
// Back to the defaults, with no family rows (tests).
void device_drivers_reset();
// The table in use; every entry is set.
const DeviceDrivers& device_drivers();

// What the node's display of a "VB" record hands the family of the record's
// kind code.
struct SignRecordText {
    char* message;          // the record's text buffer
    char* sequence;         // its run sequence (NUL-terminated, 32 bytes), the family's to change
    const char* kind_code;  // the record's kind code, for the log
    int slot;               // the record's operation
    int flags;              // its message type (kDeliver... and the sequence bits)
    int sound;              // the sound that goes with the message (0 none)
    // A slot text to be written without its run sequence, which a record
    // carried out after it runs (only for a family whose row has
    // texts_alone).
    bool text_alone = false;
};

// The steps of a sign clear (sign_clear.h) a family takes part in; the
// engine hands the family what the step means (SignClear) and the family
// builds and sends its own frames.
enum SignClearStep : unsigned {
    kClearMemory = 1,             // the first clear's memory configuration
    kClearDefaultMessage = 2,     // the default message of a sign with no active slot
    kClearNewMessagePicture = 4,  // the first clear's new-message picture
    kClearLostConnection = 8,     // the lost-connection sign the sign keeps in memory
    kClearReset = 16,             // the memory reset of the sign
    kClearFirstFrame = 32,        // the first clear's own frame of the family, after the
                                  // default message (taken whatever the wireless route)
};

// What one clear step means, without any protocol; each family makes its
// frames of it.
struct SignClear {
    SignClearStep step;
    // kClearMemory: the slots' protection: open while the operators have
    // unlocked the keypad (the slots themselves are the device's).
    bool keypad_unlocked = false;
    // kClearDefaultMessage: the first text line of the default message,
    // trailing blanks cut ("" when it has none).
    std::string default_line;
    // kClearLostConnection: the seconds without the server after which the
    // sign shows its lost-connection message; 0 when no such message is
    // set, which switches the sign's timer off.
    int lost_connection_seconds = 0;
};

// The time of day a sign's clock is set to, in the forms the families take
// (the device's hour offset applied; the dates are the device's own).
struct SignClockTime {
    char hhmm[8];         // "HHMM"
    char hhmmss[8];       // "HHMMSS"
    char hh_mm_ampm[16];  // "HH:MM am"
    int day_of_week;      // 1 Sunday ... 7 Saturday
    const char* yymmdd;
    const char* yyyymmdd;
};

// How a device of a family leaves trouble (SignFamily::trouble_end): an
// open of its port shows nothing of the device behind it, so a family whose
// devices take bytes on a line of their own says what does.
enum class TroubleEnd {
    by_open,    // its port opening (a device without a line of its own)
    by_write,   // a write its line took whole (a sign that answers nothing)
    by_answer,  // its answer to a frame, which its driver reads (HX)
};

// The system alerts the sign families' rows name (SignFamily::system_alert).
inline constexpr const char kSignSystemAlert[] = "SYSTEM ALERT SIGN             ";
inline constexpr const char kPaIpSystemAlert[] = "SYSTEM ALERT PA IP            ";
inline constexpr const char kLinePrinterSystemAlert[] = "SYSTEM ALERT LINE PRINTER     ";

// The serial mode texts of SignFamily::serial_mode.
inline constexpr const char* kSerial8N1 = "baud=%d parity=N data=8 stop=1";
inline constexpr const char* kSerial8N2 = "baud=%d parity=N data=8 stop=2";
inline constexpr const char* kSerial7E2 = "baud=%d parity=E data=7 stop=2";
inline constexpr const char* kSerialOwnSetup = "";

// One sign family: the device kinds it takes and what the engine hands it.
// Each family's module provides its steps; the drivers' library registers the
// rows of every family in one table.
//   show: how the server's display hands a slot's message to the family:
//     its own text of the formatting (each family writes its own protocol,
//     and a frame of another protocol would be garbage on the wire), through
//     which writer, and whether the message's sound goes with it.
//   by_record_kind: the node's display of a "VB" record whose kind code is
//     the family's: the frames written to the device.
//   clear: the clear steps named in clear_steps, each with what it means
//     (SignClear); the family builds its frames. A family with a memory step
//     has its priority level set by the clear.
//   encode: the family's bytes of a formatted text: the encoder writes its
//     own text from the sequences of neutral items a formatting makes
//     (sign_text_items.h), reading nothing but the items and its own
//     state. The engine keeps the sequences and hands them to a row's
//     encoder only when it hands a device of the row a step that reads or
//     changes the row's text, once for rows that share one
//     (sign_text_run.h).
//   text: the family's text of the last formatting as its encoder wrote it
//     (null: the family keeps none).
// A null step hands the family nothing.
struct SignFamily {
    int (*is)(int kind);
    void (*show)(_hardware* device, int slot, int flags, int sound_code);
    void (*by_record_kind)(_hardware* device, const SignRecordText& record);
    unsigned clear_steps;
    void (*clear)(_hardware* device, const SignClear& clear);
    void (*encode)(const SignTextItems& items);

    // The line of the family's devices and what the engine keeps for them,
    // which the device list, the port opening and the server's monitor read
    // from the row; a zero leaves the engine's own choice for the kind.
    //   speed: the speed of a device whose record gives none, also the
    //     highest its devices take (0: no speed of the family's own).
    //   serial_mode: the mode text its serial port is set to, the speed to
    //     be filled in (kSerial8N1 ...); kSerialOwnSetup when the family's
    //     driver sets the line up itself and the port is left as it opened.
    //   keeps_lines: a display device of the family on this node keeps slot
    //     lines, the texts the engine shows on it.
    //   line_size: the room of each of those lines, its NUL included, for a
    //     family whose texts do not fit HARDWARE_SLOT_LINE_SIZE (0: that).
    //   monitored: the server watches its devices' connections.
    //   texts_alone: by_record_kind writes a slot text without running the
    //     sign's sequence when the record says so (SignRecordText::
    //     text_alone), so the node may carry the display records queued for
    //     a sign out together: each page once, then one run sequence.
    //   system_alert: the name of the system alert its devices raise when
    //     their line fails or they stop taking what they are sent (30
    //     characters, blanks included; the server's message of that name);
    //     null: they raise none, unless their kind is none of a family's
    //     (HardwareSystemAlertName).
    //   trouble_end: what takes one of its devices out of trouble (null:
    //     TroubleEnd::by_open); never its port opening for a sign on a line
    //     of its own, where only what the sign took says it is there.
    int speed;
    const char* serial_mode;
    bool keeps_lines;
    int line_size;
    bool monitored;
    bool texts_alone;
    const char* system_alert;
    TroubleEnd (*trouble_end)(const _hardware* device);

    // Asked by the engine where it hands a family's prepared bytes on (the
    // lost-connection text of a client's sync).
    const char* (*text)();

    // The node's own work on a device of the family besides its messages;
    // the family writes its frames, the engine hands it neutral content.
    //   set_clock: the sign's clock to the time given.
    //   run_sequence: the slot letters the sign is to run (the sequence text
    //     of its slots, empty when it has none: a family that runs nothing
    //     then ignores it).
    //   sequence_text: that text of the slots given in the order they run
    //     (the engine chose the order and the first, current slot); with
    //     with_extra the sign's extra file runs first, for a family that
    //     has one. `labels` gets the plain label of each entry in the same
    //     order. Null: the kind has no run-sequence text.
    //   lost_connection: the family's lost-server notice, which the server
    //     sent (lost_connection_texts.h), shown when the node lost its
    //     server: alone, in place of what the sign showed. Called for every
    //     device of this node with slots, its port open or not, while the
    //     family has a notice.
    //   title: a desktop sign's window title.
    //   write_frame: a frame the engine holds in the family's protocol (a
    //     clock display's record, a sign's picture) as it is.
    //   soft_reset: the sign's memory reset on request.
    //   check_ask: the sign check's question; 1 when one was written.
    //   check_answer: one read of the answer to it (log: the answer is
    //     logged; single: the check of one device, which waits for it): 1
    //     answered, -1 none, 0 not yet, 2 nothing to read (null: as 2).
    //   test_message: the formatted test message; the family's result.
    //   reconnect: a sign over its own connection tried again: above 0 when
    //     up, below 0 when down.
    void (*set_clock)(_hardware* device, const SignClockTime& time);
    void (*run_sequence)(_hardware* device, const char* sequence);
    std::string (*sequence_text)(const _hardware* device, std::span<const int> slots,
                                 bool with_extra, std::string* labels);
    void (*lost_connection)(_hardware* device, const char* text);
    void (*title)(_hardware* device, const char* text);
    void (*write_frame)(_hardware* device, const char* frame, int slot);
    void (*soft_reset)(_hardware* device);
    int (*check_ask)(_hardware* device);
    int (*check_answer)(_hardware* device, int log, int single);
    int (*test_message)(_hardware* device);
    int (*reconnect)(_hardware* device);

    bool clears(SignClearStep step) const { return clear && (clear_steps & step) != 0; }

    // The family's answers where the engine's own delivery needs them (it
    // knows none of the bytes):
    //   sound: the sound command of a message's sound code (the device's
    //     pending code, which sign_sound_code_format took and cleared; never
    //     8 to 14) written into text (size bytes), and the family's result.
    //     Null: codes 1 and 2 leave the text as it was, the others empty it;
    //     the result is 0.
    //   idle_letter: the one slot letter a device with slots but no shown
    //     message is told to run (0: '0').
    //   queued_text: the family's last change to a text the engine queues
    //     for the node that owns the device, with the delivery's flags
    //     (null: none).
    //   page: the text queued for a device reached through a paging line
    //     (routes 2 to 4), page head included, from the text the engine
    //     hands it (null: the page head "7000" and the text).
    int (*sound)(char* text, int size, _hardware* device, int code);
    char idle_letter;
    void (*queued_text)(const _hardware* device, std::string& text, int flags);
    std::string (*page)(_hardware* device, const char* text);

    // When the engine's own work on a device of the family comes:
    //   queued_update: whether a text queued for the owning node with these
    //     flags marks the device for its next run-sequence update, the sign
    //     showing its slots again (null: never).
    //   update_delay: seconds a marked update waits, gathering the changes
    //     that come meanwhile, before the sign is sent its slots (0: at the
    //     next update).
    //   clock_updates: setting the sign's clock marks it for an update: the
    //     sign takes its slots again after a clock frame.
    //   test_runs_sequence: after the detection's test message the sign is
    //     sent its run sequence, so it runs the test's slot (a sign that runs
    //     its slots by their letters).
    //   lacks_extra_file: the family's kinds whose signs have no extra file,
    //     the new-message picture that runs first after a new message: their
    //     run sequence never names it and their first clear draws no picture
    //     (null: every kind of the family has one).
    //   own_picture: the family's new-message picture step draws a picture of
    //     its own; the engine prepares no picture message for it.
    //   load_settings: the family reads its own configuration keys, each
    //     time the engine reads its switches (banner_load_config).
    int (*queued_update)(int flags);
    int update_delay;
    bool clock_updates;
    bool test_runs_sequence;
    int (*lacks_extra_file)(int kind);
    bool own_picture;
    void (*load_settings)();

    bool has_extra_file(int kind) const { return !lacks_extra_file || !lacks_extra_file(kind); }
};
// The rows in the order they are tried: device kinds belong to more than one
// family predicate, and the first row that takes a kind is its family. The
// rows are copied; a new registration replaces the rows before. More rows
// than the table holds (kSignFamilyCapacity) are refused whole: an error is
// logged, the rows in use stay and the answer is false.
inline constexpr int kSignFamilyCapacity = 32;
bool sign_families_register(const SignFamily* rows, int count);
// The rows registered, in their order.
std::span<const SignFamily> sign_families();
// The family row of a device kind; null when no registered row takes it (the
// engine then hands that device nothing).
const SignFamily* sign_family_of(int kind);
