// Packet framing and the byte reader of the server link.
#include "database/link/packet.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "database/link/client_sock.h"
#include "database/link/link_state.h"
#include "database/link/request.h"
#include "database/link/tio.h"
#include "foundation/banner_waits.h"
#include "foundation/log.h"
#include "foundation/serial.h"

thread_local int tio_link_failed_flag = 0;
thread_local int tio_stdin_fd = 0;
thread_local int tio_stdout_fd = 1;
thread_local std::string* tio_output_capture = nullptr;

namespace {

thread_local int read_alarm = 0;

const char* head_pid() {
    return talvik_current_head ? talvik_current_head->pid_text : "";
}
const char* head_wpid() {
    return talvik_current_head ? talvik_current_head->wpid_text : "";
}
const char* head_node() {
    return talvik_current_head ? talvik_current_head->node_name : "";
}
int head_socket() {
    return talvik_current_head ? talvik_current_head->socket : -1;
}

// Writes the whole packet: to the head's socket, or to standard output.
int write_packet(const char* data, int length) {
    if (tio_output_capture) {
        tio_output_capture->append(data, size_t(length));
        return 0;
    }
    const int socket = head_socket();
    if (socket >= 0) return SendDataToPort(nullptr, socket, 0, data, length, 2) < 0 ? -1 : 0;
    int sent = 0;
    while (sent < length) {
        ssize_t n = send(tio_stdout_fd, data + sent, size_t(length - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK)
            n = write(tio_stdout_fd, data + sent, size_t(length - sent));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        sent += int(n);
    }
    return 0;
}

// The sum of n bytes. The checksum of a packet is a plain byte sum; this is
// the same number without a loop per byte: sixteen bytes at a time where the
// processor sums absolute differences against zero (every x86-64 one does),
// else eight at a time in four 16-bit lanes of a word, folded before a lane
// can overflow.
unsigned byte_sum(const unsigned char* p, size_t n) {
    uint64_t total = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes = zero;  // two 64-bit sums, far from overflow for any packet
    for (; n - i >= 16; i += 16)
        lanes = _mm_add_epi64(
            lanes, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), zero));
    total = uint64_t(_mm_cvtsi128_si64(lanes)) +
            uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes, lanes)));
#else
    constexpr uint64_t kLow = 0x00FF00FF00FF00FFull;
    while (n - i >= 8) {
        // 128 words add at most 128 * 2 * 255 to a lane: below 65,536.
        const size_t end = i + std::min<size_t>((n - i) / 8, 128) * 8;
        uint64_t lanes = 0;
        for (; i < end; i += 8) {
            uint64_t x;
            std::memcpy(&x, p + i, 8);
            lanes += (x & kLow) + ((x >> 8) & kLow);
        }
        total +=
            (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
    }
#endif
    for (; i < n; ++i) total += p[i];
    return unsigned(total);
}

// Copies n bytes and gives their sum (byte_sum's), in one pass over them
// where the processor has the sixteen-byte sums.
unsigned copy_and_sum(char* to, const unsigned char* from, size_t n) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes0 = zero, lanes1 = zero;
    size_t i = 0;
    auto load = [&](size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    };
    auto store = [&](size_t at, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), v);
    };
    for (; n - i >= 32; i += 32) {
        const __m128i a = load(i), b = load(i + 16);
        store(i, a);
        store(i + 16, b);
        lanes0 = _mm_add_epi64(lanes0, _mm_sad_epu8(a, zero));
        lanes1 = _mm_add_epi64(lanes1, _mm_sad_epu8(b, zero));
    }
    for (; n - i >= 16; i += 16) {
        const __m128i a = load(i);
        store(i, a);
        lanes0 = _mm_add_epi64(lanes0, _mm_sad_epu8(a, zero));
    }
    if (i < n && n >= 16) {
        // The last sixteen bytes again, counting only the r not yet counted
        // (the bytes stored twice are the same).
        static const unsigned char kLast[32] = {0,    0,    0,    0,    0,    0,    0,    0,
                                                0,    0,    0,    0,    0,    0,    0,    0,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        const __m128i a = load(n - 16);
        store(n - 16, a);
        const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLast + (n - i)));
        lanes1 = _mm_add_epi64(lanes1, _mm_sad_epu8(_mm_and_si128(a, keep), zero));
        i = n;
    }
    const __m128i lanes = _mm_add_epi64(lanes0, lanes1);
    unsigned total = unsigned(_mm_cvtsi128_si64(lanes)) +
                     unsigned(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes, lanes)));
    std::memcpy(to + i, from + i, n - i);
    return total + byte_sum(from + i, n - i);
