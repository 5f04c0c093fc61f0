// The table of services that higher layers register for the serial and socket
// layers (see port_services.h), and the calls through it.
//
// Rule: each call checks its entry and falls back to the safe default named
// in port_services.h, so foundation works before anything is registered.
#include "foundation/port_services.h"

#include <cerrno>

#include "foundation/service_table.h"

namespace {

// Read by the banner thread while the desktop may register its own entries
// at start-up. Made on first use and never destroyed: a thread still running
// at exit may report through it.
PublishedServiceTable<PortServices>& store() {
    static auto* table = new PublishedServiceTable<PortServices>;
    return *table;
}

const PortServices& table() {
    return store().get();
}

}  // namespace

void port_services_register(const PortServices& s) {
    store().take(s);
}

void port_services_reset() {
    store().reset();
}

void port_report_error(int index, int error_code) {
    if (auto f = table().gui_port_error) f(index, error_code);
}

int port_report_warning(int index, int warning) {
    auto f = table().gui_port_warning;
    return f ? f(index, warning) : 0;
}

int port_link_failed() {
    auto f = table().tio_link_failed;
    return f ? f() : 0;
}

int port_link_bytes_ready(_hardware* device, int handle) {
    auto f = table().port_bytes_ready;
    return f ? f(device, handle) : 0;
}

int port_link_send(int socket, const char* data, int length) {
    if (auto f = table().client_sock_send) return f(socket, data, length);
    errno = ENOTCONN;
    return -1;
}

int port_link_socket_debug() {
    auto f = table().tio_socket_debug_enabled;
    return f ? f() : 0;
}

int port_link_pid_texts(const char** pid, const char** wpid) {
    auto f = table().talvik_head_pid_texts;
    return f ? f(pid, wpid) : 0;
}

const char* port_device_report(_hardware* device) {
    if (auto f = table().hardware_report_port) return f(device);
    return device ? "" : "HardwareReportPort(NULL)";
}

const char* port_device_ip_address(const _hardware* device) {
    auto f = table().hardware_ip_address;
    return f && device ? f(device) : "";
}

int port_device_handle(const _hardware* device) {
    auto f = table().hardware_port_handle;
    return f && device ? f(device) : -1;
}

void port_device_write_failed(_hardware* device) {
    if (auto f = table().device_write_failed; f && device) f(device);
}
