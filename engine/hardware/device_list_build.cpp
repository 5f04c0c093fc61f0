// Device list construction (see device_list_build.h).
#include "engine/hardware/device_list_build.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/devices/input.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/system/syspa.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/hardware/ip_functions.h"
#include "engine/state/engine_clock.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_identity.h"
#include "engine/state/node_state.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

constexpr const char* kServerNode = "server__bclient";

int g_state_changed = 0;

// Kept for the life of the process: the two skip switches, read from the
// configuration at their first use (-1: not read yet), and the multicast
// counter with the base it was taken from.
std::atomic<int> g_skip_emulate{-1}, g_skip_ams_test{-1};
struct MulticastCounter {
    bool taken = false;
    unsigned char next[4] = {}, last[4] = {};
};
MulticastCounter g_multicast;

int read_once(std::atomic<int>& kept, const char* key) {
    int value = kept.load();
    if (value == -1) {
        value = config_get_int(nullptr, key, 0);
        kept.store(value);
    }
    return value;
}

// How a built device's node name is set (see the naming rules).
enum class Naming { none, client, forked, sign, process, pad_always };
// Who is served: any node that owns the record (or the database node), the
// database node only, or every node.
enum class Served { own, database, every };

struct Group {
    bool (*matches)(const char* code);
    Served served;
    int state_before;  // device state written before building; -1 none
    int state_after;   // device state written after building; -1 none
    bool state_changed;
    Naming naming;
};

bool code_in(const char* code, std::initializer_list<const char*> codes) {
    for (const char* c : codes)
        if (std::strncmp(code, c, 10) == 0) return true;
    return false;
}

// The groups in the order they are tested; the first that matches decides.
const Group kGroups[] = {
    {[](const char* c) { return HardwareIsSign(c) && !HardwareIsACU(c); }, Served::own, -1, -1,
     false, Naming::sign},
    {[](const char* c) { return HardwareIsForkedDevice(c) != 0; }, Served::own, -1, 0, false,
     Naming::process},
    {[](const char* c) { return TypeIsCamera(int(HardwareKindIndex(c))) != 0; }, Served::own, 0, -1,
     false, Naming::client},
    {[](const char* c) { return code_in(c, {"DIAL OUT  "}); }, Served::own, -1, -1, false,
     Naming::client},
    {[](const char* c) {
         return code_in(c, {"MMKEYPAD  ", "ALW QUENAT", "TAP DIRECT", "EMAIL IN B", "EMAIL IN S",
                            "WHOTKEY   ", "MMFIREAND ", "MMFIRESIP ", "AND IP SPK", "PA IP SIP ",
                            "AXIS SPEAK", "CYBERD SPK", "ALGO SPKR ", "SNOM PA1  ", "TOA IP SIP"});
     },
     Served::own, -1, -1, false, Naming::none},
    {[](const char* c) {
         return HardwareIsAudioVisualPA(c) || HardwareIsTwoWayRadio(c) ||
                HardwareIsAudioStreamer(c);
     },
     Served::own, -1, -1, false, Naming::client},
    {[](const char* c) { return code_in(c, {"XML       "}); }, Served::own, -1, 0, false,
     Naming::forked},
    {[](const char* c) {
         return code_in(c, {"RS232 IN  ", "RS232TOCSV", "SHOOTER DT", "OMNILERTR ", "TGSA      ",
                            "SOUNDINTEL", "ALCATRAZ  ", "RS232 IN H", "FIREP IN  ", "FIREP IN H"});
     },
     Served::own, 0, -1, false, Naming::forked},
    {[](const char* c) {
         return code_in(c, {"WIRED CC  ", "WIRED CC O", "WIRED DR  ", "AND IP BN ", "AND IP IN ",
                            "AND IP OUT", "DR IBOOT  ", "DD AVIIACM", "DD AVIOACM", "DD MOXAIN ",
                            "DD MOXAINT", "DD MOXAOUT", "DR MOXAIN ", "DR MOXAINT", "DR MOXAOUT",
                            "WIRED CC M"}) ||
                TypeIsIpioUnit(int(HardwareKindIndex(c)));
     },
     Served::own, 0, -1, true, Naming::forked},
    {[](const char* c) {
         return code_in(c, {"RSS FEEDI ", "EXTN STROB", "EPSON PROJ"});
     },
     Served::own, -1, -1, false, Naming::forked},
    {[](const char* c) {
         return code_in(c, {"SOUNDCARD ", "VOICE PORT", "DAH TRUNK ", "SIP TRUNK ", "IAX2 TRUNK",
                            "H323 TRUNK", "DIRECTLINE", "VOICEINOUT"});
     },
     Served::database, -1, -1, false, Naming::forked},
    {[](const char* c) { return code_in(c, {"VOICE SERV"}); }, Served::database, -1, -1, false,
     Naming::none},
    {[](const char* c) {
         return code_in(c, {"PUSH INBOX", "SOUND 6701", "SOUND IPS "});
     },
     Served::database, -1, -1, false, Naming::forked},
    {[](const char* c) { return code_in(c, {"SCHLM SFTP"}); }, Served::database, -1, -1, false,
     Naming::pad_always},
    {[](const char* c) {
         return code_in(c, {"SMDR IN   ", "OPERATOR C"});
     },
     Served::database, -1, -1, false, Naming::forked},
    {[](const char* c) { return code_in(c, {"ALPHACLOCK"}); }, Served::own, -1, -1, false,
     Naming::forked},
    {[](const char* c) { return code_in(c, {" EMOTE APL"}); }, Served::database, -1, -1, false,
     Naming::none},
};

