// The link's services that the foundation's port layer calls: the link-failed
// flag, the protocol send, the socket-debug switch, the head's PID texts and
// the waiting-byte count of a device socket.
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "database/link/client_sock.h"
#include "database/link/link_state.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "foundation/log.h"
#include "foundation/port_services.h"
#include "foundation/strings.h"
#include "foundation/system.h"

int system_socket_debug = 0;

int tio_link_failed() {
    return tio_link_failed_flag;
}

int tio_socket_debug_enabled() {
    return system_socket_debug;
}

int talvik_head_pid_texts(const char** pid, const char** wpid) {
    if (!talvik_current_head) return 0;
    if (pid) *pid = talvik_current_head->pid_text;
    if (wpid) *wpid = talvik_current_head->wpid_text;
    return 1;
}

int port_bytes_ready(_hardware* device, int handle) {
    if (handle < 0) return 0;
    if (SystemCheckDescriptor(handle) < 0) return -1;
    if (!device || !string_has_text(port_device_ip_address(device), 16)) return 0;
    int n = 0;
    if (ioctl(handle, FIONREAD, &n) != 0) return 0;
    return n > 0 ? n : 0;
}

// The descriptor given is the head's socket, which is the client socket's;
// sending on the one given keeps the port layer usable on any stream socket.
int ClientSockSend(int socket, const char* data, int length) {
    const int fd = socket >= 0 ? socket : ClientSockInstance().fd;
    if (fd < 0 || !data || length < 0) {
        errno = ENOTCONN;
        return -1;
    }
    ssize_t n;
    do {
        n = send(fd, data, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        const int error = errno;
        if (error != EAGAIN && error != EWOULDBLOCK)
            log_printf(3, 1, "", "_tio_send error  %s", std::strerror(error));
        errno = error;
        return -1;
    }
    return int(n);
}

void link_register_port_services() {
    PortServices services{};
    services.tio_link_failed = tio_link_failed;
    services.port_bytes_ready = port_bytes_ready;
    services.client_sock_send = ClientSockSend;
    services.tio_socket_debug_enabled = tio_socket_debug_enabled;
    services.talvik_head_pid_texts = talvik_head_pid_texts;
    port_services_register(services);
}
