// The display command layer of a media-player node (see display_control.h).
//
// Every sender runs one exchange: take the display port lock, choose the
// transport (IR blaster address, else the USE_IRBLAST keys, else a temporary
// serial port of the maker's kind), write, wait for the reply, close and
// release. The makers differ only in the rows of the sender table and in the
// few framing rules (NEC, Samsung, Sony) written out below.
//
// The port lock is created exclusively and holds the owner's process id; a
// lock left by a process that no longer exists is taken over, a live holder
// keeps it, and a mutex keeps the threads of this process to one exchange.
//
// Divisions:
//   the settings of the makers (debug switches, IR blaster address, set ids),
//     the temporary serial line, the port lock and the sender table with its one
//     exchange;
//   the framing rules of NEC, Samsung and LG and the CEC scan filter
//     (namespace display);
//   the port lock file (tgirblast_block_port) and the IR blaster address;
//   the senders: LG, NEC, the touch panels, Sony and AVer;
//   the probes, one per maker;
//   the model tests;
//   Promethean: its model test, settings, sender and probe;
//   CEC: the cec-client run, its sender and probe.
#include "drivers/media/display_control.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/hardware/device_reply.h"
#include "engine/ports/device_ports.h"
#include "foundation/banner_waits.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/sockets.h"
#include "foundation/system.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

// Debug switches, one per maker.
enum Maker {
    kNEC, kSunBright, kSharp, kLG, kSony, kSamsung, kCEC, kClearTouch, kNewline, kClevertouch,
    kClevertouchImpact, kViewsonic, kSmartboard, kEpson, kPromethean, kPelco, kAVer, kPlanar,
    kMakers
};
int g_debug[kMakers] = {};

char g_blaster_address[16] = "";
char g_blaster_port[16] = "";
int g_aver_variant = 0;
int g_lg_set_id = 1;
bool g_samsung_single = true;
int g_samsung_id = 1;
int g_samsung_mdc = -1;
long g_samsung_multiple = -1;
int g_cec_batch = -1;
int g_promethean_baud = -1;
int g_promethean_set = -1;

const char* const kPrometheanSets[4] = {"Promethean Commands 2", "Promethean Commands 4",
                                        "Promethean Commands 5",
                                        "Promethean Promethean Commands 6"};

// cec-client ends by itself after one command ("-s"); one that hangs is ended.
constexpr int kCecSeconds = 15;
constexpr size_t kCecOutputMax = 64 * 1024;

std::mutex g_lock_mutex;

bool debug(Maker m) { return g_debug[m] != 0; }

bool lock_debug() {
    for (Maker m : {kLG, kSony, kSharp, kSamsung, kEpson, kSmartboard, kViewsonic})
        if (debug(m)) return true;
    return false;
}

bool flag_file(const char* path) { return SystemFileSize(nullptr, path) >= 0; }

// A text with something other than blanks, CR and LF.
bool has_text(const char* s) {
    for (; *s; ++s)
        if (*s != ' ' && *s != '\r' && *s != '\n') return true;
    return false;
}

// An open line to the display: a TCP socket or a serial descriptor.
struct Line {
    int fd = -1;
    bool socket = false;
};

Line open_line(int com0_kind, int baud) {
    Line line;
    if (has_text(g_blaster_address) && has_text(g_blaster_port)) {
        line.socket = true;
        line.fd = SystemSocketConnect(nullptr, g_blaster_address, g_blaster_port, 5);
        return line;
    }
    char ip[64] = "", port[16] = "";
    const bool have_ip = config_get_key(nullptr, "USE_IRBLAST_IP", ip, int(sizeof ip)) == 0;
    const bool have_port = config_get_key(nullptr, "USE_IRBLAST_PORT", port, int(sizeof port)) == 0;
    if (have_ip && have_port) {
        line.socket = true;
        line.fd = SystemSocketConnect(nullptr, ip, port, 5);
        return line;
    }
    // The flag file moves the display to the second serial port (ttyS1) and
    // its maker's COM1 kind.
    const bool second = flag_file("/etc/tollgar/use_lcd_ttyS1");
    line.fd = BannerOpenTemporaryPort(second ? com0_kind + 1 : com0_kind, second ? 1 : 0, baud, 0);
    return line;
}

void close_line(Line& line) {
    if (line.fd < 0) return;
    if (line.socket)
        SystemSocketClose(line.fd);
    else
        ::close(line.fd);
    line.fd = -1;
}