bool forked_process() {
    return banner_sync_mode != 0;
}

void pad_node_name(_hardware* device) {
    char name[16];
    string_copy_max(name, device->node_name, int(sizeof name));
    string_trim_blanks(name);
    string_copy_pad(device->node_name, name, int(sizeof device->node_name));
}

void name_server_node(_hardware* device) {
    string_copy_max(device->node_name, kServerNode, int(sizeof device->node_name));
}

void apply_naming(Naming naming, _hardware* d, bool own, bool database_node) {
    if (naming == Naming::none) return;
    if (naming == Naming::pad_always) {
        pad_node_name(d);
        return;
    }
    const int kind = int(d->kind);
    if (naming == Naming::process && database_node &&
        (TypeIsSerialInput(kind) || TypeIsXMLInput(kind))) {
        pad_node_name(d);
        return;
    }
    if (!own || !(database_node || forked_process())) return;
    switch (naming) {
        case Naming::client:
        case Naming::process:
            name_server_node(d);
            break;
        case Naming::forked:
            if (TypeIsForkedDevice(kind))
                pad_node_name(d);
            else
                name_server_node(d);
            break;
        case Naming::sign:
            if (d->reference_number > 0 || TypeIsForkedDevice(kind))
                pad_node_name(d);
            else
                name_server_node(d);
            break;
        default:
            break;
    }
}

// The camera's page, written by the camera page program (started hidden,
// not waited for) with its output going to the browser-sign folder.
void start_camera_page(long record_number) {
    const std::string number = std::to_string(record_number);
    std::vector<std::string> argv = {platform::rooted("/home/tollgar/bin/tgcgi")};
    const char* company = TimeShareGetName();
    if (string_has_text(company, 30)) {
        argv.emplace_back("-company");
        argv.emplace_back(company);
    }
    argv.emplace_back("-camera");
    argv.emplace_back(number);
    platform::SpawnOptions options;
    options.stdout_path =
        platform::rooted("/home/tollgar/public_html/browser_signs/Camera." + number + ".html");
    std::string line;
    for (const std::string& a : argv) line += a + " ";
    log_printf(3, 0, "", "%s> %s", line.c_str(), options.stdout_path.c_str());
    platform::spawn_process(argv, options);
}

// Loads the device of the current record behind `previous`.
_hardware* build(_hardware* previous, int placement, long record_number, long transmitter) {
    return load_hardware(previous, int(record_number), int(transmitter), placement);
}

}  // namespace

