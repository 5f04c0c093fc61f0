// Serial ports and the port read/write layer (see serial.h).
//
// Divisions, in order: the open-port table; the speed and mode tables and the
// parser of mode texts; modem lines and the write time-out; open, configure,
// handshake, write, read and close of a port; the device-level read that
// picks the serial port or the socket.
//
// Rule: the port table has no lock: the ports are worked from one thread, the
// banner thread. A write to any port, COM1 to COM8, that must wait for room
// polls the port's own descriptor together with the stop request, so a stop
// is never held up by a port; only COM1 and COM2 also carry banner events
// (4 to 7), which a write resets for whoever else waits on them.
#include "foundation/serial.h"
#include "foundation/serial_mode.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "foundation/banner_events.h"
#include "foundation/banner_waits.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/port_services.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "platform/wait.h"

int port_send_quiet = 0;
int port_send_alarm_expired = 0;

namespace {

constexpr int kPorts = 8;

struct Port {
    int fd = -1;
    int baud = 0;
    platform::Handle write_event = platform::kNoHandle;
    platform::Handle read_event = platform::kNoHandle;
};

std::array<Port, kPorts> g_ports;

// The link's starting send time-out (60 waits of 2 seconds): how long the rest
// of a packet may wait for the link to take it.
constexpr int kLinkStallMs = 60 * 2000;
// The same for a device socket.
constexpr int kDeviceStallMs = 10000;

// Whether the other end of a device's connection has closed it (a terminal
// server that dropped the line): bytes written now would be taken by the
// system and lost, reported as sent. The write fails instead, as the next
// one would, so the driver closes the port and the node opens it again.
bool device_peer_closed(int socket) {
    pollfd p{socket, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

struct Speed {
    int baud;
    speed_t code;
};
constexpr Speed kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};

bool speed_code(int baud, speed_t* code) {
    for (const Speed& s : kSpeeds)
        if (s.baud == baud) {
            *code = s.code;
            return true;
        }
    return false;
}

// The line settings of a mode definition ("baud=9600 parity=E data=7 stop=2").
struct Mode {
    int baud = -1;
    char parity = 0;
    int data = -1;
    int stop = -1;
};

bool parse_mode(const wchar_t* text, Mode* mode) {
    if (!text) return false;
    std::string s;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p > 127) return false;
        s += char(std::tolower(int(*p)));
    }
    size_t i = 0;
    bool any = false;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i >= s.size()) break;
        const size_t eq = s.find('=', i);
        if (eq == std::string::npos) return false;
        size_t end = s.find_first_of(" \t", eq);
        if (end == std::string::npos) end = s.size();
        const std::string key = s.substr(i, eq - i), value = s.substr(eq + 1, end - eq - 1);
        i = end;
        if (value.empty()) return false;
        char* stop = nullptr;
        if (key == "baud") {
            long v = std::strtol(value.c_str(), &stop, 10);
            if (*stop || v <= 0) return false;
            mode->baud = int(v);
        } else if (key == "parity") {
            if (value.size() != 1 || !std::strchr("neoms", value[0])) return false;
            mode->parity = value[0];
        } else if (key == "data") {
            long v = std::strtol(value.c_str(), &stop, 10);
            if (*stop || v < 5 || v > 8) return false;
            mode->data = int(v);
        } else if (key == "stop") {
            if (value == "1")
                mode->stop = 1;
            else if (value == "1.5" || value == "2")
                mode->stop = 2;
            else
                return false;
        } else if (key == "to" || key == "xon" || key == "odsr" || key == "octs" || key == "dtr" ||
                   key == "rts" || key == "idsr") {
            // Flow-control words of the definition: the settings below replace them.
        } else {
            return false;
        }
        any = true;
    }
    return any;
}

int baud_of(const termios& t) {
    const speed_t code = cfgetospeed(&t);
    for (const Speed& s : kSpeeds)
        if (s.code == code) return s.baud;
    return 0;
}

void set_modem_lines(int fd, int lines, bool on) {
    // Pseudo terminals have no modem lines; that is no failure of the port.
    ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &lines);
}

// What happens when a write is not finished in time.
int write_timed_out(int index, int fd) {
    tcflush(fd, TCOFLUSH);
    tcflow(fd, TCOON);
    log_printf(3, 0, "", "commport timeout waiting for write notification");
    port_report_warning(index, 0);
    if (g_ports[index].write_event != platform::kNoHandle)
        platform::event_reset(g_ports[index].write_event);
    return -1;
}

