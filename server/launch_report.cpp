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

// The alarm statuses that are no trouble: none raised, or cleared since.
constexpr int kAlarmNone = 0;
constexpr int kAlarmClear = 3;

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
Row row_of(ServerStore& store, const std::set<std::string>& connected, const ServerDevice& d) {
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
    if (!served_by_the_server(d) && !connected.count(node_of(via))) {
        r.outcome = Outcome::queued;
        r.state = "queued: node " + record_text_shown(node_of(via)) + " not connected";
    } else if (in_trouble(d)) {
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
    std::vector<Row> rows;
    for (long recno : reached) {
        ServerDevice d;
        if (store.device_by_record(recno, &d)) {
            rows.push_back(row_of(store, connected, d));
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
