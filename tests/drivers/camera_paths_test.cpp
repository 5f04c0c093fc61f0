// Camera stream addresses of the current hardware record by table: the
// makers' default paths, the e-page override, scheme, host and port, and the
// media settings.
#include "drivers/media/camera_paths.h"

#include <cstring>
#include <string>
#include <tuple>

#include "database/tables/system/syspa.h"
#include "foundation/strings.h"
#include "tests/drivers/drivers_fixture.h"

namespace {

class CameraPaths : public driverstest::DriversTest {
  protected:
    _hard& camera(const char* kind, const char* epage, const char* port, const char* comm = "00") {
        _hard& h = current(kind, "CAM1");
        string_copy_pad(h.epage, epage, sizeof h.epage);
        string_copy_pad(h.terminal_server_port, port, sizeof h.terminal_server_port);
        string_copy_pad(h.terminal_server_ip, "10.0.0.5", sizeof h.terminal_server_ip);
        string_copy_max(h.comm_port, comm, sizeof h.comm_port);
        return h;
    }
};

TEST_F(CameraPaths, StreamAddressesByKindEpageAndPort) {
    struct row {
        const char* kind;
        const char* epage;
        const char* port;
        const char* comm;
        const char* scheme;
        const char* path;
        const char* port_text;
    };
    const row rows[] = {
        {"CAM AXIS  ", "", "8080", "00", "http", "/mjpg/video.mjpg", ":8080"},
        {"CAM AXIS  ", ",/custom", "", "00", "http", "/mjpg/video.mjpg", ""},
        {"CAM AXIS R", ",/custom", "", "00", "rtsp", "/custom", ""},
        {"CAM AXIS  ", "/snap.cgi,/x", "", "00", "http", "/snap.cgi", ""},
        {"CAM AXIS R", ",rtsp-no-default-url", "554", "00", "rtsp", "", ":554"},
        {"CAM BOSC R", "", "", "00", "rtsp", "/video.h264", ""},
        {"CAM AVIG  ", "", "", "03", "http", "/media/cam3/still.jpg", ""},
        {"CAM AVIG  ", "", "", "00", "http", "/media/cam0/still.jpg", ""},
        {"CAM USB   ", "", "", "00", "rtsp", "/camera.sdp", ":16200"},
        {"CAMERA    ", "/pic.jpg", "", "00", "http", "/pic.jpg", ""},
        {"CAMERARTSP", "/a,/b", "", "00", "rtsp", "/b", ""},
        {"CAM HIKV  ", "FILE:/srv/cam.mp4", "", "00", "file", "/srv/cam.mp4", ""},
    };
    for (const row& r : rows) {
        camera(r.kind, r.epage, r.port, r.comm);
        char path[100], path2[100], port[20], scheme[10];
        HardwareCameraStreamAddress(path, sizeof path, path2, sizeof path2, port, sizeof port,
                                    scheme, sizeof scheme);
        EXPECT_STREQ(scheme, r.scheme) << r.kind << " " << r.epage;
        EXPECT_STREQ(path, r.path) << r.kind << " " << r.epage;
        EXPECT_STREQ(path2, r.path) << r.kind;
        EXPECT_STREQ(port, r.port_text) << r.kind << " " << r.epage;
    }
}

TEST_F(CameraPaths, RtspPathsHostAndMovement) {
    char path[100];
    camera("CAM BOSC R", "", "");
    EXPECT_EQ(HardwareCameraRtspPath(path, sizeof path, nullptr), 0);
    EXPECT_STREQ(path, "/axis-media/media.amp");
    camera("CAM WVC210", ",/ignored", "");
    HardwareCameraRtspPath(path, sizeof path, nullptr);
    EXPECT_STREQ(path, "/img/video.sav");
    camera("CAM MCAST ", "239.1.1.1:5000", "");
    EXPECT_EQ(HardwareCameraRtspPath(path, sizeof path, nullptr), 1);
    EXPECT_STREQ(path, "239.1.1.1:5000");
    int usb = 0;
    camera("CAM USB   ", "", "");
    HardwareCameraRtspPath(path, sizeof path, &usb);
    EXPECT_EQ(usb, 1);
    camera("VIRTL SIGN", "", "");
    EXPECT_EQ(HardwareCameraRtspPath(path, sizeof path, nullptr), 0);
    EXPECT_STREQ(path, "");

    char host[60];
    camera("CAM AXIS  ", "", "8080");
    EXPECT_STREQ(HardwareCameraHostPort(host, sizeof host), "10.0.0.5:8080");
    camera("CAM USB   ", "", "");
    EXPECT_STREQ(HardwareCameraHostPort(host, sizeof host), "10.0.0.5:16200");

    EXPECT_EQ(HardwareCameraHasMovementKind("CAM VIVO R"), 1);
    EXPECT_EQ(HardwareCameraHasMovementKind("CAM BOSC  "), 0);
    camera("CAM BOSC  ", "", "");
    EXPECT_EQ(cgi_camera_has_movement_control("1234"), 0);
}

TEST_F(CameraPaths, MediaSettings) {
    struct codec {
        const char* text;
        const char* name;
    };
    for (const codec& c : {codec{"3", "JPEG"}, codec{"51", "JPEG"}, codec{"7", "H264"},
                           codec{"0", "MPEG4"}, codec{"52", "H265"}, codec{"", "MPEG4"}}) {
        _hard& h = camera("CAM AXIS  ", "", "");
        string_copy_max(h.atch_dev_adr, c.text, sizeof h.atch_dev_adr);
        char name[10];
        HardwareVideoCodec(name, sizeof name);
        EXPECT_STREQ(name, c.name) << c.text;
    }
    _hard& h = camera("CAM AXIS  ", "", "");
    for (auto [code, w, hgt] : {std::tuple{2, 1280, 720}, std::tuple{51, 1280, 1024},
                                std::tuple{54, 384, 288}, std::tuple{0, 640, 480}}) {
        h.camera_resolution = static_cast<signed char>(code);
        EXPECT_EQ(HardwareVideoWidth(), w);
        EXPECT_EQ(HardwareVideoHeight(), hgt);
    }
    char text[20];
    HardwareAudioCodec(text, sizeof text);
    EXPECT_STREQ(text, "Mulaw");
    h.sound_allow = 'Y';
    HardwareSoundOption(text, sizeof text);
    EXPECT_STREQ(text, "-sound Yes ");
    h.sound_allow = 0;
    HardwareSoundOption(text, sizeof text);
    EXPECT_STREQ(text, "-sound No ");
}

}  // namespace
