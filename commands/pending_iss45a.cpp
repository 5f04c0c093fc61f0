// Stand-ins of pending_iss45a.h: each records its call; the busy check and
// the dispatcher's process id answer what the control holds.
#include "commands/pending_iss45a.h"

#include <string>


namespace {

PendingIss45a g_control;

void note(const char* name, const std::string& arguments) {
    g_control.calls.push_back(std::string(name) + " " + arguments);
}

std::string text(const char* s) {
    return s ? s : "";
}

}  // namespace

PendingIss45a& pending_iss45a() {
    return g_control;
}

void pending_iss45a_reset() {
    g_control = PendingIss45a{};
}

int IntercomCheckBusy(long group_record, long message_record, long priority, int) {
    note("IntercomCheckBusy", std::to_string(group_record) + " " + std::to_string(message_record) +
                                  " " + std::to_string(priority));
    return g_control.intercom_busy;
}

void IntercomMarkBusy(long key_record, long message_record, long priority, int option,
                      const char* device_id) {
    note("IntercomMarkBusy", std::to_string(key_record) + " " + std::to_string(message_record) +
                                 " " + std::to_string(priority) + " " + std::to_string(option) +
                                 " " + text(device_id));
}

int IntercomSetMeetMe(int number, int speak_live) {
    note("IntercomSetMeetMe", std::to_string(number) + " " + std::to_string(speak_live));
    return number;
}

long BannerGetDispatchPID(const _hardware*, char* port, int port_size, char* trunk, int trunk_size,
                          int, long* hard_record, int, int) {
    note("BannerGetDispatchPID", "");
    if (port && port_size > 0) port[0] = 0;
    if (trunk && trunk_size > 0) trunk[0] = 0;
    if (hard_record) *hard_record = g_control.dispatch_port;
    return g_control.dispatch_pid;
}

int BannerTgvoiceDeliveryError() {
    note("BannerTgvoiceDeliveryError", "");
    return 0;
}

void BannerSetDialToken(int into_record) {
    note("BannerSetDialToken", std::to_string(into_record));
}

void banner_event_add_normal_stop(int mode) {
    note("banner_event_add_normal_stop", std::to_string(mode));
}

void BannerMarkAsActive() {
    note("BannerMarkAsActive", "");
}

int BannerUserDirectoryCallHook(const char* port, const char* trunk, int group_taken) {
    note("BannerUserDirectoryCallHook",
         text(port) + " " + text(trunk) + " " + std::to_string(group_taken));
    return -1;
}

int BannerVideoCallHook(const char* node_name) {
    note("BannerVideoCallHook", text(node_name));
    return 0;
}

void banner_live_video_stop_url(char* buffer, int size) {
    note("banner_live_video_stop_url", "");
    if (buffer && size > 0) buffer[0] = 0;
}

void execute_route_vantrel(int add, const char* ip, const char* pin) {
    note("execute_route_vantrel", std::to_string(add) + " " + text(ip) + " " + text(pin));
}
