// Temporary stand-ins for routines the loop's own handlers call whose bodies
// are built at the same time in other modules: the live-video stop
// address and the routing of a user's deliveries. Each records its call so
// that tests see it made. Each goes when its module lands.
#pragma once

#include <string>
#include <vector>

struct _hardware;

struct PendingIss45a {
    std::vector<std::string> calls;  // "<routine> <arguments>" per call, in order
};
PendingIss45a& pending_iss45a();
void pending_iss45a_reset();

// ---- the engine's live video ----
void banner_live_video_stop_url(char* buffer, int size);

// ---- client routing ----
void execute_route_vantrel(int add, const char* ip, const char* pin);
