// What a launch, a stop or a send did, device by device (see launch_report.h).
//
// The engine notes which devices took the instance into their slots and
// which records it queued for their nodes; the command watches those
// records leave the work queue (their nodes took them) for at most the
// node wait, and reads what else it tells at once: the rows of who is
// connected (the session rows of a serve that runs), and each device's
// alarm status in its hardware record, which the engine sets when the
// device (or the transmitter it is paged through) stops answering or
// refuses what it is sent.
//
// Divisions, in order: the node wait; a device's trouble and its road;
// the wait for the engine's note and for the nodes; a device's row; the
// printed report; launch, stop and send.
#include "server/launch_report.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands/launch/message_launch_road.h"
#include "database/tables/devices/device_kinds.h"
#include "foundation/strings.h"
#include "server/cli_support.h"
#include "server/device_commands.h"
#include "server/file_watch.h"
#include "server/store.h"

// ---- the node wait ----

const char* const kNodeWaitHelp =
    "  --node-wait S  how long to wait for each node to take what was queued for it\n"
    "                 (5 seconds; 0 looks once): a node that has not taken it by\n"
    "                 then is named as not taking it\n";

bool node_wait_option(const Args& a, const char* command, long* seconds) {
    *seconds = kNodeWaitDefault;
    const auto it = a.options.find("node-wait");
    if (it == a.options.end()) return true;
    if (to_int(it->second, 0, kNodeWaitMost, seconds) && it->second[0] != '-') return true;
    fail(std::string(command) + ": bad --node-wait '" + it->second + "' (0 to " +
         std::to_string(kNodeWaitMost) + " seconds)");
    return false;
}

