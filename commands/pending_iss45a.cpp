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

void banner_live_video_stop_url(char* buffer, int size) {
    note("banner_live_video_stop_url", "");
    if (buffer && size > 0) buffer[0] = 0;
}

void execute_route_vantrel(int add, const char* ip, const char* pin) {
    note("execute_route_vantrel", std::to_string(add) + " " + text(ip) + " " + text(pin));
}
