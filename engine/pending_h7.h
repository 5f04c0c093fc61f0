// Temporary stand-ins for routines other modules provide, with a small control
// so that tests can see them called and steer their answers. Removed as the
// real modules land (engine start-up, node loop, client sync, multicast and
// routing: later engine work; display drivers and browser-sign pages: devices).
#pragma once

#include <atomic>
#include <string>
#include <vector>

// ---- engine start-up, sync, node loop, multicast, routing (provided by later engine work) ----
int banner_client_sync(long sync_record, int flag);
void banner_show_lost_connection();
int MulticastListenerStart();
int check_banner_node_commands();
int banner_route_line_allows(int route, const char* number, int reload);
// ---- display drivers and browser-sign pages (provided by devices) ----
void CECSetDebug();
void NECSetDebug();
void SamsungSetDebug();
void PrometheanSetDebug();
void AVerSetDebug();
void Smartboard6000SetDebug();
void NewlineInteractiveSetDebug();
void ClearTouchSetDebug();
void ClevertouchSetDebug();
void ViewsonicSetDebug();
void PelcoSetDebug();
void EpsonSetDebug();
void SunBrightSetDebug();
void SharpSetDebug();
void SonySetDebug();
void LGSetDebug();
void ProliteSetRunGroupMode(int mode);
void LCDApplySettings(void* device, const char* model, const char* text);
void BrowserSignCreateNewMessageFlash();
void BrowserSignCreateRedirectPage(const char* address);

// ---- test control of the stand-ins ----
struct PendingH7 {
    // What the stand-ins answer.
    int node_loop_result = 0;  // check_banner_node_commands
    // Run inside each node-loop call instead of its default wait for the
    // socket (WaitForBannerEvent kind 2, 2000 ms); null for the default.
    void (*node_loop_hook)() = nullptr;
    // What the stand-ins saw.
    std::atomic<int> syncs{0};
    std::atomic<int> node_loops{0}, lost_shown{0};
    std::atomic<int> multicast_starts{0}, route_reloads{0};
    std::vector<std::string> driver_calls;
};
PendingH7& pending_h7();
// Back to a fresh control (tests).
void pending_h7_reset();
