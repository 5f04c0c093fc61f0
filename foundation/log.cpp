// The library's one logging routine, its sinks and the diagnostic labels (see
// log.h).
//
// Divisions, in order: the shared state (names, kept last line, labels,
// console name) and the file lock; the line buffers and the appender that
// spells out control characters; the writers of "tgsign.txt" and "local.log";
// log_printf; the setters and getters of names, switches and labels.
//
// Rule: the texts are guarded by one mutex and the files by another, so a
// line written from any thread arrives whole; the Sign Log sink is called
// without either lock held.
#include "foundation/log.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/company.h"
#include "foundation/system.h"
#include "foundation/text.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/paths.h"
#include "platform/registry.h"

// Threads: each thread composes its lines in buffers of its own (allocated by
// its first line, kept until it ends), so composing needs no lock and a line
// of one thread never mixes with another's. The shared state (names, kept
// text, labels) has one lock and the file sinks another; the Sign Log sink is
// called with neither held, because it waits for the GUI thread, which may
// itself be logging. A line logged from inside a sink on the same thread is
// dropped rather than overwrite the line being delivered.

namespace {

constexpr int kNameSize = 200;
constexpr int kKeptSize = 6000;
constexpr int kLabelCount = 20;
constexpr int kLabelSize = 50;
constexpr int kConsoleSize = 20;

std::atomic<int> g_size{0};
std::atomic<void (*)(const char*)> g_sign_log{nullptr};
std::atomic<int> g_suppressed{0};
std::atomic<int> g_verbatim{0};
std::atomic<int> g_stamp_suppress{0};
std::atomic<int> g_local_value{0};
std::atomic<int> g_local_switch{0};
std::atomic<int> g_console_echo{0};
std::atomic<int> g_standard_error{1};  // see log_set_standard_error

std::mutex g_state;  // names, kept text, labels, console name
char g_name[kNameSize];
char g_saved_name[kNameSize];
char g_kept[kKeptSize];
char g_labels[kLabelCount][kLabelSize];
// -1 while no label is set, read without the lock by diagnostic_label_enabled
// (the link asks for labels several times per request).
std::atomic<signed char> g_label_state{-1};
char g_console[kConsoleSize];

std::recursive_mutex g_files;  // standard error, tgsign.txt, local.log

struct LineBuffers {
    std::unique_ptr<char[]> line;
    std::unique_ptr<char[]> message;
    int size = 0;
    bool busy = false;
};
thread_local LineBuffers t_buffers;

int decide_size() {
    int size = g_size.load();
    if (size == 0) {
        size = SystemFileSize("/etc/tollgar/use_max_diagnostic_log_size", "") > 0 ? 100000 : 20000;
        g_size.store(size);
    }
    return size;
}

// Appends within a buffer of `size` bytes, remembering whether anything was cut.
struct Appender {
    char* buf;
    int size;
    int len = 0;
    bool cut = false;

    void add(const char* text, size_t n) {
        const size_t room = size_t(size - 1 - len);
        if (n > room) {
            n = room;
            cut = true;
        }
        std::memcpy(buf + len, text, n);
        len += int(n);
        buf[len] = '\0';
    }
    void add(const char* text) { add(text, std::strlen(text)); }
};

std::string home_file(const char* name) {
    char home[kNameSize];
    get_home_directory(home, sizeof home);
    return std::string(home) + "/" + name;
}

// Read at every line: kept between lines, read again when the file changes.
ConfigWatchedInt g_verbose("VERBOSE_LOGGING", 0);

void verbose_write_locked(const char* line) {
    if (g_verbose.get() == 0) return;
    const std::string path = home_file(program_type == 65536 ? "tgmon.txt" : "tgsign.txt");
    FILE* f = std::fopen(path.c_str(), "ae");
    if (!f) return;
    char date[12] = "";
    char time[12] = "";
    datetime_format_today(date, "DD-SSS-YY");
    datetime_format_now(time, "HH:MM am");
    std::fprintf(f, "%s %s %s\n", date, time, line);
    std::fclose(f);
}

// "local.log" of the home directory; each line ends in a plain "\n".
void local_write_locked(const char* line) {
    const std::string path = home_file("local.log");
    FILE* f = std::fopen(path.c_str(), "a+e");
    if (!f) return;
    std::fputs(line, f);
    std::fclose(f);
}

const char* const kControlNames[32] = {
    "[NUL]", "[SOH]", "[STX]", "[ETX]", "[EOT]", "[ENQ]", "[ACK]", "[BEL]",
    "[BS ]", "[HT ]", "[LF ]", "[VT ]", "[FF ]", "[CR ]", "[SO]",  "[SI ]",
    "[DLE]", "[DC1]", "[DC2]", "[DC3]", "[DC4]", "[NAK]", "[SYN]", "[ETB]",
    "[CAN]", "[EM ]", "[SUB]", "[ESC]", "[FS ]", "[GS ]", "[RS ]", "[US ]"};

}  // namespace