bool write_line(const Line& line, const void* data, int count) {
    if (line.socket) return SystemSocketWrite(line.fd, static_cast<const char*>(data), count) == 0;
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(line.fd, p, size_t(count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= int(n);
    }
    return true;
}

void set_reply(char* reply, int size, const char* text) {
    if (size > 0) std::snprintf(reply, size_t(size), "%s", text);
}

// Holds the port lock for one exchange and releases it on every way out.
struct PortLock {
    PortLock() { tgirblast_block_port("LCK.ttyS0", 2); }
    ~PortLock() { tgirblast_block_port("LCK.ttyS0", 3); }
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;
};

// One row per maker of the common exchange.
struct SenderRow {
    const char* name;
    Maker maker;
    int com0_kind;
    int baud;
    const char* expected;  // the text that ends the reply
    const char* error;     // the maker's error reply (nullptr: not checked)
    const char* success;   // a reply holding it gives 1 (nullptr: the wait's result)
    bool err_reply;        // "ERR" into the reply on an open or write failure
    bool every_offset;
};

const SenderRow kEpsonRow = {"EpsonSendCommand", kEpson, 353, 9600, "\r", "ERR", nullptr, false, false};
const SenderRow kLGRow = {"LGSendCommand", kLG, 341, 9600, "x", nullptr, nullptr, false, false};
const SenderRow kNECRow = {"NECSendCommand", kNEC, 343, 9600, "\x03", nullptr, nullptr, false, false};
const SenderRow kPelcoRow = {"PelcoSendCommand", kPelco, 369, 9600, "\r", "ERR", "is#", false, false};
const SenderRow kSharpRow = {"SharpSendCommand", kSharp, 351, 9600, "\r", "ERR", "OK", false, false};
const SenderRow kSmartRow = {"Smartboard6000SendCommand", kSmartboard, 363, 19200, "\r", "invalid",
                             nullptr, false, false};
const SenderRow kSunRow = {"SunBrightSendCommand", kSunBright, 367, 9600, "\r", "ERR", "OK", false,
                           false};
const SenderRow kViewRow = {"ViewsonicSendCommand", kViewsonic, 377, 9600, "\r", "ERR", nullptr,
                            false, false};
const SenderRow kClearRow = {"ClearTouchSendCommand", kClevertouch, 357, 9600, "\r", nullptr,
                             nullptr, true, false};
const SenderRow kCleverRow = {"ClevertouchSendCommand", kClevertouch, 359, 9600, "\xff", nullptr,
                              nullptr, true, true};
const SenderRow kImpactRow = {"ClevertouchImpactSendCommand", kClevertouchImpact, 361, 9600, "\n",
                              nullptr, nullptr, true, false};
const SenderRow kNewlineRow = {"NewlineInteractiveSendCommand", kNewline, 373, 19200, "\xcf",
                               nullptr, nullptr, true, true};

// Steps after the lock: open, write, wait. `no_read` skips the wait (-1).
int exchange(const SenderRow& row, const void* data, int count, char* reply, int size,
             bool text, int baud, bool no_read = false) {
    Line line = open_line(row.com0_kind, baud);
    if (debug(row.maker) && text) std::printf("%s\n", static_cast<const char*>(data));
    if (line.fd < 0) {
        const int error = errno;
        log_printf(3, 1, "", "%s() open error %d", row.name, error);
        // The Newline Interactive sender also says so on standard output.
        if (row.maker == kNewline) std::printf("%s() open error %d\n", row.name, error);
        errno = error;
        if (row.err_reply) set_reply(reply, size, "ERR");
        return -1;
    }
    if (!write_line(line, data, count)) {
        log_printf(3, 1, "", "%s() write error %d", row.name, errno);
        if (row.err_reply) set_reply(reply, size, "ERR");
        close_line(line);
        return -1;
    }
    if (no_read) {
        close_line(line);
        return -1;
    }
    if (row.every_offset) HardwareWaitForEveryOffset(1);
    int r = HardwareWaitFor(line.fd, nullptr, row.expected, nullptr, nullptr, reply, size, 1);
    if (row.every_offset) HardwareWaitForEveryOffset(0);
    if (row.error) {
        if (r <= 0)
            log_printf(3, 1, "", "%s() read error %d", row.name, errno);
        else if (std::strstr(reply, row.error))
            log_printf(3, 2, "", "%s() error returned '%s' from command %s", row.name, reply,
                       text ? static_cast<const char*>(data) : "");
    }
    if (row.success && std::strstr(reply, row.success)) r = 1;
    if (debug(row.maker)) std::printf("Return: errno=%d ret=%d str=%s\n", errno, r, reply);
    close_line(line);
    return r;
}

int send_text(const SenderRow& row, const char* command, char* reply, int size) {
    set_reply(reply, size, "");
    PortLock lock;
    return exchange(row, command, int(std::strlen(command)), reply, size, true, row.baud);
}

// How a byte sender shows its command and reply with its switch on.
enum class Dump {
    hex,      // each command byte "%02x "
    text,     // the command as a text
    hex_both, // as hex, and after the reply as many reply bytes, "%02x "
    indexed,  // as a text, and after the reply "%2d %02x" per byte
};

int send_bytes(const SenderRow& row, Dump dump, const unsigned char* bytes, int count, char* reply,
               int size, int baud) {
    set_reply(reply, size, "");
    PortLock lock;
    const bool dbg = debug(row.maker);
    if (dbg && (dump == Dump::text || dump == Dump::indexed)) {
        std::printf("%.*s\n", count, reinterpret_cast<const char*>(bytes));
    } else if (dbg) {
        for (int i = 0; i < count; ++i) std::printf("%02x ", bytes[i]);
        std::printf("\n");
    }
    const int r = exchange(row, bytes, count, reply, size, false, baud);
    if (dbg && dump == Dump::hex_both) {
        for (int i = 0; i < count && i < size; ++i)
            std::printf("%02x ", static_cast<unsigned char>(reply[i]));
        std::printf("\n");
    }
    if (dbg && dump == Dump::indexed)
        for (int i = 0; i < count && i < size; ++i)
            std::printf("%2d %02x\n", i, static_cast<unsigned char>(reply[i]));
    return r;
}

bool holds(const char* reply, const char* word) { return std::strstr(reply, word) != nullptr; }

// Runs a probe with logging off, so that a missing display leaves no lines.
template <typename F>
int quietly(F f) {
    log_set_suppressed(1);
    const int r = f();
    log_set_suppressed(0);
    return r;
}

}  // namespace