#else
    std::memcpy(to, from, n);
    return byte_sum(from, n);
#endif
}

// Writes v in n digits (n even, leading zeros; "%04u", "%06u" of a v that
// fits), two at a time.
void put_digits(char* out, unsigned v, int n) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    for (int i = n - 2; i >= 0; i -= 2, v /= 100) std::memcpy(out + i, kPairs + 2 * (v % 100), 2);
}

// Frames one packet into out (room for 11 + length bytes): the flag, the
// length in four digits, the data and their sum in six digits. Its size.
int frame_packet(char* out, const char* data, int length, int flag) {
    out[0] = char(flag & 0xFF);
    unsigned sum = length > 0 ? copy_and_sum(out + 5, reinterpret_cast<const unsigned char*>(data),
                                             size_t(length))
                              : 0;
    put_digits(out + 1, unsigned(length), 4);
    char* tail = out + 5 + length;
    put_digits(tail, sum, 6);
    return 11 + length;
}

// A write that failed: the link is failed and the failure logged.
void send_failed() {
    const int error = errno;
    tio_set_link_failed();
    log_printf(3, 4, "", "tio_send_packet() error %d PID=%s WPID=%s (%d)", error, head_pid(),
               head_wpid(), int(getpid()));
}

// What read_number gives besides a value.
constexpr long kNumberUnread = -1;  // a byte could not be read
constexpr long kNumberBad = -2;     // a byte of the field is not a digit

// Reads a decimal field of exactly n digits (the chars read are left in
// chars). The writer always fills the field with "%04d" or "%06d", so any
// other byte (a sign, a blank, "0x") is a damaged field: taking the digits
// in front of it would read "+003" as an empty packet and leave its data to
// break the next one.
long read_number(int n, char* chars) {
    long value = 0;
    bool digits = true;
    // Bytes the reader already holds are taken from it at once (as
    // tio_next_byte would while the link is good and no read alarm is set).
    TioReader& r = tio_reader();
    const unsigned char* held = nullptr;
    if (!tio_link_failed_flag && !read_alarm && r.position >= 0 && r.count - r.position >= n) {
        held = r.buffer + r.position;
        r.position += n;
    }
    for (int i = 0; i < n; ++i) {
        const int c = held ? held[i] : tio_next_byte();
        if (c < 0) {
            chars[i] = '\0';
            return kNumberUnread;
        }
        chars[i] = char(c);
        if (c >= '0' && c <= '9')
            value = value * 10 + (c - '0');
        else
            digits = false;
    }
    chars[n] = '\0';
    return digits ? value : kNumberBad;
}

// Printable form of a damaged field for the log: other bytes as '?'.
const char* printable(char* chars) {
    for (char* p = chars; *p; ++p)
        if (*p < ' ' || *p > '~') *p = '?';
    return chars;
}

// Reads n data bytes of a packet into out, adding them to sum: each byte that
// needs a refill comes through tio_next_byte (so the refill is the one the
// link uses), the bytes already buffered are copied at once. 0, or -1 when a
// byte could not be read.
int read_data(char* out, int n, unsigned* sum) {
    int done = 0;
    while (done < n) {
        const int c = tio_next_byte();
        if (c < 0) return -1;
        out[done++] = char(c);
        *sum += unsigned(c);
        TioReader& r = tio_reader();
        const int take = std::min(n - done, r.count - r.position);
        if (take <= 0) continue;
        *sum += copy_and_sum(out + done, r.buffer + r.position, size_t(take));
        r.position += take;
        done += take;
    }
    return 0;
}

}  // namespace