int log_get_size() {
    return decide_size();
}
void log_reset_size() {
    g_size.store(0);
}

void log_set_sign_log_sink(void (*sink)(const char* line)) {
    g_sign_log.store(sink);
}

int log_control_char_name(char* output, int character) {
    const int c = character & 0xFF;
    if (c < 32) {
        std::strcpy(output, kControlNames[c]);
        return 1;
    }
    if (c == 127) {
        std::strcpy(output, "[DEL]");
        return 1;
    }
    if (c >= 128) {
        std::snprintf(output, 8, "[\\x%2x]", unsigned(c));
        return 0;
    }
    output[0] = char(c);
    output[1] = '\0';
    return 0;
}

int log_printf(int kind, int flag, const char* function, const char* format, ...) {
    LineBuffers& b = t_buffers;
    if (b.busy) return 0;  // logged from inside a sink of this thread's line
    const int size = decide_size();
    if (b.size != size) {
        b.line.reset(new (std::nothrow) char[size_t(size)]);
        b.message.reset(new (std::nothrow) char[size_t(size)]);
        if (!b.line || !b.message) {
            b.line.reset();
            b.message.reset();
            b.size = 0;
            return 0;
        }
        b.size = size;
    }
    b.line[0] = '\0';
    b.message[0] = '\0';
    if (g_suppressed.load()) return 0;

    Appender line{b.line.get(), size};
    bool named;
    {
        std::lock_guard<std::mutex> g(g_state);
        named = string_has_text(g_name, kNameSize) != 0;
    }
    bool stamped = false;
    if (named && (kind == 1 || kind == 3 || kind == 4)) {
        if (g_stamp_suppress.load() <= 0) {
            char stamp[40];
            datetime_log_stamp(stamp);
            line.add(stamp);
            stamped = true;
        }
    }
    bool entry = false;
    if (function && *function) {
        line.add(function);
        line.add(" ");
        if (kind == 1) {
            line.add("(");
            entry = true;
        }
    }

    int length;
    bool message_cut = false;
    if (g_verbatim.exchange(0)) {
        string_copy_max(b.message.get(), format ? format : "", size);
        length = int(std::strlen(b.message.get()));
    } else {
        va_list ap;
        va_start(ap, format);
        const int r = std::vsnprintf(b.message.get(), size_t(size), format ? format : "", ap);
        va_end(ap);
        length = r < 0 ? 0 : (r > size - 1 ? size - 1 : r);
        message_cut = r > size - 1;  // a message longer than the buffer is marked too
    }
    for (int i = 0; i < length && !line.cut; ++i) {
        char form[8];
        log_control_char_name(form, static_cast<unsigned char>(b.message[i]));
        line.add(form);
    }
    if (entry) line.add(flag ? ")" : "void)");
    if (message_cut && line.len == size - 1) line.cut = true;
    if (line.cut) {
        std::memcpy(b.line.get() + size - 11, " OVERFLOW", 10);
        line.len = size - 2;
    }

    if (void (*sink)(const char*) = g_sign_log.load()) {
        b.busy = true;
        sink(b.line.get());
        b.busy = false;
    }
    line.add("\n");

    {
        std::lock_guard<std::mutex> g(g_state);
        string_append_max(g_kept, b.line.get(), kKeptSize);
    }
    // Standard error is the client's log, read by its user: the lines the
    // library writes for its developers (kinds other than the message and
    // the traces, such as structure sizes) go there only at the debug level.
    const bool to_output =
        g_standard_error.load() &&
        (kind == 1 || kind == 3 || kind == 4 || diagnostic_label_enabled("debug_output"));
    {
        std::lock_guard<std::recursive_mutex> g(g_files);
        b.busy = true;
        if (to_output && (stamped || g_stamp_suppress.load() > 0))
            log_debug_output(b.line.get());
        else if (to_output)
            log_stamped_output(b.line.get());
        verbose_write_locked(b.line.get());
        if (g_local_value.load() || g_local_switch.load()) local_write_locked(b.line.get());
        b.busy = false;
    }
    return 0;
}

