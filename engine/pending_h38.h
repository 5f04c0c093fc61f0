// Temporary stand-ins for routines of the server's engine that other modules
// provide and that have not landed yet (the restart redisplay's flag, the
// display support's interval check, media text, video stop text and restart
// count, message-processing state, the server command engine's side
// systems), with a small control so that tests can steer their answers and
// see them called. Each is replaced when its module lands.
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
