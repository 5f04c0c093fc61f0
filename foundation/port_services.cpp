// The table of services that higher layers register for the serial and socket
// layers (see port_services.h), and the calls through it.
//
// Rule: each call checks its entry and falls back to the safe default named
// in port_services.h, so foundation works before anything is registered.
#include "foundation/port_services.h"

#include <atomic>
#include <cerrno>

namespace {

// Each entry is read by the banner thread while the desktop may register its
// own at start-up, so every entry is an atomic pointer.
template <typename F>
using Slot = std::atomic<F>;

struct Table {
    Slot<void (*)(int, int)> gui_port_error{nullptr};
    Slot<int (*)(int, int)> gui_port_warning{nullptr};
    Slot<int (*)()> tio_link_failed{nullptr};
    Slot<int (*)(_hardware*, int)> port_bytes_ready{nullptr};
    Slot<int (*)(int, const char*, int)> client_sock_send{nullptr};
    Slot<int (*)()> tio_socket_debug_enabled{nullptr};
    Slot<int (*)(const char**, const char**)> talvik_head_pid_texts{nullptr};
    Slot<const char* (*)(_hardware*)> hardware_report_port{nullptr};
    Slot<const char* (*)(const _hardware*)> hardware_ip_address{nullptr};
    Slot<int (*)(const _hardware*)> hardware_port_handle{nullptr};
};

Table g_table;

template <typename F>
void take(Slot<F>& slot, F f) {
    if (f) slot = f;
}

}  // namespace

void port_services_register(const PortServices& s) {
    take(g_table.gui_port_error, s.gui_port_error);
    take(g_table.gui_port_warning, s.gui_port_warning);
    take(g_table.tio_link_failed, s.tio_link_failed);
    take(g_table.port_bytes_ready, s.port_bytes_ready);
    take(g_table.client_sock_send, s.client_sock_send);
    take(g_table.tio_socket_debug_enabled, s.tio_socket_debug_enabled);
    take(g_table.talvik_head_pid_texts, s.talvik_head_pid_texts);
    take(g_table.hardware_report_port, s.hardware_report_port);
    take(g_table.hardware_ip_address, s.hardware_ip_address);
    take(g_table.hardware_port_handle, s.hardware_port_handle);
}

void port_services_reset() {
    g_table.gui_port_error = nullptr;
    g_table.gui_port_warning = nullptr;
    g_table.tio_link_failed = nullptr;
    g_table.port_bytes_ready = nullptr;
    g_table.client_sock_send = nullptr;
    g_table.tio_socket_debug_enabled = nullptr;
    g_table.talvik_head_pid_texts = nullptr;
    g_table.hardware_report_port = nullptr;
    g_table.hardware_ip_address = nullptr;
    g_table.hardware_port_handle = nullptr;
}

void port_report_error(int index, int error_code) {
    if (auto f = g_table.gui_port_error.load()) f(index, error_code);
}

int port_report_warning(int index, int warning) {
    auto f = g_table.gui_port_warning.load();
    return f ? f(index, warning) : 0;
}

int port_link_failed() {
    auto f = g_table.tio_link_failed.load();
    return f ? f() : 0;
}

int port_link_bytes_ready(_hardware* device, int handle) {
    auto f = g_table.port_bytes_ready.load();
    return f ? f(device, handle) : 0;
}

int port_link_send(int socket, const char* data, int length) {
    if (auto f = g_table.client_sock_send.load()) return f(socket, data, length);
    errno = ENOTCONN;
    return -1;
}

int port_link_socket_debug() {
    auto f = g_table.tio_socket_debug_enabled.load();
    return f ? f() : 0;
}

int port_link_pid_texts(const char** pid, const char** wpid) {
    auto f = g_table.talvik_head_pid_texts.load();
    return f ? f(pid, wpid) : 0;
}

const char* port_device_report(_hardware* device) {
    if (auto f = g_table.hardware_report_port.load()) return f(device);
    return device ? "" : "HardwareReportPort(NULL)";
}

const char* port_device_ip_address(const _hardware* device) {
    auto f = g_table.hardware_ip_address.load();
    return f && device ? f(device) : "";
}

int port_device_handle(const _hardware* device) {
    auto f = g_table.hardware_port_handle.load();
    return f && device ? f(device) : -1;
}
