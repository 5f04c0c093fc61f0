// What a launch did, device by device (see launch_report.h).
//
// The engine notes which devices took the instance into their slots; what
// became of it on each is read from what the server knows at once: the rows
// of who is connected (the session rows of a serve that runs), and each
// device's alarm status in its hardware record, which the engine sets when
// the device (or the transmitter it is paged through) stops answering.
#include "server/launch_report.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands/launch/message_launch_road.h"
#include "database/tables/devices/device_kinds.h"
#include "foundation/strings.h"
#include "server/cli_support.h"
#include "server/device_commands.h"
#include "server/store.h"

namespace {

// The alarm statuses that are no trouble: none raised, or cleared since;
// and the one a device's system alert records.
constexpr int kAlarmNone = 0;
constexpr int kAlarmClear = 3;
constexpr int kAlarmTrouble = 2;

bool in_trouble(const ServerDevice& d) {
    const int status = d.rec.device_alarm_status;
    return status != kAlarmNone && status != kAlarmClear;
}

// The alarm status as `devices` shows it: its number and its name.
std::string alarm_shown(const ServerDevice& d) {
    const int status = d.rec.device_alarm_status;
    return std::to_string(status) + " " + device_alarm_status_name(status);
}

// A mobile player is reached as a mobile app, by the push page the engine
// writes on the server itself: its node's connection plays no part (the
// engine delivers to it whether or not the node is connected).
bool served_by_the_server(const ServerDevice& d) {
    return int(HardwareKindIndex(d.rec.device_type)) == kinds::lumicaster_mobile;
}

enum class Outcome { shown, queued, trouble, removed, decommissioned };

// The system alerts about devices that the engine has queued for itself
// ("sA") and not yet recorded in their alarm status: by hardware record,
// whether the newest of them puts the device in trouble (true) or takes it
// out (a clear). A launch's display raises the alert of a device it could
// not reach (a browser sign whose page could not be written) before it
// answers the launch, and records it in a later turn of its loop: read from
// the recorded status alone, the report said such a device showed the alert.
std::map<long, bool> alerts_not_recorded(ServerStore& store) {
    std::map<long, bool> trouble;
    std::map<long, long> newest;
    for (const ServerQueued& q : store.queue_list("sA")) {
        const long device = q.rec.dwc_record_num;
        if (device <= 0 || q.recno < newest[device]) continue;
        newest[device] = q.recno;
        // The engine's own test: an alert whose name holds "CLEAR" clears.
        const std::string name = field_text(q.rec.dwc_msg_buffer, 30);
        trouble[device] = name.find("CLEAR") == std::string::npos;
    }
    return trouble;
}

// A decommissioned device takes no delivery, whatever its node (the
// engine's test: any byte but 0).
bool decommissioned(const ServerDevice& d) {
    return d.rec.decommissioned != 0;
}

struct Row {
    std::string node;     // the device's node, "-" for a device removed since
    std::string columns;  // the device as `devices` shows it
    std::string state;    // what became of the instance there, in words
    Outcome outcome = Outcome::shown;
};

std::string node_of(const ServerDevice& d) {
    return field_text(d.rec.node_name, sizeof d.rec.node_name);
}

// What became of the instance on the device.
Row row_of(ServerStore& store, const std::set<std::string>& connected,
           const std::map<long, bool>& alerts, const ServerDevice& d) {
    Row r;
    r.node = record_text_shown(node_of(d));
    r.columns = device_columns(store, d);
    ServerDevice via;
    if (!device_reached_through(store, d, &via)) {
        r.outcome = Outcome::trouble;
        r.state = "in trouble: its transmitter " +
                  record_text_shown(field_text(d.rec.transmitter, sizeof d.rec.transmitter)) +
                  " is not there";
        return r;
    }
    const bool paged = via.recno != d.recno;
    if (decommissioned(d)) {
        r.outcome = Outcome::decommissioned;
        r.state = "not shown: decommissioned";
        return r;
    }
    const auto alert = alerts.find(d.recno);
    const bool alert_raised = alert != alerts.end() && alert->second;
    const bool alert_cleared = alert != alerts.end() && !alert->second;
    if (!served_by_the_server(d) && !connected.count(node_of(via))) {
        r.outcome = Outcome::queued;
        r.state = "queued: node " + record_text_shown(node_of(via)) + " not connected";
    } else if (alert_raised) {
        r.outcome = Outcome::trouble;
        r.state = "in trouble: " + std::to_string(kAlarmTrouble) + " " +
                  device_alarm_status_name(kAlarmTrouble) + " (raised, not recorded yet)";
    } else if (in_trouble(d) && !alert_cleared) {
        r.outcome = Outcome::trouble;
        r.state = "in trouble: " + alarm_shown(d);
    } else if (paged && in_trouble(via)) {
        r.outcome = Outcome::trouble;
        r.state = "in trouble: its transmitter " +
                  record_text_shown(field_text(via.rec.deviceid, sizeof via.rec.deviceid)) + " " +
                  alarm_shown(via);
    } else {
        r.state = "shown";
    }
    return r;
}

// "NODE" in its column of 16, then the rest, without trailing blanks.
void print_line(const std::string& node, const std::string& rest) {
    std::string text = node;
    text.resize(std::max<size_t>(16, node.size() + 1), ' ');
    text += rest;
    text.erase(text.find_last_not_of(' ') + 1);
    std::printf("%s\n", text.c_str());
}

std::string counted(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int launch_report(const std::string& db, const std::string& message, long instance,
                  const std::string& group) {
    const std::string to = group.empty() ? "-" : group;
    const std::string launched =
        "launched " + message + ": instance " + std::to_string(instance) + ", ";
    // A file that cannot be opened, or a read that a fault cut short, tells
    // nothing of where the alert is: the fault is named instead of a report.
    const auto unreadable = [&](const std::string& fault) {
        std::printf("%sof sign group %s\n", launched.c_str(), to.c_str());
        return failure("launch: " + fault + "; what " + message + " (instance " +
                       std::to_string(instance) +
                       ") reached cannot be read: no device is known to show it");
    };
    ServerStore store;
    std::string error;
    if (!store.open(db, &error, ServerStore::Open::read_only)) return unreadable(error);
    std::set<std::string> connected;
    for (const ServerSessionRow& s : store.sessions()) connected.insert(s.node);
    const std::vector<long> reached = store.reached_devices(instance);
    if (const std::string fault = store.fault_text(); !fault.empty()) return unreadable(fault);
    const std::map<long, bool> alerts = alerts_not_recorded(store);
    if (const std::string fault = store.fault_text(); !fault.empty()) return unreadable(fault);
    std::vector<Row> rows;
    for (long recno : reached) {
        ServerDevice d;
        if (store.device_by_record(recno, &d)) {
            rows.push_back(row_of(store, connected, alerts, d));
            continue;
        }
        Row gone;
        gone.node = "-";
        gone.columns = std::to_string(recno);
        gone.state = "removed since";
        gone.outcome = Outcome::removed;
        rows.push_back(gone);
    }
    if (const std::string fault = store.fault_text(); !fault.empty()) return unreadable(fault);
    if (rows.empty()) {
        std::printf("%sof sign group %s\n", launched.c_str(), to.c_str());
        return failure("launch: the engine took " + message + " (instance " +
                       std::to_string(instance) +
                       ") but its note of the devices it reached cannot be read: no device is "
                       "known to show it");
    }
    size_t count[5] = {};
    for (const Row& r : rows) ++count[int(r.outcome)];
    const size_t shown = count[int(Outcome::shown)];
    std::string summary =
        launched + "shown on " + counted(shown, "device", "devices") + " of sign group " + to;
    if (const size_t n = count[int(Outcome::queued)])
        summary +=
            ", " + counted(n, "queued for a node not connected", "queued for nodes not connected");
    if (const size_t n = count[int(Outcome::trouble)])
        summary += ", " + std::to_string(n) + " in trouble";
    if (const size_t n = count[int(Outcome::removed)])
        summary += ", " + std::to_string(n) + " removed since";
    if (const size_t n = count[int(Outcome::decommissioned)])
        summary += ", " + std::to_string(n) + " decommissioned";
    std::printf("%s:\n", summary.c_str());
    print_line("NODE", device_columns_head() + " STATE");
    for (const Row& r : rows) print_line(r.node, r.columns + " " + r.state);
    if (shown > 0) return 0;
    return failure("launch: no device is known to show " + message + " (instance " +
                   std::to_string(instance) +
                   "): it stays launched, and reaches each node as it connects ('tgserver stop' "
                   "ends it)");
}
