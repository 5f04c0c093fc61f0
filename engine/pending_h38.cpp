// Stand-ins for routines of the server's engine not landed yet (see
// pending_h38.h): each records its call and gives the answer the test control
// holds.
#include "engine/pending_h38.h"

#include <cstring>
#include <string>

#include "database/tables/bann.h"
#include "engine/hardware_list.h"
#include "foundation/strings.h"

namespace {
PendingH38 control;
int zones[200];
void note(const char* name, const std::string& argument = {}) {
    control.calls.push_back(argument.empty() ? name : std::string(name) + " " + argument);
}
}  // namespace

PendingH38& pending_h38() {
    return control;
}
void pending_h38_reset() {
    control = PendingH38{};
    for (int& z : zones) z = 0;
}

int BannerDisplayIntervalSkip(const _hardware* device) {
    for (long r : control.interval_skip)
        if (device && r == device->record_number) return 1;
    return 0;
}
const char* BannerDeviceMediaText(const _hardware*) {
    return control.media_text.c_str();
}
const char* banner_video_stop_text() {
    return control.video_stop_text.c_str();
}
void BannerCountSlotRestart(_hardware* device, int slot) {
    std::string id = device ? device->device_id : "";
    while (!id.empty() && id.back() == ' ') id.pop_back();
    note("BannerCountSlotRestart", id + " " + std::to_string(slot));
}
int* message_zone_numbers() {
    return zones;
}
void BannerHotKeyAlarm(int mode, const char*, long value) {
    note("BannerHotKeyAlarm", std::to_string(mode) + " " + std::to_string(value));
}
void BannerSetMessageWaitingIndicator(const char* pin, int on) {
    note("BannerSetMessageWaitingIndicator", std::string(pin ? pin : "") + " " + std::to_string(on));
}
void BannerCheckVoiceMessageToPhone(int delivery_flag) {
    note("BannerCheckVoiceMessageToPhone", std::to_string(delivery_flag));
}
