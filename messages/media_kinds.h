// The media kinds: what a message's media field (the record's display code,
// the "VM" command's flag) asks a media player to show, by number. They are
// not device kinds (database/tables/devices/device_kinds.h names those). The
// numbers live here only: single kinds by name, the groups that the player
// table and the multimedia command treat alike by predicate.
//
// Threads: any thread (constants and pure functions).
#pragma once

namespace media_kinds {
// clang-format off
inline constexpr int presentation = 2;      // a presentation in the presentation viewer
inline constexpr int remote_screen = 19;    // a remote screen in the VNC viewer ("host,password")
inline constexpr int channel_up = 40;       // the TV capture's channel up key
inline constexpr int channel_down = 41;     // the TV capture's channel down key
inline constexpr int power_key = 44;        // the display's power key; the power state is read back
inline constexpr int stop_players = 47;     // ends the players and shows the blank page
// The last kind of the media player table.
inline constexpr int last_player_row = 34;
// clang-format on

// A TV channel by number.
constexpr bool is_tv_channel(int kind) { return kind == 1 || kind == 26; }
// A video file, played by the external player with its options.
constexpr bool is_video_file(int kind) { return kind == 3 || kind == 5 || kind == 6; }
// An address that the browser sign goes to itself when no virtual screen is named.
constexpr bool is_browser_address(int kind) { return kind == 7 || kind == 23 || kind == 27; }
// An address that is escaped and whose YouTube watch form is embedded.
constexpr bool is_escaped_address(int kind) { return kind == 7 || kind == 18; }
// A hub page whose search words are joined by '+'.
constexpr bool is_hub_page(int kind) { return kind == 33 || kind == 34; }
// Kinds shown without the blank page before them.
constexpr bool keeps_page(int kind) {
    return kind == 4 || kind == 7 || kind == 15 || kind == 16 || kind == 18 ||
           (kind >= 28 && kind <= 30);
}
// The players of the media player table, by kind (0 to last_player_row):
// the kiosk browser,
constexpr bool plays_in_browser(int kind) {
    return kind == 4 || (kind >= 7 && kind <= 9) || (kind >= 14 && kind <= 16) || kind == 18 ||
           kind == 20 || kind >= 23;
}
// and the external player (video files, discs and audio CDs).
constexpr bool plays_in_external_player(int kind) {
    return (kind >= 10 && kind <= 13) || kind == 21 || is_video_file(kind);
}
}  // namespace media_kinds
