// Media records and multicast audio (see media_records.h).
//
// The multicast script is started with an argument vector, never a shell
// line: the host and port come from list text, so the host must be an IP
// address or a host name and the port digits, or nothing is started. The
// media text update writes only files under the record folders, whatever
// path a voice record names.
#include "messages/media_records.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/devices/signs.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/list.h"
#include "database/tables/voice/voice.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/lists.h"
#include "platform/paths.h"

namespace {

char g_media_path[200] = "";

constexpr const char* kScript = "/home/tollgar/bin/tgcisco_multicast.sh";

// A dotted IPv4 address or a host name: labels of letters, digits and '-'.
bool valid_host(const std::string& host) {
    if (host.empty() || host.size() > 49 || host.front() == '-' || host.front() == '.')
        return false;
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
    return host.find("..") == std::string::npos;
}

bool valid_port(const std::string& port) {
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    const long n = std::stol(port);
    return n > 0 && n < 65536;
}

// The multicast list file of the message record (mode 8): 0 or more with
// its path in the buffer.
int multicast_file(long message_record, char* path, int size) {
    path[0] = 0;
    return table_cisco_multicast_file(8, "", message_record, path, size);
}

int run_script(std::vector<std::string> args) {
    std::vector<const char*> argv;
    const std::string program = platform::rooted(kScript);
    argv.push_back(program.c_str());
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return run_program(argv.data(), 0);
}

// A path of the record folders: under "/home/tollgar/record/" or the
// configured home's record folder, without a ".." step.
bool in_record_folder(const std::string& path) {
    if (path.find("..") != std::string::npos) return false;
    std::string homes[2] = {"/home/tollgar", ""};
    char home[200] = "";
    if (config_get_key(nullptr, "HOME", home, sizeof home) == 0) homes[1] = home;
    for (std::string h : homes) {
        if (h.empty()) continue;
        if (h.back() == '/') h.pop_back();
        const std::string folder = h + "/record/";
        if (path.compare(0, folder.size(), folder) == 0 && path.size() > folder.size()) return true;
    }
    return false;
}

// Counts the members of the audio group (intercom field of the sign
// records) that are Cisco IP phones. The sign table's keys lead with the
// device id, so the whole table is walked.
int cisco_phones_in_group(const char* group) {
    _signs* s = db_signs_record();
    if (!s) return 0;
    char want[31];
    tables::put(want, group);
    std::vector<std::string> devices;
    for (int r = db_signs_start_raw(); r > 0; r = db_signs_next_raw())
        if (std::strncmp(s->res_id, db_system_code, 4) == 0 && tables::same(s->dsg_intercom, want))
            devices.emplace_back(s->dsg_deviceid, strnlen(s->dsg_deviceid, sizeof s->dsg_deviceid));
    int phones = 0;
    for (const std::string& device : devices)
        if (db_hard_find_deviceid(device.c_str(), 0) > 0 &&
            tables::same_as(db_hard_record()->device_type, "CISCO IP"))
            ++phones;
    return phones;
}

}  // namespace

long BannerFindMediaRecord(long message_record, const char* id) {
    g_media_path[0] = 0;
    char number[12];
    std::snprintf(number, sizeof number, "%11ld", message_record);
    if (db_voice_find_for_record(51, 5, number, id ? id : "") <= 0) return 0;
    string_copy_max(g_media_path, db_voice_record()->dvc_directory, sizeof g_media_path);
    string_trim_blanks(g_media_path);  // the field is stored blank-padded
    return db_voice_getcur();
}

const char* banner_media_path() {
    return g_media_path;
}

void BannerUpdateMediaText(const char* old_text, const char* new_text) {
    _bann* b = db_bann_record();
    if (!b || !old_text || !new_text) return;
    char old[100];
    string_copy_max(old, old_text, sizeof old);
    string_trim_blanks(old);
    db_bann_setkey(0);
    std::memset(b, 0, sizeof *b);
    tables::put_raw(b->res_id, db_system_code);
    tables::put(b->dbn_status, "NOTACTIVE  ");
    for (int r = db_bann_find(); r > 0; r = db_bann_next()) {
        if (std::strncmp(b->res_id, db_system_code, 4) != 0 ||
            !tables::same_as(b->dbn_status, "NOTACTIVE  "))
            break;
        if (b->dbn_display_code != 23) continue;
        const int record = db_bann_getcur();
        if (BannerFindMediaRecord(record, "") > 0) {
            const std::string path = g_media_path;
            char content[200] = "";
            if (in_record_folder(path) &&
                SystemReadFile(content, sizeof content, path.c_str()) > 0 &&
                std::strcmp(content, old) == 0) {
                SystemWriteFile(new_text, -1, path.c_str(), 0);
                SystemSetFileMode(path.c_str(), 0644);
            }
        }
        db_bann_setcur(record);
    }
}

int BannerStartMulticastAudio() {
    const _list* l = db_list_record();
    const _bann* b = db_bann_record();
    if (!l || !b || l->dls_code_656[0] != '7') return 0;
    const std::string address = ListStreamAddress();
    const size_t colon = address.find(':');
    const std::string host = address.substr(0, std::min<size_t>(colon, 49));
    const std::string port = colon == std::string::npos ? "" : address.substr(colon + 1, 49);
    char group[31];
    std::memcpy(group, l->dls_name, sizeof group);
    const long message = db_bann_getcur();
    if (cisco_phones_in_group(group) == 0) return 0;
    if (!valid_host(host) || !valid_port(port)) {
        log_printf(3, 0, "", "BannerStartMulticastAudio() invalid address %s", address.c_str());
        return 0;
    }
    char file[300];
    multicast_file(message, file, sizeof file);
    return run_script({"-start", "-address", host, "-port", port, "-id", std::to_string(message),
                       "-filename", file});
}

int BannerStopMulticastAudio(long message_record) {
    char file[300];
    if (multicast_file(message_record, file, sizeof file) < 0) return 0;
    return run_script({"-stop", "-id", std::to_string(message_record), "-filename", file});
}

void media_records_register_services() {
    table_services s = db_table_services();
    s.find_media_record = BannerFindMediaRecord;
    db_register_table_services(&s);
}
