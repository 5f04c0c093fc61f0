// Device state and record files (see device_files.h).
//
// Divisions:
//   the file helpers: formatted names, path components, whole writes, reads
//     and sizes;
//   names of a device's status and state;
//   web state files: the status published, a device's state written and read
//     with its time;
//   record files: input and output states, sound-meter readings, temperature
//     and humidity, the EA-CAP and rapid-response texts, Cisco multicast, watch
//     and updating markers, CSV texts, device testing and its reports, the TOA
//     and firewall files, the virtual sign log;
//   probes: test mode, test results and the fax mode;
//   alarm status by e-page: locators and sensors.
#include "drivers/links/device_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/system/syspa.h"
#include "engine/hardware/device_list.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/paths.h"

char hardware_shared_text[kHardwareSharedTextSize] = "";

namespace {

constexpr int kDeviceIdWidth = 30;

std::string format(const char* pattern, ...) {
    char text[600];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// A name from a record or a caller may only be one component of a path, and
// never a hidden file's (no leading ".").
bool component_ok(const std::string& name) {
    if (platform::safe_file_name(name) && name[0] != '.') return true;
    log_printf(3, 1, "", "device file refused for the name '%s'", name.c_str());
    return false;
}

// The current record's device id as stored (30 characters, blank-padded).
std::string record_id() {
    const _hard* r = db_hard_record();
    return r ? field_text(r->deviceid, kDeviceIdWidth, kCutNone) : "";
}

std::string record_kind() {
    const _hard* r = db_hard_record();
    return r ? field_text(r->device_type, 10, kCutNone) : "";
}

// Writes the whole file under a temporary name in its folder and renames it
// over the old one, mode 0644. The bytes written, or -1 (logged).
int write_whole(const std::string& path, const char* data, size_t length) {
    const std::string file = platform::rooted(path);
    std::string temp = file + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        log_printf(3, 0, "", "Error %d accessing %s", errno, file.c_str());
        return -1;
    }
    size_t done = 0;
    while (done < length) {
        const ssize_t n = write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    const bool ok = done == length && fchmod(fd, 0644) == 0;
    close(fd);
    if (!ok || std::rename(temp.c_str(), file.c_str()) != 0) {
        log_printf(3, 0, "", "Error %d accessing %s", errno, file.c_str());
        unlink(temp.c_str());
        return -1;
    }
    return int(done);
}

int write_text(const std::string& path, const std::string& text) {
    return write_whole(path, text.data(), text.size());
}

// Reads at most `limit` characters; false when the file cannot be read.
bool read_text(const std::string& path, char* buffer, int limit) {
    return SystemReadFile(buffer, limit + 1, path.c_str()) >= 0;
}

void remove_file(const std::string& path) {
    std::remove(platform::rooted(path).c_str());
}

long file_size(const std::string& path) {
    return SystemFileSize(path.c_str(), nullptr);
}

// The 1-based name of a status number, "None" outside the table.
const char* status_name(int value, std::initializer_list<const char*> names) {
    int i = 1;
    for (const char* n : names)
        if (i++ == value) return n;
    return "None";
}

std::string state_path(const std::string& id) {
    return format("/home/tollgar/public_html/device_state/%s%s.txt", TimeShareGetNameSlash(),
                  id.c_str());
}

std::string padded_upper(const char* text) {
    char out[kDeviceIdWidth + 1];
    string_copy_pad_upper(out, text ? text : "", int(sizeof out));
    return out;
}

bool blank(const char* text, int width) {
    return !text || !string_has_text(text, width);
}

}  // namespace

// ---------------------------------------------------------------------------
// Names

void HardwareDeviceStatusName(char* buffer, int size) {
    const _hard* r = db_hard_record();
    string_copy_max(
        buffer,
        status_name(r ? r->device_alarm_status : 0,
                    {"Alarm", "Trouble", "Clear", "Supervisory", "Offline", "Decommissioned"}),
        size);
}

void HardwareDeviceStateName(char* buffer, int size) {
    const _hard* r = db_hard_record();
    string_copy_max(
        buffer,
        status_name(r ? r->device_activity_state : 0, {"Active", "Closed", "Decommissioned"}),
        size);
}

// ---------------------------------------------------------------------------
// Web state files

void HardwareDeviceStatusPublish() {
    const _hard* r = db_hard_record();
    if (!r) return;
    const std::string id = record_id();
    if (!component_ok(id)) return;
    const std::string path = format("/home/tollgar/public_html/device_status/%s%s.txt",
                                    TimeShareGetNameSlash(), id.c_str());
    const std::string data = std::to_string(r->decommissioned ? 3 : int(r->device_activity_state));
    if (diagnostic_label_enabled("device_status"))
        log_printf(3, 1, "", "HardwareDeviceStatusPublish() deviceid=%s data=%s", id.c_str(),
                   data.c_str());
    if (r->device_activity_state == 6)
        remove_file(path);
    else
        write_text(path, data);
}

int HardwareWriteDeviceState(int state) {
    const _hard* r = db_hard_record();
    const std::string id = record_id();
    if (!r || !component_ok(id)) return 0;
    const std::string path = state_path(id);
    if (state == 8) {
        remove_file(path);
        return 0;
    }
    const int value = r->decommissioned ? 6 : state;
    char old[11];
    const bool had = read_text(path, old, 10) && old[0];
    write_text(path, std::to_string(value));
    return had && std::atoi(old) != value ? 1 : 0;
}

int HardwareWriteDeviceStateById(int state, const char* device_id) {
    const std::string id = padded_upper(device_id);
    if (!component_ok(id)) return 0;
    if (state == 8)
        remove_file(state_path(id));
    else
        write_text(state_path(id), std::to_string(state));
    return 0;
}

int HardwareReadDeviceState() {
    const std::string id = record_id();
    char text[11];
    if (!db_hard_record() || !component_ok(id) || !read_text(state_path(id), text, 10) || !text[0])
        return -1;
    return std::atoi(text);
}

long HardwareDeviceStateTime() {
    const std::string id = record_id();
    if (!db_hard_record() || !component_ok(id)) return -1;
    return SystemFileModifyTime(state_path(id).c_str());
}

long HardwareDeviceStateTimeById(const char* device_id) {
    const std::string id = device_id ? device_id : "";
    if (!component_ok(id)) return -1;
    return SystemFileModifyTime(state_path(id).c_str());
}

const char* HardwareDeviceScanFile(int mode, const char* first, const char* second, char* buffer,
                                   int size) {
    const _hard* r = db_hard_record();
    const std::string id = record_id();
    if (!r || r->decommissioned || !component_ok(id)) return nullptr;
    const std::string path = format("/home/tollgar/public_html/device_status/%sscan.%s.txt",
                                    TimeShareGetNameSlash(), id.c_str());
    if (mode == 1) return buffer && read_text(path, buffer, size - 1) ? buffer : nullptr;
    const bool any = (first && *first) || (second && *second);
    if (!any) {
        remove_file(path);
        return nullptr;
    }
    std::string text = trimmed_end(first ? first : "") + " " + (second ? second : "");
    text = trimmed_end(text).substr(0, 99);
    write_text(path, text);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Record files

int HardwareInputOutputState(const char* device_id, int state, char* buffer, int size) {
    const std::string id = [&] {
        char out[kDeviceIdWidth + 1];
        string_copy_pad(out, device_id ? device_id : "", int(sizeof out));
        return std::string(out);
    }();
    if (!component_ok(id)) return 0;
    const std::string path =
        format("/home/tollgar/record/inputs_outputs/%s%s.txt", TimeShareGetNameSlash(), id.c_str());
    if (buffer) return read_text(path, buffer, size - 1) ? std::atoi(buffer) : 0;
    write_text(path, state == 1 ? "1" : "0");
    return 1;
}

namespace {

constexpr int kSoundMeterSlots = 10;

std::string sound_meter_path(const char* id, int slot) {
    return format("/home/tollgar/record/soundmeter.%s.%d.txt", id, slot);
}

}  // namespace

int HardwareSoundMeterFiles(int mode, char* buffer, int size, const char* device_id) {
    if (!device_id || !string_has_text(device_id, 4) || !component_ok(device_id)) return 0;
    if (mode == 0) {
        for (int slot = 0; slot < kSoundMeterSlots; ++slot) {
            const std::string path = sound_meter_path(device_id, slot);
            if (file_size(path) >= 0) continue;
            write_text(path, std::string(buffer ? buffer : "").substr(0, 19));
            break;
        }
        return 0;
    }
    if (mode != 1 || !buffer || size < 1) return 0;
    int any = 0;
    for (int slot = 0; slot < kSoundMeterSlots; ++slot) {
        const std::string path = sound_meter_path(device_id, slot);
        char reading[20];
        if (!read_text(path, reading, 19)) continue;
        string_append_max(buffer, reading, size);
        string_append_max(buffer, "\n", size);
        remove_file(path);
        any = 1;
    }
    return any;
}

int HardwareSoundMeterLastReading(const char* device_id) {
    const std::string id = trimmed_end(device_id ? std::string(device_id).substr(0, 30) : "");
    if (!component_ok(id)) return 0;
    const std::string path =
        platform::rooted(format("/home/tollgar/log/soundmeter.%s.snd", id.c_str()));
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::fseek(f, 0, SEEK_END);
    const long end = std::ftell(f);
    std::fseek(f, end > 25 ? end - 25 : 0, SEEK_SET);
    int value = 0;
    char line[50];
    while (std::fgets(line, sizeof line, f)) {
        // Readings are lines that start with two packed decimal bytes.
        const auto b0 = static_cast<unsigned char>(line[0]);
        const auto b1 = static_cast<unsigned char>(line[1]);
        if (b0 >= '0' && b0 <= '9') continue;
        value = ((b0 >> 4) * 1000 + (b0 & 15) * 100 + (b1 >> 4) * 10 + (b1 & 15)) / 10;
    }
    std::fclose(f);
    return value;
}

int HardwareTemperatureHumidity(int mode, char* temperature, int, char* humidity) {
    if (mode != 1 && mode != 2) return -1;
    const std::string id = record_id();
    if (!component_ok(id)) return 0;
    const std::string t_path =
        format("/home/tollgar/record/temperature.%s%s.txt", id.c_str(), TimeShareGetDotName());
    const std::string h_path =
        format("/home/tollgar/record/humidity.%s%s.txt", id.c_str(), TimeShareGetDotName());
    if (mode == 2) {
        write_text(t_path, temperature ? temperature : "");
        write_text(h_path, humidity ? humidity : "");
        return 0;
    }
    if (temperature && !read_text(t_path, temperature, 4))
        log_printf(3, 1, "", "HardwareTemperatureHumidity() error reading tempature %s errno=%d %s",
                   id.c_str(), errno, t_path.c_str());
    if (humidity && !read_text(h_path, humidity, 4))
        log_printf(3, 1, "", "HardwareTemperatureHumidity() error reading humidity %s errno=%d %s",
                   id.c_str(), errno, h_path.c_str());
    return 0;
}

namespace {

// The shared-text files of one kind family.
int shared_text_file(int mode, const char* prefix, int (*accepts)(const char*)) {
    const std::string kind = record_kind();
    if (!db_hard_record() || !accepts(kind.c_str())) return 0;
    const std::string id = trimmed_end(record_id());
    if (!component_ok(id)) return 0;
    const std::string path =
        format("/home/tollgar/record/%s%s.%s.txt", prefix, TimeShareGetDotName(), id.c_str());
    switch (mode) {
        case 0:
        case 2:
            write_text(path, hardware_shared_text);
            return 0;
        case 3:
            remove_file(path);
            return 0;
        case 8:
            // No file to read gives no text and 0: the caller then takes the
            // address from where else it may stand, not an empty one.
            if (!read_text(path, hardware_shared_text, kHardwareSharedTextSize - 1)) return 0;
            string_trim_white(hardware_shared_text);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

int HardwareEACAPFile(int mode) {
    return shared_text_file(mode, "EACAP", HardwareIsEACAP);
}

int HardwareRapidResponseFile(int mode) {
    return shared_text_file(mode, "RapidResponse", HardwareIsRapidResponse);
}

int HardwareLastUsed(const char* pin, const char* device_id, const char* directory,
                     const char* message, const char* text, int mode, char* buffer, int size) {
    const char* base = "/home/tollgar/record/last_used/";
    const char* dot = TimeShareGetDotName();
    const bool has_pin = !blank(pin, 11);
    const bool has_device = !blank(device_id, 31);
    const bool has_message = !blank(directory, 31) && !blank(message, 31);
    // Each file whose key is given; the HW file of a read is named by the
    // current record's device id.
    std::string files[3];
    if (has_device) {
        const std::string id =
            trimmed_end(mode == 0 || !db_hard_record() ? std::string(device_id) : record_id());
        if (component_ok(id)) files[0] = format("%sHW.last.used%s.%s.txt", base, dot, id.c_str());
    }
    if (has_pin && component_ok(pin))
        files[1] = format("%sUSER.last.used%s.%s.txt", base, dot, pin);
    if (has_message && component_ok(directory) && component_ok(message))
        files[2] = format("%sMESSAGE.last.used%s.%s.%s.txt", base, dot, directory, message);
    for (const std::string& f : files) {
        if (f.empty()) continue;
        if (mode == 0) {
            write_text(f, text ? text : "");
        } else if (buffer && size > 0) {
            char got[4096];
            if (read_text(f, got, int(sizeof got) - 1)) string_copy_max(buffer, got, size);
        }
    }
    return 0;
}

int HardwareCiscoMulticastFile(int mode, const char* text, long number, char* buffer, int size) {
    const std::string path =
        format("/home/tollgar/record/Cisco.multicast%s.%ld.txt", TimeShareGetDotName(), number);
    switch (mode) {
        case 0: {
            const std::string line = std::string(text ? text : "") + "\n";
            SystemWriteFile(line.data(), int(line.size()), path.c_str(), 1);
            chmod(platform::rooted(path).c_str(), 0644);
            return 0;
        }
        case 3:
            remove_file(path);
            return 0;
        case 8:
            if (file_size(path) <= 0) return -1;
            if (buffer) string_copy_max(buffer, platform::rooted(path).c_str(), size);
            return 0;
        default:
            return 0;
    }
}

long HardwareWatchFile(long number, int mode) {
    const std::string path =
        format("/home/tollgar/record/tgwatch%s.%ld.txt", TimeShareGetDotName(), number);
    if (mode == 0) write_text(path, "1");
    if (mode == 1) return file_size(path);
    if (mode == 3) remove_file(path);
    return 0;
}

long HardwareUpdatingMarker(int mode, long record_number, const char* kind_code) {
    if (!kind_code || std::strncmp(kind_code, "RS232TOCSV", 10) != 0) return 0;
    const std::string path =
        format("/home/tollgar/record/Updating%s.%ld.txt", TimeShareGetDotName(), record_number);
    if (mode == 2) {
        write_text(path, "1");
        return 0;
    }
    const long size = file_size(path);
    if (size > 0) remove_file(path);
    return size;
}

int HardwareCsvText(int mode, long record_number, char* buffer, int size) {
    if (!buffer || size < 1) return 0;
    const std::string path =
        format("/home/tollgar/record/hardware%s.%ld.csv.txt", TimeShareGetDotName(), record_number);
    if (mode == 1) {
        read_text(path, buffer, size - 1);
    } else if ((mode == 0 || mode == 2) && string_has_text(buffer, size)) {
        write_text(path, field_text(buffer, size));
    }
    return 0;
}

namespace {

std::string testing_path(const std::string& name) {
    return format("/home/tollgar/record/device_testing%s/device_testing_%s.txt",
                  TimeShareGetSlashName(), name.c_str());
}

// Reads (mode 1, answering the count; empty on failure) or writes the
// buffer's text, trimmed. The text alone is written: the bytes after it in
// the caller's buffer are not part of it.
int read_or_write(int mode, const std::string& path, char* buffer, int size) {
    if (!buffer || size < 1) return 0;
    if (mode == 1) return read_text(path, buffer, size - 1) ? int(std::strlen(buffer)) : 0;
    write_text(path, field_text(buffer, size, kCutWhite));
    return 0;
}

}  // namespace

int HardwareDeviceTestingFile(int mode, const char* name, char* buffer, int size) {
    if (!name || !component_ok(name)) return 0;
    return read_or_write(mode, testing_path(name), buffer, size);
}

int HardwareDeviceTestingCurrentTest(int mode, char* buffer, int size) {
    return read_or_write(mode, testing_path("current_test"), buffer, size);
}

namespace {

int report_file(int mode, const char* suffix, char* text, int size) {
    char test[20] = "";
    HardwareDeviceTestingCurrentTest(1, test, int(sizeof test));
    const std::string id = record_id();
    if (!db_hard_record() || !component_ok(test) || !component_ok(id)) return 0;
    const std::string path = format("/home/tollgar/public_html/report_files%s/%s.%s.%s.txt",
                                    TimeShareGetSlashName(), test, id.c_str(), suffix);
    if (mode == 1) {
        if (!text || size < 1) return 0;
        read_text(path, text, size - 1);
        string_trim_white(text);
        return 0;
    }
    return read_or_write(mode, path, text, size);
}

}  // namespace

int HardwareReportPassFail(int mode, char* text, int size) {
    return report_file(mode, "pass_fail", text, size);
}
int HardwareReportBarcode(int mode, char* text, int size) {
    return report_file(mode, "barcode", text, size);
}
int HardwareReportNote(int mode, char* text, int size) {
    return report_file(mode, "note", text, size);
}

int HardwareTOAConfigFile() {
    const _hard* r = db_hard_record();
    if (!r || record_kind() != "TOA N8000 ") return 0;
    const std::string epage = field_text(r->epage);
    if (epage.empty() || !component_ok(epage)) return 0;
    write_text(format("/etc/tollgar/toa.%s.txt", epage.c_str()), field_text(r->note));
    return 0;
}

int HardwareFirewallPortFile() {
    const _hard* r = db_hard_record();
    if (!r) return 0;
    const std::string kind = record_kind();
    if (!HardwareIsXMLInput(kind.c_str()) && !HardwareIsSerialInput(kind.c_str()) &&
        !HardwareIsWirelessReceiver(kind.c_str()))
        return 0;
    // Only a whole port number goes into the firewall rule.
    const std::string text = field_text(r->terminal_server_port);
    char* end = nullptr;
    const long port = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || port < 1 || port > 65535) return 0;
    write_text(format("/etc/tollgar/firewall.d/%ld%s.fw.conf", port, TimeShareGetDotName()),
               format("--port=%ld:tcp", port));
    return 0;
}

int HardwareRemoveVirtualSignLog() {
    const _hard* r = db_hard_record();
    if (!r || record_kind() != "VIRTL SIGN") return 0;
    const std::string node = field_text(r->node_name);
    if (component_ok(node)) remove_file(format("/home/tollgar/log/tgbanner.%s.log", node.c_str()));
    return 0;
}

// ---------------------------------------------------------------------------
// Probes

int HardwareTestModeActive() {
    char text[21] = "";
    if (HardwareDeviceTestingFile(1, "dtm_test_mode_active", text, int(sizeof text)) <= 0) return 0;
    return flag_is_yes(static_cast<unsigned char>(text[0])) ? 1 : 0;
}

int HardwareCountTestResults(int kind, int* passed, int* failed) {
    int count = 0, pass = 0, fail = 0;
    char code[11];
    HardwareKindCode(code, kind);
    for (int n = db_hard_find_kind(kind); n > 0; n = db_hard_next()) {
        const _hard* r = db_hard_record();
        if (!r || std::strncmp(r->device_type, code, 10) != 0 ||
            std::memcmp(r->res_id, db_system_code, 3) != 0)
            break;
        ++count;
        char result[11] = "";
        HardwareReportPassFail(1, result, int(sizeof result));
        ++(std::strstr(result, "PASS") ? pass : fail);
    }
    if (passed) *passed = pass;
    if (failed) *failed = fail;
    return count;
}

namespace {
int g_fax_mode = 0;
}

int HardwareFaxMode() {
    if (g_fax_mode) return g_fax_mode;
    if (SystemFileSize("/usr/local/sbin/hfaxd", nullptr) > 0)
        g_fax_mode = 4;
    else if (config_get_int(nullptr, "PELMOD_FAX_ENABLE", 0) > 0 && BannerFindDeviceOfKind(316))
        g_fax_mode = 2;
    else if (SystemFileSize("/usr/lib/asterisk/modules/app_txfax.so", nullptr) > 0)
        g_fax_mode = 3;
    else
        g_fax_mode = 1;
    return g_fax_mode;
}

void device_files_reset() {
    g_fax_mode = 0;
}

// ---------------------------------------------------------------------------
// Alarm status by e-page

namespace {

// The record whose e-page is the text, when its kind is one of `kinds`:
// its status becomes `status` (unless `keep`), stamped now, written back and
// published. Its record number, or 0.
int set_alarm_status(const char* epage, std::initializer_list<const char*> kinds, int status,
                     bool (*keep)(const std::string& kind) = nullptr) {
    const int n = epage ? db_hard_find_epage(epage) : 0;
    _hard* r = db_hard_record();
    if (n <= 0 || !r) return 0;
    const std::string kind = record_kind();
    bool accepted = false;
    for (const char* k : kinds) accepted = accepted || kind == k;
    if (!accepted) return 0;
    if (keep && keep(kind)) return n;
    r->device_alarm_status = static_cast<signed char>(status);
    char now[12];
    datetime_now_dtsec(now);
    std::memcpy(r->dtsec, now, sizeof r->dtsec);
    db_hard_write();
    HardwareWriteDeviceState(status);
    return n;
}

// A locator whose alarms the system skips keeps its status.
bool skip_locator_alarm(const std::string& kind) {
    if (kind != "SONITORLT ") return false;
    if (SystemFileSize("/etc/tollgar/use_skip_lt_alarm", nullptr) > 0) return true;
    const _syspa* s = db_syspa_record();
    return s && flag_is_yes(s->opt_1370);
}

}  // namespace

int HardwareLocatorAlarm(const char* epage) {
    return set_alarm_status(epage, {"SONITORLT ", "SONITORTAG"}, 1, skip_locator_alarm);
}
int HardwareLocatorTrouble(const char* epage) {
    return set_alarm_status(epage, {"SONITORLT ", "SONITORTAG"}, 2);
}
int HardwareSensorTrouble(const char* epage) {
    return set_alarm_status(epage, {"TGSASENSOR"}, 2);
}
int HardwareSensorAlarm(const char* epage) {
    return set_alarm_status(epage, {"TGSASENSOR"}, 1);
}
int HardwareSensorClear(const char* epage) {
    return set_alarm_status(epage, {"TGSASENSOR"}, 3);
}