namespace display {

bool nec_complete(char* command, int length) {
    int stx = -1, etx = -1;
    for (int i = 0; i < length; ++i) {
        if (stx < 0 && command[i] == 0x02) stx = i;
        if (stx >= 0 && command[i] == 0x03) {
            etx = i;
            break;
        }
    }
    if (stx < 0 || etx < 0 || etx + 1 >= length || length < 7) return false;
    char count[3];
    std::snprintf(count, sizeof count, "%02X", (etx - stx + 1) & 0xff);
    command[5] = count[0];
    command[6] = count[1];
    unsigned char check = 0;
    for (int i = 1; i <= etx; ++i) check ^= static_cast<unsigned char>(command[i]);
    command[etx + 1] = char(check);
    return true;
}

std::vector<unsigned char> samsung_frame(const unsigned char* bytes, int count, bool single) {
    std::vector<unsigned char> frame(bytes, bytes + count);
    unsigned sum = 0;
    for (int i = single ? 0 : 1; i < count; ++i) sum += bytes[i];
    frame.push_back(single ? static_cast<unsigned char>(-sum) : static_cast<unsigned char>(sum));
    return frame;
}

int samsung_mdc_data(int command, const unsigned char* reply, int count) {
    if (count < 5 || reply[0] != 0xAA || reply[4] != 'A') return -1;
    int index;
    switch (command) {
        case 0x00: case 0x11: case 0x14: index = 6; break;
        case 0x12: index = 7; break;
        case 0x13: index = 8; break;
        default: return -1;
    }
    return index < count ? reply[index] : -1;
}

std::string lg_reply(const std::string& reply) {
    if (reply.find("NG") != std::string::npos) return "0";
    return reply.size() > 7 ? reply.substr(7, 2) : std::string();
}

int aver_variant() { return g_aver_variant; }
bool samsung_single() { return g_samsung_single; }
int samsung_id() { return g_samsung_id; }

void reset() {
    for (int& d : g_debug) d = 0;
    g_blaster_address[0] = g_blaster_port[0] = 0;
    g_aver_variant = 0;
    g_lg_set_id = 1;
    g_samsung_single = true;
    g_samsung_id = 1;
    g_samsung_mdc = -1;
    g_samsung_multiple = -1;
    g_cec_batch = -1;
    g_promethean_baud = -1;
    g_promethean_set = -1;
}

std::string cec_scan_filter(const std::string& output) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < output.size();) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size() - 1;
        lines.push_back(output.substr(at, end - at + 1));
        at = end + 1;
    }
    std::string kept;
    long last = -1;  // the last line printed
    long until = -1; // lines up to this one follow a match
    for (long i = 0; i < long(lines.size()); ++i) {
        if (lines[size_t(i)].find("TV") != std::string::npos) until = i + 5;
        if (i > until) continue;
        if (last >= 0 && i > last + 1) kept += "--\n";
        kept += lines[size_t(i)];
        if (kept.back() != '\n') kept += '\n';
        last = i;
    }
    return kept;
}

int promethean_baud() { return g_promethean_baud; }
int promethean_command_set() { return g_promethean_set; }
int cec_batch_mode() { return g_cec_batch; }

}  // namespace display

int tgirblast_block_port(const char* name, int operation) {
    const std::string path = platform::rooted(std::string("/tmp/") + name);
    const bool dbg = lock_debug();
    if (dbg) log_printf(3, 1, "", "tgirblast_block_port entering %d", int(getpid()));
    if (operation == 2) {
        // Kept locked when this returns (operation 3 unlocks it); a stop that
        // ends the thread in the pause below unlocks it on the way out.
        std::unique_lock<std::mutex> held(g_lock_mutex);
        for (;;) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0) {
                char pid[24];
                const int n = std::snprintf(pid, sizeof pid, "%d", int(getpid()));
                const bool ok = ::write(fd, pid, size_t(n)) == n;
                ::close(fd);
                if (ok) {
                    if (dbg) log_printf(3, 1, "", "tgirblast_block_port aquired %d", int(getpid()));
                    held.release();
                    return 0;
                }
                ::unlink(path.c_str());
                continue;
            }
            if (errno != EEXIST) {
                // No lock file can be made (no such folder, no right): the
                // exchange goes ahead under the threads' mutex alone.
                const std::string dir = path.substr(0, path.rfind('/'));
                if (errno == ENOENT && ::mkdir(dir.c_str(), 01777) == 0) continue;
                log_printf(3, 1, "", "tgirblast_block_port cannot create %s (%d)", path.c_str(),
                           errno);
                held.release();
                return -1;
            }
            // Held: take it over only from a process that no longer exists.
            char text[24] = "";
            const int rd = ::open(path.c_str(), O_RDONLY);
            if (rd >= 0) {
                const ssize_t n = ::read(rd, text, sizeof text - 1);
                text[n > 0 ? n : 0] = 0;
                ::close(rd);
                const long owner = std::strtol(text, nullptr, 10);
                if (owner > 0 && ::kill(pid_t(owner), 0) != 0 && errno == ESRCH) {
                    ::unlink(path.c_str());
                    continue;
                }
            }
            if (dbg) log_printf(3, 1, "", "tgirblast_block_port %d", int(getpid()));
            process_sleep_ms(200);
        }
    }
    if (operation == 3) {
        char text[24] = "";
        const int rd = ::open(path.c_str(), O_RDONLY);
        if (rd >= 0) {
            const ssize_t n = ::read(rd, text, sizeof text - 1);
            text[n > 0 ? n : 0] = 0;
            ::close(rd);
            if (std::strtol(text, nullptr, 10) == long(getpid())) ::unlink(path.c_str());
        }
        if (dbg) log_printf(3, 1, "", "tgirblast_block_port release %d", int(getpid()));
        g_lock_mutex.unlock();
    }
    return 0;
}

void LCDSetIRBlasterAddress(const char* address, const char* port) {
    std::snprintf(g_blaster_address, sizeof g_blaster_address, "%s", address ? address : "");
    std::snprintf(g_blaster_port, sizeof g_blaster_port, "%s", port ? port : "");
}

void SamsungSetMDC() { g_samsung_mdc = 1; }