// A pseudo terminal (a Unix98 pty's port side) rather than a serial line.
bool pseudo_terminal(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

void trace_return(const char* function, int result) {
    if (diagnostic_label_enabled("function_return")) log_printf(4, 0, function, "%d", result);
}

}  // namespace

bool serial_apply_mode(const wchar_t* mode_text, termios* t, int* baud) {
    Mode mode;
    speed_t speed = 0;
    if (!parse_mode(mode_text, &mode) || (mode.baud >= 0 && !speed_code(mode.baud, &speed))) {
        return false;
    }
    // Binary, no echo or line editing, no software or hardware output flow control.
    t->c_iflag &=
        ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t->c_oflag &= ~OPOST;
    t->c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t->c_cflag &= ~CRTSCTS;
    t->c_cflag |= CLOCAL | CREAD;
    if (mode.baud >= 0) {
        cfsetispeed(t, speed);
        cfsetospeed(t, speed);
    }
    if (mode.data >= 0) {
        t->c_cflag &= ~CSIZE;
        t->c_cflag |= mode.data == 5 ? CS5 : mode.data == 6 ? CS6 : mode.data == 7 ? CS7 : CS8;
    }
    if (mode.parity) {
        t->c_cflag &= ~(PARENB | PARODD | CMSPAR);
        switch (mode.parity) {
            case 'e':
                t->c_cflag |= PARENB;
                break;
            case 'o':
                t->c_cflag |= PARENB | PARODD;
                break;
            case 'm':
                t->c_cflag |= PARENB | PARODD | CMSPAR;
                break;
            case 's':
                t->c_cflag |= PARENB | CMSPAR;
                break;
            default:
                break;
        }
    }
    if (mode.stop == 2)
        t->c_cflag |= CSTOPB;
    else if (mode.stop == 1)
        t->c_cflag &= ~CSTOPB;
    // A read returns at once with what is queued.
    t->c_cc[VMIN] = 0;
    t->c_cc[VTIME] = 0;
    if (baud) *baud = mode.baud >= 0 ? mode.baud : baud_of(*t);
    return true;
}

std::string serial_mode_not_taken(const termios& asked, const termios& got, bool framing) {
    std::string missing;
    const auto lacks = [&missing](const char* word) {
        if (!missing.empty()) missing += ' ';
        missing += word;
    };
    if (cfgetospeed(&asked) != cfgetospeed(&got) || cfgetispeed(&asked) != cfgetispeed(&got))
        lacks("baud");
    if (framing && (asked.c_cflag & CSIZE) != (got.c_cflag & CSIZE)) lacks("data");
    if (framing && (asked.c_cflag & (PARENB | PARODD | CMSPAR)) !=
                       (got.c_cflag & (PARENB | PARODD | CMSPAR)))
        lacks("parity");
    if ((asked.c_cflag & CSTOPB) != (got.c_cflag & CSTOPB)) lacks("stop");
    // Binary mode: a line left editing, echoing or translating its bytes
    // garbles them as surely as a wrong speed.
    const tcflag_t in = IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP;
    const tcflag_t local = ICANON | ECHO | ISIG | IEXTEN;
    if ((asked.c_iflag & in) != (got.c_iflag & in) || (asked.c_oflag & OPOST) != (got.c_oflag & OPOST) ||
        (asked.c_lflag & local) != (got.c_lflag & local))
        lacks("binary");
    return missing;
}

int commport_index(int handle) {
    if (handle < 0) return -1;
    for (int i = 0; i < kPorts; ++i)
        if (g_ports[i].fd == handle) return i;
    return -1;
}

std::string commport_device_path(int index) {
    char key[32];
    std::snprintf(key, sizeof key, "COM%d_DEVICE", index + 1);
    char path[256];
    std::snprintf(path, sizeof path, "/dev/ttyS%d", index);
    config_get_key(nullptr, key, path, sizeof path);
    return path;
}

int commport_open(int index, char* name_output) {
    if (name_output) {
        char name[16];
        std::snprintf(name, sizeof name, "COM%d", index + 1);
        string_copy_max(name_output, name, 8);
    }
    if (index < 0 || index >= kPorts) {
        port_report_error(index, 0);
        return -1;
    }
    const std::string path = commport_device_path(index);
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        port_report_error(index, errno);
        return -1;
    }
    // Exclusive, as the port is everywhere else: no second opener, here or in another process.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno == EWOULDBLOCK ? EBUSY : errno;
        close(fd);
        port_report_error(index, err);
        return -1;
    }
    termios t{};
    if (tcgetattr(fd, &t) != 0) {  // not a serial line
        close(fd);
        return -1;
    }
    ioctl(fd, TIOCEXCL);
    g_ports[index] = Port{};
    g_ports[index].fd = fd;
    g_ports[index].baud = baud_of(t);
    return fd;
}

