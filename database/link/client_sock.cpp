// The client socket of the server link.
//
// Where the notifications come from: there is no notification window on this
// platform. Instead every wait of the banner thread for one of the socket's
// banner events (0 connected, 1 writable, 2 readable, 3 closed) polls the
// socket descriptor together with that event and the stop event. When the
// descriptor becomes ready the wait turns it into the notification the
// socket would have sent (ClientSockHandleEvent), which sets the banner event
// and the state word exactly as the notification does, and the wait then
// sees its event. Nothing runs between waits, so no watcher thread is needed
// and the banner events still carry the socket's news for anyone else who
// waits on them.
//
// Events 1 and 2 report the socket's present state: each wait for them
// resets the event first (when a notification may have set it since), so a
// read event left over from an earlier reply cannot end a later wait while no
// byte is waiting. A wait for event 1 or 2 that sees the descriptor ready
// takes that news itself: it ends at once, as it would on the event, without
// setting the event only to take it back (the link's round trip is a few
// system calls, not a dozen).
#include "database/link/client_sock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/banner_events.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/mutex.h"
#include "platform/wait.h"

namespace {

int client_connection_state = 0;
char client_local_ip[81] = "";
int alternate_server_turn = 0;
char last_server[81] = "";  // the server and port the last open tried
int last_port = 0;
// Why the last open or read failed (ClientSockLastFailure), with the system's
// words for a connect error; the error a connect notification carried.
ClientSockFailure last_failure = ClientSockFailure::none;
std::string last_failure_text;
int last_connect_error = 0;

void note_failure(ClientSockFailure failure, std::string text = {}) {
    last_failure = failure;
    last_failure_text = std::move(text);
}

constexpr int kEventRead = 1, kEventWrite = 2, kEventConnect = 16, kEventClose = 32;
constexpr int64_t kConnectWaitMs = 5000;  // how long a connect may take

// Whether a notification may have set banner event 1 or 2 since the last wait
// for it reset it: only then does the next wait need the reset.
std::atomic<bool> news_may_be_set[3];

// What a readable descriptor holds: 1 bytes, -1 the peer closed (or the
// socket failed), 0 nothing after all.
int readable_news(const CClientSock& s) {
    char byte;
    const ssize_t n = recv(s.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return 1;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return -1;
    return 0;
}

// The socket notification that a ready descriptor stands for, for the event
// the wait is after. Returns false when the descriptor gives no notification
// (a failed connect), so the wait stops watching it.
bool notify_from_descriptor(CClientSock& s, int index) {
    if (index == 0 || s.connecting) {
        int error = 0;
        socklen_t len = sizeof error;
        if (getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
        s.connecting = false;
        ClientSockHandleEvent(kEventConnect, error);
        return error == 0;
    }
    if (index == 1) {
        ClientSockHandleEvent(kEventWrite, 0);
        return true;
    }
    // Readable: data waiting, or the peer closed its side.
    const int news = readable_news(s);
    if (news < 0) {
        ClientSockHandleEvent(kEventClose, 0);
        if (index == 2) return false;
    } else if (news > 0) {
        ClientSockHandleEvent(kEventRead, 0);
        if (index == 3) {
            // Waiting for the close: what still arrives is dropped.
            char drain[4096];
            while (recv(s.fd, drain, sizeof drain, MSG_DONTWAIT) > 0) {
            }
        }
    }
    return true;
}

// Waits up to ms for banner event index (0 to 3), watching the socket as its
// source. 1 when the event came, 0 on time-out. A stop request ends the
// banner thread here. read_follows (event 2): the caller reads at once, so a
// readable socket ends the wait unlooked-at; a closed peer shows in that read.
int wait_for_link_event(int index, int64_t ms, bool read_follows = false) {
    CClientSock& s = ClientSockInstance();
    const platform::Handle event = GetBannerEvent(index);
    const platform::Handle stop = GetBannerEvent(8);
    if ((index == 1 || index == 2) && news_may_be_set[index].exchange(false))
        platform::event_reset(event);
    const platform::WaitOn on = index == 0 || index == 1 || s.connecting
                                    ? platform::WaitOn::writable
                                    : platform::WaitOn::readable;
    bool watch = s.fd >= 0;
    const int64_t deadline = platform::clock_monotonic_ms() + ms;
    for (;;) {
        platform::WaitItem items[3];
        int n = 0;
        int stop_at = -1, event_at = -1, fd_at = -1;
        if (stop >= 0) {
            stop_at = n;
            items[n++] = {stop, platform::WaitOn::stop};
        }
        if (event >= 0) {
            event_at = n;
            items[n++] = {event, platform::WaitOn::event};
        }
        if (watch) {
            fd_at = n;
            items[n++] = {s.fd, on};
        }
        if (n == 0) return 0;
        const int r = platform::wait_any(items, n, platform::clock_remaining_ms(deadline));
        if (r == stop_at) {
            // A wait of the thread's own end (closing its socket) is cut
            // short by the stop that ends it; any other wait ends the thread.
            if (!BannerTerminating()) ExitBannerThread();
            return 0;
        }
        if (r == event_at) return 1;
        if (r == fd_at && (index == 1 || index == 2) && !s.connecting) {
            // The wait takes the socket's news itself (see the top of the file).
            const int news = index == 1 || read_follows ? 1 : readable_news(s);
            if (news < 0) {
                // The peer closed: no byte will come, the wait ends as a
                // time-out would, with the close event set.
                ClientSockHandleEvent(kEventClose, 0);
                return 0;
            }
            // Bytes or room count only while connected, as the notification
            // would; otherwise (or when the descriptor had nothing after all,
            // which would make it ready again at once) only the event can end
            // the wait.
            if (news > 0 && ClientSockGetState() == 1) return 1;
            watch = false;
            continue;
        }
        if (r == fd_at) {
            // A failed connect or a closed peer gives no more news: the
            // event cannot come, so the wait ends as a time-out would.
            if (!notify_from_descriptor(s, index)) return 0;
            // The notification set the event this wait is for: done, without
            // another poll to see it (events 1 and 2 are reset by each wait
            // before it starts, so leaving it set misleads nobody).
            if ((index == 1 || index == 2) && platform::event_is_set(event)) return 1;
            // A notification that did not set the wanted event (a read while
            // the state is 0) would make the descriptor ready again at once.
            if (index != 3 && !platform::event_is_set(event)) watch = false;
            continue;
        }
        if (r == platform::kWaitFailed && watch) {
            watch = false;
            continue;
        }
        return 0;
    }
}

void close_descriptor(CClientSock& s) {
    if (s.fd >= 0) close(s.fd);
    s.fd = -1;
    s.connecting = false;
}

int port_from_text(const char* text) {
    return int(std::strtol(text ? text : "0", nullptr, 10) & 0xFFFF);
}

// Starts an asynchronous connect: true when under way (or done), else false
// with the reason in why. A connect that ended at once is still marked under
// way: the wait for the connect event finds the socket writable and reads
// its outcome there, as it does for one that takes a while.
bool start_connect(CClientSock& s, const char* server, int port, std::string& why) {
    s.fd = socket_connect_start(server, std::to_string(port).c_str(), &why);
    if (s.fd < 0) return false;
    const int one = 1;
    setsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    s.connecting = true;
    return true;
}

}  // namespace

CClientSock& ClientSockInstance() {
    static CClientSock sock;
    return sock;
}

int ClientSockCreateNotifyWindow() {
    ClientSockInstance();
    return 0;
}

void ClientSockLastServer(char* server, int size, int* port) {
    if (server && size > 0) string_copy_max(server, last_server, size);
    if (port) *port = last_port;
}

ClientSockFailure ClientSockLastFailure(std::string* text) {
    if (text) *text = last_failure_text;
    return last_failure;
}

void ClientSockResetAlternate() {
    alternate_server_turn = 0;
}

int ClientSockOpen(int argc, const char* const* argv, const char* default_port, int* send_timeout,
                   int* recv_timeout) {
    CClientSock& s = ClientSockInstance();
    // The connect and every later wait end on the banner events; the banner
    // thread makes them at start, a client opened without it makes them here.
    CreateBannerEvents();
    char server[81] = "";
    int port = port_from_text(default_port);
    for (int i = 0; argv && i < argc; ++i) {
        const char* a = argv[i];
        if (!a || i + 1 >= argc || !argv[i + 1]) continue;
        const char* value = argv[i + 1];
        if (std::strcmp(a, "-server_ip") == 0) {
            string_copy_max(server, value, sizeof server);
        } else if (std::strcmp(a, "-port") == 0) {
            port = port_from_text(value);
        } else if (std::strcmp(a, "-send_data_timeout") == 0) {
            if (send_timeout) *send_timeout = std::atoi(value);
        } else if (std::strcmp(a, "-recv_data_timeout") == 0) {
            if (recv_timeout) *recv_timeout = std::atoi(value);
        } else {
            continue;
        }
        ++i;
    }
    if (alternate_server_turn) {
        alternate_server_turn = 0;
        char alt[20] = "";
        if (config_get_key(nullptr, "ALT_WINRSH_SERVER", alt, sizeof alt) == 0) {
            string_trim_blanks(alt);
            string_copy_max(server, alt, sizeof server);
            char alt_port[20] = "";
            if (config_get_key(nullptr, "ALT_WINTCPIP_PORT", alt_port, sizeof alt_port) == 0)
                port = port_from_text(alt_port);
        }
    } else {
        alternate_server_turn = 1;
    }
    string_copy_max(last_server, server, sizeof last_server);
    last_port = port;
    log_printf(3, 2, "", "Attempting to open socket to %s using port %d.", server, port);
    log_printf(3, 0, "", "Set up socket asynchronous event notification.");
    log_printf(3, 0, "", "Initiating connect");
    close_descriptor(s);
    note_failure(ClientSockFailure::none);
    last_connect_error = 0;
    std::string why;
    if (!start_connect(s, server, port, why)) {
        log_printf(3, 1, "", "Error %s", why.c_str());
        if (why == std::strerror(ECONNREFUSED))
            note_failure(ClientSockFailure::refused);
        else
            note_failure(ClientSockFailure::connect_error, why);
        return s.fd;
    }
    log_printf(3, 0, "", "Waiting on connect");
    if (!wait_for_link_event(0, kConnectWaitMs)) {
        // The connect's own error says what happened; only without one did
        // the time run out.
        if (last_connect_error == ECONNREFUSED) {
            log_printf(3, 0, "", "Connection refused by %s port %d.", server, port);
            note_failure(ClientSockFailure::refused);
        } else if (last_connect_error != 0) {
            log_printf(3, 0, "", "Error connecting to %s port %d: %s", server, port,
                       std::strerror(last_connect_error));
            note_failure(ClientSockFailure::connect_error, std::strerror(last_connect_error));
        } else {
            log_printf(3, 0, "", "Timeout connecting. Server not available.");
            note_failure(ClientSockFailure::connect_timeout);
        }
        shutdown(s.fd, SHUT_RDWR);
        close_descriptor(s);
        return s.fd;
    }
    log_printf(3, 0, "", "Connection established.");
    if (!wait_for_link_event(1, int64_t(send_timeout ? *send_timeout : 60) * 2000)) {
        log_printf(3, 0, "", "Timeout connecting. Server not available.");
        note_failure(ClientSockFailure::connect_timeout);
        shutdown(s.fd, SHUT_RDWR);
        close_descriptor(s);
        return s.fd;
    }
    log_printf(3, 0, "", "Getting client IP address");
    sockaddr_in local{};
    socklen_t len = sizeof local;
    client_local_ip[0] = '\0';
    if (getsockname(s.fd, reinterpret_cast<sockaddr*>(&local), &len) == 0)
        inet_ntop(AF_INET, &local.sin_addr, client_local_ip, sizeof client_local_ip);
    log_printf(3, 1, "", "Client IP address = %s", client_local_ip);
    return s.fd;
}

int ClientSockRecv(int, char* buffer, int size, int n) {
    CClientSock& s = ClientSockInstance();
    if (s.fd < 0 || !buffer || size <= 0) {
        log_printf(3, 1, "", "_tio_read error %s", std::strerror(ENOTCONN));
        return -1;
    }
    ssize_t r;
    do {
        r = recv(s.fd, buffer, size_t(size), MSG_DONTWAIT);
    } while (r < 0 && errno == EINTR);
    if (r > 0) return int(r);
    if (r == 0) {
        // The peer closed the connection: no more bytes will come.
        ClientSockHandleEvent(kEventClose, 0);
        log_printf(3, 1, "", "_tio_read error %s", "connection closed by peer");
        note_failure(ClientSockFailure::closed);
        return -1;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
        log_printf(3, 1, "", "_tio_read error %s", std::strerror(errno));
        note_failure(ClientSockFailure::closed);
        return -1;
    }
    if (wait_for_link_event(2, int64_t(n) * 2000, true)) return 0;
    if (platform::event_is_set(GetBannerEvent(3))) {
        log_printf(3, 1, "", "_tio_read error %s", "connection closed by peer");
        note_failure(ClientSockFailure::closed);
        return -1;
    }
    log_printf(3, 0, "", "_tio_read timeout");
    note_failure(ClientSockFailure::read_timeout);
    return -1;
}

int ClientSockWaitWritable(int n) {
    return wait_for_link_event(1, int64_t(n) * 2000);
}

int ClientSockWaitReadable(int n) {
    return wait_for_link_event(2, int64_t(n) * 2000);
}

int ClientSockWaitToRead(int n) {
    return wait_for_link_event(2, int64_t(n) * 2000, true);
}

void talvik_close_io(int) {
    CClientSock& s = ClientSockInstance();
    log_printf(3, 0, "", "talvik_close_io shutting down connection");
    if (s.fd >= 0) {
        shutdown(s.fd, SHUT_RDWR);
        s.connecting = false;
        // A close of the thread's end is cut short by the stop that ends it:
        // that is no time-out, and the user is not told of one.
        if (!wait_for_link_event(3, 2000) && !BannerTerminating())
            log_printf(3, 0, "", "Timeout waiting on close.");
    }
    log_printf(3, 0, "", "talvik_close_io closing socket");
    close_descriptor(s);
    ClientSockSetState(0);
    // The socket's own events only: a stop request set meanwhile must outlive
    // the close, or the thread would reconnect instead of ending.
    for (int i = 0; i < 4; ++i) platform::event_reset(GetBannerEvent(i));
}

void ClientSockCopyLocalIP(char* destination) {
    if (destination) string_copy_max(destination, client_local_ip, 16);
}

// The lock of the connection state belongs to the banner thread, which makes
// it at start; a client used before that (a tool, a test) makes it here.
static platform::Mutex& link_mutex() {
    if (!GetBannerMutex(0)) CreateBannerMutex();
    return *GetBannerMutex(0);
}

void ClientSockSetState(int state) {
    platform::Mutex& m = link_mutex();
    m.lock();
    client_connection_state = state;
    m.unlock();
}

int ClientSockGetState() {
    platform::Mutex& m = link_mutex();
    m.lock();
    const int state = client_connection_state;
    m.unlock();
    return state;
}

void ClientSockHandleEvent(int event, int error) {
    switch (event) {
        case kEventRead:
            if (ClientSockGetState() == 1) {
                news_may_be_set[2] = true;
                platform::event_set(GetBannerEvent(2));
            }
            break;
        case kEventWrite:
            if (ClientSockGetState() == 1) {
                news_may_be_set[1] = true;
                platform::event_set(GetBannerEvent(1));
            }
            break;
        case kEventConnect:
            last_connect_error = error;
            if (error == 0 && platform::event_set(GetBannerEvent(0))) ClientSockSetState(1);
            break;
        case kEventClose:
            platform::event_set(GetBannerEvent(3));
            break;
        default:
            break;
    }
}
