// Temporary declarations of routines other modules provide; removed when they land.
#pragma once

#include "platform/event.h"

struct _hardware;

// Diagnostic labels (provided by the logging module, h-logging).

// Banner events and thread control (provided by the banner engine).
platform::Handle GetBannerEvent(int index);
platform::Handle GetBannerWaitEvent(int index);
platform::Handle* GetBannerWaitSet(unsigned kind);
void ExitBannerThread();

// Desktop bridge (provided by the desktop).
void GuiPortError(int index, int error_code);
int GuiPortWarning(int index, int warning);

// Server link (provided by the link modules).
int tio_link_failed();
int port_bytes_ready(_hardware* device, int handle);
int ClientSockSend(int socket, const char* data, int length);
// The socket-debug switch of the link (TG_WINDOWS_SOCKET_DEBUG).
int tio_socket_debug_enabled();
// The current connection head's server PID and WPID texts; 0 when there is no head.
int talvik_head_pid_texts(const char** pid, const char** wpid);

// Device record (provided by the engine's device list).
const char* HardwareReportPort(_hardware* device);
const char* hardware_ip_address(const _hardware* device);
int hardware_port_handle(const _hardware* device);

// Test aids of the stand-ins above.
struct PendingH2Calls {
    int port_errors = 0;
    int last_port_error_index = -100;
    int last_port_error_code = -100;
    int port_warnings = 0;
    int last_port_warning_index = -100;
    int link_failed = 0;
};
PendingH2Calls& pending_h2_calls();
_hardware* pending_h2_device(const char* ip_address, int handle);
void pending_h2_free_device(_hardware* device);