void NECSetDebug() { g_debug[kNEC] = 1; }
void SunBrightSetDebug() { g_debug[kSunBright] = 1; }
void SharpSetDebug() { g_debug[kSharp] = 1; }
void LGSetDebug() { g_debug[kLG] = 1; }
void SonySetDebug() { g_debug[kSony] = 1; }
void SamsungSetDebug() { g_debug[kSamsung] = 1; }
void CECSetDebug() { g_debug[kCEC] = 1; }
void ClearTouchSetDebug() { g_debug[kClearTouch] = 1; }
void NewlineInteractiveSetDebug() { g_debug[kNewline] = 1; }
void ClevertouchSetDebug() { g_debug[kClevertouch] = 1; }
void ViewsonicSetDebug() { g_debug[kViewsonic] = 1; }
void Smartboard6000SetDebug() { g_debug[kSmartboard] = 1; }
void EpsonSetDebug() { g_debug[kEpson] = 1; }
void PrometheanSetDebug() { g_debug[kPromethean] = 1; }
void PelcoSetDebug() { g_debug[kPelco] = 1; }
void AVerSetDebug() { g_debug[kAVer] = 1; }
void PlanarSetDebug() { g_debug[kPlanar] = 1; }

int EpsonSendCommand(const char* c, char* r, int s) { return send_text(kEpsonRow, c, r, s); }
int PelcoSendCommand(const char* c, char* r, int s) { return send_text(kPelcoRow, c, r, s); }
int SharpSendCommand(const char* c, char* r, int s) { return send_text(kSharpRow, c, r, s); }
int Smartboard6000SendCommand(const char* c, char* r, int s) { return send_text(kSmartRow, c, r, s); }
int SunBrightSendCommand(const char* c, char* r, int s) { return send_text(kSunRow, c, r, s); }
int ViewsonicSendCommand(const char* c, char* r, int s) { return send_text(kViewRow, c, r, s); }

int LGSendCommand(const char* command, char* reply, int size) {
    set_reply(reply, size, "");
    PortLock lock;
    const int r = exchange(kLGRow, command, int(std::strlen(command)), reply, size, true, 9600);
    if (r > 0) {
        const std::string original = reply;
        if (debug(kLG))
            std::printf("Sending: '%s' Return: ret=%d '%s'\n", command, r, original.c_str());
        if (original.find("NG") != std::string::npos)
            log_printf(3, 2, "", "LGSendCommand() error returned '%s' from command %s",
                       original.c_str(), command);
        set_reply(reply, size, display::lg_reply(original).c_str());
    } else if (r == 0) {
        log_printf(3, 1, "", "LGSendCommand() read error %d", errno);
        set_reply(reply, size, "");
    }
    return r;
}

int NECSendCommand(char* command, char* reply, int size) {
    set_reply(reply, size, "");
    // The frame runs from SOH through ETX, the check code place and a CR.
    const char* etx = std::strchr(command, 0x03);
    int count = etx ? int(etx - command) + 2 : int(std::strlen(command));
    if (etx && command[count] == '\r') ++count;
    display::nec_complete(command, count);
    PortLock lock;
    const bool no_reply = flag_file("/etc/tollgar/lcd_no_reply");
    if (no_reply && debug(kNEC)) std::printf("No NEC reply\n");
    const int r = exchange(kNECRow, command, count, reply, size, false, 9600, no_reply);
    if (!no_reply && r <= 0 && r != -1) log_printf(3, 1, "", "NECSendCommand() read error %d", errno);
    return r;
}

int ClearTouchSendCommand(const unsigned char* b, int n, char* r, int s) {
    return send_bytes(kClearRow, Dump::text, b, n, r, s, 9600);
}
int ClevertouchSendCommand(const unsigned char* b, int n, char* r, int s) {
    return send_bytes(kCleverRow, Dump::hex_both, b, n, r, s, 9600);
}
int ClevertouchImpactSendCommand(const unsigned char* b, int n, char* r, int s) {
    return send_bytes(kImpactRow, Dump::hex, b, n, r, s, 9600);
}
int NewlineInteractiveSendCommand(const unsigned char* b, int n, char* r, int s) {
    const int baud = flag_file("/etc/tollgar/newline_interactive_baud_38400") ? 38400 : 19200;
    return send_bytes(kNewlineRow, Dump::indexed, b, n, r, s, baud);
}

int SonySendCommand(const unsigned char* bytes, char* reply, int size) {
    set_reply(reply, size, "");
    PortLock lock;
    if (debug(kSony))
        std::printf("Command: %02xh %02xh %02xh %02xh %02xh %02xh\n", bytes[0], bytes[1], bytes[2],
                    bytes[3], bytes[4], bytes[5]);
    Line line = open_line(349, 9600);
    if (line.fd < 0) {
        log_printf(3, 1, "", "SonySendCommand() open error %d", errno);
        return -1;
    }
    if (!write_line(line, bytes, 6)) {
        log_printf(3, 1, "", "SonySendCommand() write error %d", errno);
        close_line(line);
        return -1;
    }
    unsigned char got[8] = {};
    const int want = bytes[0] == 0x83 ? 5 : 3;
    const int n = HardwareWaitUpTo(line.fd, reinterpret_cast<char*>(got), want, 0, 5);
    close_line(line);
    if (n > 0) {
        if (debug(kSony))
            std::printf("Return: errno=%d ret=%d str= %02xh %02xh %02xh %02xh %02xh\n", errno, n,
                        got[0], got[1], got[2], got[3], got[4]);
        if (bytes[0] == 0x83 || bytes[0] == 0x85) {
            if (n < 4) {
                // A reply without its fourth byte carries no value.
                log_printf(3, 1, "", "SonySendCommand() read error %d", errno);
                set_reply(reply, size, "-1");
            } else {
                char text[8];
                std::snprintf(text, sizeof text, "%d", int(static_cast<signed char>(got[3])));
                set_reply(reply, size, text);
            }
        } else if (size > 0) {
            const int k = n < size - 1 ? n : size - 1;
            std::memcpy(reply, got, size_t(k));
            reply[k] = 0;
        }
    } else {
        log_printf(3, 1, "", "SonySendCommand() read error %d", errno);
        set_reply(reply, size, "-1");
    }
    return 1;
}

