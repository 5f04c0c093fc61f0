// The command line of tgsign (see tgsign_options.h): the option table, the
// usage text and the answers given before any window exists.
#include "desktop/tgsign_options.h"

#include <strings.h>

#include <string_view>

#include "desktop/command_options.h"
#include "engine/state/node_state.h"

namespace {

struct OptionDecl {
    const char* name;
    const char* description;
    bool takes_value;
};
constexpr OptionDecl kOptions[19] = {
    {"server_ip", "Quorvane Server IP Address", true},
    {"port", "Port Number", true},
    {"version", "Version Information", false},
    {"send_data_timeout", "Send Data Timeout", true},
    {"recv_data_timeout", "Receive Data Timeout", true},
    {"debug", "Debug", false},
    {"nodebug", "No Debug", false},
    {"tgupdate", "Force tgupdate", false},
    {"windowhandle", "Window Handle of 'tgmon.exe'", true},
    {"parent_process_id", "Process ID of 'tgmon.exe'", true},
    {"config", "Quorvane Config File", true},
    {"detect_ip", "Quorvane detect Sign address", true},
    {"detect_ams", "Quorvane detect AMS", true},
    {"detect_port", "Quorvane detect Port", true},
    {"detect_mode", "Quorvane detect Mode", true},
    {"detect_font", "Quorvane detect Font", true},
    {"detect_color", "Quorvane detect Color", true},
    {"detect_pixels", "Quorvane detect Pixels", true},
    {"detect_message", "Quorvane detect Message", true},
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

}  // namespace

void tgsign_declare_options(COXCommandOptions& options) {
    for (const OptionDecl& o : kOptions) options.AddOption(o.name, o.takes_value, o.description);
}

std::string tgsign_usage() {
    std::string text =
        "usage: tgsign [-server_ip ADDRESS] [-port N] [option]...\n"
        "The desktop client: connects to the suite server (port 6520 unless -port\n"
        "says otherwise) and shows its alerts. Options (one dash or two, any case):\n";
    for (const OptionDecl& o : kOptions) {
        std::string left = std::string("  -") + o.name + (o.takes_value ? " VALUE" : "");
        if (left.size() < 30) left.resize(30, ' ');
        text += left + o.description + "\n";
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
    return -1;
}
