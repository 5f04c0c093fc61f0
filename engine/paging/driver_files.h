// File services of the drivers library, which sits above the engine: the
// EA-CAP file of the current hardware record read back and the last-used
// record of a page. The drivers library registers them at its start; without
// it (tests, a node that registered nothing) the read finds no file and the
// record is not kept.
//
// Threads: the drivers register the hooks at start-up, before the engine runs;
// the thread that runs the engine (the banner thread in tgsign, the thread of
// tgserver-engine on the server) calls them. The hooks are a plain global
// without a lock.
#pragma once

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
