// The sign text buffers and the quick-configuration route (see
// sign_buffers.h).
#include "engine/text/sign_buffers.h"

#include <cstring>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/messages/bann.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/config.h"
#include "foundation/log.h"

namespace {

int g_quick_config = -1;  // WIRELESS_QUICK_CONFIG; -1 until read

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

char BannerHexDigit(int value) {
    return char(value < 10 ? '0' + value : 'A' + value - 10);
}
