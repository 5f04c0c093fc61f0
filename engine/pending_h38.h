// Temporary stand-in for a routine of the server command engine that has not
// landed yet (the hot-key alarm), with a small control so that tests can see
// it called. It goes when its module lands.
#pragma once

#include <string>
#include <vector>

struct _hardware;

// ---- server command engine ----
void BannerHotKeyAlarm(int mode, const char* text, long value);

// ---- test control of the stand-ins ----
struct PendingH38 {
    std::vector<std::string> calls;  // "<name> <argument>" per call
    std::vector<std::string> variables;  // "name=value" launch and answer variables
};
PendingH38& pending_h38();
void pending_h38_reset();