int SamsungSendCommand(const char* name, const unsigned char* bytes, int count, char* reply,
                       int size) {
    set_reply(reply, size, "");
    if (g_samsung_single) {
        if (count > 0 && bytes[0] == 0x02) return 1;
        count = 6;
    }
    if (count > 8) count = 8;  // the frame holds at most nine bytes
    PortLock lock;
    char https[64] = "";
    if (!has_text(g_blaster_address) &&
        config_get_key(nullptr, "USE_HTTPS_IRBLAST_IP", https, int(sizeof https)) == 0) {
        // The functions program speaks HTTPS to the display. Its arguments
        // stay one each (no shell); its result file is not read.
        const std::string program = platform::rooted("/home/tollgar/bin/tgfunctions");
        const std::string result = platform::rooted("/home/tollgar/samsung_return.txt");
        const char* argv[] = {program.c_str(), "-outfile", result.c_str(), "-SamsungHttps",
                              https, name ? name : "", nullptr};
        if (::access(program.c_str(), X_OK) == 0)
            run_program_wait(argv, nullptr);
        else
            log_printf(3, 1, "", "SamsungSendCommand() %s not found", program.c_str());
        return -1;
    }
    const auto frame = display::samsung_frame(bytes, count, g_samsung_single);
    if (debug(kSamsung)) {
        if (g_samsung_single)
            std::printf("Samsung Single Display command: %02x %02x %02x %02x %02x %02x - %02x\n",
                        frame[0], frame[1], frame[2], frame[3], frame[4], frame[5], frame.back());
        else
            std::printf("Samsung Multi Display command: %02x %02x %02x %02x - %02x\n",
                        count > 0 ? frame[0] : 0, count > 1 ? frame[1] : 0,
                        count > 2 ? frame[2] : 0, count > 3 ? frame[3] : 0, frame.back());
    }
    Line line = open_line(355, 9600);
    if (line.fd < 0) {
        log_printf(3, 1, "", "SamsungSendCommand() open error %d", errno);
        set_reply(reply, size, "ERR");
        return -1;
    }
    if (!write_line(line, frame.data(), int(frame.size()))) {
        log_printf(3, 1, "", "SamsungSendCommand() write error %d", errno);
        set_reply(reply, size, "ERR");
        close_line(line);
        return -1;
    }
    if (g_samsung_single) {
        close_line(line);
        if (debug(kSamsung))
            log_printf(3, 1, "", "SamsungSendCommand() no return data for single display mode");
        set_reply(reply, size, "OK");
        return 1;
    }
    // An acknowledgement of command 0x13 carries its value in the ninth byte.
    const int command = count > 1 ? bytes[1] : -1;
    const int want = command == 0x13 ? 9 : 8;
    unsigned char got[12] = {};
    const int n = HardwareWaitUpTo(line.fd, reinterpret_cast<char*>(got), want, 0, 2);
    close_line(line);
    char shown[16];
    std::snprintf(shown, sizeof shown, "%.*s", n > 0 ? (n < 12 ? n : 12) : 0,
                  reinterpret_cast<const char*>(got));
    if (n >= 5 && got[0] == 0xAA && got[4] == 'A') {
        const int value = display::samsung_mdc_data(command, got, n);
        if (value < 0) {
            set_reply(reply, size, "ERR");
            return -1;
        }
        if (size > 1) {
            reply[0] = char(value);
            reply[1] = 0;
        }
        return value;
    }
    if (n >= 5 && got[0] == 0xAA && got[4] == 'N')
        log_printf(3, 1, "", "SamsungSendCommand() NAK received '%s'", shown);
    else
        log_printf(3, 1, "", "SamsungSendCommand() error no header returned '%s'", shown);
    set_reply(reply, size, "ERR");
    return -1;
}

int AVer(const unsigned char* bytes, int count, char* reply, int size) {
    set_reply(reply, size, "");
    PortLock lock;
    const int variant = g_aver_variant;
    Line line;
    const bool tcp = has_text(g_blaster_address) && has_text(g_blaster_port);
    if (!tcp && variant != 1 && variant != 2) {
        char ip[64] = "", port[16] = "";
        if (config_get_key(nullptr, "USE_IRBLAST_IP", ip, int(sizeof ip)) != 0 ||
            config_get_key(nullptr, "USE_IRBLAST_PORT", port, int(sizeof port)) != 0) {
            log_printf(3, 1, "", "AVer device not supported");
            return -1;
        }
    }
    line = variant == 2 ? open_line(347, 115200) : open_line(345, 38400);
    std::vector<unsigned char> frame;
    if (variant == 1) {
        frame.assign(bytes, bytes + (count > 0 ? count : 0));
        if (debug(kAVer)) {
            if (count == 4)
                std::printf("AVer Single Display command: %02x %02x %02x %02x\n", bytes[0],
                            bytes[1], bytes[2], bytes[3]);
            else if (count == 3)
                std::printf("AVer Single Display command: %02x %02x %02x \n", bytes[0], bytes[1],
                            bytes[2]);
            else
                std::printf("AVer Single Display command: unsupported\n");
        }
    } else if (variant == 2) {
        unsigned char check = 0;
        for (int i = 0; i < count; ++i) check ^= bytes[i];
        frame.assign(bytes, bytes + (count > 0 ? count : 0));
        frame.push_back(check);
        if (debug(kAVer) && count >= 8)
            std::printf("AVer Single Display command: %02x %02x %02x %02x %02x %02x %02x %02x - "
                        "%02x\n",
                        bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6],
                        bytes[7], check);
    }
    if (line.fd < 0) {
        log_printf(3, 1, "", "AVer() open error %d", errno);
        set_reply(reply, size, "ERR");
        return -1;
    }
    if (frame.empty() || !write_line(line, frame.data(), int(frame.size()))) {
        log_printf(3, 1, "", "AVer() write error %d", errno);
        set_reply(reply, size, "ERR");
        close_line(line);
        return -1;
    }
    if (variant == 1) {
        close_line(line);
        return 0;
    }
    unsigned char got[9] = {};
    const int n = HardwareWaitUpTo(line.fd, reinterpret_cast<char*>(got), 8, 0, 2);
    close_line(line);
    if (debug(kAVer))
        std::printf("Return: errno=%d ret=%d %02x %02x %02x %02x %02x %02x %02x %02x \n", errno, n,
                    got[0], got[1], got[2], got[3], got[4], got[5], got[6], got[7]);
    if (n > 0 && size > 0) {
        const int k = n < size - 1 ? n : size - 1;
        std::memcpy(reply, got, size_t(k));
        reply[k] = 0;
    }
    return n;
}

