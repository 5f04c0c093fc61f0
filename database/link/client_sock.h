// The one TCP socket through which the node talks to the suite's server.
//
// The socket is non-blocking. Its notifications (connected, writable,
// readable, closed) become banner events 0 to 3 and the connection-state
// word, as the banner thread expects them; see client_sock.cpp for how they
// are produced without a notification window.
#pragma once

#include <string>

class CClientSock {
  public:
    CClientSock() = default;
    CClientSock(const CClientSock&) = delete;
    CClientSock& operator=(const CClientSock&) = delete;
    // The socket descriptor, -1 when closed.
    int fd = -1;
    // A connect is under way: writability answers it.
    bool connecting = false;
};

// The process's client socket.
CClientSock& ClientSockInstance();

// The main dialog's start-up step that readies the socket's notifications
// (GUI thread, once, before the banner thread exists): here the waits of the
// banner thread produce them from the descriptor (client_sock.cpp), so there
// is no notification window to create. Builds the socket object; 0.
int ClientSockCreateNotifyWindow();
// Parses "-server_ip", "-port", "-send_data_timeout", "-recv_data_timeout",
// connects, waits for the connection and a writable socket and records the
// local address. The socket handle, -1 when there is no connection.
int ClientSockOpen(int argc, const char* const* argv, const char* default_port, int* send_timeout,
                   int* recv_timeout);
// One send: bytes sent, or -1 (errno EWOULDBLOCK when the socket was full).
int ClientSockSend(int socket, const char* data, int length);
// One receive: bytes (>0); 0 when the read event came after an empty receive;
// -1 on error, on a closed peer or after n 2-second waits without data.
int ClientSockRecv(int socket, char* buffer, int size, int n);
// 1 when the socket became writable (readable) within n 2-second steps, else 0.
int ClientSockWaitWritable(int n);
int ClientSockWaitReadable(int n);
// As ClientSockWaitReadable, for a caller that reads at once: a readable
// socket ends the wait without looking whether it holds bytes or the peer's
// close, which that read finds (and reports as ClientSockRecv does).
int ClientSockWaitToRead(int n);
// Orderly close: shutdown, wait for the close notification, close, state 0,
// banner events reset.
void talvik_close_io(int socket);
void ClientSockCopyLocalIP(char* destination);
// The socket-debug switch (the TG_WINDOWS_SOCKET_DEBUG setting), taken when
// the system-parameter table opens and read by the port layer
// (tio_socket_debug_enabled).
extern int system_socket_debug;
void ClientSockSetState(int state);
int ClientSockGetState();
// A socket notification: 1 read, 2 write, 16 connect, 32 close (Winsock bits).
void ClientSockHandleEvent(int event, int error);

// The server and port the last open tried (banner thread): what the user is
// told when the server cannot be reached. "" and 0 before the first open.
void ClientSockLastServer(char* server, int size, int* port);

// Why the last open or read of the link failed (banner thread): refused,
// another connect error (its words in *text), no answer to the connect
// within 5 s or to the writable wait, the peer closed, or no bytes within
// the read's time-out. none after an open that connected, until a read fails.
enum class ClientSockFailure { none, refused, connect_error, connect_timeout, closed, read_timeout };
ClientSockFailure ClientSockLastFailure(std::string* text = nullptr);

// Test aid: forget which server the next open uses (normal server first).
void ClientSockResetAlternate();
