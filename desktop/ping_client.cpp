// The Ping button's client (see ping_client.h).
//
// Divisions, in order: the ICMP socket, checksum, payload and name helpers;
// PINGWrapperClient, one run of five echoes with its result texts;
// PingRunner, the thread that runs it and hands each line to the GUI thread.
//
// Rule: the ping thread touches no widget: it queues a line under the
// runner's lock and posts a notice; it looks at the stop flag between echoes.
#include "desktop/ping_client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "desktop/text_convert.h"
#include "platform/clock.h"

namespace {

std::mutex factory_lock;
PingSocketFactory socket_factory;

std::unique_ptr<PingSocket> open_socket(PingSocketKind kind, int* error) {
    PingSocketFactory f;
    {
        std::lock_guard<std::mutex> g(factory_lock);
        f = socket_factory;
    }
    return f ? f(kind, error) : open_ping_socket(kind, error);
}

uint16_t icmp_checksum(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2) sum += uint32_t(data[i]) << 8 | data[i + 1];
    if (size & 1) sum += uint32_t(data[size - 1]) << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

void drain(int fd) {
    uint64_t v;
    while (::read(fd, &v, sizeof v) == ssize_t(sizeof v)) {
    }
}

class SystemPingSocket : public PingSocket {
  public:
    SystemPingSocket(int fd, bool raw) : fd_(fd), raw_(raw) {}
    ~SystemPingSocket() override { ::close(fd_); }

    bool send_echo(const sockaddr_in& to, uint16_t id, uint16_t sequence, const uint8_t* payload,
                   size_t size) override {
        std::vector<uint8_t> packet(8 + size);
        packet[0] = ICMP_ECHO;
        packet[4] = uint8_t(id >> 8);
        packet[5] = uint8_t(id);
        packet[6] = uint8_t(sequence >> 8);
        packet[7] = uint8_t(sequence);
        if (size) std::memcpy(packet.data() + 8, payload, size);
        const uint16_t sum = icmp_checksum(packet.data(), packet.size());
        packet[2] = uint8_t(sum >> 8);
        packet[3] = uint8_t(sum);
        const ssize_t n = ::sendto(fd_, packet.data(), packet.size(), 0,
                                   reinterpret_cast<const sockaddr*>(&to), sizeof to);
        return n == ssize_t(packet.size());
    }

    int wait_reply(uint16_t id, uint16_t sequence, int64_t deadline_ms, int wake_fd,
                   sockaddr_in* from) override {
        for (;;) {
            const int64_t left = platform::clock_remaining_ms(deadline_ms);
            if (left <= 0) return 0;
            pollfd p[2] = {{fd_, POLLIN, 0}, {wake_fd, POLLIN, 0}};
            const int timeout = platform::clock_is_fake() ? -1 : int(left);
            const int n = ::poll(p, wake_fd >= 0 ? 2 : 1, timeout);
            if (n < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            if (wake_fd >= 0 && (p[1].revents & POLLIN)) {
                drain(wake_fd);
                if (!(p[0].revents & POLLIN)) return 2;
            }
            if (!(p[0].revents & POLLIN)) continue;
            uint8_t buf[2048];
            sockaddr_in src{};
            socklen_t len = sizeof src;
            const ssize_t got = ::recvfrom(fd_, buf, sizeof buf, MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr*>(&src), &len);
            if (got < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                return -1;
            }
            size_t off = 0;
            if (raw_) {
                if (got < 20) continue;
                off = size_t(buf[0] & 0x0F) * 4;
            }
            if (size_t(got) < off + 8) continue;
            const uint8_t* icmp = buf + off;
            if (icmp[0] != ICMP_ECHOREPLY) continue;
            const uint16_t rid = uint16_t(icmp[4] << 8 | icmp[5]);
            const uint16_t rseq = uint16_t(icmp[6] << 8 | icmp[7]);
            // A datagram socket's kernel owns the identifier; a raw socket
            // sees every echo reply of the machine and must match its own.
            if (rseq != sequence || (raw_ && rid != id)) continue;
            if (from) *from = src;
            return 1;
        }
    }

  private:
    int fd_;
    bool raw_;
};

std::string dotted(const in_addr& a) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// A host name for an address, or "" when the look-up fails.
std::string reverse_name(const in_addr& a) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = a;
    char host[NI_MAXHOST] = {};
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0,
                      NI_NAMEREQD) != 0)
        return {};
    return host;
}