int AVerProbeDisplay() {
    return quietly([] {
        // The probe's own eight command bytes (the command length nothing set
        // would send none).
        const unsigned char c[8] = {0x00, 0x52, 0x04, 0x10, 0x02, 0x00, 0x00, 0x50};
        char reply[100];
        AVer(c, 8, reply, int(sizeof reply));
        return 0;
    });
}

// ---- probes ----

int NECProbeDisplay() {
    return quietly([] {
        char command[32], reply[100];
        std::snprintf(command, sizeof command, "%c%c%c%c%cLL%c01D6%cB\r", 1, '0', 'A', '0', 'A', 2,
                      3);
        const int r = NECSendCommand(command, reply, int(sizeof reply));
        return r >= 1 && (std::strchr(reply, 2) || std::strchr(reply, 3)) ? 1 : 0;
    });
}

static int iavd_probe(int (*send)(const char*, char*, int)) {
    return quietly([send] {
        char reply[100];
        const int r = send("IAVD?   \r", reply, int(sizeof reply));
        return r >= 1 && ((reply[0] >= '0' && reply[0] <= '9') || holds(reply, "ERR")) ? 1 : 0;
    });
}
int SunBrightProbeDisplay() { return iavd_probe(SunBrightSendCommand); }
int SharpProbeDisplay() { return iavd_probe(SharpSendCommand); }
int PlanarProbeDisplay() { return 0; }

int LGProbeDisplay() {
    return quietly([] {
        char command[32], reply[100];
        std::snprintf(command, sizeof command, "ka %02d %02x\r", g_lg_set_id, 255);
        const int r = LGSendCommand(command, reply, int(sizeof reply));
        return r >= 1 && has_text(reply) ? 1 : 0;
    });
}

int SonyProbeDisplay() {
    return quietly([] {
        const unsigned char command[6] = {0x83, 0, 0, 0, 0, 0};
        char reply[100];
        const int r = SonySendCommand(command, reply, int(sizeof reply));
        return r >= 1 && (std::strcmp(reply, "0") == 0 || std::strcmp(reply, "1") == 0) ? 1 : 0;
    });
}

int SamsungProbeDisplay() {
    return quietly([] {
        unsigned char single[6] = {0x08, 0x22, 0x0D, 0x00, 0x00, 0x2D};
        unsigned char mdc[4] = {0xAA, 0x00, static_cast<unsigned char>(g_samsung_id), 0x00};
        char reply[100];
        const int r = g_samsung_single ? SamsungSendCommand("status", single, 6, reply, 100)
                                       : SamsungSendCommand("status", mdc, 4, reply, 100);
        const unsigned char first = static_cast<unsigned char>(reply[0]);
        return r >= 0 && (first == 0x00 || first == 0x01) ? 1 : 0;
    });
}

int ClearTouchProbeDisplay() {
    return quietly([] {
        const unsigned char c[10] = {0xAA, 0xBB, 0xCC, 0x01, 0x02, 0x00, 0x03, 0xDD, 0xEE, 0xFF};
        char reply[100];
        ClearTouchSendCommand(c, 10, reply, int(sizeof reply));
        return 0;
    });
}

int NewlineInteractiveProbeDisplay() {
    return quietly([] {
        const unsigned char c[11] = {0x7F, 0x08, 0x99, 0xA2, 0xB3, 0xC4,
                                     0x02, 0xFF, 0x01, 0x50, 0xCF};
        char reply[100];
        const int r = NewlineInteractiveSendCommand(c, 11, reply, int(sizeof reply));
        return r >= 0 && std::memcmp(reply, "\x7f\x09\x99", 3) == 0 ? 1 : 0;
    });
}

int ClevertouchProbeDisplay() {
    return quietly([] {
        const unsigned char c[10] = {0xAA, 0xBB, 0xCC, 0x02, 0x00, 0x00, 0x02, 0xDD, 0xEE, 0xFF};
        char reply[100];
        const int r = ClevertouchSendCommand(c, 10, reply, int(sizeof reply));
        return r >= 0 && std::memcmp(reply, "\xaa\xbb\xcc", 3) == 0 ? 1 : 0;
    });
}

int ViewsonicProbeDisplay() {
    return quietly([] {
        char command[32], reply[100];
        std::snprintf(command, sizeof command, "%c%s%c%c%c%c%c\r", '8', "01", 'g', 'l', '0', '0',
                      '0');
        const int r = ViewsonicSendCommand(command, reply, int(sizeof reply));
        return r >= 1 && holds(reply, "rl001") ? 1 : 0;
    });
}

int ClevertouchImpactProbeDisplay() {
    return quietly([] {
        char command[32], reply[100];
        std::snprintf(command, sizeof command, "%s%c%c%c%c%c%s", ":01", 'G', ':', '0', '0', '0',
                      "\n");
        const int r = ClevertouchImpactSendCommand(reinterpret_cast<unsigned char*>(command),
                                                   int(std::strlen(command)), reply, 100);
        return r >= 0 && (holds(reply, "401+") || holds(reply, "401-")) ? 1 : 0;
    });
}

