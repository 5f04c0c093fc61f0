// Announcements: the sound files the server sends a node on the protocol
// link ("<TGANNOUNCE " header, then numbered chunks), the multicast listener
// that joins the announcement group, the engine's sound-file player and the
// look-out for an external Linux audio player.
//
// Threads: the banner thread calls every routine here. The multicast
// listener's own thread runs only what MulticastListener starts: it reads
// the settings from the configuration file (and the two multicast option
// switches, set before it starts), logs, opens its socket and drains it. It
// touches no table buffer and no process-wide time-out: its waits keep their
// own deadline and take its own stop. One exception to "reads": its settings
// read marks the multicast debug switch as printed (1 becomes 2) without a
// lock, and the banner thread's start of the listener after a reconnection
// runs the same read while the listener may be in it.
#pragma once

#include <atomic>
#include <memory>

#include "platform/event.h"
#include "platform/thread.h"

// Receives one announced file. With a UDP socket (0 or above) it drains
// datagrams instead, as the multicast listener does: their content is not
// used; it waits on the socket and the calling thread's stop together
// (foundation/banner_waits.h) and answers 0 when a receive fails or the stop
// came (on the banner thread the stop ends the thread); with a link mode of 0
// or above it gives up with -1 twenty seconds after the call began, on its
// own deadline. With a negative socket and a link mode of 0 or above it reads
// the protocol link: the file goes into the home directory under the
// announced FILENAME, whose path is copied into name_output when one is given
// (a path that does not fit name_size is refused, as a path too long is: the
// file is read to its end and not kept, never named by a cut path); TYPE
// "PLAY" plays a file already there. 0 received or played; -1 on a time-out,
// a read failure, a refused name, a file that could not be written whole (it
// is read to its end and removed) or a transfer outside the format (a header
// or chunk longer than its buffer; the link is then marked failed). The
// link's transfer runs on the banner thread and counts its silence on the
// time-out of foundation/timeouts.h.
int RecvFileFromPort(int udp_socket, int link_mode, char* name_output, int name_size);

// Plays a file asynchronously: 1 playing, -1 failed (logged).
int BannerPlaySoundFile(const char* path, int unused);

// The multicast settings (address 20, port 10, TTL 10 characters); 1 when
// multicast is enabled, else 0. With `defaults` missing keys take their
// default values. The options "-MulticastDebug" (print the settings once) and
// "-MulticastEnable" (enabled when MULTICAST_ENABLE is absent) steer it.
int MulticastGetSettings(char* address, char* port, char* ttl, int defaults);
// The multicast listener of one run of the banner node: a joinable thread
// with its own stop event and its own socket. The thread reads the settings
// (without defaults: when they no longer enable multicast it ends), opens the
// group's socket (MulticastOpenSocket) and drains it, one datagram per wait
// on the socket and the stop, so the stop wins even while datagrams keep
// coming. A socket that cannot be opened is tried again a minute later, a
// socket whose receive failed a second later: both pauses are waits on the
// stop. The run that owns the listener stops it when it ends, also when the
// banner thread unwinds on its own stop; the stop returns as soon as the
// thread has left the step it is in, none of which waits without the stop.
//
// Threads: start, stop and the accessors on the owner's thread (the banner
// thread); datagrams() on any thread.
class MulticastListener {
  public:
    MulticastListener() = default;
    // Stops the thread (see stop).
    ~MulticastListener();
    MulticastListener(const MulticastListener&) = delete;
    MulticastListener& operator=(const MulticastListener&) = delete;

    // Starts the thread unless one was started and not stopped since, even
    // one that has ended by itself (false then, and when the system refuses
    // a thread or an event, logged).
    bool start();
    // Sets the stop event, joins the thread and closes the event; nothing
    // when no thread was started.
    void stop();
    // Whether a thread was started and not stopped since.
    bool started() const { return thread_ != nullptr; }
    // Datagrams the thread has received so far (diagnostics and tests).
    long datagrams() const { return datagrams_.load(); }

  private:
    static int thread_entry(void* self);
    void run();

    platform::Handle stop_ = platform::kNoHandle;
    std::unique_ptr<platform::Thread> thread_;
    std::atomic<long> datagrams_{0};
};

// Starts the run's listener when the settings (without defaults) enable
// multicast and it was not started yet; the run calls it after every
// connection. 0.
int MulticastListenerStart(MulticastListener& listener);
// Opens the listener's UDP socket (type 1 only): the socket, or -12 (reuse
// address), -13 (bind), -14 (group membership), -1 for another type.
int MulticastOpenSocket(int type);

// The multicast options' hooks (the banner program's "-MulticastSendPort",
// "-MulticastListenPort", "-MulticastSend" with its text,
// "-MulticastSyncVideoSend" and "-MulticastSyncVideoReceive"). This node
// sends nothing to the group and keeps no video in step with it: the send
// hooks answer -1 (not sent), the receive hooks 0 (nothing received).
int MulticastSendPortHook();
int MulticastListenPortHook();
int MulticastSendHook(const char* text);
int MulticastSyncVideoSendHook();
int MulticastSyncVideoReceiveHook();

// 1 when an external "aplay" process runs (its test tone aside), else 0.
int AplayIsActive();
// Ends every external "aplay" process. 0.
int AplayStopAll();