// The destination: a dotted address other than 0 is used as it stands,
// anything else is looked up (first IPv4 address). False when it cannot be.
bool resolve_host(const std::string& host, in_addr* out, bool* looked_up) {
    *looked_up = false;
    in_addr a{};
    if (!host.empty() && ::inet_aton(host.c_str(), &a) && a.s_addr != 0) {
        *out = a;
        return true;
    }
    if (host.empty()) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
    *out = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
    ::freeaddrinfo(res);
    *looked_up = true;
    return true;
}

std::vector<uint8_t> make_payload(int size) {
    std::vector<uint8_t> p(size_t(size > 0 ? size : 0));
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(32 + i % 94);
    return p;
}

uint16_t next_identifier() {
    static std::atomic<unsigned> runs{0};
    return uint16_t((unsigned(::getpid()) ^ (runs.fetch_add(1) * 0x9E37u)) & 0xFFFF);
}

constexpr const char* kIpStatusNames[] = {"IP_BUF_TOO_SMALL",
                                          "IP_DEST_NET_UNREACHABLE",
                                          "IP_DEST_HOST_UNREACHABLE",
                                          "IP_DEST_PROT_UNREACHABLE",
                                          "IP_DEST_PORT_UNREACHABLE",
                                          "IP_NO_RESOURCES",
                                          "IP_BAD_OPTION",
                                          "IP_HW_ERROR",
                                          "IP_PACKET_TOO_BIG",
                                          "IP_REQ_TIMED_OUT",
                                          "IP_BAD_REQ",
                                          "IP_BAD_ROUTE",
                                          "IP_TTL_EXPIRED_TRANSIT",
                                          "IP_TTL_EXPIRED_REASSEM",
                                          "IP_PARAM_PROBLEM",
                                          "IP_SOURCE_QUENCH",
                                          "IP_OPTION_TOO_BIG",
                                          "IP_BAD_DESTINATION",
                                          "IP_ADDR_DELETED",
                                          "IP_SPEC_MTU_CHANGE",
                                          "IP_MTU_CHANGE",
                                          "IP_UNLOAD"};
constexpr int kIpReqTimedOut = 11010;
constexpr size_t kErrorTextSize = 80;

}  // namespace

std::unique_ptr<PingSocket> open_ping_socket(PingSocketKind kind, int* error) {
    const bool raw = kind == PingSocketKind::raw;
    const int fd = ::socket(AF_INET, (raw ? SOCK_RAW : SOCK_DGRAM) | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        if (error) *error = errno;
        return nullptr;
    }
    // Time to live 64, do not fragment.
    int ttl = 64;
    ::setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    int pmtu = IP_PMTUDISC_DO;
    ::setsockopt(fd, IPPROTO_IP, IP_MTU_DISCOVER, &pmtu, sizeof pmtu);
    if (error) *error = 0;
    return std::make_unique<SystemPingSocket>(fd, raw);
}

void ping_set_socket_factory(PingSocketFactory factory) {
    std::lock_guard<std::mutex> g(factory_lock);
    socket_factory = std::move(factory);
}

// --- PINGWrapperClient ---------------------------------------------------------

bool PINGWrapperClient::IsStopRequested() const {
    return runner_->stop_requested();
}

void PINGWrapperClient::ReportReplyValues(const std::string& type, int sequence, int time_ms,
                                          const std::string& address, const std::string& name) {
    std::string line = "PING (" + type + ") ===> Sequence " + std::to_string(sequence) + " Time " +
                       std::to_string(time_ms) + " Address " + address + " Name " + name;
    runner_->PostResult(desktop::ansi_to_utf16(line));
}

