// Display start-up, power and keys of a media-player node (see
// display_startup.h).
//
// The program choices of tgirblast_start are tables of rows tried in order;
// each program comes from a configuration key (the Windows folders the
// original looked in do not exist here):
//   IR blaster        TGBANNER_IRBLASTER_PROGRAM (default <home>/winlirc.exe)
//   VNC viewer        TGBANNER_VNC_VIEWER_PROGRAM (default /usr/bin/vncviewer)
//   kiosk browser     KIOSK_ELECTRON_PROGRAM, KIOSK_ELECTRON_PROGRAM_X86,
//                     KIOSK_CHROME_PROGRAM (unless <home>/skip_chrome exists),
//                     KIOSK_EDGE_PROGRAM, KIOSK_MOZILLA_PROGRAM
//   slides viewer     TGBANNER_PRESENTATION_VIEWER_PROGRAM, ..._PROGRAM2
// The same keys serve the players module and the kiosk browser choice.
#include "drivers/media/display_startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "drivers/signs/browser_sign.h"
#include "drivers/media/display_control.h"
#include "drivers/media/players.h"
#include "devices/hardware_names.h"
#include "engine/bridge/banner_windows.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/system.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace {

using ModelTest = int (*)(const char*);

const char* model_of(const _hardware* device) {
    return device ? HardwareLCDModelName(device->display_model) : "";
}

// A key's value, else the default; empty when neither names anything.
std::string configured(const char* key, const std::string& fallback) {
    char value[200] = "";
    if (config_get_key(nullptr, key, value, int(sizeof value)) == 0 && value[0]) return value;
    return fallback;
}

// The size of a program's file (its path as configured, absolute), -1 absent.
long program_size(const std::string& path) {
    return path.empty() ? -1 : SystemFileSize(path.c_str(), nullptr);
}

std::string home_file(const char* name) {
    return std::string(get_home_directory(nullptr, 0)) + "/" + name;
}

std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Starts the IR blaster and waits up to 5 s, 1100 ms at a time, for it to run.
void start_ir_blaster(const std::string& program) {
    if (program_size(program) < 0) {
        log_printf(3, 1, "", "tgirblast_start() no winlirc found.");
        return;
    }
    const char* argv[] = {program.c_str(), nullptr};
    run_program(argv, 0);
    const int64_t deadline = platform::clock_monotonic_ms() + 5000;
    while (!WindowsProcessRunning(base_name(program).c_str()) &&
           platform::clock_remaining_ms(deadline) > 0)
        process_sleep_ms(1100);
}

struct KioskRow {
    const char* key;
    const char* options;
    bool chrome;  // refused while the skip_chrome marker exists
};
const KioskRow kKioskRows[] = {
    {"KIOSK_ELECTRON_PROGRAM", "", false},       {"KIOSK_ELECTRON_PROGRAM_X86", "", false},
    {"KIOSK_CHROME_PROGRAM", "--kiosk ", true},  {"KIOSK_EDGE_PROGRAM", "--kiosk ", false},
    {"KIOSK_MOZILLA_PROGRAM", "-kiosk ", false},
};

void choose_kiosk() {
    const bool skip_chrome = program_size(home_file("skip_chrome")) >= 0;
    for (const KioskRow& row : kKioskRows) {
        const std::string program = configured(row.key, "");
        if (program_size(program) < 1 || (row.chrome && skip_chrome)) continue;
        std::snprintf(kiosk_launch_program, sizeof kiosk_launch_program, "%s", program.c_str());
        std::snprintf(kiosk_launch_options, sizeof kiosk_launch_options, "%s", row.options);
        return;
    }
}

struct ViewerRow {
    const char* key;
    const char* fallback;
    const char* options;
};
const ViewerRow kViewerRows[] = {
    {"TGBANNER_PRESENTATION_VIEWER_PROGRAM", "/usr/bin/libreoffice", "/S /F"},
    {"TGBANNER_PRESENTATION_VIEWER_PROGRAM2", "/usr/local/bin/libreoffice", "/S"},
};

