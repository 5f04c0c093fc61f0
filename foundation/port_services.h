// Services of higher layers that the serial and socket layers call: the
// desktop's port reports, the server link and the engine's device records.
//
// Foundation calls nothing above itself; the desktop, the link and the engine
// register their functions here at start-up. An entry left null keeps its safe
// default: no desktop shows nothing, no link has not failed and refuses every
// send, no device accessor gives an empty address and the handle -1.
//
// Threads: the desktop registers the table on the GUI thread before the banner
// thread starts; the serial and socket layers call it from the banner thread.
// The table is published whole (PublishedServiceTable), so a reader never sees
// half a registration.
#pragma once

struct _hardware;

struct PortServices {
    // Desktop: the serial-port error window (index 0-7, system error code or 0)
    // and the warning window (index, warning 0 or 1; the message result).
    void (*gui_port_error)(int index, int error_code);
    int (*gui_port_warning)(int index, int warning);
    // Server link: whether the link failed (above 0), bytes waiting on a
    // device socket, one non-blocking send on the link socket (bytes taken or
    // -1 with errno), the socket-debug switch and the connection head's PID
    // and WPID texts (0 when there is no head).
    int (*tio_link_failed)();
    int (*port_bytes_ready)(_hardware* device, int handle);
    int (*client_sock_send)(int socket, const char* data, int length);
    int (*tio_socket_debug_enabled)();
    int (*talvik_head_pid_texts)(const char** pid, const char** wpid);
    // Engine: the device's report text for log lines, its IP address (empty
    // for a serial device) and its port handle.
    const char* (*hardware_report_port)(_hardware* device);
    const char* (*hardware_ip_address)(const _hardware* device);
    int (*hardware_port_handle)(const _hardware* device);
    // Engine: a device's serial port could not be written (its system alert).
    void (*device_write_failed)(_hardware* device);
};

// Takes every non-null entry of the services; the others stay as they are.
void port_services_register(const PortServices& services);
// Back to the defaults (tests).
void port_services_reset();

// The calls the serial and socket layers make.
void port_report_error(int index, int error_code);
int port_report_warning(int index, int warning);
int port_link_failed();
int port_link_bytes_ready(_hardware* device, int handle);
int port_link_send(int socket, const char* data, int length);
int port_link_socket_debug();
int port_link_pid_texts(const char** pid, const char** wpid);
const char* port_device_report(_hardware* device);
const char* port_device_ip_address(const _hardware* device);
int port_device_handle(const _hardware* device);
void port_device_write_failed(_hardware* device);