int Smartboard6000ProbeDisplay() {
    return quietly([] {
        char reply[100];
        const int r = Smartboard6000SendCommand("get contrast\n\r", reply, int(sizeof reply));
        return r >= 1 && holds(reply, "contrast=") ? 1 : 0;
    });
}

int EpsonProbeDisplay() {
    return quietly([] {
        char reply[100];
        const int r = EpsonSendCommand("PWR?\r", reply, int(sizeof reply));
        return r >= 1 && (holds(reply, "PWR") || holds(reply, "ERR")) ? 1 : 0;
    });
}

int PelcoProbeDisplay() {
    return quietly([] {
        char reply[100];
        const int r = PelcoSendCommand("iu!", reply, int(sizeof reply));
        return r >= 1 && holds(reply, "ERR") ? 1 : 0;
    });
}

// ---- model tests ----

static int named(const char* model, const char* word) {
    return model && std::strstr(model, word) ? 1 : 0;
}

int AVerDetectLCD(const char* model) {
    if (named(model, "AVerCP3") || named(model, "AVer CP3"))
        g_aver_variant = 2;
    else if (named(model, "AVerCP") || named(model, "AVer CP"))
        g_aver_variant = 1;
    else
        g_aver_variant = 0;
    return g_aver_variant ? 1 : 0;
}

int CECDetectLCD(const char* model) {
    if (!named(model, "CEC")) return 0;
    if (g_cec_batch < 0) g_cec_batch = config_get_int(nullptr, "TGBANNER_CEC_BATCH_MODE", 1);
    return 1;
}

int ClearTouchDetectLCD(const char* m) { return named(m, "ClearTouch"); }
int ClevertouchDetectLCD(const char* m) { return named(m, "Clevertouch"); }
int ClevertouchImpactDetectLCD(const char* m) { return named(m, "Clevertouch Impact"); }
int EpsonDetectLCD(const char* m) { return named(m, "Epson"); }
int GenericDetectLCD(const char* m) { return named(m, "LCD"); }
int LGDetectLCD(const char* m) { return named(m, "LG"); }
int NECDetectLCD(const char* m) { return named(m, "NEC"); }
int NewlineInteractiveDetectLCD(const char* m) { return named(m, "Newline Interactive"); }
int PelcoDetectLCD(const char* m) { return named(m, "Pelco"); }
int PlanarDetectLCD(const char* m) { return named(m, "Planar"); }
int SharpDetectLCD(const char* m) { return named(m, "Sharp"); }
int Smartboard6000DetectLCD(const char* m) { return named(m, "Smart Board 6000"); }
int SonyDetectLCD(const char* m) { return named(m, "Sony"); }
int SunBrightDetectLCD(const char* m) { return named(m, "SunBright"); }
int ViewsonicDetectLCD(const char* m) { return named(m, "Viewsonic"); }

int SamsungDetectLCD(const char* model) {
    if (!named(model, "Samsung")) return 0;
    if (g_samsung_multiple >= 0) return 1;
    g_samsung_multiple = SystemFileSize(nullptr, "/etc/tollgar/samsung_multiple");
    if (g_samsung_multiple >= 0) {
        char text[11] = "";
        const int fd = ::open(platform::rooted("/etc/tollgar/samsung_multiple").c_str(), O_RDONLY);
        if (fd >= 0) {
            const ssize_t n = ::read(fd, text, 10);
            text[n > 0 ? n : 0] = 0;
            ::close(fd);
        }
        if (has_text(text)) g_samsung_id = int(std::strtol(text, nullptr, 16)) & 0xff;
        log_printf(3, 1, "", "SamsungDetectLCD() detected multiple id=%02x", g_samsung_id);
        g_samsung_single = false;
        return 1;
    }
    char lumicaster[64] = "";
    const int fd = ::open(platform::rooted("/tmp/Lumicaster/lumicaster_model").c_str(), O_RDONLY);
    if (fd >= 0) {
        const ssize_t n = ::read(fd, lumicaster, sizeof lumicaster - 1);
        lumicaster[n > 0 ? n : 0] = 0;
        ::close(fd);
    }
    if (g_samsung_mdc > 0 || named(model, "Samsung-MDC") || named(lumicaster, "Samsung-MDC")) {
        log_printf(3, 1, "", "SamsungDetectLCD() detected MDC id=%02x", g_samsung_mdc);
        g_samsung_single = false;
    }
    return 1;
}

// ---- Promethean ----

int PrometheanDetectLCD(const char* model) {
    PrometheanLoadSettings();
    return named(model, "Promethean");
}

void PrometheanLoadSettings() {
    if (g_promethean_baud < 0) {
        g_promethean_baud = flag_file("/etc/tollgar/promethean_baud_115200") ? 1 : 0;
        if (g_promethean_baud) log_printf(3, 1, "", "Promethean 115200 Baud");
    }
    if (g_promethean_set < 0) {
        char text[11] = "";
        const int fd =
            ::open(platform::rooted("/etc/tollgar/promethean_command_set").c_str(), O_RDONLY);
        if (fd >= 0) {
            const ssize_t n = ::read(fd, text, 10);
            text[n > 0 ? n : 0] = 0;
            ::close(fd);
            const int set = std::atoi(text);
            log_printf(3, 1, "", "Promethean command set %d", set);
            if (set >= 0 && set <= 3) g_promethean_set = set;
        }
        if (g_promethean_set < 0) g_promethean_set = 3;
    }
}

