// The media-player services the node commands reach in the drivers library:
// the display's power and keys, its input keyword, the kiosk browser's
// process and address notes, the external players, the media player table,
// content downloads and the client API sender.
//
// They live above the engine (drivers/) and register here at start-up,
// the same way as the device driver table (device_drivers.h); an entry
// nobody registered answers as a node without displays, players or browser
// would: nothing on, nothing started, nothing sent. Tests register recording
// fakes.
//
// Threads: registered once at start-up (tgsign registers the drivers on the GUI
// thread before the banner thread starts); read by the banner thread and, for
// the client API sender, by the drop-folder monitor's thread. The table is a
// plain global without a lock, so it is never registered again while those
// threads run.
#pragma once

struct _hardware;

// One row of the media player table: the program and its option words for a
// media kind. An empty program means the kind starts nothing.
struct MediaPlayerRow {
    char program[200];
    char options[400];
};

struct MediaDrivers {
    // Display power and keys (display_startup.h).
    void (*set_power_on_block)(int flag);
    int (*is_supported_model)(_hardware* device);
    int (*start_batch_cec)(_hardware* device, int start);
    int (*get_power_state)(_hardware* device, int reserved, int state, int value);
    int (*check_power)(_hardware* device, int input, int value);
    int (*send_key)(_hardware* device, int key);
    int (*show_message)(_hardware* device, const char* text);
    // The input keyword of the device's display ("hdmi1" ...).
    void (*tv_input_source)(const _hardware* device, char* buffer, int size);
    // The media-player ticker page; the text becomes the page's address.
    void (*ticker_frame)(_hardware* device, int zone, char* text, int size);
    // The kiosk browser: the address it shows now, its process (mode 0
    // remember, 3 end the remembered one; force ends every one).
    void (*record_kiosk_url)(const char* program, const char* url);
    void (*kiosk_process)(int pid, int mode, int force);
    // The pending restart-time note of the media player; ending the players.
    void (*write_restart_time)();
    void (*kill_players)();
    // The media player table row of a media kind (false: no such kind).
    bool (*player_row)(int media_kind, MediaPlayerRow* row);
    // Downloads the address into the file (a private temporary file renamed
    // into place); true when the whole body arrived within the limit.
    bool (*download)(const char* url, const char* path, int limit_ms);
    // The command API's server route without the tables (ClientAPISendToServer,
    // with the node names copied beforehand): 1 sent, 0 not.
    int (*client_api_send)(const char* client, const char* system_node, const char* command,
                           const char* file);
};

// Takes every non-null entry; the others stay as they are.
void media_drivers_register(const MediaDrivers& drivers);
// Back to the defaults (tests).
void media_drivers_reset();
// The table in use; every entry is set.
const MediaDrivers& media_drivers();
