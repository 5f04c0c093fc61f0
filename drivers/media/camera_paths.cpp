// Camera stream addresses and media settings (see camera_paths.h). All of it
// reads the current hardware record; trailing blanks of the e-page, address
// and port fields are removed in the record buffer itself, as the address
// routines of the server expect to find them afterwards.
#include "drivers/media/camera_paths.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/syspa.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/distribution.h"

const camera_path_row camera_path_table[] = {
    {"CAM WVC54G", "CAM WVC210", "/img/video.mjpeg", "/img/video.mjpeg", "/img/video.asf",
     "/img/video.sav"},
    {"CAM ADVIDH", "CAM ADVIDR", "/Streaming/channels/102/httppreview", "/h264/ch1/main/av_stream",
     "/h264/ch1/main/av_stream", nullptr},
    {"CAM AIPHO ", "CAM AIPHOR", "/GetCamPicture.cgi?Size=VGA", "/udp/unicast/aiphone_H264",
     "/udp/unicast/aiphone_H264", nullptr},
    {"CAM ALCAO ", "CAM ALCAOR", "/onvif/image/live/rgbcamera", "/rgbcamera", "/rgbcamera",
     nullptr},
    {"CAM AMCRE ", "CAM AMCRER", "/cgi-bin/snapshot.cgi", "/cam/realmonitor?channel=1&subtype=1",
     "/cam/realmonitor?channel=1&subtype=1", nullptr},
    {"CAM AREC  ", "CAM AREC R", "/mjpeg", "/h264.sdp", "/h264.sdp", nullptr},
    {"CAM AVIG  ", "CAM AVIG R", "/media/cam0/still.jpg", "/defaultPrimary?streamType=u",
     "/defaultPrimary?streamType=u", nullptr},
    {"CAM AVIGNS", "CAM AVIGNR", "/mt/api/rest/v1/media", "/mt/api/rest/v1/media",
     "/mt/api/rest/v1/media", nullptr},
    {"CAM AXIS  ", "CAM AXIS R", "/mjpg/video.mjpg", "/axis-media/media.amp",
     "/axis-media/media.amp", nullptr},
    {"CAM BOSC  ", "CAM BOSC R", "/snap.jpg", "/video.h264", "/axis-media/media.amp", nullptr},
    {"CAM MERA H", "CAM MERA R", "/live", "/live", "/live", nullptr},
    {"CAM DAHUA ", "CAM DAHUAR", "/cgi-bin/mjpeg/video.cgi?channel=1&subtype=1", "/live", "/live",
     nullptr},
    {"CAM EEN   ", "CAM EEN  R", "/images/snapshot.jpg", "/snl/live/1/1", "/snl/live/1/1", nullptr},
    {"CAM GEOV  ", "CAM GEOV R", "/PictureCatch.cgi?channel=1", "/CH001.sdp", "/CH001.sdp",
     nullptr},
    {"CAM GEOL  ", "CAM GEOL R", "/images/snapshot.jpg",
     "/LAPI/V1.0/Channels/1/Media/Video/Streams/0/LiveStreamURL",
     "/LAPI/V1.0/Channels/1/Media/Video/Streams/0/LiveStreamURL", nullptr},
    {"CAM GRAND ", "CAM GRANDR", "/snapshot/view0.jpg", "/ipcam_h264.sdp", "/ipcam_h264.sdp",
     nullptr},
    {"CAM HANWH ", "CAM HANWHR", "/stw-cgi/video.cgi?msubmenu=snapshot&action=view",
     "/Profile2/media.smp", "/Profile2/media.smp", nullptr},
    {"CAM HIKV  ", "CAM HIKV R", "/Streaming/Channels/1/Picture", "/Streaming/Channels/1",
     "/Streaming/Channels/1", nullptr},
    {"CAM LONE  ", "CAM LONE R", "/channel1", "/channel2", "/channel2", nullptr},
    {"CAM PANA  ", "CAM PANA R", "/cgi-bin/mjpeg", "/ONVIF/MediaInput", "/ONVIF/MediaInput",
     nullptr},
    {"CAM PELCO ", "CAM PELCOR", "/1/video.cgi", "/stream1", "/stream1", nullptr},
    {"CAM SAMS  ", "CAM SAMS R", "/cgi-bin/video.cgi?msubmenu=mjpg", "/H264/media.smp",
     "/H264/media.smp", nullptr},
    {"CAM SHAR  ", "CAM SHAR R", "/stream.jpg", "/mpeg4/1//media.amp", "/mpeg4/1//media.amp",
     nullptr},
    {"CAM SPOT  ", "CAM SPOT R", "/cam/realmonitor?channel=1&subtype=1",
     "/cam/realmonitor?channel=1&subtype=1", "/cam/realmonitor?channel=1&subtype=1", nullptr},
    {"CAM UBIQ  ", "CAM UBIQ R", "/snap.jpeg", "/", "/", nullptr},
    {"CAM VERK  ", "CAM VERK R", "/standard", "/standard", "/standard", nullptr},
    {"CAM VIVO  ", "CAM VIVO R", "/cgi-bin/viewer/video.jpg", "/live.sdp", "/live.sdp", nullptr},
};
const int camera_path_count = int(sizeof camera_path_table / sizeof camera_path_table[0]);

