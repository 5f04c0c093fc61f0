// Temporary stand-ins for routines of the server's engine that other modules
// provide and that have not landed yet (the restart redisplay's flag, the
// display support's interval check, media text, video stop text and restart
// count, message-processing state, the server command engine's side
// systems), with a small control so that tests can steer their answers and
// see them called. Each is replaced when its module lands.
#pragma once

#include <string>
#include <vector>

struct _hardware;

// ---- display support of the server's message display ----
// 1 when the engine's display-interval check keeps the device from taking the
// current message now.
int BannerDisplayIntervalSkip(const _hardware* device);
// The media text of a ticker or media display: the directory of what it plays.
const char* BannerDeviceMediaText(const _hardware* device);
// The engine's stop text that ends a video on a display.
const char* banner_video_stop_text();
// A repeat of a message in a slot counts as a restart when the device has a
// restart window.
void BannerCountSlotRestart(_hardware* device, int slot);

// ---- message-processing state ----
// The up to 200 zone numbers of the current message (0 ends them).
int* message_zone_numbers();

// ---- server command engine ----
void BannerHotKeyAlarm(int mode, const char* text, long value);
void BannerSetMessageWaitingIndicator(const char* pin, int on);
void BannerCheckVoiceMessageToPhone(int delivery_flag);

// ---- test control of the stand-ins ----
struct PendingH38 {
    std::vector<long> interval_skip;  // device records the display-interval check skips
    std::string media_text;           // what BannerDeviceMediaText gives every device
    std::string video_stop_text;
    std::vector<std::string> calls;  // "<name> <argument>" per call
    std::vector<std::string> variables;  // "name=value" launch and answer variables
};
PendingH38& pending_h38();
void pending_h38_reset();
