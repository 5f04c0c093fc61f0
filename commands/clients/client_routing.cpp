// The rest of the server's side of client nodes (see client_routing.h).
//
// The device processes and the Sonitor helper are started from argument
// vectors, one value per argument: a device id, URL or kind code from the
// hardware table never reaches a shell. The routing of a user's desktop-sign
// deliveries trusts only the " IP=" that the server wrote into the node's
// sync request (the address of the node's own connection).
#include "commands/clients/client_routing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/clients/client_sync.h"
#include "commands/command_lists/command_list_chaining.h"
#include "commands/command_lists/command_list_operations.h"
#include "commands/launch/message_launch_road.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/bann_text.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/syspa.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "engine/sign/sign_format.h"
#include "engine/state/device_drivers.h"
#include "engine/state/engine_clock.h"
#include "engine/state/node_identity.h"
#include "engine/state/sign_text_run.h"
#include "engine/text/sign_buffers.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/instance_prepare.h"
#include "messages/instance_queries.h"
#include "messages/message_launch.h"
#include "messages/message_lookups.h"
#include "messages/streams.h"
#include "messages/text_cleaners.h"
#include "messages/variable_arrays.h"
#include "messages/variable_references.h"
#include "messages/variable_scope.h"
#include "platform/paths.h"
#include "platform/process.h"

long client_lost_connection_quiet_until = 0;