namespace {

char g_path[60];

template <size_t N>
bool has_text(const char (&f)[N]) {
    return string_has_text(f, int(N));
}

std::string kind() {
    const _hard* h = db_hard_record();
    return h ? field_text(h->device_type, kCutNone) : std::string();
}

bool kind_is(const char* code) {
    return kind() == code;
}

// The maker row of the kind; rtsp tells which of its two kinds it is.
const camera_path_row* maker(const std::string& code, bool* rtsp) {
    for (int i = 0; i < camera_path_count; ++i) {
        const camera_path_row& r = camera_path_table[i];
        if (code == r.http_kind || code == r.rtsp_kind) {
            if (rtsp) *rtsp = code == r.rtsp_kind;
            return &r;
        }
    }
    return nullptr;
}

int usb_camera_flag() {
    const _syspa* s = db_syspa_record();
    return s ? s->camera_test_mode : 0;
}

}  // namespace

const char* HardwareCameraPath(const char* default_path, int size, int mode) {
    const _hard* h = db_hard_record();
    const std::string epage = h ? field_text(h->epage, kCutNone) : std::string();
    const int width = size > 0 && size < int(sizeof g_path) ? size : int(sizeof g_path);
    if (h && string_has_text(epage.c_str(), int(epage.size()) + 1)) {
        const size_t comma = epage.find(',');
        if (mode == 0 && epage[0] != ',') {
            string_copy_max(g_path, trimmed_end(epage.substr(0, comma), kCutBlanksTabs).c_str(),
                            width);
            return g_path;
        }
        if (mode == 1 && comma != std::string::npos) {
            const std::string rest = epage.substr(comma + 1);
            if (rest.find("rtsp-no-default-url") != std::string::npos) {
                g_path[0] = '\0';
                return g_path;
            }
            if (string_has_text(rest.c_str(), int(rest.size()) + 1)) {
                string_copy_max(g_path, trimmed_end(rest, kCutBlanksTabs).c_str(), width);
                return g_path;
            }
        }
    } else if (h && kind_is("CAM AVIG  ") &&
               field_text(h->comm_port, kCutNone).substr(0, 2) != "00") {
        std::snprintf(g_path, size_t(width), "/media/cam%d/still.jpg",
                      std::atoi(field_text(h->comm_port, kCutNone).c_str()));
        return g_path;
    }
    string_copy_max(g_path, trimmed_end(default_path ? default_path : "", kCutBlanksTabs).c_str(),
                    width);
    return g_path;
}