TioReader& tio_reader() {
    thread_local std::unique_ptr<TioReader> reader = std::make_unique<TioReader>();
    return *reader;
}

void tio_reader_reset() {
    tio_reader().count = 0;
    tio_reader().position = -1;
}

void tio_set_link_failed() {
    tio_link_failed_flag = 1;
    tio_reader_reset();
}

void tio_clear_link_failed() {
    tio_link_failed_flag = 0;
    tio_reader_reset();
}

int tio_send_packet(const char* data, int length, int flag) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "tio_send_packet", "%d %d", length, flag);
    int result = -1;
    if (length < 0 || (length > 0 && !data)) length = 0;
    if (tio_link_failed_flag) {
        result = -1;
    } else if (length > kTioPacketDataMax) {
        // The length and checksum fields cannot describe it: the message
        // writer cuts messages into packets of at most kTioPacketDataMax.
        log_printf(3, 4, "", "tio_send_packet() length %d above %d", length, kTioPacketDataMax);
        tio_set_link_failed();
    } else {
        char packet[5 + kTioPacketDataMax + 6];
        const int total = frame_packet(packet, data, length, flag);
        for (;;) {
            if (write_packet(packet, total) < 0) {
                send_failed();
                result = -1;
                break;
            }
            if (talvik_link_mode != 1) {
                result = total;
                break;
            }
            // Serial link: the peer acknowledges each packet with ACK.
            const int ack = tio_next_byte();
            if (ack == 6) {
                result = total;
                break;
            }
            if (ack < 0) {
                log_printf(3, 3, "", "tio_send_packet(RS232) error %d PID=%s WPID=%s", errno,
                           head_pid(), head_wpid());
                tio_set_link_failed();
                result = -1;
                break;
            }
        }
    }
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "tio_send_packet", "%d", result);
    return result;
}

int tio_send_message(const char* data, int length) {
    if (length <= 0) return 0;
    // The serial link acknowledges packet by packet.
    if (talvik_link_mode == 1) {
        for (int sent = 0; sent < length;) {
            const int n = std::min(length - sent, kTioPacketDataMax);
            if (tio_send_packet(data + sent, n, sent + n >= length ? 1 : 0) < 0) return -1;
            sent += n;
        }
        return 0;
    }
    if (tio_link_failed_flag) return -1;
    // Every packet of the message framed into one buffer and written at once:
    // the same bytes as packet by packet, in one system call.
    const int packets = (length + kTioPacketDataMax - 1) / kTioPacketDataMax;
    thread_local std::vector<char> frames;
    frames.resize(size_t(length) + size_t(packets) * 11);
    int at = 0;
    for (int sent = 0; sent < length;) {
        const int n = std::min(length - sent, kTioPacketDataMax);
        at += frame_packet(frames.data() + at, data + sent, n, sent + n >= length ? 1 : 0);
        sent += n;
    }
    if (write_packet(frames.data(), at) < 0) {
        send_failed();
        return -1;
    }
    return 0;
}