void PINGWrapperClient::GetErrorText(int code, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    if (code >= 11001 && code <= 11022)
        std::snprintf(buffer, size, "%s (%d)", kIpStatusNames[code - 11001], code);
    else
        std::snprintf(buffer, size, "%s", std::strerror(code));
}

int PINGWrapperClient::wait(PingSocket& socket, uint16_t id, uint16_t sequence, int64_t deadline,
                            sockaddr_in* from) {
    for (;;) {
        const int r = socket.wait_reply(id, sequence, deadline, runner_->wake_fd(), from);
        if (r != 2 || IsStopRequested()) return r;
    }
}

bool PINGWrapperClient::sleep_interval(int interval_ms) {
    const int64_t deadline = platform::clock_monotonic_ms() + interval_ms;
    const int fd = runner_->wake_fd();
    for (;;) {
        if (IsStopRequested()) return false;
        const int64_t left = platform::clock_remaining_ms(deadline);
        if (left <= 0) return true;
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, platform::clock_is_fake() ? -1 : int(left));
        if (n > 0) drain(fd);
    }
}

int PINGWrapperClient::Ping(PingSocket& socket, const std::string& host, int timeout_ms, int size,
                            int interval_ms, int count, int resolve) {
    in_addr dest{};
    bool looked_up = false;
    if (!resolve_host(host, &dest, &looked_up)) return EAI_NONAME;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = dest;
    const std::vector<uint8_t> payload = make_payload(size);
    const uint16_t id = next_identifier();
    const int echoes = uint16_t(count);
    for (int i = 0; i < echoes; ++i) {
        if (IsStopRequested()) break;
        const int64_t sent = platform::clock_monotonic_ms();
        if (!socket.send_echo(to, id, uint16_t(i), payload.data(), payload.size())) return errno;
        sockaddr_in from{};
        const int r = wait(socket, id, uint16_t(i), sent + timeout_ms, &from);
        if (r == 2) break;  // stopped while waiting
        if (r < 0) return errno ? errno : EIO;
        if (r == 0) {
            ReportReplyValues("Response timeout", 65535, 0, "NA", "NA");
            continue;
        }
        std::string name = "NA";
        if (resolve) {
            name = reverse_name(from.sin_addr);
            if (name.empty()) name = "NA";
        }
        ReportReplyValues("Echo Reply", uint16_t(i), int(platform::clock_monotonic_ms() - sent),
                          dotted(from.sin_addr), name);
        if (!sleep_interval(interval_ms)) break;
    }
    return 0;
}