namespace {

// ---- a device's trouble and its road ----

// The alarm statuses that are no trouble: none raised, or cleared since;
// and the one a device's system alert records.
constexpr int kAlarmNone = 0;
constexpr int kAlarmClear = 3;
constexpr int kAlarmTrouble = 2;

// Every wait of the commands for the engine's own work.
constexpr int64_t kEngineWaitMs = 15000;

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

std::string node_of(const ServerDevice& d) {
    return field_text(d.rec.node_name, sizeof d.rec.node_name);
}

// ---- the wait for the engine's note and for the nodes ----

// Looks until `done` holds or `ms` have passed, again at each commit to the
// file (a node's confirmation is the server's removal of its record). The
// watch is set before the first look, so that a commit between that look
// and the wait is not missed; the wait is the file watch's own, on one
// clock from start to end.
bool watch_until(const std::string& db, int64_t ms, const std::function<bool()>& done) {
    FileWatch watch;
    watch.watch(db);
    if (done()) return true;
    return watch.wait_for(-1, int(ms), done) == FileWatch::Wake::written || done();
}

// What the command observed, for every device's row.
struct Seen {
    std::set<std::string> connected;      // nodes with a session row
    std::map<long, bool> alerts;          // alerts_not_recorded
    std::vector<ServerDelivery> records;  // what was queued for the nodes
    std::set<long> left;                  // of them, still queued after the wait
    long waited_s = 0;
    const char* done = "shown";  // the state of a device confirmed
};

// Waits until the node of each record still queued has taken it, or the
// wait is over; a record for a node not connected is not waited for (it
// waits for the node's connection). False when the queue cannot be read.
bool wait_for_nodes(const std::string& db, ServerStore& store, Seen* seen) {
    std::vector<long> watched;
    for (const ServerDelivery& r : seen->records)
        if (seen->connected.count(r.node)) watched.push_back(r.record);
    std::vector<long> all;
    for (const ServerDelivery& r : seen->records) all.push_back(r.record);
    bool readable = true;
    watch_until(db, seen->waited_s * 1000, [&] {
        std::set<long> left;
        if (!store.still_queued(watched, &left)) {
            readable = false;
            return true;
        }
        return left.empty();
    });
    return readable && store.still_queued(all, &seen->left);
}

// ---- a device's row ----

enum class Outcome { shown, not_taken, queued, not_sent, trouble, removed, decommissioned, count };

struct Row {
    std::string node;     // the device's node, "-" for a device removed since
    std::string columns;  // the device as `devices` shows it
    std::string state;    // what became of it there, in words
    Outcome outcome = Outcome::shown;
};

// What became of the records on the device. `direct`: the records name the
// device itself (a send), not the one it is reached through.
Row row_of(ServerStore& store, const Seen& seen, const ServerDevice& d, bool direct = false) {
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
    const ServerDevice& reached = direct ? d : via;
    const std::string node = node_of(reached);
    const std::string node_shown = record_text_shown(node);
    if (!served_by_the_server(d)) {
        bool sent = false, left = false;
        for (const ServerDelivery& q : seen.records)
            if (q.node == node && q.device == reached.recno) {
                sent = true;
                left = left || seen.left.count(q.record);
            }
        const bool connected = seen.connected.count(node) != 0;
        if ((!sent || left) && !connected) {
            r.outcome = Outcome::queued;
            r.state = "queued: node " + node_shown + " not connected";
            return r;
        }
        if (left) {
            r.outcome = Outcome::not_taken;
            r.state = "sent to node " + node_shown + ", not taken (no answer for " +
                      std::to_string(seen.waited_s) + " s)";
            return r;
        }
        // The node is connected, and the engine queued nothing for the
        // device: the node has not synced since it connected, or the
        // device's family gathers its changes before it is updated (a
        // Sunrise's program, ten seconds on).
        if (!sent && !in_trouble(d)) {
            r.outcome = Outcome::not_sent;
            r.state = "queued: nothing sent to node " + node_shown + " yet";
            return r;
        }
    }
    const auto alert = seen.alerts.find(d.recno);
    const bool alert_raised = alert != seen.alerts.end() && alert->second;
    const bool alert_cleared = alert != seen.alerts.end() && !alert->second;
    if (alert_raised) {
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
        r.state = seen.done;
    }
    return r;
}

Row removed_row(long recno) {
    Row gone;
    gone.node = "-";
    gone.columns = std::to_string(recno);
    gone.state = "removed since";
    gone.outcome = Outcome::removed;
    return gone;
}

// ---- the printed report ----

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

size_t confirmed(const std::vector<Row>& rows) {
    return size_t(std::count_if(rows.begin(), rows.end(),
                                [](const Row& r) { return r.outcome == Outcome::shown; }));
}

// The head, the counts after it ("..., 1 not taken by its node, 2 in
// trouble") and the table of the rows.
void print_rows(const std::string& head, const std::vector<Row>& rows) {
    size_t count[int(Outcome::count)] = {};
    for (const Row& r : rows) ++count[int(r.outcome)];
    std::string summary = head;
    if (const size_t n = count[int(Outcome::not_taken)])
        summary +=
            ", " + std::to_string(n) + " not taken by " + (n == 1 ? "its node" : "their nodes");
    if (const size_t n = count[int(Outcome::queued)])
        summary +=
            ", " + counted(n, "queued for a node not connected", "queued for nodes not connected");
    if (const size_t n = count[int(Outcome::not_sent)])
        summary += ", " + counted(n, "not sent to its node yet", "not sent to their nodes yet");
    if (const size_t n = count[int(Outcome::trouble)])
        summary += ", " + std::to_string(n) + " in trouble";
    if (const size_t n = count[int(Outcome::removed)])
        summary += ", " + std::to_string(n) + " removed since";
    if (const size_t n = count[int(Outcome::decommissioned)])
        summary += ", " + std::to_string(n) + " decommissioned";
    std::printf("%s:\n", summary.c_str());
    print_line("NODE", device_columns_head() + " STATE");
    for (const Row& r : rows) print_line(r.node, r.columns + " " + r.state);
}

// The rows of the devices (by record number), each once.
std::vector<Row> rows_of(ServerStore& store, const Seen& seen, const std::vector<long>& devices) {
    std::vector<Row> rows;
    for (long recno : devices) {
        ServerDevice d;
        rows.push_back(store.device_by_record(recno, &d) ? row_of(store, seen, d)
                                                         : removed_row(recno));
    }
    return rows;
}

// What the nodes did with the records: who is connected, the wait for them
// to take their records, then the devices' alerts not recorded yet (their
// reports, as they stand once the nodes took the records). The fault that
// kept the file from being read, or empty.
std::string observe(const std::string& db, ServerStore& store, Seen* seen) {
    for (const ServerSessionRow& s : store.sessions()) seen->connected.insert(s.node);
    if (std::string fault = store.fault_text(); !fault.empty()) return fault;
    if (!wait_for_nodes(db, store, seen))
        return store.failure_text("the work queue could not be read");
    seen->alerts = alerts_not_recorded(store);
    return store.fault_text();
}

// Waits (the engine's time at most) for the engine's note of what it
// queued for the instance's request; false when none came.
bool noted(const std::string& db, ServerStore& store, long instance, const char* code,
           std::vector<ServerDelivery>* out) {
    return watch_until(db, kEngineWaitMs, [&] { return store.deliveries(instance, code, out); });
}

}  // namespace

// ---- launch, stop and send ----

