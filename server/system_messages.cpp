// The system messages a new database starts with (see system_messages.h).
//
// An alert the server launches (its own, a gateway's, a lost client's, the
// Sonitor watchdog's) goes to ALL SIGNS: an alert that reaches no sign
// reaches no one. A device alert launches nothing: its message has to exist
// for the device to be marked as failing (alarm status 2, which `tgserver
// devices` shows); it names ALL SIGNS too, for the one of them that is also
// launched (the Sonitor watchdog's). The lost-connection notice a node keeps
// for itself names no group: it is shown on the node's own signs when it
// loses the server, and launched when a node reports that it had lost the
// server, which after a restart of the server every node does at once.
#include "server/system_messages.h"

#include <set>
#include <string_view>

#include "commands/loop/server_inline_handlers.h"
#include "engine/hardware/device_status.h"
#include "foundation/strings.h"

namespace {

constexpr const char* kAllSigns = "ALL SIGNS";
constexpr std::string_view kPrefix = "SYSTEM ALERT ";

// What a server alert says, by its name.
struct Row {
    const char* name;
    const char* text;
};
constexpr Row kServerTexts[] = {
    {"SYSTEM ALERT RAID ARRAY", "SERVER ALERT: the disk array of the server reports a fault"},
    {"SYSTEM ALERT SNPP QUEUE", "SERVER ALERT: pages are waiting in the paging queue"},
    {"SYSTEM ALERT TGEMAIL", "SERVER ALERT: the e-mail gateway of the server stopped"},
    {"SYSTEM ALERT TGWATCH", "SERVER ALERT: the server's watch process is not answering"},
    {"SYSTEM ALERT SENDMAIL", "SERVER ALERT: the server cannot send mail"},
    {"SYSTEM ALERT T1 LINE STATUS", "SERVER ALERT: the T1 telephone line reports a fault"},
    {"SYSTEM ALERT DISK SPACE", "SERVER ALERT: disk space is low on the server"},
};

// The alerts the executors raise for the paging gateways (against the
// gateway's device record) and launch for a node or a sign.
constexpr Row kExecutorAlerts[] = {
    {"SYSTEM ALERT SNPP", "SYSTEM ALERT: the SNPP paging gateway cannot deliver"},
    {"SYSTEM ALERT WCTP", "SYSTEM ALERT: the WCTP paging gateway cannot deliver"},
    {"SYSTEM ALERT MOBILE APP", "SYSTEM ALERT: the mobile app gateway cannot deliver"},
    {"SYSTEM ALERT VOCERA", "SYSTEM ALERT: the Vocera gateway cannot deliver"},
    {"SYSTEM ALERT TWITTER", "SYSTEM ALERT: the Twitter gateway cannot deliver"},
    {"SYSTEM ALERT TEMPERATURE", "SYSTEM ALERT: a node reports a temperature warning"},
    {"SIGN VERIFICATION", "SYSTEM ALERT: a sign of #nodename failed its verification"},
};

// The notices of a client that went away ("#nodename": the node's name).
constexpr Row kLostClients[] = {
    {"SERVER LOST CLIENT CONNECTION", "SYSTEM ALERT: lost the connection with node #nodename"},
    {"SERVER LOST VANTREL CONNECTION", "SYSTEM ALERT: lost the connection with desktop #nodename"},
};

// What an alert name says after its prefix ("SIGN" of "SYSTEM ALERT SIGN").
std::string what_of(std::string_view name) {
    return std::string(name.substr(name.rfind(kPrefix, 0) == 0 ? kPrefix.size() : 0));
}

}  // namespace

std::vector<SystemMessage> system_messages() {
    std::vector<SystemMessage> out;
    std::set<std::string> named;
    const auto add = [&](const std::string& name, const std::string& text,
                         const std::string& group) {
        if (named.insert(name).second) out.push_back({name, text, group});
    };
    for (std::string_view name : server_alert_names()) {
        std::string text = "SERVER ALERT: " + what_of(name);
        for (const Row& r : kServerTexts)
            if (name == r.name) text = r.text;
        add(std::string(name), text, kAllSigns);
    }
    for (const Row& r : kExecutorAlerts) add(r.name, r.text, kAllSigns);
    for (const Row& r : kLostClients) add(r.name, r.text, kAllSigns);
    add("CLIENT LOST SERVER CONNECTION", "Connection to the server lost", "");
    for (const char* raw : HardwareSystemAlertNames()) {
        const std::string name = field_text(raw, 30);
        add(name, "SYSTEM ALERT: a " + what_of(name) + " device is not answering", kAllSigns);
    }
    return out;
}