void set_viewer(const std::string& path, const char* options) {
    std::snprintf(presentation_viewer_path, kPlayerTextSize, "%s", path.c_str());
    std::snprintf(presentation_viewer_options, kPlayerTextSize, "%s", options);
}

// The first viewer present; none: the first one's path all the same.
void choose_presentation_viewer() {
    for (const ViewerRow& row : kViewerRows) {
        const std::string program = configured(row.key, row.fallback);
        if (program_size(program) >= 1) return set_viewer(program, row.options);
    }
    set_viewer(configured(kViewerRows[0].key, kViewerRows[0].fallback), "/S");
}

void program_choices() {
    const std::string vnc = configured("TGBANNER_VNC_VIEWER_PROGRAM", "/usr/bin/vncviewer");
    if (program_size(vnc) > 0) {
        std::snprintf(vnc_viewer_path, kPlayerTextSize, "%s", vnc.c_str());
        std::snprintf(vnc_viewer_options, kPlayerTextSize, "%s", "-fullscreen ");
    }
    if (!HardwareFindGStreamer() && !HardwareFindVLCPlayer()) HardwareFindMPlayer();
    choose_kiosk();
    choose_presentation_viewer();
}

void power_line(_hardware* device, const char* format) {
    log_printf(3, 1, "", format, LCDDisplayKindName(device));
}

// Model tests in the order a supported model is looked for, with the maker
// each names ("-detect_lcd") and its probe.
struct MakerRow {
    ModelTest detect;
    const char* maker;
    int (*probe)();
};
const MakerRow kSupportedOrder[] = {
    {CECDetectLCD, "CEC", CECProbeDisplay},
    {AVerDetectLCD, "AVer", AVerProbeDisplay},
    {SamsungDetectLCD, "Samsung", SamsungProbeDisplay},
    {NewlineInteractiveDetectLCD, "Newline Interactive", NewlineInteractiveProbeDisplay},
    {ClearTouchDetectLCD, "ClearTouch", ClearTouchProbeDisplay},
    {ClevertouchImpactDetectLCD, "Clevertouch Impact", ClevertouchImpactProbeDisplay},
    {ClevertouchDetectLCD, "Clevertouch", ClevertouchProbeDisplay},
    {Smartboard6000DetectLCD, "Smart Board 6000", Smartboard6000ProbeDisplay},
    {PrometheanDetectLCD, "Promethean", PrometheanProbeDisplay},
    {EpsonDetectLCD, "Epson", EpsonProbeDisplay},
    {SharpDetectLCD, "Sharp", SharpProbeDisplay},
    {ViewsonicDetectLCD, "Viewsonic", ViewsonicProbeDisplay},
    {PelcoDetectLCD, "Pelco", PelcoProbeDisplay},
    {PlanarDetectLCD, "Planar", PlanarProbeDisplay},
    {NECDetectLCD, "NEC", NECProbeDisplay},
    {SunBrightDetectLCD, "SunBright", SunBrightProbeDisplay},
    {SonyDetectLCD, "Sony", SonyProbeDisplay},
    {LGDetectLCD, "LG", LGProbeDisplay},
};

// The order the key operation runs the model tests in.
const ModelTest kKeyOrder[] = {
    SamsungDetectLCD,     AVerDetectLCD,
    CECDetectLCD,         NewlineInteractiveDetectLCD,
    ClearTouchDetectLCD,  ClevertouchImpactDetectLCD,
    ClevertouchDetectLCD, Smartboard6000DetectLCD,
    SunBrightDetectLCD,   SharpDetectLCD,
    ViewsonicDetectLCD,   PelcoDetectLCD,
    PlanarDetectLCD,      SonyDetectLCD,
    LGDetectLCD,          NECDetectLCD,
    EpsonDetectLCD,
};

