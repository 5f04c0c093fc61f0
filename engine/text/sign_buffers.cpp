// The sign text buffers and the Alpha-protocol frame pieces (see
// sign_buffers.h).
#include "engine/text/sign_buffers.h"

#include <cstring>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/messages/bann.h"
#include "devices/type_predicates.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/node_state.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "platform/clock.h"

namespace {

constexpr char SOH = 0x01, STX = 0x02;
// A sign makes its sound (a reset chime or a speaker command) within this
// time; the next write waits for it.
constexpr int kSoundBusySeconds = 3;

int g_quick_config = -1;  // WIRELESS_QUICK_CONFIG; -1 until read

bool adaptive_frame_kind(int kind) {
    return TypeIsAdaptiveSign(kind);
}

void append_bytes(char* buffer, const char* data, size_t n) {
    if (!buffer) return;
    size_t length = strnlen(buffer, SIGN_TEXT_SIZE - 1);
    if (length + n > size_t(SIGN_TEXT_SIZE) - 1) n = size_t(SIGN_TEXT_SIZE) - 1 - length;
    std::memcpy(buffer + length, data, n);
    buffer[length + n] = '\0';
}

}  // namespace

int sign_text_prepared = 0;

SignTextBuffers& sign_text_buffers() {
    static SignTextBuffers buffers{};
    return buffers;
}

void sign_text_append(char* buffer, const char* text) {
    if (text) append_bytes(buffer, text, std::strlen(text));
}

void sign_text_append_char(char* buffer, int c) {
    const char byte = char(c);
    append_bytes(buffer, &byte, 1);
}

void sign_text_append(char* buffer, const std::string& text) {
    for (char c : text) sign_text_append_char(buffer, c);
}

void sign_text_set(char* buffer, const char* text) {
    if (!buffer) return;
    buffer[0] = '\0';
    sign_text_append(buffer, text);
}

int BannerWirelessQuickConfig(const _hardware* device) {
    if (!device || device->kind == kinds::push_inbox) return 0;
    if (g_quick_config < 0) {
        g_quick_config = config_get_int(nullptr, "WIRELESS_QUICK_CONFIG", 0);
        if (db_bann_record()) log_printf(3, 1, "", "WIRELESS_QUICK_CONFIG mode %d", g_quick_config);
    }
    return g_quick_config != 0 && device->device_route >= 1 && device->device_route <= 5 ? 1 : 0;
}

void sign_buffers_reset_config() {
    g_quick_config = -1;
}

namespace {
char type_code(const _hardware* device) {
    if (BannerWirelessQuickConfig(device)) return 'z';
    return banner_visual ? '!' : 'Z';
}
}  // namespace

char* sign_frame_append_type_code(char* buffer, int size, const _hardware* device) {
    if (!buffer) return buffer;
    const char code[2] = {type_code(device), 0};
    string_append_max(buffer, code, size);
    return buffer;
}

void sign_frame_set_type_code(char* frame, const _hardware* device) {
    if (!frame) return;
    char* soh = std::strrchr(frame, SOH);
    if (!soh) return;
    // A frame that ends at its SOH has no type code to overwrite; its NUL stays.
    if (soh[1]) soh[1] = type_code(device);
}

char BannerHexDigit(int value) {
    return char(value < 10 ? '0' + value : 'A' + value - 10);
}

char* sign_frame_append_address(char* buffer, int size, const _hardware* device) {
    if (!buffer) return buffer;
    const int a = device ? device->device_address : -1;
    char digits[3] = "00";
    if (a >= 0 && a <= 255) {
        digits[0] = BannerHexDigit(a >> 4);
        digits[1] = BannerHexDigit(a & 15);
    }
    string_append_max(buffer, digits, size);
    return buffer;
}

std::string sign_frame_head(const _hardware* device) {
    char head[8] = {SOH, 0};
    sign_frame_append_type_code(head, int(sizeof head), device);
    sign_frame_append_address(head, int(sizeof head), device);
    return std::string(head) + STX;
}

void sign_frame_append_head(char* buffer, const _hardware* device) {
    sign_text_append(buffer, sign_frame_head(device).c_str());
}

char sign_file_label_after_slots(const _hardware* device) {
    return char('A' + (device ? device->slot_count : 0));
}

char sign_file_label_second_after_slots(const _hardware* device) {
    return device ? char('B' + device->slot_count) : 'A';
}

void check_frame_address(const _hardware* device, char* frame) {
    if (!device || !frame || !adaptive_frame_kind(int(device->kind))) return;
    if (strnlen(frame, 5) < 5 || frame[4] != STX) return;
    char digits[3] = "";
    sign_frame_append_address(digits, int(sizeof digits), device);
    frame[2] = digits[0];
    frame[3] = digits[1];
}

void BannerSignSoundBusy(const char* frame, _hardware* device) {
    if (!frame || !device) return;
    const bool speaker = std::strstr(frame,
                                     "\x02"
                                     "E(0") ||
                         std::strstr(frame,
                                     "\x02"
                                     "E(1");
    if (!std::strstr(frame, "E,") && !speaker) return;
    const timespec now = platform::clock_realtime();
    device->busy_sec = int32_t(now.tv_sec + kSoundBusySeconds);
    device->busy_usec = int32_t(now.tv_nsec / 1000);
}