int commport_configure(int handle, const wchar_t* mode_text) {
    const int index = commport_index(handle);
    if (index < 0) return 0;
    termios t{};
    if (tcgetattr(handle, &t) != 0) return 0;
    int baud = 0;
    if (!serial_apply_mode(mode_text, &t, &baud)) {
        port_report_error(index, EINVAL);
        return 0;
    }
    // The set's own answer tells little: it succeeds when the driver took
    // any of the settings, and some systems refuse a pseudo terminal's set
    // that asks for a framing it keeps none of, after taking the rest. The
    // line is judged below by what it holds.
    tcsetattr(handle, TCSANOW, &t);
    set_modem_lines(handle, TIOCM_DTR | TIOCM_RTS, false);
    tcflush(handle, TCIOFLUSH);

    termios now{};
    const bool read_back = tcgetattr(handle, &now) == 0;
    g_ports[index].baud = read_back ? baud_of(now) : baud;
    if (index < 2) {
        g_ports[index].write_event = GetBannerEvent(4 + 2 * index);
        g_ports[index].read_event = GetBannerEvent(5 + 2 * index);
    }
    // A line that left a setting out stays open with what it took, and the
    // failure is reported: its device would read every byte wrongly while
    // the port was said to be set. A pseudo terminal passes bytes as they
    // are and keeps no character size or parity: only its speed and stop
    // bits count.
    if (!read_back) return 0;
    const std::string missing = serial_mode_not_taken(t, now, !pseudo_terminal(handle));
    if (!missing.empty()) {
        log_printf(3, 0, "", "commport_configure COM%d did not take %s", index + 1, missing.c_str());
        port_report_error(index, EINVAL);
        return 0;
    }
    return 1;
}

int commport_set_handshake(int handle) {
    if (handle < 0) return 0;
    termios t{};
    if (tcgetattr(handle, &t) != 0) return 0;
    // DTR and RTS tell the device that we take data; the line offers no
    // input-only hardware flow control, and output flow control stays off.
    t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (tcsetattr(handle, TCSANOW, &t) != 0) return 0;
    set_modem_lines(handle, TIOCM_DTR | TIOCM_RTS, true);
    return 1;
}

int commport_write(int handle, const char* data, int n) {
    const int index = commport_index(handle);
    if (index < 0 || n < 0 || (!data && n > 0)) return -1;
    Port& port = g_ports[index];

    const int baud = port.baud;
    const int64_t allowance = baud > 7 ? int64_t(n) * 1000 / (baud / 8) : 0;
    const int64_t deadline = platform::clock_monotonic_ms() + allowance + 1000;

    int done = 0;
    for (;;) {
        while (done < n) {
            const ssize_t w = write(handle, data + done, size_t(n - done));
            if (w > 0) {
                done += int(w);
            } else if (w < 0 && errno == EINTR) {
                continue;
            } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            } else {
                return -1;
            }
        }
        if (done == n) {
            if (port.write_event != platform::kNoHandle) platform::event_reset(port.write_event);
            return 0;
        }
        // The output queue is full: wait for room, the stop request or the end of the allowance.
        const int r = banner_wait_ready(handle, platform::WaitOn::writable,
                                        platform::clock_remaining_ms(deadline));
        if (r == kWaitStopped) return -1;
        if (r != 1) return write_timed_out(index, handle);
    }
}

int commport_read(int handle, char* buffer, int n) {
    const int index = commport_index(handle);
    if (index < 0 || !buffer || n <= 0) return 0;
    int queued = 0;
    if (ioctl(handle, FIONREAD, &queued) != 0) return 0;
    if (queued == 0) {
        // The count leaves out bytes the line has taken in but not yet
        // handed to its reader (the kernel passes them on a moment later);
        // asking for input readiness hands them over first. Without it a
        // reader that empties the line before a question takes an answer
        // still on its way for the answer to that question.
        pollfd ready{handle, POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0 || ioctl(handle, FIONREAD, &queued) != 0) return 0;
    }
    if (queued < n) n = queued;
    if (n <= 0) return 0;
    ssize_t r;
    do {
        r = read(handle, buffer, size_t(n));
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        if (errno != EAGAIN) tcflush(handle, TCIFLUSH);
        return 0;
    }
    if (g_ports[index].read_event != platform::kNoHandle)
        platform::event_reset(g_ports[index].read_event);
    return int(r);
}

