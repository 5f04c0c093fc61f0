// The operator's device, devices and send commands (see device_commands.h).
//
// A device added or removed is announced to the server command engine ("HN",
// "HD" for the banner process of the node of the tables), which keeps its
// device list in step and tells the device's node. Only a running engine is
// told: one that starts later reads the devices from the table, and a notice
// that no engine takes would wait in the queue for ever.
//
// Fields are named by the keys under which they travel to the client
// (" dhc_..." of the hardware record, " dwc_..." of the work-queue record):
// only those reach a node, and the link's own key table checks each value,
// so a bad key or value is refused before anything is written.
//
// Divisions, in order: the fields a --set may give and their checks; the
// help texts; the settings applied to a record; the engine's notices, a
// device named by the operator and a device's removal; device remove and
// device add; send (a run sequence's letters, a page's route); the devices
// listing (ports as a node reaches them); the columns and routes `launch`
// shares; node remove; the entry.
#include "server/device_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/launch/message_launch_road.h"
#include "database/link/text_record.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/kind_predicates.h"
#include "devices/type_predicates.h"
#include "drivers/links/script_requests.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/code_page.h"
#include "foundation/strings.h"
#include "server/cli_support.h"
#include "server/launch_report.h"
#include "server/library_tables.h"
#include "server/operator_text.h"
#include "server/store.h"

