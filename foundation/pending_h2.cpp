// Temporary stand-ins for routines other modules provide (see pending_h2.h).
// Each behaves as its own module describes, as far as the serial and socket
// layers need it.
#include "foundation/pending_h2.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "foundation/log.h"
#include "foundation/strings.h"
#include "platform/thread.h"

// Provided by the banner engine: nine manual-reset events and their wait sets.
namespace {
struct BannerEvents {
    std::array<platform::Handle, 9> events{};
    std::array<std::array<platform::Handle, 3>, 6> sets{};
    BannerEvents() {
        for (auto& e : events) e = platform::event_create(true, false);
        for (int k = 0; k < 4; ++k) sets[k] = {events[k], events[8], platform::kNoHandle};
        sets[4] = {events[4], events[5], events[8]};
        sets[5] = {events[6], events[7], events[8]};
    }
};
BannerEvents& banner() {
    static BannerEvents b;
    return b;
}
}  // namespace

platform::Handle GetBannerEvent(int index) {
    return index >= 0 && index <= 8 ? banner().events[index] : -1;
}
platform::Handle GetBannerWaitEvent(int index) {
    return GetBannerEvent(index);
}
platform::Handle* GetBannerWaitSet(unsigned kind) {
    return kind <= 5 ? banner().sets[kind].data() : nullptr;
}
void ExitBannerThread() {
    log_printf(3, 0, "", "Banner thread peacefully terminated.");
    platform::thread_exit(0);
}

// Provided by the desktop (desktop/bridge.cpp); weak so that the desktop's
// definitions win wherever the desktop library is linked in.
PendingH2Calls& pending_h2_calls() {
    static PendingH2Calls c;
    return c;
}
__attribute__((weak)) void GuiPortError(int index, int error_code) {
    ++pending_h2_calls().port_errors;
    pending_h2_calls().last_port_error_index = index;
    pending_h2_calls().last_port_error_code = error_code;
}
__attribute__((weak)) int GuiPortWarning(int index, int) {
    ++pending_h2_calls().port_warnings;
    pending_h2_calls().last_port_warning_index = index;
    return 0;
}

// Provided by the link modules.
int tio_link_failed() {
    return pending_h2_calls().link_failed;
}
int ClientSockSend(int socket, const char* data, int length) {
    ssize_t n = send(socket, data, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    return n < 0 ? -1 : int(n);
}
int tio_socket_debug_enabled() {
    return 0;
}
int talvik_head_pid_texts(const char**, const char**) {
    return 0;
}

// Provided by the engine's device list.
struct _hardware {
    char ip_address[16];
    int port_handle;
};
const char* HardwareReportPort(_hardware* device) {
    return device ? "ID:'test'" : "HardwareReportPort(NULL)";
}
const char* hardware_ip_address(const _hardware* device) {
    return device ? device->ip_address : "";
}
int hardware_port_handle(const _hardware* device) {
    return device ? device->port_handle : -1;
}
int port_bytes_ready(_hardware* device, int handle) {
    if (handle < 0) return 0;
    if (!device || !string_has_text(device->ip_address, 16)) return 0;
    int n = 0;
    if (ioctl(handle, FIONREAD, &n) != 0) return 0;
    return n > 0 ? n : 0;
}
_hardware* pending_h2_device(const char* ip_address, int handle) {
    auto* d = new _hardware{};
    string_copy_max(d->ip_address, ip_address, sizeof d->ip_address);
    d->port_handle = handle;
    return d;
}
void pending_h2_free_device(_hardware* device) {
    delete device;
}
