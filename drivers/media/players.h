// The outside programs a node shows streams, videos, presentations and remote
// screens with: finding the media player (VLC, GStreamer, MPlayer, the kiosk
// program, or the fallback player), the VNC viewer and the presentation
// viewer, and the input keywords of a display's input numbers.
//
// Each program is looked for at paths taken from configuration keys of
// "\tollgar.cfg", in a fixed order; a program counts as present when its file
// is not empty. The presence of a skip file under "/etc/tollgar/" (any size)
// makes a lookup answer "not found" without looking. A lookup that finds its
// program becomes the node's external player (path and options); one that
// finds nothing leaves the fields as they were.
//
// Keys (two candidates are tried first to last):
//   VLC         TGBANNER_VLC_PROGRAM, TGBANNER_VLC_PROGRAM2       skip_vlc
//   GStreamer   TGBANNER_GSTREAMER_PROGRAM                          skip_gst
//   MPlayer     TGBANNER_MPLAYER_PROGRAM                            skip_mplayer
//   kiosk       TGBANNER_KIOSK_PROGRAM, TGBANNER_KIOSK_PROGRAM2     skip_electron
//   fallback    TGBANNER_MEDIA_PLAYER_PROGRAM, ..._PROGRAM2
//   VNC viewer  TGBANNER_VNC_VIEWER_PROGRAM, ..._PROGRAM2
//   slides      TGBANNER_PRESENTATION_VIEWER_PROGRAM, ..._PROGRAM2
// The fallback player and the two viewers always set their options; their
// path is the first candidate present, else the second when present, else
// empty (a request that needs the program is then refused by its caller).
#pragma once

struct _hardware;

inline constexpr int kPlayerTextSize = 200;

// The node's external player and viewers, empty at start.
extern char external_player_path[kPlayerTextSize];
extern char external_player_options[kPlayerTextSize];
extern char vnc_viewer_path[kPlayerTextSize];
extern char vnc_viewer_options[kPlayerTextSize];
extern char presentation_viewer_path[kPlayerTextSize];
extern char presentation_viewer_options[kPlayerTextSize];

// One-letter player codes ("us" reports and device records); 0 not found.
inline constexpr int kPlayerCodeVLC = 'V';
inline constexpr int kPlayerCodeGStreamer = 'G';
inline constexpr int kPlayerCodeMPlayer = 'M';
inline constexpr int kPlayerCodeKiosk = 'E';

int HardwareFindVLCPlayer();
int HardwareFindGStreamer();
int HardwareFindMPlayer();
int HardwareFindElectronKiosk();
// Always 0.
int HardwareFindWindowsMediaPlayer();
int HardwareFindVNCViewer();
int HardwareFindPowerPointViewer();

// The input keyword of the device's display ("hdmi1", "displayport1", "rgb"
// ...) by its display model and the input number its attached-device address
// holds, copied into buffer; nothing without a device.
void HardwareTVInputSource(const _hardware* device, char* buffer, int size);

// Tests: every field empty again.
void players_reset();