namespace {

constexpr int kHardDatabase = 9;
constexpr int kWtcDatabase = 12;

// Fields that an option of the command itself gives.
struct OwnField {
    const char* key;
    const char* option;
};
constexpr OwnField kDeviceOwn[] = {
    {"res_id", "(the system code)"}, {"dhc_node_name", "--node"}, {"dhc_device_type", "--kind"}};
constexpr OwnField kSendOwn[] = {
    {"dwc_rec_type", "--code"}, {"dwc_node_name", "--node"}, {"dwc_msg_buffer", "--text"}};

// Fields the record keeps as texts that hold numbers: the value must be
// digits alone and within the range, as every number of the commands is.
struct NumberText {
    const char* key;
    long low, high;
};
constexpr NumberText kNumberTexts[] = {
    {"dhc_comm_port", 0, 99},                // the serial port's number (00 is COM1)
    {"dhc_terminal_server_port", 1, 65535},  // a TCP port
};

// Fields that hold an IPv4 address as dotted text: a node connects to it,
// so a value that is none (999.1.1.1, a name) would only fail there, later
// and out of the operator's sight. Empty clears the field.
constexpr const char* kAddressTexts[] = {"dhc_terminal_server_ip", "dhc_multicast_ip"};

// False with a reason when the key is a number kept as text and the value
// is not one of its range, or an address field's value is no IPv4 address.
bool number_text_ok(const std::string& key, const std::string& value, std::string* error) {
    for (const char* address : kAddressTexts) {
        if (key != address || value.empty() || ipv4_address_ok(value)) continue;
        *error = "bad " + key + " '" + value + "' (not an IPv4 address such as 10.0.0.5)";
        return false;
    }
    for (const NumberText& n : kNumberTexts) {
        long v = 0;
        if (key != n.key || (to_int(value, n.low, n.high, &v) && value[0] != '-')) continue;
        *error = "bad " + key + " '" + value + "' (" + std::to_string(n.low) + " to " +
                 std::to_string(n.high) + ", digits only)";
        return false;
    }
    return true;
}

std::string key_list(int database) {
    std::string out;
    size_t column = 0;
    for (const std::string& k : tio_record_field_names(database)) {
        if (k == "res_id") continue;
        if (column + k.size() > 76) {
            out += "\n";
            column = 0;
        }
        out += (column ? " " : "  ") + k;
        column += k.size() + 1;
    }
    return out + "\n";
}

std::string device_help() {
    return "usage: tgserver device add --db FILE --node NAME --kind KIND [--set dhc_KEY=VALUE]...\n"
           "       tgserver device remove --db FILE --device ID\n"
           "Removes the device with the id or record number ID (as devices and device add show\n"
           "them); the engine tells its node.\n"
           "Adds a device of the kind KIND (a kind code such as \"VIRTL SIGN\", \"BETA-BRITE\" or\n"
           "\"VIRTL PAGE\") to the node and prints its record number and device id.\n"
           "  --set dhc_KEY=VALUE  a field of the device's hardware record by its key, e.g.\n"
           "                       dhc_comm_port=00 (COM1), dhc_atch_dev_adr=01 (sign address),\n"
           "                       dhc_terminal_server_ip=10.0.0.5 "
           "dhc_terminal_server_port=10001,\n"
           "                       dhc_baudrate=2 (speed code), dhc_char_limit=80,\n"
           "                       dhc_epage=..., dhc_device_owner=PIN, dhc_deviceid=NAME;\n"
           "                       numbers must be whole and fit the field, texts its width.\n"
           "Keys:\n" +
           key_list(kHardDatabase);
}

std::string send_help() {
    return "usage: tgserver send --db FILE [--node NAME] --code XX [--device ID] [--text TEXT]\n"
           "                     [--set dwc_KEY=VALUE]... [--node-wait S]\n"
           "Queues a work-queue record with the command code XX for the banner process of a node.\n"
           "  --device ID          the device id printed by device add: the record carries its\n"
           "                       record number, port number and kind code; the node is the\n"
           "                       device's unless --node names it (then it must be the same)\n"
           "  --text TEXT          the message text (up to 5999 characters, no double quote\n"
           "                       and no control character); a display command (VB) for an\n"
           "                       encrypted display travels scrambled after its first\n"
           "                       character, the slot letter\n"
           "  --set dwc_KEY=VALUE  a field of the record by its key, e.g. dwc_message_type=8\n"
           "                       dwc_sequence=ABC dwc_data=... dwc_flag=1\n"
           "A page (VP) that the node could not route, for no paging transmitter of the\n"
           "node has the record's number and port (nor is it for the virtual pager), is\n"
           "refused and nothing is queued.\n"
           "Once the node took the record (or the node wait is over) prints what became\n"
           "of it: taken by the node (with --device: shown, for a display or a page, or\n"
           "in trouble as the device's alarm status says), sent to the node but not\n"
           "taken, or queued for a node not connected; fails unless the node took it.\n" +
           std::string(kNodeWaitHelp) + "Keys:\n" + key_list(kWtcDatabase);
}

// Applies every --set of the arguments to the record: key=value, a key of
// the record's table with the given prefix and not one of the command's own.
// A key given twice is refused, as an option given twice is: which of the
// two values the operator meant cannot be told. The names the operator
// gives a device keep the rules of every name (operator_text.h).
template <size_t N>
bool apply_settings(const Args& a, int database, const char* prefix, const OwnField (&own)[N],
                    unsigned char* record, std::string* error) {
    std::set<std::string> given;
    for (const auto& [name, setting] : a.all) {
        if (name != "set") continue;
        const size_t eq = setting.find('=');
        if (eq == std::string::npos || eq == 0) {
            *error = "--set needs KEY=VALUE, not '" + setting + "'";
            return false;
        }
        const std::string key = setting.substr(0, eq);
        if (!given.insert(key).second) {
            *error = "--set " + key + " is given twice";
            return false;
        }
        for (const OwnField& o : own)
            if (key == o.key) {
                *error = key + " is given by " + o.option;
                return false;
            }
        if (key.rfind(prefix, 0) != 0) {
            *error = "unknown field '" + key + "' (the keys begin with " + prefix + ")";
            return false;
        }
        std::string value = setting.substr(eq + 1);
        // A control byte or DEL would reach a device as a command of its
        // protocol; the rest is stored in the records' character set.
        if (const std::string why = operator_text_problem(value); !why.empty()) {
            *error = "bad " + key + ": the value " + why;
            return false;
        }
        if (key == "dhc_deviceid")
            if (const std::string why = operator_name_problem(value); !why.empty()) {
                *error = "bad " + key + " '" + value + "': the name " + why;
                return false;
            }
        std::string converted;
        if (!utf8_to_cp1252(value, &converted, error)) {
            *error = "bad " + key + ": " + *error;
            return false;
        }
        value = std::move(converted);
        if (!number_text_ok(key, value, error) ||
            tio_set_record_field(database, key, value, record, error) != 0)
            return false;
    }
    return true;
}

// The engine's command for a device: "HN" or "HD" for the banner process of
// the node of the tables, with the device's record number.
_wtc engine_notice(const char* code, const ServerDevice& d) {
    _wtc w{};
    fill_common(w, code, ServerStore::kServerNodeName, &d, 1);
    return w;
}

// The device the operator names by its id, given in UTF-8 as `devices`
// shows it: the record keeps the id in the records' Windows-1252, as every
// --set value. False when no device has the id (one that Windows-1252
// cannot hold is none).
bool device_by_operator_id(ServerStore& store, const std::string& id, ServerDevice* out) {
    std::string kept, error;
    return utf8_to_cp1252(id, &kept, &error) && store.device_by_id(kept, out);
}

// A device's id as the operator's terminal shows it (UTF-8).
std::string id_shown(const _hard& h) {
    return record_text_shown(field_text(h.deviceid, sizeof h.deviceid));
}

// Removes the device's record and tells a running engine ("HD"), which takes
// it off its list and tells the device's node. 0, or the exit code with the
// reason on standard error (what: the command, for the message).
int remove_device(ServerStore& store, const ServerDevice& d, const std::string& db,
                  const char* what) {
    // "HD" names the device by its node, kind and id: its record is gone
    // when the engine reads the command.
    _wtc notice = engine_notice("HD", d);
    std::memcpy(notice.dwc_return_node, d.rec.node_name, sizeof notice.dwc_return_node);
    notice.dwc_flag = int32_t(HardwareKindIndex(d.rec.device_type));
    std::memcpy(notice.dwc_msg_buffer, d.rec.deviceid, sizeof d.rec.deviceid);
    if (!store.remove_device(d.recno))
        return failure(std::string(what) + ": " +
                       store.failure_text("the device could not be removed") + "; the device stays");
    const std::string node = field_text(d.rec.node_name, sizeof d.rec.node_name);
    std::printf("device %ld (%s) removed from node %s\n", d.recno, id_shown(d.rec).c_str(),
                node.c_str());
    if (engine_running(db) && !store.queue(notice))
        return failure(std::string(what) + ": the engine could not be told (\"HD\" not queued: " +
                       store.failure_text("the record could not be written") +
                       "); the node keeps the device until it syncs again");
    return 0;
}

int cmd_device_remove(const Args& a) {
    const auto id = a.options.find("device");
    if (id == a.options.end() || id->second.empty())
        return fail("device remove: --device ID is required");
    if (a.options.count("node") || a.options.count("kind") || a.options.count("set"))
        return fail("device remove: only --db and --device are taken");
    ServerStore store;
    std::string error;
    if (!open_store(store, a, &error)) return fail_for(store.open_fault(), error);
    ServerDevice d;
    // The device id, or the record number that devices and device add show.
    long recno = 0;
    if (!device_by_operator_id(store, id->second, &d) &&
        !(to_int(id->second, 1, 0x7FFFFFFF, &recno) && store.device_by_record(recno, &d))) {
        // A read that failed finds no device: said so, never an unknown one.
        if (const std::string fault = store.fault_text(); !fault.empty())
            return failure("device remove: " + fault + "; nothing was removed");
        return fail("device remove: unknown device '" + id->second +
                    "' (give its id or its record number, as 'tgserver devices' shows them)");
    }
    return remove_device(store, d, a.options.at("db"), "device remove");
}

int cmd_device_add(const Args& a) {
    if (a.positional.size() == 1 && a.positional[0] == "remove") return cmd_device_remove(a);
    if (a.positional.size() != 1 || a.positional[0] != "add")
        return fail("device: expected 'device add --db FILE --node NAME --kind KIND' or 'device "
                    "remove --db FILE --device ID'");
    if (a.options.count("device")) return fail("device add: --device is taken by device remove");
    const auto node = a.options.find("node");
    const auto kind = a.options.find("kind");
    if (node == a.options.end() || kind == a.options.end())
        return fail("device add: --node and --kind are required");
    if (!server_node_name_valid(node->second))
        return fail("invalid node name '" + node->second + "'");
    // The settings are checked on a scratch record before the store is opened.
    std::string error;
    _hard scratch{};
    if (!apply_settings(a, kHardDatabase, "dhc_", kDeviceOwn,
                        reinterpret_cast<unsigned char*>(&scratch), &error))
        return fail("device add: " + error);
    ServerStore store;
    if (!open_store(store, a, &error)) return fail_for(store.open_fault(), error);
    ServerDevice d;
    const auto fill = [&a](_hard& h, std::string* why) {
        return apply_settings(a, kHardDatabase, "dhc_", kDeviceOwn,
                              reinterpret_cast<unsigned char*>(&h), why);
    };
    if (!store.add_device(node->second, kind->second, &d, &error, fill))
        return fail_change(store, "device add: " + error);
    std::printf("device %ld (%s) added to node %s\n", d.recno, id_shown(d.rec).c_str(),
                node->second.c_str());
    if (engine_running(a.options.at("db")) && !store.queue(engine_notice("HN", d)))
        return failure("device add: the engine could not be told (\"HN\" not queued: " +
                       store.failure_text("the record could not be written") +
                       "); the node gets the device when it syncs again");
    // An alarm input of a known maker gets its default messages and rules,
    // by which what it reports launches its alert. Rules a write could not
    // make are never said made: the device is there, but a report of it may
    // match no rule and launch nothing.
    if (!default_rules_kind(d.rec.device_type)) return 0;
    store.close();
    const long recno = d.recno;
    const std::string& db = a.options.at("db");
    const int made = tgserver_with_library_tables(db, [recno, &db] {
        if (db_hard_setcur(int(recno)) != recno)
            return failure("device add: " + tables_failure_text(db, "the device cannot be read"));
        const int result = HardwareCreateDefaultInputRules();
        if (const std::string fault = tables_failure_text(db, ""); !fault.empty() || result < 0)
            return failure("device add: " + (fault.empty()
                                                 ? std::string("an input rule could not be written")
                                                 : fault));
        std::printf("default messages and input rules of device %ld created\n", recno);
        return 0;
    });
    if (made == 0) return 0;
    const std::string id = id_shown(d.rec);
    return failure("device add: device " + std::to_string(recno) + " (" + id +
                   ") was added without all its default messages and input rules: what it "
                   "reports may launch nothing ('tgserver device remove --device " +
                   std::to_string(recno) + "', then add it again)");
}

// Whether every letter of a run sequence names a slot the device has, one
// letter for each slot of the device's kind from the family's first letter:
// "A" for the signs that run files by label (the Adaptive signs and the
// Phoenix signs), "0" for the others; without a device, of the most slots a
// device has, from "0". A letter beyond them would make a sign run a page it
// was never given (an RCD sign takes the letter as a page byte).
bool sequence_letters_ok(const _wtc& w, unsigned kind, std::string* error) {
    int slots = HARDWARE_SLOT_COUNT;
    char first = '0';
    if (const device_kind_row* row = device_kind_row_of(int(kind));
        kind != unsigned(kinds::none) && row) {
        slots = std::min(row->slot_field & 0xFF, HARDWARE_SLOT_COUNT);
        if (TypeIsAdaptiveSign(int(kind)) || TypeIsPhoenix(int(kind)) ||
            TypeIsPhoenix5010(int(kind)))
            first = 'A';
    }
    for (size_t i = 0; i < sizeof w.dwc_sequence && w.dwc_sequence[i]; ++i) {
        const int slot = static_cast<unsigned char>(w.dwc_sequence[i]) - first;
        if (w.dwc_sequence[i] == ' ') continue;  // the field's padding
        if (slot < 0 || slot >= slots) {
            const unsigned char c = static_cast<unsigned char>(w.dwc_sequence[i]);
            char shown[16];
            std::snprintf(shown, sizeof shown, c < 0x80 ? "'%c'" : "byte 0x%02X", c);
            *error = "bad dwc_sequence: letter " + std::to_string(i + 1) + " (" + shown +
                     ") names no slot (the slot letters run from '" + std::string(1, first) + "' to '" +
                     std::string(1, char(first + slots - 1)) + "')";
            return false;
        }
    }
    return true;
}

// Why the node could not route the page ("VP") the record carries, or
// empty when it can: the node shows a page for its virtual pager (the kind
// code in the second node name) in the pager window, and finds any other
// page's transmitter by the record's port and record number together, among
// its own devices of a paging transmitter kind. The node's devices are the
// ones the hardware table gives it at its sync, so the table answers here
// as the node would; a page it would drop is not queued as if it went.
std::string page_route_fault(ServerStore& store, const std::string& node, const _wtc& w) {
    char kind_code[sizeof w.dwc_return_node + 1] = {};
    std::memcpy(kind_code, w.dwc_return_node, sizeof w.dwc_return_node);
    if (TypeIsVirtualPager(int(HardwareKindIndex(kind_code)))) return "";
    const int port = w.dwc_comm_port;
    for (const ServerDevice& d : store.devices_of(node)) {
        if (d.recno != w.dwc_record_num || device_port_number(d.rec) != port) continue;
        if (HardwareIsPagingTransmitter(
                HardwareKindCode(nullptr, int(HardwareKindIndex(d.rec.device_type)))))
            return "";
        return "device " + std::to_string(d.recno) + " (" + id_shown(d.rec) +
               ") is no paging transmitter: node " + node + " could not route the page";
    }
    char port_text[8];
    std::snprintf(port_text, sizeof port_text, "%02d", port);
    return "node " + node + " has no paging transmitter of record number " +
           std::to_string(w.dwc_record_num) + " and dhc_comm_port " + port_text +
           ": it could not route the page (--device names the transmitter)";
}

bool valid_code(const std::string& code) {
    if (code.size() != 2) return false;
    for (char c : code)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

int cmd_send(const Args& a) {
    if (!a.positional.empty()) return fail("send: unexpected argument " + a.positional[0]);
    const auto code = a.options.find("code");
    if (code == a.options.end() || !valid_code(code->second))
        return fail("send: --code XX (two letters or digits) is required");
    const auto text = a.options.find("text");
    std::string record_text;
    if (text != a.options.end()) {
        // Texts travel quoted without escaping: a quote would cut the text short.
        if (text->second.find('"') != std::string::npos)
            return fail("send: the text may not contain a double quote");
        if (const std::string why = text_refusal("send", "text", text->second); !why.empty())
            return fail(why);
        record_text = text->second;
        if (!operator_text_to_record("send", &record_text)) return 2;
        if (record_text.empty() || record_text.size() > 5999)
            return fail("send: the text must hold 1 to 5999 characters");
    }
    long node_wait_s = 0;
    if (!node_wait_option(a, "send", &node_wait_s)) return 2;
    auto w = std::make_unique<_wtc>();
    std::string error;
    if (!apply_settings(a, kWtcDatabase, "dwc_", kSendOwn,
                        reinterpret_cast<unsigned char*>(w.get()), &error))
        return fail("send: " + error);
    ServerStore store;
    if (!open_store(store, a, &error)) return fail_for(store.open_fault(), error);

    std::string node;
    if (auto it = a.options.find("node"); it != a.options.end()) node = it->second;
    ServerDevice device;
    const auto id = a.options.find("device");
    if (id != a.options.end()) {
        if (!device_by_operator_id(store, id->second, &device)) {
            if (const std::string fault = store.fault_text(); !fault.empty())
                return failure("send: " + fault + "; nothing was queued");
            return fail("send: unknown device '" + id->second + "'");
        }
        const std::string owner = field_text(device.rec.node_name, sizeof device.rec.node_name);
        if (node.empty()) node = owner;
        if (node != owner)
            return fail("send: device " + id->second + " belongs to node " + owner + ", not " +
                        node);
    }
    if (node.empty()) return fail("send: --node or --device is required");
    if (!server_node_name_valid(node)) return fail("invalid node name '" + node + "'");
    if (!store.node_known(node)) return fail(store.unknown_node_text(node));

    // The command's own head first, then the operator's fields over it.
    auto queued = std::make_unique<_wtc>();
    fill_common(*queued, code->second.c_str(), node, id != a.options.end() ? &device : nullptr, 1);
    if (!apply_settings(a, kWtcDatabase, "dwc_", kSendOwn,
                        reinterpret_cast<unsigned char*>(queued.get()), &error))
        return fail("send: " + error);
    const unsigned kind = id != a.options.end() ? HardwareKindIndex(device.rec.device_type) : 0;
    if (!sequence_letters_ok(*queued, kind, &error)) return fail("send: " + error);
    if (code->second == "VP")
        if (const std::string why = page_route_fault(store, node, *queued); !why.empty())
            return failure("send: " + why + "; nothing was queued");
    if (text != a.options.end()) {
        const std::string& t = record_text;
        // The client unscrambles display commands for the displays it
        // keeps encrypted (the ticker displays), as it does the alert's.
        if (code->second == "VB" && kind && TypeIsTickerDisplay(int(kind)) && t.size() > 1) {
            queued->dwc_msg_buffer[0] = t[0];
            if (!scramble_display_text(t.substr(1), queued->dwc_msg_buffer + 1))
                return fail("send: the text could not be scrambled");
            queued->dwc_message_type |= 4;
        } else {
            std::memcpy(queued->dwc_msg_buffer, t.data(), t.size());
        }
    }
    const long recno = store.queue(*queued);
    if (!recno)
        return failure("send: " + store.failure_text("the record could not be queued") +
                       "; nothing was queued");
    store.close();
    return send_report(a.options.at("db"), code->second, recno, node,
                       id != a.options.end() ? &device : nullptr, node_wait_s);
}

// Where the node reaches the device: its terminal server or its own address
// and port, else its serial port; the desktop's own devices have none.
std::string port_of(const _hard& h) {
    const int kind = int(HardwareKindIndex(h.device_type));
    if (TypeIsTickerDisplay(kind) || TypeIsVirtualPager(kind)) return "-";
    const std::string ip = field_text(h.terminal_server_ip, sizeof h.terminal_server_ip);
    if (!ip.empty()) {
        const std::string port = field_text(h.terminal_server_port, sizeof h.terminal_server_port);
        return port.empty() ? ip : ip + ":" + port;
    }
    long number = 0;
    if (!to_int(field_text(h.comm_port, sizeof h.comm_port), 0, 98, &number)) return "-";
    return "COM" + std::to_string(number + 1);
}

// A sign paged through a paging transmitter (its pager id, and the device
// id of the transmitter in its record) is reached through the
// transmitter's port, on the transmitter's node, whatever its own port
// field says.
constexpr int kRouteTransmitter = 2;

bool paged_through_transmitter(const _hard& h) {
    return HardwareIsSign(h.device_type) && hardware_sign_route(h) == kRouteTransmitter &&
           !field_text(h.transmitter, sizeof h.transmitter).empty();
}

// The port as "devices" and "launch" show it: the one the device is
// reached through, with the transmitter's node when it is another.
std::string port_shown(ServerStore& store, const ServerDevice& d) {
    if (!paged_through_transmitter(d.rec)) return port_of(d.rec);
    ServerDevice via;
    if (!device_reached_through(store, d, &via))
        return "none (no transmitter " +
               record_text_shown(field_text(d.rec.transmitter, sizeof d.rec.transmitter)) + ")";
    const std::string node = field_text(via.rec.node_name, sizeof via.rec.node_name);
    if (node == field_text(d.rec.node_name, sizeof d.rec.node_name)) return port_of(via.rec);
    return port_of(via.rec) + " of " + record_text_shown(node);
}

constexpr const char* kDevicesHelp =
    "usage: tgserver devices --db FILE --node NAME\n"
    "Lists the devices of the node: record number, kind, device id, port and alarm status\n"
    "(device remove takes the id or the record number). The alarm\n"
    "status is 2 (Trouble) once a device has raised its system alert (a sign that\n"
    "stopped answering, for one) and 0 (None) while it has not.\n";

int cmd_devices(const Args& a) {
    if (!a.positional.empty()) return fail("devices: unexpected argument " + a.positional[0]);
    std::string node;
    if (!required(a, "node", &node, "devices")) return 2;
    if (!server_node_name_valid(node)) return fail("invalid node name '" + node + "'");
    ServerStore store;
    std::string error;
    // A look: it writes nothing, and works on a file it may not write.
    if (!open_store(store, a, &error, true))
        return fail_for(store.open_fault(), error);
    if (!store.node_known(node)) {
        // A node list that could not be read is a fault, not an unknown node.
        if (const std::string fault = store.fault_text(); !fault.empty())
            return failure("devices: " + fault + "; the devices cannot be listed");
        return fail(store.unknown_node_text(node));
    }
    const std::vector<ServerDevice> devices = store.devices_of(node);
    // A read that a fault cut short is no list (not a node without devices).
    if (const std::string fault = store.fault_text(); !fault.empty())
        return failure("devices: " + fault + "; the devices cannot be listed");
    std::printf("%s ALARM\n", device_columns_head().c_str());
    for (const ServerDevice& d : devices) {
        const int alarm = d.rec.device_alarm_status;
        std::printf("%s %d %s\n", device_columns(store, d).c_str(), alarm,
                    device_alarm_status_name(alarm));
    }
    return 0;
}

}  // namespace

std::string device_columns_head() {
    char line[80];
    std::snprintf(line, sizeof line, "%-8s %-10s %-30s %-21s", "RECORD", "KIND", "DEVICE", "PORT");
    return line;
}

bool device_reached_through(ServerStore& store, const ServerDevice& d, ServerDevice* via) {
    *via = d;
    if (!paged_through_transmitter(d.rec)) return true;
    ServerDevice transmitter;
    if (!store.device_by_id(field_text(d.rec.transmitter, sizeof d.rec.transmitter),
                            &transmitter) ||
        !HardwareIsPagingTransmitter(transmitter.rec.device_type))
        return false;
    *via = transmitter;
    return true;
}

std::string device_columns(ServerStore& store, const ServerDevice& d) {
    char line[400];
    std::snprintf(
        line, sizeof line, "%-8ld %-10s %-30s %-21s", d.recno,
        record_text_shown(field_text(d.rec.device_type, sizeof d.rec.device_type)).c_str(),
        record_text_shown(field_text(d.rec.deviceid, sizeof d.rec.deviceid)).c_str(),
        port_shown(store, d).c_str());
    return line;
}

int tgserver_node_remove(const Args& a, const std::string& name) {
    if (!server_node_name_valid(name)) return fail("invalid node name '" + name + "'");
    ServerStore store;
    std::string error;
    if (!open_store(store, a, &error)) return fail_for(store.open_fault(), error);
    bool unread = false;
    if (!store.node_known(name, &unread)) {
        // A node list that could not be read is a fault, not an unknown node.
        if (unread)
            return failure("node remove: " +
                           store.failure_text("the node list could not be read") +
                           "; nothing was removed");
        return fail("node remove: unknown node '" + name + "'");
    }
    // A client connected as the node would keep its connection and get no
    // alert, believing itself covered: it is ended first.
    for (const ServerSessionRow& s : store.sessions())
        if (s.node == name)
            return failure("node remove: node " + name + " is connected (from " + s.ip +
                           "): end its client first, or it would stay connected without any "
                           "alert reaching it");
    // Off the list first: from now on the server refuses the node.
    if (!store.remove_node(name))
        return failure("node remove: " + store.failure_text("the node list could not be written"));
    // What a removal cut short leaves of the node (its devices, its queued
    // records) a node added by its name would take for its own: the node is
    // off the list now, so a second `node remove` of it needs it added again.
    const std::string what_stays = "node " + name +
                                   " is off the node list, but what is left of it stays until "
                                   "you add it again and remove it ('tgserver node add', then "
                                   "'tgserver node remove')";
    // Devices a failed read left out would stay behind a node said removed.
    std::vector<ServerDevice> devices;
    if (!store.devices_of(name, &devices))
        return failure("node remove: " + store.failure_text("its devices could not be read") +
                       ": " + what_stays);
    for (const ServerDevice& d : devices)
        if (const int r = remove_device(store, d, a.options.at("db"), "node remove")) {
            fail("node remove: " + what_stays);
            return r;
        }
    const int queued = store.remove_queued_for(name);
    if (queued < 0)
        return failure(
            "node remove: " + store.failure_text("its queued records could not be removed") +
            "; records queued for it stay: " + what_stays);
    std::printf("node %s removed (%d queued record(s) with it)\n", name.c_str(), queued);
    return 0;
}

int tgserver_device_command(int argc, char** argv) {
    const std::string command = argv[1];
    const bool device = command == "device", list = command == "devices";
    const std::vector<std::string> known =
        device ? std::vector<std::string>{"db", "node", "kind", "set+", "device"}
        : list
            ? std::vector<std::string>{"db", "node"}
            : std::vector<std::string>{"db", "node", "code", "device", "text", "set+", "node-wait"};
    const std::string help = device ? device_help() : list ? kDevicesHelp : send_help();
    Args a;
    std::string error;
    if (!parse(argc, argv, 2, known, &a, &error)) {
        std::fputs(help.c_str(), stderr);
        return fail(error);
    }
    if (a.help) {
        std::fputs(help.c_str(), stdout);
        return 0;
    }
    return device ? cmd_device_add(a) : list ? cmd_devices(a) : cmd_send(a);
}
