// The command line of tgsign (see tgsign_options.h): the option table, the
// usage text and the answers given before any window exists.
#include "desktop/tgsign_options.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "desktop/command_options.h"
#include "engine/state/node_state.h"
#include "foundation/strings.h"
#include "platform/paths.h"

namespace {

// Each option with what the help calls its value (empty: it takes none)
// and its description: the name the option has always had, then what it
// does, with the values, units and defaults a user can act on. The help
// wraps a description at its words.
struct OptionDecl {
    const char* name;
    const char* description;
    const char* value;
    bool takes_value() const { return *value != '\0'; }
};
constexpr OptionDecl kOptions[20] = {
    {"server_ip", "Quorvane Server IP Address: the suite server's host name or IPv4 address",
     "ADDRESS"},
    {"port", "Port Number (default 6520): the server's TCP port, 1 to 65535", "N"},
    {"version", "Version Information: prints the version and ends", ""},
    {"send_data_timeout",
     "Send Data Timeout: how long a send may wait for the server, in 2-second steps, 1 to 86400 "
     "(default 60 steps, 120 s; the server's own setting takes over once it has served the node)",
     "STEPS"},
    {"recv_data_timeout",
     "Receive Data Timeout: how long to wait for the server's answer, in 2-second steps, 1 to "
     "86400 (default 120 steps, 240 s; the server's own setting takes over once it has served the "
     "node; its first packet is waited for 10 s at most)",
     "STEPS"},
    {"answer_timeout",
     "Answer Timeout: how long the server may leave a request unanswered before the client takes "
     "it for stopped, shows its lost-server notice and connects again, in seconds, 6 to 86400 "
     "(default 12; a server answers a poll it holds within a second, a few while it syncs the "
     "node)",
     "SECONDS"},
    {"debug",
     "Debug: shows the client's Sign Log window (through its tray icon where the desktop has a "
     "notification area) and logs more of what the engine does (off by default)",
     ""},
    {"nodebug", "No Debug: the client starts without debug, as it does anyway", ""},
    {"tgupdate", "Tell the server at start that this client wants a software update", ""},
    {"windowhandle", "Window handle of the monitor program that started the client", "HANDLE"},
    {"parent_process_id", "Process id of that monitor program (the client watches it)", "PID"},
    {"config",
     "Quorvane Config File: a settings file read instead of tollgar.cfg of the home folder; it "
     "must exist and be readable",
     "FILE"},
    {"detect_ip",
     "Quorvane detect Sign address: the host name or IPv4 address of a networked sign to look for "
     "with -detect_ams",
     "ADDRESS"},
    {"detect_ams",
     "Quorvane detect AMS: looks for the sign the other detect options name, shows the test "
     "message on it and ends: exit code 0 when a sign answered, else 1 (the word after it is not "
     "used)",
     "WORD"},
    {"detect_port", "Quorvane detect Port: the sign's TCP port, 1 to 65535", "N"},
    {"detect_mode",
     "Quorvane detect Mode: how the test message shows, two letters (RT rotate, the default; HO "
     "hold; FL flash; RU roll up)",
     "MODE"},
    {"detect_font",
     "Quorvane detect Font: the sign font of the test message, one character (none: the sign's "
     "own)",
     "FONT"},
    {"detect_color",
     "Quorvane detect Color: the colour of the test message, one letter (R red, G green, Y yellow, "
     "A amber, H white; none: the sign's own)",
     "LETTER"},
    {"detect_pixels", "Quorvane detect Pixels: taken for older monitors and not used", "N"},
    {"detect_message",
     "Quorvane detect Message: the test message shown on the sign found, up to 99 characters "
     "(none: no test message)",
     "TEXT"},
};

// The options Qt itself takes off the command line before the client sees
// it (QGuiApplication, QApplication and the X11 platform): passed over here.
struct QtOption {
    const char* name;
    bool takes_value;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},
    {"display", true},         {"geometry", true},
    {"style", true},           {"stylesheet", true},
    {"reverse", false},        {"widgetcount", false},
    {"nograb", false},         {"dograb", false},
    {"sync", false},
};

// The words without Qt's own options and their values.
std::vector<std::string> without_qt_options(const std::vector<std::string>& words) {
    std::vector<std::string> kept;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string_view w = words[i];
        const QtOption* qt = nullptr;
        if (w.size() > 1 && w[0] == '-') {
            w.remove_prefix(w.size() > 2 && w[1] == '-' ? 2 : 1);
            for (const QtOption& o : kQtOptions)
                if (w == o.name) qt = &o;
        }
        if (!qt)
            kept.push_back(words[i]);
        else if (qt->takes_value)
            ++i;
    }
    return kept;
}

// The words that ask for help: not options of the client, so they never
// reach the parser.
bool asks_for_help(const std::string& word) {
    for (const char* w : {"-help", "--help", "-h", "-?"})
        if (strcasecmp(word.c_str(), w) == 0) return true;
    return false;
}