int HardwareCameraStreamAddress(char* path, int path_size, char* path2, int path2_size, char* port,
                                int port_size, char* scheme, int scheme_size) {
    _hard* h = db_hard_record();
    if (port && port_size > 0) port[0] = '\0';
    if (!h) return 0;
    string_copy_max(h->epage, field_text(h->epage, kCutBlanksTabs).c_str(), int(sizeof h->epage));
    string_copy_max(h->terminal_server_ip,
                    field_text(h->terminal_server_ip, kCutBlanksTabs).c_str(),
                    int(sizeof h->terminal_server_ip));
    string_copy_max(h->terminal_server_port,
                    field_text(h->terminal_server_port, kCutBlanksTabs).c_str(),
                    int(sizeof h->terminal_server_port));
    const std::string code = kind();
    std::string p, s = "http";
    int answer = 0;
    bool rtsp = false;
    const std::string epage = field_text(h->epage, kCutNone);
    if (string_find_nocase(epage.c_str(), "file:")) {
        p = epage.size() > 5 ? epage.substr(5) : "";
        s = "file";
    } else if (const camera_path_row* m = maker(code, &rtsp)) {
        p = HardwareCameraPath(rtsp ? m->rtsp_stream : m->http_stream, 60, rtsp ? 1 : 0);
        s = rtsp ? "rtsp" : "http";
    } else if (code == "CAM USB   " || code == "CAM MCAST ") {
        p = HardwareCameraPath("/camera.sdp", 60, 1);
        s = "rtsp";
        if (!has_text(h->terminal_server_port) && port) string_copy_max(port, ":16200", port_size);
        answer = code == "CAM MCAST " ? 1 : usb_camera_flag();
    } else if (code == "CAMERARTSP") {
        p = HardwareCameraPath("", 60, 1);
        s = "rtsp";
    } else {
        p = HardwareCameraPath("", 60, 0);
    }
    if (has_text(h->terminal_server_port) && port) {
        string_copy_max(port, ":", port_size);
        string_append_max(port, field_text(h->terminal_server_port, kCutNone).c_str(), port_size);
    }
    if (path) string_copy_max(path, p.c_str(), path_size);
    if (path2) string_copy_max(path2, p.c_str(), path2_size);
    if (scheme) string_copy_max(scheme, s.c_str(), scheme_size);
    return answer;
}

int HardwareCameraRtspPath(char* path, int size, int* usb_marker) {
    if (!path || size <= 0) return 0;
    path[0] = '\0';
    const _hard* h = db_hard_record();
    if (!h) return 0;
    const std::string code = kind();
    const std::string epage = field_text(h->epage, kCutBlanksTabs);
    const size_t comma = epage.find(',');
    if (code == "CAM USB   ") {
        string_copy_max(path, "/camera.sdp", size);
        if (usb_marker) *usb_marker = 1;
        return usb_camera_flag();
    }
    if (code == "CAM MCAST ") {
        string_copy_max(
            path, comma == std::string::npos ? epage.c_str() : epage.substr(comma + 1).c_str(),
            size);
        return 1;
    }
    bool rtsp = false;
    const camera_path_row* m = maker(code, &rtsp);
    if (!m) return 0;
    // The two oldest makers have fixed paths: their e-page never overrides.
    if (m->rtsp_path_2) {
        string_copy_max(path, rtsp ? m->rtsp_path_2 : m->rtsp_path, size);
        return 0;
    }
    string_copy_max(
        path, comma != std::string::npos ? epage.substr(comma + 1).c_str() : m->rtsp_path, size);
    return 0;
}

char* HardwareCameraHostPort(char* buffer, int size) {
    if (!buffer || size <= 0) return buffer;
    buffer[0] = '\0';
    _hard* h = db_hard_record();
    if (!h) return buffer;
    const _syspa* s = db_syspa_record();
    const bool has_port = has_text(h->terminal_server_port);
    std::string host;
    if (has_port && s && has_text(s->camera_text)) {
        host = trimmed_start(field_text(s->camera_text, kCutBlanksTabs));
    } else {
        host = trimmed_start(field_text(h->terminal_server_ip, kCutBlanksTabs));
        if (kind_is("CAM USB   ")) {
            // The camera hangs on a media player: its address is the player's.
            const int previous = db_hard_getcur();
            const _hard saved = *h;
            char node[17];
            string_copy_max(node, host.c_str(), sizeof node);
            if (db_hard_find_node_port(node, 145, nullptr) > 0)
                host = trimmed_start(field_text(h->client_ip, kCutBlanksTabs));
            if (previous > 0) db_hard_setcur(previous);
            *h = saved;
        }
        if (!has_port && kind_is("CAM USB   ")) host += ":16200";
    }
    if (has_port) host += ":" + trimmed_start(field_text(h->terminal_server_port, kCutBlanksTabs));
    string_copy_max(buffer, host.c_str(), size);
    return buffer;
}

