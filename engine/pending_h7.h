// Temporary stand-ins for routines other modules provide, with a small control
// so that tests can see them called and steer their answers. Removed as the
// real modules land (display drivers: devices).
#pragma once

#include <atomic>
#include <string>
#include <vector>

// ---- display drivers (provided by devices) ----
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
void LCDApplySettings(void* device, const char* model, const char* text);

// ---- test control of the stand-ins ----
struct PendingH7 {
    // What the stand-ins saw.
    std::vector<std::string> driver_calls;
};
PendingH7& pending_h7();
// Back to a fresh control (tests).
void pending_h7_reset();