int log_set_name(const char* name) {
    datetime_load_stamp_format();
    char home[kNameSize];
    get_home_directory(home, sizeof home);
    const std::string full = std::string(home) + "/" + (name ? name : "");
    {
        std::lock_guard<std::mutex> g(g_state);
        string_copy_max(g_name, full.c_str(), kNameSize);
    }
    const int value = config_get_int("\\tollgar.cfg", "LOG_TO_LOCAL_FILE", 0);
    g_local_value.store(value);
    return value;
}

void log_set_name_raw(const char* name) {
    std::lock_guard<std::mutex> g(g_state);
    string_copy_max(g_name, name ? name : "", kNameSize);
}

const char* log_get_name() {
    thread_local char copy[kNameSize];
    std::lock_guard<std::mutex> g(g_state);
    std::memcpy(copy, g_name, kNameSize);
    return copy;
}

void log_save_name() {
    std::lock_guard<std::mutex> g(g_state);
    std::memcpy(g_saved_name, g_name, kNameSize);
}

int log_restore_name() {
    std::lock_guard<std::mutex> g(g_state);
    if (!g_saved_name[0]) return 0;
    std::memcpy(g_name, g_saved_name, kNameSize);
    g_saved_name[0] = '\0';
    return int(std::strlen(g_name)) + 1;
}

void log_set_suppressed(int suppressed) {
    g_suppressed.store(suppressed);
}
void log_set_standard_error(int on) {
    g_standard_error.store(on);
}
int log_get_stamp_suppress() {
    return g_stamp_suppress.load();
}
void log_add_stamp_suppress(int count) {
    g_stamp_suppress += count;
}
void log_set_verbatim() {
    g_verbatim.store(1);
}
void log_clear_verbatim() {
    g_verbatim.store(0);
}

void log_clear_last_line() {
    std::lock_guard<std::mutex> g(g_state);
    g_kept[0] = '\0';
}

const char* log_get_last_line() {
    thread_local char copy[kKeptSize];
    std::lock_guard<std::mutex> g(g_state);
    std::memcpy(copy, g_kept, kKeptSize);
    return copy;
}

void log_set_local_file(int on) {
    g_local_switch.store(on);
}

void log_set_console_name(const char* name) {
    if (!name) return;
    std::lock_guard<std::mutex> g(g_state);
    string_copy_max(g_console, name, kConsoleSize);
}

const char* log_get_console_name() {
    thread_local char copy[kConsoleSize];
    std::lock_guard<std::mutex> g(g_state);
    std::memcpy(copy, g_console, kConsoleSize);
    return copy;
}

void log_set_console_echo(int on) {
    g_console_echo.store(on);
}

// The terminal of an SSH session, else the terminal of standard input (what
// the tty program would name), asked of the system directly.
void log_set_console_from_tty() {
    const char* tty = std::getenv("SSH_TTY");
    char name[256] = "";
    if (!tty || !*tty) {
        if (ttyname_r(STDIN_FILENO, name, sizeof name) != 0) return;
        tty = name;
    }
    log_set_console_name(tty);
}

// Linux has no debugger output channel: standard error stands in for it.
// One line per call: a text that ends in a line end (log_printf's lines do)
// gets no second one.
namespace {
// The calling thread's held lines (log_hold_output).
constexpr size_t kHeldMax = 65536;
thread_local bool t_hold = false;
thread_local std::string t_held;

void write_held() {
    if (t_held.empty()) return;
    std::lock_guard<std::recursive_mutex> g(g_files);
    std::fwrite(t_held.data(), 1, t_held.size(), stderr);
    t_held.clear();
}
}  // namespace

