// The drivers library's file services as the engine reaches them (see driver_files.h).
#include "engine/paging/driver_files.h"

namespace {
BannerDriverFileHooks g_files;
}  // namespace

void banner_register_driver_files(const BannerDriverFileHooks& hooks) {
    g_files = hooks;
}

int banner_eacap_file_read(char* out, int size) {
    if (!g_files.eacap_read || !out || size <= 0) return 0;
    return g_files.eacap_read(out, size) == 1 ? 1 : 0;
}

void banner_last_used(const char* pin, const char* device_id, const char* text) {
    if (g_files.last_used) g_files.last_used(pin, device_id, text);
}