// A host the socket layer can look up: an IPv4 address or a host name of
// letters, digits, '.' and '-' (not first), within the 80 characters it keeps.
bool host_valid(std::string_view host) {
    if (host.empty() || host.size() > 80 || host.front() == '.' || host.front() == '-')
        return false;
    for (char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-'))
            return false;
    return true;
}

// The value checks: every option whose value has a shape is checked before
// the client starts, so that a mistyped value is answered at once rather
// than tried for ever (a port cut to 16 bits, a time-out of 0, an address
// that is never found).
enum class Shape { port, steps, seconds, number, host, file };
struct ValueCheck {
    const char* option;
    Shape shape;
    const char* wanted;  // what the value must be, as told to the user
};
constexpr ValueCheck kValueChecks[] = {
    {"server_ip", Shape::host, "a host name or IPv4 address of at most 80 characters"},
    {"port", Shape::port, "a port number, 1 to 65535"},
    {"send_data_timeout", Shape::steps, "a whole number of 2-second steps, 1 to 86400"},
    {"recv_data_timeout", Shape::steps, "a whole number of 2-second steps, 1 to 86400"},
    {"answer_timeout", Shape::seconds, "a whole number of seconds, 6 to 86400"},
    {"windowhandle", Shape::number, "a window handle, a whole number above 0"},
    {"parent_process_id", Shape::number, "a process id, a whole number above 0"},
    {"config", Shape::file, "a readable file of at most 199 characters"},
    {"detect_ip", Shape::host, "a host name or IPv4 address of at most 80 characters"},
    {"detect_port", Shape::port, "a port number, 1 to 65535"},
};

// Whether the value fits its shape; a file that does not says why in *why.
bool fits(Shape shape, const std::string& value, std::string* why) {
    switch (shape) {
        case Shape::port:
            return whole_number_in(value, 1, 65535, nullptr);
        case Shape::steps:
            return whole_number_in(value, 1, 86400, nullptr);
        case Shape::seconds:
            // Above the few seconds a server holds a poll while it syncs the node.
            return whole_number_in(value, 6, 86400, nullptr);
        case Shape::number:
            return whole_number_in(value, 1, 0x7FFFFFFF, nullptr);
        case Shape::host:
            return host_valid(value);
        case Shape::file: {
            if (value.empty() || value.size() > 199) return false;
            const std::string path = platform::rooted(value);
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0 ||
                (S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) != 0))
                *why = path + ": " + std::strerror(errno);
            else if (!S_ISREG(st.st_mode))
                *why = path + ": not a file";
            return why->empty();
        }
    }
    return false;
}

}  // namespace

void tgsign_declare_options(COXCommandOptions& options) {
    for (const OptionDecl& o : kOptions) options.AddOption(o.name, o.takes_value(), o.description);
}

namespace {

// The help's lines fit 80 columns: a description starts at this column and
// continues under itself.
constexpr size_t kDescriptionColumn = 30, kLineWidth = 80;

std::string wrapped(std::string_view description) {
    const size_t width = kLineWidth - kDescriptionColumn;
    std::string out;
    size_t line = 0;  // characters on the current line
    while (!description.empty()) {
        const size_t blank = description.find(' ');
        const std::string_view word = description.substr(0, blank);
        if (line > 0 && line + 1 + word.size() > width) {
            out += "\n" + std::string(kDescriptionColumn, ' ');
            line = 0;
        } else if (line > 0) {
            out += ' ';
            ++line;
        }
        out += word;
        line += word.size();
        description.remove_prefix(blank == std::string_view::npos ? description.size() : blank + 1);
    }
    return out;
}

}  // namespace

std::string tgsign_usage() {
    std::string text =
        "usage: tgsign -server_ip ADDRESS [-port N] [option]...\n"
        "The desktop client: connects to the suite server at ADDRESS (a host name or\n"
        "IPv4 address; port 6520 unless -port says otherwise) and shows its alerts.\n"
        "It needs a display; without one, set QT_QPA_PLATFORM=offscreen and it runs\n"
        "drawing off screen, telling what arrives only in its log.\n"
        "Options (one dash or two, any case):\n";
    for (const OptionDecl& o : kOptions) {
        std::string left = std::string("  -") + o.name;
        if (o.takes_value()) left += std::string(" ") + o.value;
        if (left.size() < kDescriptionColumn) left.resize(kDescriptionColumn, ' ');
        text += left + wrapped(o.description) + "\n";
    }
    text += "  -help                       These lines.\n";
    return text;
}

int tgsign_early_exit(const std::vector<std::string>& words, std::string* out, std::string* err) {
    for (const std::string& w : words)
        if (asks_for_help(w)) {
            if (out) *out = tgsign_usage();
            return 0;
        }
    COXCommandOptions options;
    tgsign_declare_options(options);
    std::vector<std::string> errors;
    options.ParseCommandLine(without_qt_options(words), &errors);
    if (!errors.empty()) {
        if (err) {
            err->clear();
            for (const std::string& e : errors) *err += "tgsign: " + e + "\n";
            *err += tgsign_usage();
        }
        return 2;
    }
    if (options.HasOption("version")) {
        if (out) *out = std::string("tgsign ") + kBannerSoftwareVersion + "\n";
        return 0;
    }
    std::vector<std::string> faults;
    for (const ValueCheck& c : kValueChecks) {
        if (!options.HasOption(c.option)) continue;
        const std::string value = options.GetOptionValue(c.option);
        std::string why;
        if (fits(c.shape, value, &why)) continue;
        faults.push_back(std::string("-") + c.option + " '" + value +
                         "': " + (why.empty() ? std::string("not ") + c.wanted : why));
    }
    // Without a server nothing would ever reach the workstation; the
    // detection tool alone works without one.
    if (!options.HasOption("server_ip") && !options.HasOption("detect_ams"))
        faults.push_back(
            "no server given: -server_ip ADDRESS names the suite server (port 6520 unless -port "
            "says otherwise)");
    if (faults.empty()) return -1;
    if (err) {
        err->clear();
        for (const std::string& f : faults) *err += "tgsign: " + f + "\n";
        *err += "(tgsign -help lists the options)\n";
    }
    return 2;
}
