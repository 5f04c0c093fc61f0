// The device reply reader (see device_reply.h).
#include "engine/hardware/device_reply.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "database/link/packet.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/banner_waits.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/serial.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/timeouts.h"
#include "platform/wait.h"

namespace {

// The global time-out counts whole dtsec seconds; waking this often between
// bytes finds its expiry within a fifth of a second and costs nothing worth
// measuring while a device is silent.
constexpr int kSliceMs = 200;

struct Options {
    bool read = false;
    int verbose = 0;
    bool drop_nul = false;
};
Options g_options;
int g_every_offset = 0;

const Options& options() {
    if (!g_options.read) {
        g_options.verbose = config_get_int(nullptr, "HARDWARE_WAIT_FOR_VERBOSE_LOGGING", 0);
        g_options.drop_nul =
            SystemFileSize("/etc/tollgar/use_pelmod_wait_for_translate_null", nullptr) > 0;
        g_options.read = true;
    }
    return g_options;
}

enum class Step { byte, nothing, end, failed };

bool is_socket(const _hardware* device) {
    return device && string_has_text(device->ip_address, int(sizeof device->ip_address));
}

enum class Port { ready, quiet, failed };

// Waits for the port or the stop request, at most one slice: ready, quiet
// (the slice passed) or failed (a bad handle).
Port wait_port(int handle) {
    const int r = banner_wait_ready(handle, platform::WaitOn::readable, kSliceMs);
    if (r == 1) return Port::ready;
    return r == 0 ? Port::quiet : Port::failed;
}

// Reads at most one byte of a port that the wait found readable. A readable
// port that gives no byte was closed by its peer or failed: both end the
// exchange as a read failure, instead of waking the wait again and again.
Step read_one(int handle, _hardware* device, char* byte, int* waiting) {
    const bool socket = is_socket(device);
    if (socket) {
        const int n = port_bytes_ready(device, handle);
        if (n < 0) return Step::end;
        *waiting = n;
    } else if (commport_index(handle) >= 0 && commport_read(handle, byte, 1) == 1) {
        return Step::byte;
    }
    ssize_t r;
    do {
        r = socket ? ::recv(handle, byte, 1, MSG_DONTWAIT) : ::read(handle, byte, 1);
    } while (r < 0 && errno == EINTR);
    if (r == 1) return Step::byte;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Step::nothing;
    if (r == 0) errno = ECONNRESET;
    return Step::failed;
}

// Whether the expected text is in the reply: in every-offset mode also in the
// text behind each NUL byte the reply holds.
bool expected_seen(const char* buffer, int count, const char* expected) {
    if (std::strstr(buffer, expected)) return true;
    if (!g_every_offset) return false;
    for (int i = 1; i < count; ++i)
        if (buffer[i - 1] == 0 && std::strstr(buffer + i, expected)) return true;
    return false;
}

bool stop_seen(const char* buffer, const char* stop) {
    return stop && *stop && std::strstr(buffer, stop);
}

void trace_return(const char* name, int result) {
    if (diagnostic_label_enabled("function_return")) log_printf(4, 0, name, "%d", result);
}

}  // namespace

void HardwareWaitForEveryOffset(int on) {
    g_every_offset = on ? 1 : 0;
}

void hardware_wait_for_reset_options() {
    g_options = Options{};
}

int HardwareWaitFor(int handle, _hardware* device, const char* expected, const char* stop1,
                    const char* stop2, char* buffer, int size, int seconds) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "HardwareWaitFor", "fd=%d", handle);
    const Options& o = options();
    if (!buffer || size < 1) {
        trace_return("HardwareWaitFor", 0);
        return 0;
    }
    buffer[0] = 0;
    int result = 0;
    int count = 0;
    if (handle >= 0 && expected) {
        TimeoutSetTimeout(seconds);
        // The bound is tested before every read, so a buffer of one byte
        // reads nothing and the reply never runs past the buffer.
        while (count < size - 1 && result == 0 && TimeoutCheckTimeout(handle) == 0) {
            const Port port = wait_port(handle);
            if (port == Port::quiet) continue;
            char byte = 0;
            int waiting = 0;
            const Step step =
                port == Port::failed ? Step::failed : read_one(handle, device, &byte, &waiting);
            if (step == Step::end) break;
            if (step == Step::failed) {
                log_printf(3, 1, "", "HardwareWaitFor error %s", HardwareErrnoText(device));
                result = -1;
                break;
            }
            if (step == Step::nothing || (byte == 0 && o.drop_nul)) continue;
            buffer[count++] = byte;
            buffer[count] = 0;
            TimeoutRestartTimeout();  // the time-out measures silence
            if (o.verbose)
                log_printf(3, 1, "", "HardwareWaitFor() ret_amount=%d i=%d status=%d buf='%s'",
                           waiting, count, 1, buffer);
            if (expected_seen(buffer, count, expected)) result = 1;
            if (stop_seen(buffer, stop1) || stop_seen(buffer, stop2)) break;
        }
    }
    trace_return("HardwareWaitFor", result);
    return result;
}

int HardwareWaitUpTo(int handle, char* buffer, int size, int, int seconds) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "HardwareWaitUpTo", "fd=%d", handle);
    if (buffer && size > 0) buffer[0] = 0;
    if (handle < 0 || !buffer || size < 1) {
        trace_return("HardwareWaitUpTo", 0);
        return 0;
    }
    int count = 0;
    TimeoutSetTimeout(seconds);
    while (count < size && TimeoutCheckTimeout(handle) == 0) {
        const Port port = wait_port(handle);
        if (port == Port::quiet) continue;
        char byte = 0;
        int waiting = 0;
        const Step step =
            port == Port::failed ? Step::failed : read_one(handle, nullptr, &byte, &waiting);
        if (step == Step::failed) {
            log_printf(3, 1, "", "HardwareWaitUpTo error %d", errno);
            trace_return("HardwareWaitUpTo", -1);
            return -1;
        }
        if (step != Step::byte) continue;
        buffer[count++] = byte;
        TimeoutRestartTimeout();
    }
    if (count < size) buffer[count] = 0;
    trace_return("HardwareWaitUpTo", count);
    return count;
}