namespace {

constexpr const char* kDefaultDirectory = "SYSTEM.DEFAULT                ";
// The lost-client alerts, of a node and of a desktop client.
constexpr const char* kLostClient = "SERVER LOST CLIENT CONNECTION ";
constexpr const char* kLostDesktop = "SERVER LOST VANTREL CONNECTION";

// Keys read on first use (-1: not read yet).
struct OnceKeys {
    int always_route = -1, by_windows_name = -1, log_windows = -1;
} g_keys;

int read_once(int& value, const char* key) {
    if (value < 0) value = config_get_int(nullptr, key, 0);
    return value;
}

// An attribute " NAME=value" of the request's text, cut at the next blank.
std::string attribute(const char* text, size_t size, const char* name, size_t width) {
    const std::string all(text, strnlen(text, size));
    const size_t at = all.find(name);
    if (at == std::string::npos) return "";
    const size_t from = at + std::strlen(name);
    const size_t end = all.find(' ', from);
    return all.substr(from, std::min(width, (end == std::string::npos ? all.size() : end) - from));
}

void start(const std::vector<std::string>& argv) {
    platform::SpawnOptions options;
    std::string line;
    for (const std::string& a : argv) line += a + " ";
    log_printf(3, 0, "", "%s", line.c_str());
    platform::spawn_process(argv, options);
}

std::vector<std::string> with_company(const char* program) {
    std::vector<std::string> argv = {platform::rooted(program)};
    const char* company = TimeShareGetName();
    if (string_has_text(company, 30)) {
        argv.emplace_back("-company");
        argv.emplace_back(company);
    }
    return argv;
}

// The notice about the node in the record buffer: the definition (the
// record) with the node's name for "#nodename" and, with a device record,
// its note for "#devicenote". The buffer is never written back. False when
// the definition cannot be read.
bool notice_text(long record, const std::string& node, const _hard* device_record) {
    if (db_bann_setcur(int(record)) != record) return false;
    BannerSubstituteTextVariable(node.c_str(), "#nodename");
    if (device_record)
        BannerSubstituteTextVariable(
            field_text(device_record->note, sizeof device_record->note).c_str(), "#devicenote");
    return true;
}

std::string message_text_of_buffer() {
    return bann_text_joined(db_bann_record(), BannText::message);
}

// The message texts an instance of the notice `record` launched about the
// node has (notice_text): one, or, when the notice names a device's note,
// one for each device of the node and one without a device record. None
// when the notice does not name its node: its instances cannot be told
// apart, and one that is another node's must not be ended.
std::vector<std::string> notice_texts_of_node(long record, const std::string& node) {
    std::vector<std::string> texts;
    if (db_bann_setcur(int(record)) != record ||
        message_text_of_buffer().find("#nodename") == std::string::npos ||
        !notice_text(record, node, nullptr))
        return texts;
    texts.push_back(message_text_of_buffer());
    if (texts.back().find("#devicenote") == std::string::npos) return texts;
    for (const _hardware* d : hardware_devices_of_node(node.c_str())) {
        if (db_hard_setcur(d->record_number) <= 0) continue;
        const _hard rec = *db_hard_record();
        if (notice_text(record, node, &rec)) texts.push_back(message_text_of_buffer());
    }
    return texts;
}

// The launch of a system notice about a node. The node name and, when
// asked, the device note go into the text of the instance alone, made at
// once from the prepared record (as the launch request "LL" would make it
// later): the definition keeps its "#nodename", so the notice of the next
// node names that node, not this one. SENDER or CHOOSE recipients become the
// first manager. With a device id, or when asked, the definition's stream
// gets "#deviceid" first, and the instance takes the launch variables with
// it. `stream_delete` is the stream write's delete-first flag.
void launch_notice(long record, const std::string& node, const _hard* device_record,
                   const std::string& device_id, int stream_delete, bool stream_is_record) {
    VariableArraysClear();
    wtc_pending_stream = 0;
    if (!device_id.empty() || stream_is_record) {
        db_bann_setcur(int(record));
        char stamp[25] = "", now[16];
        datetime_now_dtsec(now);
        wtc_format_record_and_dtsec(stamp, 24, record, now);
        BannerSetupStream(1, stamp, record);
        launch_decode_set("#deviceid", "", device_id.c_str(), "");
        StreamWriteLaunchVariables(stamp, record, stream_delete);
    }
    // The steps below work on the record buffer, which is never written back.
    notice_text(record, node, device_record);
    _bann* b = db_bann_record();
    if (std::memcmp(b->dbn_pin, "SENDER    ", 10) == 0 ||
        std::memcmp(b->dbn_pin, "CHOOSE    ", 10) == 0) {
        char manager[12] = "";
        find_manager_pin(manager);
        b = db_bann_record();
        string_copy_pad(b->dbn_pin, manager, 11);
    }
    char pin[12];
    string_copy_pad(pin, field_text(b->dbn_pin, 11).c_str(), sizeof pin);
    BannerSetActionPin(pin);
    BannerRouteToTopSupervisor(0);
    b = db_bann_record();
    const std::string dir = field_text(b->dbn_directory, sizeof b->dbn_directory);
    const std::string name = field_text(b->dbn_name, sizeof b->dbn_name);
    if (db_bann_getcur() != record ||
        BannerLaunchNewMessage(1, nullptr, nullptr, dir.c_str(), name.c_str(), nullptr, 0,
                               int(WtcProcess::BB)) != 1)
        log_printf(3, 1, "", "launch_notice() dir='%s' msg='%s' for node %s not launched",
                   dir.c_str(), name.c_str(), node.c_str());
}

// Queues a request for a node's banner process: the request carries the
// node's name, which a node delivery ("CS" as "VB") takes from the pending
// node; whatever an earlier request left there is another node's. True
// when added.
bool queue_to_node(const std::string& node, WtcCommand command, long pid, long windows_pid) {
    string_copy_pad(wtc_pending_node, node.c_str(), int(sizeof wtc_pending_node));
    const int result =
        command_wtc(WtcAction::add, command, WtcProcess::BB, WtcProcess::BB, pid, windows_pid);
    if (result != 0) wtc_write_error_log(__FILE__, __LINE__);
    return result == 0;
}

}  // namespace

void BannerRunDevice(const char* extra, long record) {
    const _hard* h = db_hard_record();
    if (!h) return;
    const std::string id = field_text(h->deviceid, sizeof h->deviceid);
    const std::string kind = field_text(h->device_type, sizeof h->device_type);
    log_printf(3, 3, "", "BannerRunDevice() DEVICE=%s %s%ld", id.c_str(), "scSL", record);
    if (record == 0) {
        log_printf(3, 1, "", "BannerRunDevice() Skipping deviceid='%s' as no record number",
                   id.c_str());
        return;
    }
    if (kind == "DOOR MATCH" || kind == "DD AVIDACM") return;
    std::vector<std::string> argv;
    if (kind == "SONITOR") {
        const std::string url = field_text(h->epage, sizeof h->epage);
        if (url.find("ws:") == std::string::npos) return;
        argv = with_company("/home/tollgar/bin/tgfunctions");
        for (const char* a : {"-deviceid", id.c_str(), "-url", url.c_str(), "-sonitor"})
            argv.emplace_back(a);
    } else {
        argv = with_company("/home/tollgar/bin/tgbanner");
        for (const std::string& a : {std::string("-syncdevicetype"), kind,
                                     std::string("-syncdeviceid"), id, std::string("-syncrecord"),
                                     std::to_string(record)})
            argv.push_back(a);
        if (string_has_text(extra, 200)) argv.emplace_back(field_text(extra, 200));
    }
    if (config_get_int(nullptr, "TGBANNER_SKIP_BANNER_RUN_DEVICE", 0) != 0) {
        log_printf(3, 1, "", "BannerRunDevice() Skipping deviceid='%s'", id.c_str());
        return;
    }
    start(argv);
}

