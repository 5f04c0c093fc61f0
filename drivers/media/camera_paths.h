// Camera stream addresses and media settings of the current hardware record:
// the default stream path of every camera maker (camera_path_table), the
// e-page override ("HTTP path,RTSP path", "rtsp-no-default-url", "file:"),
// scheme, host and port, the pan-and-tilt permission test and the small media
// settings (video size, codecs, sound option). The media players, web pages
// and recorders of the server build their addresses from these.
#pragma once

// One camera maker: its HTTP and RTSP kind codes and paths.
struct camera_path_row {
    const char* http_kind;
    const char* rtsp_kind;
    const char* http_stream;  // stream address of the HTTP kind
    const char* rtsp_stream;  // stream address of the RTSP kind
    const char* rtsp_path;    // RTSP path of both kinds
    const char* rtsp_path_2;  // RTSP path of the second kind when it differs, else null
};
extern const camera_path_row camera_path_table[];
extern const int camera_path_count;

// The e-page's override or the default (mode 0 HTTP, 1 RTSP); a shared
// 60-character text.
const char* HardwareCameraPath(const char* default_path, int size, int mode);
// Path (into both path buffers), scheme and port text (empty or ":" and the
// port) of the current camera. 1 for CAM MCAST, the system's USB-camera flag
// for CAM USB, else 0.
int HardwareCameraStreamAddress(char* path, int path_size, char* path2, int path2_size, char* port,
                                int port_size, char* scheme, int scheme_size);
// RTSP path of the current camera; 1 for CAM MCAST, the USB-camera flag for
// CAM USB (usb_marker set to 1 when given), else 0.
int HardwareCameraRtspPath(char* path, int size, int* usb_marker);
// Host and port text of the current camera into the buffer; the buffer.
char* HardwareCameraHostPort(char* buffer, int size);
// 1 for the kinds a user may pan and tilt.
int HardwareCameraHasMovementKind(const char* code);
// 1 when the PIN is a member of the current camera's control list.
int cgi_camera_has_movement_control(const char* pin);

int HardwareVideoWidth();
int HardwareVideoHeight();
void HardwareVideoCodec(char* buffer, int size);
void HardwareAudioCodec(char* buffer, int size);
void HardwareSoundOption(char* buffer, int size);