int launch_report(const std::string& db, const std::string& message, long instance,
                  const std::string& group, long node_wait_s) {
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
    const std::vector<long> reached = store.reached_devices(instance);
    if (const std::string fault = store.fault_text(); !fault.empty()) return unreadable(fault);
    if (reached.empty()) {
        std::printf("%sof sign group %s\n", launched.c_str(), to.c_str());
        return failure("launch: the engine took " + message + " (instance " +
                       std::to_string(instance) +
                       ") but its note of the devices it reached cannot be read: no device is "
                       "known to show it");
    }
    Seen seen;
    seen.waited_s = node_wait_s;
    if (!noted(db, store, instance, "BN", &seen.records))
        return unreadable("the engine's note of what it queued for the nodes did not come");
    if (const std::string fault = observe(db, store, &seen); !fault.empty())
        return unreadable(fault);
    const std::vector<Row> rows = rows_of(store, seen, reached);
    if (const std::string fault = store.fault_text(); !fault.empty()) return unreadable(fault);
    const size_t shown = confirmed(rows);
    print_rows(
        launched + "shown on " + counted(shown, "device", "devices") + " of sign group " + to,
        rows);
    if (shown > 0) return 0;
    return failure("launch: no device is known to show " + message + " (instance " +
                   std::to_string(instance) +
                   "): it stays launched, and reaches each node as it connects ('tgserver stop' "
                   "ends it)");
}

int stop_report(const std::string& db, const std::string& what, const std::vector<long>& instances,
                const char* code, long node_wait_s) {
    const std::string stopped =
        std::to_string(instances.size()) + " instance(s) of " + what + " stopped";
    // What cannot be read is said: the stop itself was carried out.
    const auto unreadable = [&](const std::string& fault) {
        std::printf("%s\n", stopped.c_str());
        return failure("stop: " + fault + "; which signs took it off cannot be told");
    };
    ServerStore store;
    std::string error;
    if (!store.open(db, &error, ServerStore::Open::read_only)) return unreadable(error);
    Seen seen;
    seen.waited_s = node_wait_s;
    seen.done = "taken off";
    std::vector<long> devices;
    for (long instance : instances) {
        for (long d : store.reached_devices(instance))
            if (std::find(devices.begin(), devices.end(), d) == devices.end()) devices.push_back(d);
        std::vector<ServerDelivery> records;
        if (!noted(db, store, instance, code, &records))
            return unreadable("the engine's note of what it queued for the nodes did not come");
        for (const ServerDelivery& r : records) {
            seen.records.push_back(r);
            // A device the launch's note no longer names (its notes are
            // kept for the newest instances): the one the record names.
            if (std::find(devices.begin(), devices.end(), r.device) == devices.end())
                devices.push_back(r.device);
        }
    }
    if (devices.empty()) {
        std::printf("%s\n", stopped.c_str());
        return 0;
    }
    if (const std::string fault = observe(db, store, &seen); !fault.empty())
        return unreadable(fault);
    std::sort(devices.begin(), devices.end());
    const std::vector<Row> rows = rows_of(store, seen, devices);
    if (const std::string fault = store.fault_text(); !fault.empty()) return unreadable(fault);
    const size_t taken = confirmed(rows);
    print_rows(stopped + ", taken off " + counted(taken, "device", "devices"), rows);
    if (taken > 0) return 0;
    return failure("stop: no device is known to have taken " + what +
                   " off: each node takes it off its signs as it connects");
}

int send_report(const std::string& db, const std::string& code, long record,
                const std::string& node, const ServerDevice* device, long node_wait_s) {
    const std::string queued = code + " " + std::to_string(record) + " queued for node " + node;
    ServerStore store;
    std::string error;
    const auto unreadable = [&](const std::string& fault) {
        std::printf("%s\n", queued.c_str());
        return failure("send: " + fault + "; whether node " + node +
                       " took it cannot be told: it stays queued for it");
    };
    if (!store.open(db, &error, ServerStore::Open::read_only)) return unreadable(error);
    Seen seen;
    seen.waited_s = node_wait_s;
    // A display or a page shows on the device; any other command is taken.
    seen.done = code == "VB" || code == "VP" ? "shown" : "taken";
    seen.records.push_back({record, node, device ? device->recno : 0});
    if (const std::string fault = observe(db, store, &seen); !fault.empty())
        return unreadable(fault);
    if (device) {
        ServerDevice now;
        const std::vector<Row> rows = {store.device_by_record(device->recno, &now)
                                           ? row_of(store, seen, now, true)
                                           : removed_row(device->recno)};
        if (const std::string fault = store.fault_text(); !fault.empty()) return unreadable(fault);
        const size_t shown = confirmed(rows);
        print_rows(queued, rows);
        if (shown > 0) return 0;
        return failure(
            "send: device " +
            record_text_shown(field_text(device->rec.deviceid, sizeof device->rec.deviceid)) +
            " is not known to have taken it: " + rows.front().state);
    }
    if (!seen.connected.count(node)) {
        std::printf("%s: queued: node %s not connected\n", queued.c_str(), node.c_str());
        return failure("send: node " + node +
                       " is not connected: it gets the record when it connects");
    }
    if (seen.left.count(record)) {
        std::printf("%s: sent to node %s, not taken (no answer for %ld s)\n", queued.c_str(),
                    node.c_str(), node_wait_s);
        return failure("send: node " + node + " did not take the record within " +
                       std::to_string(node_wait_s) + " s: it stays queued for it");
    }
    std::printf("%s: taken by the node\n", queued.c_str());
    return 0;
}