int commport_close(int handle) {
    if (handle < 0) return 0;
    const int index = commport_index(handle);
    if (index >= 0) g_ports[index] = Port{};
    return close(handle) == 0 ? 0 : -1;
}

int SendDataToPort(_hardware* device, int descriptor, int port_number, const char* data, int length,
                   int mode) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "SendDataToPort", "%d %d", descriptor, port_number);
    int result = 0;
    if (descriptor < 0 || port_link_failed()) {
        result = -1;
    } else if (mode != 2) {
        if (device && string_has_text(port_device_ip_address(device), 16)) {
            int sent = 0;
            if (device_peer_closed(descriptor)) {
                errno = ECONNRESET;
                result = -1;
            } else {
                result = socket_send_all(descriptor, data, length, kDeviceStallMs,
                                         banner_wait_stop_event(), &sent) == 0
                             ? length
                             : -1;
            }
            if (result < 0 && errno == ECANCELED) banner_stop_came();
        } else {
            result = commport_write(descriptor, data, length);
            if (result < 0) port_device_write_failed(device);
        }
    } else if (length < 1) {
        result = 0;
    } else {
        // The server link: the whole packet goes, waiting while the link is full.
        int sent = 0;
        int error = 0;
        int64_t last_progress = platform::clock_monotonic_ms();
        while (sent < length) {
            errno = 0;
            const int r = port_link_send(descriptor, data + sent, length - sent);
            if (port_link_socket_debug()) log_printf(3, 0, "", "ClientSockSend %d", r);
            if (r > 0) {
                sent += r;
                last_progress = platform::clock_monotonic_ms();
                continue;
            }
            if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                error = errno ? errno : EIO;
                break;
            }
            const int w =
                banner_wait_ready(descriptor, platform::WaitOn::writable,
                                  platform::clock_remaining_ms(last_progress + kLinkStallMs));
            if (w == kWaitStopped) {
                error = ECANCELED;
                break;
            }
            if (w != 1) {
                error = w == 0 ? 0 : (errno ? errno : EIO);
                break;
            }
        }
        if (sent == length) {
            result = 0;
        } else if (error == 0 || sent > 0) {
            log_printf(3, 0, "", "SendDataToPort %s comm: %d full, sent %d out of %d",
                       port_device_report(device), port_number, sent, length);
            result = -1;
        } else if (port_send_alarm_expired) {
            log_printf(3, 0, "", "SendDataToPort() alarm expired. %s", port_device_report(device));
            result = -1;
        } else {
            result = -error;
            if (!port_send_quiet) {
                const char* pid = "";
                const char* wpid = "";
                if (port_link_pid_texts(&pid, &wpid))
                    log_printf(3, 0, "",
                               "Error %d '%s' in SendDataToPort() %s port=%d PID=%s WPID=%s (%d)",
                               error, "", port_device_report(device), port_number, pid, wpid,
                               int(getpid()));
                else
                    log_printf(3, 0, "", "Error %d '%s' in SendDataToPort() %s port=%d (%d)", error,
                               "", port_device_report(device), port_number, int(getpid()));
            }
        }
    }
    trace_return("SendDataToPort", result);
    return result;
}

int ReadDataFromPort(_hardware* device, char* buffer, int length) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "ReadDataFromPort", "length=%d", length);
    int result;
    const int handle = port_device_handle(device);
    if (!device || handle < 0) {
        result = -1;
    } else if (string_has_text(port_device_ip_address(device), 16)) {
        const int ready = port_link_bytes_ready(device, handle);
        if (ready < 0) {
            result = -1;
        } else if (ready == 0 || !buffer || length <= 0) {
            result = 0;
        } else {
            ssize_t n;
            do {
                n = recv(handle, buffer, size_t(length), MSG_DONTWAIT);
            } while (n < 0 && errno == EINTR);
            result = n < 0 ? ((errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1) : int(n);
        }
    } else {
        result = commport_read(handle, buffer, length);
    }
    trace_return("ReadDataFromPort", result);
    return result;
}