void PINGWrapperClient::PingThroughIcmpDll(const std::string& host, int timeout_ms, int size,
                                           int interval_ms, int count, int resolve) {
    const std::string na = "Not Applicable";
    in_addr dest{};
    bool looked_up = false;
    // An empty host has no address: it is reported like any other that
    // does not resolve.
    if (!resolve_host(host, &dest, &looked_up)) {
        ReportReplyValues("Invalid address or hostname", 0, 0, na, host);
        return;
    }
    if (size < 1) size = 32;
    if (count < 1) count = 4;
    if (interval_ms < 1) interval_ms = 1000;

    int err = 0;
    std::unique_ptr<PingSocket> socket = open_socket(PingSocketKind::raw, &err);
    char text[kErrorTextSize];
    if (!socket) {
        GetErrorText(err, text, sizeof text);
        ReportReplyValues(std::string("IcmpCreateFile() failed, err: ") + text, 0, 0, na, na);
        return;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = dest;
    const std::vector<uint8_t> payload = make_payload(size);
    const uint16_t id = next_identifier();
    std::string kept_name;
    for (int i = 0; i < count; ++i) {
        if (IsStopRequested()) break;
        if (i > 0 && !sleep_interval(interval_ms)) break;
        const int64_t sent = platform::clock_monotonic_ms();
        int r = -1;
        errno = 0;
        if (socket->send_echo(to, id, uint16_t(i), payload.data(), payload.size())) {
            sockaddr_in from{};
            r = wait(*socket, id, uint16_t(i), sent + timeout_ms, &from);
            if (r == 2) break;  // stopped while waiting
            if (r == 1) {
                std::string name = "NA";
                if (resolve) {
                    if (looked_up) {
                        name = host;
                    } else {
                        if (kept_name.empty()) kept_name = reverse_name(from.sin_addr);
                        if (!kept_name.empty()) name = kept_name;
                    }
                }
                ReportReplyValues("Echo Reply", i, int(platform::clock_monotonic_ms() - sent),
                                  dotted(from.sin_addr), name);
                continue;
            }
        }
        GetErrorText(r == 0 ? kIpReqTimedOut : (errno ? errno : EIO), text, sizeof text);
        ReportReplyValues(std::string("IcmpSendEcho() failed, err: ") + text, i, 0, dotted(dest),
                          na);
    }
}

// --- PingRunner ------------------------------------------------------------------

PingRunner::PingRunner()
    : ended_(platform::event_create(true, true)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wake_ >= 0) platform::clock_watch(wake_);
}

PingRunner::~PingRunner() {
    if (thread_.joinable()) {
        // The run ends at its next poll.
        quit_ = true;
        Wake();
        thread_.join();
    }
    if (wake_ >= 0) {
        platform::clock_unwatch(wake_);
        ::close(wake_);
    }
    platform::event_close(ended_);
}

void PingRunner::set_owner(desktop::WindowRef owner, const std::atomic<int>* stop_flag) {
    owner_ = std::move(owner);
    stop_ = stop_flag;
}

int PingRunner::StartPing(const char* host, int timeout_ms, int size, int interval_ms, int count,
                          int resolve) {
    if (active()) return -1;
    if (thread_.joinable()) thread_.join();
    host_ = host ? host : "";
    timeout_ = timeout_ms;
    size_ = size;
    interval_ = interval_ms;
    count_ = count;
    resolve_ = resolve;
    platform::event_reset(ended_);
    thread_ = std::thread([this] { PingThreadProc(); });
    return 0;
}

void PingRunner::PingThreadProc() {
    int err = 0;
    int status = 0;
    std::unique_ptr<PingSocket> socket = open_socket(PingSocketKind::datagram, &err);
    if (socket)
        status = client_.Ping(*socket, host_, timeout_, size_, interval_, count_, resolve_);
    else
        client_.PingThroughIcmpDll(host_, timeout_, size_, interval_, count_, resolve_);
    socket.reset();
    platform::event_set(ended_);
    PostFinished(status);
}

void PingRunner::PostFinished(int status) {
    owner_.post(desktop::kWmUser + 1, 2, status);
}

void PingRunner::Wake() {
    if (wake_ < 0) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
}

void PingRunner::WaitForThreadPumping() {
    if (!thread_.joinable()) return;
    Wake();
    desktop::wait_pumping(ended_, 10000);
    // The run sees the stop flag at its next poll, so the join is short even
    // when the pumped wait gave up.
    thread_.join();
}

bool PingRunner::active() const {
    return thread_.joinable() && !platform::event_is_set(ended_);
}

bool PingRunner::TakeResult(std::u16string* line) {
    std::lock_guard<std::mutex> g(lock_);
    if (results_.empty()) return false;
    if (line) *line = std::move(results_.front());
    results_.pop_front();
    return true;
}

void PingRunner::PostResult(std::u16string line) {
    {
        std::lock_guard<std::mutex> g(lock_);
        results_.push_back(std::move(line));
    }
    if (!owner_.post(desktop::kWmUser + 1, 1, 0)) {
        // Nobody will take it.
        std::lock_guard<std::mutex> g(lock_);
        if (!results_.empty()) results_.pop_back();
    }
}
