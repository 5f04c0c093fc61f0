// Announcement transfer, multicast listener and sound-file player (see
// announcements.h).
//
// Rule: the link's transfer runs on the banner thread and counts on the
// process-wide time-out (foundation/timeouts.h); the datagram drain may run
// on the listener's own thread, so it keeps its deadline in a local and
// waits through banner_waits, which takes the calling thread's stop.
#include "engine/media/announcements.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "database/link/packet.h"
#include "database/tables/system/syspa.h"
#include "engine/state/node_state.h"
#include "foundation/banner_waits.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/text.h"
#include "foundation/timeouts.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/sound.h"
#include "platform/thread.h"
#include "platform/wait.h"

namespace {

constexpr int kTransferBuffer = 1024;  // header, chunk header and chunk data
constexpr int kTransferTimeoutSeconds = 20;
// The listener's pauses: after a socket that could not be opened, and after
// a receive that failed (a failing socket is not read in a spin).
constexpr int64_t kSocketRetryMs = 60'000;
constexpr int64_t kReceiveRetryMs = 1'000;
constexpr int kPathSize = 100;
constexpr const char* kAnnounceTag = "<TGANNOUNCE ";

enum class ReadText { ok, failed, expired, too_long };

// Reads one text up to and including its '>' into buffer (NUL-terminated).
// Every byte restarts the time-out. A text that fills the buffer without a
// '>' is outside the format.
ReadText read_text(char (&buffer)[kTransferBuffer + 1], int* count) {
    int n = 0;
    buffer[0] = '\0';
    for (;;) {
        unsigned char byte = 0;
        if (tio_read_socket_byte(&byte) < 0) return ReadText::failed;
        TimeoutRestartTimeout();
        ++*count;
        buffer[n++] = char(byte);
        buffer[n] = '\0';
        if (byte == '>') return ReadText::ok;
        if (n >= kTransferBuffer - 1) return ReadText::too_long;
        if (TimeoutHasExpired()) return ReadText::expired;
    }
}

long number_attribute(char* text, const char* name) {
    char value[32];
    return string_get_attribute(text, kTransferBuffer + 1, value, int(sizeof value), name, 1, 0, 0);
}

void text_attribute(char* text, const char* name, char* output, int size) {
    output[0] = '\0';
    if (string_get_attribute(text, kTransferBuffer + 1, output, size, name, 0, 0, 0) != 0)
        output[0] = '\0';
}

// The framing of the link can no longer be trusted: the connection is
// rebuilt rather than read on from an unknown place.
int outside_format(const char* what, int value) {
    log_printf(3, 1, "", "RecvFileFromPort() %s (%d): transfer refused", what, value);
    tio_set_link_failed();
    return -1;
}

// Reads the chunks of one file; writes them to fd unless it is negative (a
// refused file is read to its end so that the link stays in step). A write
// that fails (a full disk) stops the writing: the rest is read and not kept,
// and `write_failed` says so.
int receive_chunks(int fd, long header_pid, int* count, bool* write_failed) {
    char buffer[kTransferBuffer + 1];
    long expected = 1;
    for (;;) {
        switch (read_text(buffer, count)) {
            case ReadText::failed:
                return -1;
            case ReadText::expired:
                return -1;
            case ReadText::too_long:
                return outside_format("chunk header too long", *count);
            case ReadText::ok:
                break;
        }
        const long pid = number_attribute(buffer, "PID=");
        const long seq = number_attribute(buffer, "SEQ=");
        const long length = number_attribute(buffer, "LENGTH=");
        if (length < 0 || length > kTransferBuffer)
            return outside_format("chunk length outside 0 to 1024", int(length));
        // The number read saturates: a chunk at the largest one has no next.
        if (seq == std::numeric_limits<long>::max())
            return outside_format("chunk sequence number too large", 0);
        for (long i = 0; i < length; ++i) {
            unsigned char byte = 0;
            if (tio_read_socket_byte(&byte) < 0) return -1;
            TimeoutRestartTimeout();
            buffer[i] = char(byte);
            ++*count;
        }
        if (seq == 0 || (seq != expected && pid != header_pid)) return 0;
        if (fd >= 0 && length > 0 && write(fd, buffer, size_t(length)) != ssize_t(length)) {
            log_printf(3, 1, "", "RecvFileFromPort() write error %s", std::strerror(errno));
            *write_failed = true;
            fd = -1;
        }
        expected = seq + 1;
        if (TimeoutHasExpired()) return -1;
    }
}

// The file of an announced name in the home directory; empty (logged) for a
// name that is not a plain file name or a path too long: longer than the
// transfer keeps, or than the caller's buffer for it holds (a path cut
// there would name another file than the one written).
std::string announced_path(const char* name, int name_size) {
    if (!platform::safe_file_name(name)) {
        log_printf(3, 1, "", "RecvFileFromPort() refused file name '%s'", name);
        return {};
    }
    const char* home = get_home_directory(nullptr, 0);
    std::string path = std::string(home ? home : "") + "/" + name;
    const size_t limit =
        name_size > 0 ? std::min<size_t>(kPathSize, size_t(name_size)) : size_t(kPathSize);
    if (path.size() >= limit) {
        log_printf(3, 1, "", "RecvFileFromPort() path too long for '%s'", name);
        return {};
    }
    return path;
}

int receive_from_link(char* name_output, int name_size) {
    TimeoutSetTimeout(kTransferTimeoutSeconds);
    char buffer[kTransferBuffer + 1];
    int count = 0;
    for (;;) {
        switch (read_text(buffer, &count)) {
            case ReadText::failed:
                return -1;
            case ReadText::expired:
                return -1;
            case ReadText::too_long:
                return outside_format("header too long", count);
            case ReadText::ok:
                break;
        }
        if (std::strncmp(buffer, kAnnounceTag, std::strlen(kAnnounceTag)) == 0) break;
    }
    char name[100], type[20];
    text_attribute(buffer, "FILENAME=", name, int(sizeof name));
    text_attribute(buffer, "TYPE=", type, int(sizeof type));
    const long header_pid = number_attribute(buffer, "PID=");
    const std::string path = announced_path(name, name_output ? name_size : 0);

    if (std::strcmp(type, "AUDIO") == 0) {
        int fd = -1;
        if (!path.empty()) {
            fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0) log_printf(3, 1, "", "RecvFileFromPort() cannot create '%s'", path.c_str());
        }
        bool write_failed = false;
        const int r = receive_chunks(fd, header_pid, &count, &write_failed);
        if (fd >= 0) close(fd);
        // A file cut short is no announcement: it is not kept, so that
        // nothing plays or names the part that arrived.
        if (write_failed) ::unlink(path.c_str());
        if (r < 0) return -1;
        log_printf(3, 1, "", "RecvFileFromPort %d", count);
        if (fd < 0 || write_failed) return -1;  // read to its end, but not kept
        log_printf(3, 1, "", "RecvFileFromPort() received file '%s'", path.c_str());
        if (name_output && name_size > 0) string_copy_max(name_output, path.c_str(), name_size);
        return 0;
    }
    if (std::strcmp(type, "PLAY") == 0) {
        if (path.empty()) return -1;
        BannerPlaySoundFile(path.c_str(), 0);
    }
    return 0;
}