void log_debug_output(const char* text) {
    std::string out(text ? text : "");
    if (out.empty() || out.back() != '\n') out += '\n';
    if (t_hold) {
        t_held += out;
        if (t_held.size() >= kHeldMax) write_held();
        return;
    }
    std::lock_guard<std::recursive_mutex> g(g_files);
    std::fwrite(out.data(), 1, out.size(), stderr);
}

void log_stamped_output(const char* text) {
    char stamp[40];
    datetime_log_stamp(stamp);
    log_debug_output((std::string(stamp) + (text ? text : "")).c_str());
}

void log_hold_output(bool hold) {
    t_hold = hold;
    if (!hold) write_held();
}

void log_dump_bytes(const char* label, const char* text) {
    std::printf("%s", label ? label : "");
    for (const char* p = text ? text : ""; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 66 && c <= 121)
            std::printf(" %c ", c);
        else
            std::printf("%02x ", unsigned(c));
    }
    std::printf("\n");
}

int string_printable_char(char* output, unsigned char byte) {
    if (byte >= 32 && byte <= 126) {
        output[0] = char(byte);
        output[1] = '\0';
    } else {
        std::snprintf(output, 8, "[\\x%02x]", unsigned(byte));
    }
    return 0;
}

int string_printable_bytes(const char* data, int count, char* output, int output_size) {
    if (!output || output_size < 1) return 0;
    output[0] = '\0';
    for (int i = 0; data && i < count; ++i) {
        char form[8];
        string_printable_char(form, static_cast<unsigned char>(data[i]));
        string_append_max(output, form, output_size);
    }
    return 0;
}

void verbose_log_write(const char* line) {
    std::lock_guard<std::recursive_mutex> g(g_files);
    verbose_write_locked(line ? line : "");
}

int diagnostic_level_load(const char* program, const char* instance) {
    if (!program && !instance) {
        std::lock_guard<std::mutex> g(g_state);
        g_label_state = -1;
        std::memset(g_labels, 0, sizeof g_labels);
        return 0;
    }
    char inst[31] = "";
    string_copy_max(inst, instance ? instance : "", sizeof inst);
    string_trim_blanks(inst);
    const bool has_instance = string_has_text(inst, sizeof inst) != 0;
    // Both parts become one file name of the home directory: neither may lead elsewhere.
    if (!program || !platform::safe_file_name(program) ||
        (has_instance && !platform::safe_file_name(inst)))
        return -1;
    const std::string name = has_instance ? std::string(program) + "." + inst + ".diagnostic.level"
                                          : std::string(program) + ".diagnostic.level";
    FILE* f = std::fopen(home_file(name.c_str()).c_str(), "re");
    if (!f) return 0;
    char line[200];
    while (std::fgets(line, sizeof line, f)) {
        string_trim_white(line);
        if (line[0] == '#' || !std::strchr(line, '=')) continue;
        std::lock_guard<std::mutex> g(g_state);
        if (const char* p = std::strstr(line, "LABEL=")) {
            const char* label = p + 6;
            if (g_label_state < 0) {
                std::memset(g_labels, 0, sizeof g_labels);
                g_label_state = 0;
            }
            for (auto& entry : g_labels) {
                if (entry[0] == '\0') {
                    string_copy_max(entry, label, kLabelSize);
                    break;
                }
                if (std::strstr(entry, label)) break;
            }
        }
        if (const char* p = std::strstr(line, "CONSOLELOG="))
            string_copy_max(g_console, p + 11, kConsoleSize);
    }
    std::fclose(f);
    return 0;
}

int diagnostic_label_enabled(const char* label) {
    if (!label || g_label_state.load(std::memory_order_relaxed) < 0) return 0;
    std::lock_guard<std::mutex> g(g_state);
    if (g_label_state < 0) return 0;
    for (const auto& entry : g_labels)
        if (std::strcmp(entry, label) == 0) return 1;
    return 0;
}

namespace {

// The settings store below this library reports its notices (no home folder,
// a damaged store moved aside) through this log.
const bool g_registry_notices_logged = [] {
    platform::registry_set_notice([](const char* line) { log_printf(3, 1, "", "%s", line); });
    return true;
}();

}  // namespace