int HardwareCameraHasMovementKind(const char* code) {
    static constexpr std::array<const char*, 12> kinds{
        "CAM AXIS  ", "CAM AXIS R", "CAM UBIQ  ", "CAM UBIQ R", "CAM VERK  ", "CAM VERK R",
        "CAM VIVO  ", "CAM VIVO R", "CAM LONE  ", "CAM LONE R", "CAM WVC210", "CAM WVC54G"};
    for (const char* k : kinds)
        if (code && std::strcmp(code, k) == 0) return 1;
    return 0;
}

int cgi_camera_has_movement_control(const char* pin) {
    const _hard* h = db_hard_record();
    int answer = 0;
    std::string control;
    if (h && HardwareCameraHasMovementKind(kind().c_str()) && has_text(h->camera_control)) {
        control = field_text(h->camera_control, kCutNone);
        const int previous = db_dist_getcur();
        answer = DistributionListExists(control.c_str()) &&
                         DistributionIsMember(pin ? pin : "", control.c_str()) == 1
                     ? 1
                     : 0;
        if (previous > 0) db_dist_setcur(previous);
    }
    if (diagnostic_label_enabled("camera"))
        log_printf(
            3, 0, "",
            "cgi_camera_has_movement_control() pin=%s deviceid=%s camera_control=%s return=%d",
            pin ? pin : "", h ? field_text(h->deviceid, kCutNone).c_str() : "", control.c_str(),
            answer);
    return answer;
}

namespace {

// Resolution codes and their width and height; codes 50-54 repeat 2-6.
struct resolution {
    int code, width, height;
};
constexpr std::array<resolution, 10> kResolutions{{{2, 1280, 720},
                                                   {3, 1280, 1024},
                                                   {4, 1920, 1080},
                                                   {5, 3840, 2160},
                                                   {6, 384, 288},
                                                   {50, 1280, 720},
                                                   {51, 1280, 1024},
                                                   {52, 1920, 1080},
                                                   {53, 3840, 2160},
                                                   {54, 384, 288}}};

const resolution* current_resolution() {
    const _hard* h = db_hard_record();
    if (!h) return nullptr;
    for (const resolution& r : kResolutions)
        if (r.code == h->camera_resolution) return &r;
    return nullptr;
}

}  // namespace

int HardwareVideoWidth() {
    const resolution* r = current_resolution();
    return r ? r->width : 640;
}

int HardwareVideoHeight() {
    const resolution* r = current_resolution();
    return r ? r->height : 480;
}

void HardwareVideoCodec(char* buffer, int size) {
    static constexpr std::array<const char*, 5> names{"MPEG4", "MJPEG", "H264", "JPEG", "H265"};
    const _hard* h = db_hard_record();
    int n = h ? std::atoi(field_text(h->atch_dev_adr, kCutNone).c_str()) : -1;
    if (n >= 48 && n <= 52) n -= 48;
    string_copy_max(buffer, n >= 0 && n <= 4 ? names[size_t(n)] : "H264", size);
}

void HardwareAudioCodec(char* buffer, int size) {
    string_copy_max(buffer, "Mulaw", size);
}

void HardwareSoundOption(char* buffer, int size) {
    const _hard* h = db_hard_record();
    string_copy_max(buffer, h && flag_is_yes(h->sound_allow) ? "-sound Yes " : "-sound No ", size);
}