void BannerSyncSoundMeters(_hardware* device) {
    for (_hardware* d = device ? device : banner_get_hardware_list(); d;
         d = device ? nullptr : d->next) {
        if (!TypeIsSoundMeter(int(d->kind)) || !banner_check_client_active(d)) continue;
        // The sound-meter request is the command "sd": it carries the
        // device's record number and names the device's node.
        wtc_pending_record = d->record_number;
        string_copy_pad(wtc_pending_node, field_text(d->node_name, 16).c_str(), 16);
        if (command_wtc(WtcAction::add, WtcCommand::sd, WtcProcess::BB, WtcProcess::BB,
                        d->client_pid, d->banner_wpid) != 0)
            wtc_write_error_log(__FILE__, __LINE__);
    }
}

int BannerSubstituteTextVariable(const char* value, const char* name) {
    _bann* b = db_bann_record();
    if (!b || !name) return 0;
    // The four texts (BannText order), each joined from its five lines.
    char texts[4][MESSAGE_TEXT_LENGTH + 1] = {};
    for (int t = 0; t < 4; ++t)
        string_copy_max(texts[t], bann_text_joined(b, static_cast<BannText>(t)).c_str(),
                        MESSAGE_TEXT_LENGTH + 1);
    const char* found = std::strstr(texts[0], name);
    if (!found) return 0;
    const int position = int(found - texts[0]);
    const std::string v = field_text(value, 200);
    const int n = int(v.size());
    std::vector<char> fill2(n + 1), fill3(n + 1), fill4(n + 1);
    BannerFillText(fill2.data(), texts[1][position] ? texts[1][position] : ' ', n, 0);
    BannerFillText(fill3.data(), texts[2][position] ? texts[2][position] : ' ', n, 0);
    BannerFillText(fill4.data(), texts[3][position] ? texts[3][position] : ' ', n, 1);
    string_copy_max(variable_value_buffer, v.c_str(), sizeof variable_value_buffer);
    string_copy_max(current_variable.name, name, sizeof current_variable.name);
    VariableSubstituteInTexts(position, texts[0], texts[1], texts[2], texts[3], v.c_str(),
                              fill2.data(), fill3.data(), fill4.data());
    BannerStoreMessageText(texts[0], texts[1], texts[2], texts[3]);
    return 1;
}

void BannerLostClientConnection(_hardware* device, int force, bool left) {
    if (!device) return;
    const int log_windows = read_once(g_keys.log_windows, "LOG_WINDOWS_LOST_CONNECTIONS");
    if (device->client_pid <= 0 && !force) return;
    const bool desktop = device->kind == kinds::virtual_sign;
    const char* name = desktop ? kLostDesktop : kLostClient;
    const std::string node = field_text(device->node_name, 16);
    long found = 0;
    if (!desktop || log_windows != 0) found = BannerFindMessage(kDefaultDirectory, "LF", name);
    if (found > 0) {
        command_list_context_reset();
        const bool has_record = db_hard_setcur(device->record_number) > 0;
        const _hard rec = has_record ? *db_hard_record() : _hard{};
        launch_notice(found, node, has_record ? &rec : nullptr,
                      field_text(device->device_id, sizeof device->device_id), 1, true);
    }
    if (left)
        log_printf(3, 2, "vantrel", "Client '%s' left: it closed its connection (message found %d)",
                   node.c_str(), int(found));
    else
        log_printf(3, 2, "vantrel", "Client '%s' not responding (message found %d)",
                   node.c_str(), int(found));
}

