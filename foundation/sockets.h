// TCP sockets to the devices of a node, and host and adapter look-ups.
//
// Sockets are plain descriptors (negative: none), IPv4 TCP, left in
// non-blocking mode once connected; callers wait with the read routines and
// SystemSocketWritable and close with SystemSocketClose.
//
// Threads: the banner thread for the routines that keep state: the last socket
// address, the connection file name and the local address are plain globals
// without a lock. The connect, read and write routines over a caller's own
// descriptor keep no state and serve any thread (the client API sender of the
// drop-folder monitor uses them).
#pragma once

#include <string>

// A connected socket to node name / IP address and port, or -1 (logged).
int SystemSocketConnect(const char* node_name, const char* ip_address, const char* port,
                        int timeout_seconds);
// The connect that does not wait, for a caller that polls it on its own
// rounds: starts a TCP connect to the address (a host name or an IPv4
// address) and port (a number or a service name), both looked up with
// getaddrinfo, on a new non-blocking, close-on-exec socket. The socket, its
// connect under way or done; -1 when the address is empty, the look-up fails
// or the connect failed at once, with the reason in *why when it is given
// (the look-up's own text, "host not found" when it found no address, or the
// system's text of the socket or connect error).
int socket_connect_start(const char* address, const char* port, std::string* why = nullptr);
// The outcome of that connect, without waiting: 1 connected, -1 failed (or no
// socket), 0 still under way (also when the calling thread's stop came).
int socket_connect_result(int socket);
// Sends the whole buffer: 0 when all of it went, the length when the socket
// took nothing because its buffer is full, -1 on an error (logged). A socket
// that takes part of the buffer gets the rest as soon as it is writable again.
int SystemSocketWrite(int socket, const char* data, int length);
int SystemSocketWriteText(int socket, const char* text);
int SystemSocketWritable(int socket);
int SystemSocketReadTimeout(int socket, char* buffer, int size, int seconds);
int SystemSocketReadTimeoutTotal(int socket, char* buffer, int length, int seconds);
int SystemSocketClose(int socket);
int SystemSocketStartup();
int SystemSocketReceive();
void SystemSocketReceiveSetFile(const char* name);
const char* SystemGetSocketAddress(char* buffer, int size);
void SystemSetSocketAddress(const char* text);

char* host_name_to_address(const char* host_name, char* output, int size);
int host_adapter_mac_for_address(int trace, const char* ip_address, char* mac, int size);
const char* host_local_address(int trace);

// Closes the socket when it goes out of scope, also when a stop ends the
// thread inside one of the waits above (they take the stop); release() keeps
// it open and hands it back.
class SocketGuard {
  public:
    explicit SocketGuard(int socket) : socket_(socket) {}
    ~SocketGuard() {
        if (socket_ >= 0) SystemSocketClose(socket_);
    }
    SocketGuard(const SocketGuard&) = delete;
    SocketGuard& operator=(const SocketGuard&) = delete;
    int get() const { return socket_; }
    int release() {
        const int s = socket_;
        socket_ = -1;
        return s;
    }

  private:
    int socket_;
};

// Sends all length bytes on a non-blocking socket, waiting for it to become
// writable while it is full, at most stall_ms without progress (on the seam's
// clock). Also gives up when the stop handle (an event, or -1) is set.
// 0 when all was sent, else -1 with errno set (ETIMEDOUT for a stall, ECANCELED
// for a stop); *sent tells how many bytes went.
int socket_send_all(int socket, const char* data, int length, int stall_ms, int stop_event,
                    int* sent);
