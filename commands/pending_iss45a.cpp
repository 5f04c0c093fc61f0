// Stand-ins of pending_iss45a.h: each records its call.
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

void banner_live_video_stop_url(char* buffer, int size) {
    note("banner_live_video_stop_url", "");
    if (buffer && size > 0) buffer[0] = 0;
}

void execute_route_vantrel(int add, const char* ip, const char* pin) {
    note("execute_route_vantrel", std::to_string(add) + " " + text(ip) + " " + text(pin));
}