_hardware* banner_init_hardware(_hardware* previous, int mode, int placement) {
    (void)mode;  // the device built is the same for a new list and a rebuilt device
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "banner_init_hardware", "%d", placement);
    _hard* rec = db_hard_record();
    _hardware* result = nullptr;
    if (rec) {
        char code[11];
        string_copy_max(code, std::string(rec->device_type, 10).c_str(), int(sizeof code));
        const bool database_node = system_is_database_node() != 0;
        const bool own = banner_node_is_this_node(rec->node_name);
        const long record_number = db_hard_getcur();

        const Group* group = nullptr;
        for (const Group& g : kGroups)
            if (g.matches(code)) {
                group = &g;
                break;
            }
        const bool served = group && (group->served == Served::database
                                          ? database_node
                                          : group->served == Served::every || database_node || own);
        if (group && served) {
            long transmitter = 0;
            if (string_has_text(rec->transmitter, int(sizeof rec->transmitter))) {
                char id[32];
                string_copy_max(id, std::string(rec->transmitter, 31).c_str(), int(sizeof id));
                transmitter = db_hard_find_deviceid(id, 1);
            }
            const DeviceDrivers& drivers = device_drivers();
            if (group->state_before >= 0) drivers.write_device_state(group->state_before);
            if (std::strncmp(code, "VIRTL SIGN", 10) == 0) drivers.write_device_state(5);
            result = build(previous, placement, record_number, transmitter);
            if (group->state_after >= 0) drivers.write_device_state(group->state_after);
            if (group->state_changed) BannerSetStateChanged();
            if (result) apply_naming(group->naming, result, own, database_node);
            if (group == &kGroups[2]) start_camera_page(record_number);
        } else if (!group && std::strncmp(code, "EA-CAP IN ", 10) == 0) {
            if (database_node || own) {
                rec->device_activity_state = 1;
                db_hard_write();
                device_drivers().device_status_publish();
                result = previous;
            }
        } else if (!group && HardwareIsPagingDevice(code) &&
                   std::strncmp(code, "VIRTL PAGE", 10) == 0) {
            result = build(previous, placement, record_number, 0);
        }
    }
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "banner_init_hardware", "%lx",
                   static_cast<unsigned long>(reinterpret_cast<uintptr_t>(result)));
    return result;
}

void BannerSetDeviceNode(int, char* node_name, int kind, long) {
    if (!node_name) return;
    char name[16];
    string_copy_max(name, node_name, int(sizeof name));
    string_trim_blanks(name);
    if (TypeIsForkedDevice(kind)) {
        string_copy_pad(node_name, name, 16);
        return;
    }
    char system_name[17];
    system_node_name(system_name, int(sizeof system_name));
    if (system_name[0] && std::strcmp(name, system_name) == 0)
        string_copy_max(node_name, kServerNode, 16);
}

long BannerSetDeviceUpdate(_hardware* device) {
    if (!device) return 0;
    const bool pending = device->update != 0;
    device->update = 1;
    const SignFamily* family = sign_family_of(int(device->kind));
    if (!family || family->update_delay <= 0) return 0;
    // The update gathers the changes of its family's delay and then shows
    // them all: a change while one is pending keeps its time. Moving it on
    // with every change would send the sign nothing while alerts keep coming
    // less than the delay apart.
    if (!pending) device->check_time = int32_t(banner_update_current_time() + family->update_delay);
    return device->check_time;
}

void BannerSetStateChanged() {
    g_state_changed = 1;
}

int banner_device_state_changed() {
    return g_state_changed;
}

void banner_device_state_changed_clear() {
    g_state_changed = 0;
}

int BannerCheckSkipDeviceEmulateOrTest(const char*) {
    const int skip_emulate = read_once(g_skip_emulate, "TGBANNER_SKIP_HARDWARE_EMULATE");
    const int skip_ams_test = read_once(g_skip_ams_test, "TGBANNER_SKIP_AMS_TEST");
    const _hard* rec = db_hard_record();
    if (!rec) return 0;
    const std::string id(rec->deviceid, strnlen(rec->deviceid, sizeof rec->deviceid));
    if (skip_emulate && id.find("EMULATE") != std::string::npos) {
        log_printf(3, 1, "", "BannerCheckSkipDeviceEmulateOrTest() skipping hardware emulate %s",
                   id.c_str());
        return 1;
    }
    if (skip_ams_test && id.find("AMS TEST ") != std::string::npos) {
        log_printf(3, 1, "", "BannerCheckSkipDeviceEmulateOrTest() skipping hardware AMS TEST '%s'",
                   id.c_str());
        return 1;
    }
    return 0;
}