int BannerEndLostClientConnection(const char* node_name) {
    const std::string node = field_text(node_name, 16);
    _wtc* w = db_wtc_record();
    _bann* b = db_bann_record();
    if (!w || !b || node.empty()) return 0;
    int ended = 0;
    for (const char* name : {kLostClient, kLostDesktop}) {
        // Most syncs find nothing running: one look-up each.
        const std::vector<long> running = BannerActiveInstances(kDefaultDirectory, name);
        if (running.empty()) continue;
        // The caller's buffers and current message are given back.
        const _wtc kept_request = *w;
        const _bann kept_message = *b;
        const int kept_record = db_bann_getcur();
        const long found = BannerFindMessage(kDefaultDirectory, "LF", name);
        const std::vector<std::string> texts =
            found > 0 ? notice_texts_of_node(found, node) : std::vector<std::string>{};
        for (const long instance : running) {
            if (db_bann_setcur(int(instance)) != instance) continue;
            const std::string text = message_text_of_buffer();
            if (std::find(texts.begin(), texts.end(), text) == texts.end()) continue;
            if (command_list_queue_terminate() != 0) {
                log_printf(3, 1, "",
                           "Client '%s' is back: the stop of its lost-connection alert (message "
                           "%ld) could not be queued",
                           node.c_str(), instance);
                continue;
            }
            ++ended;
            // The node's own signs are written anew by this sync: they are
            // not given the alert again only to have it taken off.
            for (_hardware* d : hardware_devices_of_node(node.c_str()))
                BannerRemoveMessageFromDevice(d, instance);
        }
        if (kept_record > 0) db_bann_setcur(kept_record);
        *b = kept_message;
        *w = kept_request;
    }
    if (ended > 0)
        log_printf(3, 2, "vantrel", "Client '%s' is back: %d lost-connection alert(s) ended",
                   node.c_str(), ended);
    return ended;
}

int banner_sync_alternate_route_messages(_hardware* device, const char* pin) {
    if (!device) return 0;
    log_printf(3, 4, "",
               "banner_sync_alternate_route_messages() for pin=%s on deviceid=%s at ip=%s "
               "remote_ip=%s",
               field_text(pin, 11).c_str(), field_text(device->device_id, 31).c_str(),
               field_text(device->ip_address, 16).c_str(),
               field_text(device->registration_ip, 16).c_str());
    const std::string want = field_text(pin, 11);
    auto show = [&](const _board& b) {
        if (b.record <= 0 || b.display_state == 1 || b.display_state == 2) return;
        if (db_bann_setcur(int(b.record)) <= 0) return;
        char operation = 0;
        display_new_message(device, -1, db_bann_record()->dbn_stream, 1, 0, 0, 0, &operation, 1);
    };
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (d == device || d->kind != kinds::virtual_sign || field_text(d->owner, 11) != want)
            continue;
        if (d->display_slots)
            for (int i = 0; i < d->slot_count && i < HARDWARE_SLOT_COUNT; ++i)
                show(d->display_slots[i]);
        if (d->fifo)
            for (int i = HARDWARE_FIFO_COUNT - 1; i >= 0 && d->fifo[i].record != 0; --i)
                show(d->fifo[i]);
    }
    return 0;
}

int BannerFindDialOutDevice(int comm_port, const char* node_name, const char* ip,
                            const char* ip_port) {
    const std::string node = field_text(node_name, 16), address = field_text(ip, 16);
    const _syspa* sys = db_syspa_record();
    const bool own = sys && field_text(sys->node_name, 16) == node;
    const long port = ip_port ? std::atol(ip_port) : 0;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (d->kind != unsigned(kinds::dial_out_modem) || d->port_number != comm_port ||
            d->ip_port != port || field_text(d->ip_address, 16) != address)
            continue;
        const std::string on = field_text(d->node_name, 16);
        if (on == node || (own && on == "server__bclient")) return kinds::dial_out_modem;
    }
    return -1;
}