int tio_recv_packet(char* buffer, int size, int* last) {
    if (diagnostic_label_enabled("function_start")) log_printf(1, 1, "tio_recv_packet", "%d", size);
    int result = -1;
    const char* failure = nullptr;
    char chars[8];
    unsigned sum = 0;
    long length = 0;
    int stored = 0;
    if (tio_link_failed_flag) goto done;
    {
        const int flag = tio_next_byte();
        if (flag < 0) {
            failure = "header";
            goto failed;
        }
        if (last) *last = flag & 1;
    }
    length = read_number(4, chars);
    if (length == kNumberBad) {
        log_printf(3, 5, "", "tio_recv_packet() length ERROR, '%s' %s PID=%s WPID=%s",
                   printable(chars), head_node(), head_pid(), head_wpid());
        tio_set_link_failed();
        goto done;
    }
    if (length < 0) {
        failure = "length";
        goto failed;
    }
    stored = int(length < size ? length : (size > 0 ? size : 0));
    if (read_data(buffer, stored, &sum) < 0) {
        failure = "data";
        goto failed;
    }
    {
        const long checksum = read_number(6, chars);
        if (checksum == kNumberUnread) {
            failure = "checksum";
            goto failed;
        }
        if (checksum == kNumberBad || unsigned(checksum) != sum || stored != length) {
            log_printf(3, 5, "", "tio_recv_packet() checksum ERROR, '%s' %d %s PID=%s WPID=%s",
                       printable(chars), int(sum), head_node(), head_pid(), head_wpid());
            tio_set_link_failed();
            goto done;
        }
    }
    result = stored;
    goto done;
failed:
    log_printf(3, 3, "", "tio_recv_packet() %s error %d PID=%s WPID=%s", failure, errno, head_pid(),
               head_wpid());
    tio_set_link_failed();
done:
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "tio_recv_packet", "%d", result);
    return result;
}

int _tio_read(unsigned char* out) {
    if (tio_link_failed_flag) return -1;
    TioReader& r = tio_reader();
    if (read_alarm) {
        log_printf(3, 4, "", "_tio_read recv_data_from_port_alarm ret=%d error=%d PID=%s WPID=%s",
                   0, errno, head_pid(), head_wpid());
        tio_set_link_failed();
        return -1;
    }
    if (r.position < 0 || r.position >= r.count) {
        int n;
        do {
            n = ClientSockRecv(head_socket(), reinterpret_cast<char*>(r.buffer), kTioReadBufferSize,
                               talvik_recv_timeout);
            if (tio_socket_debug_enabled()) log_printf(3, 1, "", "ClientSockRecv %d", n);
        } while (n == 0);
        if (n < 0) {
            log_printf(3, 3, "", "_tio_read() error %d PID=%s WPID=%s", errno, head_pid(),
                       head_wpid());
            tio_set_link_failed();
            return -1;
        }
        r.count = n;
        r.position = 0;
    }
    if (out) *out = r.buffer[r.position];
    ++r.position;
    return 0;
}

int tio_next_byte() {
    if (head_socket() < 0) {
        // A server session: its connection is its standard input.
        if (tio_link_failed_flag) return -1;
        TioReader& r = tio_reader();
        if (r.position < 0 || r.position >= r.count) {
            ssize_t n;
            do {
                n = read(tio_stdin_fd, r.buffer, kTioReadBufferSize);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) return -1;
            r.count = int(n);
            r.position = 0;
        }
        return r.buffer[r.position++];
    }
    unsigned char byte = 0;
    return _tio_read(&byte) < 0 ? -1 : byte;
}

// A wait of the thread that runs the link: it takes the thread's stop with it
// (banner_waits.h), and poll serves any descriptor number, where select would
// write past its set for one above FD_SETSIZE.
int tio_wait_for_input(int handle, int seconds) {
    if (handle < 0) return -1;
    const int64_t limit = seconds < 0 ? platform::kWaitForever : int64_t(seconds) * 1000;
    const int r = banner_wait_ready(handle, platform::WaitOn::readable, limit);
    if (r == kWaitStopped) return -1;
    if (r < 0) {
        log_printf(3, 3, "", "tio_wait_for_input() select error %d return was %d timeout=%d.",
                   errno, r, seconds);
        return r;
    }
    if (r > 0) {
        int waiting = 0;
        if (ioctl(handle, FIONREAD, &waiting) == 0 && waiting == 0) {
            log_printf(3, 3, "",
                       "tio_wait_for_input() detected error %d return was %d timeout=%d (perhaps "
                       "peer closed socket).",
                       errno, r, seconds);
            return -1;
        }
    }
    return r;
}