int PrometheanSendCommand(const char* command, char* reply, int size) {
    set_reply(reply, size, "");
    // The command set decides the frame; a sender asked before any probe or
    // model test reads the switches itself.
    PrometheanLoadSettings();
    const char* set_name = kPrometheanSets[g_promethean_set];
    const bool text = g_promethean_set == 0;
    const int length = text ? int(std::strlen(command)) : 6;
    const int baud = g_promethean_baud == 1 ? 115200 : 38400;
    PortLock lock;
    if (debug(kPromethean)) {
        std::printf("%s Length:%d data: ", set_name, length);
        for (int i = 0; i < length; ++i)
            std::printf("x%02x ", static_cast<unsigned char>(command[i]));
        std::printf("\n");
    }
    Line line = open_line(365, baud);
    if (line.fd < 0) {
        log_printf(3, 1, "", "PrometheanSendCommand() '%s' open error %d", set_name, errno);
        return -1;
    }
    const char* expected = text ? "OK" : "o";
    // Command set 0 is woken with "i4b", answered "OK", twice.
    for (int i = 0; text && i < 2; ++i) {
        if (!write_line(line, "i4b", 3)) {
            log_printf(3, 1, "", "PrometheanSendCommand() write error %d", errno);
            close_line(line);
            return -1;
        }
        HardwareWaitFor(line.fd, nullptr, "OK", nullptr, nullptr, reply, size, 1);
    }
    set_reply(reply, size, "");
    if (!write_line(line, command, length)) {
        log_printf(3, 1, "", "PrometheanSendCommand() write error %d", errno);
        close_line(line);
        return -1;
    }
    const int r = HardwareWaitFor(line.fd, nullptr, expected, nullptr, nullptr, reply, size, 1);
    if (r < 1) log_printf(3, 1, "", "PrometheanSendCommand() '%s' read error %d", set_name, errno);
    if (debug(kPromethean))
        std::printf("Return: '%s' errno=%d ret=%d str=%s\n", set_name, errno, r, reply);
    close_line(line);
    return r;
}

int PrometheanProbeDisplay() {
    return quietly([] {
        PrometheanLoadSettings();
        char reply[100];
        if (g_promethean_set == 0) {
            const int r = PrometheanSendCommand("\x69\x19\x7d", reply, int(sizeof reply));
            return r > 0 && holds(reply, "OK") ? 1 : 0;
        }
        const char command[7] = "\xf6\x01\x02\x00\xf9\x6f";
        return PrometheanSendCommand(command, reply, int(sizeof reply)) > 0 ? 1 : 0;
    });
}

// ---- CEC ----

namespace {

// Runs cec-client with the command on its standard input and collects its
// output from a pipe until it ends or the time-out passes. False when the
// program is missing, could not be started or did not end in time.
bool run_cec_client(const char* command, std::string& output) {
    char program[200] = "";
    if (config_get_key(nullptr, "TGBANNER_CEC_CLIENT_PROGRAM", program, int(sizeof program)) != 0 ||
        !program[0])
        std::snprintf(program, sizeof program, "%s", "/usr/bin/cec-client");
    if (::access(program, X_OK) != 0) return false;
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return false;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    // The command line fits the pipe's buffer, so it is written before the
    // start: no reader can have gone away yet.
    const std::string line = std::string(command) + "\n";
    const bool written = line.size() <= 4096 &&
                         ::write(in[1], line.data(), line.size()) == ssize_t(line.size());
    ::close(in[1]);
    platform::SpawnOptions options;
    options.stdin_fd = in[0];
    options.stdout_fd = out[1];
    const pid_t pid =
        written ? platform::spawn_process({program, "-d", "1", "-s"}, options) : pid_t(0);
    ::close(in[0]);
    ::close(out[1]);
    if (pid <= 0) {
        ::close(out[0]);
        return false;
    }
    // Closes the output and ends a client still running on every way out,
    // also when a stop ends the thread inside the wait.
    struct Client {
        int fd;
        pid_t pid;
        bool ended = false;
        ~Client() {
            ::close(fd);
            // Still running: the reaper collects it once it has gone.
            if (!ended && platform::process_alive(pid)) ::kill(pid, SIGKILL);
        }
    } client{out[0], pid};
    const int64_t deadline = platform::clock_monotonic_ms() + kCecSeconds * 1000;
    for (int64_t left; !client.ended && (left = platform::clock_remaining_ms(deadline)) > 0;) {
        if (banner_wait_ready(client.fd, platform::WaitOn::readable, left) != 1) break;
        char chunk[1024];
        const ssize_t n = ::read(client.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            client.ended = true;
            break;
        }
        if (output.size() < kCecOutputMax) output.append(chunk, size_t(n));
    }
    if (!client.ended) {
        log_printf(3, 1, "", "CECSendCommand() no answer from %s within %d s", program,
                   kCecSeconds);
        errno = ETIMEDOUT;
        return false;
    }
    return true;
}

}  // namespace

int CECSendCommand(const char* command, char* reply, int size) {
    set_reply(reply, size, "");
    if (debug(kCEC)) log_printf(3, 1, "", "CECSendCommand() %s", command);
    const bool scan = std::strstr(command, "scan") != nullptr;
    std::string output;
    if (!run_cec_client(command, output)) {
        log_printf(3, 1, "", "CECSendCommand() open error errono=%d", errno);
        set_reply(reply, size, "ERR");
        return -1;
    }
    if (scan) output = display::cec_scan_filter(output);
    if (output.size() > 1000) output.resize(1000);
    if (debug(kCEC)) {
        std::printf("Read: str=%s\n", output.c_str());
        log_printf(3, 1, "", "CECSendCommand() Read: str=%s", output.c_str());
    }
    const size_t power = scan ? output.find("power status:") : std::string::npos;
    if (power != std::string::npos) {
        std::string text = output.substr(power);
        text = text.substr(0, text.find('\n'));
        text = text.substr(0, text.find('\r'));
        set_reply(reply, size, text.c_str());
    } else {
        set_reply(reply, size, output.c_str());
    }
    if (debug(kCEC)) log_printf(3, 1, "", "CECSendCommand() Return: str=%s", reply);
    return 1;
}

int CECProbeDisplay() {
    return quietly([] {
        char reply[100];
        const int r = CECSendCommand("scan", reply, int(sizeof reply));
        return r >= 0 && holds(reply, "power status:") ? 1 : 0;
    });
}

