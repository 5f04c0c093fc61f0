// State of the server link shared by the link's modules (not for other callers).
//
// The link state belongs to the thread that runs the link: the banner thread
// in the client. A server-side session in another thread of the same process
// (a test's scripted peer) has its own, so the two ends of a loopback link
// never see each other's flag, reader or head.
#pragma once

#include <string>

#include "database/link/packet.h"

struct TioReader {
    int count = 0;
    int position = -1;  // -1: empty
    unsigned char buffer[kTioReadBufferSize];
};

TioReader& tio_reader();
extern thread_local int tio_link_failed_flag;
// Descriptors that stand for standard input and output when the head has no
// socket (a server session reads and writes its connection there).
extern thread_local int tio_stdin_fd;
extern thread_local int tio_stdout_fd;
// When set, the packets this thread writes are appended here instead of being
// sent: a server that owns its sockets in an event loop sends them itself.
extern thread_local std::string* tio_output_capture;
