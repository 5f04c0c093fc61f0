// Temporary stand-ins for routines the loop's own handlers call whose bodies
// are built at the same time in other modules: the voice dispatch
// (dispatcher process, delivery error, dial token), the live-video stop
// address and the routing of a user's deliveries. Each records its call so
// that tests see it made; the dispatcher's process id answers what the
// control says. Each goes when its module lands.
#pragma once

#include <string>
#include <vector>

struct _hardware;

struct PendingIss45a {
    std::vector<std::string> calls;  // "<routine> <arguments>" per call, in order
    long dispatch_pid = 0;           // BannerGetDispatchPID's answer
    long dispatch_port = 0;          // the hardware record it hands out
};
PendingIss45a& pending_iss45a();
void pending_iss45a_reset();

// ---- voice dispatch ----
long BannerGetDispatchPID(const _hardware* device, char* port, int port_size, char* trunk,
                          int trunk_size, int quiet, long* hard_record, int option, int mode);
int BannerTgvoiceDeliveryError();
void BannerSetDialToken(int into_record);

// ---- the engine's live video ----
void banner_live_video_stop_url(char* buffer, int size);

// ---- client routing ----
void execute_route_vantrel(int add, const char* ip, const char* pin);