struct KeyRow {
    char key;
    const char* name;
};
const KeyRow kKeys[] = {
    {'(', "channelup"},  {')', "channeldown"}, {'*', "volumeup"},
    {'+', "volumedown"}, {',', "power"},
};

}  // namespace

const char* tgirblast_start(_hardware* device) {
    const std::string blaster = configured("TGBANNER_IRBLASTER_PROGRAM", home_file("winlirc.exe"));
    if (!WindowsProcessRunning(base_name(blaster).c_str())) {
        start_ir_blaster(blaster);
        program_choices();
    }
    if (device) device->display_state = 2;
    return model_of(device);
}

int LCDCheckPower(_hardware* device, int, int value) {
    if (!device || device->verify == 0) return 0;
    const char* model = model_of(device);
    if (GenericDetectLCD(model)) return 0;
    if (display::cec_batch_mode() > 0 && CECDetectLCD(model)) {
        LCDStartBatchCEC(device, 1);
        return 0;
    }
    if (LCDGetPowerState(device, 0, 2, value) == 2) {
        power_line(device, "%s found to be ON (initial try).");
        return 0;
    }
    if (LCDGetPowerState(device, 0, 3, value) != 3) {
        power_line(device, "%s found to be ON.");
        return 0;
    }
    power_line(device, "%s found to be OFF.");
    LCDIsSupportedModel(device);  // decides the Samsung mode
    if (display::samsung_single() && device->display_model == 46)
        power_line(device, "%s for Samsung always assume off.");
    else if (device->display_model == 56)
        power_line(device, "%s for AVer always assume off.");
    else
        power_line(device, "%s found to be off after cycling power.");
    return 0;
}

int LCDGetPowerState(_hardware*, int, int, int) {
    return 2;
}

int LCDSendKey(_hardware* device, int key) {
    const KeyRow* row = nullptr;
    for (const KeyRow& k : kKeys)
        if (k.key == key) row = &k;
    if (!row) return 0;
    const char* model = model_of(device);
    for (ModelTest test : kKeyOrder)
        if (test(model)) break;
    if (row->key == ',')
        process_sleep_ms(config_get_int(nullptr, "TV_POWER_ON_DELAY_MSEC", 17000) + 100L);
    return 0;
}

int LCDIsSupportedModel(_hardware* device) {
    if (!device) return 0;
    const char* model = model_of(device);
    for (const MakerRow& row : kSupportedOrder)
        if (row.detect(model)) return 1;
    return 0;
}

int LCDStartBatchCEC(_hardware* device, int start) {
    if (display::cec_batch_mode() <= 0 || !device || !CECDetectLCD(model_of(device))) return 0;
    if (start == 1) {
        const std::string program = platform::rooted("/home/tollgar/bin/tgfunctions");
        const char* argv[] = {program.c_str(), "-batch_cec", nullptr};
        if (::access(program.c_str(), X_OK) == 0)
            run_program(argv, 0);
        else
            log_printf(3, 1, "", "LCDStartBatchCEC() %s not found", program.c_str());
    }
    return 1;
}

void LCDSetPowerOnBlock(int flag) {
    const char* path = "/tmp/Lumicaster/tgvideoplayer_power_on_block";
    if (flag == 0) {
        ::unlink(platform::rooted(path).c_str());
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(platform::rooted("/tmp/Lumicaster"), ec);
    SystemWriteFile("1\n", 2, path, 0);
}

const char* LCDDisplayKindName(_hardware* device) {
    return device && EpsonDetectLCD(model_of(device)) ? "Projector" : "LCD";
}

void LCDApplySettings(_hardware*, const char*, const char*) {}

int LCDShowMessage(_hardware*, const char*) {
    return 0;
}

const char* LCDDetectDisplay() {
    for (const MakerRow& row : kSupportedOrder)
        if (row.probe()) return row.maker;
    return "none";
}
