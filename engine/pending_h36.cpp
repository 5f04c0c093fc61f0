// Temporary stand-ins (see pending_h36.h); each answers as its control says.
#include "engine/pending_h36.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/hardware_list.h"
#include "foundation/strings.h"
#include "messages/streams.h"

PendingH36& pending_h36() {
    static PendingH36 p;
    return p;
}

void pending_h36_reset() {
    PendingH36& p = pending_h36();
    p.~PendingH36();
    new (&p) PendingH36{};
}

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