int banner_check_server_address(_hardware* device, int refresh) {
    bool& taken = g_multicast.taken;
    unsigned char(&next)[4] = g_multicast.next;
    unsigned char(&last)[4] = g_multicast.last;
    const _syspa* r = db_syspa_record();
    if (!r) return 0;
    // The four base bytes of the system record (no text key).
    const unsigned char* base = r->multicast_base;
    int result = 0;
    if (!taken || refresh == 1) {
        if (refresh == 1 && std::memcmp(base, last, 4) != 0) result = 1;
        std::memcpy(next, base, 4);
        std::memcpy(last, base, 4);
        taken = true;
    }
    if (refresh != 0 || !device) return result;
    device->multicast_address[0] = 0;
    if (next[0] > 0 && TypeIsLumicaster(int(device->kind))) {
        std::snprintf(device->multicast_address, sizeof device->multicast_address, "%d.%d.%d.%d",
                      next[0], next[1], next[2], next[3]);
        for (int i = 3; i >= 0; --i)
            if (++next[i] != 0 || i == 0) break;  // carries on at 256
    }
    return result;
}

void banner_device_build_forget() {
    g_skip_emulate = -1;
    g_skip_ams_test = -1;
    g_multicast = MulticastCounter{};
}

int banner_lumicaster_input_names(_hardware* device, int* slot, int load) {
    if (!device) return -1;
    const int kind = int(device->kind);
    if (!TypeIsLumicasterMachine(kind)) return -1;
    if (load) {
        // The player's input record: kind "40", its device id, id "0".
        char id[9];
        string_right_justify(id, "0", int(sizeof id));
        const _input* in = db_input_record();
        if (in && db_input_find_kind_device_id("40", device->device_id, id) > 0) {
            // As the record holds them (blank-padded), the form slots hold them in.
            const std::string directory(in->din_label, strnlen(in->din_label, 30));
            const std::string message(in->din_location, strnlen(in->din_location, 30));
            string_copy_max(device->input_directory, directory.c_str(),
                            int(sizeof device->input_directory));
            string_copy_max(device->input_message, message.c_str(),
                            int(sizeof device->input_message));
        } else {
            device->input_directory[0] = 0;
            device->input_message[0] = 0;
        }
        return -1;
    }
    if (!string_has_text(device->input_directory, int(sizeof device->input_directory)) ||
        !string_has_text(device->input_message, int(sizeof device->input_message)))
        return -1;
    for (int n = 0; device->display_slots && n < device->slot_count && n < HARDWARE_SLOT_COUNT;
         ++n) {
        const _board& b = device->display_slots[n];
        if (std::strncmp(b.directory, device->input_directory, sizeof b.directory) == 0 &&
            std::strncmp(b.name, device->input_message, sizeof b.name) == 0) {
            if (slot) *slot = n;
            return n;
        }
    }
    return -1;
}

void PushInboxSetRefresh(_hardware* device) {
    if (device) device->last_refresh = int32_t(banner_update_current_time());
}

int UseVLCPlayer() {
    return device_drivers().find_vlc_player();
}
int TotemPlayer() {
    return device_drivers().find_gstreamer();
}
int ElectronKioskPlayer() {
    return device_drivers().find_electron_kiosk();
}
int MPlayerPlayer() {
    return device_drivers().find_mplayer();
}

void DisplayHardwareInformation(_hardware* device) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "DisplayHardwareInformation", "%s", "");
    for (_hardware* d = device ? device : banner_get_hardware_list(); d; d = d->next) {
        if (d->kind != kinds::forked_pid) {
            char node[17], code[11];
            banner_node_name_for(node, d->node_name);
            HardwareKindCode(code, int(d->kind));
            // The developers' lines (kind 2): in the Sign Log always, on
            // standard error only at the debug setting.
            log_printf(2, 1, "", "%s DECOMMISSIONED=%d TYPE=%s PRIORITY=%d V=%d", node,
                       d->decommissioned, code, d->min_priority, d->verify & 1);
            log_printf(2, 1, "", "    %s", HardwareReportPort(d));
            log_printf(2, 1, "", "    Totem=%d MPlayer=%d VLC=%d Electron=%d", d->players[1],
                       d->players[2], d->players[0], d->players[3]);
        }
        if (device) break;
    }
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "DisplayHardwareInformation", "%d", 0);
}