void execute_route_vantrel(int add, const char* ip, const char* pin) {
    const int always = read_once(g_keys.always_route, "TGBANNER_ALWAYS_ROUTE_VANTRELS");
    const int by_windows_name = client_route_by_windows_name();
    const _wtc* w = db_wtc_record();
    const char* text = w ? w->dwc_msg_buffer : "";
    const size_t size = w ? sizeof w->dwc_msg_buffer : 0;
    const std::string address = ip ? field_text(ip, 16) : attribute(text, size, " IP=", 16);
    const std::string who = pin ? field_text(pin, 11) : attribute(text, size, " PIN=", 11);
    const int route = std::atoi(attribute(text, size, " ROUTEVANTREL=", 10).c_str());
    log_printf(3, 6, "vantrel",
               "execute_route_vantrel() '%s' PIN='%s' route=%d always_route_vantrels=%d "
               "add_or_remove=%d route_vantrels_based_on_windows_username=%d",
               std::string(text, strnlen(text, size)).c_str(), who.c_str(), route, always, add,
               by_windows_name);
    if (who.empty() || (route == 0 && always == 0)) return;
    char padded[12];
    string_copy_pad(padded, who.c_str(), sizeof padded);
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!TypeIsTickerDisplay(int(d->kind))) continue;
        const bool at_address =
            !field_text(d->ip_address, 16).empty() && field_text(d->ip_address, 16) == address;
        const bool owned = field_text(d->owner, 11) == who;
        if (add) {
            // A PIN is routed to the signs of one address at a time.
            if (BannerRemoveAlternateRoutePin(d, padded)) BannerRemovePinMessagesFromDevice(d, padded);
            if (at_address && !owned && BannerAddAlternateRoutePin(d, padded))
                banner_sync_alternate_route_messages(d, padded);
        } else if (at_address && !owned && BannerRemoveAlternateRoutePin(d, padded)) {
            BannerRemovePinMessagesFromDevice(d, padded);
        }
    }
}

void execute_forked_process_in_sync() {
    const _wtc* w = db_wtc_record();
    if (!w) return;
    const long pid = w->dwc_return_pid, windows_pid = w->dwc_return_windows_pid;
    db_wtc_delete();
    const _syspa* sys = db_syspa_record();
    const int32_t contacts = sys ? sys->contact_closure_count : 0;
    if (contacts <= 0 || pid != SystemGetBannerPid() || windows_pid != 0) return;
    log_printf(3, 0, "", "execute_forked_process_in_sync() send initial contact closure states.");
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        char code[12] = "";
        HardwareKindCode(code, int(d->kind));
        if (!HardwareIsContactOutput(code) || db_hard_setcur(d->record_number) <= 0) continue;
        // The state is read as the forked process would take it; no command
        // carries it (the process reads its outputs' globals itself).
        char name[21], value[52] = "", owner[12] = "";
        string_copy_pad(name, field_text(db_hard_record()->transmitter, 20).c_str(), sizeof name);
        StreamReadGlobalVariable(name, "", value, sizeof value, owner);
        log_printf(3, 2, "", "execute_forked_process_in_sync() %s %s=%ld",
                   field_text(d->device_id, 31).c_str(), field_text(name, 20).c_str(),
                   std::atol(value));
    }
}

int forked_process_in_sync_row(int) {
    execute_forked_process_in_sync();
    return 0;
}

namespace {

// The kinds of the lost-client notices, by a record's kind code.
bool is_virtual_sign(const char* code) {
    return int(HardwareKindIndex(code)) == kinds::virtual_sign;
}
bool is_audio_visual_pa(const char* code) {
    return HardwareIsAudioVisualPA(code) != 0;
}
bool is_two_way_radio(const char* code) {
    return HardwareIsTwoWayRadio(code) != 0;
}
bool is_fire_panel_evac(const char* code) {
    return HardwareIsFirePanelEvac(code) != 0;
}
bool is_fire_panel_evac_sip(const char* code) {
    return HardwareIsFirePanelEvacSIP(code) != 0;
}
// The Lumicaster machines and the Lumicaster ticker.
bool is_lumicaster_machine_or_ticker(const char* code) {
    const int kind = int(HardwareKindIndex(code));
    return TypeIsLumicasterMachine(kind) || kind == kinds::lumicaster_ticker;
}

}  // namespace