// Drains datagrams, one per wait on the socket and the calling thread's
// stop: the wait looks at the stop first, so a burst of datagrams cannot
// hold it off. 0 when a receive (or the wait) failed or the stop came; with
// a link mode of 0 or above -1 once the call's own deadline has passed, with
// or without datagrams coming meanwhile. Each datagram received is counted
// into `received` when given.
int drain_datagrams(int udp_socket, int link_mode, std::atomic<long>* received) {
    const bool timed = link_mode >= 0;
    const int64_t deadline = platform::clock_monotonic_ms() + kTransferTimeoutSeconds * 1000;
    char datagram[kTransferBuffer];
    for (;;) {
        const int64_t wait =
            timed ? platform::clock_remaining_ms(deadline) : platform::kWaitForever;
        const int ready = banner_wait_ready(udp_socket, platform::WaitOn::readable, wait);
        if (ready == 0) return -1;  // the deadline passed with nothing to read
        if (ready != 1) return 0;   // the stop came, or the wait failed
        if (recv(udp_socket, datagram, sizeof datagram, MSG_DONTWAIT) < 0) {
            // Readable, yet nothing there (another reader took it): wait again.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return 0;
        }
        if (received) ++*received;
        if (timed && platform::clock_remaining_ms(deadline) == 0) return -1;
    }
}

}  // namespace

int RecvFileFromPort(int udp_socket, int link_mode, char* name_output, int name_size) {
    if (udp_socket >= 0) return drain_datagrams(udp_socket, link_mode, nullptr);
    if (link_mode < 0) return -1;
    return receive_from_link(name_output, name_size);
}

int BannerPlaySoundFile(const char* path, int) {
    if (path && platform::sound_play_file(path)) return 1;
    log_printf(3, 1, "", "PlaySound error for %s", path ? path : "");
    return -1;
}

