// Temporary stand-ins for routines the loop's own handlers call whose bodies
// are built at the same time in other modules: the intercom zones (busy
// check, busy mark, meet-me number), the voice dispatch (dispatcher process,
// delivery error, dial token), the message events and small steps (normal
// stop event, active mark, the call hooks), the live-video stop address and
// the routing of a user's deliveries. Each records its call so that tests see
// it made; the intercom busy check and the dispatcher's process id answer
// what the control says. Each goes when its module lands.
#pragma once

#include <string>
#include <vector>

struct _hardware;

struct PendingIss45a {
    std::vector<std::string> calls;  // "<routine> <arguments>" per call, in order
    int intercom_busy = 0;           // IntercomCheckBusy's answer (negative: busy)
    long dispatch_pid = 0;           // BannerGetDispatchPID's answer
    long dispatch_port = 0;          // the hardware record it hands out
};
PendingIss45a& pending_iss45a();
void pending_iss45a_reset();

// ---- intercom zones ----
int IntercomCheckBusy(long group_record, long message_record, long priority, int unused);
void IntercomMarkBusy(long key_record, long message_record, long priority, int unused,
                      const char* device_id);
int IntercomSetMeetMe(int number, int speak_live);

// ---- voice dispatch ----
long BannerGetDispatchPID(const _hardware* device, char* port, int port_size, char* trunk,
                          int trunk_size, int quiet, long* hard_record, int option, int mode);
int BannerTgvoiceDeliveryError();
void BannerSetDialToken(int into_record);

// ---- message events and small steps ----
void banner_event_add_normal_stop(int mode);
void BannerMarkAsActive();
int BannerUserDirectoryCallHook(const char* port, const char* trunk, int group_taken);
int BannerVideoCallHook(const char* node_name);
void banner_live_video_stop_url(char* buffer, int size);

// ---- client routing ----
void execute_route_vantrel(int add, const char* ip, const char* pin);
