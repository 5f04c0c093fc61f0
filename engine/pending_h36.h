// Temporary stand-ins for the services that the delivery to a node's devices
// and the macro expansion call and that other modules have not provided yet:
// the stream variables as the macros read them, the engine's timer events, the
// MAC address format of the hardware routines, a few message-display services. Each is one thin
// named function with a small control so that tests can steer it; they go as the real modules land.
// The EA-CAP file read lives in the drivers library, above the engine: it reaches the engine
// through a hook the drivers library fills at start-up.
#pragma once

#include <map>
#include <string>
#include <vector>

// File services of the drivers library, above the engine, registered by it
// at start-up: the EA-CAP file of the current hardware record read back
// (mode 8 of its EA-CAP file routine) and the last-used record of a page.
struct BannerDriverFileHooks {
    int (*eacap_read)(char* out, int size) = nullptr;  // 1 with the content, else 0
    void (*last_used)(const char* pin, const char* device_id, const char* text) = nullptr;
};
void banner_register_driver_files(const BannerDriverFileHooks& hooks);
// 1 with the EA-CAP content of the current hardware record in out; 0 when no
// hook is registered or the file is absent.
int banner_eacap_file_read(char* out, int size);
// Records the page for the PIN and device (nothing without the hook).
void banner_last_used(const char* pin, const char* device_id, const char* text);

// ---- test control ----
struct PendingH36 {
    std::string person_name;    // what VariableFormatPersonName gives
    int refuse = 0;             // VariableParseReference refuses every reference
};
PendingH36& pending_h36();
void pending_h36_reset();