void client_sync_launch_lost_connection(const char* node_name) {
    const std::string node = field_text(node_name, 16);
    if (client_lost_connection_quiet_until > 0 &&
        client_lost_connection_quiet_until > banner_current_time())
        return;
    if (db_hard_find_node(node.c_str()) <= 0) return;
    const _hard rec = *db_hard_record();
    if (field_text(rec.node_name, 16) != node) return;
    // The notice by the kind of the device: the desktop's virtual sign its
    // own, the machines that take the node's note theirs; the fire panel's
    // SIP voice evacuation none.
    struct Choice {
        bool (*is)(const char* code);
        const char* name;  // null: no notice
        bool with_note;
    };
    static const Choice kChoices[] = {
        {is_virtual_sign, "VANTREL LOST CONNECTION       ", false},
        {is_audio_visual_pa, "CLIENT LOST SERVER CONNECTION ", true},
        {is_two_way_radio, "CLIENT LOST SERVER CONNECTION ", true},
        {is_fire_panel_evac, "CLIENT LOST SERVER CONNECTION ", true},
        {is_fire_panel_evac_sip, nullptr, false},
        {is_lumicaster_machine_or_ticker, "LUMICASTER LOST CONNECT       ", true},
    };
    const char* name = "CLIENT LOST SERVER CONNECTION ";
    bool with_note = false;
    for (const Choice& c : kChoices)
        if (c.is(rec.device_type)) {
            name = c.name;
            with_note = c.with_note;
            break;
        }
    if (!name) return;
    const long found = BannerFindMessage(kDefaultDirectory, "LF", name);
    if (found <= 0) return;
    launch_notice(found, node, with_note ? &rec : nullptr, field_text(rec.deviceid, 31), 0, false);
}

int client_sync_notify_lost_connection(const char* node_name, const char* recipient) {
    const std::string node = field_text(node_name, 16);
    // Each class of sign (LostNoticeClass) takes the text of its family's
    // row (the row whose kinds are the class); the text signs and the RCD
    // signs take the plain text.
    const auto class_text = [](KindPredicate is_class) -> const char* {
        if (is_class == TypeIsNoticeTextSign) return sign_text_buffers().plain;
        for (const SignFamily& family : sign_families())
            if (family.is == is_class && family.text) {
                sign_text_run_encode(family.encode);
                return family.text();
            }
        return "";
    };
    const char* name = "CLIENT LOST SERVER CONNECTION ";
    int sent = 0;
    // The node's own devices (an index, not a walk of every node's).
    const std::vector<_hardware*> devices = hardware_devices_of_node(node.c_str());
    for (int c = 0; c < kLostNoticeClassCount; ++c) {
        const KindPredicate is_class = LostNoticeClass(c);
        _hardware* d = nullptr;
        for (_hardware* e : devices)
            if (e->display_slots && is_class(int(e->kind))) {
                d = e;
                break;
            }
        if (!d) continue;
        const long found = BannerFindMessage(kDefaultDirectory, "LF", name);
        if (found <= 0) {
            log_printf(3, 1, "", "execute_bann_sync message '%s' not found",
                       field_text(name, 30).c_str());
            continue;
        }
        db_bann_setcur(int(found));
        init_text_buffers(d);
        VariableArraysClear();
        sign_format_input_from_record();
        format_message();
        char digits[12] = "";
        string_copy_max(digits, recipient ? recipient : "", sizeof digits);
        init_text_slot_codes(d, digits, 0);
        terminate_text_buffers();
        _wtc* w = db_wtc_record();
        if (!w) break;
        string_copy_max(wtc_pending_text, class_text(is_class), sizeof wtc_pending_text);
        char code[12] = "";
        HardwareKindCode(code, int(d->kind));
        // The node reads the kind code from the second node name as well.
        string_copy_pad(w->dwc_guon_table, code, sizeof w->dwc_guon_table);
        string_copy_pad(w->dwc_return_node, code, sizeof w->dwc_return_node);
        w->dwc_flag = int32_t(d->kind);
        w->dwc_operation = 255;
        wtc_pending_record = d->record_number;
        if (queue_to_node(node, WtcCommand::CS, d->client_pid, d->banner_wpid)) ++sent;
    }
    return sent;
}

int client_route_by_windows_name() {
    return read_once(g_keys.by_windows_name, "TGBANNER_ROUTE_VANTRELS_BASED_ON_WINDOWS_NAME");
}

void client_routing_reset() {
    g_keys = OnceKeys{};
    client_lost_connection_quiet_until = 0;
}