int MulticastGetSettings(char* address, char* port, char* ttl, int defaults) {
    char enabled[10] = "0";
    int answer = 0;
    if (config_get_key(nullptr, "MULTICAST_ADDRESS", address, 20) != 0) {
        if (!defaults) {
            log_printf(3, 0, "", "MULTICAST_ADDRESS not found.");
            goto done;
        }
        string_copy_max(address, "239.192.0.0", 20);
    }
    string_trim_blanks(address);
    if (config_get_key(nullptr, "MULTICAST_PORT", port, 10) != 0) {
        if (!defaults) {
            log_printf(3, 0, "", "MULTICAST_PORT not found.");
            goto done;
        }
        string_copy_max(port, "6550", 10);
    }
    if (config_get_key(nullptr, "MULTICAST_TTL", ttl, 10) != 0) string_copy_max(ttl, "3", 10);
    {
        // A key that is absent leaves the text as it was: "0".
        char value[10] = "0";
        if (config_get_key(nullptr, "MULTICAST_ENABLE", value, int(sizeof value)) == 0 ||
            defaults) {
            string_copy_max(enabled, value, int(sizeof enabled));
            answer = 1;
        } else if (banner_multicast_enable) {
            string_copy_max(enabled, "1", int(sizeof enabled));
            answer = 1;
        }
    }
done:
    // The listener's thread and the banner thread (at each reconnection) both
    // come here; the switch goes from 1 to 2 once, whichever comes first.
    int once = 1;
    if (std::atomic_ref<int>(banner_multicast_debug).compare_exchange_strong(once, 2)) {
        std::printf("MulticastAddress=%s MulticastPort=%s MulticastEnabled=%s ttl=%s\n", address,
                    port, enabled, ttl);
    }
    return answer;
}

MulticastListener::~MulticastListener() {
    stop();
}

bool MulticastListener::start() {
    if (thread_) return false;
    stop_ = platform::event_create(true, false);
    if (stop_ == platform::kNoHandle) {
        log_printf(3, 1, "", "Multicast listener: no stop event (%s)", std::strerror(errno));
        return false;
    }
    datagrams_ = 0;
    thread_ = platform::Thread::create(thread_entry, this, false);
    if (!thread_) {
        log_printf(3, 1, "", "Multicast listener: the thread could not be started");
        platform::event_close(stop_);
        stop_ = platform::kNoHandle;
        return false;
    }
    return true;
}

void MulticastListener::stop() {
    if (!thread_) return;
    platform::event_set(stop_);
    thread_->join();
    thread_.reset();
    platform::event_close(stop_);
    stop_ = platform::kNoHandle;
}

int MulticastListener::thread_entry(void* self) {
    static_cast<MulticastListener*>(self)->run();
    return 0;
}

void MulticastListener::run() {
    // Every wait of this thread takes its own stop, never the banner thread's.
    banner_wait_set_thread_stop(stop_);
    bool reported = false;
    while (!banner_stop_requested()) {
        char address[20], port[10], ttl[10];
        if (MulticastGetSettings(address, port, ttl, 0) == 0) return;
        const int fd = MulticastOpenSocket(1);
        if (fd < 0) {
            // Nothing to listen on yet; tried again a minute later.
            if (!reported) log_printf(3, 1, "", "Multicast listener socket error %d", fd);
            reported = true;
            banner_sleep_ms(kSocketRetryMs);
            continue;
        }
        reported = false;
        drain_datagrams(fd, -1, &datagrams_);
        close(fd);
        banner_sleep_ms(kReceiveRetryMs);
    }
}

int MulticastListenerStart(MulticastListener& listener) {
    char address[20], port[10], ttl[10];
    if (MulticastGetSettings(address, port, ttl, 0) != 1) return 0;
    if (!listener.started()) listener.start();
    return 0;
}

int MulticastOpenSocket(int type) {
    if (type != 1) return -1;
    char address[20], port[10], ttl[10];
    MulticastGetSettings(address, port, ttl, 1);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -12;
    const int one = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
        close(fd);
        return -12;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(uint16_t(std::atoi(port)));
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -13;
    }
    ip_mreq group{};
    group.imr_interface.s_addr = htonl(INADDR_ANY);
    if (inet_pton(AF_INET, address, &group.imr_multiaddr) != 1 ||
        setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0) {
        close(fd);
        return -14;
    }
    return fd;
}

int MulticastSendPortHook() {
    return -1;
}
int MulticastListenPortHook() {
    return 0;
}
int MulticastSendHook(const char*) {
    return -1;
}
int MulticastSyncVideoSendHook() {
    return -1;
}
int MulticastSyncVideoReceiveHook() {
    return 0;
}

int AplayIsActive() {
    // The process list, read directly: a running "aplay" other than the
    // appliance's test tone.
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    int found = 0;
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        const std::string base = std::string("/proc/") + e->d_name;
        char comm[64] = "";
        if (std::FILE* f = std::fopen((base + "/comm").c_str(), "r")) {
            if (!std::fgets(comm, sizeof comm, f)) comm[0] = '\0';
            std::fclose(f);
        }
        if (std::strncmp(comm, "aplay", 5) != 0) continue;
        std::string cmdline;
        if (std::FILE* f = std::fopen((base + "/cmdline").c_str(), "r")) {
            char chunk[256];
            size_t n;
            while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) cmdline.append(chunk, n);
            std::fclose(f);
        }
        if (cmdline.find("20hz_5seconds") != std::string::npos) continue;
        found = 1;
        break;
    }
    closedir(proc);
    return found;
}

int AplayStopAll() {
    if (!AplayIsActive()) return 0;
    static const char* const argv[] = {"/usr/bin/killall", "aplay", nullptr};
    run_program(argv, 0);
    return 0;
}
